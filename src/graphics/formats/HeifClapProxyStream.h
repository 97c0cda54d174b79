#pragma once
// A stream over a HEIC/HEIF file that hides its clean-aperture ("clap")
// item properties: every "clap" type field reads as "clA0", so a decoder
// sees the picture uncropped. Everything else passes straight to the
// wrapped stream. AVIF files are never changed.

#include <cstdint>
#include <vector>

#include "files/Stream.h"

inline constexpr char HeifClapReplacement[4] = {'c', 'l', 'A', '0'};

class THeifClapProxyStream : public TStream {
public:
  // Finds the "clap" boxes of a ".heic"/".heif" FileName once, here.
  THeifClapProxyStream(TStream* ASource, const String& FileName, bool AOwnsSource);

  TStream* Source = nullptr;
  bool OwnsSource = false;
  std::vector<int64_t> ClapOffsets;  // positions of the type fields

  int32_t ClapCount() const { return int32_t(ClapOffsets.size()); }

  using TStream::Read;
  using TStream::Write;
  int64_t GetPosition() override { return Source->GetPosition(); }
  void SetPosition(int64_t P) override { Source->SetPosition(P); }
  int64_t GetSize() override { return Source->GetSize(); }
  void SetSize(int64_t S) override { Source->SetSize(S); }
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    return Source->Write(Buffer, Offset, Count);
  }

protected:
  void Dispose() override;
};

// nil for a nil stream, else a new wrapper.
THeifClapProxyStream* WrapStreamWithClapProxy(TStream* Stream, const String& FileName, bool OwnsSource);
