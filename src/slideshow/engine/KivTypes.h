#pragma once
// The small shared types of the show engine: the time record of one slide, one
// resolved slide transition, the transition holder of a produced slide and the
// show clock. All show times are milliseconds from the start of the show.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "gpu/compositor/TransitionFilters.h"

class TIniList;

struct TSlideTimes {
  double StartTime = 0;       // the slide and its incoming transition begin
  double EndTime = 0;         // the next slide begins
  double EffectTime = 0;      // duration of this slide's incoming transition
  double NextEffectTime = 0;  // duration of the next slide's incoming transition

  // The moment the incoming transition is over.
  double EffectEndTime() const { return StartTime + EffectTime; }
  // The last moment at which the slide is visible at all.
  double FullEndTime() const { return EndTime + NextEffectTime; }
};

// Shifts a time of a repeated slide (or a playlist time) by Delta.
inline void IncTime(double& T, double Delta) { T += Delta; }

// What a show does after its last slide.
enum class TRepMode : int32_t { rm_Repeat = 0, rm_Exit = 1, rm_Stop = 2 };

// One resolved transition with its options. Kinds 1..12; the layout of the
// arrays per kind is what the show source fills and the draw-filter factory
// reads (for example kind 6, mosaic: IntParams columns, rows, appearance and
// the random seed added when the transition is resolved for a slide).
class TKivEffect : public TRefObject {
public:
  explicit TKivEffect(int32_t AKind) : Kind(AKind) {}

  // Below 0.1 the edge is taken as hard (0.001); other values stay as given.
  void SetSmooth(double Value) { Smooth = Value < 0.1 ? 0.001 : Value; }
  double GetSmooth() const { return Smooth; }
  // Takes over ASection (a reference), releasing the one held before.
  void SetSection(TIniList* ASection);
  TIniList* GetSection() const { return Section; }

  int32_t Kind;
  int32_t VariantCount = 0;  // 0 makes the filter builder discard the effect
  std::vector<int32_t> IntParams;
  std::vector<float> FloatParams;
  std::vector<bool> Flags;
  String Name;  // empty for every effect the show source builds

protected:
  void Dispose() override;

private:
  double Smooth = 0.001;
  TIniList* Section = nullptr;  // the custom transition's own slide (kind 12)
};

// The transition into one produced slide (TKivFilter) is the compositor's,
// which draws it; its Effect is a TKivEffect.
inline TKivEffect* GetKivEffect(const TKivFilter* Filter) {
  return Filter ? static_cast<TKivEffect*>(Filter->Effect) : nullptr;
}

// The show clock as its readers see it. References are counted through the
// object root.
class ITiming : public TRefObject {
public:
  virtual double GetTime() const = 0;
};

// The clock the owner of a show (the encoder's frame loop, the preview engine)
// writes; slide containers and the slide producer read it.
class TTiming : public ITiming {
public:
  double GetTime() const override { return Time; }
  double Time = 0;
};
