/*
 * Holds a picture as one zero-filled block of pixel rows behind a BMP header, and fills, converts,
 * loads and saves it. SetInterface computes the layout: the SetSize family, MakeCopy and
 * LoadFromStream all reach it, and it keeps header, stride, channel shifts, block and row pointers
 * in step. Pixel access goes by memory row, so a positive height means that row 0 is the bottom of
 * the picture; CopyRect and the bitmap views turn this round. At the end a DIB is wrapped as a
 * system bitmap, and InstallDibAllocLink puts that kind of bitmap at the head of the allocation
 * chain.
 */
#include "graphics/images/FastDIB.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/BasicTypes.h"
#include "files/FileStream.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/ImageLoaders.h"

namespace {
// The bit counts SetInterface can work out a stride for. LoadFromStream refuses a file with any
// other before it touches the DIB.
bool HasRowLayout(int32_t BitCount) {
  return BitCount == 1 || BitCount == 4 || BitCount == 8 || BitCount == 16 || BitCount == 24 || BitCount == 32;
}
}  // namespace

// ColorTable points into this object's own Info, so it must be set again, not copied, when Info is
// taken from another DIB; Assign does so.
TFastDIB::TFastDIB() {
  Info.bmiHeader.biSize = 40;
  Info.bmiHeader.biPlanes = 1;
  ColorTable = &Info.bmiColors;
}

// PixelData and the row pointers only point into FMemory, so they are dropped with it and never
// freed by themselves.
void TFastDIB::Dispose() {
  FRows.clear();
  FMemory.clear();
  FMemory.shrink_to_fit();
  PixelData = nullptr;
  TRefObject::Dispose();
}

void TFastDIB::SetSize(int32_t W, int32_t H, int32_t BitCount) { SetInterface(nullptr, W, H, BitCount, 0, 0, 0); }

void TFastDIB::SetSizeEx(int32_t W, int32_t H, int32_t BitCount, int32_t RBits, int32_t GBits, int32_t BBits) {
  SetInterface(nullptr, W, H, BitCount, RBits, GBits, BBits);
}

// Lays out the DIB for a size, bit count and channel widths. Unless the early return applies, the
// old pixels are lost and every row pointer or view taken before is stale.
void TFastDIB::SetInterface(const void* Bits, int32_t W, int32_t H, int32_t BitCount, int32_t RBits, int32_t GBits,
                            int32_t BBits) {
  TBMInfoHeader& Hd = Info.bmiHeader;
  // Three zero widths ask for the default channels, 5-5-5 at 16 bits and 8-8-8 at 32, with
  // compression 0. Given widths are marked by compression 3, which UsesBitFields and the writers
  // test later.
  if (RBits == 0 && GBits == 0 && BBits == 0) {
    Hd.biCompression = 0;
    if (BitCount == 16) RBits = GBits = BBits = 5;
    if (BitCount == 32) RBits = GBits = BBits = 8;
  } else {
    Hd.biCompression = 3;
  }
  if (BitCount == 16 || BitCount == 32) IntToMask(RBits, GBits, BBits, Info.Masks[0], Info.Masks[1], Info.Masks[2]);
  // An unchanged layout keeps its block: the pixels are not cleared and OnResize is not called.
  // Callers that need an empty picture must clear it themselves.
  if (!Bits && W == Hd.biWidth && H == Hd.biHeight && BitCount == Hd.biBitCount && RBits == RedBits &&
      GBits == GreenBits && BBits == BlueBits && (PixelData || RowCount == 0))
    return;
  W = std::max(W, 0);
  // Sizes are worked out in 64 bits and the picture kept within the pixel
  // cap of every picture, so that the stride and the block's size below fit
  // their 32-bit fields. A DIB beyond it is left empty (0 x 0, no memory):
  // AllocDIBBitmap then gives nil.
  const int64_t Rows64 = H < 0 ? -int64_t(H) : int64_t(H);
  if (!IsImageSizeWithinCap(W, Rows64)) {
    LogOut(u"bitmap of " + IntToStr(W) + u" x " + Int64ToStr(Rows64) + u" pixels refused: beyond the picture "
           u"limit of " + Int64ToStr(MAX_IMAGE_PIXELS) + u" pixels");
    W = 0;
    H = 0;
  }
  Hd.biWidth = W;
  Hd.biHeight = H;
  // biHeight keeps its sign, which tells the row order, while RowCount is the plain number of
  // rows: a height of -20 gives 20 rows, top row first.
  RowCount = H < 0 ? -H : H;
  Hd.biBitCount = uint16_t(BitCount);
  RedBits = uint8_t(RBits);
  GreenBits = uint8_t(GBits);
  BlueBits = uint8_t(BBits);
  // Blue sits in the lowest bits, green above it and red on top. With 5-6-5 the green shift is 5
  // and the red shift 11.
  GreenShift = BlueBits;
  RedShift = uint8_t(BlueBits + GreenBits);
  // The low bits an 8-bit channel gives up when packed: 3 for a 5-bit channel, 2 for a 6-bit one,
  // none from 8 bits on.
  auto Loss = [](int32_t B) { return uint8_t(B >= 8 ? 0 : 8 - B); };
  BlueLoss = Loss(BBits);
  GreenLoss = Loss(GBits);
  RedLoss = Loss(RBits);
  if (!HasRowLayout(BitCount)) {
    // No row layout for other bit counts: no usable memory.
    RowStride = RowPadding = 0;
    RowCount = 0;
  } else if (BitCount == 1 || BitCount == 4) {
    // The row's bits are first rounded up to whole bytes, then to 32 bits. Ten pixels at 4 bits
    // take 40 bits or 5 bytes, so the stride is 8 and the padding 3.
    const int64_t Wb = ((int64_t(W) * BitCount + 7) / 8) * 8;
    RowStride = int32_t(((Wb + 31) & ~int64_t(31)) / 8);
    RowPadding = int32_t(RowStride - Wb / 8);
  } else if (BitCount == 32) {
    RowStride = int32_t(4 * int64_t(W));
    RowPadding = 0;
  } else {
    // Rows end on a 4-byte boundary, as BMP files need. Five pixels at 24 bits are 120 bits,
    // rounded up to 128: a stride of 16 with 1 byte of padding.
    RowStride = int32_t(((int64_t(W) * BitCount + 31) & ~int64_t(31)) / 8);
    RowPadding = int32_t(RowStride - int64_t(W) * BitCount / 8);
  }
  const int64_t Bytes = int64_t(RowStride) * RowCount;
  Hd.biSizeImage = uint32_t(Bytes);
  FMemory.assign(size_t(Bytes), 0);
  FMemory.shrink_to_fit();
  // The block may have moved, so PixelData and all row pointers are taken again. Zero width or no
  // rows gives an empty block and a nil PixelData, which other methods test for.
  PixelData = FMemory.empty() ? nullptr : FMemory.data();
  FRows.resize(size_t(RowCount));
  for (int32_t I = 0; I < RowCount; ++I) FRows[size_t(I)] = PixelData + size_t(I) * size_t(RowStride);
  // Called last, so that the handler sees the new size, stride and rows already in place.
  if (OnResize) OnResize(this);
}

void TFastDIB::SetSizeIndirect(const TBMInfo& AInfo) { SetInterfaceIndirect(nullptr, AInfo); }

// Takes the layout from a header, whether of another DIB or just read from a file.
void TFastDIB::SetInterfaceIndirect(const void* Bits, const TBMInfo& AInfo) {
  const TBMInfoHeader& H = AInfo.bmiHeader;
  uint32_t Compression = H.biCompression;
  // Run-length coding exists only in files; the DIB itself is always laid out as plain rows, so
  // codes 1 and 2 are replaced here.
  if (Compression == 1 || Compression == 2)
    Compression = (AInfo.Masks[0] || AInfo.Masks[1] || AInfo.Masks[2]) ? 3 : 0;
  int32_t R = 0, G = 0, B = 0;
  // Only the widths of the masks are carried on: 0xF800, 0x07E0 and 0x001F become 5, 6 and 5, and
  // SetInterface builds its masks from those. Without masks the widths stay zero and select the
  // defaults.
  if ((H.biBitCount == 16 || H.biBitCount == 32) && Compression == 3)
    MaskToInt(AInfo.Masks[0], AInfo.Masks[1], AInfo.Masks[2], R, G, B);
  // Copied before SetInterface, so the palette is taken over even when the layout is unchanged and
  // that call returns early.
  if (H.biBitCount <= 8) std::memcpy(Info.bmiColors, AInfo.bmiColors, sizeof(TFColorTable));
  Info.bmiHeader.biClrUsed = H.biClrUsed;
  SetInterface(Bits, H.biWidth, H.biHeight, H.biBitCount, R, G, B);
}

// Makes DIB when nil and otherwise reuses it. Heights are compared with their sign, so 100 and
// -100 differ. A DIB that fits keeps its old pixels.
void TFastDIB::NeedDIB(TFastDIB*& DIB, int32_t W, int32_t H, int32_t BitCount) {
  if (!DIB) DIB = new TFastDIB();
  if (DIB->Width() != W || DIB->Height() != H || DIB->BitCount() != BitCount || (!DIB->PixelData && W && H))
    DIB->SetSize(W, H, BitCount);
}

// With CopyBits false the pixels are zero after a new layout, but stay as they were when this DIB
// already had the layout of Src.
void TFastDIB::MakeCopy(TFastDIB* Src, bool CopyBits) {
  SetSizeIndirect(Src->Info);
  if (CopyBits && Src->PixelData && PixelData)
    std::memcpy(PixelData, Src->PixelData, std::min<size_t>(FMemory.size(), Src->FMemory.size()));
}

TFastDIB* TFastDIB::Duplicate() {
  auto* D = new TFastDIB();
  D->MakeCopy(this, true);
  return D;
}

// Takes over the pixels of Src instead of copying them, then releases the caller's reference: Src
// must not be used afterwards. Nil or the DIB itself changes nothing. OnResize is not called.
void TFastDIB::Assign(TFastDIB* Src) {
  if (!Src || Src == this) return;
  RowStride = Src->RowStride;
  RowCount = Src->RowCount;
  RowPadding = Src->RowPadding;
  std::memcpy(static_cast<void*>(&Info), &Src->Info, sizeof(TBMInfo));
  BlueBits = Src->BlueBits, GreenBits = Src->GreenBits, RedBits = Src->RedBits;
  BlueLoss = Src->BlueLoss, GreenLoss = Src->GreenLoss, RedLoss = Src->RedLoss;
  GreenShift = Src->GreenShift, RedShift = Src->RedShift;
  // Moving a vector hands over its heap block at the same address, so the row pointers moved next
  // still point into the right memory.
  FMemory = std::move(Src->FMemory);
  FRows = std::move(Src->FRows);
  PixelData = FMemory.empty() ? nullptr : FMemory.data();
  Src->PixelData = nullptr;
  Src->FMemory.clear();
  Src->FRows.clear();
  ColorTable = &Info.bmiColors;
  TRefObject::Free(Src);
}

// ---- Pixels --------------------------------------------------------------------------------

uint8_t TFastDIB::GetPixelB(int32_t X, int32_t Y) const {
  // Y is a memory row, and neither X nor Y is checked: the caller must keep both inside the
  // picture.
  const uint8_t* P = FRows[size_t(Y)];
  switch (BitCount()) {
    // The leftmost pixel is the highest bit: X = 10 is in byte 1, shifted down by 5.
    case 1: return (P[X / 8] >> (7 - X % 8)) & 1;
    // An even X is the high half of its byte: X = 4 and X = 5 share byte 2, high half first.
    case 4: return X % 2 == 0 ? P[X / 2] >> 4 : P[X / 2] & 15;
    case 8: return P[X];
    default: return 0;
  }
}

void TFastDIB::SetPixelB(int32_t X, int32_t Y, uint8_t Index) {
  uint8_t* P = FRows[size_t(Y)];
  switch (BitCount()) {
    case 1: {
      // The mask singles out one bit so that the seven neighbours in the byte stay: X = 10 gives
      // 0x20 in byte 1. Only the lowest bit of Index counts.
      const uint8_t M = uint8_t(0x80 >> (X % 8));
      P[X / 8] = Index & 1 ? (P[X / 8] | M) : (P[X / 8] & ~M);
      break;
    }
    case 4:
      if (X % 2 == 0) P[X / 2] = uint8_t((P[X / 2] & 0x0F) | (Index << 4));
      else P[X / 2] = uint8_t((P[X / 2] & 0xF0) | (Index & 15));
      break;
    case 8: P[X] = Index; break;
    default: break;
  }
}

namespace {
// Drops the low bits of each channel and moves the rest into place. At 5-6-5, red 255, green 128
// and blue 8 become 31, 32 and 1, packed as 0xFC01.
uint32_t PackColor(const TFastDIB& D, const TFColor& C) {
  return (uint32_t(C.R >> D.RedLoss) << D.RedShift) | (uint32_t(C.G >> D.GreenLoss) << D.GreenShift) |
         uint32_t(C.B >> D.BlueLoss);
}
// 16-bit pixels always go through shifts, even with compression 0, because their channels do not
// fall on byte borders. Plain 32-bit pixels are handled as bytes in the order B, G, R.
bool UsesBitFields(const TFastDIB& D) {
  return D.BitCount() == 16 || (D.BitCount() == 32 && D.Info.bmiHeader.biCompression == 3);
}
}  // namespace

void TFastDIB::SetPixel(int32_t X, int32_t Y, const TFColor& Color) {
  const int32_t BC = BitCount();
  // A palette picture cannot hold any colour exactly, so the nearest entry is stored. The last
  // index is 15 at 4 bits and 255 at 8.
  if (BC <= 8) return SetPixelB(X, Y, ClosestColor(*ColorTable, (1 << BC) - 1, Color));
  uint8_t* P = FRows[size_t(Y)];
  if (UsesBitFields(*this)) {
    const uint32_t V = PackColor(*this, Color);
    if (BC == 16) {
      const uint16_t W = uint16_t(V);
      std::memcpy(P + 2 * X, &W, 2);
    } else {
      // Writes all four bytes, so bits outside the channels become zero, while the plain layout
      // below writes three and leaves the fourth byte of a 32-bit pixel alone.
      std::memcpy(P + 4 * X, &V, 4);
    }
  } else {
    std::memcpy(P + X * (BC / 8), &Color, 3);
  }
}

TFColor TFastDIB::GetPixel(int32_t X, int32_t Y) const {
  const int32_t BC = BitCount();
  if (BC <= 8) return (*ColorTable)[GetPixelB(X, Y)].Color();
  const uint8_t* P = FRows[size_t(Y)];
  if (UsesBitFields(*this)) {
    uint32_t V = 0;
    if (BC == 16) {
      uint16_t W;
      std::memcpy(&W, P + 2 * X, 2);
      V = W;
    } else {
      std::memcpy(&V, P + 4 * X, 4);
    }
    // Blue needs no shift because it starts at bit 0. Scale8 stretches each channel back to
    // 0..255, so a 5-bit 31 reads as 255.
    return {uint8_t(Scale8(V & Info.Masks[2], BlueBits)), uint8_t(Scale8((V & Info.Masks[1]) >> GreenShift, GreenBits)),
            uint8_t(Scale8((V & Info.Masks[0]) >> RedShift, RedBits))};
  }
  TFColor C;
  std::memcpy(&C, P + X * (BC / 8), 3);
  return C;
}

// ---- Whole-DIB operations ------------------------------------------------------------------

void TFastDIB::ClearB(uint32_t Value) { ::ClearB(this, Value); }

// Value is a raw pixel: a palette index up to 8 bits, a packed colour above. It is repeated to
// fill 32 bits so that the block can be written four bytes at a time.
void ClearB(TFastDIB* DIB, uint32_t Value) {
  if (!DIB || !DIB->PixelData) return;
  const int32_t BC = DIB->BitCount();
  uint32_t Pattern = Value;
  // Index 1 must set all eight bits of a byte: 15 * 17 = 255. At 4 bits the same product doubles
  // the index, 3 giving 0x33.
  if (BC == 1 && Value == 1) Pattern = 15;
  if (BC < 5) Pattern = uint8_t(Pattern * 17);
  if (BC < 9) Pattern = (Pattern & 0xFF) * 0x01010101u;
  if (BC == 16) Pattern = (Pattern & 0xFFFF) * 0x00010001u;
  // Three-byte pixels do not fit a 4-byte pattern, so the first row is filled pixel by pixel and
  // copied to the others. Padding bytes are left as they are.
  if (BC == 24) {
    uint8_t* R0 = DIB->Row(0);
    for (int32_t X = 0; X < DIB->Width(); ++X) std::memcpy(R0 + 3 * X, &Value, 3);
    for (int32_t Y = 1; Y < DIB->RowCount; ++Y) std::memcpy(DIB->Row(Y), R0, size_t(DIB->Width()) * 3);
    return;
  }
  const size_t N = DIB->Info.bmiHeader.biSizeImage;
  for (size_t I = 0; I + 4 <= N; I += 4) std::memcpy(DIB->PixelData + I, &Pattern, 4);
  for (size_t I = N & ~size_t(3); I < N; ++I) DIB->PixelData[I] = uint8_t(Pattern >> (8 * (I & 3)));
}

// Turns the colour into the raw value ClearB expects for this layout. Plain 32-bit pixels get a
// zero fourth byte.
void Clear(TFastDIB* DIB, const TFColor& Color) {
  if (!DIB) return;
  const int32_t BC = DIB->BitCount();
  if (BC <= 8) ClearB(DIB, ClosestColor(*DIB->ColorTable, (1 << BC) - 1, Color));
  else if (UsesBitFields(*DIB)) ClearB(DIB, PackColor(*DIB, Color));
  else ClearB(DIB, uint32_t(Color.B) | uint32_t(Color.G) << 8 | uint32_t(Color.R) << 16);
}

void TFastDIB::CopyRect(TFastDIB* Src, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SrcX, int32_t SrcY) {
  if (!Src) return;
  // Y is counted from the top, while a positive-height DIB stores its bottom row first. With 100
  // rows, a 10-row block at Y = 0 lies in memory rows 90 to 99. This uses the full H, so it must
  // come before the clipping.
  if (Height() > 0) Y = RowCount - H - Y;
  if (Src->Height() > 0) SrcY = Src->Height() - H - SrcY;
  // Cutting one side moves the other along: X = -3 with W = 10 copies 7 columns, starting 3
  // further right in the source.
  if (X < 0) SrcX -= X, W += X, X = 0;
  if (Y < 0) SrcY -= Y, H += Y, Y = 0;
  if (SrcX < 0) X -= SrcX, W += SrcX, SrcX = 0;
  if (SrcY < 0) Y -= SrcY, H += SrcY, SrcY = 0;
  if (SrcX >= Src->Width() || SrcY >= Src->RowCount || X >= Width() || Y >= RowCount) return;
  W = std::min({W, Width() - X, Src->Width() - SrcX});
  H = std::min({H, RowCount - Y, Src->RowCount - SrcY});
  if (W <= 0 || H <= 0) return;
  // Equal bit counts copy raw bytes, so palette indexes are taken over unchanged and the palettes
  // are not compared. Other pairs go through a colour per pixel, with the nearest entry chosen for
  // a palette target.
  if (BitCount() == Src->BitCount() && BitCount() >= 8) {
    const int32_t B = BitCount() / 8;
    for (int32_t I = 0; I < H; ++I)
      std::memmove(Row(Y + I) + X * B, Src->Row(SrcY + I) + SrcX * B, size_t(W) * size_t(B));
  } else {
    for (int32_t I = 0; I < H; ++I)
      for (int32_t J = 0; J < W; ++J) SetPixel(X + J, Y + I, Src->GetPixel(SrcX + J, SrcY + I));
  }
}

void TFastDIB::FillColors(int32_t From, int32_t To, std::span<const TFColor> Colors) {
  const int32_t N = int32_t(Colors.size());
  if (N == 0 || To <= From || From < 0 || To > 255) return;
  // Steps through Colors in 16.16 fixed point. Three colours over entries 0 to 4 give 32768, half
  // a colour per entry. Rounding down keeps K inside Colors.
  const int32_t Step = ((N - 1) << 16) / (To - From);
  int32_t P = 0;
  TFColor C2 = Colors[0];
  for (int32_t I = From; I < To; ++I, P += Step) {
    const int32_t K = P >> 16;
    const TFColor C1 = Colors[size_t(K)];
    C2 = K + 1 < N ? Colors[size_t(K + 1)] : C1;
    const int32_t F = P & 65535, G = 65536 - F;
    TFColor C;
    // An entry nearer than half a step to a given colour takes it unmixed, so the given colours
    // are not blurred by rounding; the others are mixed by their distance, G being the share of C1
    // and F that of C2.
    if (Step - G > G) C = C2;
    else if (Step - F > F) C = C1;
    else
      for (int K2 = 0; K2 < 3; ++K2)
        C.Bytes()[K2] = uint8_t((C1.Bytes()[K2] * G + C2.Bytes()[K2] * F) >> 16);
    (*ColorTable)[I].B = C.B, (*ColorTable)[I].G = C.G, (*ColorTable)[I].R = C.R;
  }
  (*ColorTable)[To].B = C2.B, (*ColorTable)[To].G = C2.G, (*ColorTable)[To].R = C2.R;
}

void TFastDIB::ShiftColors(int32_t From, int32_t To, int32_t Amount) {
  // To is exclusive here and may be 256, whereas FillColors also writes To. Amount must be at
  // least 1 and less than the range, otherwise nothing moves.
  if (!(To - From > Amount && Amount >= 1) || From < 0 || To > 256) return;
  // Moves entries up and brings the last Amount round to the front: a, b, c, d shifted by 1 become
  // d, a, b, c.
  std::rotate(*ColorTable + From, *ColorTable + (To - Amount), *ColorTable + To);
}

// Uses the 8-bit values themselves as alpha, without looking at the palette. Rows are paired in
// memory order, and pixels outside the common area keep their alpha.
void SetAlphaChannel(TFastDIB* Dst, TFastDIB* Src) {
  if (!Dst || !Src || Dst->BitCount() != 32 || Src->BitCount() != 8) return;
  const int32_t Rows = std::min(Src->RowCount, Dst->RowCount), W = std::min(Src->Width(), Dst->Width());
  for (int32_t Y = 0; Y < Rows; ++Y)
    for (int32_t X = 0; X < W; ++X) Dst->Row(Y)[4 * X + 3] = Src->Row(Y)[X];
}

void MultiplyAlpha(TFastDIB* DIB) {
  if (!DIB || DIB->BitCount() != 32 || !DIB->PixelData) return;
  uint8_t* P = DIB->PixelData;
  for (size_t I = 0; I + 4 <= DIB->Info.bmiHeader.biSizeImage; I += 4) {
    const uint32_t A = P[I + 3];
    // The shift divides by 256, which would turn 255 into 254 even at full alpha, so opaque pixels
    // are skipped. At alpha 128 a channel of 255 becomes 127. A second call would darken the
    // picture again.
    if (A == 255) continue;
    for (int K = 0; K < 3; ++K) P[I + K] = A == 0 ? 0 : uint8_t((P[I + K] * A) >> 8);
  }
}

// Swaps the first and third byte of each pixel, so a second call restores the picture. The channel
// masks are not changed.
void SwapChannels(TFastDIB* DIB) {
  if (!DIB || (DIB->BitCount() != 24 && DIB->BitCount() != 32)) return;
  const int32_t B = DIB->BitCount() / 8;
  for (int32_t Y = 0; Y < DIB->RowCount; ++Y)
    for (int32_t X = 0; X < DIB->Width(); ++X) std::swap(DIB->Row(Y)[X * B], DIB->Row(Y)[X * B + 2]);
}

// Many 32-bit pictures leave the fourth byte unused at zero and would show as fully transparent.
// One non-zero alpha is taken as proof that the channel is real, and nothing is changed.
void CorrectDIB32Alpha(TFastDIB* DIB) {
  if (!DIB || DIB->BitCount() != 32) return;
  for (int32_t Y = 0; Y < DIB->RowCount; ++Y)
    for (int32_t X = 0; X < DIB->Width(); ++X)
      if (DIB->Row(Y)[4 * X + 3]) return;
  for (int32_t Y = 0; Y < DIB->RowCount; ++Y)
    for (int32_t X = 0; X < DIB->Width(); ++X) DIB->Row(Y)[4 * X + 3] = 255;
}

uint32_t CountColors(TFastDIB* DIB) {
  if (!DIB || !DIB->PixelData) return 0;
  const int32_t W = DIB->Width();
  switch (DIB->BitCount()) {
    case 1: {
      const uint8_t First = DIB->PixelData[0];
      if (First != 0 && First != 255) return 2;
      for (int32_t Y = 0; Y < DIB->RowCount; ++Y)
        for (int32_t X = 0; X < W / 8; ++X)
          if (DIB->Row(Y)[X] != First) return 2;
      return 1;
    }
    case 4:
    case 8: {
      const int32_t Max = DIB->BitCount() == 4 ? 16 : 256;
      // Counts the indexes in use, not their colours: two palette entries of the same colour count
      // twice.
      std::vector<bool> Seen(256);
      uint32_t N = 0;
      for (int32_t Y = 0; Y < DIB->RowCount; ++Y) {
        const int32_t Bytes = DIB->BitCount() == 4 ? W / 2 : W;
        for (int32_t X = 0; X < Bytes; ++X) {
          const uint8_t V = DIB->Row(Y)[X];
          const uint8_t Vals[2] = {uint8_t(DIB->BitCount() == 4 ? V >> 4 : V), uint8_t(V & 15)};
          for (int K = 0; K < (DIB->BitCount() == 4 ? 2 : 1); ++K)
            if (!Seen[Vals[K]]) {
              Seen[Vals[K]] = true;
              // Once every possible index has been seen the count cannot grow, so the rest of the
              // picture is skipped.
              if (++N >= uint32_t(Max)) return N;
            }
        }
      }
      return N;
    }
    case 16: {
      std::vector<bool> Seen(65536);
      uint32_t N = 0;
      for (int32_t Y = 0; Y < DIB->RowCount; ++Y)
        for (int32_t X = 0; X < W; ++X) {
          uint16_t V;
          std::memcpy(&V, DIB->Row(Y) + 2 * X, 2);
          if (!Seen[V]) Seen[V] = true, ++N;
        }
      return N;
    }
    case 24:
    case 32: {
      std::vector<uint64_t> Bits(size_t(1) << 18);  // 2^24 bits
      uint32_t N = 0;
      auto Add = [&](const uint8_t* P) {
        const uint32_t V = uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16;
        // One bit per colour: the upper bits pick the 64-bit word and the lowest six the bit, so
        // value 130 is bit 2 of word 2.
        uint64_t& Word = Bits[V >> 6];
        const uint64_t M = uint64_t(1) << (V & 63);
        if (!(Word & M)) Word |= M, ++N;
      };
      if (DIB->BitCount() == 24) {
        for (int32_t Y = 0; Y < DIB->RowCount; ++Y)
          for (int32_t X = 0; X < W; ++X) Add(DIB->Row(Y) + 3 * X);
      } else {
        // 32-bit rows have no padding, so the block is walked in one go; the fourth byte is not
        // counted. 24-bit rows go one by one because their padding would pass for pixels.
        for (size_t I = 0; I + 4 <= DIB->Info.bmiHeader.biSizeImage; I += 4) Add(DIB->PixelData + I);
      }
      return N;
    }
    default: return 0;
  }
}

std::vector<uint8_t> PackedDIB(TFastDIB* DIB) {
  if (!DIB) return {};
  // The header, then 4 bytes per palette entry (1064 bytes in all at 8 bits) or three channel
  // masks (52). The copy below relies on both following the header directly in Info.
  size_t HeaderPart = 40;
  if (DIB->BitCount() <= 8) HeaderPart = 40 + 4 * (size_t(1) << DIB->BitCount());
  else if (UsesBitFields(*DIB) && DIB->Info.bmiHeader.biCompression == 3) HeaderPart = 52;
  std::vector<uint8_t> R(HeaderPart + DIB->Info.bmiHeader.biSizeImage);
  std::memcpy(R.data(), &DIB->Info, HeaderPart);
  if (DIB->PixelData) std::memcpy(R.data() + HeaderPart, DIB->PixelData, DIB->Info.bmiHeader.biSizeImage);
  return R;
}

// ---- Colours -----------------------------------------------------------------------------------

TFColor FRGB(uint8_t R, uint8_t G, uint8_t B) { return {B, G, R}; }
TFColorA FRGBA(uint8_t R, uint8_t G, uint8_t B, uint8_t A) { return {B, G, R, A}; }
// Red goes to the lowest byte: red 1, green 2, blue 3 give 0x030201. IntToColor undoes it.
uint32_t ColorToInt(const TFColor& C) { return uint32_t(C.B) << 16 | uint32_t(C.G) << 8 | C.R; }
TFColor IntToColor(uint32_t I) { return {uint8_t(I >> 16), uint8_t(I >> 8), uint8_t(I)}; }
uint32_t ColorToIntA(const TFColorA& C) {
  return uint32_t(C.B) << 24 | uint32_t(C.G) << 16 | uint32_t(C.R) << 8 | C.A;
}
TFColorA IntToColorA(uint32_t I) { return {uint8_t(I >> 16), uint8_t(I >> 8), uint8_t(I), uint8_t(I >> 24)}; }

uint8_t ClosestColor(const TFColorTable& Table, int32_t MaxIndex, const TFColor& Color) {
  // 765 is 3 * 255, the largest distance there can be, so index 0 is the answer when no entry is
  // nearer. Among equals the lowest index wins.
  int32_t Best = 765, Index = 0;
  for (int32_t I = 0; I <= std::min(MaxIndex, 255); ++I) {
    const int32_t D = std::abs(Table[I].B - Color.B) + std::abs(Table[I].G - Color.G) + std::abs(Table[I].R - Color.R);
    if (D < Best) Best = D, Index = I;
  }
  return uint8_t(Index);
}

// Widens a channel by repeating its top bits in the gap below, so that zero stays 0 and the
// highest value becomes 255: 5 bits of 16 give 128 + 4 = 132. Value must already fit in Bits.
uint32_t Scale8(uint32_t Value, int32_t Bits) {
  switch (Bits) {
    case 1: return (Value & 0xFF) ? 255 : 0;
    case 2: return Value * 85;
    case 3: return (Value << 5) | (Value << 2) | (Value >> 1);
    case 4: return Value * 17;
    case 5: return (Value << 3) | (Value >> 2);
    case 6: return (Value << 2) | (Value >> 4);
    case 7: return (Value << 1) | (Value >> 6);
    default: return Value;
  }
}

void IntToMask(int32_t RBits, int32_t GBits, int32_t BBits, uint32_t& RMask, uint32_t& GMask, uint32_t& BMask) {
  // Shifting a 32-bit value by 32 is undefined in C++, hence the separate case; negative counts
  // give an empty mask.
  auto Ones = [](int32_t N) { return N >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << std::max(N, 0)) - 1; };
  BMask = Ones(BBits);
  // Each mask is the run of ones up to its top less the masks below: for 5-6-5, 0x7FF without 0x1F
  // leaves 0x7E0, and red gets 0xF800.
  GMask = Ones(GBits + BBits) & ~BMask;
  RMask = Ones(RBits + GBits + BBits) & ~(GMask | BMask);
}

void MaskToInt(uint32_t RMask, uint32_t GMask, uint32_t BMask, int32_t& RBits, int32_t& GBits, int32_t& BBits) {
  RBits = std::popcount(RMask);
  GBits = std::popcount(GMask);
  BBits = std::popcount(BMask);
}

// ---- Reading and writing ---------------------------------------------------------------------

uint32_t LoadHeader(std::span<const uint8_t> Buffer, TBMInfo& Info) {
  // Cleared first, so a short buffer or an unknown header size leaves biSize at 0, which
  // LoadFromStream refuses. The pixel offset alone does not tell success.
  Info = TBMInfo();
  if (Buffer.size() < 14 + 4) return 0;
  uint32_t OffBits, Size;
  std::memcpy(&OffBits, Buffer.data() + 10, 4);
  std::memcpy(&Size, Buffer.data() + 14, 4);
  const size_t Avail = Buffer.size() - 14;
  if (Size == 40) {
    std::memcpy(static_cast<void*>(&Info), Buffer.data() + 14, std::min<size_t>(Avail, sizeof(TBMInfo)));
  } else if (Size == 12 && Avail >= 12) {
    // The old 12-byte header is rewritten as a 40-byte one, so that the loader deals with a single
    // kind.
    TBitmapCoreHeader C;
    std::memcpy(&C, Buffer.data() + 14, 12);
    Info.bmiHeader.biSize = 40;
    Info.bmiHeader.biWidth = C.bcWidth;
    Info.bmiHeader.biHeight = C.bcHeight;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = C.bcBitCount;
    if (C.bcBitCount <= 8) {
      // Palette entries have three bytes here and start at 14 + 12 = 26. The count is held to what
      // the buffer contains; the remaining entries stay black.
      const size_t N = std::min<size_t>(size_t(1) << C.bcBitCount, (Avail - 12) / 3);
      for (size_t I = 0; I < N; ++I) {
        const uint8_t* P = Buffer.data() + 26 + 3 * I;
        Info.bmiColors[I] = {P[0], P[1], P[2], 0};
      }
    }
  }
  return OffBits;
}

namespace {
// Shared walk of 8- and 4-bit run-length data; Put(X, Y, Index) writes one
// pixel already checked against the row and the rows.
template <class TPut>
void DecodeRLE(int32_t W, int32_t Rows, std::span<const uint8_t> Data, bool Four, TPut Put) {
  size_t I = 0;
  int64_t X = 0, Y = 0;
  // X moves on even outside the row, so an overlong run is cut off at the edge instead of wrapping
  // into the next row.
  auto Emit = [&](uint8_t Index) {
    if (X < W && Y < Rows) Put(int32_t(X), int32_t(Y), Index);
    ++X;
  };
  while (Y < Rows && I + 1 < Data.size()) {
    const uint8_t N = Data[I], C = Data[I + 1];
    I += 2;
    if (N > 0) {
      // At 4 bits a run alternates the two halves of C: a count of 3 with 0x12 gives 1, 2, 1.
      for (int32_t K = 0; K < N; ++K) Emit(Four ? (K % 2 == 0 ? C >> 4 : C & 15) : C);
    } else if (C == 0) {
      ++Y, X = 0;
    } else if (C == 1) {
      return;
    } else if (C == 2) {
      if (I + 1 >= Data.size()) return;
      // A delta skips pixels without writing them, so they keep what the DIB held, zero after a
      // new layout.
      X += Data[I], Y += Data[I + 1];
      I += 2;
    } else {
      // Literal pixels are padded to an even number of bytes: five 4-bit pixels use 3 bytes and
      // skip a fourth. The loop also checks each byte against the end of Data, since the data may
      // stop short.
      const size_t Bytes = Four ? (C + 1) / 2 : C;
      for (int32_t K = 0; K < C && I + size_t(Four ? K / 2 : K) < Data.size(); ++K) {
        const uint8_t B = Data[I + size_t(Four ? K / 2 : K)];
        Emit(Four ? (K % 2 == 0 ? B >> 4 : B & 15) : B);
      }
      I += Bytes + (Bytes & 1);
    }
  }
}
}  // namespace

void DecodeRLE8(TFastDIB* DIB, std::span<const uint8_t> Data) {
  if (!DIB || DIB->BitCount() != 8) return;
  DecodeRLE(DIB->Width(), DIB->RowCount, Data, false, [&](int32_t X, int32_t Y, uint8_t V) { DIB->Row(Y)[X] = V; });
}

void DecodeRLE4(TFastDIB* DIB, std::span<const uint8_t> Data) {
  if (!DIB || DIB->BitCount() != 4) return;
  DecodeRLE(DIB->Width(), DIB->RowCount, Data, true, [&](int32_t X, int32_t Y, uint8_t V) { DIB->SetPixelB(X, Y, V); });
}

bool TFastDIB::LoadFromStream(TStream* Stream, bool FixAlpha) {
  try {
    if (!Stream) return false;
    const int64_t P = Stream->GetPosition();
    const int64_t Left = Stream->GetCount();
    // 1078 bytes hold the largest header handled: 14 for the file header, 40 for the info header
    // and 256 palette entries of 4.
    std::vector<uint8_t> Buf(size_t(std::clamp<int64_t>(Left, 0, 1078)));
    const int32_t N = Stream->ReadBuffer(Buf.data(), int32_t(Buf.size()));
    Buf.resize(size_t(std::max(N, 0)));
    TBMInfo Hd;
    const uint32_t OffBits = LoadHeader(Buf, Hd);
    const TBMInfoHeader& H = Hd.bmiHeader;
    uint32_t FileSize = 0;
    if (Buf.size() >= 6) std::memcpy(&FileSize, Buf.data() + 2, 4);
    // Negated in 64 bits, because the lowest 32-bit height has no positive counterpart.
    const int64_t Height = H.biHeight < 0 ? -int64_t(H.biHeight) : H.biHeight;
    // Refused before anything is allocated: unknown headers and layouts,
    // sizes past the pixel cap, run-length data of the wrong bit count.
    const bool RLE8 = H.biCompression == 1 && H.biBitCount == 8, RLE4 = H.biCompression == 2 && H.biBitCount == 4;
    // A refusal here comes before SetSizeIndirect, so the DIB keeps the picture it had.
    if (Buf.size() < 2 || Buf[0] != 'B' || Buf[1] != 'M' || H.biSize != 40 || !HasRowLayout(H.biBitCount) ||
        H.biWidth < 1 || Height < 1 || !IsImageSizeAllowed(H.biWidth, Height) ||
        (H.biCompression > 3) || ((H.biCompression == 1 || H.biCompression == 2) && !RLE8 && !RLE4) ||
        OffBits > uint64_t(Left))
      return false;
    // The pixels the header declares must be in the stream before memory is
    // laid out for them: whole rows for plain pixels; for run-length data,
    // which may leave pixels out, at most 65536 pixels per byte of data (a
    // run pair covers 255 pixels, a delta at most 255 rows).
    const int64_t DataBytes = Left - int64_t(OffBits);
    const int64_t RowBytes = ((int64_t(H.biWidth) * H.biBitCount + 31) / 32) * 4;
    if (RLE8 || RLE4 ? int64_t(H.biWidth) * Height > (DataBytes + 1) * 65536 : RowBytes * Height > DataBytes)
      return false;
    // This resets a run-length code in Info, so the RLE flags had to be taken from the file's
    // header beforehand.
    SetSizeIndirect(Hd);
    // The offset counts from where the picture began, so one embedded in a longer stream loads as
    // well.
    Stream->SetPosition(P + OffBits);
    bool Ok = true;
    if (RLE8 || RLE4) {
      const int64_t Avail = Left - OffBits;
      // Uses the file size from the header when it lies past the offset, but never more than the
      // stream has left.
      const int64_t Want = std::min<int64_t>(FileSize > OffBits ? int64_t(FileSize) - OffBits : Avail, Avail);
      std::vector<uint8_t> Data(size_t(std::max<int64_t>(Want, 0)));
      Data.resize(size_t(std::max(Stream->ReadBuffer(Data.data(), int32_t(Data.size())), 0)));
      if (RLE8) DecodeRLE8(this, Data);
      else DecodeRLE4(this, Data);
    } else {
      const int64_t Want = std::min<int64_t>(Left - OffBits, Info.bmiHeader.biSizeImage);
      // A short read answers false, yet the DIB keeps the new size and whatever rows arrived.
      Ok = PixelData && Stream->ReadBuffer(PixelData, int32_t(Want)) == Want &&
           Want == int64_t(Info.bmiHeader.biSizeImage);
    }
    if (BitCount() == 32 && FixAlpha) CorrectDIB32Alpha(this);
    return Ok;
  } catch (...) {
    // An exception may strike halfway through, so the DIB is emptied rather than left with part of
    // a picture.
    SetSize(0, 0, 24);
    return false;
  }
}

bool TFastDIB::LoadFromFile(const String& FileName, bool FixAlpha) {
  TRef<TStream> S = TRef<TStream>::Adopt(new TFileStream(FileName, am_Read, dm_DenyNone, om_OpenExisting));
  return LoadFromStream(S.Get(), FixAlpha);
}

void TFastDIB::SaveToStream(TStream* Stream) {
  const TBMInfoHeader& H = Info.bmiHeader;
  uint32_t Table = 0;
  // A palette count in the header decides first, held to 256 entries; otherwise 12 bytes of masks
  // or the full palette. The same size goes into both the offset and the write from Info, which
  // must agree.
  if (H.biClrUsed) Table = 4 * std::min<uint32_t>(H.biClrUsed, 256);
  else if (H.biCompression == 3) Table = 12;
  else if (H.biBitCount <= 8) Table = 4u << H.biBitCount;
  TBitmapFileHeader F;
  F.bfType = 0x4D42;
  F.bfSize = 54 + Table + H.biSizeImage;
  F.bfOffBits = 54 + Table;
  Stream->WriteBuffer(&F, sizeof(F));
  Stream->WriteBuffer(&Info, int32_t(40 + Table));
  if (PixelData) Stream->WriteBuffer(PixelData, int32_t(H.biSizeImage));
}

void TFastDIB::SaveToFile(const String& FileName) {
  TRef<TStream> S = TRef<TStream>::Adopt(new TFileStream(FileName, am_ReadWrite, dm_DenyNone, om_CreateAlways));
  SaveToStream(S.Get());
}

// ---- Bitmap views --------------------------------------------------------------------------

namespace {
// Lists the rows from the top of the picture down: with three bottom-up rows that is memory row 2,
// 1, 0.
TScanLines ViewRows(TFastDIB* D) {
  TScanLines R(size_t(D->RowCount));
  const bool BottomUp = D->Height() > 0;
  for (int32_t I = 0; I < D->RowCount; ++I) R[size_t(I)] = D->Row(BottomUp ? D->RowCount - 1 - I : I);
  return R;
}
TPixelFormat* FormatOfBitCount(int32_t BC) {
  switch (BC) {
    case 8: return PF_GRAY8;
    case 15: return PF_RGB555;
    case 16: return PF_RGB565;
    case 24: return PF_BGR8;
    case 32: return PF_BGRA8;
    default: return nullptr;
  }
}
}  // namespace

// A bottom-up DIB gets a negative stride, since each lower picture row lies earlier in memory. The
// row pointers are taken once, so the DIB must not be given another layout while the view is in
// use.
TDibBitmap::TDibBitmap(TFastDIB* ADIB, bool AOwnsDIB, TPixelFormat* PF)
    : TSysBitmap({ADIB->Width(), ADIB->RowCount}, PF, ViewRows(ADIB),
                 ADIB->Height() > 0 ? -ADIB->RowStride : ADIB->RowStride),
      DIB(ADIB),
      OwnsDIB(AOwnsDIB) {}

// A DIB that is not owned is only let go here and must outlive the view.
void TDibBitmap::Dispose() {
  if (OwnsDIB) TRefObject::Free(DIB);
  DIB = nullptr;
  TSysBitmap::Dispose();
}

TDibBitmap* GetDIBBitmap(TFastDIB* DIB, bool OwnsDIB) {
  return DIB ? new TDibBitmap(DIB, OwnsDIB, FormatOfBitCount(DIB->BitCount())) : nullptr;
}

namespace {
// A new DIB of W x H, or nil when it was refused (beyond the picture limits).
TFastDIB* NewDIB(int32_t W, int32_t H, int32_t BitCount) {
  auto* D = new TFastDIB();
  D->SetSize(W, H, BitCount);
  // SetInterface reports a refusal only by setting the size to 0 x 0, so the result is compared
  // with the request. Asking for 0 x 0 therefore succeeds.
  if (D->Width() == std::max(W, 0) && D->Height() == H) return D;
  TRefObject::Free(D);
  return nullptr;
}
}  // namespace

TDibBitmap* AllocDIBBitmap(int32_t W, int32_t H, int32_t BitCount) { return GetDIBBitmap(NewDIB(W, H, BitCount), true); }

TSysBitmap* AllocDIBBitmap(int32_t W, int32_t H, TPixelFormat* PF) {
  TFastDIB* D = NewDIB(W, H, PF->BitsPerPixel);
  return D ? new TDibBitmap(D, true, PF) : nullptr;
}

namespace {
TAllocBitmapFunc PrevDibAlloc = nullptr;
bool DibLinkInstalled = false;

TBitmap* DibAllocLink(int32_t W, int32_t H, TPixelFormat* APixelFormat, TBitmapClass AClass, TBitmap* ASrc,
                      const TOnBitmapProgress& AOnProgress) {
  // Formats without a DIB row layout (64-bit pixels) go down the chain.
  const int32_t BPP = APixelFormat ? APixelFormat->BitsPerPixel : 0;
  // A nil format counts as 0 bits and so goes down the chain too, which lets AllocDIBBitmap read
  // the format unchecked.
  if (!AClass || !ClassInheritsFrom(TDibBitmap::Class(), AClass) || (BPP != 8 && BPP != 16 && BPP != 24 && BPP != 32))
    return PrevDibAlloc ? PrevDibAlloc(W, H, APixelFormat, AClass, ASrc, AOnProgress) : nullptr;
  TSysBitmap* B = AllocDIBBitmap(W, H, APixelFormat);
  // A size that was refused ends the search here; the earlier allocators are not asked.
  if (!B) return nullptr;
  B->OnProgress = AOnProgress;
  if (ASrc) B->Assign(ASrc);
  return B;
}
}  // namespace

void InstallDibAllocLink() {
  // A second installation would save this link as its own predecessor, and a request passed down
  // the chain would then call itself without end.
  if (DibLinkInstalled) return;
  DibLinkInstalled = true;
  PrevDibAlloc = ALLOCBITMAP;
  ALLOCBITMAP = &DibAllocLink;
}
