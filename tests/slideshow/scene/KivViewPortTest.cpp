// View ports: their keys, how they find stencil and content, and their
// drawing through the compositor in each mask mode against CPU references.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneFiles.h"
#include "SceneTestUtil.h"
#include "SlideRender.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/KivViewPort.h"
#include "slideshow/scene/SceneHost.h"

namespace {

// ---- Keys ------------------------------------------------------------------------

struct TKeyCase {
  const char* Keys;
  int32_t Mode;
  TFlatVector Displacement;  // on a 1080-pixel-high slide
  T3DVector Channels;
  int32_t Blend;
};

class ViewPortKeys : public testing::TestWithParam<TKeyCase> {};

TEST_P(ViewPortKeys, ModeStrengthAndChannels) {
  const TKeyCase& C = GetParam();
  TTestScene S(Obj("VP", "ViewPort", C.Keys), {1920, 1080});
  auto* VP = dynamic_cast<TKivViewPort*>(S.Obj("VP"));
  ASSERT_NE(VP, nullptr);
  EXPECT_EQ(VP->MaskMode, C.Mode);
  const TFlatVector D = VP->GetDisplacement();
  EXPECT_FLOAT_EQ(D.X, C.Displacement.X);
  EXPECT_FLOAT_EQ(D.Y, C.Displacement.Y);
  EXPECT_FLOAT_EQ(VP->ChannelDisplacement.X, C.Channels.X);
  EXPECT_FLOAT_EQ(VP->ChannelDisplacement.Y, C.Channels.Y);
  EXPECT_FLOAT_EQ(VP->ChannelDisplacement.Z, C.Channels.Z);
  EXPECT_EQ(VP->NewBlendMode(), C.Blend);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ViewPortKeys,
    testing::Values(
        // Defaults: strength 100 is a tenth of the slide height.
        TKeyCase{"", 0, {108, 108}, {1, 1, 1}, 0},
        TKeyCase{"MaskMode=0\nDispStrength=40\n", 0, {43.2f, 43.2f}, {1, 1, 1}, 0},
        TKeyCase{"MaskMode=1\nDispStrength=250\n", 1, {270, 270}, {1, 1, 1}, 0},
        // Chroma displacement ignores "DispStrength".
        TKeyCase{"MaskMode=2\nDispStrength=40\nDispStrengthr=50\nDispStrengthg=0\nDispStrengthb=-20\n", 2,
                 {108, 108}, {0.5f, 0, -0.2f}, 0},
        // The gradient width passes unscaled.
        TKeyCase{"MaskMode=3\nMaskGradW=40\nDispStrength=7\n", 3, {40, 40}, {1, 1, 1}, 0},
        TKeyCase{"MaskMode=3\n", 3, {100, 100}, {1, 1, 1}, 0},
        TKeyCase{"MaskMode=4\nBlendMode=6\n", 4, {108, 108}, {1, 1, 1}, 6}));

// A view port with a stencil holding one box and a content holding another.
std::string ViewPort(const std::string& Keys, const std::string& Children) {
  return Obj("VP", "ViewPort", Keys, "", Children);
}
std::string Stencil(const std::string& Keys = "", const std::string& Children = "", const char* Name = "St") {
  return Obj(Name, "MaskStencil", Keys, "", Children);
}
std::string Content(const std::string& Keys = "", const std::string& Children = "", const char* Name = "Ct") {
  return Obj(Name, "MaskContent", Keys, "", Children);
}

TEST(ViewPort, SizeStencilAndContentCoverIt) {
  TTestScene S(ViewPort("Size=300,200\n", Stencil() + Content("TranspForClick=0\n")), {1920, 1080});
  auto* VP = dynamic_cast<TKivViewPort*>(S.Obj("VP"));
  ASSERT_NE(VP, nullptr);
  EXPECT_EQ(VP->Size.cx, 300);
  EXPECT_EQ(VP->Size.cy, 200);
  auto* St = dynamic_cast<TKivMaskStencil*>(S.Obj("St"));
  auto* Ct = dynamic_cast<TKivMaskContent*>(S.Obj("Ct"));
  ASSERT_NE(St, nullptr);
  ASSERT_NE(Ct, nullptr);
  for (TKivObject* O : {static_cast<TKivObject*>(St), static_cast<TKivObject*>(Ct)}) {
    EXPECT_EQ(O->Size.cx, 300);
    EXPECT_EQ(O->Size.cy, 200);
  }
  // Stencils and contents let clicks through unless they say otherwise.
  EXPECT_TRUE(St->TransparentForClick);
  EXPECT_FALSE(Ct->TransparentForClick);
  EXPECT_FALSE(VP->TransparentForClick);
}

TEST(ViewPort, WithoutStencilOrContentNothingIsDrawnAndFlagsStay) {
  for (const std::string& Children : {Stencil(), Content()}) {
    TTestScene S(ViewPort("Size=10,10\n", Children));
    auto* VP = dynamic_cast<TKivViewPort*>(S.Obj("VP"));
    ASSERT_NE(VP, nullptr);
    S.At(0);
    VP->Changed = true;
    VP->DrawTo(nullptr);
    EXPECT_TRUE(VP->Changed);
    EXPECT_TRUE(VP->PlacementChanged);
  }
  TTestScene S(ViewPort("Size=10,10\n", Stencil() + Content()));
  auto* VP = dynamic_cast<TKivViewPort*>(S.Obj("VP"));
  S.At(0);
  VP->Changed = true;
  VP->DrawTo(nullptr);
  EXPECT_FALSE(VP->Changed);
  EXPECT_FALSE(VP->PlacementChanged);
}

TEST(ViewPort, TheLastStencilAndContentAreUsed) {
  TTestScene S(ViewPort("", Stencil("", "", "St1") + Content("", "", "Ct1") + Stencil("", "", "St2") +
                                Content("", "", "Ct2")));
  auto* VP = dynamic_cast<TKivViewPort*>(S.Obj("VP"));
  ASSERT_NE(VP, nullptr);
  S.At(0);
  VP->DrawTo(nullptr);
  EXPECT_EQ(VP->Stencil, S.Obj("St2"));
  EXPECT_EQ(VP->Content, S.Obj("Ct2"));
  // An empty content would take the host's default picture: none here.
  EXPECT_EQ(VP->DefaultContent, nullptr);
}

// A slide of Body on a host whose output profile is Adobe RGB, with frames
// that note the host's profile when they are drawn.
class TProbe : public TKivObject {
public:
  using TKivObject::TKivObject;
  TColorProfile* Seen = nullptr;
  void InternalDraw(T3DDrawer*) override { Seen = HostColorProfile(GetHost()); }
};

struct THostScene : TFakeHost {
  TRef<TIniFile> Ini;
  TRef<TKivSlide> Slide;
  TObjFunc Saved = ObjFunc;
  static inline TObjFunc Next = nullptr;

  THostScene(const std::string& Body, TFloatSize Size) {
    Next = Saved;
    ObjFunc = [](TKivObjectType T, TKivObject* Parent, TKivObjectProps* Props) -> TKivObject* {
      return T == pot_Frame ? new TProbe(Parent, Props) : Next(T, Parent, Props);
    };
    Host->SetColorProfile(ADOBERGB);
    Ini = IniFromText("[Main]\n[Slide]\nobject Container:Root\n" + Body + "end\n[Times]\n");
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Host.Get(), 0, nullptr));
    Slide->SetSize(Size);
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    Slide->SetTime(0, false, true);
  }
  ~THostScene() {
    Slide.Reset();
    ObjFunc = Saved;
  }
  TKivObject* Find(const char* Name) {
    for (TKivObject* O : TTestScene::All(Slide.Get()))
      if (O->Name.View() == Name) return O;
    return nullptr;
  }
};

TEST(ViewPort, TheProjectsScreenSizeMeansTheSlidesSize) {
  {
    THostScene S(ViewPort("Size=1920,1080\n", ""), {640, 360});
    TKivObject* VP = S.Find("VP");
    ASSERT_NE(VP, nullptr);
    EXPECT_EQ(VP->Size.cx, 640);
    EXPECT_EQ(VP->Size.cy, 360);
  }
  THostScene S(ViewPort("Size=1920,1081\n", ""), {640, 360});
  EXPECT_EQ(S.Find("VP")->Size.cx, 1920);
  EXPECT_EQ(S.Find("VP")->Size.cy, 1081);
}

TEST(ViewPort, StencilsDrawTheirSubtreeInSRGB) {
  THostScene S(ViewPort("", Stencil("", Obj("InStencil", "Frame", ""))) + Obj("Outside", "Frame", ""), {64, 64});
  auto* In = dynamic_cast<TProbe*>(S.Find("InStencil"));
  auto* Out = dynamic_cast<TProbe*>(S.Find("Outside"));
  ASSERT_NE(In, nullptr);
  ASSERT_NE(Out, nullptr);
  S.Find("St")->DrawTo(nullptr);
  Out->DrawTo(nullptr);
  EXPECT_EQ(In->Seen, SRGB);
  EXPECT_EQ(Out->Seen, ADOBERGB);
  EXPECT_EQ(S.Host->GetColorProfile(), ADOBERGB);  // given back
}

// ---- Drawing ---------------------------------------------------------------------

constexpr int32_t ViewPortSide = 64;

// A box filling half the view port (Pos -50 left, 0 centre, 50 right) or
// all of it (Half false) in colour RGB.
std::string Box(const char* Name, const char* RGB, int32_t Pos, bool Half = true) {
  return Obj(Name, "Box", std::string(Half ? "Size=32,64\n" : "Size=64,64\n") + "Color1=" + RGB + "\n",
             "Position=" + std::to_string(Pos) + ",0\n");
}

// A 64 x 64 slide with a blue background and a view port covering it.
std::string ViewPortProject(const std::string& ViewPortKeys, const std::string& StencilBoxes, const std::string& ContentBoxes,
                    const std::string& ViewPortFrame = "") {
  return "[Main]\n[Slide]\nbstyle=1\nbcolor=16711680\nobject Container:Root\n" +
         Obj("VP", "ViewPort", "Size=64,64\n" + ViewPortKeys, ViewPortFrame,
             Stencil("", StencilBoxes) + Content("", ContentBoxes)) +
         "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n";
}

class ViewPortDraw : public testing::Test, protected TSlideRender {
protected:
  void TearDown() override { Close(); }
  void Draw(const std::string& P) {
    Open(ViewPortSide, ViewPortSide, P);
    DrawAt(0);
  }
};

TEST_F(ViewPortDraw, LuminanceMaskClipsTheContent) {
  // White stencil on the left half: the red content shows there only.
  Draw(ViewPortProject("MaskMode=0\n", Box("S", "255,255,255", -50), Box("C", "255,0,0", 0, false)));
  for (int32_t Y : {4, 32, 60}) {
    ExpectRGB(At(4, Y), 255, 0, 0, "left, inside the stencil");
    ExpectRGB(At(28, Y), 255, 0, 0, "left, inside the stencil");
    ExpectRGB(At(36, Y), 0, 0, 255, "right, outside the stencil");
    ExpectRGB(At(60, Y), 0, 0, 255, "right, outside the stencil");
  }
}

TEST_F(ViewPortDraw, LuminanceMaskScalesByTheStencilsGrey) {
  Draw(ViewPortProject("MaskMode=0\n", Box("S", "128,128,128", -50), Box("C", "255,0,0", 0, false)));
  // Content x 128/255 over the background.
  ExpectRGB(At(16, 32), 128, 0, 127, "half-grey stencil");
  ExpectRGB(At(48, 32), 0, 0, 255, "no stencil");
}

TEST_F(ViewPortDraw, GradientWipeAtHalfOpacity) {
  // L = 1 - 0.5 x (1 + G): with width 0 the edge sits at 0.5 (grey 102 hides,
  // 153 shows); with width 40 at 0.3..0.7, so grey 128 shows by half.
  Draw(ViewPortProject("MaskMode=3\nMaskGradW=0\n", Box("S1", "102,102,102", -50) + Box("S2", "153,153,153", 50),
               Box("C", "255,0,0", 0, false), "Opacity=50\n"));
  ExpectRGB(At(16, 32), 0, 0, 255, "below the edge");
  ExpectRGB(At(48, 32), 255, 0, 0, "above the edge");
  Close();
  Draw(ViewPortProject("MaskMode=3\nMaskGradW=40\n", Box("S", "128,128,128", -50), Box("C", "255,0,0", 0, false),
               "Opacity=50\n"));
  const double G = (128 / 255.0 - 0.3) / 0.4;
  ExpectRGB(At(16, 32), int(std::lround(255 * G)), 0, int(std::lround(255 * (1 - G))), "on the edge", 3);
  ExpectRGB(At(48, 32), 0, 0, 255, "black stencil");
}

TEST_F(ViewPortDraw, BlendModeComposesStencilOverContent) {
  // Blend 4 (lighten): max of red and mid grey where the stencil is; the
  // content alone where it is not.
  Draw(ViewPortProject("MaskMode=4\nBlendMode=4\n", Box("S", "128,128,128", -50), Box("C", "255,0,0", 0, false)));
  ExpectRGB(At(16, 32), 255, 128, 128, "lighten");
  ExpectRGB(At(48, 32), 255, 0, 0, "content alone");
  Close();
  // Blend 2 (multiply).
  Draw(ViewPortProject("MaskMode=4\nBlendMode=2\n", Box("S", "128,128,128", -50), Box("C", "255,255,0", 0, false)));
  ExpectRGB(At(16, 32), 128, 128, 0, "multiply");
}

TEST_F(ViewPortDraw, NormalMapDisplacesTheContent) {
  // Displacement 250 / 1000 x 64 = 16 pixels; a stencil whose red is 1 moves
  // the sampling point right by half of it (8 pixels) where it covers
  // (x 16 to 48); elsewhere the flat normal leaves the content in place.
  Draw(ViewPortProject("MaskMode=1\nDispStrength=250\n", Box("S", "255,128,255", 0),
               Box("C1", "255,0,0", -50) + Box("C2", "0,255,0", 50)));
  ExpectRGB(At(8, 32), 255, 0, 0, "flat, left");
  ExpectRGB(At(20, 32), 255, 0, 0, "moved, still left (28)");
  ExpectRGB(At(27, 32), 0, 255, 0, "moved across the edge (35)");
  ExpectRGB(At(40, 32), 0, 255, 0, "moved, right");
  ExpectRGB(At(56, 32), 0, 255, 0, "flat, right");
}

TEST_F(ViewPortDraw, ChromaDisplacementMovesEachChannelByItsFactor) {
  // Mode 2 displaces by a tenth of the slide height (6.4), half of it for a
  // red of 1: 3.2 pixels for the red channel; green and blue stay.
  Draw(ViewPortProject("MaskMode=2\nDispStrengthg=0\nDispStrengthb=0\n", Box("S", "255,128,255", 0),
               Box("C1", "0,0,0", -50) + Box("C2", "255,255,255", 50)));
  ExpectRGB(At(8, 32), 0, 0, 0, "flat, black half");
  ExpectRGB(At(30, 32), 255, 0, 0, "red from the white half, green and blue from the black");
  ExpectRGB(At(40, 32), 255, 255, 255, "white half");
}

}  // namespace
