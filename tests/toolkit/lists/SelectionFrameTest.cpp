// Plainly drawn selection frames: fill when shown, outline for the focused
// item, active and inactive tones, permission to draw, and the change
// event of the selected state.
#include <gtest/gtest.h>

#include "ControlTestBench.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/lists/VirtualSelection.h"

using namespace toolkittest;

namespace {

bool SelFrameFocused = false;

class TSelFrameQueries {
public:
  void Active(TFrameControl*, bool& A) { A = SelFrameFocused; }
};

TEST(SelectionFrames, DrawSelectionPaintsFillAndOutlineByState) {
  TControlBench B;
  TVirtualSelection* S = AllocDrawSelection(B.Root->AddFrame(), {5, 6}, {40, 30});
  TSelFrameQueries Q;
  S->OnIsActiveChild = MakeMethod<&TSelFrameQueries::Active>(&Q);
  B.Log->Watch(S, {CTRL_EVENT_CHANGE});
  const auto Ops = [&]() {
    TRecordingSurface R;
    B.Paint(R);
    return R.Ops;
  };
  SelFrameFocused = false;
  EXPECT_TRUE(Ops().empty());
  // Shown: the inactive tone at alpha 64 over the whole frame.
  S->SetShown(true);
  EXPECT_EQ(B.Log->Take().size(), 1u);
  S->SetShown(true);
  EXPECT_TRUE(B.Log->Take().empty());
  auto O = Ops();
  ASSERT_EQ(O.size(), 1u);
  EXPECT_EQ(O[0].Rect, (TRect{5, 6, 45, 36}));
  TFColorA Want = B.Styles->Shadow3D;
  Want.A = 64;
  EXPECT_EQ(O[0].Color.Value(), Want.Value());
  // Focused and active: the selection tone, fill plus four outline pieces.
  SelFrameFocused = true;
  S->SetActive(true);
  O = Ops();
  ASSERT_EQ(O.size(), 5u);
  EXPECT_EQ(O[1].Rect, (TRect{5, 6, 45, 7}));
  EXPECT_EQ(O[2].Rect, (TRect{5, 35, 45, 36}));
  EXPECT_EQ(O[3].Rect, (TRect{5, 7, 6, 35}));
  EXPECT_EQ(O[4].Rect, (TRect{44, 7, 45, 35}));
  EXPECT_EQ(O[1].Color.Value(), B.Styles->SelFone.Value());
  // Without permission nothing is drawn; frames never take the mouse.
  S->SetDrawSelect(false);
  EXPECT_TRUE(Ops().empty());
  EXPECT_EQ(S->HitTest(10, 10), 0);
}

}  // namespace
