/*
 * Carries selection changes and keys from an edit control to its one event handler, and maps
 * navigation keys to caret moves. Translating a key is a round trip: TranslateKeyboard stores it,
 * the handler can read it with InputClientGetKeyData and accepts it with InputClientHandleKey, and
 * the flag that sets becomes the result.
 */
#include "platform/forms/TextInputClient.h"

void TTextInputClient::SetSelection(const TTextSelection& Value) {
  if (Selection.IsEqual(Value)) return;
  Selection = Value;
  InputClientPerformEvent(this, ice_SelectionCange);
}

void TTextInputClient::ReplaceSelectedText(const String& Text) {
  // Read before the replacement, which may itself alter Selection. Replacing 2..5 by two
  // characters puts the caret at 4.
  const int32_t Left = Selection.GetLeft();
  if (!ReplaceTextRange(Text, Left, Selection.GetSelLen())) return;
  const int32_t P = Left + int32_t(Text.size());
  SetSelection(TextSelection(P, P));
}

bool TTextInputClient::TranslateKeyboard(int32_t Key, TShiftState Shift) {
  if (Shift.Has(ssCtrl) || Key == 9 || Key == 13 || Key == 27) return false;
  if (Key2CaretMove(Key, Shift) != cm_None) return false;
  KeyData = {Key, Shift};
  // Cleared for each key, so an earlier acceptance cannot count for this one.
  KeyHandled = false;
  if (!EventHandler) return false;
  // The handler may release the client, and KeyHandled is still read after the call.
  TRef<TTextInputClient> Hold = TRef<TTextInputClient>::Share(this);
  EventHandler(this, ice_TranslateKeyboard, nullptr);
  return KeyHandled;
}

TTextInputClientEventHandler SetInputClientEventHandler(TTextInputClient* Client,
                                                        TTextInputClientEventHandler Handler) {
  if (!Client) return {};
  TTextInputClientEventHandler Prev = Client->EventHandler;
  Client->EventHandler = Handler;
  return Prev;
}

bool InputClientPerformEvent(TTextInputClient* Client, TTextInputClientEventID ID) {
  if (!Client || !Client->EventHandler) return false;
  Client->EventHandler(Client, ID, nullptr);
  return true;
}

bool InputClientGetKeyData(TTextInputClient* Client, TKeyData& Data) {
  if (!Client) return false;
  Data = Client->KeyData;
  return true;
}

void InputClientHandleKey(TTextInputClient* Client) {
  if (Client) Client->KeyHandled = true;
}

TCaretMove Key2CaretMove(int32_t Key, TShiftState Shift) {
  // Cmd counts as a line key for left and right only; up and down test Ctrl alone. With Alt also
  // held, the line move wins over the word move.
  const bool LineKey = Shift.Has(ssCtrl) || Shift.Has(ssCmd);
  switch (Key) {
    case 33: return cm_PageUp;
    case 34: return cm_PageDown;
    case 35: return cm_TextEnd;
    case 36: return cm_TextBegin;
    case 37: return LineKey ? cm_LineBegin : Shift.Has(ssAlt) ? cm_PrevWord : cm_Left;
    case 38: return Shift.Has(ssCtrl) ? cm_TextBegin : cm_Up;
    case 39: return LineKey ? cm_LineEnd : Shift.Has(ssAlt) ? cm_NextWord : cm_Right;
    case 40: return Shift.Has(ssCtrl) ? cm_TextEnd : cm_Down;
    default: return cm_None;
  }
}

TCaretMove Key2CaretMoveEx(int32_t Key, TShiftState Shift, bool& Select) {
  Select = Shift.Has(ssShift);
  return Key2CaretMove(Key, Shift);
}
