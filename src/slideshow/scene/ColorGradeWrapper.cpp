/*
 * Keeps a lookup texture in step with a filter chain. SetFilter and SetType only mark the wrapper
 * dirty on a real change, and SetType then refills the texture once.
 */
#include "slideshow/scene/ColorGradeWrapper.h"

#include <utility>

TColorGradeWrapper::TColorGradeWrapper(TObjectFilter* AFilter) { SetFilter(AFilter); }

void TColorGradeWrapper::SetFilter(TObjectFilter* AFilter) {
  const TByteString R = TObjectFilter::GetFilterListRevision(AFilter);
  if (AFilter != Filter) {
    TRefObject::Free(std::exchange(Filter, AFilter));
    TRefObject::AddRef(Filter);
    Revision = R;
    Dirty = true;
  } else if (R != Revision) {
    // The same chain object can have been edited in place; only its revision shows that.
    Revision = R;
    Dirty = true;
  }
}

void TColorGradeWrapper::SetType(T3DScreen* Screen, TFilterType FilterType, TSysBitmap* Profile) {
  const TColoringTexType Kind = FilterType == ft_Cube ? ctt_Volume : ctt_Flat;
  if (!Texture || Texture->TexType != Kind) {
    TRefObject::Free(std::exchange(Texture, nullptr));
    Dirty = true;
    Texture = new TCustomColorGradeTexture(Screen, Kind);
  }
  if (!Dirty) return;
  // The starting table goes in before the filters are applied with SetTransform.
  if (Profile) Texture->SetProfile(Profile, false);
  Texture->SetTransform(Filter);
  Dirty = false;
}

void TColorGradeWrapper::Dispose() {
  TRefObject::Free(std::exchange(Texture, nullptr));
  TRefObject::Free(std::exchange(Filter, nullptr));
  TRefObject::Dispose();
}
