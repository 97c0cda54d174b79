#pragma once
// The mixer: any number of audio files placed on a time line, mixed into one
// 16-bit stereo stream.
//
// Items are kept sorted by their start byte. A cursor activates them when a
// block reaches their start; an active item opens its file on its first read
// (converted to the mixer's format, maybe reversed), is read block by block,
// shaped by its volume lists (16.16 gains, 10 ms fades from 1/128 where a file
// is cut), summed with 32-bit headroom and clipped, and closed when it ends.
// Every block is full (silent when nothing sounds): the mixer reports no end,
// so consumers stop at its size. A mix can be an item of another mix.
//
// One thread reads a mixer; it takes no locks.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "media/audio/AudioFilter.h"
#include "media/audio/AudioSource.h"

// Opens an item's file at a position (ms); returns a new reference or nil.
using TOnGetAudioSource = std::function<TAudioSource*(const String& FileName, double Position)>;

// When false, reverse markers are ignored and reversed items play forwards.
extern bool ENABLEFILTERS;

// Gains along an item: points at byte positions from the item's start byte.
class TVolumeList : public TRefObject {
public:
  struct TVolumePoint {
    int64_t Position;
    float Gain;  // 1.0 leaves samples unchanged
  };

  explicit TVolumeList(TSourceItem* Item) : FItem(Item) {}
  // Points X = ms from the item's time-line start, Y = gain; at most Limit.
  void SetVolumes(std::span<const TFloatPoint> Points, int32_t Limit);
  int32_t GetCount() const { return int32_t(FPoints.size()); }
  const TVolumePoint& GetPoint(int32_t I) const { return FPoints[size_t(I)]; }
  // Scales SampleCount interleaved samples that start Position bytes after
  // the item's start.
  void Apply(int16_t* Samples, int32_t SampleCount, int64_t Position);

private:
  struct TSegment {
    float Gain;
    float Delta;  // per byte
    bool Flat;
    int64_t Bytes;
  };
  TSegment FindSegment(int64_t P, int64_t Limit);
  TSourceItem* FItem;
  std::vector<TVolumePoint> FPoints;
  int32_t FCache = 0;
};

class TSourceItem : public TRefObject {
public:
  TSourceItem(TCompositeAudioSource* Owner, const String& FileName, double TimeLine, double BeginTime,
              double Duration);

  // A new filter in front of the chain; the item owns it.
  TAudioFilter* AddFilter(TAudioFilterType Type, const String& Params);
  // A new volume list; the item owns it. Nil for a nil item.
  static TVolumeList* AddVolumes(TSourceItem* Item, std::span<const TFloatPoint> Points, int32_t Limit);
  // Frees the source; the item never opens again.
  void Close();

  const String& GetFileName() const { return FFileName; }
  double GetTimeLine() const { return FTimeLine; }
  double GetBeginTime() const { return FBeginTime; }
  double GetDuration() const { return FDuration; }
  int64_t GetStartByte() const { return FStartByte; }
  int64_t GetLength() const { return FLength; }
  bool IsDone() const { return FDone; }
  int32_t GetVolumeListCount() const { return int32_t(FVolumeLists.size()); }
  TVolumeList* GetVolumeList(int32_t I) const { return FVolumeLists[size_t(I)].Get(); }

protected:
  void Dispose() override;

private:
  friend class TCompositeAudioSource;
  friend class TVolumeList;
  bool NeedSource();
  // Fills Count bytes of Buffer from the item at the mixer's position; false
  // when the item has nothing more to give.
  bool ReadData(int16_t* Buffer, int32_t Count);

  TCompositeAudioSource* FOwner;
  String FFileName;
  double FTimeLine;
  double FBeginTime;
  double FDuration;
  TAudioFilter* FFilter = nullptr;
  TAudioSource* FSource = nullptr;
  int64_t FStartByte;
  int64_t FLength = 0;
  TSourceItem* FNext = nullptr;
  bool FDone = false;
  std::vector<TRef<TVolumeList>> FVolumeLists;
};

class TCompositeAudioSource : public TBlockAudioSource {
public:
  // SampleRate, 16-bit signed stereo. Duration is what the consumer reads.
  TCompositeAudioSource(int32_t SampleRate, double Duration, double Position);

  // Nil (nothing added) when the item ends at or before the current position.
  // An item that starts in the past becomes active at once. The mixer owns it.
  TSourceItem* AddItem(const String& FileName, double TimeLine, double BeginTime, double Duration);
  // Opens an item's file converted to the mixer's format; nil when it cannot
  // be opened or converted, or has nothing left from Position.
  TAudioSource* DoGetAudio(const String& FileName, double Position);
  void Clear();
  int32_t GetItemCount() const { return int32_t(FItems.size()); }
  TSourceItem* GetItem(int32_t I) const { return FItems[size_t(I)].Get(); }
  int32_t GetBlockSize() const { return FBlockSize; }

  // Opens items' files; unset, they open through LoadAudioFromFile.
  TOnGetAudioSource OnGetAudioSource;

protected:
  void Dispose() override;
  int32_t NextBlock(uint8_t*& Block) override;

private:
  friend class TSourceItem;
  std::vector<TRef<TSourceItem>> FItems;
  int32_t FNextItem = 0;
  int32_t FBlockSize;
  int32_t FSampleCount;
  std::vector<int16_t> FBlock;
  std::vector<int32_t> FSums;
  TSourceItem* FActive = nullptr;
};

// A mixer for a mix description text, positioned at Start (ms), opening its
// files through OnGetSource; nil when the text is not a description, does not
// load, or Start is not below its duration. Returns a new reference.
TCompositeAudioSource* GetCompositeAudioSource(const String& Text, int32_t SampleRate,
                                               const TOnGetAudioSource& OnGetSource, double Start);
