/*
 * Presents a source bitmap as a larger one with frames around its tiles, computing every pixel on
 * reading instead of storing the enlarged picture. The constructor fixes the tile and view sizes,
 * which the coordinate mapping depends on. The typed reads share one template that clips the run,
 * maps it back to the source and clears frame alpha; the byte-wise GetPixels picks a typed read by
 * pixel size.
 */
#include "graphics/core/TileBitmap.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// A 64 x 32 source cut 4 x 2 has 16 x 16 tiles and reads as 72 x 36. Without a source the sizes
// and BorderColumn stay empty.
TTileBitmap::TTileBitmap(TSysBitmap* Src, int32_t TilesX, int32_t TilesY, bool OwnsSrc)
    : Source(Src), OwnsSource(OwnsSrc), FTilesX(std::max(TilesX, 1)), FTilesY(std::max(TilesY, 1)) {
  if (!Src) return;
  TileWidth = Src->Width / FTilesX;
  TileHeight = Src->Height / FTilesY;
  Width = Src->Width + 2 * FTilesX;
  Height = Src->Height + 2 * FTilesY;
  PixelFormat = Src->PixelFormat;
  BorderColumn.resize(size_t(Width));
  for (int32_t X = 0; X < Width; ++X) {
    // The pattern repeats every TileWidth + 2 columns: with 16-pixel tiles, 0 and 17 are frames
    // and 18 opens the next tile. The + 2 also keeps the divisor above zero when there are more
    // tiles than pixels.
    const int32_t M = X % (TileWidth + 2);
    BorderColumn[size_t(X)] = M == 0 || M == TileWidth + 1;
  }
}

void TTileBitmap::Dispose() {
  if (OwnsSource) TRefObject::Free(Source);
  Source = nullptr;
  TBitmap::Dispose();
}

namespace {
// Each whole tile before V adds two frame pixels, and V's own leading frame adds one more. With
// Tile 16, V 17 gives 2 (source 15, its tile's last pixel) and V 18 also gives 2 (source 16, the
// next tile's first).
int32_t FrameOffset(int32_t V, int32_t Tile) {
  const int32_t T = V / (Tile + 2), M = V % (Tile + 2);
  if (M == 0) return 2 * T;
  if (M == Tile + 1) return 2 * T + 2;
  return 2 * T + 1;
}
}  // namespace

bool TTileBitmap::GetInternalOffset(int32_t X, int32_t Y, int32_t& OffX, int32_t& OffY) const {
  OffX = FrameOffset(X, TileWidth);
  OffY = FrameOffset(Y, TileHeight);
  const int32_t M = Y % (TileHeight + 2);
  return M == 0 || M == TileHeight + 1;
}

template <class T>
void TTileBitmap::ReadTiled(std::span<T> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  // The row is reinterpreted as T below, so a source of another pixel size is refused and Dst
  // stays as it was.
  if (!Source || Source->Width < 1 || Source->Height < 1 || Source->PixelSize() != int32_t(sizeof(T))) return;
  if (DstIndex < 0 || size_t(DstIndex) >= Dst.size() || !ClipRun(X, Y, Count)) return;
  Count = int32_t(std::min<size_t>(size_t(Count), Dst.size() - size_t(DstIndex)));
  int32_t OffX, OffY;
  const bool FrameRow = GetInternalOffset(X, Y, OffX, OffY);
  // Columns and rows past the last whole tile are kept inside the source.
  const int32_t SY = std::clamp(Y - OffY, 0, Source->Height - 1);
  const T* Row = reinterpret_cast<const T*>(Source->Pixels8(SY));
  for (int32_t I = 0; I < Count; ++I) {
    const int32_t DX = X + I;
    GetInternalOffset(DX, Y, OffX, OffY);
    T P = Row[std::clamp(DX - OffX, 0, Source->Width - 1)];
    if constexpr (std::is_same_v<T, TFColorA> || std::is_same_v<T, TFColor16>)
      if (FrameRow || BorderColumn[size_t(DX)]) P.A = 0;
    Dst[size_t(DstIndex + I)] = P;
  }
}

void TTileBitmap::GetPixels8(std::span<uint8_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  ReadTiled(Dst, DstIndex, X, Y, Count);
}
void TTileBitmap::GetPixels16(std::span<uint16_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  ReadTiled(Dst, DstIndex, X, Y, Count);
}
void TTileBitmap::GetPixels24(std::span<TFColor> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  ReadTiled(Dst, DstIndex, X, Y, Count);
}
void TTileBitmap::GetPixels32(std::span<TFColorA> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  ReadTiled(Dst, DstIndex, X, Y, Count);
}
void TTileBitmap::GetPixels64(std::span<TFColor16> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  ReadTiled(Dst, DstIndex, X, Y, Count);
}

int32_t TTileBitmap::GetPixels(std::span<uint8_t> Dst, int32_t DstOffset, int32_t X, int32_t Y, int32_t Count) {
  if (!PixelFormat || DstOffset < 0 || size_t(DstOffset) >= Dst.size() || !ClipRun(X, Y, Count)) return 0;
  const int32_t Bpp = PixelFormat->BytesPerPixel;
  if (Bpp < 1 || Bpp > 4) return 0;
  // Only whole pixels are written: 10 bytes left at 3 bytes each take 3 pixels, and 9 is returned.
  Count = int32_t(std::min<size_t>(size_t(Count), (Dst.size() - size_t(DstOffset)) / size_t(Bpp)));
  if (Count < 1) return 0;
  uint8_t* D = Dst.data() + DstOffset;
  switch (Bpp) {
    case 1: GetPixels8({D, size_t(Count)}, 0, X, Y, Count); break;
    case 2: {
      // Read into a typed buffer first, since D may not be aligned for the pixel type.
      std::vector<uint16_t> W(static_cast<size_t>(Count));
      GetPixels16(W, 0, X, Y, Count);
      std::memcpy(D, W.data(), W.size() * 2);
      break;
    }
    case 3: {
      std::vector<TFColor> C(static_cast<size_t>(Count));
      GetPixels24(C, 0, X, Y, Count);
      std::memcpy(D, C.data(), C.size() * 3);
      break;
    }
    default: {
      std::vector<TFColorA> C(static_cast<size_t>(Count));
      GetPixels32(C, 0, X, Y, Count);
      std::memcpy(D, C.data(), C.size() * 4);
      break;
    }
  }
  return Count * Bpp;
}
