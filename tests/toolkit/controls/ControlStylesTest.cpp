// Style objects per item, class and scale, and the styled thumb's states,
// clicks and drags through the device's mouse dispatch.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/CustomStyle.h"
#include "toolkit/controls/StyledThumb.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/StageGenerator.h"

namespace {

using toolkittest::TControlBench;
using toolkittest::TRecordingSurface;

// Counts Init calls, so a test can tell an object that was created and set up once from one that
// was merely looked up.
class TStyleProbeA : public TCustomStyle {
public:
  using TCustomStyle::TCustomStyle;
  int32_t Inits = 0;
  void Init() override { ++Inits; }
};
// Derives from TStyleProbeA so that a search for the base class can come across an instance of a
// descendant.
class TStyleProbeB : public TStyleProbeA {
public:
  using TStyleProbeA::TStyleProbeA;
};
// Not derived from TCustomStyle, so no style object may match a search for it.
class TNotAStyle : public TRefObject {};

// Keeps the thumb on a horizontal track 0..100 of its parent.
class TThumbTrack : public TRefObject {
public:
  int32_t Calls = 0;
  // Both arguments are references: the thumb proposes an origin and takes back whatever is left in
  // them. A proposed X of 495 becomes 100, and any Y becomes 0, which keeps the drag horizontal.
  void Move(int32_t& X, int32_t& Y) {
    ++Calls;
    X = X < 0 ? 0 : (X > 100 ? 100 : X);
    Y = 0;
  }
};

// Lengths from a sheet round halves to even and stay in a pixel range,
// whatever number the sheet holds.
TEST(ControlStylesCustomStyle, LengthsRoundAndStayInRange) {
  EXPECT_EQ(RoundEven(2.5), 2);
  EXPECT_EQ(RoundEven(3.5), 4);
  EXPECT_EQ(RoundEven(-1.5), -2);
  // Clamping also covers values far beyond what int32_t can hold; NaN, which has no order to clamp
  // by, gives 0.
  EXPECT_EQ(RoundEven(1e30), 65536);
  EXPECT_EQ(RoundEven(std::numeric_limits<double>::infinity()), 65536);
  EXPECT_EQ(RoundEven(-std::numeric_limits<double>::infinity()), -65536);
  EXPECT_EQ(RoundEven(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ControlStylesCustomStyle, OneObjectPerItemClassAndScale) {
  TControlBench One(1.0), Two(2.0);
  auto* C1 = new TGroupControl(One.Root->AddFrame());
  auto* C2 = new TGroupControl(Two.Root->AddFrame());
  auto* A1 = GetCustomStyle<TStyleProbeA>(C1, u"scroll");
  ASSERT_NE(A1, nullptr);
  EXPECT_EQ(A1->Inits, 1);
  EXPECT_EQ(A1->Scale, 1.0f);
  EXPECT_EQ(A1->Store, One.Store);
  // Asking through the root instead of its child reaches the same styles, so no second object is
  // made.
  EXPECT_EQ(GetCustomStyle<TStyleProbeA>(One.Root, u"scroll"), A1);  // reused at 1.0
  auto* A2 = GetCustomStyle<TStyleProbeA>(C2, u"scroll");
  EXPECT_NE(A2, A1);
  EXPECT_EQ(A2->Scale, 2.0f);
  // A descendant class gets its own object, but an instance of it counts
  // for the base class.
  TStyleItem* Item = One.Styles->GetItem(u"checkbox");
  // FindCustomStyle only searches: it gives null here because nothing has yet created a style for
  // this item.
  EXPECT_EQ(FindCustomStyle<TStyleProbeA>(Item, 1.0f), nullptr);
  auto* B1 = GetCustomStyle<TStyleProbeB>(C1, u"checkbox");
  EXPECT_EQ(FindCustomStyle<TStyleProbeA>(Item, 1.0f), B1);
  EXPECT_EQ(FindCustomStyle<TStyleProbeA>(Item, 1.5f), nullptr);
  EXPECT_EQ(FindCustomStyle<TNotAStyle>(Item, 1.0f), nullptr);
  // States and views come from the item at the style's scale.
  EXPECT_EQ(A2->GetState(u"hot"), Two.Store->GetState(u"scroll", u"hot", 2.0f));
  TStageView* V = A2->GetView(u"def", 30, 10);
  ASSERT_NE(V, nullptr);
  TStageView* W = nullptr;
  // W starts null, so the first call has to fetch a view and reports a change; the second finds
  // the same state and size and reports none. V and W end up as one pointer obtained twice, hence
  // the two FreeView calls.
  EXPECT_TRUE(A2->UpdateView(W, u"def", 30, 10));
  EXPECT_EQ(W, V);
  EXPECT_FALSE(A2->UpdateView(W, u"def", 30, 10));
  TStyleState::FreeView(W);
  TStyleState::FreeView(V);
}

struct StyledThumbFixture : testing::Test {
  TControlBench B;
  TStyledThumb* Thumb = nullptr;
  TThumbTrack* Track = nullptr;
  void SetUp() override {
    auto* Style = GetCustomStyle<TCustomStyle>(B.Root, u"scroll");
    Thumb = new TStyledThumb(B.Root->AddFrame(), Style);
    Thumb->SetName(u"thumb");
    Thumb->SetBoundsRect({20, 10, 50, 26});
    Track = new TThumbTrack;
    B.Log->Watch(Thumb, {CTRL_EVENT_CLICK});
  }
  // The thumb reaches the track only through OnMove, so the fixture keeps ownership and frees it.
  void TearDown() override { Track->Free(); }
  // Names the current state by comparing pointers, which works because the store returns the same
  // object for the same item, state and scale. A state outside the list gives "?".
  std::string Shown() {
    const TStyleState* S = Thumb->State;
    for (const char16_t* N : {u"def", u"hot", u"press", u"down", u"disabled"})
      if (S == B.Store->GetState(u"scroll", N, 1.0f)) return std::string(N, N + std::char_traits<char16_t>::length(N));
    return "?";
  }
};

TEST_F(StyledThumbFixture, StatesFollowTheMouse) {
  EXPECT_EQ(Shown(), "def");
  B.Mouse(mMove, 30, 15);
  EXPECT_EQ(Shown(), "hot");
  B.Mouse(mDown, 30, 15, MOUSE_LEFT);
  EXPECT_EQ(Shown(), "down");
  // X = 200 lies outside the thumb's 20..50, yet the held button keeps it pressed, so it shows
  // "press" rather than "down" or "def".
  B.Mouse(mMove, 200, 15);  // captured, off the hit view
  EXPECT_EQ(Shown(), "press");
  B.Mouse(mUp, 200, 15, MOUSE_LEFT);
  EXPECT_EQ(Shown(), "def");
  B.Mouse(mMove, 300, 300);
  EXPECT_TRUE(B.Log->Take().empty());
}

TEST_F(StyledThumbFixture, ClickModes) {
  const struct {
    TClickMode Mode;
    int32_t UpX;
    // Clicks are the only watched event, so "thumb:13" is one click. The log is emptied after the
    // press and again after the release, which shows which of the two raised it.
    std::vector<std::string> AfterDown, AfterUp;
  } Cases[] = {
      {TClickMode::cm_None, 30, {}, {}},
      {TClickMode::cm_MouseUp, 30, {}, {"thumb:13"}},
      {TClickMode::cm_MouseUp, 200, {}, {}},  // released off the thumb
      {TClickMode::cm_MouseDown, 30, {"thumb:13"}, {}},
  };
  for (const auto& C : Cases) {
    Thumb->ClickMode = C.Mode;
    // Brings the pointer back over the thumb, since an earlier case may have released it at 200.
    B.Mouse(mMove, 30, 15);
    B.Mouse(mDown, 30, 15, MOUSE_LEFT);
    EXPECT_EQ(B.Log->Take(), C.AfterDown) << int(C.Mode);
    B.Mouse(mMove, C.UpX, 15);
    B.Mouse(mUp, C.UpX, 15, MOUSE_LEFT);
    EXPECT_EQ(B.Log->Take(), C.AfterUp) << int(C.Mode) << " " << C.UpX;
  }
}

TEST_F(StyledThumbFixture, DragsThroughOnMoveAndStaysWhileDisabled) {
  Thumb->OnMove = MakeMethod<&TThumbTrack::Move>(Track);
  Thumb->Cursor = 5;
  B.Mouse(mMove, 25, 15);
  B.Mouse(mDown, 25, 15, MOUSE_LEFT);  // 5 px into the thumb
  // The grab offset is 25 - 20 = 5, so the pointer at 65 proposes X = 60. The track accepts that
  // and sets Y to 0. The result of Mouse is the thumb's cursor.
  EXPECT_EQ(B.Mouse(mMove, 65, 40), 5);
  EXPECT_EQ(Thumb->GetOrigin(), (TPoint{60, 0}));
  B.Mouse(mMove, 500, 40);  // far outside: the track stops it
  EXPECT_EQ(Thumb->GetOrigin(), (TPoint{100, 0}));
  B.Mouse(mUp, 500, 40, MOUSE_LEFT);
  Thumb->SetEnabled(false);
  EXPECT_EQ(Shown(), "disabled");
  // The thumb now covers X from 100 to 130, so the press at 110 hits it. The saved count proves
  // that a disabled thumb never even consults OnMove, beyond merely staying in place.
  const int32_t Calls = Track->Calls;
  B.Mouse(mMove, 110, 5);
  EXPECT_EQ(B.Mouse(mDown, 110, 5, MOUSE_LEFT), 0);  // default cursor
  EXPECT_TRUE(Thumb->IsPressed());
  EXPECT_EQ(Shown(), "disabled");
  B.Mouse(mMove, 10, 5);
  EXPECT_EQ(Thumb->GetOrigin(), (TPoint{100, 0}));
  EXPECT_EQ(Track->Calls, Calls);
  B.Mouse(mUp, 10, 5, MOUSE_LEFT);
}

TEST_F(StyledThumbFixture, PaintsItsViewAndImage) {
  TRecordingSurface S;
  B.Paint(S);
  ASSERT_EQ(S.Ops.size(), 1u);
  EXPECT_EQ(S.Ops[0].Kind, "image");
  EXPECT_EQ(S.Ops[0].Rect.Left, 20);
  EXPECT_EQ(S.Ops[0].Object, Thumb->View->Image);
  TImage* Dot = Thumb->View->Image;
  // The test's own reference keeps the image alive through the SetImage calls below; FreeImage at
  // the end gives it back.
  Dot->_AddRef();
  Thumb->SetImage(Dot);
  Thumb->SetImage(Dot);  // the same: one reference
  TRecordingSurface S2;
  B.Paint(S2);
  ASSERT_EQ(S2.Ops.size(), 2u);
  EXPECT_EQ(S2.Ops[1].Object, Dot);
  Thumb->SetImage(nullptr);
  // Update passes pending repaint requests on to the device, where Invalidated records them.
  // Clearing the list afterwards lets the second check see only what the repeated
  // SetImage(nullptr) asks for.
  B.Device->Update(B.RootFrame, {0, 0}, {0, 0, 100000, 100000});
  EXPECT_FALSE(B.Device->Invalidated.empty());
  B.Device->Invalidated.clear();
  Thumb->SetImage(nullptr);  // nothing to release: no repaint asked
  B.Device->Update(B.RootFrame, {0, 0}, {0, 0, 100000, 100000});
  EXPECT_TRUE(B.Device->Invalidated.empty());
  FreeImage(Dot);
}

}  // namespace
