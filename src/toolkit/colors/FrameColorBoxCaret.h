#pragma once
// The circle caret of a colour page's box: a child of the palette that
// marks Pos (the centre, in the palette's client coordinates, 0..W by
// 0..H) with the built-in circle picture for the scale. It never takes the
// mouse itself; it follows the mouse events (11) of the controls it
// listens to (the palette and the bevel around it): a left press starts
// tracking and moves the caret, moves while tracking move it, any release
// or another press ends tracking. A change of Pos repaints and sends a
// change event (1) with the caret as data. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameColorPalette;
class TImage;

class TFrameColorBoxCaret : public TFrameControl {
public:
  // The caret on a new frame of Palette, listening to its mouse events.
  explicit TFrameColorBoxCaret(TFrameColorPalette* Palette);

  TImage* Image = nullptr;  // owned
  TPoint Pos;
  bool Tracking = false;

  // Clamped to the palette; nothing when unchanged.
  void SetPos(const TPoint& P);
  // The circle's rectangle around Pos; empty without an image.
  TRect GetPaintRect() const;
  // One mouse event of Source (the palette or its bevel), M->Pos in
  // Source's coordinates.
  void OnOwnerMouse(TFrameControl* Source, TMouseData* M);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }

protected:
  void Dispose() override;
};
