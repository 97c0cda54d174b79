#pragma once
// The hover hint of a control.
//
// When the mouse rests over a control for more than DelayTime milliseconds
// (DEFDELAYTIME) while the control's window is active, a small borderless
// popup window (THintForm) opens just below the pointer with the hint text,
// one caption per line. Any other mouse action over the control (press,
// release, double click, wheel), a mouse event while the control lies on
// the focus path, the mouse leaving it or its destruction hides the hint or
// ends the wait.
//
// States: 0 idle, 1 waiting, 2 shown. A plain move starts the wait (the
// hint links itself to the control's animation event and asks for pulses)
// and restarts the delay; the delay is measured on animation pulses with
// the toolkit's clock (ToolkitTime), not with a timer of its own. The hint
// lives in its control's tags (the control frees it with itself); the hint
// window frees itself when closed and then forgets the hint. Main thread
// only.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "platform/formservices/FormComponent.h"

class TFormServices;
class TFrameControl;
class TFramePanel;
class TStringList;
class THintForm;

// The mouse must rest this long (milliseconds) before a hint shows.
extern uint32_t DEFDELAYTIME;

class TFrameControlHint : public TEventHandler {
public:
  // With AAttach the hint replaces any hint of AControl, joins its tags and
  // binds to it; without, it only follows AControl's destruction.
  TFrameControlHint(TFrameControl* AControl, bool AAttach);

  TFrameControl* Control = nullptr;       // nil once it is destroyed
  TFormServices* FormServices = nullptr;  // the control's window, found at creation
  TStringList* Lines = nullptr;           // owned; one entry per line
  uint32_t DelayTime = 0;
  bool Waiting = false;  // linked to the control's animation event
  int32_t State = 0;     // 0 idle, 1 waiting, 2 shown
  TPoint HintPos;        // the hint window's top-left corner, screen pixels
  uint32_t StartTime = 0;
  THintForm* HintForm = nullptr;  // the shown window; not owned

  // Links the hint to AControl's mouse, mouse leave and destroy events.
  void BindTo(TFrameControl* AControl);
  // Lines := Text wrapped at MaxWidth pixels in the styles' default font
  // (WrapHintText); false, Lines untouched, without a control.
  bool SetTextEx(const String& Text, int32_t MaxWidth);
  // Closes a shown window.
  void HideHint();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void Cancel();
  void StopWaiting();
  void ShowHint();
};

// The window of a shown hint: an outer panel in the styles' Shadow3D (a
// one-pixel border) under an inner panel in the background colour with one
// left-aligned caption per line. The window is freed when closed.
class THintForm : public TFormComponent {
public:
  THintForm(TFrameControl* ARoot, TFrameControlHint* AHint);

  TFrameControlHint* Hint = nullptr;  // not owned
  TFramePanel* OuterPanel = nullptr;
  TFramePanel* InnerPanel = nullptr;

protected:
  void Dispose() override;
};

// A new hint window for AHint at (X, Y), moved onto the work area of the
// monitor there, text in AColor on AFone; not yet shown. Nil without form
// services.
THintForm* AllocHintForm(TFrameControlHint* AHint, int32_t X, int32_t Y, const TFColorA& AColor,
                         const TFColorA& AFone, TStringList* ALines);

// Word wrap of a hint text. A word is a run of characters above code 32.
// Each line takes words while the width of the text from the line's start
// to the word's end (Measure) stays below MaxWidth; a word that does not fit
// starts the next line, unless it is the line's first, when it stands alone
// although too wide. Blanks inside a line are kept, blanks after its last
// word dropped; the rest after the last word (trailing blanks included) and
// blanks before the first word stay. A text of blanks only is one line.
std::vector<String> WrapHintText(const String& Text, int32_t MaxWidth,
                                 const std::function<int32_t(const String&)>& Measure);

// The control's hint, nil for a nil control or when it has none.
TFrameControlHint* FindFrameControlHint(TFrameControl* Control);
// The found hint, else a new attached one; nil for a nil control.
TFrameControlHint* GetFrameControlHint(TFrameControl* Control);
void RemoveFrameControlHint(TFrameControl* Control);
// Empty Text removes the hint (nil result). Otherwise the control's hint
// gets the text, wrapped when MaxWidth < 2147483647, else as one line.
TFrameControlHint* SetFrameControlHint(TFrameControl* Control, const String& Text, int32_t MaxWidth);
