#pragma once
// Decode-ahead of one clip. A TVideoFrameExtractor owns a frame source and a
// fixed pool of frames, and runs an activity that decodes ahead of the
// consumer into that pool. The consumer (the clip on a slide) reports its
// time (SetPlayTime) or jumps (Seek), and reads the visible frame and the
// next one (GetFrame(0), GetFrame(1)) with a blend factor between them.
//
// Frames travel between three queues under the extractor's monitor: the pool
// (FreeFrames), decoded frames not yet taken (ReadyFrames) and the
// consumer's window (CurrentFrames). Each seek that discards frames starts a
// new generation; frames of older generations are dropped as they surface,
// always keeping one visible frame. After a seek the source lands at or
// before the target; the activity holds that frame back until a frame
// starting after the target arrives, so the first frame shown after a seek
// is the last one starting at or before the seek time. The clip ends on a
// frame its source marks last, or where a decode finds no more frames.
//
// A TVideoFrameFactory makes the extractors and their frames (GPU factories
// make GPU frames) and frees closed extractors once their activity ended.
// The creator's reference passes to the factory only with Close. When the
// factory goes first, it stops the extractors still open and frees their
// frames (which may point back at it), but leaves the extractors themselves
// to their creators: Close on such an orphan frees it at once.

#include <atomic>
#include <deque>
#include <vector>

#include "base/Monitor.h"
#include "files/Forward.h"
#include "graphics/core/Forward.h"
#include "media/frames/VideoSource.h"

class TImage;
class TVideoFrameFactory;

class TVideoFrame : public TRefObject {
public:
  explicit TVideoFrame(TVideoSource* Source);

  TFrameInfo Info;  // Index is the frame's Id after each successful decode
  TVideoParams Params;
  TImage* Image = nullptr;  // owned
  // The decoded picture itself, by reference, when the factory keeps
  // pictures (TVideoSource::HoldPicture); owned, nil when the source kept
  // none for this frame.
  TDecodedPicture* Picture = nullptr;
  int32_t Id = 0;
  // Unique to the picture among every one decoded in the process (Id counts
  // per clip, and a frame freed with its clip may come back at the same
  // address with the same Id in another): what a picture's measures are
  // kept by.
  uint64_t Serial = 0;
  bool SeekFlag = false;  // decoded by a seek, or standing in for one
  int32_t Generation = 0;

  virtual TImage* GetImage() { return Image; }
  // The source's current picture into the frame; the first picture's bitmap
  // is reused for every later one.
  virtual void UpdateImage(TVideoSource* Source);
  float GetDuration() const { return float(Info.EndTime - Info.StartTime); }

protected:
  void Dispose() override;
};

class TVideoFrameExtractor : public TActiveMonitor {
public:
  static constexpr int32_t PoolSize = 5;

  // Takes over the source's reference; starts decoding at once (from a seek
  // when StartTime > 0).
  TVideoFrameExtractor(TVideoFrameFactory* AFactory, TVideoSource* ASource, double StartTime);

  TVideoFrameFactory* Factory = nullptr;  // nil once collected or orphaned; under the monitor
  TVideoSource* Source = nullptr;         // owned
  std::deque<TVideoFrame*> FreeFrames;
  std::deque<TVideoFrame*> ReadyFrames;
  std::deque<TVideoFrame*> CurrentFrames;  // 0: visible, 1: next
  double PlayTime = 0;
  bool SeekPending = false;
  int32_t SeekGeneration = 0;
  bool PlayReady = false;
  std::atomic<bool> EndReached{false};
  bool Interp = false;
  float Lerp = 0;
  int32_t LastShownId = 0;
  float LastLerp = 0;
  std::atomic<int32_t> ChangeCounter{0};
  TVideoFrameExtractor* NextClosed = nullptr;

  // Stops the activity and hands the extractor to the factory (or frees it
  // when its factory has gone); the caller must not use it afterwards.
  void Close();
  void Seek(double Time);
  // Returns the blend factor.
  float SetPlayTime(double Time);
  void SetInterp(bool Value);
  // Element Index of the window; nil outside it. Valid until the next
  // SetPlayTime or Seek.
  TVideoFrame* GetFrame(int32_t Index);
  // Whether the visible frame is the one for the play time: a frame counts
  // once its end is known (the next frame is in the window, or the clip has
  // ended) and lies after the time.
  bool IsPlayReady();
  bool WaitPlayReady();
  // Whether a decode or a picture upload threw: the clip ended there and its
  // pictures are missing, not finished.
  bool Faulted() const { return FFaulted.load(); }
  // The next sequence number after Id: 1 after 2147483647, never 0.
  static int32_t NextId(int32_t Id);

protected:
  void Dispose() override;

private:
  friend class TVideoFrameFactory;
  void ExtractLoop();
  TVideoFrame* TakeFreeFrame();
  // Puts F back into the pool, letting go of its decoded picture; lock held.
  void Recycle(TVideoFrame* F);
  // Frees the frames of every queue; the activity has ended.
  void ReleaseAllFrames();
  bool FKeepPictures = false;  // the factory's KeepPictures when opened
  std::atomic<bool> FClosed{false};  // the creator has handed its reference over
  std::atomic<bool> FFaulted{false};
  std::atomic<int32_t> FReadyCount{0};  // ReadyFrames' size, for readers without the lock
  int32_t FIdCounter = 0;
};

class TVideoFrameFactory : public TMonitor {
public:
  TVideoFrameFactory() = default;

  std::vector<TVideoFrameExtractor*> Extractors;
  bool UseHWDecoder = true;
  // Extractors opened from now on keep each frame's decoded picture beside
  // its image (an encode that may hand pictures to the encoder unchanged).
  bool KeepPictures = false;

  // A new plain frame for the source; GPU factories make GPU frames.
  virtual TVideoFrame* AllocVideoFrame(TVideoSource* Source);

  // Nil for a nil source; takes over the source's reference.
  TVideoFrameExtractor* Open(TVideoSource* Source, double StartTime);
  // Takes over the stream's reference.
  TVideoFrameExtractor* OpenStream(TStream* Stream, const String& FileName, double StartTime);
  TVideoFrameExtractor* OpenFile(const String& FileName, double StartTime);
  // Frees closed extractors whose activity ended; with WaitAll stops and
  // frees every one, waiting for its activity.
  void CleanupFreeList(bool WaitAll);
  void Add(TVideoFrameExtractor* E);
  void Remove(TVideoFrameExtractor* E);

protected:
  void Dispose() override;

private:
  friend class TVideoFrameExtractor;
  // Closes that read this factory from their extractor and still call in;
  // the final cleanup waits for them.
  std::atomic<int32_t> FClosing{0};
};
