/*
 * Passes the input method's reads and writes on to the edit in Owner. Without an owner, reads give
 * empty text and replacements are refused.
 */
#include "toolkit/editors/EditInputClient.h"

#include <algorithm>

#include "toolkit/editors/FrameEditText.h"

void TEditInputClient::SetSelection(const TTextSelection& Value) {
  if (Owner) Owner->SetSelInt(Value.Caret, Value.Start, false);
  TTextInputClient::SetSelection(Value);
}

bool TEditInputClient::ReplaceTextRange(const String& Text, int32_t Start, int32_t Len) {
  if (!Owner || Owner->ReadOnly) return false;
  Owner->InDelEx(Start, Len, Text);
  return true;
}

String TEditInputClient::GetSubstring(int32_t Start, int32_t Len) {
  if (!Owner) return String();
  const String& T = Owner->GetText();
  const int32_t N = int32_t(T.size());
  Start = std::clamp(Start, 0, N);
  // Limited by the clamped Start, so the range cannot pass the end: 5 characters, Start 3, Len 9
  // gives 2.
  Len = std::clamp(Len, 0, N - Start);
  // A masked edit shows the input method what it shows the user.
  if (Owner->PassChar) return String(size_t(Len), Owner->PassChar);
  return T.substr(size_t(Start), size_t(Len));
}

int32_t TEditInputClient::GetTextLength() { return Owner ? int32_t(Owner->GetText().size()) : 0; }
