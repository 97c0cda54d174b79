#pragma once
// Plays a frame source backwards. Decoders only run forward, so the source
// decodes a batch of BatchSize consecutive frames forward, keeps them as raw
// 4:2:0 planes in memory, and serves them from there while the consumer
// walks back. Presentation time T shows the source at TrimEnd - (T -
// TrimStart).

#include <array>
#include <cstdint>
#include <vector>

#include "media/frames/VideoSource.h"

#include "media/sources/Forward.h"

class TReverseSource : public TFrameSource {
public:
  static constexpr int32_t BatchSize = 20;

  struct TCacheEntry {
    int32_t Index = -1;    // source index, -1 empty
    int32_t Position = 0;  // where the frame starts in Cache
  };

  // Takes over the source's reference.
  explicit TReverseSource(TFrameSource* ASource);

  double FrameTime = 0;  // ms per frame, computed on first use
  TSimpleYUV* Frame = nullptr;  // the frame DecodeFrame made last, owned
  int32_t NextIndex = 0;        // the source index the next Decode produces
  // One batch of frames, for each pair of rows y: Y rows 2y and 2y+1, then
  // U row y and V row y, all (width div 2) samples wide per chroma row; odd
  // last columns and rows are not kept.
  std::vector<uint8_t> Cache;
  std::array<TCacheEntry, BatchSize> CacheIndex{};
  TFrameSource* Source = nullptr;  // owned
  double TrimStart = 0;
  double TrimEnd = 0;

  // The part of the source that plays backwards, in source ms.
  void SetTrim(double Start, double End);

  bool Seek(double Time, TFrameInfo& Info) override;
  bool Decode(TFrameInfo& Info) override;
  bool DecodeFrame(int32_t Index) override;
  double GetFrameTime(int32_t Index, bool& IsLast) override;
  int32_t GetFrameIndex(double Time) override;
  bool GetFrameYUV(TYUVImage* Image) override;
  bool GetFrameRGB(TSysBitmap* Bitmap) override;

  // Bytes one cached frame of Width x Height takes.
  static int32_t CachedFrameSize(int32_t Width, int32_t Height);
  // The frame of a source index from the cache, decoding the batch that ends
  // with it when it is not there; a new reference.
  TSimpleYUV* GetFrame(int32_t Index);

protected:
  void Dispose() override;

private:
  void NeedFrameTime();
  void WriteFrame(TSimpleYUV* Image, size_t Position);
  void ReadFrame(TSimpleYUV* Image, size_t Position) const;
};
