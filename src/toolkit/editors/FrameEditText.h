#pragma once
// The single-line text editing control: one line of text in the control
// font with a blinking caret and a selection, scrolled sideways in steps to
// keep the caret visible, taking mouse, keyboard, clipboard, context-menu
// and platform text input (input methods). It has no frame of its own: the
// edit box (FrameEdit.h) places one inside its border, cells and dialogs
// use a bare one.
//
// Every replacement of the selection goes through InDel, which tells the
// undo store first (EditTextUndo.h) and performs the change event
// (CTRL_EVENT_CHANGE) after; a selection set through SetSel performs it
// too, caret keys and the mouse never do. With a mask character the text is
// drawn as a row of that character, the clipboard gets nothing, the undo
// store keeps nothing and the input method sees mask characters only.
// Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "platform/forms/FormController.h"
#include "toolkit/core/FrameControl.h"

class TEditInputClient;
class TEditTextUndo;
class TMenuDesc;
class TTextStore;

// Caret blink half-period (ms; 0 or less keeps the caret shown), the
// sideways scroll step (pixels) and the edit box buttons' auto-repeat delay
// and interval (ms).
extern int32_t CARETBLINKTIME;
extern int32_t DELTASCROLLEDIT;
extern int32_t REPEATDELAY;
extern int32_t REPEATSPEED;

enum THTextAlign : uint8_t { hta_Left, hta_Right, hta_Center };

// The context menu's item values.
enum : int32_t {
  EDITMENU_UNDO = 1,
  EDITMENU_REDO = 2,
  EDITMENU_CUT = 3,
  EDITMENU_COPY = 4,
  EDITMENU_PASTE = 5,
  EDITMENU_DELETE = 6,
  EDITMENU_SELECTALL = 7
};
// The event a chosen context-menu item reaches the edit with (the menu as
// sender).
inline constexpr int32_t EDIT_MENU_EVENT = 100;

// "EditContextMenu": Undo, Redo, -, Cut, Copy, Paste, Delete, -, Select All.
// Made on first use, kept for the process's life.
TMenuDesc* EditContextMenu();

// Word boundaries of the edit's text (positions 0 .. length). Characters
// from 256 up belong to words; below, controls, blanks and ASCII
// punctuation are delimiters, and 128-255 by their Unicode category.
// PrevWordStart: the start of the word before Pos (delimiters skipped).
// NextWordStart: from the character at Pos, past delimiters, the word and
// the delimiters after it (the start of the next word).
bool IsEditWordDelimiter(char16_t C);
int32_t PrevWordStart(const String& Text, int32_t Pos);
int32_t NextWordStart(const String& Text, int32_t Pos);

class TFrameEditText : public TFrameControl {
public:
  explicit TFrameEditText(TDrawFrame* AFrame);

  TTextStore* TextStore = nullptr;  // owned
  int32_t SelAnchor = 0;
  int32_t SelCaret = 0;
  TEditInputClient* InputClient = nullptr;  // owned
  bool CaretOn = false;
  bool FocusSeen = false;
  uint32_t BlinkStart = 0;
  int32_t ScrollX = 0;
  int32_t CaretX = 0;
  TFColorA BkColor;
  TEditTextUndo* Undo = nullptr;  // owned, made on first need
  bool ReadOnly = false;
  bool DragSuppressed = false;
  char16_t PassChar = 0;
  TInputParams InputParams;
  int32_t AnimateCount = 0;
  int32_t InAnimate = 0;
  THTextAlign Align = hta_Left;

  const String& GetText() const;
  // Scrolls home and replaces the whole text (recorded for undo; performs
  // the change event).
  void SetText(const String& S);
  // Replaces the selection by S.
  void InDel(const String& S);
  // Selects Start .. Start + Len (caret at Start) and replaces it by S;
  // answers the text taken out.
  String InDelEx(int32_t Start, int32_t Len, const String& S);
  // Both ends (clamped); performs the change event when they changed.
  void SetSel(int32_t Caret, int32_t Anchor);
  void SelectAll();
  // Caret at Pos, anchor at Pos + Len; no change event.
  void SetSelLen(int32_t Pos, int32_t Len);
  // With ssShift the anchor stays; the caret goes to Pos (clamped).
  void MoveSel(TShiftState Shift, int32_t Pos);
  // The shared selection setter: clamps, tells the undo store, stores, and
  // with Notify hands the selection to the input client. False when
  // nothing changed.
  bool SetSelInt(int32_t Caret, int32_t Anchor, bool Notify);
  String GetSelText() const;
  // What Copy and Cut put on the clipboard: nothing for a masked edit.
  String GetClipboardText() const;
  bool IsSelEmpty() const { return SelAnchor == SelCaret; }
  // The caret position nearest to a point of the control.
  int32_t GetCharAtPos(int32_t X, int32_t Y);
  // Below 32 means no masking.
  void SetPassChar(char16_t C);
  void SetReadOnly(bool B) { ReadOnly = B; }
  void SetBkColor(const TFColorA& C);
  // A new TStdUndo on first use.
  TEditTextUndo* GetUndo();
  // Installs U and frees the previous store.
  void SetUndo(TEditTextUndo* U);
  // Installs U and hands the previous store to the caller.
  TEditTextUndo* ReplaceUndo(TEditTextUndo* U);
  // The context menu at a screen point; false without form services.
  bool ShowContextMenu(const TPoint& ScreenPoint);
  // Makes the input client the window's (or withdraws it, only when it is
  // this edit's).
  void SetInputClientActive(bool B);
  // Caret placement, scrolling and the input method's position.
  void UpdateCaret();
  // 0 unless aligned right or centred and not scrolled.
  int32_t GetAlignOffs();
  // The area painted: half a caret width beyond each side.
  TRect GetPaintRect();
  int32_t GetPrevWordStart(int32_t Pos) const { return PrevWordStart(GetText(), Pos); }
  int32_t GetNextWordStart(int32_t Pos) const { return NextWordStart(GetText(), Pos); }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoRefresh(TPaintRgn& Rgn) override;
  void DoPaint(TDrawSurface* Surface) override;
  int32_t DoMouseHitTest(TMouseData* M) override;
  void DoMouse(TMouseData* M) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  void DoFocusChange() override;
  void DoAnimate() override;
  void DoKeyboard(TKeyboardData* Data) override;
  void DoParentFontChange(bool& Propagate) override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  void StartAnimate();
  void StopAnimate();
  void CopyToClipboard();
  void PasteFromClipboard();
  bool HandleDeleteKey(TKeyboardData* Data);
  bool HandleCaretKey(TKeyboardData* Data);
  void RunMenuItem(int32_t Value);
  void Repaint();
};

TFrameEditText* AllocFrameEditText(TDrawFrame* Frame, const String& Name);
