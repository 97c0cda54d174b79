/*
 * Checks expression modifiers and filters attached to keyframes, from their INI text to their
 * effect on animated values. Tests load the text into a TTestSlide and read results through At,
 * which evaluates the node at a time and returns one field, or directly from Root and its
 * keyframes. Evaluation leaves its results in the node, so reads of Root->Values and Groups depend
 * on the latest At or SetTime call. The reload tests edit the live INI tree, bump $rev and call
 * Reload to see which objects survive.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AnimationTestUtil.h"
#include "base/Random.h"
#include "slideshow/filters/ColorFilters.h"

namespace {

// Extra is pasted in verbatim before the closing end, so callers must supply its six-space
// indentation and a newline after each key.
std::string Mod(const std::string& Dst, const std::string& Fn, const std::string& Extra = "") {
  return "    object M:Mod\n      dst=" + Dst + "\n      fn=" + Fn + "\n" + Extra + "    end\n";
}

TEST(Modifiers, FieldModifierRewritesInterpolatedValue) {
  // Both keyframes hold 80, so interpolation alone would give 80 and the 40 at time 500 can come
  // only from the modifier.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=80\n" + Mod("Opacity", "value/2"), "    Time=1000\n    Opacity=80\n"}));
  EXPECT_FLOAT_EQ(S.At(500, 0), 40);
  ASSERT_EQ(S.Kf(0)->GetModsCount(), 1);
  EXPECT_TRUE(S.Kf(0)->IsAssignedGroupValueMods(0));
  EXPECT_FALSE(S.Kf(0)->IsAssignedGroupValueMods(1));
  // The range is half-open: {0, 1} covers field 0 alone.
  EXPECT_EQ(S.Root->FieldModRange, (TByteRange{0, 1}));
  // From the second keyframe on the modifier no longer applies.
  EXPECT_FLOAT_EQ(S.At(1500, 0), 80);
}

TEST(Modifiers, TimeModifierEasesGroup) {
  for (const char* Dst : {"Pos.T", "pos.t"}) {
    // At time 500 the group fraction is 0.5, which the modifier turns into 0.25. Both members of
    // the pair follow it: 100*0.25 = 25 and 10*0.25 = 2.5.
    TTestSlide S(ObjectWith("Image", {"    Time=0\n    Position=0,0\n" + Mod(Dst, "value*value"),
                                      "    Time=1000\n    Position=100,10\n"}));
    EXPECT_FLOAT_EQ(S.At(500, af_PosX), 25) << Dst;
    EXPECT_FLOAT_EQ(S.Root->Values[af_PosY], 2.5f) << Dst;
    EXPECT_FLOAT_EQ(S.Root->Values[0], 100) << Dst;  // other groups untouched
  }
}

TEST(Modifiers, SmoothGroupModifierCompilesNothing) {
  // A destination ending in a dot addresses the group as a whole. The smooth function is absorbed
  // at load time as the keyframe's tension, 50 becoming 0.5, so an empty command list here is not
  // a failed compile.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n" + Mod("Pos.", "smooth", "      Smooth=50\n"), "    Time=1000\n"}));
  EXPECT_FLOAT_EQ(S.Kf(0)->Smooth, 0.5f);
  auto* M = S.Kf(0)->GetMod(0);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Cmds.GetCount(), 0);
  EXPECT_TRUE(M->GroupLevel);
  EXPECT_FALSE(M->ValueActive);
  EXPECT_FALSE(M->InitFailed);
  // A disabled smooth modifier leaves the tension alone.
  TTestSlide D(ObjectWith("Image", {"    Time=0\n" + Mod("Pos.", "smooth", "      Smooth=50\n      Disable=1\n"), "    Time=1000\n"}));
  EXPECT_EQ(D.Kf(0)->Smooth, 0.0f);
}

TEST(Modifiers, DestinationsThatNameNothingGiveNoModifier) {
  // A bare group name such as Pos is refused, as are unknown members, an empty text, a lone dot
  // and trailing characters after a valid name (Pos.TT).
  for (const char* Dst : {"Pos", "Scale.Z", "", "Nothing.X", "Color.Q", ".", "Pos.TT"}) {
    TTestSlide S(ObjectWith("Image", {"    Time=0\n" + Mod(Dst, "1"), "    Time=1000\n"}));
    EXPECT_EQ(S.Kf(0)->GetModsCount(), 0) << Dst;
  }
  // Opacity, Angle and Blur are accepted without a dot, and frame.s shows that case is ignored.
  // Color accepts the whole-group and T forms.
  for (const char* Dst : {"Opacity", "Angle", "Blur", "Blur.Bokeh", "frame.s", "Color.", "Color.T"}) {
    TTestSlide S(ObjectWith("Image", {"    Time=0\n" + Mod(Dst, "1"), "    Time=1000\n"}));
    EXPECT_EQ(S.Kf(0)->GetModsCount(), 1) << Dst;
  }
}

TEST(Modifiers, NamedConstantsAndGroupTime) {
  // Amp is resolved from the modifier's own key. T is the fraction between the keyframes, so time
  // 250 gives 20*Sin(Pi/2) = 20 and time 750 gives -20.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n" + Mod("Pos.Y", "Amp*Sin(T*Pi*2)", "      Amp=20\n"), "    Time=1000\n"}));
  EXPECT_NEAR(S.At(250, af_PosY), 20, 1e-4);
  EXPECT_NEAR(S.At(750, af_PosY), -20, 1e-4);
  EXPECT_NEAR(S.At(500, af_PosY), 0, 1e-4);
  // Another group's fraction by name.
  TTestSlide G(ObjectWith("Image", {"    Time=0\n" + Mod("Opacity", "Scale.T*10"), "    Time=1000\n"}));
  // Time 300 of 1000 makes Scale.T 0.3, and 0.3*10 = 3.
  EXPECT_FLOAT_EQ(G.At(300, 0), 3);
}

TEST(Modifiers, UnresolvedNamesYieldZero) {
  // A modifier that fails to compile still takes effect: the field becomes 0 instead of keeping
  // its interpolated 70.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=70\n" + Mod("Opacity", "value+nothing"), "    Time=1000\n    Opacity=70\n"}));
  EXPECT_EQ(S.At(500, 0), 0);
  EXPECT_TRUE(S.Kf(0)->GetMod(0)->InitFailed);
  // An expression longer than 256 bytes is not compiled either.
  std::string Long = "value";
  while (Long.size() <= 256) Long += "+0";
  // The loop stops at 257 characters (5 + 126*2), one past the limit. The text would evaluate to
  // 70 if it were compiled.
  TTestSlide L(ObjectWith("Image", {"    Time=0\n    Opacity=70\n" + Mod("Opacity", Long), "    Time=1000\n    Opacity=70\n"}));
  EXPECT_EQ(L.At(500, 0), 0);
}

TEST(Modifiers, RunTimeDivisionByZeroReachesTheFields) {
  // The divisor is zero only at run time, so compilation succeeds. The infinite fraction of the
  // second modifier then spreads from the group into PosX.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=10\n" + Mod("Opacity", "value/(value-value)") +
                                        Mod("Pos.T", "1/(value-value)"),
                                    "    Time=1000\n    Opacity=10\n    Position=100,0\n"}));
  EXPECT_TRUE(std::isinf(S.At(500, 0)));
  EXPECT_TRUE(std::isinf(S.Root->Groups[1].Frac));
  EXPECT_TRUE(std::isinf(S.Root->Values[af_PosX]));
  // Evaluation goes on normally at other times and for NaN times.
  EXPECT_FLOAT_EQ(S.At(1500, 0), 10);
  // A NaN time must leave no trace in the cursors, or the next evaluation at 2000 would miss the
  // last keyframe's 100.
  S.Root->SetTime(std::nan(""));
  EXPECT_FLOAT_EQ(S.At(2000, af_PosX), 100);
}

TEST(Modifiers, ChainedModifiersActInFileOrder) {
  // File order gives (10+5)*2 = 30; the reverse order would give 10*2+5 = 25.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=10\n" + Mod("Opacity", "value+5") + Mod("Opacity", "value*2"),
                                    "    Time=1000\n    Opacity=10\n"}));
  EXPECT_FLOAT_EQ(S.At(500, 0), 30);
}

TEST(Modifiers, TimeModifierSeesPreviousFieldValues) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=0\n    Position=0,0\n" + Mod("Pos.T", "Opacity/100"),
                                    "    Time=1000\n    Opacity=100\n    Position=100,0\n"}));
  // This primes the stored opacity with 0. Group fractions are computed before the new field
  // values are in place, so a time modifier reads what the previous pass left behind.
  S.Root->SetTime(0);
  EXPECT_FLOAT_EQ(S.At(500, af_PosX), 0);    // opacity was 0 before this pass
  EXPECT_FLOAT_EQ(S.At(500, af_PosX), 50);   // now it reads 50
  EXPECT_FLOAT_EQ(S.Root->Values[0], 50);
}

TEST(Modifiers, SingleKeyFrameRunsModifiersOverTheSlide) {
  // With one keyframe, T runs from that keyframe to the slide end: (3000-1000)/(5000-1000) = 0.5,
  // so 50 becomes 25, and at 5000 T is 1.
  TTestSlide S(ObjectWith("Image", {"    Time=1000\n    Opacity=50\n" + Mod("Opacity", "value*T")}), {5000, 0, 0});
  EXPECT_FLOAT_EQ(S.At(500, 0), 50);  // before the keyframe: its value
  EXPECT_FLOAT_EQ(S.At(3000, 0), 25);
  EXPECT_FLOAT_EQ(S.At(5000, 0), 50);
}

TEST(Modifiers, SplineGraphCompilesToCachedCall) {
  // The modifier on "Opacity." takes index 0, so the spline under test is at index 1.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=0\n" + Mod("Opacity.", "x") + Mod("Opacity.T", "QSplineGraph(value, 0.25, 0.1, 0.25, 1)"),
                                    "    Time=1000\n    Opacity=100\n"}));
  TKivObjectMod* M = S.Kf(0)->GetMod(1);
  ASSERT_NE(M, nullptr);
  // The four constant control points are folded into the function object, whose name records them.
  // Only loading value and the call remain.
  ASSERT_EQ(M->Cmds.GetCount(), 2);
  EXPECT_EQ(std::string(M->Cmds[1].Func->Name.View()), "QSplineGraph-opt(0.25:0.1;0.25:1)");
  S.Root->SetTime(500);
  EXPECT_GT(S.Root->Values[0], 50);
}

TEST(Modifiers, RndUsesTheProcessGenerator) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n" + Mod("Opacity", "Rnd*100"), "    Time=1000\n"}));
  // Reseeding before each evaluation makes both draw the same number; without it the comparison
  // below would not hold.
  Randomize32(99);
  const float A = S.At(500, 0);
  Randomize32(99);
  EXPECT_EQ(S.At(500, 0), A);
  EXPECT_GE(A, 0);
  EXPECT_LE(A, 100);
}

TEST(Modifiers, ReloadReusesModifiersUntilRevisionChanges) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=10\n" + Mod("Opacity", "value*2"), "    Time=1000\n    Opacity=10\n"}));
  TKivObjectMod* M = S.Kf(0)->GetMod(0);
  S.Reload();
  EXPECT_EQ(S.Kf(0)->GetMod(0), M);
  EXPECT_FLOAT_EQ(S.At(500, 0), 20);
  // The new expression is picked up on reload together with the changed $rev, giving 10*3 = 30.
  TIniObject* ModIni = S.Kf(0)->Ini->FindObject(u"M");
  ModIni->GetIdent(u"fn")->SetValue(u"value*3");
  ModIni->GetIdent(u"$rev")->SetInt(1);
  S.Reload();
  EXPECT_NE(S.Kf(0)->GetMod(0), nullptr);
  EXPECT_FLOAT_EQ(S.At(500, 0), 30);
}

TEST(Modifiers, ParameterDescriptionsAndCaption) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n" +
                                        Mod("Pos.Y", "Amp*Sin(T*Pi*2)",
                                            "      Amp=20\n      pcount=3\n      pinfo0=name:Amplitude;id:Amp;type:Float;range:0,50,20\n"
                                            "      pinfo1=name:Odd;id:o;type:Vector\n      pinfo2=name:Label;id:l;type:string\n"),
                                    "    Time=1000\n"}));
  TKivObjectMod* M = S.Kf(0)->GetMod(0);
  // pcount announces three entries, but the one of type Vector is dropped, so the string parameter
  // moves up to index 1.
  ASSERT_EQ(M->GetParamsCount(), 2);
  const TFilterParamInfo& P = M->GetParamsInfo()[0];
  EXPECT_EQ(P.Caption, u"Amplitude");
  EXPECT_EQ(std::string(P.Name.View()), "Amp");
  EXPECT_EQ(P.Typ, fpt_Float);
  EXPECT_EQ(P.MaxValue, 50);
  EXPECT_EQ(P.DefValue, 20);
  EXPECT_EQ(M->GetParamsInfo()[1].Typ, fpt_String);
  EXPECT_EQ(M->GetParam(0), u"20");
  EXPECT_EQ(M->GetCaption(), u"Y: M");
  // SetParam returns 0 when the text equals the current value and 2 when it changes it.
  EXPECT_EQ(M->SetParam(0, u"20"), 0);
  EXPECT_EQ(M->SetParam(0, u"30"), 2);

  // The caption takes the part of Preset after the '#' and puts the object's name before it.
  TTestSlide T(ObjectWith("Image", {"    Time=0\n" + Mod("Pos.T", "value", "      Preset=Easing#InOut\n"), "    Time=1000\n"}));
  EXPECT_EQ(T.Kf(0)->GetMod(0)->GetCaption(), u"M: InOut");
}

TEST(KeyFrameFilters, ChildrenBuildAChainReusedAcrossReloads) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    object Invert:Filter\n    end\n    object HSL:Filter\n      Hue=90\n    end\n",
                                    "    Time=1000\n"}));
  // Filters is the head of a list linked through Next, in reverse file order: HSL, then Invert.
  TObjectFilter* F = S.Kf(0)->Filters;
  ASSERT_NE(F, nullptr);
  EXPECT_NE(dynamic_cast<THSLGenerator*>(F), nullptr);  // last child first
  EXPECT_NE(dynamic_cast<TInvertColor*>(F->Next), nullptr);
  EXPECT_TRUE(S.Kf(0)->IsAssignedGroupValueMods(ColorGroup));
  EXPECT_FALSE(S.Kf(1)->IsAssignedGroupValueMods(ColorGroup));
  S.Reload();
  EXPECT_EQ(S.Kf(0)->Filters, F);
  // A changed revision on the first filter replaces both.
  S.Kf(0)->Ini->FindObject(u"Invert")->GetIdent(u"$rev")->SetInt(3);
  S.Reload();
  ASSERT_NE(S.Kf(0)->Filters, nullptr);
  EXPECT_EQ(S.Kf(0)->Filters->Next->Rev, 3);
}

TEST(KeyFrameFilters, ColorGroupCursorBlendsFilters) {
  // The middle keyframe lacks the 64 bit, so the colour cursor skips it and spans keyframes 0 to
  // 2: 500/2000 = 0.25.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    grps=64\n", "    Time=1000\n    grps=1\n", "    Time=2000\n    grps=64\n"}));
  S.Root->SetTime(500);
  EXPECT_EQ(S.Root->Groups[ColorGroup].FromKf, 0);
  EXPECT_EQ(S.Root->Groups[ColorGroup].ToKf, 2);
  EXPECT_DOUBLE_EQ(S.Root->Groups[ColorGroup].Frac, 0.25);
}

}  // namespace
