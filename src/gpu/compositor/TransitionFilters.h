#pragma once
// What the slide compositor needs of the transitions library: the draw
// filter base with the classes the compositor tells apart, the filter
// factory and the GPU executor of transitions.
//
// The transitions library fills GetFilterHook and AllocD3DEffecter and
// derives its filters from TDrawFilter. Without it no filter is ever made,
// and the default executor's controller is nil: it renders the slide it is
// given into its first cell and hands no tiles back.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/geometry/FloatTypes.h"

class T3DScreen;
class TRenderTargetManager;
class TRenderTargetTexture;

// The tile controller through which a filter's GenPhase draws; owned by the
// executor, declared by the transitions library.
class TEffController;

// Draws into the current render target; Rect is the part that is seen.
using TOnDrawScreen = std::function<void(const TRect& Rect)>;

// One transparency triangle of a transition's phase as the executor draws
// it: its corners in the frame's pixels and each corner's opacity byte,
// which the device interpolates across the triangle. The slide drawn
// through it shows at its own place with that opacity.
struct TMaskTriangle {
  TFloatPoint P[3];
  uint8_t Alpha[3] = {};
};

// A transition between two slides for one rectangle: for the current phase
// it hands the tiles of the executor's grid the triangles that show one
// slide over the other. The compositor stores the rectangle it draws with in
// PlaceRect, sets the phase every frame and, while 0 <= phase < MaxPhase,
// draws one slide plainly and the other through GenPhase.
class TDrawFilter : public TRefObject {
public:
  float MaxPhase = 0;      // the length of the transition in phase units
  double InvMaxPhase = 0;  // 1 / MaxPhase; 0 for a MaxPhase of about 0
  float PhaseOffs = 0;     // the current phase, within 0..MaxPhase
  float SoftWidth = 0;     // the width of soft edges in pixels
  TRect Rect;              // the reference rectangle all geometry is computed in
  bool Reverse = false;    // the outgoing slide is drawn through the filter
  bool Expand = false;     // the executor repeats the last column and row
  TRect PlaceRect;         // the rectangle of the current frame, set by the compositor

  // Rect := R (also PlaceRect until the compositor places the filter), the
  // phase range and the soft width (a range that is not finite counts as 0,
  // a negative or not finite width as 0); the phase restarts at 0.
  virtual void Init(const TRect& R, float AMaxPhase, float ASoftWidth);
  // PhaseOffs := Value kept within 0..MaxPhase.
  virtual void SetPhaseOffs(float Value);
  // Draws the current phase, tile by tile, through Controller (nothing for nil).
  virtual void GenPhase(TEffController* Controller) = 0;
  virtual void PerformEndDraw() {}
  // Whether the current phase draws the cell one to one over the whole
  // rectangle with one opacity (Alpha, 0..255): then a slide that is one
  // opaque draw may be drawn straight into the frame with that opacity.
  virtual bool UniformAlpha(uint8_t& /*Alpha*/) const { return false; }
  // Whether the current phase draws the cell opaque and unscaled over the
  // whole Viewport, moved by Offset pixels: then a slide that is one opaque
  // draw inside the viewport may be drawn straight into the frame, moved.
  virtual bool UniformShift(const TRect& /*Viewport*/, TFloatPoint& /*Offset*/) const { return false; }
  // Whether the current phase draws the cell only through transparency
  // triangles that sample it where they lie (a wipe, a shape, a clock hand):
  // then Out holds the triangles the executor of Effect's rectangle and
  // Viewport draws, in their order, so that a slide that is the same picture
  // in the cell and in the frame shows through them without being drawn.
  virtual bool MaskTriangles(const TRect& /*Effect*/, const TRect& /*Viewport*/,
                             std::vector<TMaskTriangle>& /*Out*/) {
    return false;
  }
  // PhaseOffs / MaxPhase, 0..1.
  double RelPhase() const { return PhaseOffs * InvMaxPhase; }
};

// Flips the picture over: the hidden slide is shown from half-way on.
class TOverturnEffect : public TDrawFilter {};
// Moves both slides through their own tiles: run twice per frame, once for
// each slide; the parity of RunCount tells the two runs apart, and the
// compositor sets it to 0 before each frame's pair.
class TTwoSlidesEffect : public TDrawFilter {
public:
  int32_t RunCount = 0;
};

class TPushFilter : public TDrawFilter {
public:
  int32_t Direction = 0;  // 1 and 2, 3 and 4 are opposite directions
  // Runs the push backwards: PhaseOffs := MaxPhase - PhaseOffs and the
  // direction turns round. Twice restores the filter.
  void RevDirOffs();
};

// A new filter for Rect's size made from Effect, Obj and D1, initialised
// with Rect, D1 and Rect's width x D2 (the caller owns it); nil when Effect
// is nil or makes no filter, and while no transitions library is installed.
using TGetFilterFunc = TDrawFilter* (*)(const TRect& Rect, TRefObject* Effect, double D1, double D2, TRefObject* Obj);
extern TGetFilterFunc GetFilterHook;
TDrawFilter* GetFilter(const TRect& Rect, TRefObject* Effect, double D1, double D2, TRefObject* Obj);

// The GPU executor of transitions on one screen.
class TCustomD3DEffecter : public TRefObject {
public:
  // Takes its cell targets from Pool (not owned).
  TCustomD3DEffecter(T3DScreen* Screen, TRenderTargetManager* Pool);

  T3DScreen* Screen;
  TRenderTargetManager* Pool;
  TRect Rect;
  TRect Viewport;
  TRenderTargetTexture* Cells[2] = {};  // lent by Pool while a transition draws

  virtual void Init(const TRect& ARect) { Rect = ARect; }
  virtual void SetViewport(const TRect& ARect) { Viewport = ARect; }
  // Makes sure the first cell (with Two also the second) exists.
  virtual void InitCells(bool Two);
  // Returns both cells to the pool.
  virtual void ClearCells();
  // Renders through Callback into the first cell (cleared to opaque black)
  // the part of Rect inside Viewport, repeating its last column and row
  // with Expand; answers the controller the filter draws its tiles with.
  virtual TEffController* GetEffectController(const TOnDrawScreen& Callback, bool Expand);

protected:
  void Dispose() override;
};

using TAllocEffecterFunc = TCustomD3DEffecter* (*)(T3DScreen* Screen, TRenderTargetManager* Pool);
// Makes the compositor's executor; the transitions library replaces it.
extern TAllocEffecterFunc AllocD3DEffecter;

// The transition into one produced slide of a show: the show engine fills
// it, the root item hands it to the compositor, which builds and keeps the
// draw filter for it.
class TKivFilter : public TRefObject {
public:
  TRefObject* Effect = nullptr;  // the resolved transition (the show's TKivEffect), owned; nil for none
  double Time = 0;               // duration as the show resolved it (GetFilter's D1)
  float Smooth = 0;              // edge softness as the show resolved it (GetFilter's D2)
  double Phase = 0;              // time since the slide's start, set on every time step
  TDrawFilter* DrawFilter = nullptr;  // made and replaced by the compositor, owned
  bool Flag = false;                  // the last flag handed to the root item's SetParams

  // Takes over AEffect (may be nil), freeing the one held before.
  void SetEffect(TRefObject* AEffect);
  // Takes over AFilter (may be nil), freeing the one held before.
  void SetDrawFilter(TDrawFilter* AFilter);

protected:
  void Dispose() override;
};
