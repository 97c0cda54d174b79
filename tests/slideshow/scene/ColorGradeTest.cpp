#include <gtest/gtest.h>

#include "SceneTestUtil.h"
#include "slideshow/scene/ColorGradeWrapper.h"

namespace {

// Keyframe 0 inverts (a flat table), keyframe 1 turns the hue (a volume),
// keyframe 2 carries no colour.

std::string ThreeKeyFrames() {
  return "object O:Image\nW=10\nH=10\n"
         "object KeyPoint1:KeyPoint\nTime=0\ngrps=64\nobject Invert:Filter\nend\nend\n"
         "object KeyPoint2:KeyPoint\nTime=1000\ngrps=64\nobject HSL:Filter\nHue=90\nend\nend\n"
         "object KeyPoint3:KeyPoint\nTime=2000\ngrps=1\nend\n"
         "end\n";
}

TEST(ColorGradeWrapper, RefillsOnlyForANewChainRevisionOrKind) {
  TTestScene S(ThreeKeyFrames(), {200, 200}, "opt_slidescount=1\nopt_synchpos1=4000\n");
  TKivObjectProps* P = S.Obj("O")->Props;
  TObjectFilter* Invert = P->KeyFrames.GetItem(0)->Filters;
  TObjectFilter* Hsl = P->KeyFrames.GetItem(1)->Filters;
  ASSERT_TRUE(Invert && Hsl);
  TRef<TColorGradeWrapper> W = TRef<TColorGradeWrapper>::Adopt(new TColorGradeWrapper(Invert));
  EXPECT_TRUE(W->Dirty);
  W->SetType(nullptr, ft_Linear, nullptr);
  EXPECT_FALSE(W->Dirty);
  TCustomColorGradeTexture* Flat = W->Texture;
  ASSERT_NE(Flat, nullptr);
  EXPECT_EQ(Flat->TexType, ctt_Flat);
  EXPECT_EQ(Flat->Filter, Invert);
  W->SetFilter(Invert);
  EXPECT_FALSE(W->Dirty);
  W->SetType(nullptr, ft_Linear, nullptr);
  EXPECT_EQ(W->Texture, Flat);
  // A raised revision marks it dirty.
  ++Invert->Rev;
  W->SetFilter(Invert);
  EXPECT_TRUE(W->Dirty);
  W->SetType(nullptr, ft_Linear, nullptr);
  EXPECT_FALSE(W->Dirty);
  // Another kind makes a volume texture even for the same chain.
  W->SetType(nullptr, ft_Cube, nullptr);
  EXPECT_EQ(W->Texture->TexType, ctt_Volume);
  EXPECT_FALSE(W->Dirty);
  // Another chain object is always new.
  W->SetFilter(Hsl);
  EXPECT_TRUE(W->Dirty);
  W->SetFilter(nullptr);
  EXPECT_EQ(W->Filter, nullptr);
  EXPECT_TRUE(W->Revision.IsEmpty());
}

TEST(ColorGrade, BlendsTheTwoKeyFramesAroundTheTime) {
  TTestScene S(ThreeKeyFrames(), {200, 200}, "opt_slidescount=1\nopt_synchpos1=4000\n");
  TKivObject* O = S.Obj("O");
  S.At(250);
  TColorGradeParams G = O->ColorGradeOn(nullptr);
  EXPECT_EQ(G.Type, cgt_Cube);  // the hue turn needs a volume
  EXPECT_FLOAT_EQ(G.Factor, 0.25f);
  ASSERT_EQ(O->ColorGradeWrappers.size(), 2u);
  EXPECT_EQ(G.Table1, O->ColorGradeWrappers[0]->Texture);
  EXPECT_EQ(G.Table2, O->ColorGradeWrappers[1]->Texture);
  EXPECT_NE(G.Table1, nullptr);
  // Past the last colour keyframe: the hue turn alone.
  S.At(3000);
  G = O->ColorGradeOn(nullptr);
  EXPECT_EQ(G.Table1, O->ColorGradeWrappers[1]->Texture);
  EXPECT_EQ(G.Table2, O->ColorGradeWrappers[1]->Texture);
}

TEST(ColorGrade, ObjectsWithoutColourKeyFramesGetNoGrade) {
  TTestScene S(Obj("O", "Image", "W=10\nH=10\n", "Opacity=50\n"));
  S.At(0);
  const TColorGradeParams G = S.Obj("O")->ColorGradeOn(nullptr);
  EXPECT_EQ(G.Type, cgt_None);
  EXPECT_EQ(G.Table1, nullptr);
  EXPECT_TRUE(S.Obj("O")->ColorGradeWrappers.empty());
}

}  // namespace
