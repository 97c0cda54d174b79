#pragma once
// GPU post-filters: objects bound to one scene screen that take an image
// already rendered into a texture, run it through shader passes in pooled
// render targets and draw the result into the screen's current render target.
//
// The owner makes a filter, calls Init whenever its buffers are (re)made for
// the screen's size, then SetParams and Draw for each use. Draw leaves the
// render-target stack and the renderer's shader override as it found them and
// changes the screen state (callers restore theirs). A filter runs only on
// the thread that owns its screen's renderer and takes no lock.
//
// The shared routines set up filter passes: SetFilterState and SetClipState
// apply screen states without zoom, DrawFilterPass runs one shader pass
// (into a target or onto the output) and DrawEdgeRepeat stretches the
// outermost two texels of a clip rectangle outward.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"
#include "gpu/filters/FilterSchedules.h"
#include "graphics/geometry/FloatTypes.h"

class T3DScreen;
class TCustomTexture;
class TRenderTargetManager;
class TRenderTargetTexture;
class TShader;

// The state with ViewRect = Viewport, SceneRect = Scene, SceneSize = the size
// of SizeRect, Origin = Offset, no shift.
void SetFilterState(T3DScreen* Screen, const TRect& SizeRect, const TRect& Viewport, const TFloatRect& Scene,
                    const TFloatPoint& Offset);
// The state that shows R (its size as scene) at R's corner moved by P; the
// view rounds half to even.
void SetClipState(T3DScreen* Screen, const TFloatRect& R, const TFloatPoint& P);
// One shader pass of Src, 1:1 into Target (bound and cleared), or onto the
// output (Target nil) with the item returned to ItemRect. Uploads
// u0 = (Step, 0, 0) and u1 = (N, M, 0, 0).
void DrawFilterPass(T3DScreen* Screen, TShader* Shader, TCustomTexture* Src, TRenderTargetTexture* Target,
                    const TRect& SizeRect, const TFloatRect& Clip, const TFlatVector& Step, double N, double M,
                    const TScreenState& State, const TRect& ItemRect, bool ClipViewport);
// Draws the strips of the edge repeat (FilterSchedules.h) of Src as
// coloured quads with opaque white vertices.
void DrawEdgeRepeat(T3DScreen* Screen, TCustomTexture* Src, const TFloatRect& Clip, const TEdgeSides& Sides,
                    double Reach, const TFloatPoint& E);

// Binds Target (level 0) and clears it to transparent black.
void BindTarget(T3DScreen* Screen, TCustomTexture* Target);
// Returns to the previous render target.
void RestoreTarget(T3DScreen* Screen);
// Sets the renderer's shader override (nil clears it).
void SetFilterShader(T3DScreen* Screen, TShader* Shader);
// Uploads four Singles to fragment buffer Index.
void SetFilterUniform(T3DScreen* Screen, int32_t Index, float X, float Y = 0, float Z = 0, float W = 0);
// The quad of Texture's texel rectangle R with texel Center at P.
void DrawFilterQuad(T3DScreen* Screen, TCustomTexture* Texture, const T3DPoint& P, const TFloatPoint& Center,
                    const T3DVector& XAxis, const T3DVector& YAxis, const TFloatRect& R);
// The output draw of a Sw x Sh result: Texture's (0, 0, Sw, Sh) 1:1 at the
// corner of State's view.
void DrawFilterOutput(T3DScreen* Screen, TCustomTexture* Texture, int32_t Sw, int32_t Sh, const TScreenState& State);
// The whole of Texture (its logical size) as a float rectangle.
TFloatRect WholeRect(TCustomTexture* Texture);

namespace Dev3DFilters2 {

// The common base of the post-filters (not the transition filter base of the
// effects library).
class TCommonFilter : public TRefObject {
public:
  // Does not call Init.
  explicit TCommonFilter(T3DScreen* Screen);

  T3DScreen* FScreen;                      // not owned
  TRenderTargetManager* FTargets = nullptr;  // full-size targets, owned
  TRect FScreenRect;                       // (0, 0) and the view size at Init
  TRect FRect;                             // the item in the source, source pixels
  TFloatRect FClipRect;                    // its visible part
  double FAmount = 0;

  // Takes the view size of the screen's current state; sizes the pool.
  virtual void Init();
  // Stores the three parameters unchanged (the filters with no others use
  // this; the rest have their own).
  void SetParams(double Amount, const TRect& Rect, const TFloatRect& ClipRect);
  virtual void Draw(TCustomTexture* Src, const TScreenState& State) = 0;

protected:
  void Dispose() override;
  // The state for drawing onto the output.
  void ApplyOutputState(const TScreenState& State, bool ClipViewport);
};

}  // namespace Dev3DFilters2
