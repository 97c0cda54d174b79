#pragma once
// Streams that wrap other streams or keep data in a particular way:
//
// - TPartialStream: a window onto a stretch of another stream, moving data in
//   blocks and reporting progress after each one (container items).
// - TCachedReadStream: a read cache mirroring another stream block by block.
// - TCryptStream: a repeating-key XOR cipher aligned to the wrapped stream's
//   positions, so reading and writing are the same transformation.
// - TMemBlockStream: an in-memory stream kept in fixed power-of-two blocks
//   that never moves existing data when it grows.
//
// None of them is synchronised. A window reads and writes at its source's
// current position, so windows sharing one source must set their position
// before each use. Wrappers created with OwnsSource release their source with
// themselves; they pass on whatever their source raises.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/MemoryStream.h"
#include "files/Stream.h"

// Called with the reporting stream; an empty one does nothing.
using TProgressCallBack = std::function<void(TStream* Sender)>;

class TPartialStream : public TStream {
public:
  // The window [Offset, Offset + Size) of Source, positioned at its start.
  // Raises EStreamError "Insufficient Source Size" when the window does not
  // fit in Source (Source is then neither taken over nor released).
  TPartialStream(TStream* Source, int64_t Offset, int64_t Size, bool OwnsSource);

  using TStream::Read;
  using TStream::Write;

  // Block size limited to 256..1048576; no callback means the default
  // (none, 32768 bytes).
  void SetProgressCallback(TProgressCallBack Callback, int32_t BlockSize);
  // Hands Source back and forgets it with its ownership; the window is then
  // unusable and its release leaves Source alive.
  TStream* ReleaseSource();

  // The source's position minus the window's offset; not range checked.
  int64_t GetPosition() override;
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return FSize; }
  // Raises EStreamError "Stream Cannot be resized".
  void SetSize(int64_t S) override;
  // Never past the window's end: reads deliver fewer bytes, writes take fewer.
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  // Copies from From into the window at its position, in blocks, up to the
  // window's end; a short write raises EStreamWriteError.
  int64_t Copy(TStream* From, int64_t Count) override;

  TStream* GetSource() const { return FSource; }
  int64_t GetOffset() const { return FOffset; }
  int32_t GetBlockSize() const { return FBlockSize; }

protected:
  void Dispose() override;

private:
  void Progress();
  // Moves up to Count bytes from the window position in pieces of at most
  // BlockSize, never past the window's end, reporting progress after each;
  // Step moves one piece (Want bytes after the Done already moved) and
  // returns its count. Stops when a piece moves nothing.
  int32_t Transfer(int32_t Count, const std::function<int32_t(int32_t Done, int32_t Want)>& Step);
  TStream* FSource;
  bool FOwnsSource;
  int64_t FOffset;
  int64_t FSize;
  TProgressCallBack FOnProgress;
  int32_t FBlockSize = 32768;
  TByteArray FBuffer;
};

// Reads Source through a mirror in memory that is loaded block by block as
// reads touch it; each block is read from Source at most once. Size and
// SetSize are Source's; Write, Copy and Clear act on the mirror only.
class TCachedReadStream : public TMemoryStream {
public:
  // A block size below 65 becomes 64.
  TCachedReadStream(TStream* Source, bool OwnsSource, int32_t BlockSize);

  using TStream::Read;
  using TStream::Write;

  int64_t GetSize() override;
  void SetSize(int64_t S) override;
  // Beyond Source's size the position becomes that size.
  void SetPosition(int64_t P) override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  // Empties the mirror and forgets what was loaded.
  void Clear() override;

  // The mirror's length so far (0 before the first use).
  int32_t GetSpace() const { return FSpace; }

protected:
  void Dispose() override;

private:
  void UpdateSpace(int64_t N);
  TStream* FSource;
  bool FOwnsSource;
  int32_t FBlockSize;
  int32_t FSpace = 0;
  std::vector<int32_t> FBlockFill;  // bytes loaded from the start of each block
};

// The byte at position p of Source is the plain byte XOR Key[p mod length].
// Position and size are Source's.
class TCryptStream : public TStream {
public:
  // Raises EStreamError for an empty key.
  TCryptStream(TStream* Source, bool OwnsSource, const std::string& Key);

  using TStream::Read;
  using TStream::Write;

  int64_t GetPosition() override { return FSource->GetPosition(); }
  void SetPosition(int64_t P) override { FSource->SetPosition(P); }
  int64_t GetSize() override { return FSource->GetSize(); }
  void SetSize(int64_t S) override { FSource->SetSize(S); }
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  // The caller's buffer is left unchanged.
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

protected:
  void Dispose() override;

private:
  void Apply(uint8_t* Data, int32_t Count, int64_t Pos) const;
  TStream* FSource;
  bool FOwnsSource;
  std::string FKey;
};

// Blocks are allocated on first write only: a stream made long by SetSize
// takes no memory until written, and reads there give zeros.
class TMemBlockStream : public TStream {
public:
  explicit TMemBlockStream(int32_t BlockSize);

  using TStream::Read;
  using TStream::Write;

  // Limited to 256..1048576; a different value clears the stream and the
  // block size becomes the next power of two.
  void SetBlockSize(int32_t N);
  void SetProgressCallback(TProgressCallBack Callback) { FOnProgress = std::move(Callback); }

  int64_t GetPosition() override { return FPosition; }
  // Limited to 0..Size.
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t S) override;
  void Clear() override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

  int32_t GetBlockSize() const { return FBlockSize; }
  int32_t GetBlocksCount() const { return FBlocksCount; }
  // Whether block I holds memory.
  bool IsBlockAllocated(int32_t I) const;

protected:
  void Dispose() override;

private:
  void SetBlocksCount(int32_t N);
  void Progress();
  int32_t FBlockSize = 0;
  int32_t FBlockMask = 0;
  int32_t FBlockShift = 0;
  int32_t FSize = 0;
  int32_t FPosition = 0;
  std::vector<TByteArray> FBlocks;  // length = capacity
  int32_t FBlocksCount = 0;
  TProgressCallBack FOnProgress;
};
