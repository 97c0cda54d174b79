#pragma once
// The audio model: how a stream of audio is described and the pull interface
// every source implements.
//
// A consumer asks a source for the next so many bytes (`GetData`) and gets at
// most that many; 0 means the end, a negative count a cancelled read. Times are
// milliseconds in doubles; positions and lengths inside a stream are bytes of
// whole interleaved sample frames. A source is used by one thread at a time.
//
// Ownership: a source that wraps another source or a stream owns it and
// releases it when it goes; a function that takes an object over releases it
// itself on failure.

#include <cstdint>

#include "base/RefObject.h"
#include "media/audio/Forward.h"

enum TAudioSampleFlag : uint8_t { asf_Signed, asf_Float, asf_Planar };
// Bit set indexed by TAudioSampleFlag.
using TAudioSampleFlags = uint8_t;
constexpr TAudioSampleFlags SampleFlag(TAudioSampleFlag F) { return TAudioSampleFlags(1u << F); }

enum TAudioChannel : uint8_t {
  ac_FrontL, ac_FrontR, ac_FrontC, ac_Low, ac_BackL, ac_BackR, ac_CenterL, ac_CenterR, ac_BackC,
  ac_SideL, ac_SideR, ac_Top, ac_TopL, ac_TopC, ac_TopR, ac_TopBackL, ac_TopBackC, ac_TopBackR,
  ac_StereoDownL, ac_StereoDownR, ac_WideL, ac_WideR, ac_SurroundL, ac_SurroundR, ac_Low2
};
constexpr int32_t AudioChannelCount = 25;
// Bit n is the channel of ordinal n.
using TAudioChannelSet = uint32_t;
constexpr TAudioChannelSet ChannelBit(TAudioChannel C) { return TAudioChannelSet(1u << C); }

struct TAudioSampleType {
  int32_t Bits = 0;
  TAudioSampleFlags Flags = 0;
};

struct TAudioChannelLayout {
  int32_t Count = 0;
  TAudioChannelSet Channels = 0;
};

struct TAudioFormat {
  int32_t SampleRate = 0;
  TAudioSampleType SampleType;
  TAudioChannelLayout ChannelLayout;

  // Bytes of one interleaved sample frame: (bits x channels + 7) div 8.
  int32_t GetStep() const;
  // round(rate x Ms / 1000) frames (ties to even), in bytes.
  int64_t Position2BytePos(double Ms) const;
  // Whole frames of Bytes (a partial frame is dropped) in ms.
  double BytePos2Position(int64_t Bytes) const;
};

constexpr TAudioChannelLayout AUDIO_CHANNEL_LAYOUT_MONO{1, ChannelBit(ac_FrontC)};
constexpr TAudioChannelLayout AUDIO_CHANNEL_LAYOUT_STEREO{2, ChannelBit(ac_FrontL) | ChannelBit(ac_FrontR)};
// 44100 Hz, 16-bit signed, stereo.
extern const TAudioFormat DefAudioFormat;

// The layout whose count is the number of channels in the set.
TAudioChannelLayout AudioChannelLayout(TAudioChannelSet Channels);
TAudioSampleType AudioSampleType(int32_t Bits, TAudioSampleFlags Flags);
// Rate, bits, flags and channel set equal; the channel count is not compared.
bool IsEqualAudioFormats(const TAudioFormat& A, const TAudioFormat& B);

class TAudioSource : public TRefObject {
public:
  // Sets the format and step, the byte position from Position (ms) and then
  // the duration.
  TAudioSource(const TAudioFormat& Format, double Duration, double Position);

  const TAudioFormat& GetFormat() const { return FFormat; }
  int32_t GetSampleRate() const { return FFormat.SampleRate; }
  int32_t GetStep() const { return FStep; }
  double GetDuration() const { return FDuration; }
  // Stores the duration and recomputes the size from it.
  void SetDuration(double Ms);
  // Byte position of the next byte GetData returns.
  int64_t GetBytePosition() const { return FPosition; }
  // Byte length implied by the duration.
  int64_t GetSize() const { return FSize; }
  // The byte position in ms.
  double GetPosition() const { return BytePos2Position(FPosition); }

  int64_t Position2BytePos(double Ms) const { return FFormat.Position2BytePos(Ms); }
  double BytePos2Position(int64_t Bytes) const { return FFormat.BytePos2Position(Bytes); }

  // Fills Buffer with up to Count bytes of the next audio; returns how many
  // (0 at the end, negative when the read was cancelled). Leaves the position.
  virtual int32_t ReadData(uint8_t* Buffer, int32_t Count) = 0;
  // ReadData, then a positive result moves the position on.
  int32_t GetData(uint8_t* Buffer, int32_t Count);

protected:
  TAudioFormat FFormat;
  double FDuration = 0;
  int32_t FStep = 0;
  int64_t FPosition = 0;
  int64_t FSize = 0;
};

// Base of the sources that produce audio in blocks of their own: ReadData
// copies from the current block and asks NextBlock for the next one.
class TBlockAudioSource : public TAudioSource {
public:
  using TAudioSource::TAudioSource;
  int32_t ReadData(uint8_t* Buffer, int32_t Count) override;

protected:
  // Produces the next block in a buffer the source owns, points Block at it
  // and returns its length (0 when there is no more audio for now; negative
  // ends the source for good). While it runs the position field holds the
  // byte position of the block's first byte.
  virtual int32_t NextBlock(uint8_t*& Block) = 0;

private:
  uint8_t* FBlock = nullptr;
  int32_t FUnread = 0;
};
