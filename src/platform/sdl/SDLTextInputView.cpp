/*
 * Writes input-method text into the client by replacing one range, then tracks the composing range
 * so the next text replaces it.
 */
#include "platform/sdl/SDLTextInputView.h"

#include <algorithm>

#include "platform/forms/TextInputClient.h"

void TSDLTextInputView::ReplacementRange(int32_t& Start, int32_t& Length) const {
  if (HasMarkedText()) {
    Start = MarkedStart;
    Length = MarkedLength;
    return;
  }
  // The caret may lie before or after SelBegin: 2 and 5 give Start 2, Length 3 either way.
  Start = std::min(CaretPos, SelBegin);
  Length = std::max(CaretPos, SelBegin) - Start;
}

int32_t TSDLTextInputView::ReplaceRange(const String& Text) {
  KeyHandledInParent = true;
  if (!Client) return -1;
  int32_t Start, Length;
  ReplacementRange(Start, Length);
  Client->ReplaceTextRange(Text, Start, Length);
  Client->SetSelection(TextSelectionEx(Start + int32_t(Text.size()), 0));
  return Start;
}

void TSDLTextInputView::InsertText(const String& Text) {
  // -1 means no client; the marked range then stays as it was.
  if (ReplaceRange(Text) >= 0) UnmarkText();
}

void TSDLTextInputView::SetMarkedText(const String& Text) {
  const int32_t Start = ReplaceRange(Text);
  if (Start < 0) return;
  if (Text.empty()) {
    UnmarkText();
  } else {
    MarkedStart = Start;
    MarkedLength = int32_t(Text.size());
  }
}
