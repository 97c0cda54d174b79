/*
 * Measures one run of text in a single font and keeps it rendered as an image for drawing. Sizes
 * and underline data are fetched from the font utilities on first use and then kept, so name, size
 * and style must be settled before the first query. Colours may change between draws: GetRunImage
 * has SelectColorGroup pick a cache slot for the current Font.Colors and renders only if that slot
 * has no image.
 */
#include "graphics/text/ImageTextElement.h"

#include <algorithm>
#include <utility>

#include "graphics/images/BitmapStore.h"
#include "graphics/text/FontUtils.h"

TImageTextElement::TImageTextElement(const String& AText, int32_t Start, int32_t Count, const TFontParams& AFont,
                                     TRunDirectionOverride ADirection)
    : TTextElement(AFont, ADirection), Text(TextSubstring(AText, Start, Count)) {
  // Text holds only the substring, so positions given to this element, Copy included, count from 1
  // within it and not within AText.
  Length = int32_t(Text.size());
}

void TImageTextElement::Dispose() {
  for (TTextColorGroup& G : Groups) FreeImage(G.Image);
  TTextElement::Dispose();
}

TTextElement* TImageTextElement::Copy(int32_t Start, int32_t Count) {
  return new TImageTextElement(Text, Start, Count, Font, Direction);
}

TFontSize TImageTextElement::GetFontSize() {
  if (!(Known & (1u << tkp_FontSize))) {
    FontSizeCache = FontUtils()->GetFontSize(Font);
    Known |= 1u << tkp_FontSize;
  }
  return FontSizeCache;
}

TTextSize TImageTextElement::GetTextSize() {
  if (!(Known & (1u << tkp_TextSize))) {
    TTextSize& T = TextSizeCache;
    const int32_t W = FontUtils()->GetTextWidthEx(Font, Text, 1, int32_t(Text.size()), T.Left, T.Right);
    T.Advance = W;
    // An advance of 50 with Left 2 and Right -3 gives a Width of 51.
    T.Width = W - T.Left - T.Right;
    Known |= 1u << tkp_TextSize;
  }
  return TextSizeCache;
}

int32_t TImageTextElement::GetWidthEx(int32_t Start, int32_t Count) {
  return FontUtils()->GetTextWidth(Font, Text, Start, Count);
}

TCaretPos TImageTextElement::GetCaretPos(int32_t Index) {
  const int32_t C = std::clamp(Index, 0, Length);
  TCaretPos P;
  P.After = GetWidthEx(1, C);
  // Index 0 is the caret ahead of the text, where both sides coincide.
  P.Before = C >= 1 ? GetWidthEx(1, C - 1) : P.After;
  return P;
}

void TImageTextElement::UpdateUnderline() {
  if (UnderlineWidth >= 2147483647) FontUtils()->GetUnderlineInfo(Font, UnderlinePos, UnderlineWidth);
}

int32_t TImageTextElement::GetUnderlineWidth() {
  UpdateUnderline();
  return UnderlineWidth;
}

int32_t TImageTextElement::GetUnderlinePos() {
  UpdateUnderline();
  return UnderlinePos;
}

int32_t TImageTextElement::SelectColorGroup(const TFontColors& Colors) {
  for (int32_t I = 0; I < GroupCount; ++I) {
    if (!IsEqualFontColors(Groups[I].Colors, Colors)) continue;
    // With groups A, B, C a request for C gives C, A, B; a request for D then finds no match and
    // takes the last slot, giving C, A, D.
    if (I > 0) std::rotate(Groups, Groups + I, Groups + I + 1);
    return 0;
  }
  if (GroupCount < 3) ++GroupCount;
  TTextColorGroup& G = Groups[GroupCount - 1];
  // The old image shows the slot's former colours, so it goes before the new ones are stored.
  FreeImage(G.Image);
  G.Colors = Colors;
  return GroupCount - 1;
}

TImage* TImageTextElement::GetRunImage(int32_t, TPoint& Offset) {
  if (Text.empty()) return nullptr;
  const int32_t G = SelectColorGroup(Font.Colors);
  if (!Groups[G].Image) Groups[G].Image = FontUtils()->RenderText(Font, Text, 1, int32_t(Text.size()), ImageOffset);
  Offset = ImageOffset;
  return Groups[G].Image;
}

TTextElement* AllocImageTextElement(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                                    TRunDirectionOverride Direction) {
  if (!FontUtils()) return nullptr;
  return new TImageTextElement(Text, Start, Count, Font, Direction);
}

TFontSize GetFontSize(const TFontParams& Font) {
  TFontUtils* U = FontUtils();
  return U ? U->GetFontSize(Font) : NULLFONTSIZE;
}
