#pragma once
// The root of a window's frame tree and its mouse and pulse router.
//
// A frame device knows the device scale (pixels per inch), receives the
// tree's invalidations, remembers the frame under the mouse (Hover) and the
// mouse capture, and keeps the handlers that asked for one animation pulse.
//
// Mouse dispatch: an event is hit-tested from the root, last child first
// (later children paint on top, so they are hit first). A press of button
// 1, 4 or 5 captures the mouse for the hit frame until that button is
// released: while captured, that frame gets every event, no other frame
// becomes hovered and the release ends the capture (also a release that
// arrives only as a move without the button). A frame learns that the mouse
// entered from the first event it gets as the new Hover and gets
// DoMouseLeave when another frame (or none) becomes Hover. A double click
// (the system's second press within its time and distance) reaches a frame
// as one only when the first press was that frame's: a press on another
// frame (the item that a click on a link just showed below it) is a press. Handlers set the
// record's Result to the cursor they want; the dispatch returns it.
//
// Animation pulses are one-shot: a handler registered with AddAnimateHandler
// is pulsed once; it registers again from its pulse to get the next one. The
// pulse source (SetAnimate) runs exactly while some handler is registered.
//
// The form device (FrameForm.h) supplies the abstract operations. Main
// thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "platform/forms/InputTypes.h"
#include "graphics/text/TextElement.h"
#include "toolkit/core/PaintRgn.h"

class TDrawFrame;
class TDrawSurfaceEx;
class TFrameHandler;
class TMouseData;
class TMouseEx;

class TFrameDevice : public TRefObject {
public:
  TFrameDevice(float AScaleX, float AScaleY);

  TMouseEx* MouseData = nullptr;  // owned
  TPoint MousePos;                // the last position given, root coordinates
  bool HitTestOn = false;         // whether the last dispatch hit-tested
  TDrawFrame* Hover = nullptr;    // not owned; cleared when the frame goes
  TDrawFrame* Pressed = nullptr;  // the frame of the last press; not owned; cleared when the frame goes
  float ScaleX = 0, ScaleY = 0;   // pixels per inch
  bool Animating = false;
  int32_t AnimCount = 0;
  std::vector<TFrameHandler*> AnimList;   // the live registrations (nil: removed)
  std::vector<TFrameHandler*> AnimSpare;  // reused for the next pulse
  int32_t CaptureCursor = 0;  // the starting Result of events sent to a captured frame

  // Starts or stops the pulse source.
  virtual void SetAnimate(bool Value) = 0;
  // A synthetic move at the last position (Hover may change; the capture
  // does not); returns the cursor.
  virtual int32_t UpdateMouse(TDrawFrame* Root);
  // The absolute (screen) position of a root frame's origin.
  virtual TPoint GetAbsolutePos(TDrawFrame* Frame) = 0;
  // Rgn in device coordinates; an empty Rgn asks for an update pass only.
  virtual void InvalidateRgn(const TPaintRgn& Rgn) = 0;
  // A new text element (the caller owns it) with the arguments of
  // AllocImageTextElement.
  virtual TTextElement* AllocText(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                                  TRunDirectionOverride Direction) = 0;
  virtual TFontSize GetFontSize(const TFontParams& Font) = 0;

  // A new parentless visible frame on this device.
  TDrawFrame* AllocRootFrame();
  void Update(TDrawFrame* Root, const TPoint& P, const TRect& R);
  // Paints Root with the surface's origin at P and clip R (both restored
  // afterwards); an exception raised while painting ends the pass silently.
  void Paint(TDrawSurfaceEx* Surface, TDrawFrame* Root, const TPoint& P, const TRect& R);

  // One mouse event; Pos in the root's coordinates, AbsPos on the screen.
  // Returns the cursor.
  int32_t PerformMouse(TDrawFrame* Root, const TPoint& Pos, const TPoint& AbsPos, TShiftState Shift,
                       TMouseAction Action, int32_t Button, bool HitTest);
  // A wheel event at the last position; Wheel learns who claimed it.
  void PerformWheel(TDrawFrame* Root, TShiftState Shift, TWheelParams& Wheel);
  // A move without hit testing: the hovered frame gets its leave.
  int32_t PerformMouseLeave(TDrawFrame* Root, const TPoint& Pos, const TPoint& AbsPos);
  // Sets (Down) or clears S in the record's Shift; true when it changed.
  bool UpdateMouseShift(TShifts S, bool Down);

  bool AddAnimateHandler(TFrameHandler* Handler);
  bool RemoveAnimateHandler(TFrameHandler* Handler);
  // Pulses every registered handler once (an exception skips only that one).
  void PerformAnimate();
  // DoDevThemeChange of Frame's handler, then of its subtree in order.
  void PerformDevThemeChange(TDrawFrame* Frame);

protected:
  void Dispose() override;

private:
  int32_t HitTestFrame(TDrawFrame* F, TDrawFrame*& Hit);
};

// Whether the shift state shows Button as held (buttons other than 1, 4 and
// 5 always count as held).
bool IsMouseButtonHeld(int32_t Button, TShiftState Shift);
