#pragma once
// Audio test helpers: WAV bytes built in memory, a source over given samples,
// and whole reads of a source.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "media/audio/AudioSource.h"

// Layout of a generated WAV file.
struct TWavSpec {
  uint16_t Tag = 1;
  uint16_t Channels = 2;
  uint32_t Rate = 44100;
  uint16_t Bits = 16;
  uint32_t FmtSize = 16;        // 18 or 40 add zero bytes to the format chunk
  bool ListChunk = false;       // a "LIST" chunk before "data"
  int64_t DeclaredData = -1;    // the "data" size written; -1 = the real size
  std::vector<uint8_t> Data;    // the sample bytes
};

inline void PutLE(std::vector<uint8_t>& B, uint64_t V, int Bytes) {
  for (int I = 0; I < Bytes; ++I) B.push_back(uint8_t(V >> (8 * I)));
}

inline std::vector<uint8_t> MakeWav(const TWavSpec& S) {
  std::vector<uint8_t> B;
  auto Tag = [&](const char* T) { B.insert(B.end(), T, T + 4); };
  Tag("RIFF");
  PutLE(B, 0, 4);
  Tag("WAVE");
  Tag("fmt ");
  PutLE(B, S.FmtSize, 4);
  PutLE(B, S.Tag, 2);
  PutLE(B, S.Channels, 2);
  PutLE(B, S.Rate, 4);
  const uint32_t Align = uint32_t(S.Channels) * S.Bits / 8;
  PutLE(B, Align * S.Rate, 4);
  PutLE(B, Align, 2);
  PutLE(B, S.Bits, 2);
  for (uint32_t I = 16; I < S.FmtSize; ++I) B.push_back(0);
  if (S.ListChunk) {
    Tag("LIST");
    PutLE(B, 10, 4);
    const char Info[] = "INFOabcdef";
    B.insert(B.end(), Info, Info + 10);
  }
  Tag("data");
  PutLE(B, S.DeclaredData >= 0 ? uint64_t(S.DeclaredData) : S.Data.size(), 4);
  B.insert(B.end(), S.Data.begin(), S.Data.end());
  const uint32_t Riff = uint32_t(B.size() - 8);
  std::memcpy(B.data() + 4, &Riff, 4);
  return B;
}

inline std::vector<uint8_t> SamplesToBytes(const std::vector<int16_t>& S) {
  std::vector<uint8_t> B(S.size() * 2);
  if (!S.empty()) std::memcpy(B.data(), S.data(), B.size());
  return B;
}

inline std::vector<int16_t> BytesToSamples(const std::vector<uint8_t>& B) {
  std::vector<int16_t> S(B.size() / 2);
  if (!S.empty()) std::memcpy(S.data(), B.data(), S.size() * 2);
  return S;
}

inline TAudioFormat Pcm16(int32_t Rate, int32_t Channels) {
  return {Rate, {16, SampleFlag(asf_Signed)},
          Channels == 1 ? AUDIO_CHANNEL_LAYOUT_MONO : AUDIO_CHANNEL_LAYOUT_STEREO};
}

// Delivers the given bytes, in reads of at most Chunk bytes; counts the reads.
class TBytesSource : public TAudioSource {
public:
  TBytesSource(const TAudioFormat& F, std::vector<uint8_t> Bytes, double Duration = -1, int32_t Chunk = 1 << 30)
      : TAudioSource(F, Duration >= 0 ? Duration : F.BytePos2Position(int64_t(Bytes.size())), 0),
        FBytes(std::move(Bytes)),
        FChunk(Chunk) {}
  int32_t ReadData(uint8_t* Buffer, int32_t Count) override {
    const int64_t Left = int64_t(FBytes.size()) - FRead;
    int32_t N = int32_t(std::min<int64_t>({int64_t(Count), Left, int64_t(FChunk)}));
    if (N <= 0) return 0;
    std::memcpy(Buffer, FBytes.data() + FRead, size_t(N));
    FRead += N;
    ++Reads;
    return N;
  }
  int32_t Reads = 0;

private:
  std::vector<uint8_t> FBytes;
  int64_t FRead = 0;
  int32_t FChunk;
};

// Pulls Bytes bytes (or until the source ends) through GetData.
inline std::vector<uint8_t> ReadBytes(TAudioSource* S, int64_t Bytes, int32_t Chunk = 4096) {
  std::vector<uint8_t> Out;
  std::vector<uint8_t> Buf(static_cast<size_t>(Chunk));
  while (int64_t(Out.size()) < Bytes) {
    const int32_t Want = int32_t(std::min<int64_t>(Chunk, Bytes - int64_t(Out.size())));
    const int32_t Got = S->GetData(Buf.data(), Want);
    if (Got <= 0) break;
    Out.insert(Out.end(), Buf.begin(), Buf.begin() + Got);
  }
  return Out;
}
