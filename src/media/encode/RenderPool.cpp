#include "media/encode/RenderPool.h"

#include <cstdlib>
#include <cstring>

#include "base/BasicTypes.h"
#include "base/Monitor.h"
#include "files/Log.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

namespace {

constexpr int32_t AbortedOffset = 0;
constexpr int32_t SeekOffset = 1;
constexpr int32_t SlotOffset = 5;

int32_t StrideOf(int32_t Width) { return ((Width * 3 - 1) / 4 + 1) * 4; }

}  // namespace

TRenderPool::TRenderPool(const TSize& Size, int32_t Count, bool Init) : FSize(Size), FRequested(Count), FInit(Init) {}

int32_t TRenderPool::Word(int32_t Offset) const {
  int32_t V = 0;
  std::memcpy(&V, FMem + Offset, 4);
  return V;
}

void TRenderPool::SetWord(int32_t Offset, int32_t Value) { std::memcpy(FMem + Offset, &Value, 4); }

void TRenderPool::Setup() {
  FSlotCount = FRequested < 3 ? FRequested : 3;
  if (FSlotCount < 2) FSlotCount = 1;
  const int32_t W = FSize.cx > 0 ? FSize.cx : 0, H = FSize.cy > 0 ? FSize.cy : 0;
  const int32_t Stride = W > 0 ? StrideOf(W) : 0;
  FMemSize = FSlotCount * Stride * H + RenderPoolHeaderSize;
  FMem = InitMem(FMemSize);
  if (!FMem) {
    FSlotCount = 0;
    FMemSize = 0;
    return;
  }
  if (FInit) std::memset(FMem, 0, RenderPoolHeaderSize);
  for (int32_t S = 0; S < FSlotCount; ++S) {
    TScanLines Rows(static_cast<size_t>(H));
    uint8_t* Base = FMem + RenderPoolHeaderSize + ptrdiff_t(S) * Stride * H;
    for (int32_t Y = 0; Y < H; ++Y) Rows[size_t(Y)] = Base + ptrdiff_t(Y) * Stride;
    FSlots[S] = new TSysBitmap(TSize{W, H}, PF_BGR8, std::move(Rows), Stride);
    TFColorA Fill;
    Fill.A = 255;
    if (FInit) {
      Fill.R = 16;
      Fill.G = 128;
      Fill.B = 128;
    }
    FSlots[S]->FillRect(Rect(0, 0, W, H), Fill);
    if (FInit) SetWord(SlotOffset + 4 * S, -1);
  }
  if (FInit) SetWord(SeekOffset, -1);
}

bool TRenderPool::Put(TBitmap* Bitmap, const TRect& DestRect) {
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
      for (int32_t S = 0; S < FSlotCount; ++S) SetWord(SlotOffset + 4 * S, -1);
      // A seek to the very frame being stored keeps it, in the first slot
      // (all slots are free now).
      if (Request == Number) Slot = 0;
      break;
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
  FSlots[Slot]->AssignPixels(DestRect, Bitmap, TPoint{0, 0});
  Lock();
  SetWord(SlotOffset + 4 * Slot, Number);
  Unlock();
  ++FPutIdx;
  return true;
}

bool TRenderPool::Get(int32_t Index, TSysBitmap* Bitmap) {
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
  Unlock();
  Bitmap->Assign(FSlots[Slot]);
  Lock();
  SetWord(SlotOffset + 4 * Slot, -1);
  Unlock();
  ++FGetIdx;
  return true;
}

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

void TRenderPool::Dispose() {
  for (TSysBitmap*& S : FSlots) {
    if (S) S->Free();
    S = nullptr;
  }
  TRefObject::Dispose();
}

TThreadRenderPool::TThreadRenderPool(const TSize& Size, int32_t Count) : TRenderPool(Size, Count, true) {
  FMonitor = new TMonitor();
  Setup();
}

void TThreadRenderPool::Lock() { FMonitor->Lock(); }
void TThreadRenderPool::Unlock() { FMonitor->Unlock(); }
void TThreadRenderPool::Await() { FMonitor->Await(); }

uint8_t* TThreadRenderPool::InitMem(int32_t Size) { return static_cast<uint8_t*>(std::calloc(size_t(Size), 1)); }

void TThreadRenderPool::Dispose() {
  TRenderPool::Dispose();
  std::free(const_cast<uint8_t*>(GetMem()));
  if (FMonitor) FMonitor->Free();
  FMonitor = nullptr;
}
