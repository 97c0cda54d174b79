#pragma once
// A project-format document with its effect manager, for the effect tests.

#include <string>
#include <vector>

#include "../SlideIniUtil.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"

struct TEffectDoc {
  TRef<TIniFile> Ini;
  TRef<TKIVEffectManager> M;  // released before the file

  explicit TEffectDoc(const std::string& Text)
      : Ini(IniFromText(Text)), M(MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Ini.Get()))) {}
  TIniList* Section(const String& Name) { return Ini->FindSection(Name); }
  TIniList* SlideEffect(int32_t Slide) {
    TIniList* S = Ini->FindSection(u"Slide" + IntToStr(Slide + 1));
    return S ? S->FindObject(u"TheEffect") : nullptr;
  }
};

// The plain items of a list as "name=value", in order.
inline std::vector<std::string> Keys(TIniList* L) {
  std::vector<std::string> R;
  for (int32_t I = 0; L && I < L->GetCount(); ++I) {
    TIniItem* Item = L->GetItem(I);
    if (Item->IsIdent()) R.push_back(std::string(Item->ID.View()) + "=" + std::string(Item->Data.View()));
  }
  return R;
}
