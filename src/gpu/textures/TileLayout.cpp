/*
 * Picks tile sizes by covered area and walks an image in strips, leaving the tiles themselves to a
 * callback. LayoutTiles asks its allocator for one tile at a time and reports where it goes.
 * PlanTiles runs the same walk with an allocator that only computes sizes, chosen by
 * GetBestTileIndex.
 */
#include "gpu/textures/TileLayout.h"

#include <algorithm>

uint32_t MINRETURNDELAY = 0;

void SetMinReturnDelay(int32_t Frames) { MINRETURNDELAY = uint32_t(Frames); }

void GetTileSpaces(const TSize& Tile, int32_t Width, int32_t Height, int32_t& Used, int32_t& Total) {
  Used = std::min(Width, Tile.cx) * std::min(Height, Tile.cy);
  Total = Tile.cx * Tile.cy;
}

int32_t GetBestTileIndex(const TSize* Sizes, int32_t Count, int32_t Width, int32_t Height) {
  int32_t Best = -1, BestUsed = 0, BestWaste = 0;
  for (int32_t I = 0; I < Count; ++I) {
    int32_t Used, Total;
    GetTileSpaces(Sizes[I], Width, Height, Used, Total);
    // For 300 x 100, the sizes 512 x 512 and 512 x 256 both use 30000 pixels, but the second
    // wastes 101072 instead of 232144 and wins.
    if (Used > BestUsed || (Used == BestUsed && Best >= 0 && Total - Used < BestWaste)) {
      Best = I;
      BestUsed = Used;
      BestWaste = Total - Used;
    }
  }
  return BestUsed > 0 ? Best : -1;
}

void LayoutTiles(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TTileAllocator& Alloc,
                 const std::function<void(const TTilePlace&)>& Place) {
  while (Height >= 1 && Width >= 1) {
    const std::optional<TSize> Used = Alloc(Width + 2, Height + 2);
    if (!Used) return;
    Place(TTilePlace{{X - 1, Y - 1}, *Used});
    const int32_t UW = Used->cx - 2, UH = Used->cy - 2;
    // A tile that covers nothing beyond its borders would leave the loop without progress.
    if (UW < 1 || UH < 1) return;
    // For 600 x 100 the first tile covers columns 0 to 509 and this call the other 90 from X =
    // 510, only as high as that tile (UH); lower rows are left to the loop.
    if (UW < Width) LayoutTiles(X + UW, Y, Width - UW, UH, Alloc, Place);
    Y += UH;
    Height -= UH;
  }
}

std::vector<TTilePlace> PlanTiles(int32_t Width, int32_t Height) {
  std::vector<TTilePlace> Result;
  LayoutTiles(
      0, 0, Width, Height,
      [](int32_t W, int32_t H) -> std::optional<TSize> {
        const int32_t I = GetBestTileIndex(TileSizes.data(), int32_t(TileSizes.size()), W, H);
        if (I < 0) return std::nullopt;
        return TSize{std::min(W, TileSizes[size_t(I)].cx), std::min(H, TileSizes[size_t(I)].cy)};
      },
      [&](const TTilePlace& P) { Result.push_back(P); });
  return Result;
}
