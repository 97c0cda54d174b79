// The thumbnail item: fitting, the image area and caption layout, requests
// to the host, the refuse-and-force rule, readiness, drop shadows (cached
// per size, none for pictures with straight alpha), painting and hit tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemViewTestKit.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/ShadowCache.h"

using namespace toolkittest;

namespace {

struct TSlideFitCase {
  int32_t W, H, BoxW, BoxH, WantW, WantH;
};

class SlideItemFit : public testing::TestWithParam<TSlideFitCase> {};

TEST_P(SlideItemFit, KeepsProportionsUpAndDown) {
  const TSlideFitCase& C = GetParam();
  const TSize S = GetFitIntoSize(C.W, C.H, C.BoxW, C.BoxH);
  EXPECT_EQ(S.cx, C.WantW);
  EXPECT_EQ(S.cy, C.WantH);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlideItemFit,
                         testing::Values(TSlideFitCase{1920, 1080, 120, 80, 120, 68},
                                         TSlideFitCase{3, 2, 120, 80, 120, 80},
                                         TSlideFitCase{1080, 1920, 120, 80, 45, 80},
                                         TSlideFitCase{10, 10, 100, 50, 50, 50},
                                         TSlideFitCase{0, 10, 100, 50, 0, 0}));

// A picture of W x H in a format with or without straight alpha.
TImage* SlideTestImage(int32_t W, int32_t H, bool Alpha) {
  auto* B = new TDirectBitmap(W, H, Alpha ? PF_BGRA8 : PF_BGR8);
  B->FillRect({0, 0, W, H}, {40, 80, 120, 255});
  TImage* I = ALLOCIMAGEFROMBITMAP(B, true, u"pic");
  I->Params.PixelFormat = Alpha ? PF_BGRA8 : PF_BGR8;
  return I;
}

// Records the requests an item sends to its host.
class TSlideHostLog {
public:
  std::vector<std::string> Lines;
  void Add(TFrameControl*, const String& N, const TSize& S) { Lines.push_back("add " + Text(N, S)); }
  void Del(TFrameControl*, const String& N, const TSize& S) { Lines.push_back("del " + Text(N, S)); }

private:
  static std::string Text(const String& N, const TSize& S) {
    return std::string(N.begin(), N.end()) + " " + std::to_string(S.cx) + "x" + std::to_string(S.cy);
  }
};

class SlideItems : public testing::Test {
protected:
  ~SlideItems() override {
    ReleaseShadowCache();
    ReleaseKivSelectionTheme();
  }
  TSlideHostLog Host;  // outlives the items, which cancel their requests when freed
  TControlBench B;
  TFrameSlideItem* MakeItem(int32_t W = 120, int32_t H = 100) {
    auto* I = new TFrameSlideItem(nullptr, B.Root->AddFrame(), nullptr);
    I->OnAddTask = MakeMethod<&TSlideHostLog::Add>(&Host);
    I->OnDelTask = MakeMethod<&TSlideHostLog::Del>(&Host);
    I->SetItemName(u"clip.mp4");
    I->SetCaption(u"clip.mp4");
    I->SetSize(W, H);
    return I;
  }
};

TEST_F(SlideItems, ThemeLaysOutTheImageAreaAboveTheCaption) {
  TFrameSlideItem* I = MakeItem();
  // Line height 11 (ascent 9 + descent 2) of the bench's fixed metrics.
  const int32_t Line = I->Theme->LineHeight();
  const TRect C = I->GetCaptionBounds();
  EXPECT_EQ(C.Left, 6);
  EXPECT_EQ(C.Right, 114);
  EXPECT_EQ(C.Bottom, 92);
  EXPECT_EQ(C.Bottom - C.Top, Line);
  const TRect R = I->GetImageBounds();
  EXPECT_EQ(R.Left, 6);
  EXPECT_EQ(R.Top, 8);
  EXPECT_EQ(R.Right, 114);
  EXPECT_EQ(R.Bottom, 8 + 100 - 16 - Line - 8);
  const TSize Back = I->Theme->GetItemSizeByImageSize({R.Right - R.Left, R.Bottom - R.Top});
  EXPECT_EQ(Back.cx, 120);
  EXPECT_EQ(Back.cy, 100);
}

TEST_F(SlideItems, RequestsFollowSizeAndImagesForSmallerAreasAreRefusedUnlessForced) {
  TFrameSlideItem* I = MakeItem();
  const TRect R = I->GetImageBounds();
  const int32_t AW = R.Right - R.Left, AH = R.Bottom - R.Top;
  const std::string Area = std::to_string(AW) + "x" + std::to_string(AH);
  ASSERT_FALSE(Host.Lines.empty());
  EXPECT_EQ(Host.Lines.back(), "add clip.mp4 " + Area);
  Host.Lines.clear();
  // Made for a smaller area: refused, and still the caller's to free.
  TImage* Small = SlideTestImage(100, 60, false);
  EXPECT_FALSE(I->ReceiveImage(Small, {100, 60}, {1920, 1080}, false));
  EXPECT_EQ(I->Image, nullptr);
  EXPECT_TRUE(I->ReceiveImage(Small, {100, 60}, {1920, 1080}, true));
  EXPECT_EQ(I->Image, Small);
  EXPECT_FALSE(I->IsImageReady());  // 100 x 60 fills neither side of the area
  TImage* Fit = SlideTestImage(AW, AW * 1080 / 1920, false);
  EXPECT_TRUE(I->ReceiveImage(Fit, {AW, AH}, {1920, 1080}, false));
  EXPECT_TRUE(I->IsImageReady());
  // A new name forgets the source size.
  I->SetItemName(u"other.mp4");
  EXPECT_FALSE(I->IsImageReady());
  // A small picture shown at its full size is not asked for again.
  TImage* Tiny = SlideTestImage(32, 20, false);
  EXPECT_TRUE(I->ReceiveImage(Tiny, {AW, AH}, {32, 20}, false));
  EXPECT_TRUE(I->IsImageReady());
  EXPECT_FALSE(I->ReLoad(false));
  EXPECT_TRUE(I->ReLoad(true));
  EXPECT_EQ(Host.Lines, (std::vector<std::string>{"del other.mp4 " + Area, "add other.mp4 " + Area}));
  Host.Lines.clear();
  // Destroying the item cancels with the null size.
  I->Free();
  EXPECT_EQ(Host.Lines, (std::vector<std::string>{"del other.mp4 0x0"}));
}

TEST_F(SlideItems, ShadowsAreCachedBySizeAndSkippedForStraightAlpha) {
  TFrameSlideItem* A = MakeItem();
  TFrameSlideItem* Bi = MakeItem();
  B.Device->Update(B.RootFrame, {0, 0}, {0, 0, 800, 600});
  // Without a picture the 3 x 2 placeholder casts a shadow.
  ASSERT_NE(A->Shadow.Image, nullptr);
  EXPECT_EQ(A->Shadow.Image, Bi->Shadow.Image);  // one image per fitted size
  EXPECT_EQ(A->Shadow.Offset.X, -8);
  const TSize F = A->ShadowSize;
  EXPECT_EQ(A->Shadow.Image->Width(), F.cx + 20);
  EXPECT_EQ(A->Shadow.Image->Height(), F.cy + 20);
  const TRect R = A->GetImageBounds();
  A->ReceiveImage(SlideTestImage(R.Right - R.Left, 40, true), {200, 200}, {200, 40}, false);
  EXPECT_EQ(A->Shadow.Image, nullptr);
  Bi->ReceiveImage(SlideTestImage(R.Right - R.Left, 40, false), {200, 200}, {200, 40}, false);
  EXPECT_NE(Bi->Shadow.Image, nullptr);
  // Sizes of 1024 or more are made each time and not kept.
  const int32_t Before = GetShadowCache()->GetCount();
  TShadowImageParams Big;
  EXPECT_TRUE(GetShadowCache()->GetShadow({1024, 20}, Big));
  EXPECT_EQ(GetShadowCache()->GetCount(), Before);
  FreeShadowParams(Big);
}

TEST_F(SlideItems, PaintsShadowPictureAndPlaceholderOnTheAreaBottom) {
  TFrameSlideItem* I = MakeItem();
  TRecordingSurface S;
  B.Paint(S);
  // Shadow image, then the placeholder in the dark shadow tone.
  ASSERT_GE(S.Ops.size(), 2u);
  EXPECT_EQ(S.Ops[0].Kind, "image");
  EXPECT_EQ(S.Ops[1].Kind, "fill");
  EXPECT_EQ(S.Ops[1].Color.Value(), B.Styles->DkShadow3D.Value());
  const TRect R = I->GetImageBounds();
  EXPECT_EQ(S.Ops[1].Rect.Bottom, R.Bottom);
  const TSize Placeholder = GetFitIntoSize(3, 2, R.Right - R.Left, R.Bottom - R.Top);
  EXPECT_EQ(S.Ops[1].Rect.Right - S.Ops[1].Rect.Left, Placeholder.cx);
  EXPECT_EQ(S.Ops[1].Rect.Left, R.Left + (R.Right - R.Left - Placeholder.cx) / 2);
  // A portrait picture at the area's height: unscaled, centred, on the bottom.
  const int32_t AH = R.Bottom - R.Top;
  I->ReceiveImage(SlideTestImage(30, AH, false), {200, 200}, {30, AH}, false);
  TRecordingSurface P;
  B.Paint(P);
  bool Found = false;
  for (const TDrawOp& O : P.Ops)
    if (O.Object == I->Image) {
      Found = true;
      EXPECT_EQ(O.Rect.Left, R.Left + (R.Right - R.Left - 30) / 2);
      EXPECT_EQ(O.Rect.Top, R.Top);
    }
  EXPECT_TRUE(Found);
  // Beside the narrow picture inside the area misses; the caption text hits.
  EXPECT_EQ(I->HitTest(R.Left + 2, R.Top + 5), 0);
  EXPECT_NE(I->HitTest(60, R.Top + 5), 0);
  const TRect C = I->GetCaptionBounds();
  EXPECT_NE(I->HitTest(60, C.Top + 2), 0);
  EXPECT_EQ(I->HitTest(C.Left + 1, C.Top + 2), 0);
}

}  // namespace
