/*
 * Links each filter to the one added before it, which it owns, and passes a source through them by
 * recursing to the oldest first.
 */
#include "media/audio/AudioFilter.h"

TAudioFilter::TAudioFilter(TAudioFilter* Prev, TAudioFilterType Type, const String& Params)
    : FPrev(Prev), FType(Type), FParams(Params) {}

void TAudioFilter::Dispose() {
  TRefObject::Free(FPrev);
  FPrev = nullptr;
  TRefObject::Dispose();
}

TAudioSource* TAudioFilter::GetFilteredInt(TAudioSource* Source) { return Source; }

TAudioSource* TAudioFilter::GetFiltered(TAudioSource* Source) {
  if (FPrev) Source = FPrev->GetFiltered(Source);
  return GetFilteredInt(Source);
}
