#pragma once
// How an image is cut into texture tiles, and when a returned tile may be
// handed out again.
//
// Tiles come in nine sizes (512 x 512 down to 64 x 64). For a region of
// W x H pixels (borders included) the best size is the one that covers the
// most of it and, among those, wastes the least; the first on a tie. An image
// is covered in horizontal strips, left to right: each tile holds its used
// part plus a one-pixel border on every side that repeats its neighbours, so
// bilinear sampling is seamless across seams.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/BasicTypes.h"

// Returned tiles are pooled for reuse instead of freed.
inline constexpr bool REUSETILES = true;
// Frames a returned tile rests in its pool before it may be handed out
// again; the program's start-up sets 3 before any window is made.
extern uint32_t MINRETURNDELAY;
// Start-up's setter of MINRETURNDELAY.
void SetMinReturnDelay(int32_t Frames);

// The tile sizes of a texture manager, in the order the managers are made.
inline constexpr std::array<TSize, 9> TileSizes = {{
    {512, 512}, {512, 256}, {256, 512}, {256, 256}, {256, 128}, {128, 256}, {256, 64}, {64, 256}, {64, 64}}};

// Used := min(Width, TileW) * min(Height, TileH); Total := TileW * TileH.
void GetTileSpaces(const TSize& Tile, int32_t Width, int32_t Height, int32_t& Used, int32_t& Total);
// Index into Sizes of the best tile for a Width x Height region; -1 when
// nothing would be used.
int32_t GetBestTileIndex(const TSize* Sizes, int32_t Count, int32_t Width, int32_t Height);

// True when a tile returned at ReturnFrame may be handed out at frame Now
// (unsigned difference, so the frame counter may wrap).
inline bool TileRested(uint32_t Now, uint32_t ReturnFrame) { return Now - ReturnFrame >= MINRETURNDELAY; }

// One tile of a layout: Offset is the image position of the tile's pixel
// (0, 0) (one pixel up and left of the part it covers); UsedSize the part of
// the tile in use, borders included.
struct TTilePlace {
  TPoint Offset;
  TSize UsedSize;
};

// Asks for a tile that can hold Width x Height pixels (borders included) and
// answers its used size, or nothing to stop the layout.
using TTileAllocator = std::function<std::optional<TSize>(int32_t Width, int32_t Height)>;

// Covers the image area (X, Y, Width, Height) in strips, calling Alloc for
// each tile and Place with its position. Stops early when Alloc answers
// nothing (the image is then partly covered).
void LayoutTiles(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TTileAllocator& Alloc,
                 const std::function<void(const TTilePlace&)>& Place);
// The layout of a Width x Height image over the standard tile sizes.
std::vector<TTilePlace> PlanTiles(int32_t Width, int32_t Height);
