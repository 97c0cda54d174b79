#pragma once
// An OK and/or Cancel button pair added to any dialog control: the buttons
// stay placed at the control's right (or left) edge, their captions come
// from the language, and the user's choice (OK 1, Cancel 2, also Escape
// that no control handled) goes to OnModalClick. Closing the dialog is the
// owner's business.
#include <cstdint>

#include "base/Events.h"
#include "base/Types.h"

class TFrameButton;
class TFrameControl;
class TKeyboardData;

// The design-pixel gap around the helper's buttons.
extern int32_t CCTRLSPACE;

enum TBtnSetItem : uint8_t { bsOk, bsCancel };
using TBtnSet = uint8_t;  // bit n for item n
inline constexpr TBtnSet BtnSet(bool Ok, bool Cancel) { return TBtnSet((Ok ? 1u : 0u) | (Cancel ? 2u : 0u)); }

// (Sender, ModalResult): 1 for OK, 2 for Cancel.
using TModalClickProc = TObjectMethod<TRefObject*, int32_t>;
// (Key, Default): the caption text.
using TGetLocalValueProc = TObjectMethod<const String&, const String&, String*>;

class TModalFormHelper : public TEventHandler {
public:
  TModalFormHelper(TFrameControl* AControl, TBtnSet AButtons);

  TFrameControl* Control = nullptr;
  TFrameButton* OkButton = nullptr;      // a child of Control
  TFrameButton* CancelButton = nullptr;  // a child of Control
  bool RightAlign = true;
  TModalClickProc OnModalClick;
  TGetLocalValueProc OnGetLocalValue;

  // OnGetLocalValue's answer when set, else the language's Key of "Common".
  String GetLocalValue(const String& AKey, const String& ADefault);
  // The captions: "BtnOK_nohotkey" ("Ok") and "BtnCancel_nohotkey"
  // ("Cancel").
  virtual void DoLocalization();
  // Cancel is the outer button: from the right edge inwards, Cancel then OK
  // (from the left edge outwards without RightAlign), each centred
  // vertically, CCTRLSPACE apart.
  virtual void RealignControls();
  void DoModalClick(bool ACancel);
  // The taller button and the gap above and below it.
  int32_t GetRequiredHeight();
  // Escape going down reports a cancel and is handled.
  void DoKeyboard(TKeyboardData* Data);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

private:
  TFrameButton* MakeButton();
  int32_t Space();
};
