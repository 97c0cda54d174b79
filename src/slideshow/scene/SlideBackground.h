#pragma once
// Slide backgrounds: a solid colour, a two-colour gradient or a tiled
// texture, from the slide's own keys or the project's defaults in [Main]
// ("opt_" keys), and the sizing of texture tiles.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TIniList;
class TColorProfile;

enum TFillMode : uint8_t { fm_Solid, fm_HGradient, fm_VGradient, fm_Texture };

struct TBackgroundParams {
  TFillMode FillMode = fm_Solid;
  String TextureName;       // a file of the show
  float TextureSize = 100;  // percent of the slide
  TFColor Color1, Color2;   // as read (sRGB)
  TFColor DrawColor1, DrawColor2;
};

// Background keys read with Prefix ("opt_" for [Main], empty for a slide)
// over the reset values, then the drawing colours (UpdateDrawColors).
TBackgroundParams ReadBackgroundParams(TIniList* Main, TIniList* Slide, TColorProfile* Profile);
// The drawing colours: the read ones converted into Profile (nil: the
// default profile; as read when colour management is disabled); colour 2
// equals colour 1 for a solid fill or equal colours.
void UpdateDrawColors(TBackgroundParams& Params, TColorProfile* Profile);

// The cache key of a texture at a size: "SlideBg: " size ":" name.
String BackgroundTextureKey(const TBackgroundParams& Params);

// Texture sizes below this percent are drawn at it, so that a tiny size
// cannot multiply the tiles without bound.
inline constexpr float MinTextureSize = 1;

// The tile of an image of ImageSize that covers the slide at size 100;
// false (and zero tile) for an empty image or slide or a size not above 0.
bool GetTextureTileSize(float TextureSize, const TSize& ImageSize, double SlideW, double SlideH, double& TexW,
                        double& TexH);
// The bitmap size halved (rounding up) while the tile still fits twice.
TSize ReduceTextureSize(const TSize& ImageSize, double TexW, double TexH);
// Tiles drawn each way of the centre (-N..N).
int32_t TextureTileCount(double SlideSide, double TileSide);
