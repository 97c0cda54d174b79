#pragma once
// One generated button style and the bitmaps of its three states.
//
// A style is a name and three TButtonDescriptions (normal, hot, pressed).
// Every state bitmap is drawn at the fixed design size (1200 x 400 plus one
// spare column and row on the right and bottom) and later widened by the
// button producer, which keeps the margins GetMargins reports unstretched.
// The style's text form is compact one-line JSON ("Name", "None", "Hot",
// "Pressed"), the text slide projects keep after "CustomBtn:" and preset
// files store. One thread at a time; the generator holds no bitmaps.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "slideshow/imagery/ButtonDescription.h"

class TImage;
class TJSONItem;

class TButtonGenerator : public TRefObject {
public:
  // Every state: radius 0.1, border width 0.05, grey border and fill
  // colours, a single-colour fill, no override flags.
  TButtonGenerator();

  String ID;  // the style's name ("Name" in JSON)
  TButtonDescription Descriptions[BTNStateCount];

  void SetID(const String& Value) { ID = Value; }
  // A new JSON object; the caller owns it.
  TJSONItem* GetJSON() const;
  // Takes "Name" when present; the three states with GetObject, so a
  // missing state reads as an empty description and is added to Item's
  // tree. Override flags stay. A nil Item changes nothing.
  void SetJSON(TJSONItem* Item);
  // The style text: GetJSON as compact JSON.
  String GetData() const;
  // Replaces the style by the text's (malformed text keeps the previous
  // one), then derives the hot and pressed override flags from the normal
  // state in every case.
  void SetData(const String& Text);
  // The description State is drawn with (the normal one's fields where the
  // state's flags are off); states outside 0..2 read as the normal state.
  TButtonDescription BtnDataEx(TBTNState State) const;
  // A new bitmap of the state (new reference, unnamed); nil for a state
  // outside 0..2.
  TImage* GetButton(TBTNState State) const;
  // The rectangle of the state's bitmap that may be stretched: everything
  // outside it is corner or border. From the stored description.
  TRect GetMargins(TBTNState State) const;

  // Draws one description into a new 1202 x 402 PF_BGRA8 image (new
  // reference, unnamed).
  static TImage* GenerateButtonBitmap(const TButtonDescription& Desc);
};
