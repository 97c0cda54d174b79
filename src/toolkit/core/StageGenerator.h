#pragma once
// Views of style states: the image of a state at one pixel size.
//
// A generator renders the image of its state at a size and keeps a weak
// cache of the views it made (64 buckets by width + height), so controls of
// the same size in the same state share one view and one image. A view is
// counted: GetView hands out one reference per call, the generator holds
// none, and the last release unlinks the view and frees its image. A view
// draws itself onto a surface and answers hit tests by the alpha of its
// pixels (or by its rectangle when Opaque). Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"

class TDrawSurface;
class TImage;
class TStageView;

class TStageGenerator : public TRefObject {
public:
  explicit TStageGenerator(float AScale) : Scale(AScale) {}

  float Scale = 1;  // design pixels to device pixels
  static constexpr int32_t BucketCount = 64;
  TStageView* Buckets[BucketCount] = {};

  // A new view of that size (reference count 1), not yet in the cache.
  virtual TStageView* AllocView(int32_t Width, int32_t Height);
  // A new image of that size (new reference), nil when there is nothing to
  // draw.
  virtual TImage* GetImage(int32_t Width, int32_t Height) = 0;

  // The cached view of that size with one more reference, or a new one.
  // Negative sizes count as 0.
  TStageView* GetView(int32_t Width, int32_t Height);
  // Unlinks View from its bucket; false when it is not there.
  bool RemoveView(TStageView* View);

protected:
  // Views still held elsewhere forget the generator.
  void Dispose() override;
};

class TStageView : public TRefObject {
public:
  TStageGenerator* Generator = nullptr;  // not counted
  TStageView* Next = nullptr;            // bucket chain
  int32_t Width = 0, Height = 0;         // the requested size; the cache key
  TRect Bounds;                          // where the image lies in the requested box
  TImage* Image = nullptr;               // owned, made on first need
  bool Opaque = false;                   // hit tests use the rectangle only

  // The image, asked of the generator on first call; nil when it has none.
  TImage* NeedImage();
  // Draws the image at (X, Y) less the bounds' top-left, limited to Clip.
  void DrawTo(TDrawSurface* Surface, int32_t X, int32_t Y, const TRect& Clip);
  // In the view's own coordinates; a nil view never hits.
  static bool HitTest(TStageView* View, int32_t X, int32_t Y);

protected:
  void Dispose() override;

private:
  friend class TStageGenerator;
  bool FImageAsked = false;
};

// The four strips of a FrameW x FrameH frame of R filled on Surface, each
// limited to Clip.
void SurfaceDrawBox(TDrawSurface* Surface, const TRect& R, const TRect& Clip, int32_t FrameW, int32_t FrameH,
                    const TFColorA& Color);
