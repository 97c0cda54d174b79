#pragma once
// The time model of one show, read once from a converted project INI: which
// slide plays when on the endless time line of a repeated show, and how long
// the transition into each slide lasts. Slide index -1 is the lead-in before
// the first slide and every index below it the time before that; indexes at
// or beyond the slide count are later passes through the show.
//
// A show without slides (or one whose pass has no length) has no slide at
// any time: its indexes from 0 upward all lie at time 0 and no search runs
// past them. No lock of its own: one thread at a time.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "slideshow/engine/KivTypes.h"

class TIniFile;
class TIniSection;
class TFileAccessor;
class TKIVEffectManager;
class TEffectProp;
class TRandomGenerator;

struct TSlideInfo {
  TSlideTimes Times;
  String SlideName;
};
using TSlideInfoList = std::vector<TSlideInfo>;

// Start of the lead-in slide -1 and end of every slide before it.
inline constexpr double LeadInStartTime = -1073741823;
// Start of the slides before the lead-in.
inline constexpr double BeforeLeadInStartTime = -2147483647;

class TKivSource : public TRefObject {
public:
  // Reads the show; takes over Ini when OwnsIni (also on failure). The file
  // accessor is borrowed unless the creator sets OwnsFileAccessor. Random
  // transitions draw from AGenerator (taken over) or, without one, from a
  // generator seeded from the clock.
  TKivSource(TFileAccessor* AFileAccessor, TIniFile* AIni, bool AOwnsIni, TRandomGenerator* AGenerator = nullptr);

  TKIVEffectManager* EffectManager = nullptr;  // owned
  TIniFile* Ini = nullptr;
  bool OwnsIni = false;
  TFileAccessor* FileAccessor = nullptr;
  bool OwnsFileAccessor = false;
  TIniSection* MainSection = nullptr;
  TIniSection* TimesSection = nullptr;
  TSlideInfoList Slides;
  int32_t SlidesCount = 0;
  TRepMode RepMode = TRepMode::rm_Repeat;
  double PassDuration = 0;
  // Set by the creator: random transitions then depend only on the slide
  // index (the encoder sets it so every frame of a slide agrees).
  bool FixedRandom = false;
  int32_t RandomSeed = 0;
  bool Parity = false;
  int32_t RandomCounter = 0;
  double GlobalEffectTime = 0;
  std::vector<TKivEffect*> RandomPool;  // owned templates of random transitions
  std::vector<int32_t> RandomOrder;     // a permutation of the pool indexes
  uint32_t HiderColor = 0;
  float UnsharpAmount = 0;
  int32_t MotionBlurFrames = 0;
  int32_t MotionBlurFade = 0;
  bool IsScreenSaver = false;
  bool PauseWhenInactive = true;

  // Times of Index on the endless time line; the pass number, -1 for
  // negative indexes.
  int32_t GetSlideTimesWithRep(int32_t Index, TSlideTimes& Times);
  // The slide index playing at T; at a boundary the earlier slide wins.
  int32_t GetSlideIndex(double T);
  // Which slides are visible at T (rounded to whole milliseconds): the slide
  // playing and, while its transition runs, the next one. Cursor is where the
  // search starts and is left at First, so successive times take few steps.
  void GetVisibleInterval(double T, int32_t& Cursor, int32_t& First, int32_t& Last);
  // Duration of the transition into slide Index; 0 past the last slide of a
  // show that does not repeat.
  double GetEffectTime(int32_t Index);
  // Whether the transition of slide Index (in the show's range) draws
  // anything: one that resolves to no variant (no direction, a dissolve
  // switched off, a random pick from an empty pool) shows the slide without
  // a transition; an id that names no standard transition is a custom one,
  // which draws. Draws no random numbers.
  bool ResolvesToEffect(int32_t Index);
  // The transition into slide Index with its time and edge softness; nil
  // (Time 0) for none. The caller owns the result.
  TKivEffect* GetEffParams(int32_t Index, double& Time, float& Smooth);
  // The transition Prop describes; for a random one (Index >= 0) a choice
  // from the pool. The caller owns the result.
  TKivEffect* ReadEffect(TEffectProp* Prop, int32_t Index);
  // Refills the pool from the checked effects of the project and shuffles
  // its order.
  void ReadGlobalEff();
  // A copy of a pool template reduced to one variant; nil for an empty pool.
  TKivEffect* GetRandomEffNum(int32_t Index);
  // Takes over AGenerator (may be nil: a clock-seeded one is made on use).
  void SetRandomGenerator(TRandomGenerator* AGenerator);

  // Whether the slide stops the show at its end ("pause", "loop"); Value is
  // the loop length for "loop", else 0.
  bool IsSlideRepStop(int32_t Index, double& Value);
  // Whether a program is named to run at the end of the slide. Only read,
  // never started here.
  bool IsItemRunAction(int32_t Index, String& FileName);

protected:
  void Dispose() override;

private:
  TRandomGenerator* RandomGenerator = nullptr;  // owned

  void PreloadTimes();
  TRandomGenerator* Generator();
  void ShuffleRandomOrder();
  void ClearRandomPool();
  // Clears every flag of E but those of variant V.
  static void KeepVariant(TKivEffect* E, int32_t V);
  String ReadSlideName(int32_t Index);
};
