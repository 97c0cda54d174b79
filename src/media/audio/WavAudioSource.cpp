/*
 * Parses a RIFF WAVE header and then hands out the sample bytes in blocks. ReadWavInfo runs
 * ParseWav and yields a TWavInfo for a full match; a TWavAudioSource built from that record seeks
 * to the wanted time, and NextBlock reads on from there. The stream's own position is the read
 * cursor, so nothing else may move it during playback.
 */
#include "media/audio/WavAudioSource.h"

#include <algorithm>
#include <cstring>

#include "files/Stream.h"

namespace {

// B holds four bytes, so Tag may have at most four characters.
bool ReadTag(TStream* S, const char* Tag) {
  uint8_t B[4];
  const int32_t N = int32_t(std::strlen(Tag));
  if (S->ReadBuffer(B, N) != N) return false;
  return std::memcmp(B, Tag, size_t(N)) == 0;
}

bool Read16(TStream* S, uint16_t& V) {
  uint8_t B[2];
  if (S->ReadBuffer(B, 2) != 2) return false;
  // Built byte by byte, low byte first, whatever the host's order: 0x44, 0xAC gives 0xAC44, which
  // is 44100.
  V = uint16_t(B[0] | (B[1] << 8));
  return true;
}

bool Read32(TStream* S, uint32_t& V) {
  uint8_t B[4];
  if (S->ReadBuffer(B, 4) != 4) return false;
  V = uint32_t(B[0]) | (uint32_t(B[1]) << 8) | (uint32_t(B[2]) << 16) | (uint32_t(B[3]) << 24);
  return true;
}

// The walk of ReadWavInfo; false for any rejection.
bool ParseWav(TStream* S, int64_t Start, TWavInfo& Info, int32_t& Tag) {
  const int64_t Size = S->GetSize();
  if (Size <= Start + 36) return false;
  if (!ReadTag(S, "RIFF")) return false;
  S->SetPosition(Start + 16);
  uint32_t FmtSize;
  uint16_t FormatTag, Channels, Bits;
  uint32_t Rate;
  if (!Read32(S, FmtSize) || !Read16(S, FormatTag) || !Read16(S, Channels)) return false;
  if (Channels == 1)
    Info.Format.ChannelLayout = AUDIO_CHANNEL_LAYOUT_MONO;
  else if (Channels == 2)
    Info.Format.ChannelLayout = AUDIO_CHANNEL_LAYOUT_STEREO;
  else
    return false;
  if (!Read32(S, Rate)) return false;
  S->SetPosition(Start + 34);
  if (!Read16(S, Bits)) return false;
  Info.Format.SampleRate = int32_t(Rate);
  Info.Format.SampleType.Bits = Bits;
  // 8-bit WAVE samples are unsigned; every other depth is signed.
  Info.Format.SampleType.Flags = Bits == 8 ? 0 : SampleFlag(asf_Signed);
  // Sizes are unsigned 32-bit values: a walk always moves forwards.
  int64_t Pos = Start + 20 + int64_t(FmtSize);
  while (Pos + 4 < Size) {
    S->SetPosition(Pos);
    uint8_t Id[4];
    if (S->ReadBuffer(Id, 4) != 4) return false;
    uint32_t ChunkSize;
    if (!Read32(S, ChunkSize)) return false;
    if (std::memcmp(Id, "data", 4) == 0) {
      Info.DataOffset = Pos + 8;
      Info.DataSize = int64_t(ChunkSize);
      // A chunk that claims more bytes than the stream holds is rejected, not shortened.
      if (Info.DataOffset + Info.DataSize > Size) return false;
      Tag = FormatTag;
      // Tag 0 (unknown) would read as a failure with the stream moved.
      return Tag != 0;
    }
    Pos += 8 + int64_t(ChunkSize);
  }
  return false;
}

}  // namespace

int32_t ReadWavInfo(TStream* Stream, TWavInfo& Info) {
  if (!Stream) return 0;
  int64_t Start = 0;
  try {
    Start = Stream->GetPosition();
    // Parsing fills a local record, so the caller's Info stays untouched on failure.
    TWavInfo Found;
    int32_t Tag = 0;
    if (ParseWav(Stream, Start, Found, Tag)) {
      Info = Found;
      return Tag;
    }
    Stream->SetPosition(Start);
  } catch (const Exception&) {
    try {
      Stream->SetPosition(Start);
    } catch (const Exception&) {
    }
  }
  return 0;
}

TWavAudioSource::TWavAudioSource(TStream* Stream, const TWavInfo& Info, double Position)
    : TBlockAudioSource(Info.Format, Info.Format.BytePos2Position(Info.DataSize), Position),
      FStream(Stream),
      FDataEnd(Info.DataOffset + Info.DataSize) {
  FStream->SetPosition(Info.DataOffset + Position2BytePos(Position));
  // One second of audio, kept within whole frames of at most 4 MiB for files
  // that declare absurd rates or depths.
  const int64_t Step = std::max(1, FStep);
  // For 4-byte frames at 44100 Hz this is 176400 bytes. The product is 64-bit, so a huge declared
  // rate cannot overflow before the cap applies, and the outer maximum keeps room for one frame
  // even when a frame exceeds 4 MiB.
  const int64_t Second = Step * std::max(1, Info.Format.SampleRate);
  FBuffer.resize(size_t(std::min(Second, std::max(Step, (int64_t(4) << 20) / Step * Step))));
}

void TWavAudioSource::Dispose() {
  TRefObject::Free(FStream);
  FStream = nullptr;
  TBlockAudioSource::Dispose();
}

int32_t TWavAudioSource::NextBlock(uint8_t*& Block) {
  int64_t Left;
  try {
    // The current stream size is asked on each block, so a stream that became shorter than its
    // header declares ends the audio early.
    Left = std::min(FDataEnd, FStream->GetSize()) - FStream->GetPosition();
  } catch (const Exception&) {
    return 0;
  }
  const int32_t N = int32_t(std::min<int64_t>(int64_t(FBuffer.size()), Left));
  if (N < 1) return N;
  int32_t Got;
  try {
    Got = FStream->ReadBuffer(FBuffer.data(), N);
  } catch (const Exception&) {
    return 0;
  }
  if (Got > 0) Block = FBuffer.data();
  return Got;
}
