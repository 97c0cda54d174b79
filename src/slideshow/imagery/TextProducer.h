#pragma once
// The text parameters of generated text and the seam of the text producer,
// which turns vector text into bitmaps. The producer itself comes with the
// rest of generated imagery; until it is installed ALLOCTEXTPRODUCER is nil
// and text bitmap stores answer no bitmap.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "graphics/vector/RectList.h"

class TImage;
class TVectorText;

enum TTextAlign : uint8_t { ta_Left = 0, ta_Center = 1, ta_Right = 2 };

struct TTextParams {
  String FontName = u"Arial";
  TFontStyleSet Style = 0;
  TTextAlign Align = ta_Center;
  int32_t LineSpacing = 0;      // extra line pitch in 1/200 of the line height
  TFColorA Color = CLA_WHITE;   // never carried in identifiers
  double Scale = 1.0;           // raster scale: pixels per font unit
  double ScaleCorrection = 1.0;
  TFloatPoint OriginShift;      // pixels added to every glyph position
};
inline const TTextParams DEFTEXTPARAMS{};

struct TTextTransformParams {
  bool TextTransform = false;  // the glyphs are animated: bitmaps per line
};

// "Arial", 72, no style, white text, background bytes blue 1, green 0, red 0,
// not transparent.
TFontParams DefFontParams();

// One bitmap of a per-line (or per-glyph) rendering.
class TTxtBmpItem : public TRefObject {
public:
  TImage* Image = nullptr;  // owned

protected:
  void Dispose() override;
};

struct TTxtBmpList {
  std::vector<TTxtBmpItem*> Items;  // owned once handed in

  void FreeItems();
  int32_t GetCount() const { return int32_t(Items.size()); }
  TTxtBmpItem* GetItem(int32_t Index) const {
    return Index >= 0 && Index < GetCount() ? Items[size_t(Index)] : nullptr;
  }
};

class TTextProducer : public TRefObject {
public:
  TRectList Rects;  // the areas the last rendering covered
  TTextAlign Align = ta_Left;
  float LineSpacing = 0;

  void ClearRects() { ::ClearRects(Rects); }

  // The text to render; freed with the producer when Owns.
  virtual void SetText(TVectorText* Text, bool Owns) = 0;
  // The whole block rendered at Scale shifted by Point; a new image (the
  // caller's) or nil.
  virtual TImage* GetBitmapEx(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline, bool StrikeOut,
                              const String& Name, double Scale, const TFloatPoint& Point) = 0;
  // One item per line appended to List.
  virtual void GetBitmapList(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline, bool StrikeOut,
                             TTxtBmpList& List, double Scale, const TFloatPoint& Point) = 0;
};

using TAllocTextProducerFunc = TTextProducer* (*)();
// A new producer, or nil; nil until generated imagery installs its producer.
extern TAllocTextProducerFunc ALLOCTEXTPRODUCER;
