// Plainly drawn selection frames: fill when shown, outline for the focused
// item, active and inactive tones, permission to draw, and the change
// event of the selected state.
#include <gtest/gtest.h>

#include <string>

#include "ControlTestBench.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/lists/FrameDragDropCaret.h"
#include "toolkit/lists/KivSelection.h"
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

namespace {

// The themed frames' caches live for the process; a test empties them
// before it ends so they do not count as its leaks.
class TKivCacheScope {
public:
  ~TKivCacheScope() { ReleaseKivSelectionTheme(); }
};

TEST(SelectionFrames, ShadowCoversTheRectangleGrownByTheMargins) {
  TKivCacheScope Caches;
  TShadowImageParams S;
  EXPECT_TRUE(UpdateShadow32(S, {0, 0, 100, 60}));
  ASSERT_NE(S.Image, nullptr);
  EXPECT_EQ(S.Image->Width(), 120);
  EXPECT_EQ(S.Image->Height(), 80);
  EXPECT_EQ(S.Offset.X, -8);
  EXPECT_EQ(S.Offset.Y, -8);
  TImage* First = S.Image;
  EXPECT_FALSE(UpdateShadow32(S, {0, 0, 100, 60}));
  EXPECT_EQ(S.Image, First);
  // Moving the rectangle only moves the offset; the image stays.
  EXPECT_TRUE(UpdateShadow32(S, {5, 5, 105, 65}));
  EXPECT_EQ(S.Image, First);
  // Images of one size are shared through the cache.
  TImage* Again = GetShadow32Image(120, 80);
  EXPECT_EQ(Again, First);
  Again->Free();
  EXPECT_EQ(GetShadow32Image(0, 10), nullptr);
  // The corners fade out and the middle is the darkest part.
  TBitmap* B = S.Image->GetOriginalBitmap();
  TFColorA Corner, Middle;
  B->GetPixels32({&Corner, 1}, 0, 0, 0, 1);
  B->GetPixels32({&Middle, 1}, 0, 60, 40, 1);
  EXPECT_LT(Corner.A, 8);
  EXPECT_GT(Middle.A, 100);
  FreeShadowParams(S);
  EXPECT_EQ(S.Image, nullptr);
}

// The alpha of the themed frame image at (X, Y).
uint8_t SelFrameAlphaAt(TImage* I, int32_t X, int32_t Y) {
  TFColorA P;
  I->GetOriginalBitmap()->GetPixels32({&P, 1}, 0, X, Y, 1);
  return P.A;
}

TEST(SelectionFrames, ThemedFrameImagesFollowTheStateAndAreShared) {
  TKivCacheScope Caches;
  ASSERT_TRUE(KivSelectionMasksLoaded());
  TControlBench B;
  TImage* Ring = nullptr;
  TImage* Sel = nullptr;
  TImage* SelFocused = nullptr;
  // Neither selected nor focused: no image.
  EXPECT_FALSE(UpdateSelectionImage(Ring, 120, 80, true, false, false, B.Styles));
  EXPECT_EQ(Ring, nullptr);
  EXPECT_TRUE(UpdateSelectionImage(Ring, 120, 80, true, true, false, B.Styles));
  EXPECT_TRUE(UpdateSelectionImage(Sel, 120, 80, true, false, true, B.Styles));
  EXPECT_TRUE(UpdateSelectionImage(SelFocused, 120, 80, true, true, true, B.Styles));
  ASSERT_TRUE(Ring && Sel && SelFocused);
  EXPECT_EQ(Ring->Width(), 120);
  EXPECT_EQ(Ring->Height(), 80);
  // The ring is an outline: the inside is clear; the fill of a selected
  // unfocused frame is lighter than that of a selected focused one.
  EXPECT_GT(SelFrameAlphaAt(Ring, 60, 0), 200);
  EXPECT_EQ(SelFrameAlphaAt(Ring, 60, 40), 0);
  EXPECT_GT(SelFrameAlphaAt(SelFocused, 60, 40), SelFrameAlphaAt(Sel, 60, 40));
  EXPECT_GT(SelFrameAlphaAt(Sel, 60, 40), 0);
  // The active tint mixes the selection tone toward the dark shadow.
  TFColorA P;
  SelFocused->GetOriginalBitmap()->GetPixels32({&P, 1}, 0, 60, 40, 1);
  const TFColorA Tint = MixFColorsExA(B.Styles->SelFone, B.Styles->DkShadow3D, 64);
  EXPECT_EQ(P.R, Tint.R);
  EXPECT_EQ(P.B, Tint.B);
  // Asking again for the same state changes nothing; a second frame of the
  // same size and state gets the same bitmap.
  EXPECT_FALSE(UpdateSelectionImage(SelFocused, 120, 80, true, true, true, B.Styles));
  TImage* Other = nullptr;
  UpdateSelectionImage(Other, 120, 80, true, true, true, B.Styles);
  EXPECT_EQ(Other, SelFocused);
  // Losing the focus changes the tint and so the image.
  EXPECT_TRUE(UpdateSelectionImage(Other, 120, 80, false, true, true, B.Styles));
  EXPECT_NE(Other, SelFocused);
  for (TImage* I : {Ring, Sel, SelFocused, Other}) I->Free();
}

TEST(SelectionFrames, ThemedFramePaintsItsImageOrWhiteOutsideTheView) {
  TKivCacheScope Caches;
  TControlBench B;
  TVirtualSelection* S = AllocKivSelection(B.Root->AddFrame(), {0, 0}, {50, 40});
  S->SetShown(true);
  TRecordingSurface R;
  B.Paint(R);
  ASSERT_EQ(R.Ops.size(), 1u);
  EXPECT_EQ(R.Ops[0].Kind, "image");
  bool Drawing = false;
  struct TQ {
    bool* D;
    void Ask(TFrameControl*, bool& A) { A = *D; }
  } Q{&Drawing};
  S->OnIsDrawing = MakeMethod<&TQ::Ask>(&Q);
  TRecordingSurface W;
  B.Paint(W);
  ASSERT_EQ(W.Ops.size(), 1u);
  EXPECT_EQ(W.Ops[0].Kind, "fill");
  EXPECT_EQ(W.Ops[0].Color.Value(), CLA_WHITE.Value());
}

TEST(DropCaret, DashesFollowTheHeightRule) {
  const auto Rows = [](int32_t H) {
    std::string S;
    for (const TCaretDash& D : GetCaretDashes(H)) S += std::to_string(D.Top) + "-" + std::to_string(D.Bottom - 1) + " ";
    return S;
  };
  EXPECT_EQ(Rows(20), "0-3 6-8 11-13 16-19 ");
  EXPECT_EQ(Rows(12), "0-4 7-11 ");  // 12 mod 5 = 2: the first dash is 5 long
  EXPECT_EQ(Rows(4), "0-3 ");
  EXPECT_EQ(Rows(0), "");
}

TEST(DropCaret, SitsBetweenItsNeighboursAndFollowsThem) {
  TControlBench B;
  auto* L = new TGroupControl(B.Root->AddFrame());
  auto* Rt = new TGroupControl(B.Root->AddFrame());
  L->SetOrigin(10, 20);
  Rt->SetOrigin(130, 20);
  auto* C = new TFrameDragDropCaret(B.Root->AddFrame());
  C->SetSize(3, 20);
  C->SetControl(L, Rt, {-1, 0});
  EXPECT_EQ(C->GetOrigin().X, 69);
  EXPECT_EQ(C->GetOrigin().Y, 20);
  Rt->SetOrigin(150, 20);
  EXPECT_EQ(C->GetOrigin().X, 79);
  // A destroyed neighbour leaves the remaining one and the position.
  Rt->Free();
  EXPECT_EQ(C->RightControl, nullptr);
  EXPECT_EQ(C->GetOrigin().X, 4);
  EXPECT_EQ(C->GetOrigin().Y, 10);
  // The dashes are drawn in the text tone at x = width div 2.
  TRecordingSurface R;
  B.Paint(R);
  ASSERT_EQ(R.Ops.size(), 4u);
  EXPECT_EQ(R.Ops[0].Rect, (TRect{5, 10, 6, 14}));
  EXPECT_EQ(R.Ops[0].Color.Value(), B.Styles->TxtColor.Value());
}

}  // namespace
