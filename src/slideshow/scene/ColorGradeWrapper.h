#pragma once
// One keyframe's colour-filter chain tied to one GPU lookup texture; the
// texture is refilled only when the chain (object or revision) or the kind
// of table changes. Used on the thread that draws with the screen.

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "gpu/textures/ColorGradeTexture.h"
#include "slideshow/filters/ObjectFilter.h"

class T3DScreen;
class TSysBitmap;

class TColorGradeWrapper : public TRefObject {
public:
  explicit TColorGradeWrapper(TObjectFilter* Filter);

  TCustomColorGradeTexture* Texture = nullptr;  // owned; nil until the first SetType
  TByteString Revision;
  TObjectFilter* Filter = nullptr;  // one reference
  bool Dirty = true;

  void SetFilter(TObjectFilter* AFilter);
  // Makes the texture of the kind FilterType needs (volume for ft_Cube, flat
  // otherwise) and refills it when dirty; Profile (not owned) is the starting
  // table and is taken only while dirty.
  void SetType(T3DScreen* Screen, TFilterType FilterType, TSysBitmap* Profile);

protected:
  void Dispose() override;
};
