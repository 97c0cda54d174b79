/*
 * Passes icon requests to an installable hook and maps a scale to one of four resolution names,
 * where a scale of 1.3 gives "125".
 */
#include "toolkit/effects/EffectIcons.h"

TAllocEffectIcon ALLOCEFFECTICON = nullptr;

TImage* LoadEffectIcon(const String& Name) { return ALLOCEFFECTICON ? ALLOCEFFECTICON(Name) : nullptr; }

String EffectIconResolution(double S) {
  if (S < 1.25) return u"100";
  if (S < 1.5) return u"125";
  if (S < 2.0) return u"150";
  return u"200";
}
