#pragma once
// The text parameters of generated text and the seam of the text producer,
// which turns vector text into bitmaps: one bitmap of the whole block, or one
// small bitmap per visible glyph with its place and its line and word
// numbers. InstallGeneratedImagery() (VectorTextProducer.h) fills
// ALLOCTEXTPRODUCER; while it is nil text bitmap stores answer no bitmap.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "graphics/vector/RectList.h"

class TBitmap;
class TDirectBitmap;
class TImage;
class TStringList;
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

// The text of a newly created text object.
inline constexpr const char16_t* DEF_TEXT = u"Text";

// One glyph of a per-glyph rendering.
class TTxtBmpItem : public TRefObject {
public:
  TTxtBmpItem() = default;
  // Wraps ABitmap (BGRA8) into an owning image when it is not nil.
  explicit TTxtBmpItem(TDirectBitmap* ABitmap);

  TDirectBitmap* Bitmap = nullptr;  // owned by Image
  TImage* Image = nullptr;          // owned; nil without a bitmap
  TPoint Pos;                       // top-left of the bitmap inside the block
  TFloatPoint CellTopLeft;          // the glyph's cell (advance by font height)
  TFloatPoint CellBottomRight;      // in block pixels
  int32_t Line = 0;
  int32_t Word = 0;   // unique per word, increasing, not always consecutive
  int32_t Glyph = 0;  // index inside its line

  // Pos extended by the image's size; EmptyRect without an image.
  TRect GetAroundBox() const;

protected:
  void Dispose() override;
};

struct TTxtBmpList {
  std::vector<TTxtBmpItem*> Items;  // owned once handed in

  // Appends Item (the list's now) and returns its index.
  int32_t Add(TTxtBmpItem* Item);
  void FreeItems();
  // Empties the list without freeing the items.
  void Clear() { Items.clear(); }
  int32_t GetCount() const { return int32_t(Items.size()); }
  TTxtBmpItem* GetItem(int32_t Index) const {
    return Index >= 0 && Index < GetCount() ? Items[size_t(Index)] : nullptr;
  }
};

// Called after every line and every corrected bitmap row; setting Cancel
// stops the work (what was made so far is returned).
using TTextProgressFunc = std::function<void(bool& Cancel)>;

class TTextProducer : public TRefObject {
public:
  TRectList Rects;  // one box per line of the last rendering, bitmap pixels
  TTextAlign Align = ta_Left;
  float LineSpacing = 0;  // extra space between lines in 1/200 of the line height
  TTextProgressFunc OnProgress;

  void ClearRects() { ::ClearRects(Rects); }

  // The text to render; freed with the producer when Owns.
  virtual void SetText(TVectorText* Text, bool Owns) = 0;
  // The whole block rendered at Scale shifted by Point; a new image (the
  // caller's) or nil.
  virtual TImage* GetBitmapEx(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline, bool StrikeOut,
                              const String& Name, double Scale, const TFloatPoint& Point) = 0;
  // The block GetBitmapEx draws as a new bitmap (the caller's) or nil; by
  // default a copy of GetBitmapEx's picture, without one where the producer
  // draws into a bitmap of its own.
  virtual TBitmap* GetBlockBitmap(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline, bool StrikeOut,
                                  double Scale, const TFloatPoint& Point);
  // One item per visible glyph appended to List (not cleared first).
  virtual void GetBitmapList(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline, bool StrikeOut,
                             TTxtBmpList& List, double Scale, const TFloatPoint& Point) = 0;
};

using TAllocTextProducerFunc = TTextProducer* (*)();
// A new producer, or nil; nil until generated imagery installs its producer.
extern TAllocTextProducerFunc ALLOCTEXTPRODUCER;
