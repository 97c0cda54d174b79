/*
 * Answers a manager's questions about slides, screen size and effect sources from one INI document
 * with a single track, number 0. Slides count from 0 in the calls and from 1 in the section names,
 * so each crossing adds or takes off one.
 */
#include "slideshow/effects/EffectManagerData.h"

#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "ini/IniFile.h"

bool TEffectManagerData::IndexOfSlide(const String& Name, int32_t& Track, int32_t& Slide) {
  Track = 0;
  Slide = 0;
  if (Name.size() < 5 || !CompareFold(Name.substr(0, 5), u"Slide")) return false;
  // "Slide3" gives 2. A name without a usable number gives -1 and still returns true, so callers
  // have to test the range.
  Slide = StringToByteString(Name.substr(5)).ToIntDef(0) - 1;
  return true;
}

int32_t TIniEffectManagerData::GetSlidesCount(int32_t Track) {
  if (Track != 0) return 0;
  return TIniItem::ToInt(FIni->GetSection(u"Times")->FindIdent(u"opt_slidescount"), 0);
}

TIniList* TIniEffectManagerData::GetSlideSource(int32_t Track, int32_t Slide, bool) {
  if (Track != 0) return nullptr;
  return FIni->FindSection(u"Slide" + IntToStr(Slide + 1));
}

TIniList* TIniEffectManagerData::GetEffectsSource() {
  TIniSection* Main = FIni->GetSection(u"Main");
  if (TIniObject* Root = Main->FindObject(u"TheEffect")) return Root;
  auto* Root = new TIniObject(Main, u"TheEffect", u"AnEffect");
  Root->SetString(u"time", u"2000");
  return Root;
}

TIniList* TIniEffectManagerData::GetSourceByID(const String& Id, bool Create) {
  if (Id.empty()) return nullptr;
  return Create ? FIni->GetSection(Id) : FIni->FindSection(Id);
}

bool TIniEffectManagerData::SaveToFile(const String& FileName) { return FIni->SaveToFile(FileName); }

bool TIniEffectManagerData::HasNextEffect(int32_t Track, int32_t Slide) {
  if (GetSlidesCount(Track) > Slide + 1) return true;
  // With three slides, slide 1 passes the test above (3 > 2), while slide 2 depends on
  // "opt_repeat": only 0 means another transition follows, and a missing value reads as 2.
  return TIniItem::ToInt(FIni->GetSection(u"Main")->FindIdent(u"opt_repeat"), 2) == 0;
}

int32_t TIniEffectManagerData::Width() {
  return TIniItem::ToInt(FIni->GetSection(u"Main")->FindIdent(u"opt_scr_width"), 1920);
}

int32_t TIniEffectManagerData::Height() {
  return TIniItem::ToInt(FIni->GetSection(u"Main")->FindIdent(u"opt_scr_height"), 1080);
}
