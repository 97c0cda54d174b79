#pragma once
// The paint and input target bound to one frame of a frame tree.
//
// A handler paints its frame (DoRefresh tells the update pass which area it
// paints, DoPaint paints it), answers mouse hit tests and events, and can
// ask for one animation pulse at a time (PulseAnimate). Handlers are freed
// late: a release during dispatch is queued (DeferredFree.h), so a handler
// stays valid while its own event runs. Destroying a handler unbinds it and
// frees its frame, unless that is a root frame (a window's form owns its
// root). Main thread only.

#include <cstdint>

#include "base/Events.h"
#include "toolkit/core/PaintRgn.h"

class TDrawFrame;
class TDrawSurface;
class TMouseData;

class TFrameHandler : public TEventHandler {
public:
  TDrawFrame* Frame = nullptr;  // the bound frame, owned
  bool InGarbage = false;       // queued for deferred release
  int32_t AnimSlot = 0;         // index + 1 in the device's pulse list, 0 when not registered

  virtual void DoDevThemeChange() {}
  virtual void DoBeforeSetOrigin() {}
  virtual void DoAfterSetOrigin() {}
  // Some of the paint region became visible, or all of it hidden.
  virtual void DoVisibilityChage(bool) {}
  // Adds the painted area (frame coordinates) to Rgn.
  virtual void DoRefresh(TPaintRgn&) {}
  // The surface origin is the frame's origin.
  virtual void DoPaint(TDrawSurface*) {}
  // 0: not hit; any other value is the hit code.
  virtual int32_t DoMouseHitTest(TMouseData*) { return 0; }
  virtual void DoMouse(TMouseData*) {}
  virtual void DoMouseLeave() {}
  // The animation pulse.
  virtual void PerformAnimate() {}
  // The children of the frame that can paint into R (frame coordinates):
  // indices First up to Last - 1, the others lie wholly outside R. False
  // (the default): any child can. A frame whose children stack as rows
  // (a long list) lets the passes skip the rows out of view.
  virtual bool GetChildrenInRect(const TRect& R, int32_t& First, int32_t& Last) {
    (void)R;
    (void)First;
    (void)Last;
    return false;
  }

  // Binds the handler to Frame (nil unbinds); see the frame tree.
  void SetFrame(TDrawFrame* AFrame);
  // A new child frame of the handler's frame, appended; nil without a frame.
  TDrawFrame* AddFrame();
  void Refresh();
  // Registers for the next pulse of the frame's device; false without one.
  bool PulseAnimate();
  static void PerformVisibilityChage(TFrameHandler* H, bool Visible) {
    if (H) H->DoVisibilityChage(Visible);
  }

protected:
  // Unbinds the handler and frees its frame.
  void Dispose() override;
  // Queues the last release while events are being dispatched.
  void BeforeDestruction() override;
};
