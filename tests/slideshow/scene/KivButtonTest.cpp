// Button objects: styles by theme with the "Aqua" fallback and themes that
// name a path, the width fitted to the caption, kept state pictures after
// Preload, the button opacity; the slide host's "Button: " and "CustomBtn:"
// pictures; a button drawn through the compositor probed against the
// producer's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "SceneFiles.h"
#include "SceneTestUtil.h"
#include "SlideRender.h"
#include "graphics/core/Bitmap.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/vectortext/GlyphCache.h"
#include "slideshow/imagery/ButtonGenerator.h"
#include "slideshow/imagery/ButtonProducer.h"
#include "slideshow/imagery/VectorTextProducer.h"
#include "slideshow/scene/KivButton.h"
#include "slideshow/scene/KivText.h"

namespace {

constexpr int32_t BtnSW = 60, BtnSH = 40;  // the source pictures of the test styles

// A "btn.ini" whose three states cut BtnSW x BtnSH pictures "normal.png",
// "hover.png" and "click.png" at 10 pixels from every edge.
std::string BtnTestIni(const std::string& Offset, const std::string& MinWidth, const std::string& Color) {
  const char* Files[3] = {"normal.png", "hover.png", "click.png"};
  const char* Sections[3] = {"NormalState", "HoverState", "ClickState"};
  std::string S;
  for (int I = 0; I < 3; ++I) {
    const std::string F = Files[I];
    S += std::string("[") + Sections[I] + "]\n";
    S += "LeftTop=" + F + ",0,0,10,10\nTop=" + F + ",10,0,50,10\nRightTop=" + F + ",50,0,60,10\n";
    S += "Right=" + F + ",50,10,60,30\nRightBottom=" + F + ",50,30,60,40\nBottom=" + F + ",10,30,50,40\n";
    S += "LeftBottom=" + F + ",0,30,10,40\nLeft=" + F + ",0,10,10,30\nCenter=" + F + ",10,10,50,30\n";
  }
  S += "[TextParams]\nColor=" + Color + "\nBtnOffset=" + Offset + "\nBtnMinWidth=" + MinWidth +
       "\nFiltering=Bilinear\n";
  return S;
}

// A state picture: each of its nine pieces in its own colour, the state in
// blue.
TRef<TSysBitmap> BtnTestPicture(int32_t State) {
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(BtnSW, BtnSH, PF_BGRA8));
  const int32_t Xs[4] = {0, 10, 50, 60}, Ys[4] = {0, 10, 30, 40};
  for (int32_t R = 0; R < 3; ++R)
    for (int32_t C = 0; C < 3; ++C)
      B->FillRect({Xs[C], Ys[R], Xs[C + 1], Ys[R + 1]},
                  TFColorA{uint8_t(60 * State + 20), uint8_t(40 + 70 * R), uint8_t(40 + 70 * C), 255});
  return B;
}

void BtnTestFiles(TFakeSource* Source, const std::string& Folder, const std::string& Offset = "20",
                  const std::string& MinWidth = "0", const std::string& Color = "10,20,30") {
  const std::string Ini = BtnTestIni(Offset, MinWidth, Color);
  const String Dir = u"/btn/" + String(Folder.begin(), Folder.end()) + u"/";
  Source->Files[Dir + u"btn.ini"] = std::vector<uint8_t>(Ini.begin(), Ini.end());
  const char16_t* Names[3] = {u"normal.png", u"hover.png", u"click.png"};
  for (int32_t S = 0; S < 3; ++S) Source->Pictures[Dir + Names[S]] = BtnTestPicture(S);
}

// A show whose buttons folder is "/btn", over in-memory files; the button
// source cache lives for one test.
struct TButtonShow {
  TRef<TFakeSource> Source = MakeRef<TFakeSource>();
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TKivSlideHost> Host;
  TRef<TIniFile> Ini;
  TRef<TKivSlide> Slide;
  TSize Visible;

  explicit TButtonShow(TSize AVisible = {320, 200}) : Visible(AVisible) {
    InstallFontServices();
    InstallGeneratedImagery();
    StartBtnBitmapCache();
    Host = TRef<TKivSlideHost>::Adopt(
        new TKivSlideHost(Accessor.Get(), false, u"/btn", [AVisible] { return AVisible; }, nullptr, nullptr, nullptr));
  }
  ~TButtonShow() {
    Slide.Reset();
    Host.Reset();
    StopBtnBitmapCache();
    GlyphStorage()->Clear();
  }
  void Load(const std::string& Body) {
    Ini = IniFromText("[Main]\n[Slide]\nobject Container:Root\n" + Body + "end\n[Times]\nopt_slidescount=1\n");
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Host.Get(), 0, nullptr));
    const TFloatSize Size{float(Visible.cx), float(Visible.cy)};
    Slide->SetSize(Size);
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    Slide->VisSizeUpdate(Size);
  }
  TKivButton* Button(const char* Name = "B") {
    for (TKivObject* O : TTestScene::All(Slide.Get()))
      if (O->Name.View() == Name) return dynamic_cast<TKivButton*>(O);
    return nullptr;
  }
  int32_t Asked(const String& Name) const {
    int32_t N = 0;
    for (const String& R : Source->Requests) N += R == Name;
    return N;
  }
};

std::string BtnObj(const std::string& Keys, const std::string& Children = "",
                   const std::string& Scale = "ScaleX=20\nScaleY=20\n") {
  return Obj("B", "Button", Keys, "Position=0,0\n" + Scale, Children);
}

// A caption whose keyframe scale leaves the vertical padding Pad.
std::string BtnCaption(const std::string& Text, int Pad) {
  const std::string S = std::to_string(100 - Pad);
  return Obj("C", "Text", "Text=" + Text + "\n", "Position=0,0\nScaleX=" + S + "\nScaleY=" + S + "\n");
}

TFColorA BtnPixel(TImage* I, int32_t X, int32_t Y) {
  TBitmap* B = I ? I->GetOriginalBitmap() : nullptr;
  TFColorA C{0, 0, 0, 0};
  if (B) B->GetPixels32({&C, 1}, 0, X, Y, 1);
  return C;
}

// ---- Width ----------------------------------------------------------------------------------

struct TFitCase {
  float Aspect;
  int32_t Width;
};

class KivButtonFit : public testing::TestWithParam<TFitCase> {};

// Height 40, vertical padding 20, horizontal padding 100, minimum width 0.
TEST_P(KivButtonFit, WidthFitsTheCaption) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Small", "20", "0");
  S.Load(BtnObj("Theme=Small\n", BtnCaption("Hi", 20)));
  TKivButton* B = S.Button();
  ASSERT_TRUE(B && B->GetCaption());
  EXPECT_EQ(B->GetButtonSize().cy, 40);
  EXPECT_FLOAT_EQ(B->GetBtnOffsetY(), 20);
  B->FitButton(GetParam().Aspect);
  EXPECT_EQ(B->GetButtonSize().cx, GetParam().Width);
}

INSTANTIATE_TEST_SUITE_P(Table, KivButtonFit,
                         testing::Values(TFitCase{5, 200},    // 40 + 32 x 5
                                         TFitCase{0.1f, 43},  // 40 + 3.2
                                         TFitCase{0, 40},     // the height at least
                                         TFitCase{0.015625f, 40},  // 40.5 rounds to the even 40
                                         TFitCase{0.046875f, 42}));  // 41.5 rounds to the even 42

TEST(KivButton, MinimumWidthAndTheFetchedPictureFollowTheCaption) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Wide", "20", "500");
  S.Load(BtnObj("Theme=Wide\nHue=10\nSaturation=20\nLightness=30\n", BtnCaption("Hi", 20)));
  S.Slide->SetTime(0, false, true);
  TKivButton* B = S.Button();
  ASSERT_TRUE(B && B->GetImage() && B->GetCaption());
  // The style's minimum width (500 % of 40) wins over the short caption.
  EXPECT_EQ(B->GetButtonSize().cx, 200);
  EXPECT_EQ(B->GetImage()->Width(), 200);
  EXPECT_EQ(B->GetImage()->Height(), 40);
  EXPECT_EQ(S.Asked(u"Button: 0:200:10:20:30:Wide"), 1);
  // Without a minimum the caption decides: 100 % of the height as padding
  // and the caption's aspect at the 32 pixels the vertical padding leaves.
  B->SetBtnMinWidth(0);
  B->NeedBitmap();
  const TFloatSize N = B->GetCaption()->GetDefaultSizeField();
  ASSERT_GT(N.cy, 0);
  const int32_t Want = int32_t(std::nearbyint(40 + 32 * double(N.cx / N.cy)));
  EXPECT_GT(Want, 40);
  EXPECT_LT(Want, 200);
  EXPECT_EQ(B->GetButtonSize().cx, Want);
  ASSERT_TRUE(B->GetImage());
  EXPECT_EQ(B->GetImage()->Width(), Want);
}

// ---- Styles ---------------------------------------------------------------------------------

TEST(KivButton, ThemesWithoutAReadableStyleFallBackToAqua) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Aqua");
  // Styles a theme that names a path would reach.
  BtnTestFiles(S.Source.Get(), "Small");
  BtnTestFiles(S.Source.Get(), "../x");
  BtnTestFiles(S.Source.Get(), "Small/Inner");
  S.Source->Files[u"/x/btn.ini"] = S.Source->Files[u"/btn/Small/btn.ini"];
  S.Source->Files[u"/btn/NoIni/readme.txt"] = {'x'};
  S.Load(BtnObj("Theme=NoIni\n"));
  TKivButton* B = S.Button();
  ASSERT_TRUE(B);
  EXPECT_EQ(B->GetDirectory(), u"Aqua");
  EXPECT_EQ(B->GetButtonSize().cy, BtnSH);
  // No "Theme" key at all: the fallback too, never a "btn.ini" at the
  // buttons folder's root.
  const std::string Root = "[NormalState]\nRight=r.png,0,0,10,20\nBottom=r.png,0,0,10,20\n";
  S.Source->Files[u"/btn/btn.ini"] = std::vector<uint8_t>(Root.begin(), Root.end());
  S.Load(BtnObj("") + Obj("Empty", "Button", "Theme=\n", "ScaleX=20\nScaleY=20\n"));
  for (TKivButton* Unthemed : {S.Button(), S.Button("Empty")}) {
    ASSERT_TRUE(Unthemed);
    EXPECT_EQ(Unthemed->GetDirectory(), u"Aqua");
    EXPECT_EQ(Unthemed->GetButtonSize().cy, BtnSH);
  }
  S.Load(BtnObj("Theme=NoIni\n"));
  B = S.Button();
  ASSERT_TRUE(B);
  for (const std::string Theme : {"../x", "Small/Inner", "Small\\Inner", "..", "", "Sm..all"}) {
    B->SetDirectory(u"Small");
    ASSERT_EQ(B->GetDirectory(), u"Small");
    B->SetDirectory(String(Theme.begin(), Theme.end()));
    EXPECT_EQ(B->GetDirectory(), u"Aqua") << Theme;
  }
}

TEST(KivButton, WithoutAquaTheButtonKeepsNoStyle) {
  TButtonShow S;
  S.Load(BtnObj("Theme=Gone\n"));
  S.Slide->SetTime(0, false, true);
  TKivButton* B = S.Button();
  ASSERT_TRUE(B);
  EXPECT_EQ(B->GetDirectory(), u"Aqua");
  EXPECT_EQ(B->GetButtonSize().cy, 0);
  // The host makes no picture for a style it has not loaded; the accessor
  // shows its placeholder.
  TRef<TImage> None = TRef<TImage>::Adopt(S.Host->OnLoadImageCallback(nullptr, u"Button: 0:0:0:0:0:Aqua"));
  EXPECT_FALSE(None);
  EXPECT_TRUE(B->GetImage());
}

TEST(KivButton, ACaseOnlyThemeChangeDoesNotReload) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Small");
  S.Load(BtnObj("Theme=Small\n"));
  S.Slide->SetTime(0, false, true);
  TKivButton* B = S.Button();
  ASSERT_TRUE(B && B->GetImage());
  TImage* Before = B->GetImage();
  const int32_t Fetches = B->GetFetchCount();
  B->SetDirectory(u"SMALL");
  EXPECT_EQ(B->GetDirectory(), u"Small");
  B->NeedBitmap();
  EXPECT_EQ(B->GetImage(), Before);
  EXPECT_EQ(B->GetFetchCount(), Fetches);
}

TEST(KivButton, StyleGivesSizeFilteringAndPaddings) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Small", "12.5", "80", "1,2,3");
  S.Load(BtnObj("Theme=Small\n", BtnCaption("Hi", 0)));
  TKivButton* B = S.Button();
  ASSERT_TRUE(B && B->GetCaption());
  EXPECT_EQ(B->GetButtonSize().cy, BtnSH);
  EXPECT_FLOAT_EQ(B->GetBtnMinWidth(), 80);
  // A new theme read from the keys (the picture is dropped first) takes the
  // style's filtering, its vertical padding into the caption's scale, its
  // minimum width and its text colour into the caption.
  BtnTestFiles(S.Source.Get(), "Other", "25", "50", "200,100,50");
  B->Props->GetField(u"Theme")->SetValue(u"Other");
  B->ReadParams(B->Props, true);
  EXPECT_EQ(B->GetDirectory(), u"Other");
  EXPECT_FLOAT_EQ(B->GetBtnOffsetY(), 25);
  EXPECT_FLOAT_EQ(B->GetBtnMinWidth(), 50);
  const TFColor C = B->GetCaption()->TextColor();
  EXPECT_EQ(C.R, 200);
  EXPECT_EQ(C.G, 100);
  EXPECT_EQ(C.B, 50);
  // The object's own "Filtering" key is read after the style.
  B->SetDirectory(u"Small");
  EXPECT_EQ(B->Filtering, fm_Bilinear);
}

// ---- Pictures -------------------------------------------------------------------------------

TEST(KivButton, AfterPreloadStateChangesShowTheKeptPictures) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Small");
  S.Load(BtnObj("Theme=Small\n"));
  TKivButton* B = S.Button();
  ASSERT_TRUE(B);
  B->Preload(nullptr);
  int32_t Asked[3] = {};
  for (TButtonState St : {bs_Normal, bs_Hover, bs_Click}) {
    ASSERT_TRUE(B->GetKeptImage(St)) << int(St);
    Asked[St] = S.Asked(BtnParamsToString(u"Small", St, BtnSW, 0, 0, 0));
    EXPECT_GE(Asked[St], 1) << int(St);
    // The state's picture: blue tells the state.
    EXPECT_EQ(BtnPixel(B->GetKeptImage(St), 30, 20).B, 60 * St + 20);
  }
  EXPECT_EQ(B->GetState(), bs_Normal);
  EXPECT_EQ(B->GetImage(), B->GetKeptImage(bs_Normal));
  const int32_t Fetches = B->GetFetchCount();
  B->SetState(bs_Hover);
  S.Slide->SetTime(0, false, true);
  EXPECT_EQ(B->GetImage(), B->GetKeptImage(bs_Hover));
  B->SetState(bs_Click);
  EXPECT_EQ(B->GetImage(), B->GetKeptImage(bs_Click));
  B->SetState(bs_Normal);
  EXPECT_EQ(B->GetImage(), B->GetKeptImage(bs_Normal));
  EXPECT_EQ(B->GetFetchCount(), Fetches);
  for (TButtonState St : {bs_Normal, bs_Hover, bs_Click})
    EXPECT_EQ(S.Asked(BtnParamsToString(u"Small", St, BtnSW, 0, 0, 0)), Asked[St]) << int(St);
}

TEST(KivButton, WithoutPreloadEachStateIsFetched) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Small");
  S.Load(BtnObj("Theme=Small\n"));
  S.Slide->SetTime(0, false, true);
  TKivButton* B = S.Button();
  ASSERT_TRUE(B && B->GetImage());
  EXPECT_EQ(BtnPixel(B->GetImage(), 30, 20).B, 20);
  B->SetState(bs_Hover);
  ASSERT_TRUE(B->GetImage());
  EXPECT_EQ(BtnPixel(B->GetImage(), 30, 20).B, 80);
  EXPECT_FLOAT_EQ(B->Size.cx, BtnSW);
  EXPECT_FLOAT_EQ(B->Size.cy, BtnSH);
}

TEST(KivButton, ButtonOpacityScalesTheObjectOpacity) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Small");
  S.Load(BtnObj("Theme=Small\nBtnOpacity=50\n") + Obj("Plain", "Button", "Theme=Small\n", "ScaleX=20\nScaleY=20\n"));
  S.Slide->SetTime(0, false, true);
  ASSERT_TRUE(S.Button() && S.Button("Plain"));
  EXPECT_FLOAT_EQ(S.Button("Plain")->GetObjectOpacity(), 100);
  EXPECT_FLOAT_EQ(S.Button()->GetObjectOpacity(), 50);
}

TEST(KivButton, SizeIsAPercentOfTheParentsHeight) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Small");
  // Scale 50 of a 200-pixel high slide: 100 pixels high, whatever the
  // button's width.
  S.Load(BtnObj("Theme=Small\n", "", "ScaleX=50\nScaleY=50\n"));
  S.Slide->SetTime(0, false, true);
  TKivButton* B = S.Button();
  ASSERT_TRUE(B && B->GetImage());
  EXPECT_NEAR(B->Basis.YAxis.Y * B->Size.cy, 100, 0.01);
  EXPECT_NEAR(B->Basis.XAxis.X * B->Size.cx, 150, 0.01);
}

TEST(KivButton, CreateTextAddsTheCaption) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Small");
  S.Load(BtnObj("Theme=Small\n"));
  TKivButton* B = S.Button();
  ASSERT_TRUE(B && !B->GetCaption());
  EXPECT_FLOAT_EQ(B->GetBtnOffsetY(), 0);
  TKivText* C = B->CreateText();
  ASSERT_TRUE(C);
  EXPECT_EQ(B->GetCaption(), C);
  EXPECT_TRUE(C->InButton());
  ASSERT_EQ(B->Props->Children.GetCount(), 1);
  EXPECT_EQ(B->Props->Children.GetItem(0)->Name.View(), "text_in_button");
  EXPECT_EQ(B->Props->Children.GetItem(0)->ObjType, pot_Text);
  EXPECT_EQ(C->Props->KeyFrames.Count, 1);
  B->SetBtnOffsetY(30);
  EXPECT_FLOAT_EQ(B->GetBtnOffsetY(), 30);
  B->SetXPos(12);
  EXPECT_FLOAT_EQ(B->GetXPos(), 12);
}

// ---- The slide host -------------------------------------------------------------------------

TEST(SlideHostButton, ButtonNamesOfLoadedStylesOnly) {
  TButtonShow S;
  BtnTestFiles(S.Source.Get(), "Small");
  TRef<TImage> Before = TRef<TImage>::Adopt(S.Host->OnLoadImageCallback(nullptr, u"Button: 0:100:0:0:0:Small"));
  EXPECT_FALSE(Before);
  String Theme = u"Small";
  ASSERT_TRUE(S.Host->LoadButtonStyle(Theme));
  TRef<TImage> After = TRef<TImage>::Adopt(S.Host->OnLoadImageCallback(nullptr, u"Button: 2:100:0:0:0:Small"));
  ASSERT_TRUE(After);
  EXPECT_EQ(After->Width(), 100);
  EXPECT_EQ(After->Height(), BtnSH);
  EXPECT_EQ(BtnPixel(After.Get(), 50, 20).B, 140);  // the click picture's centre
  // The source pictures come through the buttons folder.
  EXPECT_EQ(S.Asked(u"/btn/Small/click.png"), 1);
}

TEST(SlideHostButton, CustomStylesAreDrawnByTheGenerator) {
  TButtonShow S;
  TRef<TButtonGenerator> G = MakeRef<TButtonGenerator>();
  const String Style = G->GetData();
  TRef<TImage> Direct = TRef<TImage>::Adopt(G->GetButton(bsHot));
  TRef<TImage> Named = TRef<TImage>::Adopt(S.Host->OnLoadImageCallback(nullptr, u"CustomBtn:1:" + Style));
  ASSERT_TRUE(Direct && Named);
  ASSERT_EQ(Named->Width(), Direct->Width());
  ASSERT_EQ(Named->Height(), Direct->Height());
  for (int32_t Y = 0; Y < Named->Height(); Y += 37)
    for (int32_t X = 0; X < Named->Width(); X += 41) ASSERT_EQ(BtnPixel(Named.Get(), X, Y), BtnPixel(Direct.Get(), X, Y));
  TRef<TImage> Bad = TRef<TImage>::Adopt(S.Host->OnLoadImageCallback(nullptr, u"CustomBtn:7:" + Style));
  EXPECT_FALSE(Bad);
  TRef<TImage> NoStyle = TRef<TImage>::Adopt(S.Host->OnLoadImageCallback(nullptr, u"CustomBtn:0:"));
  EXPECT_FALSE(NoStyle);
  // A damaged style after a red one is drawn in the default style, never in
  // the red one the shared generator drew last.
  TRef<TButtonGenerator> Red = MakeRef<TButtonGenerator>();
  Red->Descriptions[0].Color1 = TFColorA{0, 0, 255, 255};
  TRef<TImage> RedPicture = TRef<TImage>::Adopt(S.Host->OnLoadImageCallback(nullptr, u"CustomBtn:0:" + Red->GetData()));
  ASSERT_TRUE(RedPicture);
  TRef<TImage> Damaged = TRef<TImage>::Adopt(S.Host->OnLoadImageCallback(nullptr, u"CustomBtn:0:{\"None\":"));
  TRef<TImage> Default = TRef<TImage>::Adopt(G->GetButton(bsNone));
  ASSERT_TRUE(Damaged && Default);
  const int32_t Cx = Default->Width() / 2, Cy = Default->Height() / 2;
  EXPECT_NE(BtnPixel(RedPicture.Get(), Cx, Cy), BtnPixel(Default.Get(), Cx, Cy));
  EXPECT_EQ(BtnPixel(Damaged.Get(), Cx, Cy), BtnPixel(Default.Get(), Cx, Cy));

  // A button of that style: its pictures are the producer's, at the height
  // of the generated states.
  S.Load(BtnObj(""));
  TKivButton* B = S.Button();
  ASSERT_TRUE(B);
  B->SetDirectory(u"CustomBtn:" + Style);
  EXPECT_EQ(B->GetDirectory(), u"CustomBtn:" + Style);
  S.Slide->SetTime(0, false, true);
  ASSERT_TRUE(B->GetImage());
  EXPECT_EQ(B->GetImage()->Height(), Direct->Height());
  EXPECT_EQ(S.Asked(u"CustomBtn:0:" + Style), 1);
}

TEST(SlideHostButton, ThreadsShareTheGeneratorOnePictureAtATime) {
  TButtonShow S;
  // Two styles that differ in their fill, each drawn directly once.
  TRef<TButtonGenerator> Styles[2] = {MakeRef<TButtonGenerator>(), MakeRef<TButtonGenerator>()};
  Styles[1]->Descriptions[0].Color1 = TFColorA{0, 200, 0, 255};
  TFColorA Want[2];
  String Names[2];
  for (int I = 0; I < 2; ++I) {
    TRef<TImage> P = TRef<TImage>::Adopt(Styles[I]->GetButton(bsNone));
    ASSERT_TRUE(P);
    Want[I] = BtnPixel(P.Get(), 600, 200);
    Names[I] = u"CustomBtn:0:" + Styles[I]->GetData();
  }
  ASSERT_NE(Want[0], Want[1]);
  // The preview's loader thread and the main thread ask at the same time.
  int32_t Wrong[2] = {};
  auto Ask = [&](int I) {
    for (int K = 0; K < 4; ++K) {
      TRef<TImage> P = TRef<TImage>::Adopt(S.Host->OnLoadImageCallback(nullptr, Names[I]));
      Wrong[I] += !P || BtnPixel(P.Get(), 600, 200) != Want[I];
    }
  };
  std::thread A(Ask, 0), B(Ask, 1);
  A.join();
  B.join();
  EXPECT_EQ(Wrong[0], 0);
  EXPECT_EQ(Wrong[1], 0);
}

// ---- Drawn through the compositor -----------------------------------------------------------

class ButtonDraw : public testing::Test, protected TSlideRender {
protected:
  TButtonShow Show{{320, 200}};
  void TearDown() override { Close(); }
};

TEST_F(ButtonDraw, TheButtonsRectangleHoldsTheProducersNormalPicture) {
  BtnTestFiles(Show.Source.Get(), "Small");
  // 20 % of 200 pixels: the 40-pixel picture at scale 1, centred.
  Open(320, 200,
       "[Main]\n[Slide]\nobject Container:Root\n"
       "  object Back:Box\n    Size=320,200\n    Color1=0,0,0\n"
       "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
       "  end\n"
       "  object B:Button\n    Theme=Small\n"
       "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=20\n      ScaleY=20\n    end\n"
       "  end\n"
       "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n",
       Show.Host.Get());
  DrawAt(0);
  TRef<TImage> Picture = TRef<TImage>::Adopt(Show.Host->OnLoadImageCallback(nullptr, u"Button: 0:60:0:0:0:Small"));
  ASSERT_TRUE(Picture);
  const int32_t L = (320 - BtnSW) / 2, T = (200 - BtnSH) / 2;
  // Inside, one pixel in from the antialiased edge.
  for (int32_t Y = 1; Y < BtnSH - 1; ++Y)
    for (int32_t X = 1; X < BtnSW - 1; ++X) {
      const TFColorA P = BtnPixel(Picture.Get(), X, Y);
      const TFColorA Got = At(L + X, T + Y);
      if (std::abs(Got.R - P.R) > 2 || std::abs(Got.G - P.G) > 2 || std::abs(Got.B - P.B) > 2) {
        ADD_FAILURE() << "pixel " << X << "," << Y << " got " << int(Got.R) << "," << int(Got.G) << "," << int(Got.B)
                      << " want " << int(P.R) << "," << int(P.G) << "," << int(P.B);
        return;
      }
    }
  // Outside: the black box.
  ExpectRGB(At(L - 3, T + 20), 0, 0, 0, "left of the button");
  ExpectRGB(At(L + 30, T + BtnSH + 3), 0, 0, 0, "below the button");
}

}  // namespace
