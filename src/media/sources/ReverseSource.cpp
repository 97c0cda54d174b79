/*
 * Serves a forward source in falling index order. Seek turns a presentation time into NextIndex,
 * and Decode counts it down; DecodeFrame takes a picture from GetFrame and stores it in Frame,
 * from which GetFrameYUV and GetFrameRGB copy. They therefore return false until a DecodeFrame has
 * succeeded. GetFrame answers from Cache through CacheIndex or refills both together, so the two
 * must change in step.
 */
#include "media/sources/ReverseSource.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "graphics/core/SysBitmap.h"
#include "media/ffmpeg/FrameConversion.h"
#include "media/sources/SimpleYUV.h"

namespace {

// Walks the cached layout of a W x H frame: for each pair of rows, the two Y
// rows, then the U row and the V row.
template <typename TRowFunc>
void ForEachCachedRow(TSimpleYUV* Image, TRowFunc&& Row) {
  // Writing and reading share this walk, which keeps their layouts equal. A 5 x 5 frame has halves
  // of 2, so it gives rows of 4, 4, 2 and 2 bytes twice: 24 bytes, as CachedFrameSize computes.
  const int32_t HalfW = Image->Width / 2, HalfH = Image->Height / 2;
  if (HalfW <= 0 || HalfH <= 0) return;  // no whole 2 x 2 block
  const size_t YBytes = size_t(HalfW) * 2, CBytes = size_t(HalfW);
  for (int32_t Y = 0; Y < HalfH; ++Y) {
    Row(Image->PlaneY->Pixels8(2 * Y), YBytes);
    Row(Image->PlaneY->Pixels8(2 * Y + 1), YBytes);
    Row(Image->PlaneU->Pixels8(Y), CBytes);
    Row(Image->PlaneV->Pixels8(Y), CBytes);
  }
}

}  // namespace

TReverseSource::TReverseSource(TFrameSource* ASource) : Source(ASource) {
  if (Source) Params = Source->Params;
  // Stays in force only when the Seek below returns early, for a nil source or one without a frame
  // rate.
  NextIndex = Params.FrameCount - 1;
  TrimStart = 0;
  // Both trim ends must be set before the Seek below, which maps its time through them.
  TrimEnd = GetDurationInMs();
  TFrameInfo Info;
  Seek(0, Info);
}

void TReverseSource::Dispose() {
  TRefObject::Free(std::exchange(Frame, nullptr));
  TRefObject::Free(std::exchange(Source, nullptr));
  Cache.clear();
  TFrameSource::Dispose();
}

void TReverseSource::SetTrim(double Start, double End) {
  // Only the mapping changes; NextIndex keeps its place until the next Seek.
  TrimStart = Start;
  TrimEnd = End;
}

void TReverseSource::NeedFrameTime() {
  if (FrameTime == 0 && Params.FPS > 0) FrameTime = 1000 / Params.FPS;
}

int32_t TReverseSource::GetFrameIndex(double Time) {
  // At 25 frames per second and a trim of 0 to 4000, time 1010 mirrors to 2990, which is 74.75
  // frames and so index 74.
  return int32_t(std::trunc((TrimEnd - (Time - TrimStart)) * Params.FPS * 0.001));
}

double TReverseSource::GetFrameTime(int32_t Index, bool& IsLast) {
  if (Params.FPS <= 0) return 0;
  NeedFrameTime();
  // The inverse mirror: with that same trim and rate, index 75 starts at 3000 in the source and is
  // presented at 1000. Without a frame rate the method has already returned and IsLast is not
  // written.
  const double R = TrimEnd - (Index * FrameTime - TrimStart);
  IsLast = R + FrameTime >= GetDurationInMs();
  return R;
}

bool TReverseSource::Seek(double Time, TFrameInfo& Info) {
  if (!Source || Params.FPS <= 0) return false;
  NeedFrameTime();
  NextIndex = GetFrameIndex(Time);
  // One frame earlier than the mirrored time, since a frame played backwards ends where it would
  // start: time 1000 mirrors to 3000 and seeks to 2960 at 40 ms per frame.
  return Source->Seek(TrimEnd - (Time - TrimStart) - FrameTime, Info);
}

bool TReverseSource::Decode(TFrameInfo& Info) {
  if (NextIndex < 0) return false;
  const bool R = DecodeFrameEx(NextIndex, Info);
  // Counted down after a failure too, so one unreadable frame does not stop the walk.
  --NextIndex;
  // Mirrored times fall as the index rises, so the two ends are exchanged to run forward.
  std::swap(Info.StartTime, Info.EndTime);
  return R;
}

bool TReverseSource::DecodeFrame(int32_t Index) {
  if (!Source) return false;
  TRefObject::Free(std::exchange(Frame, nullptr));
  Frame = GetFrame(Index);
  return Frame != nullptr;
}

int32_t TReverseSource::CachedFrameSize(int32_t Width, int32_t Height) {
  return (Height / 2) * (Width / 2) * 6;
}

void TReverseSource::WriteFrame(TSimpleYUV* Image, size_t Position) {
  // Only ever grows: rewriting an early slot must not cut off the frames stored behind it.
  Cache.resize(std::max(Cache.size(), Position + size_t(CachedFrameSize(Image->Width, Image->Height))));
  size_t P = Position;
  ForEachCachedRow(Image, [&](uint8_t* Row, size_t Bytes) {
    std::memcpy(Cache.data() + P, Row, Bytes);
    P += Bytes;
  });
}

void TReverseSource::ReadFrame(TSimpleYUV* Image, size_t Position) const {
  // Without enough cached bytes the image is left as it was allocated.
  if (Position + size_t(CachedFrameSize(Image->Width, Image->Height)) > Cache.size()) return;
  size_t P = Position;
  ForEachCachedRow(Image, [&](uint8_t* Row, size_t Bytes) {
    std::memcpy(Row, Cache.data() + P, Bytes);
    P += Bytes;
  });
}

TSimpleYUV* TReverseSource::GetFrame(int32_t Index) {
  if (!Source) return nullptr;
  const int32_t W = Source->Params.Size.cx, H = Source->Params.Size.cy;
  for (const TCacheEntry& E : CacheIndex) {
    if (E.Index != Index) continue;
    TSimpleYUV* Image = new TSimpleYUV(W, H);
    ReadFrame(Image, size_t(E.Position));
    return Image;
  }
  // Not cached: decode the batch that ends with Index, from the start of the
  // buffer.
  const size_t FrameBytes = size_t(CachedFrameSize(W, H));
  TSimpleYUV* Result = nullptr;
  for (int32_t K = 0; K < BatchSize; ++K) {
    // The wanted frame comes last: index 50 decodes 31 to 50, the next calls find 49 down to 31 in
    // the cache, and 30 starts a new batch.
    const int32_t SrcIndex = Index - (BatchSize - 1) + K;
    const size_t Position = size_t(K) * FrameBytes;
    TSimpleYUV* Image = new TSimpleYUV(W, H);
    TFrameInfo Info;
    if (Source->DecodeFrameEx(SrcIndex, Info) && Source->GetFrameYUV(Image)) {
      CacheIndex[size_t(K)] = {SrcIndex, int32_t(Position)};
      WriteFrame(Image, Position);
    } else {
      // Served as a placeholder; decoding goes on.
      CacheIndex[size_t(K)] = {};
    }
    // The last slot is the requested index, and its image passes to the caller even as a
    // placeholder. The others were needed only to fill the cache.
    if (K == BatchSize - 1)
      Result = Image;
    else
      Image->Free();
  }
  return Result;
}

bool TReverseSource::GetFrameYUV(TYUVImage* Image) {
  if (!Frame) return false;
  TImagePlanes Planes;
  if (!LockYUVImage(Image, Planes)) return false;
  if (Planes.PlaneCount == 3) {
    CopyPlane(Planes.Planes[0], Frame->PlaneY);
    CopyPlane(Planes.Planes[1], Frame->PlaneU);
    CopyPlane(Planes.Planes[2], Frame->PlaneV);
  }
  // The result is kept aside so that the image is unlocked whatever its plane count was.
  const bool Ok = Planes.PlaneCount == 3;
  return UnlockYUVImage(Image, Planes) && Ok;
}

bool TReverseSource::GetFrameRGB(TSysBitmap* Bitmap) {
  // A picture narrower or lower than 2 has no chroma samples to convert.
  if (!Frame || Frame->Width < 2 || Frame->Height < 2) return false;
  TImagePlanes Planes;
  if (!LockYUVImage(Frame, Planes)) return false;
  const bool Ok = Planes.CopyYUVToBitmap24(Bitmap);
  UnlockYUVImage(Frame, Planes);
  return Ok;
}
