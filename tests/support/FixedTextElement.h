#pragma once
// Text elements of known geometry for the toolkit's layout tests: every
// character advances CharWidth pixels (the ellipsis "…" too; with Varied,
// "i" advances 2 and "W" 12), the ascent is
// the font size, the descent a quarter of it (rounded down) and the height
// their sum. With SplitCarets a caret position holds the x before and the x
// after its character, as the font layer's elements answer; without it both
// are the x after it. A recording frame device hands them out, so caption and panel
// layouts can be checked by element positions without a text engine.

#include <algorithm>
#include <cstdint>

#include "RecordingSurface.h"
#include "graphics/text/TextElement.h"

namespace toolkittest {

class TFixedTextElement : public TTextElement {
public:
  TFixedTextElement(const String& AText, const TFontParams& AFont, TRunDirectionOverride ADirection,
                    int32_t ACharWidth, bool AVaried = false)
      : TTextElement(AFont, ADirection), Text(AText), CharWidth(ACharWidth), Varied(AVaried) {
    Length = int32_t(Text.size());
    PrefixWidths.assign(size_t(Length), -1);
    SuffixWidths.assign(size_t(Length), -1);
  }
  String Text;
  int32_t CharWidth = 7;
  bool Varied = false;
  bool SplitCarets = false;
  int32_t Measures = 0;  // widths asked of the element

  int32_t WidthOf(char16_t C) const {
    if (Varied && C == u'i') return 2;
    if (Varied && C == u'W') return 12;
    return CharWidth;
  }
  // Characters Start .. Start + Count - 1 (from 1), cut to the text.
  int32_t SumWidths(int32_t Start, int32_t Count) const {
    int32_t W = 0;
    for (int32_t I = std::max(Start, 1); I < Start + Count && I <= Length; ++I) W += WidthOf(Text[size_t(I - 1)]);
    return W;
  }

  static TFontSize SizeOf(const TFontParams& F) {
    const int32_t A = int32_t(F.Size), D = int32_t(F.Size) / 4;
    return {A, D, A + D};
  }
  TFontSize GetFontSize() override { return SizeOf(Font); }
  TCaretPos GetCaretPos(int32_t Index) override {
    const int32_t X = SumWidths(1, Index);
    if (SplitCarets) return {SumWidths(1, Index - 1), X};
    return {X, X};
  }
  bool GetLigature(int32_t) override { return false; }
  int32_t GetUnderlineWidth() override { return 1; }
  int32_t GetUnderlinePos() override { return -1; }
  int32_t GetWidthEx(int32_t Start, int32_t Count) override {
    ++Measures;
    return SumWidths(Start, Count);
  }
  TTextSize GetTextSize() override {
    const int32_t W = SumWidths(1, Length);
    return {0, W, 0, W};
  }
  TTextElement* Copy(int32_t Start, int32_t Count) override {
    auto* E = new TFixedTextElement(Text.substr(size_t(Start - 1), size_t(Count)), Font, Direction, CharWidth, Varied);
    E->SplitCarets = SplitCarets;
    return E;
  }
};

// A recording device whose text elements are TFixedTextElement.
class TFixedTextDevice : public TRecordingFrameDevice {
public:
  int32_t CharWidth = 7;
  bool Varied = false;
  bool SplitCarets = false;
  int32_t TextsMade = 0;
  TTextElement* AllocText(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                          TRunDirectionOverride Direction) override {
    ++TextsMade;
    auto* E = new TFixedTextElement(Text.substr(size_t(Start - 1), size_t(Count)), Font, Direction, CharWidth, Varied);
    E->SplitCarets = SplitCarets;
    return E;
  }
  TFontSize GetFontSize(const TFontParams& Font) override { return TFixedTextElement::SizeOf(Font); }
};

}  // namespace toolkittest
