#pragma once
// A borderless window of its own that drops down from a control of another
// window (drop-down lists, slider pop-ups, preset lists). It closes when the
// user presses Escape, presses the mouse in the owner window or outside the
// popups, when the focus settles outside them (the owner's form services
// close their popups), or when the owner window's root control moves or is
// resized. OnClose follows every close once.
#include <cstdint>

#include "base/BasicTypes.h"
#include "platform/formservices/FormComponent.h"

enum TPopupDarkMode : uint8_t { pdm_Default, pdm_Light, pdm_Dark };

// The dark setting of pdm_Default popups.
extern bool DEFPOPUPDARKMODE;

// Where a W x H popup anchored at Anchor goes: with ARight its right edge
// at Anchor.X, with AUp its bottom at Anchor.Y. With Area (the usable area of
// the monitor best holding it) only the side the popup grows towards is
// held inside: x <= Area.Right - W with ARight, else x >= Area.Left; y >=
// Area.Top with AUp, else y <= Area.Bottom - H.
TPoint PlacePopup(const TPoint& Anchor, const TSize& Size, bool AUp, bool ARight, const TRect* Area);

class TPopupForm : public TFormComponent {
public:
  // Makes its own popup window (never drawn through the GPU drawer) with the
  // control styles of the chosen look, and takes the focus.
  explicit TPopupForm(TPopupDarkMode ADarkMode);

  TFormServices* Owner = nullptr;  // while open
  TObjectMethod<TRefObject*> OnClose;  // (Sender)

  // Shows the popup at AControl of another window: under it (over it with
  // AUp), left edges met (right edges with ARight), kept on the monitor.
  // False when the control has no window or the popup cannot show.
  bool Popup(TFrameControl* AControl, bool AUp, bool ARight);
  // Shows it with its top-left corner at the screen point APoint for
  // AOwner; false without either, or while open or visible.
  bool PopupAtPos(TFormServices* AOwner, const TPoint& APoint);
  void Close();
  virtual void DoClose();
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoKeyboardAfter(TKeyboardData* Data) override;

protected:
  // A subclass constructor that overrides OnCreate calls it at its end.
  struct TNoCreate {};
  TPopupForm(TPopupDarkMode ADarkMode, TNoCreate);

private:
  void DoCloseForm(TFormServices* Sender, bool* Allow);
  void UnlinkOwner();
  TFrameControl* OwnerRoot = nullptr;
};
