#pragma once
// Texture tiles of a scene screen.
//
// A TTextureManager6 owns, per screen, one TTileManager per tile size (see
// TileLayout.h). A tile manager hands out TTextureTiles of its size and takes
// them back into a pool: a returned tile rests there for MINRETURNDELAY
// presented frames, so the GPU can finish drawing with it, before any
// multitexture of the same screen reuses it.
//
// Locks: the texture manager's lock guards its registrations (multitextures
// and tile managers); each tile manager's lock guards its pool, and every
// tile keeps a reference on its manager's lock so it can return itself also
// while the manager goes away. Disposing the texture manager detaches its
// multitextures and tile managers; a tile in use then frees itself on return.

#include <atomic>
#include <thread>
#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"

class TCriticalSection;
class TMultiTexture6;

// How a tile's outer border is filled (a multitexture keeps AntialiasEdges
// instead).
enum TTextureBorderMode : uint8_t { tbm_Antialiase, tbm_RepeatLast };
class TTileManager;

// Repeats the edge pixels of R outward over the whole bitmap: left and right
// within R's rows, then R's top and bottom rows up and down (a tile's
// border, so bilinear sampling at the image's edges reads the edge pixels).
// Progress is asked before each row; a false answer stops.
void ExtendBorders(TSysBitmap* B, const TRect& R);

class TTextureTile : public TCustomTexture {
public:
  // A texture of the manager's tile size on the screen of its owner.
  TTextureTile(TTileManager* Manager, const TSize& Size);

  TTileManager* Manager = nullptr;  // nil once the manager is gone
  TCriticalSection* ManagerLock = nullptr;  // one reference held
  TMultiTexture6* Owner = nullptr;   // the multitexture the tile shows
  TPoint Offset;                     // image position of the tile's pixel (0, 0)
  TSize UsedSize;                    // the part in use, borders included
  bool NeedsUpdate = true;
  bool Preloaded = false;
  uint32_t ReturnFrame = 0;

  // Writes the tile's part of the owner's image, borders repeated at the
  // image's edges (or the pixels staged for it). The load callback may stop
  // it (NeedsUpdate stays set).
  void DoUpdateTexture(TSysBitmap* Bitmap) override;
  // Pixels already in the texture's layout (a source bitmap of that format
  // with evenly spaced rows, or staged pixels) go to the device straight
  // from their rows, borders written apart; everything else, and textures
  // with mip levels, through the locked level and DoUpdateTexture. The
  // texture gets the same texels either way.
  void PerformUpdateTexture() override;
  void Preload() override;
  // From a thread other than the screen's: prepares the tile's pixels in
  // memory, so the screen's thread only copies them into the texture.
  void Stage();
  bool IsStaged() const { return FStaged != nullptr; }
  // Gives the tile back to its manager, which takes over the caller's
  // reference (the tile frees itself when the manager is gone).
  void Return();
  // Draws Rect (tile pixels) on the plane of Basis with the tile's pixel
  // Center at the basis origin.
  void DrawQuad2Ex(const T3DBasis& Basis, const TFloatPoint& Center, const TFloatRect& Rect);
  void DrawAntialiasedQuad(const T3DBasis& Basis, const TFloatPoint& Center, const T3DPoint& Eye,
                           const TFloatRect& Rect, TAASides Sides);

protected:
  void Dispose() override;

private:
  TSysBitmap* FStaged = nullptr;
  TFColorA QuadColor() const;
  // True when the pixels went to the device without a lock.
  bool WriteRowsDirect();
};

class TTextureManager6 : public TRefObject {
public:
  // Adds the nine tile managers of TileSizes.
  explicit TTextureManager6(T3DScreen* Screen);

  TCriticalSection* Lock = nullptr;
  T3DScreen* Screen = nullptr;
  std::vector<TTileManager*> TileManagers;     // owned
  std::vector<TMultiTexture6*> MultiTextures;  // registered, not owned
  std::atomic<int32_t> AllocatingCount{0};

  // Whether the caller runs on the thread that draws with the screen (the
  // one that made the manager, or the last one given to SetRenderThread).
  // Device work happens only there; other threads stage tile pixels.
  bool OnRenderThread() const;
  void SetRenderThread();

  // The manager whose tile covers most of Width x Height with the least
  // waste (the first on a tie); nil when none would cover anything.
  TTileManager* GetBestTileMan(int32_t Width, int32_t Height);

protected:
  void Dispose() override;

private:
  std::atomic<std::thread::id> FRenderThread;
};

class TTileManager : public TRefObject {
public:
  TTileManager(TTextureManager6* Owner, int32_t Width, int32_t Height);

  TCriticalSection* Lock = nullptr;
  TTextureManager6* Owner = nullptr;  // nil once the owner is gone
  int32_t TileWidth, TileHeight;
  std::vector<TTextureTile*> FreeTiles;  // pooled, one reference each
  std::vector<TTextureTile*> AllTiles;   // every tile made, not owned

  void GetSpaces(int32_t Width, int32_t Height, int32_t& Used, int32_t& Total) const;
  // A pooled tile that rested long enough, or a new one (a new reference);
  // its UsedSize is the part of Width x Height it holds.
  TTextureTile* AllocTile(int32_t Width, int32_t Height);
  // Takes over the caller's reference to Tile (nil does nothing).
  void ReturnTile(TTextureTile* Tile);
  // The frame counter of the owner's screen (0 without one).
  uint32_t FrameCount() const;

protected:
  void Dispose() override;
};
