/*
 * Manages the section reference of a transition: replacing it or disposing the effect releases it.
 */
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
