#pragma once
// The text input client: how an edit control exposes its text to the
// window's platform side for typed and composed (input-method) text.
//
// The control implements the three text operations; the window installs one
// event handler on the client (SetInputClientEventHandler) and hears from it
// about selection changes, batched edits and keys offered for translation
// into text. Also the selection record and the mapping of navigation keys to
// caret moves the editors share. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "platform/forms/InputTypes.h"

// Character positions; Caret is the moving end.
struct TTextSelection {
  int32_t Start = 0;
  int32_t Caret = 0;

  bool IsEmpty() const { return Start == Caret; }
  int32_t GetLeft() const { return Start < Caret ? Start : Caret; }
  int32_t GetRight() const { return Start < Caret ? Caret : Start; }
  int32_t GetSelLen() const { return GetRight() - GetLeft(); }
  bool IsEqual(const TTextSelection& Other) const { return Start == Other.Start && Caret == Other.Caret; }
};

inline TTextSelection TextSelection(int32_t Start, int32_t Caret) { return {Start, Caret}; }
inline TTextSelection TextSelectionEx(int32_t Start, int32_t Len) { return {Start, Start + Len}; }

enum TCaretMove : uint8_t {
  cm_None,
  cm_Left,
  cm_Right,
  cm_Up,
  cm_Down,
  cm_PrevWord,
  cm_NextWord,
  cm_LineBegin,
  cm_LineEnd,
  cm_PrevBlock,
  cm_NextBlock,
  cm_PageUp,
  cm_PageDown,
  cm_TextBegin,
  cm_TextEnd
};

enum TTextInputClientEventID : uint8_t {
  ice_SelectionCange = 0,
  ice_BeginUpdate = 1,
  ice_EndUpdate = 2,
  ice_TranslateKeyboard = 3
};

struct TKeyData {
  int32_t Key = 0;
  TShiftState Shift;
};

class TTextInputClient;
// (Sender, EventID, EventData)
using TTextInputClientEventHandler = TObjectMethod<TTextInputClient*, TTextInputClientEventID, TRefObject*>;

class TTextInputClient : public TRefObject {
public:
  TTextSelection Selection;
  TTextInputClientEventHandler EventHandler;
  TKeyData KeyData;  // the key being translated
  bool KeyHandled = false;

  // Stores Value and sends ice_SelectionCange when it differs.
  virtual void SetSelection(const TTextSelection& Value);
  // Replaces Len characters at Start (0-based) by Text; true when done.
  virtual bool ReplaceTextRange(const String& Text, int32_t Start, int32_t Len) = 0;
  virtual String GetSubstring(int32_t Start, int32_t Len) = 0;
  virtual int32_t GetTextLength() = 0;

  // Replaces the selection; on success the caret lands, with an empty
  // selection, after the new text.
  void ReplaceSelectedText(const String& Text);
  // Offers a key to the handler for turning into text; true when the
  // handler took it. False at once for Ctrl, Tab, Enter, Escape and caret
  // moves.
  bool TranslateKeyboard(int32_t Key, TShiftState Shift);
};

// Installs Handler on Client and answers the one it replaces (an empty
// method for a nil client).
TTextInputClientEventHandler SetInputClientEventHandler(TTextInputClient* Client,
                                                        TTextInputClientEventHandler Handler);
// Calls the handler with nil data; true when there is a client and a handler.
bool InputClientPerformEvent(TTextInputClient* Client, TTextInputClientEventID ID);
// The key being translated; false for a nil client.
bool InputClientGetKeyData(TTextInputClient* Client, TKeyData& Data);
// Marks the key being translated as handled.
void InputClientHandleKey(TTextInputClient* Client);

// Navigation keys to caret moves (a line key is Ctrl or Cmd held).
TCaretMove Key2CaretMove(int32_t Key, TShiftState Shift);
// The same, and Select := Shift held.
TCaretMove Key2CaretMoveEx(int32_t Key, TShiftState Shift, bool& Select);
