#pragma once
// Shadow pictures of slide objects and the objects that carry them.
//
// A slide object with a shadow keeps a TShadow: the picture plus the
// parameters it was made for. The picture is requested from the show's file
// accessor under the shadow identifier (ShadowParams.h); the slide host's
// image callback parses the name back and calls TShadowGenerator, and the
// accessor caches the result by name, so equal parameters share a picture.
// Generation works at a working scale 1/n (n a power of two) so that the
// canvas stays within 700000 pixels and 10000 a side; drawing multiplies
// back by n x 2^MipIndex. The generator's picture is white with the shadow's
// alpha; the colour is applied when drawing.
//
// Names are outside input: a parameter set whose canvas or blur border
// cannot be made within the working limits, or whose generation is
// cancelled, gives no picture (nil) rather than a huge or half-made one.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/imagery/DropShadow.h"
#include "slideshow/imagery/ShadowParams.h"

class TImage;
class TFileAccessor;
class T3DDrawer;
class TSysBitmap;

// The working-scale limits of generation.
inline constexpr double SHADOWWORKPIXELS = 700000;
inline constexpr double SHADOWWORKSIDE = 10000;

struct TWorkScale {
  int32_t N = 1;      // the divisor, a power of two
  int32_t Level = 0;  // log2 of N
  bool Ok = true;     // false for a size that cannot be brought within the limits
};

// Halves W and H until W x H <= 700000, then until both sides <= 10000;
// not Ok for a size that is not finite or needs more than 30 halvings.
TWorkScale WorkScale(double& W, double& H);
// Scales a box shadow's crop rectangle and border to about 40000 pixels.
void NormalizeBoxParams(TShadowParams& P);
// Every pixel of Canvas (BGRA, rows top-down) black with the alpha grading
// of P's Alpha1, Alpha2 and Dir; rows from the bottom up, the load hook
// asked after each. False when the hook stopped it.
bool FillGradient(TSysBitmap* Canvas, const TShadowParams& P, TRefObject* Sender);

// √(|V1| x |V2|) of the X and Y components.
double GeometricMean(const T3DVector& V1, const T3DVector& V2);
// The shadow's corner: P moved by Distance percent of the mean axis length
// times Scale, at Angle degrees, along the screen axes or (Is3D) the
// object's own axes.
T3DPoint ApplyAngleAndDistance(bool Is3D, const T3DPoint& P, const T3DVector& V1, const T3DVector& V2, float Angle,
                               float Distance, float Scale);

struct TGlyphAndShadow {
  TImage* Image = nullptr;  // not counted
  TFlatVector Offset;
  T3DVector Vector;  // left to the caller
  float Scale = 1;
};

class TShadow : public TRefObject {
public:
  TShadowParams Params;
  bool IsBox = false;
  TImage* Image = nullptr;           // owned; nil when the accessor gave none
  std::vector<TShadow*> SubShadows;  // per-glyph shadows, owned by the list tag of Image
  float DistScale = 1;               // reference length of the distance, set before each draw

  // Every field but ImageName, UID and BoxUID; then ResetUID.
  void CopyParams(const TShadowParams& P);
  // Whether this shadow serves P (a box shadow compares P's normalised form).
  bool IsEqualParams(TShadowParams& P);
  void DrawShadow(T3DDrawer* Drawer, const TFColor& Color, const T3DPoint& P, const TFlatVector& Tex,
                  const T3DVector& V1, const T3DVector& V2, float Angle, float Distance, float Opacity);
  TGlyphAndShadow GetGlyphShadow(const TSize& Size) const;
  void Preload(T3DDrawer* Drawer);

protected:
  void Dispose() override;
};

// The per-glyph shadows of a text, carried as the bitmap-store tag of a
// small carrier picture; owns its shadows.
class TShadowList : public TRefObject {
public:
  std::vector<TShadow*> Items;

protected:
  void Dispose() override;
};

// The shadow of a picture object (new reference). A picture without alpha,
// an empty Name or an animated source casts the shadow of its box.
TShadow* GetShadowImg(TImage* Image, const String& Name, const TShadowParams& Params, TFileAccessor* Accessor,
                      float Scale);
// The shadow of a box (new reference), normalised so that one picture
// serves every box of the same proportions.
TShadow* GetShadowBox(const TShadowParams& Params, TFileAccessor* Accessor);

class TShadowGenerator : public TRefObject {
public:
  explicit TShadowGenerator(TShadowProgress Progress = nullptr);

  TShadowProducer* Producer = nullptr;  // owned

  // The shadow picture of Params (new reference), or nil.
  TImage* CreateShadow(TShadowParams Params, TFileAccessor* Accessor);
  // A 16 x 16 carrier picture whose store carries a TShadowList with one
  // shadow per glyph picture (new reference), or nil.
  TImage* CreateShadowList(TShadowParams Params, const std::vector<TImage*>& Glyphs);

protected:
  void Dispose() override;

private:
  // The blurred picture of Canvas at working scale N (nil when cancelled).
  TImage* Blur(TSysBitmap* Canvas, TShadowParams& Params, int32_t N);
};
