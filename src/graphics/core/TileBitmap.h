#pragma once
// A bitmap cut into tiles with a one-pixel frame around each tile, for tiled
// GPU textures: frame pixels repeat the nearest edge pixel of their own tile,
// and the 32- and 64-bit reads give them alpha 0.

#include "graphics/core/SysBitmap.h"

class TTileBitmap : public TBitmap {
public:
  VC_BITMAP_CLASS(TTileBitmap, TBitmap::Class())

  // Tile counts below 1 count as 1. The source is released with the view when
  // OwnsSrc.
  TTileBitmap(TSysBitmap* Src, int32_t TilesX, int32_t TilesY, bool OwnsSrc);

  TSysBitmap* Source = nullptr;
  int32_t TileWidth = 0;
  int32_t TileHeight = 0;
  bool OwnsSource = false;
  // One flag per column: the column is part of a frame.
  std::vector<bool> BorderColumn;

  // The offsets from (X, Y) to its source pixel, which is (X - OffX, Y - OffY);
  // true when Y is a frame row.
  bool GetInternalOffset(int32_t X, int32_t Y, int32_t& OffX, int32_t& OffY) const;

  int32_t GetPixels(std::span<uint8_t> Dst, int32_t DstOffset, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels8(std::span<uint8_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels16(std::span<uint16_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels24(std::span<TFColor> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels32(std::span<TFColorA> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels64(std::span<TFColor16> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;

protected:
  void Dispose() override;

private:
  template <class T>
  void ReadTiled(std::span<T> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count);
  int32_t FTilesX = 1, FTilesY = 1;
};
