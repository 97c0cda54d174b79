#include "media/encode/RenderPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/BasicTypes.h"
#include "base/Monitor.h"
#include "files/Log.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

namespace {

constexpr int32_t AbortedOffset = 0;
constexpr int32_t SeekOffset = 1;
constexpr int32_t SlotOffset = 5;
constexpr int32_t FreeSlot = -1, LentSlot = -2;
constexpr size_t SlotAlignment = 64;

// Bytes in memory of a packed pixel: Cr, Cb, Y.
constexpr int32_t CrByte = 0, CbByte = 1, YByte = 2;
constexpr uint8_t BlackChroma = 128;

// Packed picture wrapping one slot's writing.
class TPackedWriter : public TSlotWriter {
public:
  TPackedWriter(TSysBitmap* B, const TRect& R) : Bitmap(B), Dest(R) {}
  void WriteSlot(const TPlanarPicture& Slot) override { PackedYCbCrToPlanes(Bitmap, Dest, Slot); }
  TSysBitmap* Bitmap;
  TRect Dest;
};

}  // namespace

void PackedYCbCrToPlanes(TSysBitmap* Packed, const TRect& DestRect, const TPlanarPicture& Out) {
  const int32_t Bits = Packed ? Packed->PixelFormat->BitsPerPixel : 0;
  if (Bits != 24 && Bits != 32) return;
  const int32_t N = Bits / 8;  // bytes a pixel
  // The part of the slot the picture covers, and where it starts in Packed.
  const int32_t L = std::max(DestRect.Left, 0), T = std::max(DestRect.Top, 0);
  const int32_t R = std::min({DestRect.Right, Out.Width, DestRect.Left + Packed->Width});
  const int32_t B = std::min({DestRect.Bottom, Out.Height, DestRect.Top + Packed->Height});
  if (R <= L || B <= T) return;
  const int32_t DX = DestRect.Left, DY = DestRect.Top;
  // Source row of slot row Y, and the source byte of slot column X.
  auto Row = [&](int32_t Y) -> const uint8_t* { return Packed->Pixels8(Y - DY); };
  for (int32_t Y = T; Y < B; ++Y) {
    const uint8_t* S = Row(Y) + ptrdiff_t(L - DX) * N + YByte;
    uint8_t* D = Out.Plane[0] + ptrdiff_t(Y) * Out.Stride[0] + L;
    for (int32_t X = L; X < R; ++X, S += N) *D++ = *S;
  }
  // Chroma blocks whose left column lies inside [L, R) and that meet [T, B).
  const int32_t BX0 = (L + 1) / 2, BX1 = (R + 1) / 2;
  const ptrdiff_t First = ptrdiff_t(BX0 * 2 - DX) * N;
  for (int32_t BY = T / 2; BY * 2 < B; ++BY) {
    const int32_t Y0 = BY * 2, Y1 = Y0 + 1;
    const uint8_t* S0 = Y0 >= T ? Row(Y0) + First : nullptr;
    const uint8_t* S1 = Y1 < B ? Row(Y1) + First : nullptr;
    uint8_t* Cb = Out.Plane[1] + ptrdiff_t(BY) * Out.Stride[1];
    uint8_t* Cr = Out.Plane[2] + ptrdiff_t(BY) * Out.Stride[2];
    if (S0 && S1) {
      for (int32_t BX = BX0; BX < BX1; ++BX, S0 += 2 * N, S1 += 2 * N) {
        Cb[BX] = ChromaOfBlock(S0[CbByte], S1[CbByte]);
        Cr[BX] = ChromaOfBlock(S0[CrByte], S1[CrByte]);
      }
    } else {
      const uint8_t* S = S0 ? S0 : S1;
      for (int32_t BX = BX0; BX < BX1; ++BX, S += 2 * N) {
        Cb[BX] = ChromaOfBlock(S0 ? S[CbByte] : BlackChroma, S1 ? S[CbByte] : BlackChroma);
        Cr[BX] = ChromaOfBlock(S0 ? S[CrByte] : BlackChroma, S1 ? S[CrByte] : BlackChroma);
      }
    }
  }
}

TPlanarPicture PlanarPictureOver(uint8_t* Mem, const TSize& Size) {
  TPlanarPicture P;
  P.Width = std::max(Size.cx, 0);
  P.Height = std::max(Size.cy, 0);
  P.Plane[0] = Mem;
  P.Stride[0] = P.Width;
  P.Plane[1] = Mem + ptrdiff_t(P.Width) * P.Height;
  P.Stride[1] = P.Stride[2] = P.ChromaWidth();
  P.Plane[2] = P.Plane[1] + ptrdiff_t(P.ChromaWidth()) * P.ChromaHeight();
  return P;
}

void TurnPlane(const uint8_t* Src, int32_t SrcStride, int32_t W, int32_t H, uint8_t* Dst, int32_t DstStride,
               int32_t DstW, int32_t DstH, int32_t Turn) {
  const bool Quarter = Turn == 90 || Turn == 270;
  const int32_t OutW = std::min(Quarter ? H : W, DstW), OutH = std::min(Quarter ? W : H, DstH);
  for (int32_t Y = 0; Y < OutH; ++Y) {
    uint8_t* D = Dst + ptrdiff_t(Y) * DstStride;
    if (Turn == 90) {
      // Destination (X, Y) is source (Y, H - 1 - X).
      const uint8_t* S = Src + ptrdiff_t(H - 1) * SrcStride + Y;
      for (int32_t X = 0; X < OutW; ++X) D[X] = S[-ptrdiff_t(X) * SrcStride];
    } else if (Turn == 270) {
      // Destination (X, Y) is source (W - 1 - Y, X).
      const uint8_t* S = Src + (W - 1 - Y);
      for (int32_t X = 0; X < OutW; ++X) D[X] = S[ptrdiff_t(X) * SrcStride];
    } else {
      // Destination (X, Y) is source (W - 1 - X, H - 1 - Y).
      const uint8_t* S = Src + ptrdiff_t(H - 1 - Y) * SrcStride + (W - 1);
      for (int32_t X = 0; X < OutW; ++X) D[X] = S[-X];
    }
  }
}

void TurnPicture(const TPlanarPicture& Src, const TPlanarPicture& Dst, int32_t Turn) {
  TurnPlane(Src.Plane[0], Src.Stride[0], Src.Width, Src.Height, Dst.Plane[0], Dst.Stride[0], Dst.Width, Dst.Height,
            Turn);
  for (int I = 1; I <= 2; ++I)
    TurnPlane(Src.Plane[I], Src.Stride[I], Src.ChromaWidth(), Src.ChromaHeight(), Dst.Plane[I], Dst.Stride[I],
              Dst.ChromaWidth(), Dst.ChromaHeight(), Turn);
}

TRenderPool::TRenderPool(const TSize& Size, int32_t Count, bool Init) : FSize(Size), FRequested(Count), FInit(Init) {}

int32_t TRenderPool::SlotBytes(const TSize& Size) {
  const int32_t W = std::max(Size.cx, 0), H = std::max(Size.cy, 0);
  return W * H + 2 * ((W + 1) / 2) * ((H + 1) / 2);
}

int32_t TRenderPool::Word(int32_t Offset) const {
  int32_t V = 0;
  std::memcpy(&V, FMem + Offset, 4);
  return V;
}

void TRenderPool::SetWord(int32_t Offset, int32_t Value) { std::memcpy(FMem + Offset, &Value, 4); }

void TRenderPool::Setup() {
  FSlotCount = FRequested < 3 ? FRequested : 3;
  if (FSlotCount < 2) FSlotCount = 1;
  const int32_t W = std::max(FSize.cx, 0), H = std::max(FSize.cy, 0);
  const int32_t Bytes = SlotBytes(FSize);
  FMemSize = FSlotCount * Bytes + RenderPoolHeaderSize;
  FMem = InitMem(FMemSize);
  if (!FMem) {
    FSlotCount = 0;
    FMemSize = 0;
    return;
  }
  if (FInit) std::memset(FMem, 0, RenderPoolHeaderSize);
  for (int32_t S = 0; S < FSlotCount; ++S) {
    TPlanarPicture& P = FSlots[S];
    P = PlanarPictureOver(FMem + RenderPoolHeaderSize + ptrdiff_t(S) * Bytes, FSize);
    if (FInit) {
      std::memset(P.Plane[0], 16, size_t(W) * size_t(H));
      std::memset(P.Plane[1], BlackChroma, 2 * size_t(P.ChromaWidth()) * size_t(P.ChromaHeight()));
      SetWord(SlotOffset + 4 * S, -1);
    }
  }
  if (FInit) SetWord(SeekOffset, -1);
}

bool TRenderPool::Put(TSysBitmap* Bitmap, const TRect& DestRect) {
  TPackedWriter Writer(Bitmap, DestRect);
  return Put(Writer);
}

bool TRenderPool::Put(TSlotWriter& Writer) {
  if (!FMem || FSlotCount == 0) return false;
  const int32_t Number = FPutIdx;
  int32_t Slot = -1;
  Lock();
  for (;;) {
    if (FMem[AbortedOffset]) {
      Unlock();
      return false;
    }
    const int32_t Request = Word(SeekOffset);
    if (Request != -1) {
      FPutIdx = Request;
      if (Log) Log->Str(u"Seek found " + IntToStr(FPutIdx));
      SetWord(SeekOffset, -1);
      // Lent slots stay with the consumer.
      for (int32_t S = 0; S < FSlotCount; ++S)
        if (Word(SlotOffset + 4 * S) != LentSlot) SetWord(SlotOffset + 4 * S, FreeSlot);
      // A seek to the very frame being stored keeps it, in a slot freed
      // just now.
      if (Request != Number) break;
    }
    for (int32_t S = 0; S < FSlotCount && Slot < 0; ++S)
      if (Word(SlotOffset + 4 * S) == -1) Slot = S;
    if (Slot >= 0) break;
    Await();
  }
  Unlock();
  if (FPutIdx != Number) {
    if (Log) Log->Str(u"Skip frame " + IntToStr(Number));
    return true;
  }
  Writer.WriteSlot(FSlots[Slot]);
  Lock();
  SetWord(SlotOffset + 4 * Slot, Number);
  Unlock();
  ++FPutIdx;
  return true;
}

bool TRenderPool::Get(int32_t Index, TSlotReader& Reader) {
  if (!FMem || FSlotCount == 0) return false;
  if (FGetIdx != Index) Seek(Index);
  int32_t Slot = -1;
  Lock();
  for (;;) {
    if (FMem[AbortedOffset]) {
      Unlock();
      return false;
    }
    for (int32_t S = 0; S < FSlotCount && Slot < 0; ++S)
      if (Word(SlotOffset + 4 * S) == Index) Slot = S;
    if (Slot >= 0) break;
    Await();
  }
  // Marked lent before the reader sees it: a reader may hand it back at
  // once, from another thread.
  const bool Lendable = FLent + 1 < FSlotCount;
  if (Lendable) {
    SetWord(SlotOffset + 4 * Slot, LentSlot);
    ++FLent;
  }
  Unlock();
  if (Lendable && Reader.BorrowSlot(*this, Slot, FSlots[Slot])) {
    ++FGetIdx;
    return true;
  }
  if (Lendable) {
    Lock();
    SetWord(SlotOffset + 4 * Slot, Index);
    --FLent;
    Unlock();
  }
  Reader.ReadSlot(FSlots[Slot]);
  Lock();
  SetWord(SlotOffset + 4 * Slot, FreeSlot);
  Unlock();
  ++FGetIdx;
  return true;
}

void TRenderPool::ReturnSlot(int32_t Number) {
  if (!FMem || Number < 0 || Number >= FSlotCount) return;
  Lock();
  if (Word(SlotOffset + 4 * Number) == LentSlot) {
    SetWord(SlotOffset + 4 * Number, FreeSlot);
    --FLent;
  }
  Unlock();
}

int32_t TRenderPool::GetLentCount() {
  Lock();
  const int32_t N = FLent;
  Unlock();
  return N;
}

bool TSlotReader::BorrowSlot(TRenderPool&, int32_t, const TPlanarPicture&) { return false; }

void TRenderPool::Seek(int32_t Index) {
  if (FGetIdx == Index || !FMem) return;
  Lock();
  SetWord(SeekOffset, Index);
  if (Log) Log->Str(u"seek idx " + IntToStr(Index));
  Unlock();
  FGetIdx = Index;
}

bool TRenderPool::SetPutIdx(int32_t& Index) {
  const bool Same = FPutIdx == Index;
  Index = FPutIdx;
  return Same;
}

void TRenderPool::Abort() {
  if (!FMem) return;
  Lock();
  FMem[AbortedOffset] = 1;
  Unlock();
}

bool TRenderPool::GetAborted() {
  if (!FMem) return true;
  Lock();
  const bool A = FMem[AbortedOffset] != 0;
  Unlock();
  return A;
}

TThreadRenderPool::TThreadRenderPool(const TSize& Size, int32_t Count) : TRenderPool(Size, Count, true) {
  FMonitor = new TMonitor();
  Setup();
}

void TThreadRenderPool::Lock() { FMonitor->Lock(); }
void TThreadRenderPool::Unlock() { FMonitor->Unlock(); }
void TThreadRenderPool::Await() { FMonitor->Await(); }

uint8_t* TThreadRenderPool::InitMem(int32_t Size) {
  // The header's bytes end where an aligned run begins; the slots follow it.
  const size_t Lead = SlotAlignment - RenderPoolHeaderSize;
  const size_t Bytes = (Lead + size_t(Size) + SlotAlignment + SlotAlignment - 1) / SlotAlignment * SlotAlignment;
  FBlock = std::aligned_alloc(SlotAlignment, Bytes);
  return FBlock ? static_cast<uint8_t*>(FBlock) + Lead : nullptr;
}

void TThreadRenderPool::Dispose() {
  std::free(std::exchange(FBlock, nullptr));
  if (FMonitor) FMonitor->Free();
  FMonitor = nullptr;
  TRenderPool::Dispose();
}
