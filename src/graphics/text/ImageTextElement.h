#pragma once
// The image text element: the text element the user interface draws with.
// Metrics and widths come from the installed font utilities; drawing uses
// the whole run rendered into an image, cached for up to three colour
// combinations (most recently used first). Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/text/TextElement.h"

class TImage;

struct TTextColorGroup {
  TImage* Image = nullptr;  // owned; nil until rendered
  TFontColors Colors;
};

enum TTextKnownParam : uint8_t { tkp_FontSize, tkp_TextSize };

class TImageTextElement : public TTextElement {
public:
  TImageTextElement(const String& AText, int32_t Start, int32_t Count, const TFontParams& AFont,
                    TRunDirectionOverride ADirection);

  String Text;
  TTextColorGroup Groups[3];
  int32_t GroupCount = 0;
  TPoint ImageOffset;
  int32_t UnderlinePos = 0;
  int32_t UnderlineWidth = 2147483647;  // not fetched yet
  TFontSize FontSizeCache;
  TTextSize TextSizeCache;
  uint8_t Known = 0;  // bits of TTextKnownParam

  TFontSize GetFontSize() override;
  TCaretPos GetCaretPos(int32_t Index) override;
  bool GetLigature(int32_t) override { return false; }
  int32_t GetUnderlineWidth() override;
  int32_t GetUnderlinePos() override;
  int32_t GetWidthEx(int32_t Start, int32_t Count) override;
  TTextSize GetTextSize() override;
  TTextElement* Copy(int32_t Start, int32_t Count) override;

  void UpdateUnderline();
  int32_t GetRunsCount() const { return Text.empty() ? 0 : 1; }
  // The run's image in the current Font.Colors (kept by the element; the
  // caller must not free it), nil for an empty text; Index is not used.
  TImage* GetRunImage(int32_t Index, TPoint& Offset);
  // The index of the group for Colors, moved to the front when found.
  int32_t SelectColorGroup(const TFontColors& Colors);

protected:
  void Dispose() override;
};

// A new element (the caller owns it), or nil without font utilities.
TTextElement* AllocImageTextElement(const String& Text, int32_t Start, int32_t Count, const TFontParams& Font,
                                    TRunDirectionOverride Direction);
// The font utilities' metrics, NULLFONTSIZE without them.
TFontSize GetFontSize(const TFontParams& Font);
