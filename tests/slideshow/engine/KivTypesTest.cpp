#include "slideshow/engine/KivTypes.h"

#include <gtest/gtest.h>

#include "ini/IniFile.h"

TEST(KivTypes, SlideTimesDerivedValues) {
  TSlideTimes T{0, 5000, 1000, 2000};
  EXPECT_EQ(T.EffectEndTime(), 1000);
  EXPECT_EQ(T.FullEndTime(), 7000);
  IncTime(T.StartTime, 16000);
  IncTime(T.EndTime, 16000);
  EXPECT_EQ(T.EffectEndTime(), 17000);
  EXPECT_EQ(T.FullEndTime(), 23000);
}

TEST(KivTypes, SmoothBelowATenthIsAHardEdge) {
  auto E = MakeRef<TKivEffect>(6);
  EXPECT_EQ(E->GetSmooth(), 0.001);
  EXPECT_EQ(E->VariantCount, 0);
  EXPECT_TRUE(E->IntParams.empty() && E->FloatParams.empty() && E->Flags.empty());
  const std::pair<double, double> Cases[] = {{0.05, 0.001}, {0.0999, 0.001}, {0.1, 0.1}, {0.35, 0.35}, {-1, 0.001}};
  for (auto [In, Out] : Cases) {
    E->SetSmooth(In);
    EXPECT_EQ(E->GetSmooth(), Out) << In;
  }
}

// The effect owns its section and the filter owns effect and draw filter: all
// go with their owner (the test main's leak count catches what stays).
class TNoDrawFilter : public TDrawFilter {
public:
  void GenPhase(TEffController*) override {}
};

TEST(KivTypes, OwnedPartsAreReleasedWithTheirOwner) {
  auto F = MakeRef<TKivFilter>();
  auto* E = new TKivEffect(12);
  auto Section = MakeRef<TIniSection>(false);
  E->SetSection(TRef<TIniSection>::Share(Section.Get()).Detach());
  F->SetEffect(E);
  F->SetDrawFilter(new TNoDrawFilter);
  EXPECT_EQ(GetKivEffect(F.Get()), E);
  EXPECT_EQ(Section->RefCount(), 2);
  F.Reset();
  EXPECT_EQ(Section->RefCount(), 1);
  auto Empty = MakeRef<TKivFilter>();  // nil parts: nothing more to do
  Empty.Reset();
}

TEST(KivTypes, ClockReadsWhatItsOwnerWrote) {
  auto T = MakeRef<TTiming>();
  ITiming* Reader = T.Get();
  EXPECT_EQ(Reader->GetTime(), 0);
  T->Time = 16000.5;
  EXPECT_EQ(Reader->GetTime(), 16000.5);
}
