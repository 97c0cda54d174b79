// Evaluation of the animated fields of a property node at a time.
//
// Each group keeps a cursor over the keyframes that carry it; the cursors
// are rebuilt only after a keyframe change and otherwise move incrementally,
// so playing forward costs one step per keyframe passed and nothing here
// allocates.

#include <cmath>

#include "graphics/geometry/Splines.h"
#include "slideshow/animation/ObjectProps.h"

namespace {

// Modifiers apply during evaluation.
constexpr bool MODENABLED = true;

// LastKf of -1 marks a group that no keyframe carries. UpdateCursor then leaves the cursor alone
// and GetValueByGroup returns the field's default.
constexpr TKFGroupInfo ResetCursor{0, -1, 0, 0, 0.0, 0.0};

}  // namespace

// Zeroing AppliedChange makes it differ from a nonzero ChangeCount, so the next SetTime rebuilds
// the cursors it finds cleared here.
void TKivObjectProps::ResetKFGroups() {
  for (TKFGroupInfo& G : Groups) G = ResetCursor;
  AppliedChange = 0;
}

// Reordering comes first because cursors hold keyframe indexes. Raising ChangeCount is what makes
// SetTime re-evaluate, including for a single keyframe, where no cursors are reset.
void TKivObjectProps::UpdateKeyFrames(bool Reorder) {
  if (Reorder) ReorderKeyFrames();
  if (KeyFrames.Count > 1) ResetKFGroups();
  ++KeyFrames.ChangeCount;
}

// Widens both ranges over the lists of all keyframes, so that SetTime visits only the groups and
// fields between the first and last that have a modifier somewhere.
void TKivObjectProps::UpdateModRanges() {
  GroupModRange = NULLRANGE;
  FieldModRange = NULLRANGE;
  for (int32_t I = 0; I < KeyFrames.Count; ++I) {
    ExpandRangeByList(GroupModRange, KeyFrames.Items[size_t(I)]->GroupMods);
    ExpandRangeByList(FieldModRange, KeyFrames.Items[size_t(I)]->FieldMods);
  }
}

// After the last keyframe the values hold still, but modifiers still need a running fraction up to
// the slide end. With the last keyframe at 4000 and the slide end at 5000 this gives 0.001, so
// time 4500 yields Frac 0.5. A span of 0.0001 or less gives 0, avoiding a division by zero.
double TKivObjectProps::TailValue(int32_t Kf) const {
  const double Span = SlideTimes.SlideEndTime - KeyFrames.Items[size_t(Kf)]->Time;
  return Span > 0.0001 ? 1.0 / Span : 0.0;
}

void TKivObjectProps::UpdateCursor(int32_t G, double Tc) {
  TKFGroupInfo& C = Groups[G];
  if (C.LastKf < 0) return;
  TKivKeyFrame* const* K = KeyFrames.Items.data();
  auto Carries = [&](int32_t I) { return InGroupSet(K[I]->Groups, G); };
  auto SpanInv = [&]() {
    const double Span = K[C.ToKf]->Time - K[C.FromKf]->Time;
    return Span > 0.0001 ? 1.0 / Span : 0.0;
  };
  // With carrying keyframes at 0, 1000 and 3000 and a fresh cursor, Tc 1500 moves FromKf to 1 and
  // ToKf to 2, so InvSpan is 1/2000 and Frac 0.25. Going back to Tc 500 gives FromKf 0, ToKf 1 and
  // Frac 0.5. While Tc stays inside the segment, only Frac is recomputed.
  if (C.FirstKf < C.LastKf) {
    if (Tc >= K[C.FromKf]->Time && Tc >= K[C.ToKf]->Time) {
      if (C.ToKf < C.LastKf) {
        C.FromKf = C.ToKf;
        while (C.ToKf < C.LastKf) {
          ++C.ToKf;
          // Keyframes without the group are stepped over. The loop cannot end on one, because
          // LastKf itself carries the group.
          if (!Carries(C.ToKf)) continue;
          if (Tc < K[C.ToKf]->Time) break;
          C.FromKf = C.ToKf;
        }
        C.InvSpan = C.FromKf == C.ToKf ? TailValue(C.LastKf) : SpanInv();
      } else if (C.FromKf != C.ToKf) {
        C.FromKf = C.ToKf;
        C.InvSpan = TailValue(C.LastKf);
      }
    } else if (Tc < K[C.FromKf]->Time) {
      if (C.FromKf > C.FirstKf) {
        C.ToKf = C.FromKf;
        while (C.FromKf > C.FirstKf) {
          --C.FromKf;
          if (!Carries(C.FromKf)) continue;
          if (K[C.FromKf]->Time <= Tc) break;
          C.ToKf = C.FromKf;
        }
        // Both indexes meet at FirstKf when Tc lies before it; the zero factor then keeps Frac at
        // 0 and the first value holds.
        C.InvSpan = C.FromKf < C.ToKf ? SpanInv() : 0.0;
      } else if (C.ToKf != C.FromKf) {
        C.ToKf = C.FromKf;
        C.InvSpan = 0;
      }
    }
    C.Frac = (Tc - K[C.FromKf]->Time) * C.InvSpan;
  } else {
    C.FromKf = C.ToKf = C.FirstKf;
    if (Tc < K[C.FromKf]->Time) {
      C.InvSpan = 0;
      C.Frac = 0;
    } else {
      C.InvSpan = TailValue(C.LastKf);
      C.Frac = (Tc - K[C.FromKf]->Time) * C.InvSpan;
    }
  }
}

float TKivObjectProps::GetValueByGroup(int32_t Field, const TKFGroupInfo& Info) const {
  if (Info.LastKf < 0) return ANIFIELDS[Field].DefValue;
  TKivKeyFrame* const* K = KeyFrames.Items.data();
  const float A = K[Info.FromKf]->GetValueOrDef(Field);
  // Equal indexes mean the time is before the first carrying keyframe, past the last, or there is
  // just one, so its value holds.
  if (Info.FromKf >= Info.ToKf) return A;
  const float B = K[Info.ToKf]->GetValueOrDef(Field);
  const double F = Info.Frac;
  // While the scale changes too, the offset weighted by (scale * S - 1) is interpolated and then
  // divided by the current weight. With S 0.01, scales 200 and 400, offsets 10 and 20, F 0.5 and a
  // current scale of 300, this gives 35 / 2 = 17.5 instead of the linear 15. It reads
  // Values[af_FrameS] as the node holds it at that moment, so the order in which fields are
  // evaluated matters.
  if (Field == af_FrameX || Field == af_FrameY) {
    const float Za = K[Info.FromKf]->GetValueOrDef(af_FrameS);
    const float Zb = K[Info.ToKf]->GetValueOrDef(af_FrameS);
    if (std::fabs(A - B) > 0.0001 && std::fabs(Za - Zb) > 0.0001) {
      const double S = Field == af_FrameX ? FramingScaleX : FramingScaleY;
      const double D = Values[af_FrameS] * S - 1;
      if (D > 0) return float((((Zb * S - 1) * B - (Za * S - 1) * A) * F + (Za * S - 1) * A) / D);
    }
  }
  if (Field == af_PosX || Field == af_PosY) {
    const float Sa = K[Info.FromKf]->Smooth, Sb = K[Info.ToKf]->Smooth;
    if (Sa > 0 || Sb > 0) {
      // At the ends of the keyframe list A or B replaces the missing neighbour. With P 0, A 10, B
      // 20 and Sa 1, the first control value is 10 + 20 / 6, about 13.33.
      const double P = Info.FromKf >= 1 ? K[Info.FromKf - 1]->GetValueOrDef(Field) : A;
      const double N = Info.ToKf < KeyFrames.Count - 1 ? K[Info.ToKf + 1]->GetValueOrDef(Field) : B;
      const double C1 = A + Sa * (B - P) / 6;
      const double C2 = B - Sb * (N - A) / 6;
      return float(CubicSplineOpt(A, float(C1), float(C2), B, F));
    }
  }
  return float(A + (double(B) - A) * F);
}

void TKivObjectProps::SetTime(double T, bool Recursive) {
  Time = T;
  const bool Changed = KeyFrames.ChangeCount != AppliedChange;
  AppliedChange = KeyFrames.ChangeCount;
  if (KeyFrames.Count == 1) {
    TKivKeyFrame* K0 = KeyFrames.Items[0];
    const double T0 = K0->Time;
    const bool Active = MODENABLED && !K0->Mods.empty() && SlideTimes.SlideEndTime - T0 > 0.0001;
    // Without a change or a running modifier the result would be constant, so Values is left as it
    // is.
    if (Active || Changed) {
      Groups[ColorGroup].LastKf = InGroupSet(K0->Groups, ColorGroup) ? 0 : -1;
      if (!Active || T <= T0) {
        for (int32_t I = 0; I < AniFieldCount; ++I) Values[I] = K0->GetValueOrDef(I);
      } else {
        // With the keyframe at 1000 and the slide end at 5000, time 2000 gives 0.25.
        const double F = (T - T0) / (SlideTimes.SlideEndTime - T0);
        for (int32_t G = 0; G < GroupCount; ++G)
          if (InGroupSet(K0->Groups, G)) Groups[G].Frac = F;
        for (int32_t G = 0; G < GroupCount; ++G)
          if (InGroupSet(K0->Groups, G)) TObjectFilter::Exec(ModListGet(K0->GroupMods, G), Groups[G].Frac);
        for (int32_t I = 0; I < AniFieldCount; ++I) {
          float V;
          // GetValue also fills V with the default when it returns false, so V is set in either
          // case.
          if (TKivKeyFrame::GetValue(K0, I, V)) TObjectFilter::ExecFloat(ModListGet(K0->FieldMods, I), V);
          Values[I] = V;
        }
      }
    }
  } else if (KeyFrames.Count > 1) {
    if (Changed) {
      UpdateModRanges();
      for (int32_t G = 0; G < GroupCount; ++G) {
        TKFGroupInfo& C = Groups[G];
        // Collapsing the cursor onto FirstKf gives UpdateCursor a valid start from which it walks
        // forward to the current time.
        C = ResetCursor;
        for (int32_t I = 0; I < KeyFrames.Count; ++I)
          if (InGroupSet(KeyFrames.Items[size_t(I)]->Groups, G)) {
            if (C.LastKf < 0) C.FirstKf = I;
            C.LastKf = I;
          }
        C.FromKf = C.ToKf = C.FirstKf;
      }
    }
    double Tc = T;
    if (Tc > SlideTimes.SlideEndTime) Tc = SlideTimes.SlideEndTime;
    // The negated test also turns a NaN time into 0.
    if (!(Tc >= 0)) Tc = 0;
    for (int32_t G = 0; G < GroupCount; ++G) UpdateCursor(G, Tc);
    // Runs between the cursor update and the interpolation, so whatever a modifier does to Frac
    // reaches the field values. The list used is that of the keyframe where the current segment
    // starts.
    if (MODENABLED)
      for (int32_t G = GroupModRange.First; G < GroupModRange.End && G < GroupCount; ++G)
        TObjectFilter::Exec(ModListGet(KeyFrames.Items[size_t(Groups[G].FromKf)]->GroupMods, G), Groups[G].Frac);
    for (int32_t I = 0; I < AniFieldCount; ++I) Values[I] = GetValueByGroup(I, Groups[ANIFIELDS[I].FieldGroup]);
    if (MODENABLED) {
      // Group modifiers work on the finished values, and field modifiers come last, on top of
      // their result.
      for (int32_t G = GroupModRange.First; G < GroupModRange.End && G < GroupCount; ++G)
        TObjectFilter::ExecGroup(ModListGet(KeyFrames.Items[size_t(Groups[G].FromKf)]->GroupMods, G), G,
                                 Groups[G].Frac);
      for (int32_t I = FieldModRange.First; I < FieldModRange.End && I < AniFieldCount; ++I) {
        const TKFGroupInfo& C = Groups[ANIFIELDS[I].FieldGroup];
        TObjectFilter::ExecFloat(ModListGet(KeyFrames.Items[size_t(C.FromKf)]->FieldMods, I), Values[I]);
      }
    }
  }
  if (Recursive)
    for (int32_t I = 0; I < Children.Count; ++I) Children.Items[size_t(I)]->SetTime(T, true);
}

void TKivObjectProps::SetSlideTimes(const TKivSlideTimes& Times, float Factor, bool AAutoOrigin) {
  SlideTimes = Times;
  AutoOrigin = AAutoOrigin;
  // Factors that are too small, negative or NaN fall back to 1, leaving whole-millisecond times
  // unchanged.
  if (!(Factor >= 0.0001f)) Factor = 1.0f;
  TimeFactor = Factor;
  bool Unordered = false;
  for (int32_t I = 0; I < KeyFrames.Count; ++I) {
    TKivKeyFrame* K = KeyFrames.Items[size_t(I)];
    // Times are scaled in place, so a second call scales the already scaled times again.
    K->Time = std::nearbyint(TimeFactor * K->Time);
    if (I > 0 && K->Time < KeyFrames.Items[size_t(I - 1)]->Time) Unordered = true;
  }
  if (Unordered) ReorderKeyFrames();
  // The cursors' InvSpan values were computed from the old times and slide end.
  ResetKFGroups();
  for (int32_t I = 0; I < Children.Count; ++I) Children.Items[size_t(I)]->SetSlideTimes(Times, Factor, AAutoOrigin);
}
