/*
 * Points the effect icon hook at a lookup that finds a name in the built-in table and decodes the
 * entry's bytes as PNG.
 */
#include "toolkit/effects/InstallEffectIcons.h"

#include <string>

#include "graphics/images/ImageLoaders.h"
#include "toolkit/effects/EffectIcons.h"
#include "toolkit/effects/EffectIconsRes.h"

namespace {

bool EffectIconNameIs(const String& Name, const char* Ascii) {
  size_t I = 0;
  for (; Ascii[I]; ++I)
    if (I >= Name.size() || Name[I] != char16_t(Ascii[I])) return false;
  // Rejects a name that merely starts with Ascii: "abc" does not match "ab".
  return I == Name.size();
}

TImage* AllocBuiltInEffectIcon(const String& Name) {
  for (const TEffectIconRes& R : EffectIconResTable)
    if (EffectIconNameIs(Name, R.Name))
      return LoadImageFromStrRes(std::string(reinterpret_cast<const char*>(R.Data), R.Size), u".png");
  return nullptr;
}

}  // namespace

void InstallEffectIcons() { ALLOCEFFECTICON = AllocBuiltInEffectIcon; }
