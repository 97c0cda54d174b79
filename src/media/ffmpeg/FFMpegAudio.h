#pragma once
// The audio decoder of one file given as a program TStream.
//
// Each DecodeAudio decodes the next packet of the selected stream and
// converts every frame it gives with swresample into one output format:
// 44100 Hz, 2 channels, signed 16-bit interleaved (the Output... settings),
// unless Open is asked to keep the source's rate (and mono). The samples of a
// call lie in a buffer the object owns (WaveInfo.Data), valid until the next
// DecodeAudio, Seek or CloseFile. One thread at a time uses an object.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "media/ffmpeg/FFAVStream.h"

// The output format of new decoders (FFmpeg sample format numbers).
extern int32_t OutputAudioChannels;    // 2
extern int32_t OutputAudioSampleRate;  // 44100
extern int32_t OutputAudioSampleFormat;  // 1, signed 16-bit interleaved

// The facts of one audio stream.
struct TAudioStreamInfo {
  String Language;
  String CodecName;
  int64_t StartTime = -1;  // in the stream's time base
  int64_t StartTimeUs = -1;
  int64_t Duration = -1;
  int64_t DurationUs = -1;
  int32_t BitRate = -1;
  int32_t Channels = -1;
  int32_t SampleRate = -1;
  int32_t SampleFormat = -1;
};

// The output format and the last decoded block.
struct TWaveInfo {
  int32_t Channels = 0;
  int32_t SampleRate = 0;
  int32_t SampleFormat = -1;
  int32_t BytesPerSample = 0;
  int32_t BytesPerSecond = 0;
  int64_t Pts;  // microseconds from the stream start
  int64_t PacketDts;
  int64_t PacketPts;
  int32_t PacketStreamIndex = -1;
  bool Valid = false;
  const uint8_t* Data = nullptr;
  int32_t DataSize = 0;
  int64_t DataDuration;  // microseconds
  // The first block of a later part of a file whose stamps start anew
  // (TFFAVStream::FindStampRestarts): it follows on the sound before it.
  bool NewPart = false;
  TWaveInfo();
};

// The packets of the sound that could not be decoded and were skipped, and
// where the first and the last of them lie (microseconds from the stream's
// start, when Timed).
struct TDamagedSound {
  int64_t Packets = 0;
  bool Timed = false;
  int64_t FirstUs = 0, LastUs = 0;
};

class TFFMpegAudio : public TRefObject {
public:
  TFFMpegAudio();

  int32_t StreamCount = 0;
  int64_t Duration = 0;  // microseconds
  int32_t AudioStreamCount = 0;
  int32_t FirstAudioStream = -1;
  TWaveInfo WaveInfo;
  TAudioStreamInfo AudioInfo;
  int64_t DecodedPackets = 0;
  int32_t OutChannels = 2;
  int32_t OutSampleRate = 44100;
  int32_t OutSampleFormat = 1;

  // Stream is not owned and must outlive the open file. KeepSourceFormat
  // keeps the stream's sample rate, and one channel for a mono stream.
  bool Open(TStream* Stream, const String& Name, bool KeepSourceFormat);
  void CloseFile();
  // Decodes and converts the next packet; both arguments are ignored. A
  // packet that cannot be decoded or converted is skipped (see
  // DamagedSound); false at the end of the sound.
  bool DecodeAudio(int64_t Position, int32_t Size);
  TDamagedSound DamagedSound() const;
  // Leaves in WaveInfo the first block that starts at or after Position
  // (microseconds); the flags are not used.
  bool Seek(int64_t Position, TSeekFlags Flags);
  bool GetEndOfFile() const { return FAVStream->EndOfFile; }
  TFileStreamInfo FileStreamInfo() const { return FAVStream->GetFileStreamInfo(); }
  TAudioStreamInfo GetAudioStreamInfos(int32_t Index) const;
  TAudioStreamInfo GetAudioStreamInfo() const { return GetAudioStreamInfos(-1); }
  int32_t AudioStreamIndex() const { return FAudioStreamIndex; }
  TFFAVStream* AVStream() const { return FAVStream; }
  // True while a resampler converts the source (false for a plain copy).
  bool Resampling() const;
  // Microseconds from the clip's start to the start of the selected audio
  // stream, which WaveInfo.Pts counts from: the clip starts with the file's
  // first video stream (pictures attached as covers do not count), or with
  // the played sound track when that starts first (TFFAVStream::SoundLeadUs);
  // 0 without a picture or when a start is unknown.
  int64_t SoundOffsetUs() const;

protected:
  void Dispose() override;

private:
  struct TState;
  void RefreshStreamsInfo();
  void ResetWaveInfo();
  int32_t SelectAudioStreamIndex(int32_t Index);
  bool OpenAudioDecoder(int32_t Index);
  bool InitAudioPackets(int32_t Index);
  void UpdateAudioPts();
  int32_t DoAudioResample(int32_t Offset);
  void CloseAudioResampler();

  TFFAVStream* FAVStream;
  TState* FState;
  int32_t FAudioStreamIndex = -1;
  int32_t FSeekStreamIndex = -1;
};
