/*
 * Re-times a custom transition by walking its INI tree, and wraps such a transition in a one-slide
 * project for editing. Both uses reduce to a factor, new duration over recorded duration, which
 * the recursive ScaleCustomEffectTimes applies in place. The recorded duration has to be read
 * before the new one is written.
 */
#include "project/edit/EffectEditProject.h"

#include "base/CaseFolding.h"
#include "graphics/geometry/FloatTypes.h"
#include "ini/IniFile.h"
#include "project/edit/KeyPointRetiming.h"
#include "project/edit/KivProject.h"
#include "project/edit/KivUndo.h"
#include "project/edit/NewProject.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "project/format/IniQueries.h"
#include "project/format/ValueCodecs.h"
#include "project/model/MediaQueries.h"
#include "slideshow/effects/EffectProp.h"

namespace {

int32_t EffectEditReadTime(TIniList* List) { return TIniItem::ToInt(List->FindIdent(u"Time"), 0); }

}  // namespace

void ScaleCustomEffectTimes(TIniList* List, int32_t Offset, double Factor) {
  if (!List) return;
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (IsIniObjectType(O, u"KeyPoint")) {
      const String Origin = TIniList::GetString(O, u"Origin", u"");
      if (Origin == u"SlideBegin") {
        O->GetIdent(u"Time")->SetInt(RoundTimeEven(double(EffectEditReadTime(O)) * Factor));
      } else if (Origin == u"PrevEffectEnd") {
        // The old time counts from the end of the incoming transition, so Offset is added before
        // scaling: Time 500 with Offset 1000 and Factor 2 becomes 3000 from the slide's start.
        O->SetString(u"Origin", u"SlideBegin");
        O->GetIdent(u"Time")->SetInt(RoundTimeEven((double(EffectEditReadTime(O)) + Offset) * Factor));
      }
      continue;
    }
    // The multiplier moves against the times: Factor 0.5 turns 1 into 2.
    if (IsIniObjectType(O, u"Video") && IsReversible(float(Factor))) {
      const double M = TIniItem::ToFloat(O->FindIdent(u"FPSMultiplier"), 1.0);
      O->GetIdent(u"FPSMultiplier")->SetValue(Float2Str_(M / Factor));
    }
    ScaleCustomEffectTimes(O, Offset, Factor);
  }
}

void ScaleCustomEffectProject(TIniFile* Ini, int32_t Duration) {
  if (!Ini) return;
  const int32_t Old = Ini->ReadInteger(u"Times", u"opt_synchpos1", 0);
  // Also keeps zero out of the division below.
  if (Old <= 0) return;
  TIniObject* Effect = FindEffectObject(Ini->FindSection(u"Main"), false);
  const int32_t E = Effect ? TIniItem::ToInt(Effect->FindIdent(u"time"), 0) : 0;
  const double Factor = double(Duration) / double(Old);
  Ini->WriteInteger(u"Times", u"opt_synchpos1", Duration);
  ScaleCustomEffectTimes(Ini->FindSection(u"Slide1"), E, Factor);
}

TKivProject* GetProjectForEditor(TIniList* Section, int32_t Duration) {
  TRef<TKivProject> Project = MakeRef<TKivProject>();
  InitKivProject(Project.Get(), false);
  if (Section) {
    const int32_t T = TIniItem::ToInt(Section->FindIdent(u"CustomEffTime"), 0);
    if (T > 0) ScaleCustomEffectTimes(Section, 0, double(Duration) / double(T));
  }
  TSlide* Slide = Project->Slides->Add(SlideCreateNormal);
  TIniList* Store = Slide->GetStore();
  if (Section) {
    Store->Clear();
    Store->AssignIniList(Section);
  } else {
    InitCustomSection(Store);
  }
  Slide->SetTime(Duration);
  // Written after the copy, which would otherwise bring back the section's own value.
  Store->GetIdent(u"CustomEffTime")->SetInt(Duration);
  TKivUndo* Undo = new TKivUndo(Project.Get());
  TRefObject::Free(Project->ReplaceUndo(Undo));
  // Both reports precede CreateUndoPoint, which clears the project flag again.
  Undo->AddAllSlides();
  Undo->AddProject();
  Undo->CreateUndoPoint();
  return Project.Detach();
}
