/*
 * Implements pixel storage, clipped row copies, fills and format conversion for bitmaps, and the
 * plain end of the allocation chain. Allocate sets up one block of memory and a table of row
 * addresses, through which the other methods reach the pixels. ConvertBitmap asks ALLOCBITMAP for
 * a new bitmap with the old one as source; a link such as AllocDirectBitmapLink then fills it
 * through Assign and AssignPixels, which clip with GetCommonRect and read the source by its
 * virtual GetPixels.
 */
#include "graphics/core/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "graphics/core/SysPixelFormat.h"

// Classes are compared by the address of their info record, walking from C up through its parents.
// A null Base matches nothing, not everything.
bool ClassInheritsFrom(TBitmapClass C, TBitmapClass Base) {
  if (!Base) return false;
  for (; C; C = C->Parent)
    if (C == Base) return true;
  return false;
}

// ---- TBitmap ------------------------------------------------------------------------

bool TBitmap::DoProgress(float Progress) { return OnProgress ? OnProgress(Progress) : true; }

TBitmap* TBitmap::Duplicate() { return ConvertBitmap(this, PixelFormat, GetClass()); }

// Cuts a run only at the right edge: Width 100, X 90 and Count 20 leave 10. A start left of column
// 0 refuses the whole run, since moving it would shift the pixels in the destination.
bool TBitmap::ClipRun(int32_t X, int32_t Y, int32_t& Count) const {
  if (Y < 0 || Y >= Height || X < 0 || X >= Width) return false;
  Count = std::min(Count, Width - X);
  return Count > 0;
}

// ---- TDirectBitmap ----------------------------------------------------------------------

TDirectBitmap::TDirectBitmap(int32_t W, int32_t H, TPixelFormat* PF) { Allocate(W, H, PF, true); }

TDirectBitmap::TDirectBitmap(int32_t W, int32_t H, TPixelFormat* PF, TUnfilled) { Allocate(W, H, PF, false); }

void TDirectBitmap::Allocate(int32_t W, int32_t H, TPixelFormat* PF, bool Zeroed) {
  Width = std::max(W, 0);
  Height = std::max(H, 0);
  PixelFormat = PF;
  const size_t Bpp = size_t(PF ? PF->BytesPerPixel : 1);
  const size_t RowBytes = size_t(Width) * Bpp;
  // Dividing the limit by Height avoids a product that could overflow, and the test of Height
  // comes first to avoid dividing by zero. Exactly 2^46 bytes still pass this check.
  if (Height && RowBytes > (size_t(1) << 46) / size_t(Height)) throw std::bad_alloc();
  const size_t Bytes = RowBytes * size_t(Height);
  FData.reset(Zeroed ? new uint8_t[Bytes]() : new uint8_t[Bytes]);
  FRows.resize(size_t(Height));
  for (size_t Y = 0; Y < size_t(Height); ++Y) FRows[Y] = FData.get() + Y * RowBytes;
}

int32_t TDirectBitmap::GetPixels(std::span<uint8_t> Dst, int32_t DstOffset, int32_t X, int32_t Y, int32_t Count) {
  const int32_t Bpp = PixelFormat->BytesPerPixel;
  if (DstOffset < 0 || size_t(DstOffset) >= Dst.size() || !ClipRun(X, Y, Count)) return 0;
  // Only whole pixels are copied: 10 free bytes at 4 bytes per pixel take 2 pixels, and 8 is
  // returned.
  Count = int32_t(std::min<size_t>(size_t(Count), (Dst.size() - size_t(DstOffset)) / size_t(Bpp)));
  if (Count < 1) return 0;
  const size_t Bytes = size_t(Count) * size_t(Bpp);
  std::memcpy(Dst.data() + DstOffset, Row(Y) + size_t(X) * size_t(Bpp), Bytes);
  return int32_t(Bytes);
}

template <class T>
void TDirectBitmap::CopyTyped(std::span<T> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  // No conversion takes place here, so an element size other than the pixel size leaves Dst
  // untouched, without any sign to the caller.
  if (PixelFormat->BytesPerPixel != int32_t(sizeof(T))) return;
  if (DstIndex < 0 || size_t(DstIndex) >= Dst.size() || !ClipRun(X, Y, Count)) return;
  Count = int32_t(std::min<size_t>(size_t(Count), Dst.size() - size_t(DstIndex)));
  std::memcpy(Dst.data() + DstIndex, Row(Y) + size_t(X) * sizeof(T), size_t(Count) * sizeof(T));
}

void TDirectBitmap::GetPixels8(std::span<uint8_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  CopyTyped(Dst, DstIndex, X, Y, Count);
}
void TDirectBitmap::GetPixels16(std::span<uint16_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  CopyTyped(Dst, DstIndex, X, Y, Count);
}
void TDirectBitmap::GetPixels24(std::span<TFColor> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  CopyTyped(Dst, DstIndex, X, Y, Count);
}
void TDirectBitmap::GetPixels32(std::span<TFColorA> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  CopyTyped(Dst, DstIndex, X, Y, Count);
}
void TDirectBitmap::GetPixels64(std::span<TFColor16> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) {
  CopyTyped(Dst, DstIndex, X, Y, Count);
}

void TDirectBitmap::AssignPixels(const TRect& DstRect, TBitmap* Src, const TPoint& SrcPos) {
  if (!Src || !Src->PixelFormat || !PixelFormat) return;
  int32_t X1 = DstRect.Left, Y1 = DstRect.Top, W = RectWidth(DstRect), H = RectHeight(DstRect);
  int32_t X2 = SrcPos.X, Y2 = SrcPos.Y;
  if (!GetCommonRect(X1, Y1, W, H, X2, Y2, GetSize(), Src->GetSize())) return;
  const int32_t Bpp = PixelFormat->BytesPerPixel;
  const int32_t SrcBpp = Src->PixelFormat->BytesPerPixel;
  // Equal formats, compared by address, let the source write straight into this bitmap's rows. The
  // span covers exactly the W clipped pixels, so GetPixels cannot write past them.
  if (Src->PixelFormat == PixelFormat) {
    for (int32_t I = 0; I < H; ++I)
      Src->GetPixels({Row(Y1 + I) + size_t(X1) * size_t(Bpp), size_t(W) * size_t(Bpp)}, 0, X2, Y2 + I, W);
    return;
  }
  // The destination format comes first, the source second; swapping them would ask for the
  // opposite conversion.
  TConvertOperator* C = GetConvertOperator(PixelFormat, Src->PixelFormat);
  std::vector<uint8_t> Buf(size_t(W) * size_t(SrcBpp));
  for (int32_t I = 0; I < H; ++I) {
    // A short read would leave pixels of an earlier row in Buf, so that row is skipped and the
    // destination keeps what it had.
    if (Src->GetPixels(Buf, 0, X2, Y2 + I, W) != int32_t(Buf.size())) continue;
    C->CopyPixels(Row(Y1 + I) + size_t(X1) * size_t(Bpp), Buf.data(), W);
  }
}

namespace {
// One pixel of Color in PF's layout; false when it has more than 8 bytes.
bool PixelOf(TPixelFormat* PF, const TFColorA& Color, uint8_t (&Px)[8]) {
  if (PF->BytesPerPixel > 8) return false;
  std::memset(Px, 0, sizeof Px);
  const uint8_t In[4] = {Color.B, Color.G, Color.R, Color.A};
  GetConvertOperator(PF, PF_BGRA8)->CopyPixels(Px, In, 1);
  return true;
}
}  // namespace

void TDirectBitmap::FillRect(const TRect& R, const TFColorA& Color) {
  TRect C;
  if (!IntersectRect(C, R, Rect(0, 0, Width, Height))) return;
  const int32_t Bpp = PixelFormat->BytesPerPixel;
  uint8_t Px[8];
  if (Bpp == 1) {
    // The sum is formed in int and cannot wrap at 255: 200 + 100 + 30 = 330 gives 110.
    Px[0] = uint8_t((Color.R + Color.G + Color.B) / 3);
  } else if (PixelFormat == PF_BGR8 || PixelFormat == PF_BGRA8) {
    // All 4 bytes are copied even for PF_BGR8; the loop at the end then takes just the first 3 of
    // them.
    std::memcpy(Px, &Color, 4);
  } else if (!PixelOf(PixelFormat, Color, Px)) {
    return;
  }
  if (Bpp == 4) {
    // Whole 4-byte pixels: a fill the compiler widens.
    uint32_t V;
    std::memcpy(&V, Px, 4);
    for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
      std::fill_n(reinterpret_cast<uint32_t*>(Row(Y)) + C.Left, C.Right - C.Left, V);
    return;
  }
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) {
    uint8_t* P = Row(Y) + size_t(C.Left) * size_t(Bpp);
    for (int32_t X = C.Left; X < C.Right; ++X, P += Bpp) std::memcpy(P, Px, size_t(Bpp));
  }
}

void TDirectBitmap::FillAlpha(const TRect& R, uint8_t Alpha) {
  TRect C;
  // The size test must come before Row32 is used: with 3-byte pixels P[X] would step 4 bytes per
  // column and run past the row.
  if (PixelFormat->BytesPerPixel != 4 || !IntersectRect(C, R, Rect(0, 0, Width, Height))) return;
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) {
    TFColorA* P = Row32(Y);
    for (int32_t X = C.Left; X < C.Right; ++X) P[X].A = Alpha;
  }
}

// ---- Allocation -----------------------------------------------------------------------

TBitmap* AllocDirectBitmapLink(int32_t W, int32_t H, TPixelFormat* APixelFormat, TBitmapClass AClass,
                               TBitmap* ASrc, const TOnBitmapProgress& AOnProgress) {
  // AClass has to be TDirectBitmap or one of its ancestors. A null AClass is turned down here too,
  // so such requests depend on another link of the chain.
  if (!ClassInheritsFrom(TDirectBitmap::Class(), AClass)) return nullptr;
  auto* B = new TDirectBitmap(W, H, APixelFormat);
  B->OnProgress = AOnProgress;
  if (ASrc) B->Assign(ASrc);
  return B;
}

TBitmap* AllocDefBitmap(int32_t W, int32_t H, TPixelFormat* PF) { return ALLOCBITMAP(W, H, PF, nullptr, nullptr, nullptr); }

TBitmap* ConvertBitmap(TBitmap* Bitmap, TPixelFormat* PF, TBitmapClass AClass, const TOnBitmapProgress& AOnProgress) {
  if (!Bitmap) return nullptr;
  return ALLOCBITMAP(Bitmap->Width, Bitmap->Height, PF ? PF : Bitmap->PixelFormat, AClass, Bitmap,
                     AOnProgress ? AOnProgress : Bitmap->OnProgress);
}

bool CheckBitmapFormat(TBitmap* Bitmap, TPixelFormat* PF, TBitmapClass AClass) {
  if (!Bitmap) return false;
  return (!PF || PF == Bitmap->PixelFormat) && (!AClass || Bitmap->InheritsFrom(AClass));
}

namespace {
// Step of GetCommonRect for one picture: clips (X, Y, W, H) to Size and moves
// the partner corner by what the left and top edges moved.
bool ClipBlock(int32_t& X, int32_t& Y, int32_t& W, int32_t& H, int32_t& PX, int32_t& PY, const TSize& Size) {
  // The edges are 64-bit so that X + W cannot overflow. With X = -3, W = 10 and a picture 5 wide,
  // the edges are -3 and 7; PX moves right by 3, and the result is X = 0, W = 5.
  int64_t L = X, T = Y, R = int64_t(X) + W, B = int64_t(Y) + H;
  if (L >= Size.cx || T >= Size.cy || R < 1 || B < 1) return false;
  if (L < 0) {
    PX = int32_t(PX - L);
    L = 0;
  }
  if (T < 0) {
    PY = int32_t(PY - T);
    T = 0;
  }
  R = std::min<int64_t>(R, Size.cx);
  B = std::min<int64_t>(B, Size.cy);
  X = int32_t(L);
  Y = int32_t(T);
  W = int32_t(R - L);
  H = int32_t(B - T);
  return true;
}
}  // namespace

bool GetCommonRect(int32_t& X1, int32_t& Y1, int32_t& W, int32_t& H, int32_t& X2, int32_t& Y2, const TSize& Size1,
                   const TSize& Size2) {
  if (!ClipBlock(X1, Y1, W, H, X2, Y2, Size1)) return false;
  // The second clip starts from the W and H left by the first and moves X1 and Y1 along. Block 1
  // stays inside its picture, because its size shrinks by at least as much as its corner moves.
  if (!ClipBlock(X2, Y2, W, H, X1, Y1, Size2)) return false;
  // ClipBlock lets an empty or negative size through when the corner lies inside the picture, so
  // this test is what rejects it.
  return W >= 1 && H >= 1;
}
