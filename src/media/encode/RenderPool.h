#pragma once
// The picture slots between the render thread (producer) and the encoder
// thread (consumer): up to three frame-sized slots, each tagged with the
// number of the frame it holds. A slot is the encoder's own picture layout,
// planar 8-bit Y'CbCr 4:2:0: the Y plane (Width x Height), then Cb and Cr
// ((Width + 1) div 2 x (Height + 1) div 2 each), rows tightly packed. The
// producer writes a slot once (a decoded picture scaled straight into it, or
// a rendered picture converted into it) and the encoder reads it without
// converting again.
//
// The producer blocks while no slot is free, the consumer until the frame it
// asks for is stored. A consumer that asks for a frame out of sequence (a
// seek) makes the producer drop what it holds and continue from that frame.
// Abort releases both sides for good.
//
// A consumer may borrow a slot instead of reading it (TSlotReader::
// BorrowSlot): the picture then stays in place past Get (an encoder sends it
// as it stands, without a copy) and the slot is written again only after
// ReturnSlot. A slot is lent only while another one stays for the producer,
// so a consumer that keeps its loans for long (a codec holding pictures)
// slows the pool down but never stops it.
//
// Header and pixels live in one block laid out byte by byte (aborted flag,
// seek request, three slot numbers, then the slots' planes), so the block
// could sit in memory shared between processes; TRenderPool leaves locking
// and allocation to its descendants, TThreadRenderPool serves two threads of
// one process. Header words are touched only under the lock; pixels are
// written and read outside it (a slot is written only while free and
// unnumbered, read only while numbered or lent). A slot's number is -1 while
// free, -2 while lent.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class TSysBitmap;
class TMonitor;

inline constexpr int32_t RenderPoolHeaderSize = 17;

// Three 8-bit planes of a 4:2:0 picture: Y, Cb, Cr.
struct TPlanarPicture {
  uint8_t* Plane[3] = {};
  int32_t Stride[3] = {};
  int32_t Width = 0;  // of the luma plane; chroma planes are (Width + 1) div 2 wide
  int32_t Height = 0;
  int32_t ChromaWidth() const { return (Width + 1) / 2; }
  int32_t ChromaHeight() const { return (Height + 1) / 2; }
};

// The slot layout over one block of TRenderPool::SlotBytes(Size) bytes.
TPlanarPicture PlanarPictureOver(uint8_t* Mem, const TSize& Size);

// A W x H plane turned clockwise by Turn degrees (90, 180 or 270) into Dst
// (H x W for a quarter turn, W x H for a half one), writing at most
// DstW x DstH samples of it.
void TurnPlane(const uint8_t* Src, int32_t SrcStride, int32_t W, int32_t H, uint8_t* Dst, int32_t DstStride,
               int32_t DstW, int32_t DstH, int32_t Turn);
// Src turned clockwise by Turn degrees (90, 180 or 270) into Dst, whose size
// is Src's turned: every plane on its own grid, chroma sample for chroma
// sample, as the video programs turn a picture.
void TurnPicture(const TPlanarPicture& Src, const TPlanarPicture& Dst, int32_t Turn);

// Writes the picture of one frame into a free slot (producer side).
class TSlotWriter {
public:
  virtual ~TSlotWriter() = default;
  virtual void WriteSlot(const TPlanarPicture& Slot) = 0;
};

class TRenderPool;

// Reads the picture of one frame out of its slot (consumer side).
class TSlotReader {
public:
  virtual ~TSlotReader() = default;
  virtual void ReadSlot(const TPlanarPicture& Slot) = 0;
  // Offered first when the pool can lend slot number Number (another slot
  // stays for the producer): true when the reader keeps the picture past
  // Get and hands the slot back with Pool.ReturnSlot(Number) once done with
  // it (from any thread; the reader keeps a reference on the pool until
  // then); ReadSlot is not called then. The default declines.
  virtual bool BorrowSlot(TRenderPool& Pool, int32_t Number, const TPlanarPicture& Slot);
};

// The chroma sample of a 2 x 2 block, sited where 4:2:0 readers place it: on
// the block's left (even) column, halfway between its two rows. It is the
// rounded average of that column's two pixels. The video programs filter
// left-sited chroma up to every pixel so that the even column holds the
// sample itself, so a frame drawn one to one gives its chroma back; a block's
// average would move colour edges half a pixel.
inline uint8_t ChromaOfBlock(uint8_t Top, uint8_t Bottom) { return uint8_t((Top + Bottom + 1) >> 1); }

// Converts a 24- or 32-bit packed Y'CbCr picture (bytes in memory Cr, Cb, Y
// and a fourth left alone: Y in red, Cb in green, Cr in blue), whose top-left RectWidth x RectHeight of
// DestRect is the picture, into DestRect of Out (clipped to it): luma as it
// stands, each 2 x 2 block's chroma by `ChromaOfBlock` of its left column.
// A block that the rectangle only partly covers (odd placement or size) sees
// black chroma (128) in the row outside it, as the black around the picture
// is; a block whose left column lies outside keeps the chroma it has. One
// pass; no allocation.
void PackedYCbCrToPlanes(TSysBitmap* Packed, const TRect& DestRect, const TPlanarPicture& Out);

class TRenderPool : public TRefObject {
public:
  // Count slots (at most 3; below 2 gives 1) of Size. With Init the header
  // is set up and the slots are filled with limited-range black (Y 16,
  // Cb 128, Cr 128); call Setup after construction.
  TRenderPool(const TSize& Size, int32_t Count, bool Init);

  // Producer: stores the next frame, which Writer writes into a free slot.
  // False once aborted. A pending seek drops the frame (true, Writer not
  // called).
  [[nodiscard]] bool Put(TSlotWriter& Writer);
  // Producer: stores Bitmap, a 24- or 32-bit packed Y'CbCr picture, converted into
  // DestRect of the slot (`PackedYCbCrToPlanes`); the rest of the slot keeps
  // its black.
  [[nodiscard]] bool Put(TSysBitmap* Bitmap, const TRect& DestRect);
  // Consumer: hands frame Index to Reader, then frees its slot (unless the
  // reader borrowed it); asks for a seek first when Index is not the next
  // expected frame.
  [[nodiscard]] bool Get(int32_t Index, TSlotReader& Reader);
  // Consumer (any thread): a borrowed slot is free again. A number that is
  // not lent is ignored.
  void ReturnSlot(int32_t Number);
  // Slots lent and not yet returned.
  int32_t GetLentCount();
  void Seek(int32_t Index);
  // Producer: true when the put index equals Index; Index becomes it.
  bool SetPutIdx(int32_t& Index);
  void Abort();
  bool GetAborted();
  int32_t GetSlotCount() const { return FSlotCount; }
  int32_t GetMemSize() const { return FMemSize; }
  const uint8_t* GetMem() const { return FMem; }
  const TSize& GetSize() const { return FSize; }
  // Bytes of one slot: the three planes.
  static int32_t SlotBytes(const TSize& Size);

protected:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void Await() = 0;
  virtual uint8_t* InitMem(int32_t Size) = 0;
  // Allocates the block and builds the slots (InitMem is virtual, so it
  // cannot run in the base constructor).
  void Setup();

private:
  TSize FSize;
  int32_t FRequested;
  bool FInit;
  uint8_t* FMem = nullptr;
  int32_t FMemSize = 0;
  int32_t FSlotCount = 0;
  TPlanarPicture FSlots[3];
  int32_t FPutIdx = 0;
  int32_t FGetIdx = 0;
  int32_t FLent = 0;  // under the lock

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
  // The block, placed so that the slots start on a 64-byte boundary (the
  // alignment the encoders want of a picture they are lent) and followed by
  // 64 bytes no slot uses (vector reads past a plane's end stay inside).
  uint8_t* InitMem(int32_t Size) override;
  void Dispose() override;

private:
  TMonitor* FMonitor = nullptr;
  void* FBlock = nullptr;  // the allocation InitMem's block lies in
};
