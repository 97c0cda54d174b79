/*
 * Re-anchors key points by turning each stored time into a moment on the old slide times, scaling
 * it, and looking for an anchor at that moment on the new times. The walk recurses through objects
 * and rewrites their items in place. RecLinkKeypoints runs the same walk with identical old and
 * new times and factor 1.
 */
#include "project/edit/KeyPointRetiming.h"

#include <cmath>

#include "base/CaseFolding.h"
#include "ini/IniFile.h"
#include "project/edit/Slide.h"
#include "project/format/IniQueries.h"
#include "project/format/ValueCodecs.h"

int32_t RoundTimeEven(double Ms) {
  if (std::isnan(Ms)) return 0;
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is checked on the
  // double, because converting an out-of-range value to int32_t is undefined.
  const double R = std::nearbyint(Ms);
  if (R >= double(INT32_MAX)) return INT32_MAX;
  if (R <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(R);
}

namespace {

// Where the anchor of Origin lies on Times.
double KeyPointAnchor(const String& Origin, const TBaseSlideTimes& Times) {
  if (CompareFold(Origin, u"PrevEffectEnd")) return Times.EffectTime;
  if (CompareFold(Origin, u"NextEffectBegin")) return Times.SlideTime;
  if (CompareFold(Origin, u"SlideEnd")) return double(Times.SlideTime) + Times.NextEffectTime;
  return 0;
}

bool KeyPointAt(double V, double Where) { return std::fabs(V - Where) <= 0.00001; }

}  // namespace

void RecCorrectKPOnChangeMode(TIniList* List, const TBaseSlideTimes& OldTimes, const TBaseSlideTimes& NewTimes,
                              double Factor) {
  if (!List) return;
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (!IsIniObjectType(O, u"KeyPoint")) {
      for (const char16_t* Key : {u"DeltaTime1", u"DeltaTime2"}) {
        TIniItem* Item = O->GetIdent(Key);
        Item->SetInt(RoundTimeEven(Factor * Item->ToFloat(0.0)));
      }
      RecCorrectKPOnChangeMode(O, OldTimes, NewTimes, Factor);
      continue;
    }
    const String Anchor = TIniList::GetString(O, u"Origin", u"");
    const double T = TIniItem::ToFloat(O->FindIdent(u"Time"), 0.0) + KeyPointAnchor(Anchor, OldTimes);
    TIniItem* Time = O->GetIdent(u"Time");
    // Zeroed only after T has been read; a key point lying on an anchor keeps this 0.
    Time->SetInt(0);
    const double V = Factor * T;
    // The first match wins: without an outgoing transition the slide's end coincides with
    // NextEffectBegin, which is then chosen. T = 4000 with Factor 1.5 gives V = 6000, so a new
    // slide time of 6000 also yields NextEffectBegin.
    const char16_t* Origin = nullptr;
    if (KeyPointAt(V, NewTimes.EffectTime))
      Origin = u"PrevEffectEnd";
    else if (KeyPointAt(V, NewTimes.SlideTime))
      Origin = u"NextEffectBegin";
    else if (KeyPointAt(V, double(NewTimes.SlideTime) + NewTimes.NextEffectTime))
      Origin = u"SlideEnd";
    if (Origin) {
      O->SetString(u"Origin", Origin);
    } else {
      O->SetString(u"Origin", u"SlideBegin");
      Time->SetInt(RoundTimeEven(V));
    }
  }
}

void RecLinkKeypoints(TSlide* Slide) {
  if (!Slide || Slide->GetScaleMode() != 0 || !Slide->GetStore()) return;
  TBaseSlideTimes Times;
  Times.SlideTime = Slide->Time;
  Times.EffectTime = Slide->EffectDuration();
  // Subtracting the slide's own time leaves just the part beyond it.
  Times.NextEffectTime = Slide->TimeAndNextEffect() - Slide->Time;
  RecCorrectKPOnChangeMode(Slide->NewObjects(), Times, Times, 1.0);
}
