#pragma once
// Vector icons: small drawings described in an INI object and rendered at any
// pixel size, in a given colour, turned by a multiple of 90 degrees.
//
// The icon object holds "size" (design width and height, each 1 when missing)
// and an optional "color", which only tints the transparent background so
// that soft edges blend towards the right hue. Its child objects of the type
// "vl" (compared with case) are layers: "path" (SVG path data in the chained
// relative mode), "color" (empty: the caller's colour), "pos" (offset in
// design units) and "scale". A layer whose path fails to parse is skipped.
// One icon object reads and renders many icons in turn, reusing its layers;
// one thread at a time.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/vector/Path.h"

class TImage;
class TIniObject;
class TRasterHelper;

class TIconLayer : public TRefObject {
public:
  int32_t Index = 0;  // its position when created
  TFloatPoint Pos{0, 0};
  TFloatPoint Scale{1, 1};
  TPath Path;
  String Color;
};

// Maps a colour text to a colour, Default when the text names none.
using TIconColorFunc = std::function<TFColorA(const String& ColorText, const TFColorA& Default)>;

class TVectorIcon : public TRefObject {
public:
  TVectorIcon();

  TRasterHelper* Drawer = nullptr;  // owned, reused for every image
  std::vector<TIconLayer*> Layers;  // owned; those past LayerCount wait for reuse
  int32_t LayerCount = 0;
  TFloatPoint Size{1, 1};
  String Color;
  TIconColorFunc OnGetColor;

  // Empties the layers in use and sets LayerCount to 0.
  void Clear();
  // The layer at LayerCount (made when all are in use) with an empty path.
  TIconLayer* AllocItem();
  // Reads an icon object; true when at least one layer was read. A size of 0
  // or below (or not a number) in either direction reads no layer.
  bool ParseIconObj(TIniObject* Obj);
  // OnGetColor when set, else the text read as a colour.
  TFColorA GetColor(const String& ColorText, const TFColorA& Default) const;
  // A new image (new reference) of the icon scaled uniformly into W x H and
  // centred, layers without a colour in Color, turned by Angle (a quarter
  // turn clockwise for 90, whatever multiple of 360 is added). The image is
  // exchanged in width and height for odd quarter turns. Nil when the scaled
  // icon has no pixel.
  TImage* GetImage(int32_t W, int32_t H, const TFColorA& Color, int32_t Angle);

  // The drawer's transforms while an icon is drawn.
  TFloatPoint Transform(const TFloatPoint& P) const;
  TFloatPoint TransformSwap(const TFloatPoint& P) const;

protected:
  void Dispose() override;

private:
  float FScaleX = 1, FScaleY = 1, FOffsetX = 0, FOffsetY = 0;
};
