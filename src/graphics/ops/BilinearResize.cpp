/*
 * Resizes pixel rows bilinearly in two steps: two source rows are mixed into a buffer, then a row
 * procedure spreads that buffer over one destination row by a column map. The public entry points
 * pick a set of row procedures for their pixel sizes and hand it to ResizeWith, which chooses
 * between resize, copy and fill and treats a one-row source apart. BilinearResizeCustom runs the
 * loop over destination rows and keeps its buffer and map in TBilinearParams. The bitmap functions
 * at the end turn bitmaps or a byte buffer into the row records that the loop reads.
 */
#include "graphics/ops/BilinearResize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/ops/AlphaUtils.h"

// ---- Row procedures ---------------------------------------------------------------------

namespace {
// a + floor((b - a) * w / 256), kept to 8 bits.
inline uint8_t Lerp8(int32_t A, int32_t B, int32_t W) { return uint8_t(A + (((B - A) * W) >> 8)); }

// Reads source pixel Index and the one after it for each destination pixel, even at weight 0. The
// source row therefore has to hold Index + 2 pixels, which the map and the doubled buffer in
// BilinearResizeCustom provide for.
template <int SN, int DN>
inline void ResizeRow(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW) {
  // With 3 to 4 bytes this is 3, so the fourth destination byte is stepped over and never written.
  constexpr int Ch = SN < DN ? SN : DN;
  for (int32_t I = 0; I < DstW; ++I, Dst += DN) {
    // The shift in Lerp8 rounds down in both directions: 10 to 13 at weight 128 gives 10 + 1 = 11,
    // and 13 to 10 gives 13 - 2 = 11.
    const uint8_t* A = Src + size_t(Maps[I].Index) * SN;
    const int32_t W = int32_t(Maps[I].Weight);
    for (int C = 0; C < Ch; ++C) Dst[C] = Lerp8(A[C], A[SN + C], W);
  }
}

template <int SN, int DN>
inline void CopyRow(uint8_t* Dst, const uint8_t* Src, int32_t DstW) {
  // Equal pixel sizes make the row one contiguous block; otherwise the two pointers advance by
  // different amounts and pixels go one by one.
  if constexpr (SN == DN) {
    std::memmove(Dst, Src, size_t(DstW) * SN);
  } else {
    for (int32_t I = 0; I < DstW; ++I, Dst += DN, Src += SN) std::memcpy(Dst, Src, SN);
  }
}

template <int SN, int DN>
inline void FillRow(uint8_t* Dst, const uint8_t* Src, int32_t DstW) {
  // The pixel is held in a local, so the loop does not depend on Src staying unchanged while Dst
  // is written.
  uint8_t P[SN];
  std::memcpy(P, Src, SN);
  for (int32_t I = 0; I < DstW; ++I, Dst += DN) std::memcpy(Dst, P, SN);
}
}  // namespace

// These wrappers give the templates the plain signature of TXResizeProc. Copy and fill ignore the
// map, so a null map is fine for them, as in the last loop of ResizeWith.
void XResizeBytes(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW) {
  ResizeRow<1, 1>(Dst, Src, Maps, DstW);
}
void XCopyBytes(uint8_t* Dst, const uint8_t* Src, const TMap*, int32_t DstW) { CopyRow<1, 1>(Dst, Src, DstW); }
void XFillBytes(uint8_t* Dst, const uint8_t* Src, const TMap*, int32_t DstW) { FillRow<1, 1>(Dst, Src, DstW); }
void XResizeFColors(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW) {
  ResizeRow<3, 3>(Dst, Src, Maps, DstW);
}
void XCopyFColors(uint8_t* Dst, const uint8_t* Src, const TMap*, int32_t DstW) { CopyRow<3, 3>(Dst, Src, DstW); }
void XFillFColors(uint8_t* Dst, const uint8_t* Src, const TMap*, int32_t DstW) { FillRow<3, 3>(Dst, Src, DstW); }
void XResizeFColorsA(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW) {
  ResizeRow<4, 4>(Dst, Src, Maps, DstW);
}
void XCopyFColorsA(uint8_t* Dst, const uint8_t* Src, const TMap*, int32_t DstW) { CopyRow<4, 4>(Dst, Src, DstW); }
void XFillFColorsA(uint8_t* Dst, const uint8_t* Src, const TMap*, int32_t DstW) { FillRow<4, 4>(Dst, Src, DstW); }
void XResize24To32(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW) {
  ResizeRow<3, 4>(Dst, Src, Maps, DstW);
}
void XCopy24To32(uint8_t* Dst, const uint8_t* Src, const TMap*, int32_t DstW) { CopyRow<3, 4>(Dst, Src, DstW); }
void XFill24To32(uint8_t* Dst, const uint8_t* Src, const TMap*, int32_t DstW) { FillRow<3, 4>(Dst, Src, DstW); }

// ---- Maps and the resampling loop -------------------------------------------------------

namespace {
// Fraction of Pos times 256, rounded to nearest with halves to even.
inline uint32_t Weight256(double Pos) { return uint32_t(std::nearbyint((Pos - std::trunc(Pos)) * 256)); }
}  // namespace

// Spreads the columns so that first meets first and last meets last. For 3 source and 5
// destination columns the ratio is 0.5 and the entries are (0, 0), (0, 128), (1, 0), (1, 128) and
// (1, 256).
void BuildColumnMap(std::vector<TMap>& Map, int32_t DstW, int32_t SrcW) {
  // The map may stay longer than DstW after an earlier, wider use; entries past DstW are stale and
  // are not read for this width.
  if (Map.size() < size_t(DstW)) Map.resize(size_t(DstW));
  const double Ratio = DstW > 1 ? double(SrcW - 1) / double(DstW - 1) : 0;
  for (int32_t I = 0; I < DstW; ++I) {
    const double Pos = I * Ratio;
    // A fraction close to 1 rounds up to weight 256, which Lerp8 turns into exactly the next
    // column.
    Map[size_t(I)] = {uint32_t(Pos), Weight256(Pos)};
  }
  // The last column lands exactly on the last source column without reading
  // past it. A single column stays on source column 0, as a single row does.
  if (SrcW > 1 && DstW > 1) Map[size_t(DstW - 1)] = {uint32_t(SrcW - 2), 256};
}

void BilinearResizeCustom(TBilinearParams& P, const TBitmapParams& Dst, const TBitmapParams& Src) {
  if (Dst.IsEmpty() || Src.IsEmpty() || !P.Proc) return;
  // The loop indexes Rows by height, so records with fewer rows than their height are refused
  // before anything is written.
  if (int32_t(Dst.Rows.size()) < Dst.Height || int32_t(Src.Rows.size()) < Src.Height) return;
  const size_t L = size_t(Src.BytesPerPixel()) * size_t(Src.Width);
  // A one-pixel row is given room for a second pixel, because ResizeRow reads the neighbour even
  // though its weight is 0.
  const size_t Need = Src.Width == 1 ? 2 * L : L;
  if (P.Buffer.size() < Need) P.Buffer.resize(Need, 0);
  // Only the widths decide whether the map is still good. A caller that alters Map by hand has to
  // reset SrcW or DstW to get it rebuilt.
  if (P.Map.empty() || P.SrcW != Src.Width || P.DstW != Dst.Width) {
    BuildColumnMap(P.Map, Dst.Width, Src.Width);
    P.SrcW = Src.Width;
    P.DstW = Dst.Width;
  }
  const double RatioY = Dst.Height > 1 ? double(Src.Height - 1) / double(Dst.Height - 1) : 0;
  for (int32_t Y = 0; Y < Dst.Height; ++Y) {
    // With a single source row the buffer still holds what row 0 put there, so the mixing is not
    // repeated.
    if (Y > 0 && Src.Height == 1) {
      P.Proc(Dst.Rows[size_t(Y)], P.Buffer.data(), P.Map.data(), Dst.Width);
      continue;
    }
    const double Pos = Y * RatioY;
    const int32_t IY = int32_t(Pos);
    const int32_t W = int32_t(Weight256(Pos));
    // Rows that fall between two source rows need mixing. One-row and one-column sources also go
    // through the buffer: the first to fill it for later rows, the second to use its extra pixel.
    if (W > 0 || Src.Height == 1 || Src.Width == 1) {
      // Keeps the lower row inside the source when the position lands on the last row.
      const int32_t IY2 = std::min(IY + 1, Src.Height - 1);
      MixBytesAlpha(P.Buffer.data(), Src.Rows[size_t(IY2)], Src.Rows[size_t(IY)], int32_t(L), W);
      P.Proc(Dst.Rows[size_t(Y)], P.Buffer.data(), P.Map.data(), Dst.Width);
    } else {
      // The position is exactly on a source row, so that row is used directly without a copy.
      P.Proc(Dst.Rows[size_t(Y)], Src.Rows[size_t(IY)], P.Map.data(), Dst.Width);
    }
  }
}

namespace {
// The row procedures for one pair of pixel sizes. TempBits describes destination pixels, not
// source ones: for 24 to 32 bits the temporary is already 32-bit and TempCopy moves whole 4-byte
// pixels.
struct TRowProcs {
  int32_t SrcBytes, DstBytes;
  TXResizeProc Resize, Copy, Fill;
  int32_t TempBits;        // the one-row temporary
  TXResizeProc TempCopy;   // from the temporary into every row
};

// Picks the horizontal step once for the whole bitmap and leaves the vertical work to
// BilinearResizeCustom, except for a source of one row.
void ResizeWith(const TRowProcs& R, const TBitmapParams& Dst, const TBitmapParams& Src) {
  if (Dst.IsEmpty() || Src.IsEmpty()) return;
  // Rows of other pixel sizes would be overrun.
  if (Src.BytesPerPixel() != R.SrcBytes || Dst.BytesPerPixel() != R.DstBytes) return;
  TBilinearParams P;
  if (Src.Height != 1) {
    // Equal widths are tested first, so one column to one column is a copy. Fill is for widening a
    // single column, where no right neighbour exists.
    P.Proc = Src.Width == Dst.Width ? R.Copy : Src.Width == 1 ? R.Fill : R.Resize;
    BilinearResizeCustom(P, Dst, Src);
    return;
  }
  // One source row: resized once into a temporary row, then copied into
  // every destination row. A one-pixel row is filled (a resize would read
  // past it).
  std::vector<uint8_t> Buf;
  // The temporary starts zeroed, and that is where the zero fourth bytes of a 24 to 32 bit result
  // come from. Buf owns the pixels and must live as long as Temp.
  const TBitmapParams Temp = AllocMemBitmap(Dst.Width, 1, R.TempBits, Buf);
  BuildColumnMap(P.Map, Dst.Width, Src.Width);
  (Src.Width == 1 ? R.Fill : R.Resize)(Temp.Rows[0], Src.Rows[0], P.Map.data(), Dst.Width);
  for (int32_t Y = 0; Y < Dst.Height && Y < int32_t(Dst.Rows.size()); ++Y)
    R.TempCopy(Dst.Rows[size_t(Y)], Temp.Rows[0], nullptr, Dst.Width);
}
}  // namespace

void BilinearResize8(const TBitmapParams& Dst, const TBitmapParams& Src) {
  ResizeWith({1, 1, XResizeBytes, XCopyBytes, XFillBytes, 8, XCopyBytes}, Dst, Src);
}
void BilinearResize24(const TBitmapParams& Dst, const TBitmapParams& Src) {
  ResizeWith({3, 3, XResizeFColors, XCopyFColors, XFillFColors, 24, XCopyFColors}, Dst, Src);
}
void BilinearResize32(const TBitmapParams& Dst, const TBitmapParams& Src) {
  ResizeWith({4, 4, XResizeFColorsA, XCopyFColorsA, XFillFColorsA, 32, XCopyFColorsA}, Dst, Src);
}
void BilinearResize24To32(const TBitmapParams& Dst, const TBitmapParams& Src) {
  ResizeWith({3, 4, XResize24To32, XCopy24To32, XFill24To32, 32, XCopyFColorsA}, Dst, Src);
}

// Both bitmaps must point to the same format object; equal bit depths in two objects are not
// enough. True means the format was handled, and is also returned when an empty bitmap leaves
// nothing to write.
bool BilinearResizeAuto(TBitmap* Dst, TBitmap* Src) {
  if (!Dst || !Src || !Src->PixelFormat || Dst->PixelFormat != Src->PixelFormat) return false;
  auto Params = [](TBitmap* B, TBitmapParams& P) {
    if (auto* S = dynamic_cast<TSysBitmap*>(B)) {
      P = SysBitmap2BitmapParams(S);
      return true;
    }
    if (auto* D = dynamic_cast<TDirectBitmap*>(B)) {
      P = DirectBitmap2BitmapParams(D);
      return true;
    }
    return false;
  };
  TBitmapParams D, S;
  if (!Params(Dst, D) || !Params(Src, S)) return false;
  switch (Src->PixelFormat->BitsPerPixel) {
    case 8: BilinearResize8(D, S); return true;
    case 24: BilinearResize24(D, S); return true;
    case 32: BilinearResize32(D, S); return true;
    default: return false;
  }
}

// ---- Row descriptions ---------------------------------------------------------------------

TBitmapParams SysBitmap2BitmapParams(TSysBitmap* Bitmap) {
  TBitmapParams P;
  if (!Bitmap || !Bitmap->PixelFormat) return P;
  P.Width = Bitmap->Width;
  P.Height = Bitmap->Height;
  P.BitsPerPixel = Bitmap->PixelFormat->BitsPerPixel;
  // Copies the row addresses, so the record is usable only while the bitmap keeps these rows.
  P.Rows.assign(Bitmap->Scanlines(), Bitmap->Scanlines() + Bitmap->Height);
  return P;
}

namespace {
// Cuts R to the bitmap and moves each row address right by Left pixels: Left 10 at 3 bytes starts
// 30 bytes into the row. An empty cut still carries the bit depth.
TBitmapParams RectParams(int32_t Width, int32_t Height, int32_t Bits, int32_t Bytes, uint8_t* const* Rows,
                         const TRect& R) {
  TBitmapParams P;
  P.BitsPerPixel = Bits;
  TRect C;
  if (!IntersectRect(C, R, Rect(0, 0, Width, Height))) return P;
  P.Width = RectWidth(C);
  P.Height = RectHeight(C);
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) P.Rows.push_back(Rows[Y] + size_t(C.Left) * size_t(Bytes));
  return P;
}
}  // namespace

TBitmapParams SysBitmap2BitmapParamsEx(TSysBitmap* Bitmap, const TRect& R) {
  if (!Bitmap || !Bitmap->PixelFormat) return {};
  return RectParams(Bitmap->Width, Bitmap->Height, Bitmap->PixelFormat->BitsPerPixel, Bitmap->PixelSize(),
                    Bitmap->Scanlines(), R);
}

TBitmapParams DirectBitmap2BitmapParamsEx(TDirectBitmap* Bitmap, const TRect& R) {
  if (!Bitmap || !Bitmap->PixelFormat) return {};
  return RectParams(Bitmap->Width, Bitmap->Height, Bitmap->PixelFormat->BitsPerPixel,
                    Bitmap->PixelFormat->BytesPerPixel, Bitmap->RowTable(), R);
}

TBitmapParams DirectBitmap2BitmapParams(TDirectBitmap* Bitmap) {
  // The null test protects the size reads here; the Ex form then returns an empty record for null.
  return DirectBitmap2BitmapParamsEx(Bitmap, Bitmap ? Rect(0, 0, Bitmap->Width, Bitmap->Height) : NullRect);
}

TBitmapParams AllocMemBitmap(int32_t Width, int32_t Height, int32_t BitsPerPixel, std::vector<uint8_t>& Buffer) {
  TBitmapParams P;
  P.Width = std::max(Width, 0);
  P.Height = std::max(Height, 0);
  P.BitsPerPixel = std::max(BitsPerPixel, 1);
  const size_t RowBytes = size_t(P.Width) * size_t(P.BytesPerPixel());
  // Sizing the buffer comes before taking row addresses, since it may move the storage. A width of
  // 5 at 24 bits gives 15-byte rows, so row 2 starts at byte 30.
  Buffer.assign(RowBytes * size_t(P.Height), 0);
  for (int32_t Y = 0; Y < P.Height; ++Y) P.Rows.push_back(Buffer.data() + size_t(Y) * RowBytes);
  return P;
}
