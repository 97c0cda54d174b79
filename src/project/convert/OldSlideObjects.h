#pragma once
// The extra objects of a pre-5.0 slide: pictures, texts, hyperlinks and
// buttons described by numbered groups of flat keys ("object" + i + "_"
// followed by the key) turned into typed object blocks of the current
// layout, each with one key point that places it on the show. The reader of
// old projects makes the empty block ("Image" + n:"Image", "Text" + n:"Text"
// or "Button" + n:"Button") and calls the converter of its kind.
//
// Values are read from the slide section through the tree (names compared
// without regard to case) and written into the block. Old click actions are
// stored as texts only. No quotient whose divisor is 0 is written: the
// dependent value is left at its plain default instead.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "ini/Forward.h"
#include "slideshow/imagery/TextProducer.h"

// A group rectangle of an old slide in pixels of the working size.
struct TGroup {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};
using TGroups = std::vector<TGroup>;

// The "Action" text of an old click action code with its parameter P:
// "Exit", "NextSlide", ..., "GoToSlide(P)", "OpenWebsite('P')", ...; empty
// for codes outside 1 to 12.
String OldActionText(int32_t Code, const String& P);

// The block of an old text (lines between "^&", optionally in quotes)
// measured at FontSize (GetTextSize of the old text comments).
void MeasureOldText(TSize& Size, int32_t& HalfHeight, int32_t FontSize, const String& Text, const String& FontName,
                    TFontStyleSet Style, TTextAlign Align);

// The keys every old object gets, and its action.
void InitOldObject(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix);
// The key point, fit mode, scale and position of an old object on a show of
// Show pixels. Box is the measured text: a free text (FitToText) is sized by
// it, a caption inside a button (InBox) is fitted into the button.
void PlaceOldObject(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix, const TGroups& Groups,
                    const TSize& Show, const TSize& Box, bool InBox, bool FixedSize, bool FitToText);
// An "Image" block.
void ConvertOldPicture(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix,
                       const TGroups& Groups, const TSize& Show, bool FixedSize);
// A "Text" block: a plain text, a hyperlink, or (InButton) a button's caption.
void ConvertOldText(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix, const TGroups& Groups,
                    const TSize& Show, bool IsHyperlink, bool InButton, bool FixedSize);
// A "Button" block with its caption as the child "Text1":"Text".
void ConvertOldButton(TIniFile* Ini, const String& Slide, TIniList* Obj, const String& Prefix,
                      const TGroups& Groups, const TSize& Show, bool FixedSize);
