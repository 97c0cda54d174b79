/*
 * Loads small scenes from text and checks what a box makes of them: its fields, its gradient
 * direction, whether it counts as transparent, and its drawing parameters. Opacity comes from a
 * keyframe, so the tests that depend on it first move the scene to time 0.
 */
#include <gtest/gtest.h>

#include "SceneTestUtil.h"
#include "slideshow/scene/KivBox.h"

namespace {

// Gives null for an object of another class.
TKivBox* BoxOf(TTestScene& S, const char* Name) { return dynamic_cast<TKivBox*>(S.Obj(Name)); }

TEST(BoxKeys, ColoursAlphasFillModeAndSize) {
  TTestScene S(Obj("A", "Box",
                   "Size=80,45\nFillMode=vgradient\nColor1=255,0,0\nColor2=0,0,255\nAlpha1=300\nAntialiased=1\n") +
               Obj("B", "Box", "FillMode=Diagonal\nColor1=10,20,30\nColor2=10,20,30\nAlpha2=128\n") +
               Obj("C", "Splitter", "Size=10,10\n"));
  TKivBox* A = BoxOf(S, "A");
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->FillMode, cfm_VGradient);
  // The keys list red first and TFColorA blue first, so 255,0,0 becomes {0, 0, 255}.
  EXPECT_EQ(A->Color1, (TFColorA{0, 0, 255, 44}));  // the low byte of 300
  EXPECT_EQ(A->Color2, (TFColorA{255, 0, 0, 255}));
  EXPECT_EQ(A->DrawColor2, A->Color2);
  EXPECT_TRUE(A->Antialiased);
  EXPECT_EQ(A->GetPixelSize().cx, 80);
  EXPECT_EQ(A->Size.cy, 45);
  EXPECT_FALSE(A->Splitter);
  TKivBox* B = BoxOf(S, "B");
  ASSERT_NE(B, nullptr);
  // "Diagonal" is no known fill mode, which leaves the box solid.
  EXPECT_EQ(B->FillMode, cfm_Solid);
  EXPECT_EQ(B->Size.cx, 0);  // no "Size": a 0 x 0 box
  EXPECT_EQ(B->DrawColor2, (TFColorA{30, 20, 10, 128}));  // colour 1 with alpha 2
  EXPECT_FALSE(B->Antialiased);
  // A splitter is the same class as a box, told apart by a flag.
  ASSERT_NE(BoxOf(S, "C"), nullptr);
  EXPECT_TRUE(BoxOf(S, "C")->Splitter);
}

TEST(BoxKeys, DirectionsOfTheFillModes) {
  EXPECT_EQ(BoxDirection(cfm_Solid), d_Center);
  EXPECT_EQ(BoxDirection(cfm_HGradient), d_Left);
  EXPECT_EQ(BoxDirection(cfm_VGradient), d_Top);
  EXPECT_EQ(BoxDirection(cfm_TL_BR_Gradient), d_TopLeft);
  EXPECT_EQ(BoxDirection(cfm_TR_BL_Gradient), d_TopRight);
}

struct TTransparentCase {
  const char* Keys;
  const char* KeyFrame;
  bool Transparent;
};

class BoxTransparency : public testing::TestWithParam<TTransparentCase> {};

TEST_P(BoxTransparency, FromOpacityAndAlphas) {
  TTestScene S(Obj("A", "Box", std::string("Size=10,10\n") + GetParam().Keys, GetParam().KeyFrame));
  S.At(0);
  EXPECT_EQ(BoxOf(S, "A")->IsTransparent(), GetParam().Transparent) << GetParam().Keys << GetParam().KeyFrame;
}

// A solid box is transparent through Alpha1 alone, whatever Alpha2 says; a gradient needs both
// alphas at 0. The opacity limit lies just below 0.002, which itself still counts as visible.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxTransparency,
    testing::Values(TTransparentCase{"", "", false}, TTransparentCase{"Alpha1=0\nAlpha2=255\n", "", true},
                    TTransparentCase{"FillMode=HGradient\nAlpha1=0\nAlpha2=255\n", "", false},
                    TTransparentCase{"FillMode=HGradient\nAlpha1=0\nAlpha2=0\n", "", true},
                    TTransparentCase{"", "Opacity=0.0019\n", true}, TTransparentCase{"", "Opacity=0.002\n", false}));

TEST(BoxParams, OpacityColoursAndEdges) {
  TTestScene S(Obj("A", "Box", "Size=10,10\nFillMode=TRBLGradient\nColor1=255,0,0\nAntialiased=1\n", "Opacity=40\n"));
  S.At(0);
  const TBoxExtParams P = BoxOf(S, "A")->GetBoxParams(nullptr);
  EXPECT_EQ(P.Opacity, 40);
  EXPECT_EQ(P.Direction, d_TopRight);
  EXPECT_EQ(P.Color1, (TFColorA{0, 0, 255, 255}));
  EXPECT_TRUE(P.AALeft && P.AATop && P.AARight && P.AABottom);
  // The width handed out is 1, although the "Size" key says 10.
  EXPECT_EQ(P.Size.cx, 1);
  EXPECT_EQ(P.ColorGrade.Type, cgt_None);
}

// B stands after the two unknown kinds, so finding it shows that loading carries on past them.
TEST(ObjectFactory, UnknownKindsYieldNoObject) {
  TTestScene S(Obj("T", "RichText", "") + Obj("U", "Nonsense", "") + Obj("B", "Box", ""));
  ASSERT_EQ(S.Slide->GetCount(), 1);
  EXPECT_NE(BoxOf(S, "B"), nullptr);
}

}  // namespace
