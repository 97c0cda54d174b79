/*
 * Turns a media file into a container of a header, 8-bit wave blocks and peak groups. ScanFile
 * opens the source, writes a zeroed header, then converts block by block, passing each block both
 * to the file and to the peak collector. The peaks follow the wave, and the real header goes over
 * the zeroed one last, so a cancelled scan leaves it zeroed. Progress runs up to 950 for the
 * blocks, then 975 after the peaks and 1000 at the end.
 */
#include "media/playback/WmScan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "files/FileStream.h"
#include "media/audio/AudioFactories.h"
#include "media/audio/CompositeAudioSource.h"
#include "media/playback/PlaybackClock.h"
#include "media/playback/WaveMapper.h"

namespace {

void PutLE32(uint8_t* P, int32_t V) {
  for (int I = 0; I < 4; ++I) P[I] = uint8_t(uint32_t(V) >> (8 * I));
}

// Peak groups of wave bytes, fed in any slices: one group per 1024 bytes.
class TPeakCollector {
public:
  void Add(const int8_t* Bytes, int32_t Count) {
    if (FFill > 0) {
      const int32_t N = std::min(Count, WaveMapPeakSpan - FFill);
      std::memcpy(FGroup + FFill, Bytes, size_t(N));
      FFill += N;
      Bytes += N;
      Count -= N;
      // Still short of a group: returning here keeps the copy below from overwriting the bytes
      // gathered so far. With a span of 1024, 1000 held bytes and 100 new ones use 24 to close the
      // group and leave 76 for the next.
      if (FFill < WaveMapPeakSpan) return;
      Group(FGroup);
      FFill = 0;
    }
    for (; Count >= WaveMapPeakSpan; Count -= WaveMapPeakSpan, Bytes += WaveMapPeakSpan) Group(Bytes);
    std::memcpy(FGroup, Bytes, size_t(Count));
    FFill = Count;
  }
  // Closes the last, partial group (the missing bytes count as 0); there is
  // always at least one group.
  const std::vector<int8_t>& Finish() {
    if (FFill > 0 || Peaks.empty()) {
      std::memset(FGroup + FFill, 0, size_t(WaveMapPeakSpan - FFill));
      Group(FGroup);
      FFill = 0;
    }
    return Peaks;
  }
  std::vector<int8_t> Peaks;

private:
  // Even bytes are left, odd right; minimum and maximum start from 0.
  void Group(const int8_t* P) {
    int8_t LMin = 0, LMax = 0, RMin = 0, RMax = 0;
    for (int32_t I = 0; I < WaveMapPeakSpan; I += 2) {
      LMin = std::min(LMin, P[I]);
      LMax = std::max(LMax, P[I]);
      RMin = std::min(RMin, P[I + 1]);
      RMax = std::max(RMax, P[I + 1]);
    }
    Peaks.insert(Peaks.end(), {LMin, LMax, RMin, RMax});
  }
  int8_t FGroup[WaveMapPeakSpan] = {};
  int32_t FFill = 0;
};

}  // namespace

void TWmScan::Dispose() {
  CloseMediaFile();
  TRefObject::Dispose();
}

void TWmScan::CloseMediaFile() {
  TRefObject::Free(FSource);
  FSource = nullptr;
}

bool TWmScan::OpenMediaFile(const String& Media) {
  CloseMediaFile();
  TAudioSource* S = GetCompositeAudioSource(Media, 44100, TOnGetAudioSource(), 0);
  if (!S) S = LoadAudioFromFile(Media, 0);
  if (S) {
    TAudioFormat F = DefAudioFormat;
    F.SampleRate = 44100;
    FSource = ConvertAudioSource(S, F);
  }
  return true;
}

bool TWmScan::ProgressCall(int32_t Position) {
  if (!Callback) return false;
  const uint32_t Now = PlaybackTick();
  // The first call goes through; later ones within the interval are skipped and return false, so a
  // cancel is seen only when the callback really runs. The unsigned difference holds across a tick
  // wrap.
  if (FCalled && Now - FLastCall <= FInterval) return false;
  FCalled = true;
  FLastCall = Now;
  bool Cancel = false;
  Callback(ptAudio, Position, Cancel);
  return Cancel;
}

void TWmScan::EndProgressCall() {
  if (!Callback) return;
  bool Cancel = false;
  // Not throttled, and Cancel is ignored, because the container is already complete.
  Callback(ptAudio, 1000, Cancel);
}

bool TWmScan::ScanFile(const String& Media, const String& Container) {
  OpenMediaFile(Media);
  TRef<TFileStream> Out;
  try {
    Out = TRef<TFileStream>::Adopt(new TFileStream(Container, am_ReadWrite, dm_DenyWrite, om_CreateAlways));
  } catch (const Exception&) {
    CloseMediaFile();
    return false;
  }
  bool Result = false;
  try {
    uint8_t Header[WaveMapHeaderSize] = {};
    Out->WriteBuffer(Header, WaveMapHeaderSize);
    std::vector<int16_t> Pcm(WaveMapBlockSize);
    std::vector<int8_t> Block(WaveMapBlockSize);
    TPeakCollector Peaks;
    int64_t WaveSize = 0;
    bool Cancelled = false;
    while (FSource && FSource->GetBytePosition() < FSource->GetSize() && !Cancelled) {
      // A source may give less than asked before its end: fill the block.
      int32_t Got = 0;
      while (Got < int32_t(Pcm.size() * 2)) {
        const int32_t N =
            FSource->GetData(reinterpret_cast<uint8_t*>(Pcm.data()) + Got, int32_t(Pcm.size() * 2) - Got);
        if (N <= 0) break;
        Got += N;
      }
      if (Got <= 0) break;
      const int32_t Samples = Got / 2;
      const int16_t* In = Pcm.data();
      int8_t* W = Block.data();
      // Division rounds towards zero, so faint samples of either sign become 0: -255 gives 0,
      // where a shift would give -1. The extreme -32768 gives -128.
      for (int32_t I = 0; I < Samples; ++I) W[I] = int8_t(In[I] / 256);
      // A short last block is padded with silence and counted whole in WaveSize.
      std::fill(Block.begin() + Samples, Block.end(), int8_t(0));
      Out->WriteBuffer(Block.data(), WaveMapBlockSize);
      Peaks.Add(Block.data(), WaveMapBlockSize);
      WaveSize += WaveMapBlockSize;
      // Ends the wave before another block could take its size past the header's signed 32-bit
      // field.
      if (WaveSize > INT32_MAX - WaveMapBlockSize) break;
      if (FSource->GetDuration() > 0)
        Cancelled = ProgressCall(int32_t(std::lround(FSource->GetPosition() / FSource->GetDuration() * 950)));
    }
    const std::vector<int8_t>& P = Peaks.Finish();
    Out->WriteBuffer(P.data(), int32_t(P.size()));
    if (!Cancelled && !ProgressCall(975)) {
      // The 19 letters go in without a terminator; the bytes from there up to 32 stay zero from
      // the initialiser.
      std::memcpy(Header, "WaveMapperContainer", 19);
      PutLE32(Header + 32, 1);
      PutLE32(Header + 36, int32_t(WaveSize));
      PutLE32(Header + 40, int32_t(P.size()));
      Out->SetPosition(0);
      Out->WriteBuffer(Header, WaveMapHeaderSize);
      EndProgressCall();
      Result = true;
    }
  } catch (const Exception&) {
    Result = false;
  }
  Out = TRef<TFileStream>();
  CloseMediaFile();
  return Result;
}
