/*
 * Resolves section names against a live project, sending numbered slide names to the slide's store
 * and the rest to the project tree, and runs the master video correction through that lookup.
 */
#include "project/edit/CBWrapper.h"

#include "base/CaseFolding.h"
#include "base/StringList.h"
#include "ini/IniFile.h"
#include "project/edit/AbstractKivUndo.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slides.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"

TIniList* TCBWrapper::GetSection(const String& Name) {
  if (!Project) return nullptr;
  if (Name.size() > 5 && CompareFold(Name.substr(0, 5), u"Slide")) {
    bool Digits = true;
    for (size_t I = 5; I < Name.size(); ++I)
      if (Name[I] < u'0' || Name[I] > u'9') {
        Digits = false;
        break;
      }
    if (Digits) {
      // Leading zeros and very long numbers still name a slide number;
      // anything past the list answers nil.
      int64_t K = 0;
      // Stops once K passes INT32_MAX, so a long run of digits cannot overflow the 64-bit value.
      // "Slide007" gives K = 7 and so item 6.
      for (size_t I = 5; I < Name.size() && K <= INT32_MAX; ++I) K = K * 10 + (Name[I] - u'0');
      TSlides* Slides = Project->Slides;
      if (K < 1 || K > Slides->GetCount()) return nullptr;
      return Slides->GetItem(int32_t(K - 1))->GetStore();
    }
  }
  // "Slide" alone or "Slide1a" also ends up here, as an ordinary section name.
  return Project->Ini()->GetSection(Name);
}

bool CorrectMasterVideoIniData_(TKivProject* Project) {
  if (!Project) return false;
  TRef<TCBWrapper> Wrapper = MakeRef<TCBWrapper>(Project);
  const bool Changed = CorrectMasterVideoIniData(Wrapper->AsCallback());
  if (Changed) Project->Undo->AddSection(u"Tracks");
  return Changed;
}

