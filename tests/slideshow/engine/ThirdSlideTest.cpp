// The overlay slide: logo position codes and halving, the layers it builds
// from a show's options, and the logo, its colour grade and the hider drawn
// on the GL back end and read back.
#include "slideshow/engine/ThirdSlide.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../../gpu/compositor/OffscreenOutput.h"
#include "../SlideIniUtil.h"
#include "PictureFiles.h"
#include "TempFolder.h"
#include "gpu/Engine3D.h"
#include "gpu/DrawDevice.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "slideshow/engine/KivDialog.h"
#include "slideshow/engine/RootItem.h"
#include "slideshow/files/FileAccessor.h"

namespace {

TEST(ThirdSlideLogo, PositionCodes) {
  const TTextCommentAlign Expected[] = {tca_Left,        tca_Top,       tca_Right,      tca_Bottom,   tca_Center,
                                        tca_LeftTop,     tca_RightTop,  tca_RightBottom, tca_LeftBottom};
  for (int32_t Code = 0; Code <= 8; ++Code) EXPECT_EQ(LogoPosToAlign(Code), Expected[Code]) << Code;
  EXPECT_EQ(LogoPosToAlign(-1), tca_Center);
  EXPECT_EQ(LogoPosToAlign(9), tca_Center);
}

TEST(ThirdSlideLogo, Halving) {
  const struct {
    TSize Size;
    float W, H;
    TSize Expected;
  } Cases[] = {
      {{2000, 2000}, 108, 108, {125, 125}},  // 125 is below 2 x 108: the halving stops
      {{216, 216}, 108, 108, {108, 108}},    // exactly twice halves once
      {{215, 2000}, 108, 108, {215, 2000}},  // one side too small: unchanged
      {{1001, 501}, 100, 50, {126, 63}},     // halves round up: 501 x 251, 251 x 126, 126 x 63
      {{64, 64}, 0, 0, {1, 1}},              // a target of no size ends at one pixel
  };
  for (const auto& C : Cases) {
    const TSize R = LogoHalvedSize(C.Size, C.W, C.H);
    EXPECT_EQ(R, C.Expected) << C.Size.cx << "x" << C.Size.cy;
  }
}

class ThirdSlideLoad : public testing::Test {
protected:
  TTempFolder Tmp;
  TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  std::string P(const std::string& Name) { return Tmp.SysPath() + "/" + Name; }
  TRef<TThirdSlide> Load(const std::string& Main, TRootItem* Root = nullptr, TColorProfile* Profile = nullptr) {
    TRef<TIniFile> Ini = IniFromText("[Main]\n" + Main);
    Inis.push_back(Ini);
    return TRef<TThirdSlide>::Adopt(
        LoadThirdSlide(Accessor.Get(), Ini.Get(), {0, 0}, true, false, Root, Profile, 0, 0));
  }
  std::vector<TRef<TIniFile>> Inis;
};

TEST_F(ThirdSlideLoad, LargeLogoIsHalvedAndPlacedByItsCode) {
  WritePicture(P("logo.png"), 2000, 2000, "#FF0000");
  TRef<TThirdSlide> S = Load("opt_logo=1\nopt_logo_pos=7\nopt_logo_fn=" + P("logo.png") + "\n");
  EXPECT_EQ(S->DesignRect, (TRect{0, 0, 1920, 1080}));
  ASSERT_EQ(S->Images.size(), 1u);
  ASSERT_EQ(S->LogoIndex, 0);
  ASSERT_NE(S->LogoImage, nullptr);
  EXPECT_EQ(S->LogoImage->Width(), 125);
  EXPECT_EQ(S->LogoImage->Height(), 125);
  const TBmpData& D = S->Images[0];
  EXPECT_EQ(D.Image, S->LogoImage);
  // 108 x 108 in the bottom-right corner of the design.
  EXPECT_FLOAT_EQ(D.Position.X, 1920 - 108);
  EXPECT_FLOAT_EQ(D.Position.Y, 1080 - 108);
  EXPECT_FLOAT_EQ(D.AxisX.X, 108.0f / 125);
  EXPECT_FLOAT_EQ(D.AxisY.Y, 108.0f / 125);
  EXPECT_FLOAT_EQ(D.Params.Opacity, 100);
  EXPECT_EQ(S->NavImageIndex, 999);
  EXPECT_EQ(S->ExitImageIndex, 999);
  EXPECT_TRUE(S->GetModified());
}

TEST_F(ThirdSlideLoad, LogoOptions) {
  WritePicture(P("logo.png"), 40, 20, "#00FF00");
  const std::string FN = "opt_logo_fn=" + P("logo.png") + "\n";
  // Off, or without a file name: no layer.
  EXPECT_TRUE(Load(FN).Get()->Images.empty());
  EXPECT_TRUE(Load("opt_logo=1\n").Get()->Images.empty());
  // Centre with its opacity, size and a design of its own.
  TRef<TThirdSlide> S =
      Load(FN + "opt_logo=1\nopt_logo_pos=4\nopt_logo_opacity=40\nopt_logo_size=50\nopt_scr_width=200\n"
                "opt_scr_height=100\nopt_fcp=1\n");
  ASSERT_EQ(S->Images.size(), 1u);
  EXPECT_EQ(S->LogoImage->Width(), 40);  // 40 < 2 x 100: kept
  const TBmpData& D = S->Images[0];
  EXPECT_FLOAT_EQ(D.Params.Opacity, 40);
  EXPECT_FLOAT_EQ(D.Position.X, 50);  // 100 wide, 50 high, centred in 200 x 100
  EXPECT_FLOAT_EQ(D.Position.Y, 25);
  EXPECT_FLOAT_EQ(D.AxisX.X, 100.0f / 40);
  // A margin moves a corner logo inwards: 10 of 200 units is 5 % of the side.
  S = Load(FN + "opt_logo=1\nopt_logo_pos=5\nopt_logo_offset=10\nopt_logo_size=20\nopt_scr_width=200\n"
                "opt_scr_height=100\n");
  EXPECT_FLOAT_EQ(S->Images[0].Position.X, 10);
  EXPECT_FLOAT_EQ(S->Images[0].Position.Y, 5);
  // A missing file gives the placeholder picture, still placed.
  S = Load("opt_logo=1\nopt_logo_fn=" + P("none.png") + "\n");
  ASSERT_EQ(S->Images.size(), 1u);
  EXPECT_NE(S->Images[0].Image, nullptr);
}

TEST_F(ThirdSlideLoad, ImageLayersIgnoreIndexesOutside) {
  TRef<TThirdSlide> S = Load("");
  WritePicture(P("a.png"), 10, 10, "#0000FF");
  TRef<TImage> I = TRef<TImage>::Adopt(Accessor->GetImage(SysPathToString(P("a.png"))));
  EXPECT_EQ(S->AddImage(I.Get(), DEFBITMAPEXTPARAMS, {0, 0, 20, 10}), 0);
  EXPECT_FLOAT_EQ(S->Images[0].AxisX.X, 2);
  S->ReplaceImage(I.Get(), DEFBITMAPEXTPARAMS, {5, 5, 15, 15}, 3);
  S->DelImage(-1);
  EXPECT_FLOAT_EQ(S->Images[0].Position.X, 0);
  S->ReplaceImage(I.Get(), DEFBITMAPEXTPARAMS, {5, 6, 15, 16}, 0);
  EXPECT_FLOAT_EQ(S->Images[0].Position.Y, 6);
  S->DelImage(0);
  ASSERT_EQ(S->Images.size(), 1u);
  EXPECT_EQ(S->Images[0].Image, nullptr);
}

// ---- Drawing ----------------------------------------------------------------------

// An item whose DrawTo runs a callback.
class TFnItem : public TDrawItem {
public:
  std::function<void(T3DDrawer*)> Fn;
  void DrawTo(T3DDrawer* D) override { Fn(D); }
};

// A 64 x 36 design shown in the middle of an 80 x 36 output: bars of 8
// pixels left and right.
class ThirdSlideDraw : public ThirdSlideLoad, protected TOffscreenOutput {
protected:
  static constexpr int32_t W = 80, H = 36;
  TRef<TRootItem> Root = MakeRef<TRootItem>(true);

  void SetUp() override {
    ASSERT_TRUE(OpenOutput(W, H));
    Wrapper->ScreenState.SceneRect = {8, 0, 72, float(H)};
    Wrapper->ScreenState.SceneSize = {64, float(H)};
    Root->HiderColor = {30, 60, 90};  // B, G, R
  }
  void TearDown() override { CloseOutput(); }
  // The overlay drawn over black.
  void Draw(TThirdSlide* S) {
    TFnItem Item;
    Item.Fn = [&](T3DDrawer* D) {
      D->Clear(CLA_BLACK, false);
      S->DrawTo(D);
    };
    ASSERT_TRUE(Wrapper->Draw(&Item));
  }
  TFColorA At(int32_t X, int32_t Y) const { return Frame->Pixels32(Y)[X]; }
  static void Expect(const TFColorA& Got, int R, int G, int B, const std::string& What) {
    EXPECT_NEAR(Got.R, R, 2) << What;
    EXPECT_NEAR(Got.G, G, 2) << What;
    EXPECT_NEAR(Got.B, B, 2) << What;
  }
  std::string Design() { return "opt_scr_width=64\nopt_scr_height=36\nopt_logo=1\nopt_logo_size=50\n"; }
};

TEST_F(ThirdSlideDraw, LogoAtItsPositionUnderTheHider) {
  WritePicture(P("logo.png"), 32, 32, "#FF0000");
  // An 18 x 18 logo; design pixels + 8 are output pixels.
  const struct {
    int32_t Code;
    int32_t Left, Top;
  } Cases[] = {{7, 46, 18}, {4, 23, 9}, {5, 0, 0}, {1, 23, 0}, {8, 0, 18}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Code);
    TRef<TThirdSlide> S = Load(Design() + "opt_logo_pos=" + std::to_string(C.Code) + "\nopt_logo_fn=" +
                                   P("logo.png") + "\n",
                               Root.Get());
    Draw(S.Get());
    EXPECT_FALSE(S->GetModified());
    const int32_t L = C.Left + 8, T = C.Top;
    Expect(At(L + 1, T + 1), 255, 0, 0, "logo's first pixels");
    Expect(At(L + 16, T + 16), 255, 0, 0, "logo's last pixels");
    Expect(At(L + 9, T + 9), 255, 0, 0, "logo's centre");
    if (L > 9) Expect(At(L - 2, T + 9), 0, 0, 0, "left of the logo");
    if (T + 20 < H) Expect(At(L + 9, T + 20), 0, 0, 0, "below the logo");
    for (int32_t Y : {0, 17, 35}) {
      Expect(At(0, Y), 90, 60, 30, "left bar");
      Expect(At(7, Y), 90, 60, 30, "left bar's inner edge");
      Expect(At(72, Y), 90, 60, 30, "right bar's inner edge");
      Expect(At(79, Y), 90, 60, 30, "right bar");
    }
  }
}

TEST_F(ThirdSlideDraw, HiderLiesAboveALogoReachingIntoTheBars) {
  WritePicture(P("logo.png"), 32, 32, "#FF0000");
  // A negative margin puts the logo 3 design pixels past the left edge:
  // output pixels 5 to 22, the first three under the bar.
  TRef<TThirdSlide> S = Load(Design() + "opt_logo_pos=8\nopt_logo_offset=-10\nopt_logo_fn=" + P("logo.png") + "\n",
                             Root.Get());
  Draw(S.Get());
  Expect(At(6, 30), 90, 60, 30, "bar over the logo");
  Expect(At(9, 30), 255, 0, 0, "logo inside the design");
}

TEST_F(ThirdSlideDraw, LogoIsGradedToTheOutputProfile) {
  WritePicture(P("logo.png"), 32, 32, "#00FF00");
  const std::string Ini = Design() + "opt_logo_pos=4\nopt_logo_fn=" + P("logo.png") + "\n";
  // The same colour through the transform on the CPU.
  TRef<TColorTransform> T = TRef<TColorTransform>::Adopt(GetColorTransform(nullptr, ADOBERGB));
  ASSERT_NE(T.Get(), nullptr) << "no colour management";
  TRef<TSysBitmap> Ref = TRef<TSysBitmap>::Adopt(AllocSysBitmap(1, 1, PF_BGR8));
  Ref->Pixels24(0)[0] = {0, 255, 0};
  T->ApplyProfile(Ref.Get());
  const TFColor G = Ref->Pixels24(0)[0];
  ASSERT_GT(std::abs(int(G.R) - 0) + std::abs(int(G.B) - 0), 20) << "the transform should change pure green";

  TRef<TThirdSlide> S = Load(Ini, Root.Get(), ADOBERGB);
  ASSERT_NE(S->LogoGrade, nullptr);
  Draw(S.Get());
  Expect(At(40, 18), G.R, G.G, G.B, "graded logo");

  // Without colour management the picture stays as it is.
  DisableColorManagement = true;
  S = Load(Ini, Root.Get(), ADOBERGB);
  DisableColorManagement = false;
  EXPECT_EQ(S->LogoGrade, nullptr);
  Draw(S.Get());
  Expect(At(40, 18), 0, 255, 0, "ungraded logo");
}

TEST_F(ThirdSlideDraw, WithoutARootItemNothingCoversTheBars) {
  WritePicture(P("logo.png"), 32, 32, "#FFFFFF");
  TRef<TThirdSlide> S = Load(Design() + "opt_logo_pos=5\nopt_logo_fn=" + P("logo.png") + "\n");
  Draw(S.Get());
  Expect(At(9, 1), 255, 255, 255, "logo");
  Expect(At(3, 1), 0, 0, 0, "no hider");
}

// An overlay with a navigation panel's images, as the preview's overlay has.
class TPanelThirdSlide : public TThirdSlide {
public:
  bool HasNavPanel() const override { return true; }
};

TEST_F(ThirdSlideDraw, NavigationImagesLieAboveTheHider) {
  WritePicture(P("logo.png"), 32, 32, "#FF0000");
  WritePicture(P("nav.png"), 10, 10, "#0000FF");
  TRef<TIniFile> Ini = IniFromText("[Main]\n" + Design() + "opt_logo_pos=8\nopt_logo_offset=-10\nopt_logo_fn=" +
                                   P("logo.png") + "\n");
  auto S = MakeRef<TPanelThirdSlide>();
  S->LoadFromIni(Accessor.Get(), Ini.Get(), {W, H}, Root.Get(), nullptr, 0, 0);
  TRef<TImage> Nav = TRef<TImage>::Adopt(Accessor->GetImage(SysPathToString(P("nav.png"))));
  int32_t Index = -1;
  // In window pixels: the bottom-left corner, inside the left bar.
  S->DrawNavPanel(Nav.Get(), {0, 26, 10, 36}, Index);
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(S->NavImageIndex, 1);
  EXPECT_EQ(S->NavPanelRect, (TRect{0, 26, 10, 36}));
  Draw(S.Get());
  Expect(At(2, 30), 0, 0, 255, "navigation image over the bar");
  Expect(At(6, 20), 90, 60, 30, "bar over the logo");
  Expect(At(9, 20), 255, 0, 0, "logo inside the design");
  Expect(At(2, 10), 90, 60, 30, "bar above the image");

  // Replacing keeps the entry and its options; a fade's opacity stays.
  S->Images[1].Params.Opacity = 0;
  S->DrawNavPanel(Nav.Get(), {0, 16, 10, 26}, Index);
  EXPECT_EQ(S->Images.size(), 2u);
  EXPECT_FLOAT_EQ(S->Images[1].Params.Opacity, 0);
  S->Images[1].Params.Opacity = 100;

  // Around a snapshot the navigation images stay out and the hider covers
  // all.
  S->HideControls = true;
  Draw(S.Get());
  Expect(At(2, 20), 90, 60, 30, "no navigation image while controls are hidden");
}

TEST_F(ThirdSlideDraw, DialogIsDrawnCentredAndMarkedShown) {
  TRef<TIniFile> Ini = IniFromText("[Main]\n" + Design());
  auto S = MakeRef<TThirdSlide>();
  S->LoadFromIni(Accessor.Get(), Ini.Get(), {W, H}, nullptr, nullptr, 0, 0);
  auto* D = new TKivDialog(nullptr, 0, nullptr);
  D->Name = u"help";
  D->Width = 32;
  D->Height = 18;
  D->Size = {32, 18};
  D->Background1.FillMode = fm_Solid;
  D->Background1.Color1 = D->Background1.DrawColor1 = {0, 200, 0};
  D->Opacity = 100;
  D->SetTime(0, false, true);
  S->AddDialog(D);
  Draw(S.Get());
  EXPECT_TRUE(D->Shown);
  Expect(At(40, 18), 0, 200, 0, "the dialog's centre");
  Expect(At(1, 1), 0, 0, 0, "outside the dialog");
}

}  // namespace
