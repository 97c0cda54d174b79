#pragma once
// Writes a canonical PCM WAV file (44-byte header) into a stream, and reads
// back what was written.

#include <cstdint>
#include <functional>

#include "files/Forward.h"
#include "media/audio/AudioSource.h"

#pragma pack(push, 1)
struct TWavHeader {
  char Riff[4];
  uint32_t RiffSize;
  char Wave[4];
  char Fmt[4];
  uint32_t FmtSize;
  uint16_t FormatTag;
  uint16_t Channels;
  uint32_t SampleRate;
  uint32_t BytesPerSec;
  uint16_t BlockAlign;
  uint16_t BitsPerSample;
  char Data[4];
  uint32_t DataSize;
};
#pragma pack(pop)
static_assert(sizeof(TWavHeader) == 44);

class TWavWriter : public TRefObject {
public:
  // Keeps Stream; without TakeOwnership one reference is added so the
  // caller's survives. The stream's position is the start of the file.
  TWavWriter(TStream* Stream, bool TakeOwnership);

  // Writes the header with both sizes 0 at the current position.
  void WriteHeader(int32_t SampleRate, int32_t Bits, int32_t Channels);
  // Writes Count bytes; ignored once closed. Stream errors pass through.
  void WriteWavBuffer(const uint8_t* Buffer, int32_t Count);
  // Cuts the stream at its position and fixes the header's sizes; leaves the
  // stream at the first sample byte. Runs once. Stream errors pass through.
  void Close();

  TAudioFormat GetAudioFormat() const;
  double GetDuration() const;
  TStream* GetStream() const { return FStream; }
  int64_t GetStartPosition() const { return FStartPos; }
  // The position after the header; 0 while no header was written.
  int64_t GetDataStart() const { return FDataStart; }
  int64_t GetDataLength() const { return FDataLength; }
  bool IsClosed() const { return FClosed; }

protected:
  // Closes (failures are swallowed: use Close to see them) and releases the
  // stream.
  void Dispose() override;

private:
  TStream* FStream;
  TWavHeader FHeader{};
  int32_t FSampleRate = 0;
  int32_t FBits = 0;
  int32_t FBlockAlign = 0;
  int32_t FChannels = 0;
  int64_t FStartPos = 0;
  int64_t FDataStart = 0;
  bool FClosed = false;
  int64_t FDataLength = 0;
};

// Reads a closed writer's data straight from its stream.
class TWavWriterAudioSource : public TAudioSource {
public:
  // Sender, bytes read so far, total bytes.
  using TProgressEvent = std::function<void(TWavWriterAudioSource* Sender, int64_t Pos, int64_t Total)>;

  // Without TakeOwnership one reference to Writer is added.
  TWavWriterAudioSource(TWavWriter* Writer, bool TakeOwnership);
  // Moves the writer's stream back to the first sample byte.
  void Reset();
  int32_t ReadData(uint8_t* Buffer, int32_t Count) override;
  TProgressEvent OnProgress;

protected:
  void Dispose() override;

private:
  TWavWriter* FWriter;
  int64_t FBase = 0;
};
