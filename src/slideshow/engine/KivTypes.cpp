#include "slideshow/engine/KivTypes.h"

#include <utility>

#include "ini/IniFile.h"

void TKivEffect::SetSection(TIniList* ASection) {
  TRefObject::Free(std::exchange(Section, ASection));
}

void TKivEffect::Dispose() {
  TRefObject::Free(std::exchange(Section, nullptr));
  TRefObject::Dispose();
}

void TKivFilter::SetEffect(TKivEffect* AEffect) {
  TRefObject::Free(std::exchange(Effect, AEffect));
}

void TKivFilter::SetDrawFilter(TRefObject* AFilter) {
  TRefObject::Free(std::exchange(DrawFilter, AFilter));
}

void TKivFilter::Dispose() {
  TRefObject::Free(std::exchange(Effect, nullptr));
  TRefObject::Free(std::exchange(DrawFilter, nullptr));
  TRefObject::Dispose();
}
