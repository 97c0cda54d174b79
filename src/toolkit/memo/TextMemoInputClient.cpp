/*
 * Translates between the string positions of the text input and the caret positions of the memo.
 * Edits go through the selection: a replacement selects its range and then has the memo replace
 * what is selected. Without a memo, queries give an empty string or zero.
 */
#include "toolkit/memo/TextMemoInputClient.h"

#include "toolkit/memo/FrameMemo.h"

TTextMemoInputClient::TTextMemoInputClient(TFrameMemo* AMemo) : Memo(AMemo) {
  if (!Memo) return;
  Memo->InputClient = this;
  Selection = TextSelection(Memo->CaretPosToStringPos(Memo->SelStart), Memo->CaretPosToStringPos(Memo->SelLast));
}

void TTextMemoInputClient::SetSelection(const TTextSelection& Value) {
  // Compared before the base call, which may change Selection; an equal selection is not sent on
  // to the memo.
  const bool Same = Value.IsEqual(Selection);
  TTextInputClient::SetSelection(Value);
  if (!Same && Memo) Memo->SetSelected(Memo->StringPosToCaretPos(Value.Start), Memo->StringPosToCaretPos(Value.Caret));
}

bool TTextMemoInputClient::ReplaceTextRange(const String& Text, int32_t Start, int32_t Len) {
  if (!Memo || Memo->ReadOnly) return false;
  // Start 3 and Len 2 select 3 to 5; a Len of 0 selects nothing, so the text is inserted at Start.
  SetSelection(TextSelection(Start, Start + Len));
  Memo->InDel(Text);
  return true;
}

String TTextMemoInputClient::GetSubstring(int32_t Start, int32_t Len) {
  if (!Memo) return String();
  return Memo->GetRangeText(Memo->StringPosToCaretPos(Start), Memo->StringPosToCaretPos(Start + Len));
}

int32_t TTextMemoInputClient::GetTextLength() { return Memo ? Memo->GetTextLength() : 0; }
