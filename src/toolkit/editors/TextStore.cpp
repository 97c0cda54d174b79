/*
 * Holds the text of a one-line edit and measures and draws it through one cached text element.
 * GetTextElem builds that element on demand, and the setters drop it when text, mask, font name,
 * size or style changes, so the next query lays out the current state. Colours alone are patched
 * into the cached element. Without an element, widths and carets are 0 and nothing is drawn.
 */
#include "toolkit/editors/TextStore.h"

#include <algorithm>

#include "graphics/text/TextElement.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/DrawFrame.h"

TTextStore::TTextStore(TDrawFrame* AFrame, const TFontParams& AFont) : Frame(AFrame), Font(AFont) {
  FontSize = Frame ? Frame->GetFontSize(Font) : NULLFONTSIZE;
}

void TTextStore::Dispose() {
  Reset();
  TRefObject::Dispose();
}

TTextElement* TTextStore::GetTextElem() {
  if (!TextElem && Frame) {
    const String Shown = PassChar ? String(Text.size(), PassChar) : Text;
    TextElem = Frame->AllocText(Shown, 1, int32_t(Shown.size()), Font, rdoNone);
  }
  return TextElem;
}

void TTextStore::Draw(TDrawSurface* Surface, const TPoint& P, const TRect& Clip) {
  if (Text.empty()) return;
  if (TTextElement* E = GetTextElem()) Surface->TextElementOut(E, P, Clip);
}

int32_t TTextStore::GetCaretPos(int32_t Index) {
  if (Text.empty() || Index < 0) return 0;
  TTextElement* E = GetTextElem();
  if (!E) return 0;
  return E->GetCaretPos(std::min(Index - 1, int32_t(Text.size()))).After;
}

int32_t TTextStore::GetWidth() {
  if (Text.empty()) return 0;
  TTextElement* E = GetTextElem();
  return E ? E->GetTextWidth() : 0;
}

void TTextStore::Reset() { TRefObject::Free(std::exchange(TextElem, nullptr)); }

void TTextStore::SetColors(const TFontColors& C) {
  Font.Colors = C;
  if (TextElem) TextElem->Font.Colors = C;
}

void TTextStore::SetFont(const TFontParams& F) {
  if (F.Name == Font.Name && F.Size == Font.Size && F.Style == Font.Style) {
    SetColors(F.Colors);
    return;
  }
  Reset();
  Font = F;
  FontSize = Frame ? Frame->GetFontSize(Font) : NULLFONTSIZE;
}

void TTextStore::SetText(const String& S) {
  Reset();
  Text = S;
}

void TTextStore::SetPassChar(char16_t C) {
  if (C == PassChar) return;
  Reset();
  PassChar = C;
}

int32_t TTextStore::InDel(int32_t Pos, int32_t Len, const String& S) {
  Reset();
  // A negative length reaches back from Pos and is turned into a forward range: in "abcdef", Pos 4
  // with Len -2 becomes Pos 2 with Len 2 and removes "cd".
  if (Len < 0) {
    Pos += Len;
    Len = -Len;
  }
  const int32_t N = int32_t(Text.size());
  Pos = std::clamp(Pos, 0, N);
  // Clamped after Pos, so the upper bound N - Pos cannot be negative.
  Len = std::clamp(Len, 0, N - Pos);
  Text.replace(size_t(Pos), size_t(Len), S);
  return Pos + int32_t(S.size());
}
