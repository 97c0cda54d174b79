// The palette square, the colour line and the colour bar on a recording
// bench: images against CPU references of the colour models, the size
// rules, refused combinations, change events, and the bar's mouse mapping
// through the device's dispatch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ControlTestBench.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/ColorUtils.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/colors/FrameColorBar.h"
#include "toolkit/colors/FrameColorLineEx.h"
#include "toolkit/colors/FrameColorPalette.h"
#include "toolkit/core/ControlEvents.h"

namespace {

using toolkittest::TControlBench;

// One pixel of an image in BGRA8, whatever the image's own format.
TFColorA PalettePixelAt(TImage* Image, int32_t X, int32_t Y) {
  auto B = MakeRef<TDirectBitmap>(1, 1, PF_BGRA8);
  B->AssignPixels({0, 0, 1, 1}, Image->GetOriginalBitmap(), {X, Y});
  return B->Row32(0)[0];
}

TFColor HsbRef(double H, double S, double B) {
  TFColor C;
  HSB2RGB(H, S, B, C);
  return C;
}

// Records change events with their data.
class TPaletteEventLog : public TEventHandler {
public:
  std::vector<TRefObject*> Data;
  void EventProc(TRefObject*, int32_t ID, TRefObject* D) override {
    if (ID == CTRL_EVENT_CHANGE) Data.push_back(D);
  }
};

class PaletteControlFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Palette = new TFrameColorPalette(Bench.Root->AddFrame());
    Log = MakeRef<TPaletteEventLog>();
    Palette->GetEvents()->Add(CTRL_EVENT_CHANGE, Log.Get());
  }
  TControlBench Bench;
  TFrameColorPalette* Palette = nullptr;
  TRef<TPaletteEventLog> Log;
};

TEST_F(PaletteControlFixture, HueSquareMatchesTheModel) {
  Palette->SetFormat(cf_HSB);
  Palette->SetFixedColor(fcp_Hue);
  Palette->SetFixedValue(0);
  Palette->SetSize(160, 200);
  ASSERT_EQ(Palette->Width, 160);
  ASSERT_EQ(Palette->Height, 200);
  ASSERT_NE(Palette->GetPaletteImage(), nullptr);
  ASSERT_EQ(Palette->GetPaletteImage()->Width(), 160);
  // Top-left white, top row towards red, bottom row at brightness 1 / H.
  EXPECT_EQ(PalettePixelAt(Palette->GetPaletteImage(), 0, 0), CLA_WHITE);
  EXPECT_EQ(PalettePixelAt(Palette->GetPaletteImage(), 159, 0), FColorToFColorA(HsbRef(0, 159.0 / 160, 1), 255));
  for (int32_t X : {0, 40, 159}) {
    const TFColorA P = PalettePixelAt(Palette->GetPaletteImage(), X, 199);
    EXPECT_EQ(P, FColorToFColorA(HsbRef(0, X / 160.0, 1.0 / 200), 255)) << X;
  }
  // Every pixel opaque and equal to the reference of its point.
  for (int32_t Y = 0; Y < 200; Y += 13)
    for (int32_t X = 0; X < 160; X += 11)
      ASSERT_EQ(PalettePixelAt(Palette->GetPaletteImage(), X, Y),
                FColorToFColorA(HsbRef(0, X / 160.0, 1 - Y / 200.0), 255))
          << X << "," << Y;
}

TEST_F(PaletteControlFixture, NegativeHueGivesGreys) {
  Palette->SetFormat(cf_HSB);
  Palette->SetFixedColor(fcp_Hue);
  Palette->SetSize(128, 128);
  Palette->SetFixedValue(-0.5);
  for (int32_t Y = 0; Y < 128; Y += 9)
    for (int32_t X = 0; X < 128; X += 7) {
      const TFColorA P = PalettePixelAt(Palette->GetPaletteImage(), X, Y);
      ASSERT_TRUE(P.R == P.G && P.G == P.B) << X << "," << Y;
    }
}

TEST_F(PaletteControlFixture, RgbSquareAxes) {
  Palette->SetFixedValue(0.2);  // red fixed by default
  Palette->SetSize(128, 128);
  EXPECT_EQ(Palette->Format, cf_RGB);
  EXPECT_EQ(Palette->FixedColor, fcp_Red);
  // x: green, y (upwards): blue.
  EXPECT_EQ(PalettePixelAt(Palette->GetPaletteImage(), 64, 0), FColorA(51, 128, 255, 255));
  EXPECT_EQ(PalettePixelAt(Palette->GetPaletteImage(), 0, 127), FColorA(51, 0, 2, 255));
}

TEST_F(PaletteControlFixture, FormatChangesKeepOrMoveTheFixedComponent) {
  Palette->SetFormat(cf_HSB);
  EXPECT_EQ(Palette->FixedColor, fcp_Brightness);  // red is not offered
  Palette->SetFixedColor(fcp_Hue);
  Log->Data.clear();
  Palette->SetFixedColor(fcp_Lightness);  // refused silently
  EXPECT_EQ(Palette->FixedColor, fcp_Hue);
  EXPECT_TRUE(Log->Data.empty());
  Palette->SetFixedColor(fcp_Alpha);
  EXPECT_TRUE(Log->Data.empty());
  Palette->SetFormat(cf_HSL);
  EXPECT_EQ(Palette->FixedColor, fcp_Hue);  // offered by both
  Palette->SetFormat(cf_RGB);
  EXPECT_EQ(Palette->FixedColor, fcp_Blue);
  Palette->SetFixedValue(0.5);
  Palette->SetFixedValue(0.5);  // the same value: no event
  ASSERT_EQ(Log->Data.size(), 3u);
  EXPECT_EQ(Log->Data[0], nullptr);
  EXPECT_EQ(Log->Data[1], nullptr);
  EXPECT_EQ(Log->Data[2], Palette);  // a new fixed value carries the palette
}

// The picture is made when the palette is painted (or asked for), not on
// every change: a run of changes before a paint builds it once, a paint with
// nothing changed keeps it, and what is drawn always follows the last change.
TEST_F(PaletteControlFixture, PictureIsBuiltOnDemandAndFollowsTheLastChange) {
  Palette->SetFormat(cf_HSB);
  Palette->SetFixedColor(fcp_Hue);
  Palette->SetSize(128, 128);
  for (double V : {0.1, 0.2, 1.0 / 3}) Palette->SetFixedValue(V);
  EXPECT_EQ(Palette->PaletteImage, nullptr);  // nothing painted yet
  toolkittest::TRecordingSurface First;
  Bench.Paint(First);
  TImage* Built = Palette->PaletteImage;
  ASSERT_NE(Built, nullptr);
  ASSERT_FALSE(First.Ops.empty());
  EXPECT_EQ(First.Ops.back().Object, Built);
  EXPECT_EQ(PalettePixelAt(Built, 127, 0), FColorA(2, 255, 2, 255));  // green of the last value
  toolkittest::TRecordingSurface Again;
  Bench.Paint(Again);
  EXPECT_EQ(Palette->PaletteImage, Built);
  EXPECT_EQ(Palette->GetPaletteImage(), Built);
  // A new size and value: the next paint draws the new picture.
  Palette->SetSize(160, 160);
  Palette->SetFixedValue(0);
  toolkittest::TRecordingSurface Third;
  Bench.Paint(Third);
  ASSERT_NE(Palette->PaletteImage, nullptr);
  EXPECT_EQ(Third.Ops.back().Object, Palette->PaletteImage);
  EXPECT_EQ(Palette->PaletteImage->Width(), 160);
  EXPECT_EQ(PalettePixelAt(Palette->PaletteImage, 159, 0), FColorToFColorA(HsbRef(0, 159.0 / 160, 1), 255));
}

TEST_F(PaletteControlFixture, SizeRulesAndGrownHitArea) {
  Palette->SetSize(100, 50);
  EXPECT_EQ(Palette->Width, 128);
  EXPECT_EQ(Palette->Height, 128);
  Palette->SetSize(200, 150);
  EXPECT_EQ(Palette->Width, 200);
  EXPECT_EQ(Palette->Height, 200);
  EXPECT_EQ(Palette->GetRequiredWidth(), 128);
  EXPECT_EQ(Palette->GetRequiredHeight(300), 300);
  EXPECT_EQ(Palette->GetRequiredHeight(10), 128);
  EXPECT_EQ(Palette->HitTest(-5, 100), 1);
  EXPECT_EQ(Palette->HitTest(-6, 100), 0);
  EXPECT_EQ(Palette->HitTest(204, 204), 1);
  EXPECT_EQ(Palette->HitTest(205, 0), 0);
}

TEST(PaletteControlScale, HitAreaTruncatesTheScaledMargin) {
  TControlBench Bench(1.5);
  auto* P = new TFrameColorPalette(Bench.Root->AddFrame());
  P->SetSize(128, 128);
  EXPECT_EQ(P->HitTest(-7, 0), 1);  // trunc(7.5)
  EXPECT_EQ(P->HitTest(-8, 0), 0);
}

TEST_F(PaletteControlFixture, ColourManagedCopyOnSrgbDisplayIsThePicture) {
  Palette->SetSize(128, 128);
  toolkittest::TRecordingSurface Plain;
  Bench.Paint(Plain);
  Palette->SetUseColorManagement(true);
  toolkittest::TRecordingSurface Managed;
  Bench.Paint(Managed);
  ASSERT_NE(Palette->CMImage, nullptr);
  EXPECT_EQ(Palette->CMImage->Width(), 128);
  for (int32_t I : {0, 77, 128 * 128 - 1})
    EXPECT_EQ(PalettePixelAt(Palette->CMImage, I % 128, I / 128), PalettePixelAt(Palette->GetPaletteImage(), I % 128, I / 128));
  ASSERT_FALSE(Managed.Ops.empty());
  EXPECT_EQ(Managed.Ops.back().Kind, "image");
  EXPECT_EQ(Managed.Ops.back().Object, Palette->CMImage);
  // A new fixed value drops the copy and draws a fresh one.
  Palette->SetFixedValue(0.7);
  EXPECT_EQ(Palette->CMImage, nullptr);
}

// A display profile other than sRGB: the managed copy is the picture
// converted into it, the plain picture stays as the model gives it.
TEST_F(PaletteControlFixture, ColourManagedCopyFollowsAWideDisplayProfile) {
  ASSERT_NE(ADOBERGB, nullptr);
  SetDefColorProfile(ADOBERGB, false);
  Palette->SetFormat(cf_HSB);
  Palette->SetFixedColor(fcp_Hue);
  Palette->SetFixedValue(1.0 / 3);  // green
  Palette->SetSize(128, 128);
  Palette->SetUseColorManagement(true);
  toolkittest::TRecordingSurface S;
  Bench.Paint(S);
  TImage* Managed = Palette->CMImage;
  ASSERT_NE(Managed, nullptr);
  EXPECT_NE(Managed, Palette->GetPaletteImage());
  const TFColorA Plain = PalettePixelAt(Palette->GetPaletteImage(), 127, 0);
  EXPECT_EQ(Plain, FColorA(2, 255, 2, 255));
  const TFColor Want = ADOBERGB->SRGB2ProfileColor(FColor(2, 255, 2));
  const TFColorA Got = PalettePixelAt(Managed, 127, 0);
  EXPECT_NEAR(Got.R, Want.R, 2);
  EXPECT_NEAR(Got.G, Want.G, 2);
  EXPECT_NEAR(Got.B, Want.B, 2);
  EXPECT_GT(Got.R, 40);  // sRGB green sits inside the wider gamut
  // A grey stays grey.
  const TFColorA Grey = PalettePixelAt(Managed, 0, 64);
  EXPECT_NEAR(Grey.R, Grey.G, 1);
  EXPECT_NEAR(Grey.G, Grey.B, 1);
  SetDefColorProfile(nullptr, true);
}

TEST(ColorLineControl, VerticalHueLineAtScaleTwo) {
  TControlBench Bench(2.0);
  auto* L = new TFrameColorLineEx(Bench.Root->AddFrame());
  L->SetOrientation(orVertical);
  L->SetFormat(cf_HSB);
  EXPECT_EQ(L->ChangedColor, fcp_Hue);
  L->SetFixedColor1(1);
  L->SetFixedColor2(1);
  L->SetSize(10, 10);
  EXPECT_EQ(L->Width, 40);
  EXPECT_EQ(L->Height, 256);
  ASSERT_NE(L->GetLineImage(), nullptr);
  EXPECT_EQ(PalettePixelAt(L->GetLineImage(), 0, 0), CLA_RED);  // t = 1 reads hue 0
  EXPECT_EQ(L->GetValues(0, 0).A, 0);
  EXPECT_DOUBLE_EQ(L->GetValues(0, 255).A, 360.0 / 256);  // bottom row t = 1 / height
  for (int32_t Y = 0; Y < 256; Y += 17) {
    const TFColor Want = HsbRef(Y == 0 ? 0 : (1 - Y / 256.0) * 360, 1, 1);
    EXPECT_EQ(PalettePixelAt(L->GetLineImage(), 39, Y), FColorToFColorA(Want, 255)) << Y;
  }
}

TEST(ColorLineControl, LineIsBuiltWhenPaintedAndRebuiltAfterAChange) {
  TControlBench Bench;
  auto* L = new TFrameColorLineEx(Bench.Root->AddFrame());
  L->SetChangedColor(fcp_Green);
  L->SetSize(255, 20);
  L->SetFixedColor1(1);
  EXPECT_EQ(L->LineImage, nullptr);  // hidden until painted
  toolkittest::TRecordingSurface First;
  Bench.Paint(First);
  ASSERT_NE(L->LineImage, nullptr);
  EXPECT_EQ(PalettePixelAt(L->LineImage, 100, 0), FColorA(255, 100, 0, 255));
  L->SetFixedColor2(1);  // blue
  toolkittest::TRecordingSurface Second;
  Bench.Paint(Second);
  ASSERT_NE(L->LineImage, nullptr);
  EXPECT_EQ(Second.Ops.back().Object, L->LineImage);
  EXPECT_EQ(PalettePixelAt(L->LineImage, 100, 19), FColorA(255, 100, 255, 255));
}

TEST(ColorLineControl, HorizontalRgbLineAndItsReadings) {
  TControlBench Bench;
  auto* L = new TFrameColorLineEx(Bench.Root->AddFrame());
  EXPECT_EQ(L->GetRequiredWidth(), 128);
  EXPECT_EQ(L->GetRequiredHeight(0), 20);
  L->SetChangedColor(fcp_Green);
  L->SetFixedColor1(1);    // red
  L->SetFixedColor2(0.5);  // blue
  L->SetSize(255, 20);
  for (int32_t X : {0, 100, 254})
    for (int32_t Y : {0, 19}) EXPECT_EQ(PalettePixelAt(L->GetLineImage(), X, Y), FColorA(255, uint8_t(X), 128, 255));
  TFColor C;
  EXPECT_TRUE(L->GetRGB(51, 5, C));
  EXPECT_EQ(C, FColor(255, 51, 128));
  double H, S, Li;
  EXPECT_FALSE(L->GetHSL(51, 5, H, S, Li));
  double RH, RS, RL;
  RGB2HSL(C, RH, RS, RL);
  EXPECT_DOUBLE_EQ(H, RH);
  EXPECT_DOUBLE_EQ(Li, RL);
  L->SetFormat(cf_HSL);
  EXPECT_EQ(L->ChangedColor, fcp_Hue);
  EXPECT_FALSE(L->GetRGB(0, 0, C));
  EXPECT_TRUE(L->GetHSL(0, 0, H, S, Li));
  EXPECT_EQ(H, 0);
  EXPECT_EQ(S, 1);
  EXPECT_EQ(Li, 0.5);
  L->SetChangedColor(fcp_Brightness);  // not offered in HSL
  EXPECT_EQ(L->ChangedColor, fcp_Hue);
}

TEST(ColorBarControl, FollowsItsLineAndMapsPresses) {
  TControlBench Bench;
  auto* L = new TFrameColorLineEx(Bench.Root->AddFrame());
  L->SetOrientation(orVertical);
  L->SetOrigin(100, 50);
  L->SetSize(20, 256);
  TFrameColorBar* Bar = AllocFrameVColorBar(L->AddFrame(), u"bar");
  EXPECT_EQ(Bar->Width, 20);
  EXPECT_EQ(Bar->Height, 256);
  Bar->SetBorders({15, 6});
  EXPECT_EQ(Bar->Width, 50);
  EXPECT_EQ(Bar->Height, 268);
  EXPECT_EQ(Bar->GetOrigin(), (TPoint{-15, -6}));
  Bar->SetBorders({-4, 6});
  EXPECT_EQ(Bar->Borders.cx, 0);
  Bar->SetBorders({15, 6});
  Bench.Log->Watch(Bar, {CTRL_EVENT_CHANGE});
  // Bar y = 6 is the line's top; presses are mapped in bar coordinates.
  Bench.Mouse(mDown, 100, 50, MOUSE_LEFT);
  EXPECT_EQ(Bar->Value, 0);
  Bench.Mouse(mMove, 100, 50 + 128);
  EXPECT_DOUBLE_EQ(Bar->Value, 0.5);
  Bench.Mouse(mMove, 100, 50 + 900);  // dragging past the end clamps
  EXPECT_EQ(Bar->Value, 1);
  Bench.Mouse(mUp, 100, 50 + 900, MOUSE_LEFT);
  Bench.Mouse(mMove, 100, 60);  // a move without the button changes nothing
  EXPECT_EQ(Bar->Value, 1);
  Bench.Mouse(mDown, 90, 50 + 256, MOUSE_LEFT);  // beside the strip, within the border
  EXPECT_EQ(Bar->Value, 1);
  Bench.Mouse(mUp, 90, 50 + 256, MOUSE_LEFT);
  EXPECT_EQ(Bench.Log->Take(), (std::vector<std::string>{"bar:1", "bar:1", "bar:1", "bar:1"}));
  // The line grows and the bar follows; the caret is a square as wide as the bar.
  L->SetSize(20, 300);
  EXPECT_EQ(Bar->Height, 312);
  EXPECT_EQ(Bar->GetCaretSize().cx, 50);
  Bar->SetValue(0.5);
  EXPECT_EQ(Bar->GetCaretBounds(), Rect(0, 6 + 150 - 25, 50, 6 + 150 + 25));
}

TEST(ColorBarControl, DefaultCaretIsOneBlackRow) {
  TControlBench Bench;
  auto* Host = new TFrameColorLineEx(Bench.Root->AddFrame());
  Host->SetSize(128, 20);
  TFrameColorBar* Bar = AllocFrameHColorBar(Host->AddFrame(), u"hbar");
  toolkittest::TRecordingSurface S;
  Bench.Paint(S);
  ASSERT_NE(Bar->CaretImage, nullptr);
  EXPECT_EQ(Bar->CaretImage->Width(), 20);
  for (int32_t Y = 0; Y < 20; ++Y)
    EXPECT_EQ(PalettePixelAt(Bar->CaretImage, 3, Y), Y == 10 ? CLA_BLACK : CLA_TRANSPARENT) << Y;
  Bar->SetValue(0.25);
  EXPECT_EQ(Bar->GetCaretBounds(), Rect(32 - 10, 0, 32 + 10, 20));
}

}  // namespace
