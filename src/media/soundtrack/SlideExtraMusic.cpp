/*
 * Collects the sounds heard during one slide into a list of extra items, in one or two walks over
 * the project's objects. The first walk covers the slide itself, the second the source sections of
 * a custom transition. Both share one TWalk, so a clip taken in the first is not taken again in
 * the second. Each walk gets a window in milliseconds, which bounds sounds that belong to no
 * shared clip.
 */
#include "media/soundtrack/SlideExtraMusic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/BasicTypes.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/virtual/PathModifiers.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/model/MediaQueries.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectProp.h"

namespace {

struct TWalk {
  TExtraMusicItems& Items;
  TIniFile* Ini;
  double SlideStart;
  std::vector<String> Taken;
};

void WalkSounds(TWalk& W, TIniList* List, double Window) {
  TIniList* Clips = W.Ini->FindSection(u"Tracks");
  WalkIniObjects(List, true, [&](TIniObject* O) {
    if (!IsIniObjectType(O, u"Video") && !IsIniObjectType(O, u"Audio")) return false;
    const String GUID = TIniItem::GetValue(O->FindIdent(u"ClipGUID"));
    TIniList* Clip = GUID.empty() ? nullptr : FindVideoClipByGUID(Clips, GUID);
    // With a shared clip found, every setting below comes from the clip; an unknown GUID falls
    // back to the object's own values.
    TIniList* V = Clip ? Clip : O;
    auto Num = [&](const String& K, double D) { return TIniItem::ToFloat(V->FindIdent(K), D); };
    if (TIniItem::ToBool(V->FindIdent(u"Mute"), false) || Num(u"FPSMultiplier", 1.0) != 1.0 ||
        TIniItem::ToBool(V->FindIdent(u"UseSpeeds"), false))
      return false;
    const double StartKIV = Num(u"StartKIVTime", 0), Duration = Num(u"Duration", 0);
    TExtraMusicItem E;
    E.TimeLine = int32_t(std::nearbyint(StartKIV));
    E.BeginTime = int32_t(std::nearbyint(Num(u"StartVideoTime", 0)));
    if (Clip) {
      if (W.SlideStart > FindStartTimeOfFirstSlideWhereClipGUIDIsIsed(W.Ini, GUID)) return false;
      if (std::find(W.Taken.begin(), W.Taken.end(), GUID) != W.Taken.end()) return false;
      E.Duration = int32_t(std::nearbyint(Duration));
    } else {
      // Cut to what is left of the window: start 2000, duration 4000 in a window of 5000 gives
      // 3000. A shared clip keeps its full duration, as it may run on over later slides.
      E.Duration = int32_t(std::nearbyint(std::min(Window - StartKIV, Duration)));
    }
    E.FileName = TIniItem::GetValue(V->FindIdent(u"FileName"));
    if (FileExistsEx(E.FileName)) E.FileName = FilePathModifier(E.FileName);
    E.Volume = float(TIniItem::ToInt(V->FindIdent(u"Volume"), 100) * 0.01);
    E.Reverse = TIniItem::ToBool(V->FindIdent(u"Reverse"), false);
    if (E.Volume == 0 || WideLowerCase(ExtractFileExt(E.FileName)) == u".gif") return false;
    // The prefix goes on last, so it stands in front of the path already modified above.
    if (TIniItem::ToBool(V->FindIdent(u"LoadFromDisk"), false)) E.FileName = DirectLoadPrefix + E.FileName;
    W.Items.push_back(E);
    if (Clip) W.Taken.push_back(GUID);
    return false;
  });
}

}  // namespace

void Slide2ExtraMusic_(TExtraMusicItems& Items, TIniFile* Ini, TKIVEffectManager* EffectManager, TIniList* Slide,
                       int32_t Track, int32_t SlideNumber) {
  Items.clear();
  if (!Ini || !Slide) return;
  TWalk W{Items, Ini, 0, {}};
  // Slide N starts where slide N - 1 ends: slide 3 reads opt_synchpos2, and slide 1 keeps the
  // start 0.
  if (SlideNumber > 1) W.SlideStart = Ini->ReadFloat(u"Times", u"opt_synchpos" + IntToStr(SlideNumber - 1), 0.0);
  int32_t Transition = 0;
  if (EffectManager) {
    // Effect indexes count from 0, so index SlideNumber is the next slide's. The last slide has a
    // transition after it only when the show repeats, and then it is the first slide's.
    if (EffectManager->GetSlidesCount(Track) > SlideNumber)
      Transition = EffectManager->GetEffectTimeEx(Track, SlideNumber);
    else if (WideLowerCase(Ini->ReadString(u"Main", u"opt_repeat", u"")) == u"repeat")
      Transition = EffectManager->GetEffectTimeEx(Track, 0);
  }
  // Without a stored end the window is so long that it hardly cuts anything.
  const double End = Ini->ReadFloat(u"Times", u"opt_synchpos" + IntToStr(SlideNumber), double(INT32_MAX));
  // The slide still sounds while the next one comes in: start 4000, end 9000 and transition 1500
  // give a window of 6500.
  WalkSounds(W, Slide, Transition + End - W.SlideStart);
  TEffectProp* Effect = EffectManager ? EffectManager->GetSlideEffect(0, SlideNumber - 1) : nullptr;
  if (!Effect || WideLowerCase(Effect->GetEffType()) != u"custom") return;
  for (int32_t K = 0; K < Effect->GetSectionsCount(); ++K) {
    TIniItem* Ref = Effect->GetSectionRef(K);
    TIniSection* Source = Ref ? Ini->FindSection(u"effect_" + Ref->GetValue()) : nullptr;
    if (Source && Effect->IsBitSetChecked(K)) WalkSounds(W, Source, Effect->GetTime());
  }
}
