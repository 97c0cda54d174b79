/*
 * Checks waveform containers and reduces ranges of them to a minimum and maximum per column and
 * channel. Opening reads the header into FHeader, whose sizes then bound the reads of wave and
 * peak data. GetData sets FColumnBase and FZoom, which GetSamples and GetTime use afterwards, and
 * works from the samples or, through GetData2, from the peak groups. FWaveCache and FPeakCache
 * keep the window last read; results lie in FMinima and FMaxima, so a later GetData overwrites
 * what an earlier one returned.
 */
#include "media/playback/WaveMapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "files/FileStream.h"
#include "media/playback/WmScan.h"

namespace {

const char WaveMapSignature[] = "WaveMapperContainer";
constexpr int32_t WaveMapSignatureLen = 19;

// Combined as unsigned, so a set top bit can't overflow a signed shift; the hex bytes 74 22 00 00
// give 8820.
int32_t ReadLE32(const uint8_t* P) {
  return int32_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24);
}

}  // namespace

bool ReadWaveMapHeader(TStream* Stream, TWaveMapHeader& Header) {
  Header = {};
  uint8_t H[WaveMapHeaderSize];
  Stream->SetPosition(0);
  if (Stream->ReadBuffer(H, WaveMapHeaderSize) != WaveMapHeaderSize) return false;
  // The signature must end in a zero right after its 19 characters; a longer text that starts the
  // same way is refused.
  int32_t Len = 0;
  while (Len < 32 && H[Len] != 0) ++Len;
  if (Len != WaveMapSignatureLen || std::memcmp(H, WaveMapSignature, WaveMapSignatureLen) != 0) return false;
  const TWaveMapHeader R{ReadLE32(H + 32), ReadLE32(H + 36), ReadLE32(H + 40)};
  if (R.Complete != 1) return false;
  // A container's sizes follow from each other; one that says otherwise, or
  // that is shorter than it says, was not written by a complete scan.
  if (R.WaveSize < 0 || R.WaveSize % WaveMapBlockSize != 0) return false;
  // Four bytes for each started 1024 bytes of wave data, with at least one group: 8820 bytes give
  // (8820 + 1023) / 1024 = 9 groups, so 36 bytes. The 64-bit sum can't overflow near the int32
  // limit.
  if (R.PeakSize != 4 * std::max<int64_t>(1, (int64_t(R.WaveSize) + WaveMapPeakSpan - 1) / WaveMapPeakSpan))
    return false;
  if (Stream->GetSize() < int64_t(WaveMapHeaderSize) + R.WaveSize + R.PeakSize) return false;
  // Set last, so the caller is left with a zeroed header on failure.
  Header = R;
  return true;
}

// ---- TwmBuffer ------------------------------------------------------------------------

void TwmBuffer::AddData(int32_t N) {
  // The old window is lost here, so CachedStart is reset with it; pointers taken from the buffer
  // earlier must not be used any more.
  FData.assign(size_t(std::max(N, 0)) * 2, 0);
  FCapacity = N;
  CachedStart = -1;
}

// ---- TWaveMapper ----------------------------------------------------------------------

TWaveMapper::TWaveMapper() = default;

TWaveMapper::~TWaveMapper() { CloseFile(); }

bool TWaveMapper::ScanFile(const String& Media, const String& Container, const TProgressCallback& Callback) {
  auto Scan = TRef<TWmScan>::Adopt(new TWmScan(300));
  Scan->Callback = Callback;
  return Scan->ScanFile(Media, Container);
}

bool TWaveMapper::OpenFile(const String& Container, int32_t& WaveSize) {
  CloseFile();
  WaveSize = 0;
  TStream* S = nullptr;
  try {
    S = new TFileStream(Container, am_Read, dm_DenyWrite, om_OpenExisting);
  } catch (const Exception&) {
    return false;
  }
  return OpenStream(S, WaveSize);
}

bool TWaveMapper::OpenStream(TStream* Stream, int32_t& WaveSize) {
  CloseFile();
  WaveSize = 0;
  bool Ok = false;
  try {
    Ok = ReadWaveMapHeader(Stream, FHeader);
  } catch (const Exception&) {
    Ok = false;
  }
  if (!Ok) {
    TRefObject::Free(Stream);
    FHeader = {};
    return false;
  }
  FStream = Stream;
  WaveSize = FHeader.WaveSize;
  return true;
}

void TWaveMapper::CloseFile() {
  TRefObject::Free(FStream);
  FStream = nullptr;
  FHeader = {};
  // The buffers stay allocated, but their contents belong to the closed file and must not answer
  // requests for the next one.
  FWaveCache.CachedStart = -1;
  FPeakCache.CachedStart = -1;
}

void TWaveMapper::ReadPartAt(int64_t Offset, uint8_t* Dest, int32_t Count, int64_t Valid) {
  ReadAt(Offset, Dest, Count);
  // Valid is negative when the read starts past the end of its part, and then all Count bytes are
  // cleared.
  const int64_t Keep = std::clamp<int64_t>(Valid, 0, Count);
  std::memset(Dest + Keep, 0, size_t(Count - Keep));
}

void TWaveMapper::ReadAt(int64_t Offset, uint8_t* Dest, int32_t Count) {
  std::memset(Dest, 0, size_t(Count));
  if (!FStream || Offset < 0) return;
  try {
    FStream->SetPosition(Offset);
    int32_t Done = 0;
    // One ReadBuffer may return less than asked, so it is repeated until Count bytes are in or
    // nothing more comes.
    while (Done < Count) {
      const int32_t N = FStream->ReadBuffer(Dest + Done, Count - Done);
      if (N <= 0) break;
      Done += N;
    }
  } catch (const Exception&) {
    // What could not be read stays zero.
  }
}

int64_t TWaveMapper::GetSamples(int32_t Column) const {
  // A column spans 2^FZoom frames of two bytes, which is 1024 bytes at zoom 9.
  return FColumnBase + int64_t(Column) * (int64_t(1) << (FZoom + 1));
}

int32_t TWaveMapper::GetTime(int32_t Column) const {
  // Two bytes a frame and 44.1 frames a millisecond: offset 88200 gives 1000 ms.
  return int32_t(std::lround(double(GetSamples(Column)) * 0.5 / 44.1));
}

void TWaveMapper::GetData(int8_t*& Minima, int8_t*& Maxima, int64_t Start, int32_t Count, int32_t Zoom) {
  Minima = Maxima = nullptr;
  if (Zoom < 0 || Zoom > WaveMapMaxZoom || Start < 0) return;
  FZoom = Zoom;
  const int64_t Frames = int64_t(1) << Zoom;
  if (Zoom >= 9) {
    // Rounded down to a pair of columns, which also puts the base on a peak group border: at zoom
    // 9 a pair is 2048 bytes, so Start 5000 becomes 4096.
    FColumnBase = Start / (4 * Frames) * (4 * Frames);
    GetData2(Minima, Maxima, FColumnBase, 2 * Count, Zoom - 9);
    return;
  }
  // Rounded down to a whole column, so column borders stay put while scrolling: at zoom 3 a column
  // is 16 bytes and Start 1001 becomes 992.
  FColumnBase = Start / (2 * Frames) * (2 * Frames);
  const int64_t Needed64 = int64_t(Count) * 2 * Frames;
  if (Count <= 0 || Needed64 > (1 << 28)) return;
  const int32_t Needed = int32_t(Needed64);
  TwmBuffer& W = FWaveCache;
  // The window counts as GetCapacity bytes, although the buffer is twice as large, because just
  // that many are read into it below.
  if (!(W.CachedStart != -1 && FColumnBase >= W.CachedStart &&
        FColumnBase + Needed <= W.CachedStart + W.GetCapacity())) {
    if (W.GetCapacity() < Needed) W.AddData(Needed);
    if (!FStream) return;
    // Bytes beyond the wave data (the peaks) are no samples.
    ReadPartAt(WaveMapHeaderSize + FColumnBase, W.GetByteBuffer(), W.GetCapacity(),
               int64_t(FHeader.WaveSize) - FColumnBase);
    W.CachedStart = FColumnBase;
  }
  if (FMinima.GetCapacity() < Count) FMinima.AddData(Count);
  if (FMaxima.GetCapacity() < Count) FMaxima.AddData(Count);
  const int8_t* Src = reinterpret_cast<const int8_t*>(W.GetByteBuffer()) + (FColumnBase - W.CachedStart);
  int8_t* Mn = FMinima.GetShortIntBuffer();
  int8_t* Mx = FMaxima.GetShortIntBuffer();
  for (int32_t C = 0; C < Count; ++C) {
    const int8_t* P = Src + int64_t(C) * 2 * Frames;
    // Starting from the first frame instead of zero keeps the result exact for a column that lies
    // wholly above or below zero.
    int8_t LMin = P[0], LMax = P[0], RMin = P[1], RMax = P[1];
    for (int64_t F = 1; F < Frames; ++F) {
      LMin = std::min(LMin, P[2 * F]);
      LMax = std::max(LMax, P[2 * F]);
      RMin = std::min(RMin, P[2 * F + 1]);
      RMax = std::max(RMax, P[2 * F + 1]);
    }
    Mn[2 * C] = LMin;
    Mn[2 * C + 1] = RMin;
    Mx[2 * C] = LMax;
    Mx[2 * C + 1] = RMax;
  }
  Minima = Mn;
  Maxima = Mx;
}

void TWaveMapper::GetData2(int8_t*& Minima, int8_t*& Maxima, int64_t Start, int32_t N, int32_t Z) {
  const int64_t Groups = int64_t(N) * (int64_t(1) << Z);
  if (N <= 0 || Groups > (1 << 27)) return;
  const int32_t Columns = N / 2;
  const int64_t PerColumn = int64_t(1) << Z;
  // N is twice the number of columns. For 100 columns at zoom 10, N is 200 and Z is 1, so a column
  // covers 2 groups and 800 bytes are needed.
  const int64_t BytesNeeded = int64_t(Columns) * 4 * PerColumn;
  TwmBuffer& P = FPeakCache;
  if (!(P.CachedStart != -1 && Start >= P.CachedStart &&
        (Start - P.CachedStart) / 256 + BytesNeeded <= P.GetCapacity())) {
    if (P.GetCapacity() < 2 * Groups) P.AddData(int32_t(2 * Groups));
    if (!FStream) return;
    const int64_t PeakStart = int64_t(WaveMapHeaderSize) + FHeader.WaveSize;
    // 1024 bytes of wave data have 4 bytes of peaks, hence the 256. GetData passes multiples of
    // 2048, so the division is exact and CachedStart matches the first byte read.
    const int64_t From = (Start / 256) & ~int64_t(1);
    // Nothing past the peak data counts.
    ReadPartAt(PeakStart + From, P.GetByteBuffer(), P.GetCapacity(), int64_t(FHeader.PeakSize) - From);
    P.CachedStart = Start;
  }
  if (FMinima.GetCapacity() < N) FMinima.AddData(N);
  if (FMaxima.GetCapacity() < N) FMaxima.AddData(N);
  const int8_t* Src = P.GetShortIntBuffer() + (Start - P.CachedStart) / 256;
  int8_t* Mn = FMinima.GetShortIntBuffer();
  int8_t* Mx = FMaxima.GetShortIntBuffer();
  for (int32_t C = 0; C < Columns; ++C) {
    const int8_t* G = Src + int64_t(C) * 4 * PerColumn;
    // A group holds left minimum, left maximum, right minimum and right maximum, in that order.
    int8_t LMin = G[0], LMax = G[1], RMin = G[2], RMax = G[3];
    for (int64_t K = 1; K < PerColumn; ++K) {
      LMin = std::min(LMin, G[4 * K]);
      LMax = std::max(LMax, G[4 * K + 1]);
      RMin = std::min(RMin, G[4 * K + 2]);
      RMax = std::max(RMax, G[4 * K + 3]);
    }
    Mn[2 * C] = LMin;
    Mn[2 * C + 1] = RMin;
    Mx[2 * C] = LMax;
    Mx[2 * C + 1] = RMax;
  }
  Minima = Mn;
  Maxima = Mx;
}
