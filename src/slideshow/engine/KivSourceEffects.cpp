// The transitions of the show source: the pool of random transitions, the
// builders that turn an effect entry's properties into a resolved transition,
// and the choice of a variant for a slide.

#include <utility>

#include "base/CaseFolding.h"
#include "base/Localization.h"
#include "base/Random.h"
#include "base/StrUtils.h"
#include "graphics/core/ColorTypes.h"
#include "ini/IniFile.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectProp.h"
#include "slideshow/engine/KivSource.h"

namespace {

// Character N (from 1) of a flag string is "1".
bool FlagChar(const String& S, std::size_t N) { return N >= 1 && N <= S.size() && S[N - 1] == u'1'; }

// Text that does not parse as a number gives Default, so an incomplete entry still builds.
double FloatProp(TEffectProp* P, const String& Name, double Default) {
  double X;
  return StrToFloatEx(P->GetPropValue(Name), X) ? X : Default;
}

int32_t IntProp(TEffectProp* P, const String& Name, int32_t Default) {
  return StrToIntDef(P->GetPropValue(Name), Default);
}

bool OptionProp(TEffectProp* P, const String& Name) { return P->GetPropValue(Name) == u"1"; }

// An empty value counts as checked, unlike in OptionProp, where only "1" turns an option on.
bool CheckedProp(TEffectProp* P) {
  const String V = P->GetPropValue(u"checked");
  return V.empty() || V == u"1";
}

int32_t CountSet(const std::vector<bool>& F, std::size_t From, std::size_t To) {
  int32_t N = 0;
  for (std::size_t I = From; I < To && I < F.size(); ++I) N += F[I] ? 1 : 0;
  return N;
}

// Flags [At..At+3] from the "direction" characters 2, 1, 3, 4.
void PushDirections(TKivEffect* E, const String& D) {
  // "1000" gives {false, true, false, false}; characters past the end of a short string count as
  // unset.
  E->Flags = {FlagChar(D, 2), FlagChar(D, 1), FlagChar(D, 3), FlagChar(D, 4)};
}

// The effect when it has at least one variant, else nil (freeing it).
TKivEffect* Finish(TKivEffect* E, int32_t Variants) {
  E->VariantCount = Variants;
  if (Variants > 0) return E;
  E->Free();
  return nullptr;
}

// Turns the properties of one standard transition into an effect the caller owns, or nil when
// Finish finds no variant. Name is compared exactly, so it must come case-folded or from StdNames.
// Flags that select variants are stored before flags that are mere options; KeepVariant depends on
// these positions, so a change of layout here must be made there too.
TKivEffect* BuildByName(TEffectProp* P, const String& Name) {
  const String Action = P->GetPropValue(u"action");
  const String Dir = P->GetPropValue(u"direction");
  TKivEffect* E;
  if (Name == u"dissolve") {
    E = new TKivEffect(1);
    E->Flags = {CheckedProp(P)};
    return Finish(E, E->Flags[0] ? 1 : 0);
  }
  if (Name == u"hourhand" || Name == u"shapes") {
    const bool Hour = Name == u"hourhand";
    const std::size_t Dirs = Hour ? 9 : 3;
    E = new TKivEffect(Hour ? 2 : 3);
    E->Flags = {FlagChar(Action, 1), FlagChar(Action, 2)};
    for (std::size_t I = 1; I <= Dirs; ++I) E->Flags.push_back(FlagChar(Dir, I));
    if (Hour) {
      E->FloatParams = {float(FloatProp(P, u"offset", 0))};
    } else {
      E->IntParams = {IntProp(P, u"centerx", 50), IntProp(P, u"centery", 50)};
    }
    E->SetSmooth(FloatProp(P, u"smoothline", Hour ? 0.35 : 0));
    // Each set action pairs with each set direction: action "11" with three directions makes 2 x 3
    // = 6 variants, and a missing action or direction makes 0, hence nil.
    return Finish(E, CountSet(E->Flags, 0, 2) * CountSet(E->Flags, 2, E->Flags.size()));
  }
  if (Name == u"gates" || Name == u"page") {
    E = new TKivEffect(Name == u"gates" ? 4 : 5);
    for (std::size_t I = 1; I <= 8; ++I) E->Flags.push_back(FlagChar(Dir, I));
    E->SetSmooth(FloatProp(P, u"smoothline", 0));
    return Finish(E, CountSet(E->Flags, 0, 8));
  }
  if (Name == u"mosaic") {
    E = new TKivEffect(6);
    E->IntParams = {IntProp(P, u"cols", 1), IntProp(P, u"rows", 1), IntProp(P, u"appearence", 0)};
    E->Flags = {CheckedProp(P)};
    return Finish(E, E->Flags[0] ? 1 : 0);
  }
  if (Name == u"push" || Name == u"slide") {
    E = new TKivEffect(Name == u"push" ? 7 : 8);
    PushDirections(E, Dir);
    return Finish(E, CountSet(E->Flags, 0, 4));
  }
  if (Name == u"curling") {
    E = new TKivEffect(9);
    E->Flags = {FlagChar(Action, 1), FlagChar(Action, 2)};
    // Directions are stored backwards: character 8 lands in Flags[2] and character 1 in Flags[9].
    // The two options follow at 10 and 11, outside the range counted for variants.
    for (std::size_t I = 8; I >= 1; --I) E->Flags.push_back(FlagChar(Dir, I));
    E->Flags.push_back(OptionProp(P, u"usecolor"));
    E->Flags.push_back(OptionProp(P, u"usevolume"));
    E->IntParams = {IntProp(P, u"pipe", 1),
                    FColorAToInt(ByteStrToFColorA(StringToByteString(P->GetPropValue(u"color")), CLA_BLACK))};
    E->FloatParams = {float(FloatProp(P, u"radius", 0)), float(FloatProp(P, u"3dvolume", 0.125))};
    return Finish(E, CountSet(E->Flags, 0, 2) * CountSet(E->Flags, 2, 10));
  }
  if (Name == u"flip") {
    E = new TKivEffect(10);
    PushDirections(E, Dir);
    // The options take Flags[4] and Flags[5], past the four directions that count as variants.
    E->Flags.push_back(OptionProp(P, u"spin_center"));
    E->Flags.push_back(OptionProp(P, u"nonlinear_speed"));
    E->FloatParams = {float(FloatProp(P, u"3dvolume", 0.5))};
    return Finish(E, CountSet(E->Flags, 0, 4));
  }
  if (Name == u"swap") {
    E = new TKivEffect(11);
    PushDirections(E, Dir);
    E->FloatParams = {float(FloatProp(P, u"depth", 4)), float(FloatProp(P, u"distance", 1)),
                      float(FloatProp(P, u"angle", 60))};
    return Finish(E, CountSet(E->Flags, 0, 4));
  }
  return nullptr;
}

// A custom transition: the slide of one variant as its own section.
TKivEffect* CustomEffect(TEffectProp* P, int32_t Variant) {
  TIniSection* Section = P->GetEffectSection(Variant);
  if (!Section) return nullptr;
  TKivEffect* E = new TKivEffect(12);
  E->SetSection(Section);
  E->VariantCount = 1;
  E->Flags = {true};
  return E;
}

// Any id that names no standard transition: a custom transition over the
// section of its first checked variant, or over none (an unknown reference,
// a user entry of another name); with no slide filter to draw it, it
// dissolves for its time.
TKivEffect* FirstCustomVariant(TEffectProp* P) {
  TKivEffect* E = new TKivEffect(12);
  for (int32_t J = 0; J < P->GetSectionsCount(); ++J)
    if (P->IsBitSetChecked(J)) {
      // The search ends at the first checked variant even when it yields no section; later ones
      // are not tried.
      if (TIniSection* Section = P->GetEffectSection(J)) E->SetSection(Section);
      break;
    }
  E->VariantCount = 1;
  E->Flags = {true};
  return E;
}

// ReadEffect indexes this table by GetStdEffectNum, so the order matters. The empty entries 0, 1
// and 3 are numbers it handles without a builder, and the searches by name skip them.
const char16_t* const StdNames[] = {u"",      u"",         u"dissolve", u"",     u"hourhand", u"shapes", u"gates",
                                    u"page",  u"mosaic",   u"push",     u"slide", u"curling", u"flip",   u"swap"};

}  // namespace

// The shuffle in the constructor already comes through here, so a show given no generator gets its
// own at that point and keeps it until SetRandomGenerator replaces it.
TRandomGenerator* TKivSource::Generator() {
  if (!RandomGenerator) RandomGenerator = AllocRandomGenerator(true);
  return RandomGenerator;
}

// The existing RandomOrder is left as it was; the new generator affects later draws and shuffles
// only.
void TKivSource::SetRandomGenerator(TRandomGenerator* AGenerator) {
  TRefObject::Free(RandomGenerator);
  RandomGenerator = AGenerator;
}

void TKivSource::ShuffleRandomOrder() {
  TRandomGenerator* G = Generator();
  const int32_t Count = int32_t(RandomOrder.size());
  for (int32_t I = 0; I + 1 < Count; ++I) {
    const int32_t J = G->Random(Count - I);
    if (J != I) std::swap(RandomOrder[std::size_t(I)], RandomOrder[std::size_t(J)]);
  }
}

// RandomOrder still holds the old indexes afterwards, so a refill has to rebuild it before the
// next pick.
void TKivSource::ClearRandomPool() {
  for (TKivEffect* E : RandomPool) E->Free();
  RandomPool.clear();
}

// A negative Index marks a call that fills the pool: a random entry then gives nil, since it
// cannot pick from the pool being built.
TKivEffect* TKivSource::ReadEffect(TEffectProp* Prop, int32_t Index) {
  const int32_t Std = Prop->GetStdEffectNum();
  switch (Std) {
    case 0:
    case 1:
      return Index < 0 ? nullptr : GetRandomEffNum(Index);
    case 3:
      return nullptr;
    default:
      if (Std >= 2 && Std <= 13) return BuildByName(Prop, StdNames[Std]);
      return FirstCustomVariant(Prop);
  }
}

void TKivSource::ReadGlobalEff() {
  ClearRandomPool();
  GlobalEffectTime = EffectManager->GetTime();
  const int32_t Count = EffectManager->GetCount();
  for (int32_t I = 0; I < Count; ++I) {
    TEffectProp* P = EffectManager->GetEffect(I);
    if (!P || P->GetChecked() == cbs_Unchecked) continue;
    // A custom entry adds one template per checked variant, so three checked variants get three
    // places in the pool, while a standard entry gets one place whatever its variant count.
    if (FoldCase(P->GetEffType()) == u"custom") {
      for (int32_t J = 0; J < P->GetSectionsCount(); ++J)
        if (P->IsBitSetChecked(J) && P->GetSectionRef(J))
          if (TKivEffect* E = CustomEffect(P, J)) RandomPool.push_back(E);
    } else if (TKivEffect* E = ReadEffect(P, -1)) {
      RandomPool.push_back(E);
    }
  }
  // Restarts from the identity so that each index fits the new pool size and occurs once; the
  // swaps of the shuffle keep it so.
  RandomOrder.resize(RandomPool.size());
  for (std::size_t I = 0; I < RandomOrder.size(); ++I) RandomOrder[I] = int32_t(I);
  ShuffleRandomOrder();
}

// Picks a template through RandomOrder, then one of its variants, and returns a copy, because
// KeepVariant clears flags and the template must stay whole for later picks.
TKivEffect* TKivSource::GetRandomEffNum(int32_t Index) {
  if (RandomPool.empty()) return nullptr;
  const int32_t Count = int32_t(RandomPool.size());
  int32_t N;
  if (FixedRandom) {
    // Slide 7 with a pool of 5 takes place 2 of the order on each call, without touching
    // RandomCounter.
    N = int32_t(uint32_t(Index) % uint32_t(Count));
  } else {
    N = int32_t(uint32_t(RandomCounter++) % uint32_t(Count));
    // A new round through the pool starts here, so the order changes between rounds and not within
    // one.
    if (N == 0) ShuffleRandomOrder();
  }
  TKivEffect* T = RandomPool[std::size_t(RandomOrder[std::size_t(N)])];
  const int32_t Variants = std::max(1, T->VariantCount);
  int32_t V;
  if (FixedRandom) {
    V = int32_t(uint32_t(Index ^ RandomSeed) % uint32_t(Variants));
    // The wanted oddness of V flips with each slide index, so neighbouring slides tend to differ.
    // With Parity false, RandomSeed 1, Index 5 and 4 variants, V starts as 4 % 4 = 0; an odd one
    // is wanted, so V becomes 1. Past the last variant it wraps to 0.
    if ((Parity != bool(Index & 1)) != bool(V & 1)) V = V + 1 >= Variants ? 0 : V + 1;
  } else {
    V = Generator()->Random(Variants);
    if (bool(V & 1) != Parity) V = V + 1 >= Variants ? 0 : V + 1;
    Parity = !Parity;
  }
  TKivEffect* E = new TKivEffect(T->Kind);
  E->IntParams = T->IntParams;
  E->FloatParams = T->FloatParams;
  E->Flags = T->Flags;
  E->Name = T->Name;
  E->SetSmooth(T->GetSmooth());
  if (TIniList* S = T->GetSection()) {
    // SetSection takes over a reference and the template keeps its own, so the copy needs one
    // more.
    TRefObject::AddRef(S);
    E->SetSection(S);
  }
  KeepVariant(E, V);
  return E;
}

// V counts set flags from 0 in the order they are stored. Kinds 2, 3 and 9 count pairs of action
// and direction instead: kind 3 with flags {1,1,0,1,1} and V = 2 passes both pairs of the first
// action, then keeps Flags[1] and Flags[3]. Options behind DirEnd stay untouched.
void TKivSource::KeepVariant(TKivEffect* E, int32_t V) {
  std::vector<bool>& F = E->Flags;
  if (E->Kind == 2 || E->Kind == 3 || E->Kind == 9) {
    const std::size_t DirEnd = E->Kind == 2 ? 11 : E->Kind == 3 ? 5 : 10;
    int32_t K = 0;
    std::size_t KeepA = SIZE_MAX, KeepD = SIZE_MAX;
    for (std::size_t A = 0; A < 2 && KeepA == SIZE_MAX; ++A)
      if (A < F.size() && F[A])
        for (std::size_t D = 2; D < DirEnd && D < F.size(); ++D)
          if (F[D] && K++ == V) {
            KeepA = A;
            KeepD = D;
            break;
          }
    for (std::size_t I = 0; I < DirEnd && I < F.size(); ++I) F[I] = F[I] && (I == KeepA || I == KeepD);
    return;
  }
  // Kind 10 stops after its four directions to preserve its two options. Flags {1,0,1,1} with V =
  // 1 become {0,0,1,0}.
  const std::size_t End = E->Kind == 10 ? std::min<std::size_t>(4, F.size()) : F.size();
  int32_t K = 0;
  for (std::size_t I = 0; I < End; ++I)
    if (F[I]) F[I] = K++ == V;
}

// GetEffectTime asks this while the slide times are preloaded, so the random pool must be filled
// before that. The choice by id has to match GetEffParams, or the time line would reserve time for
// a transition that is not drawn.
bool TKivSource::ResolvesToEffect(int32_t Index) {
  TEffectProp* P = Index >= 0 ? EffectManager->GetSlideEffect(0, Index) : nullptr;
  if (!P) return false;
  const String Id = FoldCase(P->GetEffID());
  if (Id == u"default" || Id == u"defowntime") return !RandomPool.empty();
  if (Id == u"quick") return false;
  bool Std = false;
  for (const char16_t* Name : StdNames)
    if (Name[0] && Id == Name) Std = true;
  // A trial build answers the question by the same variant rules as the real one and is freed at
  // once.
  TKivEffect* E = Std ? BuildByName(P, Id) : FirstCustomVariant(P);
  if (!E) return false;
  E->Free();
  return true;
}

TKivEffect* TKivSource::GetEffParams(int32_t Index, double& Time, float& Smooth) {
  Time = 0;
  Smooth = 0;
  if (Index < 0) return nullptr;
  if (Index >= SlidesCount) {
    if (SlidesCount <= 0) return nullptr;
    // Later passes reuse the slide's own index: with 5 slides, index 7 becomes 2, so fixed random
    // picks and mosaic seeds repeat in each pass.
    Index %= SlidesCount;
  }
  TEffectProp* P = EffectManager->GetSlideEffect(0, Index);
  if (!P) return nullptr;
  Time = FloatProp(P, u"time", 0);
  Smooth = float(FloatProp(P, u"smoothline", 0));
  const String Id = FoldCase(P->GetEffID());
  TKivEffect* E = nullptr;
  if (Id == u"default" || Id == u"defowntime") {
    E = GetRandomEffNum(Index);
    // "default" takes the project's global time, while "defowntime" keeps the time read from the
    // slide; both take their edge softness from the picked template.
    if (Id == u"default") Time = GlobalEffectTime;
    Smooth = E ? float(E->GetSmooth()) : 0;
  } else if (Id == u"quick") {
    E = nullptr;
  } else {
    bool Std = false;
    for (const char16_t* Name : StdNames)
      if (Name[0] && Id == Name) Std = true;
    E = Std ? BuildByName(P, Id) : FirstCustomVariant(P);
  }
  if (!E) {
    Time = 0;
    return nullptr;
  }
  if (E->Kind == 6) {
    TRandomGenerator* G = Generator();
    // The seed must be the fourth entry, after columns, rows and appearance. A fixed one is the
    // same at each call for a slide; otherwise two draws of 0 to 4095 combine into 0 to 16777215.
    E->IntParams.push_back(FixedRandom ? Index ^ RandomSeed : 4096 * G->Random(4096) + G->Random(4096));
  }
  // Checked last, so a transition of no length has already used up its random draws by the time it
  // is dropped.
  if (Time == 0) {
    E->Free();
    return nullptr;
  }
  return E;
}
