#pragma once
// The vector description of one visual state of a generated button: a
// rounded or square box with an optional border and a solid or gradient fill.
//
// A button style holds three descriptions, one per TBTNState, and travels as
// JSON text inside slide projects and preset files, so the JSON form is a
// stored format: members in a fixed order, numbers with 8 decimals, colours
// as eight hexadecimal digits in the order alpha, blue, green, red. The hot
// and pressed states inherit every field whose override flag (Enables) is
// off from the normal state; the flags are never stored but derived after
// loading by UpdateEnables. JSON read from projects is outside input: a fill
// type above the last one reads as a single colour, a radius or border width
// that is negative or not finite reads as 0.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TJSONItem;

enum TBTNState : uint8_t { bsNone, bsHot, bsPressed };
inline constexpr int32_t BTNStateCount = 3;
// The state of a button object (and its caption), which indexes the
// sections of a button definition; its ordinals are those of TBTNState.
enum TButtonState : uint8_t { bs_Normal, bs_Hover, bs_Click };
inline constexpr TButtonState DEF_BTNSTATE = bs_Normal;

enum TBTNFillColorType : uint8_t {
  fctSingle,      // solid Color1
  fctYGradient,   // Color1 at the top edge, Color2 at the bottom edge
  fctY3Gradient,  // Color1 at the top, Color3 in the middle, Color2 at the bottom
  fctHGradient,   // Color1 at the left edge, Color2 at the right edge
  fctH3Gradient,  // Color1 at the left, Color3 in the middle, Color2 at the right
};
inline constexpr int32_t BTNFillTypeCount = 5;

// Indexes of TButtonDescription::Enables.
enum TBTNDescField : uint8_t { bdf_Radius, bdf_BorderWidth, bdf_BorderColor, bdf_FillType, bdf_Color1, bdf_Color2, bdf_Color3 };
inline constexpr int32_t BTNDescFieldCount = 7;

// The design size of every generated button bitmap (the drawing area; the
// bitmap itself is two pixels wider and higher).
inline constexpr TSize BTNDesignSize{1200, 400};

// A plain value: copied by value, owns no memory.
struct TButtonDescription {
  double Radius = 0;       // corner radius: Size.cy x Radius x 0.5 pixels; 0 gives square corners
  double BorderWidth = 0;  // border width: Size.cy x BorderWidth x 0.25 pixels
  TFColorA BorderColor = CLA_TRANSPARENT;  // its red, green and blue also tint the transparent background
  TBTNFillColorType FillType = fctSingle;
  TFColorA Color1 = CLA_GRAY;
  TFColorA Color2 = CLA_GRAY;
  TFColorA Color3 = CLA_GRAY;
  // Override flags of the hot and pressed states, one per field in the order
  // of TBTNDescField.
  bool Enables[BTNDescFieldCount] = {};

  // Reads the description from a JSON object. "FillColor" and "Border" are
  // taken with GetObject, so a missing one reads as empty and is added to
  // Item's tree. Missing members give radius 0, width 0, a transparent
  // border colour, fill type 0 and grey fill colours. Enables stays. A nil
  // Item changes nothing.
  void SetJSON(TJSONItem* Item);
  // A new JSON object ("FillColor", then "Border"); the caller owns it.
  TJSONItem* GetJSON() const;
  // The comma form: radius, width, border colour, fill type and the three
  // fill colours joined by "|".
  String GetData() const;
  // Reads the comma form. False, changing nothing, unless the text has
  // exactly five fields; otherwise true, the fields stored in order up to
  // the first invalid one (a negative or unreadable radius or width, a fill
  // type outside 0..4).
  bool SetData(const String& Text);
  // Sets Enables by comparison with Base (the normal state): radius, width
  // and border colour each on their own, the fill (type and three colours)
  // as a whole.
  void UpdateEnables(const TButtonDescription& Base);
  static TSize Size() { return BTNDesignSize; }
};

// The colour text: eight upper-case hexadecimal digits, alpha, blue, green,
// red.
String ButtonColorToStr(const TFColorA& C);
// Reads the byte pairs at positions 0, 2, 4 and 6 as alpha, blue, green and
// red, in either letter case; a missing pair or one holding another
// character reads as 0; characters after the eighth are ignored.
TFColorA StrToButtonColor(const String& S);

// S cut at every Delimiter: one field more than it holds delimiters (the
// empty text is one empty field).
std::vector<String> SplitButtonFields(const String& S, char16_t Delimiter);

// The description a state is drawn with: Normal itself for bsNone; for the
// other states Desc with every field whose flag is off taken from Normal
// (Enables copied unchanged).
TButtonDescription EffectiveButtonDescription(const TButtonDescription& Normal, const TButtonDescription& Desc,
                                              TBTNState State);
