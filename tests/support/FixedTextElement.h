#pragma once
// Text elements of known geometry for the toolkit's layout tests: every
// character advances CharWidth pixels (the ellipsis "…" too), the ascent is
// the font size, the descent a quarter of it (rounded down) and the height
// their sum. A recording frame device hands them out, so caption and panel
// layouts can be checked by element positions without a text engine.

#include <cstdint>

#include "RecordingSurface.h"
#include "graphics/text/TextElement.h"

namespace toolkittest {

class TFixedTextElement : public TTextElement {
public:
  TFixedTextElement(const String& AText, const TFontParams& AFont, TRunDirectionOverride ADirection,
                    int32_t ACharWidth)
      : TTextElement(AFont, ADirection), Text(AText), CharWidth(ACharWidth) {
    Length = int32_t(Text.size());
    PrefixWidths.assign(size_t(Length), -1);
    SuffixWidths.assign(size_t(Length), -1);
  }
  String Text;
  int32_t CharWidth = 7;

  static TFontSize SizeOf(const TFontParams& F) {
    const int32_t A = int32_t(F.Size), D = int32_t(F.Size) / 4;
    return {A, D, A + D};
  }
  TFontSize GetFontSize() override { return SizeOf(Font); }
  TCaretPos GetCaretPos(int32_t Index) override { return {Index * CharWidth, Index * CharWidth}; }
  bool GetLigature(int32_t) override { return false; }
  int32_t GetUnderlineWidth() override { return 1; }
  int32_t GetUnderlinePos() override { return -1; }
  int32_t GetWidthEx(int32_t Start, int32_t Count) override {
    if (Start < 1) {
      Count += Start - 1;
      Start = 1;
    }
    if (Start + Count - 1 > Length) Count = Length - Start + 1;
    return Count > 0 ? Count * CharWidth : 0;
  }
  TTextSize GetTextSize() override {
    const int32_t W = Length * CharWidth;
    return {0, W, 0, W};
  }
  TTextElement* Copy(int32_t Start, int32_t Count) override {
    return new TFixedTextElement(Text.substr(size_t(Start - 1), size_t(Count)), Font, Direction, CharWidth);
  }
};

// A recording device whose text elements are TFixedTextElement.
class TFixedTextDevice : public TRecordingFrameDevice {
public:
  int32_t CharWidth = 7;
  int32_t TextsMade = 0;
  TTextElement* AllocText(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                          TRunDirectionOverride Direction) override {
    ++TextsMade;
    return new TFixedTextElement(Text.substr(size_t(Start - 1), size_t(Count)), Font, Direction, CharWidth);
  }
  TFontSize GetFontSize(const TFontParams& Font) override { return TFixedTextElement::SizeOf(Font); }
};

}  // namespace toolkittest
