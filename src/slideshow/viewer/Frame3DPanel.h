#pragma once
// A control whose area is drawn straight onto its window's GPU screen: the
// paint pass hands the panel the screen of the window's GPU drawer with a
// state set to the panel's rectangle, and DoPaint3D draws there (into the
// window's retained framebuffer, presented with the rest of the repaint).
// A window not drawn through the GPU drawer gets nothing painted. The panel
// can follow moves of itself and of every parent (DoGlobalMove). Main
// thread only.

#include <functional>

#include "base/BasicTypes.h"
#include "platform/formservices/FormComponent.h"

class T3DScreen;
class TDrawSurface;

class TFrame3DPanel : public TFormComponent {
public:
  // (Sender, Screen, the panel's rectangle in the window)
  using TPaint3DEvent = std::function<void(TFrame3DPanel* Sender, T3DScreen* Screen, const TRect& R)>;

  explicit TFrame3DPanel(TFrameControl* AParent);

  bool TrackGlobalMove = false;
  TPaint3DEvent OnPaint3D;

  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* Data) override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

  // Sets the screen's state to the panel (R in window pixels), then calls
  // OnPaint3D. Clip: the part of R being repainted.
  virtual void DoPaint3D(T3DScreen* Screen, const TRect& R, const TRect& Clip);
  // The panel or one of its parents moved.
  virtual void DoGlobalMove() {}

  // Follows moves of the panel and of its parents up the chain.
  void SetTrackGlobalMove(bool Value);
  // The GPU screen of the panel's window; nil when the window is not drawn
  // through the GPU drawer.
  T3DScreen* GetScreen();
  // The panel's rectangle in its window's client pixels.
  TRect GetWindowRect();

protected:
  void Dispose() override;
};
