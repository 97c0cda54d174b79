// The small progress bar: its texts, its boundary in eighths of a pixel,
// what it paints with which limits and text colours, its change events and
// repaints, and the theme's shared image cache.
#include "toolkit/controls/FrameSmallProgress.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ControlsTestSupport.h"
#include "base/List.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/controls/SmallProgressRes.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"

namespace {

using controlstest::TLimitSurface;

struct SmallProgressFixture : testing::Test, controlstest::TControlsFixture {
  void SetUp() override { Open(1.0); }
  void TearDown() override { Close(); }
  TFrameSmallProgress* NewBar(int32_t W, int32_t H, const char16_t* Name = u"bar") {
    TFrameSmallProgress* B = AllocFrameSmallProgress(Root->AddFrame());
    B->SetName(Name);
    B->SetSize(W, H);
    return B;
  }
  std::string TextOf(TFrameSmallProgress* B) {
    return StringToSysPath(B->Text);
  }
};

TEST_F(SmallProgressFixture, TheBuiltInPicturesAreSixteenSquareBmpFilesOf822Bytes) {
  for (const uint8_t* P : {KIVPROGRESS1_BMP, KIVPROGRESS2_BMP}) {
    EXPECT_EQ(P[0], 'B');
    EXPECT_EQ(P[1], 'M');
    EXPECT_EQ(P[2] | P[3] << 8, 822);
    EXPECT_EQ(P[18], 16);  // width
    EXPECT_EQ(P[22], 16);  // height (positive: bottom-up)
    EXPECT_EQ(P[28], 24);  // bits per pixel
  }
  TFrameSmallProgress* B = NewBar(100, 16);
  ASSERT_EQ(B->Theme->TrackPatches.Count, 1);
  ASSERT_EQ(B->Theme->BarPatches.Count, 1);
  EXPECT_EQ(B->Theme->BarPatches.Items[0].Borders, Rect(1, 2, 1, 2));
}

TEST_F(SmallProgressFixture, TextFollowsRateModesAndAlternativeText) {
  struct Case {
    float Rate;
    bool Whole, PerMil;
    const char* Alt;
    const char* Text;
    int32_t PerMilValue;
  } Cases[] = {
      {0, false, false, "", "0%", 0},           {12.34f, false, false, "", "12.3%", 123},
      {99.96f, false, false, "", "100%", 1000}, {0.04f, false, false, "", "0%", 0},
      {100, false, false, "", "100%", 1000},    {12.96f, true, false, "", "13%", 130},
      {12.94f, true, false, "", "12%", 129},    {12.34f, false, true, "", "123\xE2\x80\xB0", 123},
      {12.34f, true, true, "waiting", "waiting", 123},
      {-5, false, false, "", "0%", 0},          {250, false, false, "", "100%", 1000},
      {std::nanf(""), false, false, "", "0%", 0},
  };
  for (const Case& C : Cases) {
    TFrameSmallProgress* B = NewBar(120, 16);
    B->WholePercents = C.Whole;
    B->SetPerMilMode(C.PerMil);
    B->SetAltText(SysPathToString(C.Alt));
    B->SetRate(C.Rate);
    EXPECT_EQ(TextOf(B), C.Text) << C.Rate;
    EXPECT_EQ(B->PerMil, C.PerMilValue) << C.Rate;
    EXPECT_GE(B->Rate, 0.0f);
    EXPECT_LE(B->Rate, 100.0f);
    ASSERT_NE(B->TextElement, nullptr);
    B->Free();
  }
  // Back to no alternative text: the number returns.
  TFrameSmallProgress* B = NewBar(120, 16);
  B->SetRate(42);
  B->SetAltText(u"paused");
  EXPECT_EQ(TextOf(B), "paused");
  B->SetAltText(u"");
  EXPECT_EQ(TextOf(B), "42.0%");
}

TEST_F(SmallProgressFixture, TheBoundaryCountsEighthsInsideTheInsetsAndTakesThemInWhenFull) {
  struct Case {
    int32_t W;
    float Rate;
    int32_t Div;
  } Cases[] = {
      {50, 0, 0},      {50, 0.1f, 0},     {50, 0.2f, 9},  {50, 50, 200},  {50, 99.9f, 400},
      {50, 100, 400},  {2, 100, 0},       {1, 60, 0},     {0, 100, 0},    {10, 0.17f, 0},
      // Halves to even: 0.125 % of 400 eighths is 0.5, rounded to 0;
      // 0.375 % is 1.5, rounded to 2.
      {52, 0.125f, 0}, {52, 0.375f, 10},
  };
  for (const Case& C : Cases) {
    TFrameSmallProgress* B = NewBar(C.W, 16);
    B->SetRate(C.Rate);
    EXPECT_EQ(B->GetDivPos(), C.Div) << C.W << " " << C.Rate;
    B->Free();
  }
}

TEST_F(SmallProgressFixture, PaintingSplitsBarEdgeColumnAndTrackWithTheTextInThreeColours) {
  TFrameSmallProgress* B = NewBar(50, 16);
  B->SetOrigin(10, 20);
  B->SetRate(0.2f);  // boundary 9: p = 1, f = 1
  TLimitSurface S;
  Paint(S);
  std::vector<controlstest::TLimitOp> Ops;
  for (auto& Op : S.Calls)
    if (Op.Kind != "fill") Ops.push_back(Op);
  ASSERT_EQ(Ops.size(), 6u);
  EXPECT_EQ(Ops[0].Object, B->Layers.Bar);
  EXPECT_EQ(Ops[0].Limit, Rect(10, 20, 11, 36));
  EXPECT_EQ(Ops[0].At, (TPoint{10, 20}));
  EXPECT_EQ(Ops[1].Object, B->Layers.Track);
  EXPECT_EQ(Ops[1].Limit, Rect(11, 20, 60, 36));
  ASSERT_NE(B->EdgeImage, nullptr);
  EXPECT_EQ(Ops[2].Object, B->EdgeImage);
  EXPECT_EQ(Ops[2].Limit, Rect(11, 20, 12, 36));
  EXPECT_EQ(Ops[2].At, (TPoint{11, 20}));
  // The edge column is column 1 of the bar image at 1/8 of its alpha.
  TBitmap* Bar = B->Layers.Bar->GetOriginalBitmap();
  TBitmap* Edge = B->EdgeImage->GetOriginalBitmap();
  ASSERT_EQ(Edge->Width, 1);
  ASSERT_EQ(Edge->Height, 16);
  for (int32_t Y = 0; Y < 16; ++Y) {
    TFColorA Want, Got;
    Bar->GetPixels32(std::span<TFColorA>(&Want, 1), 0, 1, Y, 1);
    Edge->GetPixels32(std::span<TFColorA>(&Got, 1), 0, 0, Y, 1);
    EXPECT_EQ(Got.A, Want.A * 1 / 8) << Y;
    EXPECT_EQ(Got.R, Want.R) << Y;
  }
  // The text: white over the bar, the mix at 1/8 in the edge column, black
  // over the track; the element keeps black.
  EXPECT_EQ(Ops[3].Kind, "text");
  EXPECT_EQ(Ops[3].Limit, Rect(10, 20, 11, 36));
  EXPECT_EQ(Ops[3].TextColor, CL_WHITE);
  EXPECT_EQ(Ops[4].Limit, Rect(11, 20, 12, 36));
  EXPECT_EQ(Ops[4].TextColor, (TFColor{31, 31, 31}));  // 255 x 32 / 256, truncated
  EXPECT_EQ(Ops[5].Limit, Rect(12, 20, 60, 36));
  EXPECT_EQ(Ops[5].TextColor, CL_BLACK);
  EXPECT_EQ(B->TextElement->Font.Colors.Color, CL_BLACK);
  const TFontSize FS = B->TextElement->GetFontSize();
  EXPECT_EQ(Ops[3].At.X, 10 + (50 - B->TextElement->GetTextWidth()) / 2);
  EXPECT_EQ(Ops[3].At.Y, 20 + (16 - (FS.Ascent + FS.Descent) + 1) / 2);
  // The same boundary keeps the edge column; a new one drops it.
  TImage* Kept = B->EdgeImage;
  TLimitSurface S2;
  Paint(S2);
  EXPECT_EQ(B->EdgeImage, Kept);
  B->SetRate(0.3f);  // v = round(1.152): still boundary 9
  EXPECT_EQ(B->EdgeImage, Kept);
  B->SetRate(0.5f);  // boundary 10
  EXPECT_EQ(B->EdgeImage, nullptr);
}

TEST_F(SmallProgressFixture, EmptyAndFullBarsDrawNoEdgeColumn) {
  TFrameSmallProgress* B = NewBar(50, 16);
  for (float R : {0.0f, 100.0f}) {
    B->SetRate(R);
    TLimitSurface S;
    Paint(S);
    int32_t Images = 0, Texts = 0;
    for (auto& Op : S.Calls) {
      Images += Op.Kind == "image";
      Texts += Op.Kind == "text";
    }
    EXPECT_EQ(Images, 2) << R;
    EXPECT_EQ(Texts, 2) << R;
    EXPECT_EQ(B->EdgeImage, nullptr);
    EXPECT_EQ(S.Calls[0].Limit, R == 0 ? Rect(0, 0, 0, 16) : Rect(0, 0, 50, 16));
  }
  // No size, no layers: nothing at all, not even the text.
  TFrameSmallProgress* Z = NewBar(0, 16, u"zero");
  Z->SetRate(50);
  EXPECT_EQ(Z->Layers.Id, 0);
  TLimitSurface S;
  Z->DoPaint(&S);
  EXPECT_TRUE(S.Calls.empty());
}

TEST_F(SmallProgressFixture, EveryRateChangeSendsOneEventButRepaintsOnlyForTextOrBoundary) {
  TFrameSmallProgress* B = NewBar(50, 16);
  B->SetOrigin(0, 0);
  Log->Watch(B, {CTRL_EVENT_CHANGE});
  Device->Update(RootFrame, {0, 0}, Rect(0, 0, 400, 300));
  Device->TakeInvalidated();
  B->SetRate(40);
  B->SetRate(40);
  EXPECT_EQ(Log->Take().size(), 1u);
  Device->Update(RootFrame, {0, 0}, Rect(0, 0, 400, 300));
  EXPECT_FALSE(IsRectEmpty(Device->TakeInvalidated()));
  // 40.01: PerMil stays 400 and the boundary stays 154.
  const int32_t Div = B->GetDivPos();
  B->SetRate(40.01f);
  EXPECT_EQ(B->GetDivPos(), Div);
  EXPECT_EQ(Log->Take().size(), 1u);
  Device->Update(RootFrame, {0, 0}, Rect(0, 0, 400, 300));
  EXPECT_TRUE(IsRectEmpty(Device->TakeInvalidated()));
}

TEST_F(SmallProgressFixture, BarsOfOneSizeShareTheCachedImagesUntilTheLastLetsGo) {
  TFrameSmallProgress* A = NewBar(120, 16, u"a");
  TFrameSmallProgress* B = NewBar(120, 16, u"b");
  ASSERT_EQ(A->Theme, B->Theme);
  TSmallProgressTheme* T = A->Theme;
  int32_t I = 0;
  EXPECT_TRUE(Styles->GetItem(u"SmallProgressTheme")->GetTags()->FindFirstClass<TSmallProgressTheme>(I));
  EXPECT_EQ(A->Layers.Id, B->Layers.Id);
  EXPECT_EQ(A->Layers.Bar, B->Layers.Bar);
  EXPECT_EQ(T->CacheCount, 1);
  EXPECT_EQ(T->Cache[0].RefCount, 2);
  EXPECT_EQ(A->Layers.Bar->Width(), 120);
  EXPECT_EQ(A->Layers.Track->Height(), 16);
  A->SetSize(80, 16);
  EXPECT_EQ(T->Cache[0].RefCount, 1);
  EXPECT_NE(T->Cache[0].Layers.Bar, nullptr);
  EXPECT_EQ(B->Layers.Bar, T->Cache[0].Layers.Bar);
  B->SetSize(80, 16);
  EXPECT_EQ(T->Cache[0].RefCount, 0);
  EXPECT_EQ(T->Cache[0].Layers.Bar, nullptr);
  EXPECT_EQ(T->CacheCount, 2);
  EXPECT_EQ(T->Cache[1].RefCount, 2);
  // The old size comes back into its old entry.
  A->SetSize(120, 16);
  EXPECT_EQ(A->Layers.Id, 1);
  EXPECT_NE(A->Layers.Bar, nullptr);
  EXPECT_EQ(T->CacheCount, 2);
  // A bar of no width holds no entry.
  TFrameSmallProgress* Z = NewBar(0, 16, u"z");
  EXPECT_EQ(Z->Layers.Id, 0);
  Z->SetSize(30, 0);
  EXPECT_EQ(Z->Layers.Id, 0);
  EXPECT_EQ(T->CacheCount, 2);
  // Releasing layers the cache does not count changes nothing.
  TSmallProgressLayers Foreign{7, nullptr, nullptr};
  T->ReleaseLayers(Foreign);
  EXPECT_EQ(Foreign.Id, 7);
  // The cache grows 4, 8.
  for (int32_t W = 1; W <= 5; ++W) NewBar(W, 3);
  EXPECT_EQ(T->CacheCount, 7);
  EXPECT_EQ(T->Cache.size(), 8u);
}

TEST_F(SmallProgressFixture, AMouseTransparentBarLetsTheMouseThrough) {
  TFrameSmallProgress* B = NewBar(100, 16);
  EXPECT_EQ(B->HitTest(5, 5), 1);
  B->MouseTransparent = true;
  EXPECT_EQ(B->HitTest(5, 5), 0);
  // Outside any control there are no styles and no bar.
  auto* Loose = new TDrawFrame;
  EXPECT_EQ(AllocFrameSmallProgress(Loose), nullptr);
  Loose->Free();
}

}  // namespace
