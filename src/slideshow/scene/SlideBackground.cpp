/*
 * Turns background keys into drawing parameters and works out how a texture is tiled over the
 * slide. ReadBackgroundParams picks one source, reads fill, colours and texture from it, and
 * finishes with the drawing colours. The sizing functions keep no state and build on each other:
 * the tile size comes first, and from it follow the reduced bitmap size and the tile count.
 */
#include "slideshow/scene/SlideBackground.h"

#include <algorithm>
#include <cmath>

#include "graphics/color/ColorProfile.h"
#include "ini/IniFile.h"
#include "project/format/ValueCodecs.h"

namespace {

void ReadColor(TIniList* L, const String& Key, TFColor& Color) {
  int32_t V = 0;
  // A missing or unreadable number leaves Color as it was.
  if (TIniItem* I = TIniList::FindIdent(L, Key); I && TryReadInt32(I->Data, V)) Color = IntToColor(V);
}

void ReadWithPrefix(TIniList* L, const String& P, TBackgroundParams& B) {
  switch (TIniItem::ToInt(TIniList::FindIdent(L, P + u"bstyle"), 0)) {
    case 1:
      B.FillMode = fm_Solid;
      ReadColor(L, P + u"bcolor", B.Color1);
      break;
    case 2:
      B.TextureName = TIniList::GetString(L, P + u"bfn", B.TextureName);
      // Without a texture name the fill stays solid, though the size is still read.
      if (!B.TextureName.empty()) B.FillMode = fm_Texture;
      B.TextureSize = float(TIniItem::ToFloat(TIniList::FindIdent(L, P + u"bsize"), B.TextureSize));
      break;
    case 3: {
      const int32_t Style = TIniItem::ToInt(TIniList::FindIdent(L, P + u"bcolorstyle"), 0);
      if (Style != 1 && Style != 2) break;
      B.FillMode = Style == 1 ? fm_VGradient : fm_HGradient;
      ReadColor(L, P + u"bcolor1", B.Color1);
      ReadColor(L, P + u"bcolor2", B.Color2);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void UpdateDrawColors(TBackgroundParams& Params, TColorProfile* Profile) {
  auto Convert = [&](const TFColor& C) {
    return DisableColorManagement ? C : TColorProfile::SRGB2ProfileColor(Profile, C);
  };
  Params.DrawColor1 = Convert(Params.Color1);
  Params.DrawColor2 =
      Params.FillMode == fm_Solid || Params.Color1 == Params.Color2 ? Params.DrawColor1 : Convert(Params.Color2);
}

TBackgroundParams ReadBackgroundParams(TIniList* Main, TIniList* Slide, TColorProfile* Profile) {
  TBackgroundParams B;
  // The source is chosen as a whole: a slide whose style is 0 or missing takes everything from
  // Main, and the two are never mixed.
  if (TIniItem::ToInt(TIniList::FindIdent(Slide, u"bstyle"), 0) == 0)
    ReadWithPrefix(Main, u"opt_", B);
  else
    ReadWithPrefix(Slide, u"", B);
  UpdateDrawColors(B, Profile);
  return B;
}

String BackgroundTextureKey(const TBackgroundParams& Params) {
  // The size is part of the key, so one picture used at two sizes gets two keys.
  return u"SlideBg: " + Float2Str_(Params.TextureSize) + u":" + Params.TextureName;
}

bool GetTextureTileSize(float TextureSize, const TSize& ImageSize, double SlideW, double SlideH, double& TexW,
                        double& TexH) {
  TexW = 0;
  TexH = 0;
  if (!(TextureSize > 0) || ImageSize.cx <= 0 || ImageSize.cy <= 0 || !(SlideW > 0) || !(SlideH > 0)) return false;
  const double K = std::max(TextureSize, MinTextureSize) / 100.0;
  const double R = double(ImageSize.cx) / ImageSize.cy;
  // The side that makes the tile cover the slide leads. A square image on a 1920 x 1080 slide
  // follows the width: 1920 x 1920 at size 100, 960 x 960 at 50.
  if (SlideW / SlideH >= R) {
    TexW = K * SlideW;
    TexH = TexW / R;
  } else {
    TexH = K * SlideH;
    TexW = TexH * R;
  }
  return true;
}

TSize ReduceTextureSize(const TSize& ImageSize, double TexW, double TexH) {
  TSize S = ImageSize;
  if (!(TexW > 0) || !(TexH > 0)) return S;
  // The result never falls below the tile. For a 900 x 675 tile, 4000 x 3000 goes to 2000 x 1500,
  // then 1000 x 750, and stops as 1800 exceeds 1000.
  while (S.cx > 1 && S.cy > 1 && TexW * 2 <= S.cx && TexH * 2 <= S.cy) {
    S.cx = (S.cx + 1) / 2;
    S.cy = (S.cy + 1) / 2;
  }
  return S;
}

int32_t TextureTileCount(double SlideSide, double TileSide) {
  if (!(TileSide > 0) || !(SlideSide > 0)) return 0;
  // Half the slide is measured in tiles and rounded up: 1920 with tiles of 500 gives 1.92, so 2.
  return int32_t(std::ceil(SlideSide / TileSide * 0.5));
}
