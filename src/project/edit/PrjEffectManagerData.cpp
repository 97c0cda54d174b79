/*
 * Answers the effect manager from the live project: slides from the slide list, settings and
 * effects from the INI tree, with no copy kept here. Changes go the other way: the manager names
 * the slide or section it touched, and the project's undo records it with its next point. Track
 * numbers play no part.
 */
#include "project/edit/PrjEffectManagerData.h"

#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/edit/AbstractKivUndo.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slides.h"

namespace {

int32_t PrjEffectMainInt(TKivProject* Project, const String& Key, int32_t Default) {
  TIniItem* I = Project->Ini()->GetSection(u"Main")->GetIdent(Key);
  return TIniItem::ToInt(I, Default);
}

}  // namespace

String TPrjEffectmanagerData::GetStoreFolder() {
  return AddPathDelimiter(FProject->ResourcePath) + u"Transitions" + u"/";
}

int32_t TPrjEffectmanagerData::GetSlidesCount(int32_t) { return FProject->Slides->GetCount(); }

TIniList* TPrjEffectmanagerData::GetSlideSource(int32_t, int32_t Slide, bool) {
  TSlide* S = FProject->Slides->GetItem(Slide);
  return S ? S->GetStore() : nullptr;
}

TIniList* TPrjEffectmanagerData::GetEffectsSource() {
  TIniSection* Main = FProject->Ini()->GetSection(u"Main");
  if (TIniObject* Root = Main->FindObject(u"TheEffect")) return Root;
  // Made inside [Main], so the next call finds it there.
  auto* Root = new TIniObject(Main, u"TheEffect", u"AnEffect");
  Root->SetString(u"time", u"2000");
  return Root;
}

TIniList* TPrjEffectmanagerData::GetSourceByID(const String& Id, bool Create) {
  if (Id.empty()) return nullptr;
  return Create ? FProject->Ini()->GetSection(Id) : FProject->Ini()->FindSection(Id);
}

bool TPrjEffectmanagerData::SaveToFile(const String& FileName) { return FProject->Ini()->SaveToFile(FileName); }

bool TPrjEffectmanagerData::HasNextEffect(int32_t, int32_t Slide) {
  if (FProject->Slides->GetCount() > Slide + 1) return true;
  // Reached only for the last slide. A new project's "Close" is not a number and counts as 2, so
  // nothing follows. FindIdent leaves a missing key missing.
  return TIniItem::ToInt(FProject->Ini()->GetSection(u"Main")->FindIdent(u"opt_repeat"), 2) == 0;
}

void TPrjEffectmanagerData::UpdateSlide(int32_t, int32_t Slide) { FProject->Undo->AddSlide(Slide); }

void TPrjEffectmanagerData::UpdateEffectList() {
  FProject->Undo->AddSection(u"Main");
  // Reported only when present, as projects may have no [Effects].
  if (FProject->Ini()->FindSection(u"Effects")) FProject->Undo->AddSection(u"Effects");
}

void TPrjEffectmanagerData::UpdateEffectSource(const String& SectionName) { FProject->Undo->AddSection(SectionName); }

int32_t TPrjEffectmanagerData::Width() { return PrjEffectMainInt(FProject, u"opt_scr_width", 1920); }

int32_t TPrjEffectmanagerData::Height() { return PrjEffectMainInt(FProject, u"opt_scr_height", 1080); }
