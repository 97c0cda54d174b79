/*
 * Converts between times and byte offsets, and serves reads of any size from sources that produce
 * blocks. Offsets are whole frames multiplied by the frame size, so a position computed from a
 * time never splits a frame. GetData is ReadData plus the move of FPosition, which ReadData itself
 * must leave alone.
 */
#include "media/audio/AudioSource.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

const TAudioFormat DefAudioFormat{44100, {16, SampleFlag(asf_Signed)}, AUDIO_CHANNEL_LAYOUT_STEREO};

int32_t TAudioFormat::GetStep() const { return (SampleType.Bits * ChannelLayout.Count + 7) / 8; }

int64_t TAudioFormat::Position2BytePos(double Ms) const {
  // nearbyint rounds ties to even in the default rounding mode.
  return int64_t(std::nearbyint(double(SampleRate) * Ms / 1000.0)) * GetStep();
}

// At 44100 Hz and 4 bytes a frame, 1766 bytes hold 441 whole frames, which is 10 ms. A format
// without a positive step or rate gives 0 instead of a division by zero.
double TAudioFormat::BytePos2Position(int64_t Bytes) const {
  const int32_t Step = GetStep();
  if (Step <= 0 || SampleRate <= 0) return 0;
  return double((Bytes / Step) * 1000) / double(SampleRate);
}

TAudioChannelLayout AudioChannelLayout(TAudioChannelSet Channels) {
  const TAudioChannelSet Used = Channels & ((1u << AudioChannelCount) - 1);
  return {std::popcount(Used), Channels};
}

TAudioSampleType AudioSampleType(int32_t Bits, TAudioSampleFlags Flags) { return {Bits, Flags}; }

bool IsEqualAudioFormats(const TAudioFormat& A, const TAudioFormat& B) {
  return A.SampleRate == B.SampleRate && A.SampleType.Bits == B.SampleType.Bits &&
         A.SampleType.Flags == B.SampleType.Flags && A.ChannelLayout.Channels == B.ChannelLayout.Channels;
}

TAudioSource::TAudioSource(const TAudioFormat& Format, double Duration, double Position)
    : FFormat(Format), FStep(Format.GetStep()) {
  FPosition = Position2BytePos(Position);
  SetDuration(Duration);
}

void TAudioSource::SetDuration(double Ms) {
  FDuration = Ms;
  FSize = Position2BytePos(Ms);
}

int32_t TAudioSource::GetData(uint8_t* Buffer, int32_t Count) {
  const int32_t R = ReadData(Buffer, Count);
  if (R > 0) FPosition += R;
  return R;
}

// FPosition is moved to the first byte of a block only while NextBlock produces it, and is put
// back at the end. A length of 0 stops this read but lets the next one ask again; a negative
// length stays in FUnread, so NextBlock is not called any more.
int32_t TBlockAudioSource::ReadData(uint8_t* Buffer, int32_t Count) {
  const int64_t Start = FPosition;
  int32_t Remaining = Count;
  int32_t Copied = 0;
  while (Remaining >= 1) {
    if (FUnread > 0) {
      const int32_t N = std::min(Remaining, FUnread);
      std::memcpy(Buffer + Copied, FBlock, size_t(N));
      FBlock += N;
      FUnread -= N;
      Remaining -= N;
      Copied += N;
      if (Remaining == 0) break;
    }
    if (FUnread == 0) {
      FPosition = Start + Copied;
      FUnread = NextBlock(FBlock);
    }
    if (FUnread <= 0) break;
  }
  FPosition = Start;
  return Count - Remaining;
}
