#pragma once
// Presents one of the system's streams through the stream interface of the
// ZIP classes. The bridge owns the wrapped stream and releases it when it is
// destroyed.

#include "files/Stream.h"
#include "files/ZipIOStream.h"

class TStreamBridge : public TZipIOStream {
public:
  // Takes over one reference of Stream.
  explicit TStreamBridge(TStream* Stream) : FStream(Stream) {}
  ~TStreamBridge() override;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  // Beginning: Offset; current: position + Offset; end: size + Offset.
  // Returns the wrapped stream's position.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return FStream->GetSize(); }
  void SetSize(int64_t NewSize) override { FStream->SetSize(NewSize); }

  TStream* GetStream() const { return FStream; }

private:
  TStream* FStream;
};
