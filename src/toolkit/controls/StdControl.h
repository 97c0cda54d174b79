#pragma once
// The look-independent half of the standard controls.
//
// Push buttons, check boxes, radio buttons, speed buttons and scroll bars
// keep their state, events and keyboard rules in look-independent classes
// (FrameButton.h, FrameCheckBox.h, ...; the scroll bar's in the core, whose
// scroll box makes bars); the styled subclasses add
// painting, sizing from the style sheet and mouse handling. No window makes
// them by class name: every control comes from an allocator hook declared
// next to its class (ALLOCFRAMEBUTTON, ...), which InstallToolkitControls
// fills with the styled classes. Main thread only.

#include <cstdint>
#include <initializer_list>

#include "base/CheckBoxState.h"
#include "base/Types.h"
#include "toolkit/core/ControlSides.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameControl.h"

enum TControlSizeMode : uint8_t { cs_MinDefault, cs_MaxDefault, cs_Auto };
struct TControlSizeModes {
  uint8_t Bits = 0;
  constexpr TControlSizeModes() = default;
  constexpr TControlSizeModes(std::initializer_list<TControlSizeMode> L) {
    for (TControlSizeMode M : L) Bits = uint8_t(Bits | (1u << M));
  }
  constexpr bool Has(TControlSizeMode M) const { return (Bits >> M) & 1u; }
  constexpr bool operator==(const TControlSizeModes&) const = default;
};

// Defaults callers may change before making controls.
extern TControlSizeModes CSM_DEFAULT;  // exactly the style's default size
extern TControlSizeModes CSM_AUTO;     // from the caption, at least the default
extern TControlSizeModes CSM_USER;     // as the caller sets it
extern bool DEFSPEEDBUTTONFLATMODE;
// Return clicks the focused button before the default one, and the focused
// button looks like the default one.
extern bool DEFAULTBYFOCUS;

// The filter button, check box and radio captions get (TTextFilterFunc of
// the caption); RemoveAmpTextFilter: "&File" -> "File", "&&" -> "&", a
// trailing "&" dropped.
extern TTextFilterFunc DEFBUTTONTEXTFILTER;

// The press rules push and speed buttons share, for one mouse record: a
// move sets Hot from HitNow; a left press or double press (no capture
// running) over the control (HitNow, or Hot from a move before) sets Hot and
// MouseDown; a left release while MouseDown clears it. HitNow is whether
// the record's position is over the control, for moves and presses. The
// answer tells the caller what to do next.
enum TPressStep : uint8_t {
  ps_None,
  ps_HotChanged,  // show the new state
  ps_Pressed,     // take the focus when a tab stop, show the new state
  ps_Released,    // show the new state, then click when Hot
};
TPressStep StepPress(const TMouseData* M, bool HitNow, bool& Hot, bool& MouseDown);

class TStdControl : public TFrameControl {
public:
  explicit TStdControl(TDrawFrame* AFrame) : TFrameControl(AFrame), R2L(DEFR2L) {}
  bool R2L = false;  // the box on the right of the caption
};
