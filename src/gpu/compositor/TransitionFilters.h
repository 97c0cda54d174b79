#pragma once
// What the slide compositor needs of the transitions library: the draw
// filter base with the classes the compositor tells apart, the filter
// factory and the GPU executor of transitions.
//
// The transitions library fills GetFilter and AllocD3DEffecter and derives
// its filters from TDrawFilter. Until then no filter is ever made, and the
// executor's controller is nil: it renders the slide it is given into its
// first cell and hands no tiles back.

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class T3DScreen;
class TRenderTargetManager;
class TRenderTargetTexture;

// The tile controller through which a filter's GenPhase draws; owned by the
// executor, declared by the transitions library.
class TEffController;

// Draws into the current render target; Rect is the part that is seen.
using TOnDrawScreen = std::function<void(const TRect& Rect)>;

class TDrawFilter : public TRefObject {
public:
  float MaxOffs = 0;     // the phase offset at which the transition ends
  float InvMaxOffs = 0;  // 1 / MaxOffs
  float PhaseOffs = 0;   // the current phase offset
  bool Reverse = false;  // runs from the second slide to the first
  bool Expand = false;   // the executor repeats the last column and row
  TRect CachedRect;      // the rectangle the compositor made the filter for

  // PhaseOffs := Value kept within 0..MaxOffs.
  void SetPhaseOffs(float Value);
  // Draws the current phase, tile by tile, through Controller.
  virtual void GenPhase(TEffController* Controller) = 0;
};

// Flips the picture over: the hidden slide is shown from half-way on.
class TOverturnEffect : public TDrawFilter {};
// Moves both slides through their own tiles.
class TTwoSlidesEffect : public TDrawFilter {};

class TPushFilter : public TDrawFilter {
public:
  int32_t Direction = 0;  // 1 and 2, 3 and 4 are opposite directions
  // Runs the push backwards: PhaseOffs := MaxOffs - PhaseOffs and the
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
