#pragma once
// A transparent overlay on top of its parent control (a colour line) that
// shows a caret at Value (0..1 along the parent) and lets the user drag it.
// The bar follows the parent's size, reaching Borders beyond it on each
// side (its origin is (-cx, -cy) so that the parent sits in its middle). A
// left press, or a move while the left button drags, sets Value from the
// pointer: the position along the parent, clamped to its ends. SetValue
// stores without clamping and sends a change event (1) with no data. The
// caret image is made at the next paint after the size or orientation
// changed. Always created inside a parent control. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/core/ControlSides.h"
#include "toolkit/core/FrameControl.h"

class TImage;

class TFrameColorBar : public TFrameControl {
public:
  explicit TFrameColorBar(TDrawFrame* AFrame);

  TSize Borders{0, 0};
  double Value = 0;
  TImage* CaretImage = nullptr;  // owned, made by AllocCaret on demand
  TOrientation Orientation = orHorizontal;

  // Negative members count as 0.
  void SetBorders(const TSize& S);
  void SetOrientation(TOrientation O);
  void SetValue(double V);
  // A square as wide as a vertical bar, as high as a horizontal one.
  TSize GetCaretSize() const;
  TRect GetCaretBounds() const;
  // Size := Sender's size plus twice the borders.
  void DoChangeSize(TFrameControl* Sender);
  // A new caret image of Size: transparent with one opaque black middle row.
  virtual TImage* AllocCaret(const TSize& Size);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;

protected:
  void Dispose() override;
};

TFrameColorBar* AllocFrameHColorBar(TDrawFrame* Frame, const String& Name);
TFrameColorBar* AllocFrameVColorBar(TDrawFrame* Frame, const String& Name);
