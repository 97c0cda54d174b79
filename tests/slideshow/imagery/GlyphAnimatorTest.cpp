// The glyph animator: easing and interpolation over keyframes, the draw
// parameters of a glyph, reversal, reading and writing its JSON, and the ten
// built-in styles.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ini/JSON.h"
#include "ini/JSONParser.h"
#include "slideshow/imagery/GlyphAnimator.h"

namespace {

TRef<TGlyphAnimator> GaFromText(const std::string& Text) {
  TRef<TJSONItem> J = TRef<TJSONItem>::Adopt(ParseJSONStr(Text));
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
  // returning void.
  EXPECT_NE(J.Get(), nullptr) << Text;
  return MakeRef<TGlyphAnimator>(J.Get());
}

// The default glyph lies at (100, 50) and measures 30 x 10, so its centre is (115, 55); the
// numbers in the tests below build on that. The time stays set on the animator afterwards.
TGlyphDrawParams GaAt(TGlyphAnimator* A, double T, TPoint Pos = {100, 50}, TFloatSize Size = {30, 10}) {
  A->SetTime(T);
  TGlyphDrawParams P;
  A->GetGlyphParams(P, Pos, Size);
  return P;
}

TEST(GlyphAnimator, FadeWithoutParametersKeepsThePivotAtTheCentre) {
  TRef<TGlyphAnimator> Def = MakeRef<TGlyphAnimator>();
  TRef<TGlyphAnimator> Empty = MakeRef<TGlyphAnimator>();
  Empty->Clear();
  // A default animator and a cleared one must both behave as a plain fade.
  for (TGlyphAnimator* A : {Def.Get(), Empty.Get()}) {
    const TGlyphDrawParams P = GaAt(A, 0.5);
    EXPECT_FLOAT_EQ(P.Opacity, 0.5f);
    EXPECT_FLOAT_EQ(P.Pos.X, 115);
    EXPECT_FLOAT_EQ(P.Pos.Y, 55);
    EXPECT_FLOAT_EQ(P.Center.X, 15);
    EXPECT_FLOAT_EQ(P.Center.Y, 5);
    EXPECT_FLOAT_EQ(P.AxisX.X, 1);
    EXPECT_FLOAT_EQ(P.AxisY.Y, 1);
  }
  // Outside the animation the rest parameters with the eased time.
  const TGlyphDrawParams End = GaAt(Def.Get(), 1.5);
  EXPECT_FLOAT_EQ(End.Opacity, 1);
  EXPECT_FLOAT_EQ(End.Pos.X, 100);
  EXPECT_FLOAT_EQ(End.Center.X, 0);
  // Before the start the opacity is 0, and after the end it is 1. In the latter case Pos is the
  // glyph's corner again and the pivot offset is gone.
  EXPECT_FLOAT_EQ(GaAt(Def.Get(), -1).Opacity, 0);
}

TEST(GlyphAnimator, SlidesMoveByTheGlyphsHeight) {
  int32_t Index = -1;
  TRef<TJSONItem> Up = TRef<TJSONItem>::Adopt(GetGlyphAnimationEx("SlideUp", false, Index));
  EXPECT_EQ(Index, 4);
  TRef<TGlyphAnimator> A = MakeRef<TGlyphAnimator>(Up.Get());
  // At the start one glyph height below its place, then eased out.
  EXPECT_NEAR(GaAt(A.Get(), 1e-9).Pos.Y, 55 + 10, 1e-3);
  // Half way through, the easing leaves a quarter of the distance: 10 * 0.25 = 2.5. The opacity
  // has covered the other three quarters, hence 0.75.
  EXPECT_NEAR(GaAt(A.Get(), 0.5).Pos.Y, 55 + 2.5, 1e-4);
  EXPECT_NEAR(GaAt(A.Get(), 0.5).Opacity, 0.75, 1e-6);

  TRef<TJSONItem> Left = TRef<TJSONItem>::Adopt(GetGlyphAnimationEx("SlideLeft", false, Index));
  EXPECT_EQ(Index, 6);
  TRef<TGlyphAnimator> L = MakeRef<TGlyphAnimator>(Left.Get());
  // Subtracting W / 2 removes the centre offset and leaves the slide alone. It is 10 for both
  // widths, so the distance follows the height and wide and narrow glyphs move equally far.
  for (float W : {30.0f, 8.0f}) EXPECT_NEAR(GaAt(L.Get(), 1e-9, {0, 0}, {W, 10}).Pos.X - W / 2, 10, 1e-3);
}

TEST(GlyphAnimator, ReversedFlipsPanCentreAndRotations) {
  const std::string Text = "{kf:[0],par:{pan:{x:100,y:50,z:20},ctr:{x:40,y:-20},rot:{x:90},sz:{x:50,y:50},op:{x:40}}}";
  TRef<TGlyphAnimator> F = GaFromText(Text);
  TRef<TGlyphAnimator> R = GaFromText(Text);
  R->Reversed = true;
  // At 0.5 (no easing) every value is half way to rest.
  const TGlyphDrawParams A = GaAt(F.Get(), 0.5), B = GaAt(R.Get(), 0.5);
  // Pan counts in percent of half the glyph's size: 100 % of 15 is 15, and half way to rest 7.5
  // remains. For Y, 50 % of 5 is 2.5, which leaves 1.25.
  EXPECT_FLOAT_EQ(A.Pos.X - 115, 7.5f);
  EXPECT_FLOAT_EQ(B.Pos.X - 115, -7.5f);
  EXPECT_FLOAT_EQ(A.Pos.Y - 55, 1.25f);
  EXPECT_FLOAT_EQ(B.Pos.Y - 55, -1.25f);
  // Depth is not mirrored by reversal.
  EXPECT_FLOAT_EQ(A.Pos.Z, B.Pos.Z);
  // The centre uses the same scale as pan: 40 % of 15 is 6, halved to 3.
  EXPECT_FLOAT_EQ(A.Center.X - 15, 3);
  EXPECT_FLOAT_EQ(B.Center.X - 15, -3);
  // Zoom 75 %, turned by 45 degrees one way or the other.
  const float C = 0.75f * float(std::sqrt(0.5));
  // The size is half way from 50 to 100 %, thus 0.75, and the cosine and sine of 45 degrees are
  // both the square root of 0.5. Reversal changes only the sign of the sine part.
  EXPECT_NEAR(A.AxisX.X, C, 1e-6);
  EXPECT_NEAR(A.AxisX.Y, C, 1e-6);
  EXPECT_NEAR(B.AxisX.X, C, 1e-6);
  EXPECT_NEAR(B.AxisX.Y, -C, 1e-6);
  // 40 % half way to the resting 100 % is 70 %, in either direction.
  EXPECT_FLOAT_EQ(A.Opacity, 0.7f);
  EXPECT_FLOAT_EQ(B.Opacity, 0.7f);
}

TEST(GlyphAnimator, KeyframesAndParameterNames) {
  TRef<TGlyphAnimator> A = GaFromText("{kf:[0,0.5],par:{op:{x:0},op1:{x:100},xyz1:{x:5},blr1:{x:8}}}");
  EXPECT_EQ(A->ParamCount, 3);  // "xyz1" skipped
  ASSERT_NE(A->Lists[go_Opacity], nullptr);
  // A name without a number belongs to keyframe 0; the 1 in "op1" selects the keyframe at 0.5.
  EXPECT_EQ(A->Lists[go_Opacity]->GetItem(0)->KeyIndex, 0);
  // 0.25 is the middle between the keyframes at 0 and 0.5, so opacity is half way from 0 to 100 %.
  // From 0.5 on it is already at its resting value.
  EXPECT_FLOAT_EQ(GaAt(A.Get(), 0.25).Opacity, 0.5f);
  EXPECT_FLOAT_EQ(GaAt(A.Get(), 0.5).Opacity, 1);
  EXPECT_FLOAT_EQ(GaAt(A.Get(), 0.75).Opacity, 1);
  // Blur sits at 0.5 alone: its value before, towards rest after.
  EXPECT_FLOAT_EQ(GaAt(A.Get(), 0.25).Blur, 8);
  // 0.75 is half way from the keyframe to the end, so 8 has dropped to 4.
  EXPECT_FLOAT_EQ(GaAt(A.Get(), 0.75).Blur, 4);

  TKeyFrames K;
  EXPECT_EQ(K.GetItem(0), 0.0);
  K.Add(0.2);
  K.Add(0.4);
  EXPECT_EQ(K.GetItem(1), 0.4);
  // Indices past the list answer 1 and negative ones 0, so a lookup beyond either end yields the
  // end or the start of the animation.
  EXPECT_EQ(K.GetItem(3), 1.0);
  EXPECT_EQ(K.GetItem(-1), 0.0);
}

TEST(GlyphAnimator, WrittenAnimatorAnimatesTheSame) {
  // Opacity skips keyframe 1: each parameter keeps its own keyframe.
  TRef<TGlyphAnimator> A =
      GaFromText("{sm:3,glasp:0.5,kf:[0,0.3,0.6],par:{op:{x:0},op2:{x:100},sz1:{x:50,y:25},pan2:{x:1,z:-2}}}");
  const std::string Text = A->GetJSONString();
  // The writer groups by operation, not in the order read: pan2 and sz1 now precede op. Keyframe 0
  // is written without a number.
  EXPECT_EQ(Text, "{sm:3,glasp:0.5,kf:[0,0.3,0.6],par:{pan2:{x:1,z:-2},sz1:{x:50,y:25},op:{x:0},op2:{x:100}}}");
  TRef<TGlyphAnimator> B = MakeRef<TGlyphAnimator>();
  ASSERT_TRUE(B->ReadJSONStr(Text));
  EXPECT_EQ(B->GetJSONString(), Text);
  // The times touch all three spans between keyframes and also one keyframe exactly, 0.3.
  for (double T : {0.1, 0.3, 0.45, 0.7, 0.95}) {
    const TGlyphDrawParams P = GaAt(A.Get(), T), Q = GaAt(B.Get(), T);
    EXPECT_FLOAT_EQ(P.Opacity, Q.Opacity) << T;
    EXPECT_FLOAT_EQ(P.AxisX.X, Q.AxisX.X) << T;
    EXPECT_FLOAT_EQ(P.Pos.Z, Q.Pos.Z) << T;
  }
  // Empty and cut-off texts are both reported as false.
  EXPECT_FALSE(B->ReadJSONStr(""));
  EXPECT_FALSE(B->ReadJSONStr("{kf:"));
}

TEST(GlyphAnimator, TheTenStylesAsText) {
  const char* const Want[10] = {
      "{kf:[0],par:{op:{x:0}}}",
      "{sm:2,kf:[0],par:{sz:{x:0},op:{x:0}}}",
      "{sm:2,kf:[0],par:{sz:{x:200,y:200},op:{x:0}}}",
      "{sm:2,kf:[0],par:{sz:{x:0},rot:{x:-360},op:{x:0}}}",
      "{sm:2,kf:[0],par:{pan:{x:0,y:200},op:{x:0}}}",
      "{sm:2,kf:[0],par:{pan:{x:0,y:-200},op:{x:0}}}",
      "{sm:2,glasp:1,kf:[0],par:{pan:{x:200},op:{x:0}}}",
      "{sm:2,glasp:1,kf:[0],par:{pan:{x:-200},op:{x:0}}}",
      "{sm:2,kf:[0],par:{rot:{x:0,z:90},op:{x:0}}}",
      "{sm:2,kf:[0],par:{rot:{x:0,y:90},op:{x:0}}}",
  };
  // The texts are compared whole, so a change in key order, number format or omitted defaults
  // fails here too.
  for (int32_t I = 0; I < 10; ++I) EXPECT_EQ(GetGlyphAnimationStr(BUILDINGLYPHSTYLES[I]), Want[I]);
  int32_t Index = 0;
  TRef<TJSONItem> In = TRef<TJSONItem>::Adopt(GetGlyphAnimationEx("ZoomIn", true, Index));
  EXPECT_EQ(JSONItemToCompactStr(In.Get()), "{sm:2,kf:[0],par:{sz:{x:200,y:200},op:{x:0}}}");
  // An unmatched name gives null and sets Index to -1, so there is nothing to adopt. The string
  // variant returns an empty text instead.
  EXPECT_EQ(GetGlyphAnimationEx("fade", false, Index), nullptr);
  EXPECT_EQ(Index, -1);
  EXPECT_EQ(GetGlyphAnimationStr("Bounce"), "");
}

TEST(GlyphAnimator, OperationInfo) {
  EXPECT_EQ(GetGlyphOpInfo(go_Unknown), nullptr);
  EXPECT_STREQ(GetGlyphOpInfo(go_Rotate)->Key, "rot");
  EXPECT_EQ(GetGlyphOpInfo(go_Rotate)->GetCaption(0), u"C");
  // A component without a caption gives an empty string.
  EXPECT_EQ(GetGlyphOpInfo(go_Opacity)->GetCaption(1), u"");
  // An index with no operation behind it maps to go_Unknown, for which GetGlyphOpInfo returns
  // null, so callers have to check before using the result.
  EXPECT_EQ(Index2Op(7), go_Unknown);
  EXPECT_EQ(Index2Op(Op2Index(go_Blur)), go_Blur);
}

}  // namespace
