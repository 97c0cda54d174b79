#pragma once
// A window-less host for the toolkit's control tests: a recording device
// with text elements of known widths (FixedTextElement.h), its root frame,
// a root control that supplies the light theme's control styles at scale 1,
// and the passes the form would run: update and paint onto a recording
// surface, and mouse events through the device's dispatch.

#include <cstdint>
#include <vector>

#include "FixedTextElement.h"
#include "RecordingSurface.h"
#include "StyledTestControls.h"
#include "toolkit/core/DrawFrame.h"

namespace toolkittest {

class TControlTestHost {
public:
  TFixedTextDevice* Device = nullptr;
  TDrawFrame* RootFrame = nullptr;
  TStyledTestRoot* Root = nullptr;
  TStylesStore* Store = nullptr;
  TControlStyles* Styles = nullptr;

  TControlTestHost() {
    Device = new TFixedTextDevice;
    RootFrame = Device->AllocRootFrame();
    Root = new TStyledTestRoot(RootFrame);
    Root->SetSize(400, 300);
    Store = new TStylesStore(BuiltinStylesText(), u"lightcolors");
    Styles = new TControlStyles(Store, 1.0, 1.0);
    Root->Styles = Styles;
  }
  ~TControlTestHost() {
    Root->Free();  // the subtree and its frames
    RootFrame->Free();
    Styles->Free();
    Store->Free();
    Device->Free();
  }
  TControlTestHost(const TControlTestHost&) = delete;
  TControlTestHost& operator=(const TControlTestHost&) = delete;

  // The update pass over the whole root.
  void Update() { Device->Update(RootFrame, {0, 0}, {0, 0, 400, 300}); }
  // What the paint pass draws, in order.
  std::vector<TDrawOp> PaintAll() {
    Update();
    TRecordingSurface S;
    Device->Paint(&S, RootFrame, {0, 0}, {0, 0, 400, 300});
    return S.Ops;
  }
  // The invalidations of the next update pass.
  TRect Repainted() {
    Update();
    return Device->TakeInvalidated();
  }
  // One mouse event at (X, Y) of the root.
  void Mouse(int32_t X, int32_t Y, TMouseAction A = mMove, int32_t Button = 0, TShiftState S = {}) {
    Update();
    Device->PerformMouse(RootFrame, {X, Y}, {X, Y}, S, A, Button, true);
  }
  // A left press and release at (X, Y), after a move there.
  void Click(int32_t X, int32_t Y) {
    Mouse(X, Y);
    Mouse(X, Y, mDown, 1, {ssLeft});
    Mouse(X, Y, mUp, 1);
  }
  TFrameControl* Hovered() const {
    return Device->Hover ? dynamic_cast<TFrameControl*>(Device->Hover->Handler) : nullptr;
  }
  // The control a move to (X, Y) hovers.
  TFrameControl* HitAt(int32_t X, int32_t Y) {
    Mouse(X, Y);
    return Hovered();
  }
};

}  // namespace toolkittest
