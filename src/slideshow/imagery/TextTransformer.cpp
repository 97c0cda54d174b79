/*
 * Animates text glyph by glyph, with an effect that brings glyphs in (index 0) and one that takes
 * them out (index 1). The constructor reads both effects from JSON, each as an animator and a
 * chain of rules. After the glyphs are added, Finish sends each effect's time span down its chain,
 * where line, word and glyph rules cut it into smaller spans until every glyph has its own.
 * SetTime then turns a moment into each glyph's progress and stores the resulting draw parameters
 * in Params, which runs parallel to Items.
 */
#include "slideshow/imagery/TextTransformer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "graphics/images/BitmapStore.h"
#include "base/UTF8.h"
#include "ini/JSON.h"
#include "ini/JSONParser.h"

namespace {

// A finite number at Path, else Default (missing) or 0 (not finite).
double TtNum(TJSONItem* Json, std::string_view Path, double Default) {
  // Strings are converted too, and one that is not a number counts as missing; booleans give 1 or
  // 0, and objects or arrays give Default.
  TJSONItem* I = Json ? Json->Find(Path) : nullptr;
  if (!I) return Default;
  const TJSONItemTip Tip = I->GetTip();
  if (Tip != jit_Int && Tip != jit_Float && Tip != jit_String && Tip != jit_Bool) return Default;
  if (Tip == jit_Bool) return I->ToBool(false) ? 1 : 0;
  const double V = I->ToFloat(std::numeric_limits<double>::quiet_NaN());
  if (std::isnan(V) && Tip == jit_String) return Default;
  return std::isfinite(V) ? V : 0;
}

int32_t TtInt(TJSONItem* Json, std::string_view Path, int32_t Default) {
  const double V = TtNum(Json, Path, Default);
  // Clamping comes before the cast, because converting a double outside the int32_t range is
  // undefined. 2.9 gives 2 and 1e12 gives 2147483647.
  return int32_t(std::clamp(std::trunc(V), -2147483648.0, 2147483647.0));
}

std::string TtStr(TJSONItem* Json, std::string_view Path) {
  TJSONItem* I = Json ? Json->Find(Path) : nullptr;
  return I && I->GetTip() == jit_String ? std::string(I->Value.View()) : std::string();
}

// The number of different time slots N units need under D. Orders that work from or to the centre
// move two units at once, so 5 units need 3 slots; the default case moves all units together in
// one.
int32_t OrderSize(TAnimateDir D, int32_t N) {
  switch (D) {
    case ad_First2Last:
    case ad_Last2First: return N;
    case ad_Center2Sides:
    case ad_Sides2Cener: return (N + 1) / 2;
    default: return std::min(N, 1);
  }
}

// The slot of unit K, from 0 to OrderSize - 1. From the centre, 5 units get 2 1 0 1 2 and 4 units
// get 1 0 0 1; towards the centre the numbers are reversed, so 4 units get 0 1 1 0.
int32_t OrderIndex(TAnimateDir D, int32_t K, int32_t N) {
  switch (D) {
    case ad_First2Last: return K;
    case ad_Last2First: return N - K - 1;
    case ad_Center2Sides:
    case ad_Sides2Cener: {
      int32_t Dist;
      if (N % 2 == 0) {
        Dist = K - N / 2;
        if (Dist < 0) Dist = -(Dist + 1);
      } else {
        Dist = std::abs(N / 2 - K);
      }
      return D == ad_Center2Sides ? Dist : (N + 1) / 2 - Dist - 1;
    }
    default: return 0;
  }
}

// The length of one unit's animation out of L. With Time 1 and 4 slots it is L / 4 and the units
// follow one another without overlap; with Time 2 it is L / 2 and they overlap. It never exceeds
// L, and the small floor keeps the span longer than zero when Time is 0.
double AniTime(const TAnimateOrderParams& O, double L, int32_t S) {
  if (S <= 0) return 1e-6;
  const float R = O.Time / float(S);
  const double A = R > 1 ? L : double(R) * L;
  return std::max(A, 1e-6);
}

// Spreads S spans of length A evenly, the first starting with TR and the last ending with it. For
// 0 to 1 with S 3 and A 0.5 the starts are 0, 0.25 and 0.5. A single slot takes all of TR and
// ignores A, which also avoids dividing by zero.
TTimeRange SubRange(const TTimeRange& TR, int32_t I, int32_t S, double A) {
  if (S < 2) return TR;
  const double Start = TR.Start + I * (TR.Len() - A) / (S - 1);
  return {Start, Start + A};
}

}  // namespace

// ---- Small records ---------------------------------------------------------------------

TTimeRange TTimeRange::GetSubRange(int32_t I, int32_t N) const {
  if (N < 1) return *this;
  const double L = Len() / N;
  return {Start + I * L, Start + (I + 1) * L};
}

String TTimeRange::ToString() const { return FloatToStr(Start, 2) + u":" + FloatToStr(Finish, 2); }

void TTimeRangeEx::Init(double AStart, double AFinish) {
  Start = AStart;
  Finish = AFinish;
  // The slope that turns a time into progress; 0 for an empty or reversed range, where the
  // division would fail.
  K = AFinish > AStart ? 1 / (AFinish - AStart) : 0;
}

void TGlyphRangeList::NeedRange(int32_t I) {
  if (I < 0) return;
  // Items may grow beyond what is used, with a minimum of 4 for index 0, whose double is still 0;
  // Count tells how many units there are.
  if (size_t(I) >= Items.size()) Items.resize(std::max<size_t>(size_t(I) * 2, 4));
  Count = std::max(Count, I + 1);
}

void TGlyphRangeList::AddGlyph(int32_t I, int32_t Glyph) {
  if (I < 0) return;
  NeedRange(I);
  TRange& R = Items[size_t(I)];
  if (R.Count == 0) {
    R = {Glyph, 1};
  } else {
    // The range becomes the smallest one covering the old glyphs and the new. Adding glyph 6 to
    // {3, 2} gives {3, 4}, glyph 5 included, so the glyphs of a unit should be added next to each
    // other.
    const int32_t Lo = std::min(R.Start, Glyph), Hi = std::max(R.Start + R.Count, Glyph + 1);
    R = {Lo, Hi - Lo};
  }
}

String Range2Name(TRangeType T) {
  switch (T) {
    case rt_Glyph: return u"Glyph";
    case rt_Word: return u"Word";
    case rt_Line: return u"Line";
    default: return u"unknown";
  }
}

String InOut2Prefix(bool In) { return In ? u"in" : u"out"; }

const char* RangeType2JsonPath(TRangeType T) {
  static const char* const Paths[3] = {"gl", "wd", "ln"};
  return T <= rt_Line ? Paths[T] : "";
}

TFloatSize ImageFloatSize(TImage* Image) {
  return Image ? TFloatSize{float(Image->Width()), float(Image->Height())} : TFloatSize{};
}

// ---- Rules ---------------------------------------------------------------------------------

TAnimateRule::TAnimateRule(TTextTransformer* ATransformer, bool FromIn, bool AMirror, TRangeType ARangeType,
                           TJSONItem* Json)
    : Transformer(ATransformer), RangeType(ARangeType), Mirror(AMirror) {
  const std::string Prefix = FromIn ? "in" : "out";
  const int32_t Ord = TtInt(Json, Prefix + ".ord", 0);
  // Ord is a set of three bits, one per range type; a value outside 0 to 7 turns off every rule of
  // the effect.
  Enabled = Ord >= 0 && Ord < 8 && (Ord & GetRangeMask(ARangeType)) != 0;
  JSON = Json ? Json->Find(Prefix + "." + RangeType2JsonPath(ARangeType)) : nullptr;
  if (!Enabled) return;
  GroupCount = std::max(TtInt(JSON, "gcnt", 1), 1);
  SplitType = ARangeType;
  if (GroupCount >= 2) {
    const int32_t Split = TtInt(JSON, "split", 0) & 0xFF;
    // The split unit is never finer than the rule's own unit: a word rule can split by words or
    // lines, not by glyphs. With fewer than two groups it stays the rule's own type.
    SplitType = TRangeType(std::max<int32_t>(ARangeType, std::min(Split, int32_t(rt_Line))));
  }
}

void TAnimateRule::Dispose() {
  TRefObject::Free(std::exchange(Next, nullptr));
  TRefObject::Dispose();
}

void TAnimateRule::Prepare(int32_t Glyphs) {
  // More groups than glyphs never hold a glyph.
  Groups = std::clamp(GroupCount, 1, std::max(Glyphs, 1));
  Orders.assign(size_t(Groups), {});
  for (int32_t G = 0; G < Groups; ++G) {
    const std::string Key = "g" + std::to_string(G + 1);
    TJSONItem* O = JSON ? JSON->Find(Key) : nullptr;
    // A missing group reads as direction 0 and time 0. An unknown direction becomes 4, which
    // OrderSize and OrderIndex treat as all units together. The time is stored as a factor, so 150
    // percent becomes 1.5.
    int32_t Dir = TtInt(O, "dir", 0);
    if (Dir < 0 || Dir > 4) Dir = 4;
    if (Mirror && Dir < 4) Dir ^= 1;  // 0 and 1, 2 and 3 exchange
    Orders[size_t(G)] = {TAnimateDir(Dir), float(TtNum(O, "time", 0) / 100)};
  }
  if (Next) Next->Prepare(Glyphs);
}

TAnimateOrderParams TAnimateRule::GetOrder(int32_t G) const {
  return G >= 0 && size_t(G) < Orders.size() ? Orders[size_t(G)] : TAnimateOrderParams{};
}

// Divides TR among the units inside Range and hands each part to Proc, which is the next finer
// rule or the transformer itself. Prepare must have run for the current glyph count, since it sets
// Groups and Orders.
void TAnimateRule::SetRangeTime(const TRange& Range, const TTimeRange& TR, int32_t Index) {
  if (Range.Count <= 0 || !Proc) return;
  TTextTransformer* T = Transformer;
  const int32_t Last = Range.Start + Range.Count - 1;
  if (SplitType == RangeType) {
    const int32_t First = T->UnitOf(RangeType, Range.Start);
    const int32_t N = T->UnitOf(RangeType, Last) - First + 1;
    if (N <= 0) return;
    const int32_t G = std::min(Groups, N);
    // Units are dealt to the groups in turn, and all groups run at once over TR. With 5 units and
    // 2 groups, units 0, 2, 4 and 1, 3 form the groups; M is 3, the size of the larger one, and
    // both use it for their timing. Unit numbers that no glyph carries still take up a slot.
    const int32_t M = (N - 1) / G + 1;
    for (int32_t Gi = 0; Gi < G; ++Gi) {
      const TAnimateOrderParams O = GetOrder(Gi);
      const int32_t S = OrderSize(O.Dir, M);
      const double A = AniTime(O, TR.Len(), S);
      int32_t K = 0;
      for (int32_t U = Gi; U < N; U += G, ++K)
        Proc(T->GetGlyphRange(RangeType, First + U), SubRange(TR, OrderIndex(O.Dir, K, M), S, A), Index);
    }
    return;
  }
  const int32_t FirstSplit = T->UnitOf(SplitType, Range.Start);
  const int32_t Splits = T->UnitOf(SplitType, Last) - FirstSplit + 1;
  if (Splits <= 0) return;
  const int32_t G = std::min(Groups, Splits);
  for (int32_t Gi = 0; Gi < G; ++Gi) {
    const TAnimateOrderParams O = GetOrder(int32_t((int64_t(FirstSplit) + Gi) % Groups));
    for (int32_t Su = Gi; Su < Splits; Su += G) {
      // The split unit's glyphs inside the range form one part over all of TR.
      const TRange SR = T->GetGlyphRange(SplitType, FirstSplit + Su);
      const int32_t Lo = std::max(SR.Start, Range.Start), Hi = std::min(SR.Start + SR.Count, Last + 1);
      if (Hi <= Lo) continue;
      const int32_t First = T->UnitOf(RangeType, Lo);
      const int32_t N = T->UnitOf(RangeType, Hi - 1) - First + 1;
      if (N <= 0) continue;
      const int32_t S = OrderSize(O.Dir, N);
      const double A = AniTime(O, TR.Len(), S);
      for (int32_t K = 0; K < N; ++K)
        Proc(T->GetGlyphRange(RangeType, First + K), SubRange(TR, OrderIndex(O.Dir, K, N), S, A), Index);
    }
  }
}

TJSONItem* TAnimateRule::GetJSON() const {
  TJSONObject* R = JSONObject();
  R->SetValue("gcnt", JSONInt(GroupCount));
  if (SplitType != RangeType) R->SetValue("split", JSONInt(SplitType));
  // Orders is filled by Prepare, so before the first Finish no group is written.
  for (size_t G = 0; G < Orders.size(); ++G) {
    TJSONItem* O = R->GetObject("g" + std::to_string(G + 1));
    // Mirrored orders are written as they were read.
    int32_t Dir = Orders[G].Dir;
    if (Mirror && Dir < 4) Dir ^= 1;
    O->SetValue("dir", JSONInt(Dir));
    O->SetValue("time", JSONInt(int32_t(std::lround(double(Orders[G].Time) * 100))));
  }
  return R;
}

// ---- Effects -----------------------------------------------------------------------------------

void TEffectParams::Clear() {
  TRefObject::Free(std::exchange(Rules, nullptr));
  TRefObject::Free(std::exchange(Animator, nullptr));
  SetRangeTime = nullptr;
  Kind = 0;
  StyleIndex = -1;
  OutForward = false;
  Duration = 0;
}

void TEffectParams::ReadEffectParams(TTextTransformer* Transformer, TJSONItem* Json, int32_t Index) {
  Clear();
  Kind = Index;
  if (!Transformer->IsEffEnbl(Index)) return;
  int32_t Source = Index;
  bool Reversed = false, Mirror = false;
  // The out effect can borrow the in effect's settings: ".rev" mirrors the order of the units,
  // ".eq" keeps the order and plays the glyph animation reversed. Otherwise it uses its own,
  // reversed unless "glrev" is set. The duration comes from the effect's own section in each case.
  if (Index == 1) {
    const std::string Style = TtStr(Json, "out.effstl");
    if (Style == ".rev") {
      Source = 0;
      Mirror = true;
    } else if (Style == ".eq") {
      Source = 0;
      Reversed = true;
    } else {
      Reversed = TtNum(Json, "out.glrev", 0) == 0;
    }
    if (Source == 0 && !Transformer->IsEffEnbl(0)) return;
  }
  const std::string Own = Index == 0 ? "in" : "out";
  const double Dur = TtNum(Json, Own + ".dur", 0);
  if (!(Dur > 0)) return;
  Duration = Dur / 100;

  const std::string Src = Source == 0 ? "in" : "out";
  const std::string Style = TtStr(Json, Src + ".glstl");
  TRef<TJSONItem> GA;
  if (!Style.empty()) GA = TRef<TJSONItem>::Adopt(GetGlyphAnimationEx(Style, Reversed, StyleIndex));
  if (!GA) {
    // Index -1 marks an animation that has no named style; GetJSON then writes the animation
    // itself under "ga".
    StyleIndex = -1;
    if (TJSONItem* Own = Json ? Json->Find(Src + ".ga") : nullptr) GA = TRef<TJSONItem>::Share(Own);
  }
  Animator = new TGlyphAnimator(GA.Get());
  Animator->Kind = Kind;
  Animator->Reversed = Reversed;
  OutForward = Kind == 1 && !Reversed;

  SetRangeTime = [Transformer](const TRange& R, const TTimeRange& TR, int32_t I) {
    Transformer->SetGlyphTimeRange(R, TR, I);
  };
  // Each new rule calls what stood in SetRangeTime before it and then takes its place, so the
  // order of this loop matters: the line rule, made last, is called first and passes its parts to
  // words and then glyphs. The lambdas hold plain pointers to rules that the Rules chain owns, so
  // both must be cleared together.
  for (TRangeType T : {rt_Glyph, rt_Word, rt_Line}) {
    auto* Rule = new TAnimateRule(Transformer, Source == 0, Mirror, T, Json);
    if (!Rule->Enabled) {
      TRefObject::Free(Rule);
      continue;
    }
    Rule->Proc = SetRangeTime;
    Rule->Next = Rules;
    Rules = Rule;
    SetRangeTime = [Rule](const TRange& R, const TTimeRange& TR, int32_t I) { Rule->SetRangeTime(R, TR, I); };
  }
}

TJSONItem* TEffectParams::GetJSON() const {
  TJSONObject* R = JSONObject();
  R->SetValue("dur", JSONFloat(Duration * 100, 8));
  R->SetValue("glstl", JSONString(StyleIndex >= 0 && StyleIndex < 10 ? UTF8ToWideString(BUILDINGLYPHSTYLES[StyleIndex])
                                                                   : String()));
  if (Kind == 1 && OutForward) R->SetValue("glrev", JSONInt(1));
  int32_t Ord = 0;
  for (TAnimateRule* Rule = Rules; Rule; Rule = Rule->Next) {
    Ord |= GetRangeMask(Rule->RangeType);
    R->SetValue(RangeType2JsonPath(Rule->RangeType), Rule->GetJSON());
  }
  R->SetValue("ord", JSONInt(Ord));
  if (StyleIndex < 0 && Animator) R->SetValue("ga", Animator->GetJSON());
  return R;
}

// ---- Glyphs ------------------------------------------------------------------------------

void TGlyphTransform::SetGlyphTimeRange(double Start, double Finish, int32_t EffIndex) {
  TimeRanges[EffIndex].Init(Start, Finish);
  // Without a range the effect is put in its resting state: 1 for in, fully arrived, and 0 for
  // out, not yet leaving. With a range, -1 is a progress that SetGlyphTime cannot compute, so the
  // first time set always counts as a change.
  PropTime[EffIndex] = TimeRanges[EffIndex].IsEmpty() ? 1 - EffIndex : -1;
  if (Owner) TGlyphAnimator::SetDefParams(Owner->Params[size_t(Index)], Pos, 0);
}

TGlyphAnimator* TGlyphTransform::GetAnimator(int32_t EffIndex) {
  if (!Animators[EffIndex] && Owner) {
    Animators[EffIndex] = Owner->Effects[EffIndex].Animator;
    // An out effect without an animator of its own uses the one of the in effect.
    if (!Animators[EffIndex] && EffIndex == 1) Animators[1] = Owner->Effects[0].Animator;
  }
  return Animators[EffIndex];
}

void TGlyphTransform::UpdateParams() {
  TGlyphDrawParams& P = Owner->Params[size_t(Index)];
  double Share = 0;
  int32_t Eff = 0;
  // The glyph is shown by the smaller of in progress and what remains of out, and that effect
  // supplies the animator. With in at 1 and out at 0.25 the share is 0.75 from effect 1. An in
  // progress of 0 or -1, or an out progress of 1, hides the glyph.
  if (PropTime[0] > 0 && PropTime[1] < 1) {
    Share = PropTime[0];
    if (1 - PropTime[1] < Share) {
      Share = 1 - PropTime[1];
      Eff = 1;
    }
  }
  if (Share <= 0) return TGlyphAnimator::SetDefParams(P, Pos, 0);
  if (Share >= 1) return TGlyphAnimator::SetDefParams(P, Pos, 1);
  TGlyphAnimator* A = GetAnimator(Eff);
  if (!A) return TGlyphAnimator::SetDefParams(P, Pos, float(Share));
  // One animator serves many glyphs and holds the time as state, so it must be set right before
  // the parameters are read.
  A->SetTime(Share);
  A->GetGlyphParams(P, Pos, Size);
}

void TGlyphTransform::SetGlyphTime(double T) {
  bool Changed = false;
  for (int32_t I = 0; I < 2; ++I) {
    const TTimeRangeEx& R = TimeRanges[I];
    if (R.IsEmpty()) continue;
    // Progress stays 0 before the range and 1 after it, so in most steps only the glyphs inside
    // their range change and are computed again.
    const double P = T <= R.Start ? 0 : T >= R.Finish ? 1 : (T - R.Start) * R.K;
    if (P != PropTime[I]) Changed = true;
    PropTime[I] = P;
  }
  if (Changed && Owner) UpdateParams();
}

TGlyphDrawParams TGlyphTransform::GetParams() const {
  if (Owner) return Owner->Params[size_t(Index)];
  TGlyphDrawParams P;
  TGlyphAnimator::SetDefParams(P, Pos, 1);
  return P;
}

float TGlyphTransform::GetOpacity() const { return Owner ? Owner->Params[size_t(Index)].Opacity : 0; }
TGlyphTransform* TGlyphTransform::Prev() const { return Owner ? Owner->GetItem(Index - 1) : nullptr; }
TGlyphTransform* TGlyphTransform::Next() const { return Owner ? Owner->GetItem(Index + 1) : nullptr; }

// ---- The transformer ---------------------------------------------------------------------

TTextTransformer::TTextTransformer(TJSONItem* AJson) : JSON(AJson) {
  if (!JSON) JSON = ParseJSONStr(DEFTEXTANIMATION);
  Mode = TtInt(JSON, "mod", 0);
  Effects[0].ReadEffectParams(this, JSON, 0);
  Effects[1].ReadEffectParams(this, JSON, 1);
  TimeRange.Init(0, 1);
}

void TTextTransformer::Dispose() {
  Clear();
  TRefObject::Free(std::exchange(JSON, nullptr));
  TRefObject::Dispose();
}

// The effects go too, and only the constructor reads them, so glyphs added after a Clear are not
// animated unless ReadEffectParams is called again.
void TTextTransformer::Clear() {
  for (TGlyphTransform*& G : Items) TRefObject::Free(std::exchange(G, nullptr));
  Items.clear();
  Params.clear();
  LineRanges = {};
  WordRanges = {};
  for (TEffectParams& E : Effects) E.Clear();
  Count = 0;
}

TGlyphTransform* TTextTransformer::AddItem(const TPoint& Pos, const TFloatSize& Size, int32_t Line, int32_t Word) {
  if (size_t(Count) == Items.capacity()) {
    Items.reserve(std::max<size_t>(size_t(Count) * 2, 16));
    Params.reserve(Items.capacity());
  }
  auto* G = new TGlyphTransform();
  G->Owner = this;
  G->Index = Count;
  G->Size = Size;
  G->Pos = Pos;
  G->Word = std::max(Word, 0);
  G->Line = std::max(Line, 0);
  TGlyphTransform* P = Count > 0 ? Items[size_t(Count - 1)] : nullptr;
  // Numbering looks only at the glyph added just before, so glyphs must arrive in text order; a
  // word or line that is resumed later starts again at 0.
  G->GlyphInWord = P && P->Word == G->Word ? P->GlyphInWord + 1 : 0;
  G->GlyphInLine = P && P->Line == G->Line ? P->GlyphInLine + 1 : 0;
  Items.push_back(G);
  Params.push_back({});
  TGlyphAnimator::SetDefParams(Params.back(), Pos, 1);
  ++Count;
  // The following glyphs of the same line are numbered on.
  for (int32_t I = G->Index + 1; I < Count && Items[size_t(I)]->Line == G->Line; ++I)
    Items[size_t(I)]->GlyphInLine = Items[size_t(I - 1)]->GlyphInLine + 1;
  LineRanges.AddGlyph(G->Line, G->Index);
  WordRanges.AddGlyph(G->Word, G->Index);
  return G;
}

TRange TTextTransformer::GetGlyphRange(TRangeType Type, int32_t N) const {
  switch (Type) {
    case rt_Word: return WordRanges.Get(N);
    case rt_Line: return LineRanges.Get(N);
    default: return N >= 0 && N < Count ? TRange{N, 1} : TRange{};
  }
}

int32_t TTextTransformer::UnitOf(TRangeType Type, int32_t Glyph) const {
  const TGlyphTransform* G = GetItem(Glyph);
  if (!G) return 0;
  return Type == rt_Word ? G->Word : Type == rt_Line ? G->Line : Glyph;
}

// The end of every rule chain; the range is cut to the existing glyphs.
void TTextTransformer::SetGlyphTimeRange(const TRange& Range, const TTimeRange& TR, int32_t Index) {
  for (int32_t I = std::max(Range.Start, 0); I < std::min(Range.Start + Range.Count, Count); ++I)
    Items[size_t(I)]->SetGlyphTimeRange(TR.Start, TR.Finish, Index);
}

void TTextTransformer::UpdateGlyphsRanges() {
  if (Count == 0) return;
  const TTimeRange W{TimeRange.Start, TimeRange.Finish};
  const TRange All{0, Count};
  for (int32_t E = 0; E < 2; ++E) {
    TEffectParams& Eff = Effects[E];
    // Groups and orders depend on the glyph count, so all rules are prepared before any time is
    // handed out.
    for (TAnimateRule* R = Eff.Rules; R; R = R->Next) R->Prepare(Count);
    if (Eff.SetRangeTime && Eff.Duration > 0) {
      // The in effect starts with the time range and the out effect ends with it. Over 0 to 1,
      // durations of 0.3 and 0.2 give 0 to 0.3 and 0.8 to 1.
      const TTimeRange TR = E == 0 ? TTimeRange{W.Start, W.Start + Eff.Duration * W.Len()}
                                   : TTimeRange{W.Finish - Eff.Duration * W.Len(), W.Finish};
      Eff.SetRangeTime(All, TR, E);
    } else {
      for (TGlyphTransform* G : Items) G->SetGlyphTimeRange(0, 0, E);
    }
  }
}

// Call it after the last AddItem and before SetTime; glyphs added later have no times from the
// rules until it runs again.
void TTextTransformer::Finish() {
  UpdateGlyphsRanges();
  // Every glyph shows what the current progress gives, so that one whose two
  // effects are off rests fully visible; the next time set is computed anew.
  for (TGlyphTransform* G : Items) G->UpdateParams();
  // NaN equals nothing, so the next SetTime cannot return early, even for the time that was set
  // before.
  CurTime = std::numeric_limits<double>::quiet_NaN();
}

void TTextTransformer::SetTime(double T) {
  T = std::clamp(T, TimeRange.Start, TimeRange.Finish);
  if (T == CurTime) return;
  CurTime = T;
  for (TGlyphTransform* G : Items) G->SetGlyphTime(T);
}

// ---- Making transformers ----------------------------------------------------------------

void ScaleEffTimes(TJSONItem* Json, double Factor) {
  // The negated comparison also turns away a factor that is NaN.
  if (!Json || !(Factor > 0) || Factor == 1 || !std::isfinite(Factor)) return;
  for (const char* Path : {"in.dur", "out.dur"}) {
    const double D = TtNum(Json, Path, 0);
    if (D > 0) Json->SetValue(Path, JSONFloat(D * Factor, 8));
  }
}

TTextTransformer* AllocTextTransformerEx(const std::string& Json, double Factor) {
  TJSONItem* J = Json.empty() ? nullptr : ParseJSONStr(Json);
  if (!J) J = ParseJSONStr(DEFTEXTANIMATION);
  // The constructor reads the durations at once, so they must be scaled before it; the transformer
  // then owns J and frees it.
  ScaleEffTimes(J, Factor);
  return new TTextTransformer(J);
}

TTextTransformer* AllocTextTransformer(const std::string& Json) { return AllocTextTransformerEx(Json, 1); }
