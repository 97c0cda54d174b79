#pragma once
// One image on the GPU as a grid of texture tiles.
//
// A TMultiTexture6 cuts its source bitmap into tiles of its texture manager
// (TileLayout.h): each tile holds its part of the image plus a one-pixel
// border copied from its neighbours, or repeated at the image's edges, so
// bilinear sampling is seamless across seams. Tiles are allocated on first
// use and uploaded lazily; the image draws as a textured quad on a 3-D plane,
// tile by tile, with an antialiased fringe on the tiles that hold the image's
// edges.
//
// The tile list is changed and walked under the multitexture's own lock, so
// one thread may preload while another draws. Device work of a preload from
// another thread than the screen's goes through that thread's own context of
// the share group (see T3DEngine).

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"

class TBitmap;
class TCriticalSection;
class TCustomTexture;
class TSysBitmap;
class TTextureManager6;
class TTextureTile;

// The image edges that fall inside a tile: R is the drawn image rectangle in
// the tile's pixels, UsedSize the tile's used part (borders included).
uint8_t TileEdgeSides(const TFloatRect& R, const TSize& UsedSize);

class TMultiTexture6 : public TRefObject {
public:
  // Registers with Manager.
  explicit TMultiTexture6(TTextureManager6* Manager);

  TTextureManager6* TextureManager = nullptr;  // nil once the manager is gone
  TCriticalSection* ManagerLock = nullptr;     // one reference held
  int32_t Index = -1;                          // position in the manager's list
  std::vector<TTextureTile*> Tiles;            // one reference each
  bool Premultiplied = false;
  bool ViewFlag = false;
  TRect SourceRect;
  TBitmap* Source = nullptr;  // owned view of the image
  TCriticalSection* Lock = nullptr;
  int32_t Opacity = 255;  // the low byte is each tile's opacity; 0 draws nothing
  bool NearestFilter = false;
  bool MipMaps = false;
  double MipLODBias = 0;
  bool AntialiasEdges = false;
  bool Colored = false;  // tiles draw in Tint with the colour-and-alpha program
  TFColor Tint;

  // Shows Rect of Bitmap (or, Tiled, Bitmap as Columns x Rows cells, each
  // with a repeated one-pixel border); the view owns Bitmap when ViewFlag.
  // Returns every tile first.
  void SetSource(TSysBitmap* Bitmap, bool AViewFlag, const TRect& Rect, int32_t Columns, int32_t Rows,
                 bool APremultiplied, bool Tiled);
  // Returns every tile.
  void Clear();
  void AllocTiles();
  // Uploads the tiles that need it now.
  void UpdateFast();
  // UpdateFast, and every tile's pixels on the device now, also those a
  // draw would upload only when it comes (screen's thread only): the source
  // may go before the draw.
  void UploadNow();
  // Allocates and uploads every tile. From another thread than the screen's,
  // the device work runs on that thread's own context of the share group and
  // is finished before this returns.
  void Preload();
  void UpdateTilesAlpha();
  int32_t GetCount() const { return int32_t(Tiles.size()); }
  TCustomTexture* GetTile(int32_t I) const;

  void DrawQuad(const TFloatPoint& Origin, const TFloatPoint& Center, const T3DPoint& Eye, const TFlatVector& XAxis,
                const TFlatVector& YAxis);
  // Draws Part of the image (image pixels) placed as DrawQuad places the
  // whole image.
  void DrawQuadPart(const TFloatPoint& Origin, const TFloatPoint& Center, const T3DPoint& Eye,
                    const TFlatVector& XAxis, const TFlatVector& YAxis, const TFloatRect& Part);
  void DrawQuad3D(const T3DBasis& Basis, const TFloatPoint& Center, const T3DPoint& Eye);
  // Draws Rect of the image (image pixels) with image pixel Center at the
  // basis origin.
  void DrawQuad3DEx(const T3DBasis& Basis, const TFloatPoint& Center, const T3DPoint& Eye, const TFloatRect& Rect);

protected:
  void Dispose() override;

private:
  void AllocTilesRec(int32_t X, int32_t Y, int32_t Width, int32_t Height);
};
