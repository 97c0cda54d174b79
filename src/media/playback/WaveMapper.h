#pragma once
// The waveform container (".WMC") and its reader.
//
// A container holds a media file's sound reduced to 44100 Hz stereo, one
// signed byte per sample (the 16-bit sample div 256), in blocks of 8820
// bytes, followed by peak groups: minimum and maximum of left and right over
// every 1024 bytes of wave data. Layout (little-endian 32-bit integers):
//   0  "WaveMapperContainer", 13 zero bytes
//   32 complete flag (1 once written to the end)
//   36 wave size, 40 peak size, 44 zero
//   48 wave data, then peak data.
//
// `TWaveMapper` opens a container and gives, for a range of drawing columns
// at a zoom (log2 of frames per column, 0 to 18), the minimum and maximum
// sample of each column and channel; zooms of 512 frames a column and more
// read only the peak data. A container that is not complete, whose sizes do
// not agree with each other or that is shorter than its header says does not
// open. A mapper is used by one thread at a time.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "files/Forward.h"
#include "media/audio/WavTypes.h"
#include "media/playback/Forward.h"

inline constexpr int32_t WaveMapHeaderSize = 48;
inline constexpr int32_t WaveMapBlockSize = 8820;
inline constexpr int32_t WaveMapPeakSpan = 1024;
inline constexpr int32_t WaveMapMaxZoom = 18;

// The container's header.
struct TWaveMapHeader {
  int32_t Complete = 0;
  int32_t WaveSize = 0;
  int32_t PeakSize = 0;
};

// Reads and checks the header of a container stream (its size included);
// false for anything that is not a complete container.
bool ReadWaveMapHeader(TStream* Stream, TWaveMapHeader& Header);

// Growable byte buffer of the mapper: Capacity two-byte elements.
class TwmBuffer {
public:
  TwmBuffer() { AddData(100000); }
  // Replaces the contents with 2 x N zero bytes.
  void AddData(int32_t N);
  uint8_t* GetByteBuffer() { return FData.data(); }
  int8_t* GetShortIntBuffer() { return reinterpret_cast<int8_t*>(FData.data()); }
  int32_t GetCapacity() const { return FCapacity; }
  int64_t CachedStart = -1;

private:
  std::vector<uint8_t> FData;
  int32_t FCapacity = 0;
};

class TWaveMapper {
public:
  TWaveMapper();
  ~TWaveMapper();
  TWaveMapper(const TWaveMapper&) = delete;
  TWaveMapper& operator=(const TWaveMapper&) = delete;

  // Decodes Media into a new container at Container (see TWmScan); true when
  // it was written completely.
  static bool ScanFile(const String& Media, const String& Container, const TProgressCallback& Callback);

  // Opens the container; true with its wave size.
  bool OpenFile(const String& Container, int32_t& WaveSize);
  // The same over a stream (taken over, also on failure).
  bool OpenStream(TStream* Stream, int32_t& WaveSize);
  void CloseFile();

  // Minima and maxima of Count columns from the wave byte offset Start at
  // Zoom: bytes 2c and 2c+1 of each are the left and right values of column
  // c. Both nil when there is nothing (zoom out of range, no container, no
  // columns). The buffers belong to the mapper.
  void GetData(int8_t*& Minima, int8_t*& Maxima, int64_t Start, int32_t Count, int32_t Zoom);
  // Wave byte offset of a column of the last request, and its time in ms.
  int64_t GetSamples(int32_t Column) const;
  int32_t GetTime(int32_t Column) const;
  int32_t GetWaveSize() const { return FHeader.WaveSize; }

private:
  void GetData2(int8_t*& Minima, int8_t*& Maxima, int64_t Start, int32_t N, int32_t Z);
  // Reads Count bytes at Offset into Dest, zeros where the file ends.
  void ReadAt(int64_t Offset, uint8_t* Dest, int32_t Count);
  // ReadAt, keeping only the first Valid bytes (the rest lies past the part
  // of the file being read) and clearing the others.
  void ReadPartAt(int64_t Offset, uint8_t* Dest, int32_t Count, int64_t Valid);

  int64_t FColumnBase = 0;
  int32_t FZoom = 0;
  TStream* FStream = nullptr;
  TWaveMapHeader FHeader;
  TwmBuffer FWaveCache, FPeakCache, FMinima, FMaxima;
};
