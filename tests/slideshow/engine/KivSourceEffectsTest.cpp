/*
 * Checks how project text becomes transitions and which of them a slide gets. The tests write a
 * project as text, build a TKivSource over it, then look either at RandomPool, the templates read
 * from the effect store in [Main], or at what GetEffParams and GetRandomEffNum return. Those two
 * hand back a reference that the test adopts, while pool entries are read in place. FixedRandom is
 * set after construction where the index is to decide the choice; the pool order is already
 * settled by then, so a scripted generator must be passed to the constructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/ByteString.h"
#include "base/Random.h"
#include "ini/IniFile.h"
#include "slideshow/engine/KivSource.h"
#include "../SlideIniUtil.h"

namespace {

// A generator whose draws are given: Random(Range) returns the next value.
class TScriptedRandom : public TRandomGenerator {
public:
  std::vector<int32_t> Draws;
  std::size_t Next = 0;
  // A draw is used up even when Range is zero or less; the answer is then 0, as it is once the
  // given draws run out. A draw beyond the range wraps: 5 with Range 3 gives 2.
  int32_t Random(int32_t Range) override {
    const int32_t V = Next < Draws.size() ? Draws[Next++] : 0;
    return Range > 0 ? V % Range : 0;
  }
  uint32_t Random32() override { return 0; }
  void SetSeed(uint32_t) override {}
  TByteString GetState() override { return {}; }
  void SetState(const TByteString&) override {}
};

TRef<TKivSource> EffectsSourceOf(const std::string& Text, TScriptedRandom* G = nullptr) {
  TRef<TIniFile> Ini = IniFromText(Text);
  // The local TRef drops its reference on return, so the source needs one of its own. The same
  // holds for G, which the calling test goes on holding.
  TRefObject::AddRef(Ini.Get());
  if (G) TRefObject::AddRef(G);
  return TRef<TKivSource>::Adopt(new TKivSource(nullptr, Ini.Get(), true, G));
}

std::string ShowEffects(const std::string& Store, const std::string& Slides, int Count) {
  std::string T = "[Main]\nobject TheEffect:AnEffect\n  time=1000\n" + Store + "end\n[Times]\nopt_slidescount=" +
                  std::to_string(Count) + "\n";
  for (int I = 1; I <= Count; ++I) T += "opt_synchpos" + std::to_string(I) + "=" + std::to_string(I * 5000) + "\n";
  return T + Slides;
}

// The positions in On must be below N, as nothing checks them.
std::vector<bool> Set(std::initializer_list<int> On, std::size_t N) {
  std::vector<bool> F(N, false);
  for (int I : On) F[std::size_t(I)] = true;
  return F;
}

TEST(KivSourceEffects, HourhandVariantsReduceToOneActionAndDirection) {
  // The eleven flags are two for the action, then nine for the direction. Action "10" sets flag 0
  // and direction "110000000" sets flags 2 and 3, so one action times two directions makes two
  // variants.
  auto S = EffectsSourceOf(ShowEffects("  object hourhand:hourhand\n    stdidx=4\n    checked=1\n    action=10\n    direction=110000000\n  end\n", "", 2));
  ASSERT_EQ(S->RandomPool.size(), 1u);
  EXPECT_EQ(S->RandomPool[0]->Kind, 2);
  EXPECT_EQ(S->RandomPool[0]->VariantCount, 2);
  EXPECT_DOUBLE_EQ(S->RandomPool[0]->GetSmooth(), 0.35);
  S->FixedRandom = true;
  // Variant 1 keeps the second direction, flag 3. Asking for variant 0 afterwards still finds flag
  // 2, so the reduction must work on a copy and leave the pool's template whole.
  TRef<TKivEffect> V1 = TRef<TKivEffect>::Adopt(S->GetRandomEffNum(1));
  EXPECT_EQ(V1->Flags, Set({0, 3}, 11));
  TRef<TKivEffect> V0 = TRef<TKivEffect>::Adopt(S->GetRandomEffNum(0));
  EXPECT_EQ(V0->Flags, Set({0, 2}, 11));
}

TEST(KivSourceEffects, BuildersReadTheirProperties) {
  auto S = EffectsSourceOf(ShowEffects("  object push:push\n    stdidx=9\n    checked=1\n    direction=0110\n  end\n"
                       "  object mosaic:mosaic\n    stdidx=8\n    checked=1\n    cols=x\n    rows=4\n    appearence=2\n  end\n"
                       "  object flip:flip\n    stdidx=12\n    checked=1\n    direction=1\n    spin_center=1\n  end\n"
                       "  object gates:gates\n    stdidx=6\n    checked=1\n    direction=00000000\n  end\n",
                       "", 1));
  // Gates without a direction has no variant and stays out of the pool.
  ASSERT_EQ(S->RandomPool.size(), 3u);
  const TKivEffect* Push = S->RandomPool[0];
  EXPECT_EQ(Push->Kind, 7);
  EXPECT_EQ(Push->Flags, Set({0, 2}, 4));  // characters 2, 1, 3, 4
  EXPECT_EQ(Push->VariantCount, 2);
  const TKivEffect* Mosaic = S->RandomPool[1];
  EXPECT_EQ(Mosaic->Kind, 6);
  // A column count that is no number falls back to 1; rows and appearence are taken as written.
  EXPECT_EQ(Mosaic->IntParams, (std::vector<int32_t>{1, 4, 2}));
  const TKivEffect* Flip = S->RandomPool[2];
  EXPECT_EQ(Flip->Kind, 10);
  // One character is enough for a direction: the flags still come out at their full length of six.
  EXPECT_EQ(Flip->Flags, Set({1, 4}, 6));
  EXPECT_FLOAT_EQ(Flip->FloatParams[0], 0.5f);
}

TEST(KivSourceEffects, FixedRandomTakesTemplatesRoundRobin) {
  auto G = MakeRef<TScriptedRandom>();
  G->Draws = {2, 1};  // the pool order becomes 2, 1, 0
  auto S = EffectsSourceOf(ShowEffects("  object dissolve:dissolve\n    stdidx=2\n    checked=1\n  end\n  object push:push\n    stdidx=9\n    checked=1\n    direction=1\n  end\n"
                       "  object swap:swap\n    stdidx=13\n    checked=1\n    direction=1\n  end\n",
                       "[Slide1]\n[Slide2]\n[Slide3]\n[Slide4]\n", 4),
                  G.Get());
  EXPECT_EQ(S->RandomOrder, (std::vector<int32_t>{2, 1, 0}));
  S->FixedRandom = true;
  // The pool holds kinds 1, 7 and 11 in file order, so the order 2, 1, 0 gives 11, 7, 1. Slide 3
  // wraps to the first place (3 % 3 = 0) and gets 11 again.
  const int32_t Kinds[] = {11, 7, 1, 11};
  for (int32_t I = 0; I < 4; ++I) {
    double Time;
    float Smooth;
    TRef<TKivEffect> E = TRef<TKivEffect>::Adopt(S->GetEffParams(I, Time, Smooth));
    ASSERT_TRUE(E) << I;
    EXPECT_EQ(E->Kind, Kinds[I]) << I;
    EXPECT_EQ(Time, 1000) << I;
  }
}

TEST(KivSourceEffects, SlideTransitions) {
  auto S = EffectsSourceOf(ShowEffects("  object dissolve:dissolve\n    stdidx=2\n    checked=1\n  end\n",
                       "[Slide1]\nobject TheEffect:AnEffect\n  ref=dissolve\n  time=0\nend\n"
                       "[Slide2]\nobject TheEffect:AnEffect\n  ref=mosaic\n  time=700\n  rows=3\nend\n"
                       "[Slide3]\nobject TheEffect:AnEffect\n  ref=quick\nend\n"
                       "[Slide4]\nobject TheEffect:AnEffect\n  ref=defowntime\n  time=300\nend\n",
                       4));
  S->FixedRandom = true;
  double Time;
  float Smooth;
  // A transition of no time is no transition, whatever it names.
  EXPECT_EQ(S->GetEffParams(0, Time, Smooth), nullptr);
  // The time is written even when no effect is returned.
  EXPECT_EQ(Time, 0);
  // Index 5 in a show of four slides is slide 1 in the second pass. The seed below comes from that
  // reduced index, not from 5.
  TRef<TKivEffect> Mosaic = TRef<TKivEffect>::Adopt(S->GetEffParams(5, Time, Smooth));
  ASSERT_TRUE(Mosaic);
  EXPECT_EQ(Time, 700);
  EXPECT_EQ(Mosaic->Kind, 6);
  EXPECT_EQ(Mosaic->IntParams, (std::vector<int32_t>{1, 3, 0, 1}));  // seed: slide 1
  EXPECT_EQ(S->GetEffParams(2, Time, Smooth), nullptr);
  // This slide takes its effect from the show's pool, where dissolve is the one entry, but keeps
  // its own 300 ms instead of the store's 1000.
  TRef<TKivEffect> Own = TRef<TKivEffect>::Adopt(S->GetEffParams(3, Time, Smooth));
  ASSERT_TRUE(Own);
  EXPECT_EQ(Own->Kind, 1);
  EXPECT_EQ(Time, 300);

  // Without slides there is no count to reduce the index by, so this has to be answered before any
  // modulo.
  auto Empty = EffectsSourceOf("[Main]\n[Times]\nopt_slidescount=0\n");
  EXPECT_EQ(Empty->GetEffParams(3, Time, Smooth), nullptr);
}

// An id that names no standard transition (an entry of the user's own name,
// an unknown reference) is a custom transition: kind 12 over no section,
// which dissolves for its time; it reserves its time on the time line.
TEST(KivSourceEffects, OtherIdsAreCustomTransitions) {
  auto S = EffectsSourceOf(ShowEffects("  object mywipe:page\n    direction=10000000\n  end\n",
                                       "[Slide1]\n[Slide2]\nobject TheEffect:AnEffect\n  ref=mywipe\n  time=800\nend\n"
                                       "[Slide3]\nobject TheEffect:AnEffect\n  ref=NoSuchEffect\n  time=600\nend\n",
                                       3));
  double Time;
  float Smooth;
  for (const auto& [Index, Want] : std::vector<std::pair<int32_t, double>>{{1, 800}, {2, 600}}) {
    SCOPED_TRACE(Index);
    TRef<TKivEffect> E = TRef<TKivEffect>::Adopt(S->GetEffParams(Index, Time, Smooth));
    ASSERT_TRUE(E);
    EXPECT_EQ(E->Kind, 12);
    EXPECT_EQ(E->GetSection(), nullptr);
    EXPECT_EQ(E->VariantCount, 1);
    EXPECT_EQ(E->Flags, std::vector<bool>{true});
    EXPECT_EQ(Time, Want);
    EXPECT_TRUE(S->ResolvesToEffect(Index));
    // The slides last 5000 ms, so neither transition time is cut short.
    EXPECT_EQ(S->Slides[std::size_t(Index)].Times.EffectTime, Want);
  }
}

}  // namespace
