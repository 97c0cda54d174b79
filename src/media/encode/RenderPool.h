#pragma once
// The picture slots between the render thread (producer) and the encoder
// thread (consumer): up to three frame-sized 24-bit slots, each tagged with
// the number of the frame it holds. The producer blocks while no slot is
// free, the consumer until the frame it asks for is stored. A consumer that
// asks for a frame out of sequence (a seek) makes the producer drop what it
// holds and continue from that frame. Abort releases both sides for good.
//
// Header and pixels live in one block laid out byte by byte (aborted flag,
// seek request, three slot numbers, then the slots' rows), so the block could
// sit in memory shared between processes; TRenderPool leaves locking and
// allocation to its descendants, TThreadRenderPool serves two threads of one
// process. Header words are touched only under the lock; pixels are copied
// outside it (a slot is written only while free and unnumbered, read only
// while numbered).

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class TBitmap;
class TSysBitmap;
class TMonitor;

inline constexpr int32_t RenderPoolHeaderSize = 17;

class TRenderPool : public TRefObject {
public:
  // Count slots (at most 3; below 2 gives 1) of Size. With Init the header
  // is set up and the slots are filled with limited-range black in Y, Cb, Cr
  // order (red 16, green 128, blue 128); call Setup after construction.
  TRenderPool(const TSize& Size, int32_t Count, bool Init);

  // Producer: stores Bitmap (into DestRect of the slot) as the next frame.
  // False once aborted. A pending seek drops the frame (true).
  [[nodiscard]] bool Put(TBitmap* Bitmap, const TRect& DestRect);
  // Consumer: copies frame Index into Bitmap (converting its format); asks
  // for a seek first when Index is not the next expected frame.
  [[nodiscard]] bool Get(int32_t Index, TSysBitmap* Bitmap);
  void Seek(int32_t Index);
  // Producer: true when the put index equals Index; Index becomes it.
  bool SetPutIdx(int32_t& Index);
  void Abort();
  bool GetAborted();
  int32_t GetSlotCount() const { return FSlotCount; }
  int32_t GetMemSize() const { return FMemSize; }
  const uint8_t* GetMem() const { return FMem; }

protected:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void Await() = 0;
  virtual uint8_t* InitMem(int32_t Size) = 0;
  // Allocates the block and builds the slots (InitMem is virtual, so it
  // cannot run in the base constructor).
  void Setup();
  void Dispose() override;

private:
  TSize FSize;
  int32_t FRequested;
  bool FInit;
  uint8_t* FMem = nullptr;
  int32_t FMemSize = 0;
  int32_t FSlotCount = 0;
  TSysBitmap* FSlots[3] = {};
  int32_t FPutIdx = 0;
  int32_t FGetIdx = 0;

  int32_t Word(int32_t Offset) const;
  void SetWord(int32_t Offset, int32_t Value);
};

class TThreadRenderPool : public TRenderPool {
public:
  TThreadRenderPool(const TSize& Size, int32_t Count);

protected:
  void Lock() override;
  void Unlock() override;
  void Await() override;
  uint8_t* InitMem(int32_t Size) override;
  void Dispose() override;

private:
  TMonitor* FMonitor = nullptr;
};
