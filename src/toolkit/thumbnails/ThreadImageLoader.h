#pragma once
// The background thumbnail loader: one worker thread with a single task
// slot. The worker takes the slot's task, makes its picture (the picture
// scaled to fit, a composed folder picture or a file icon) outside its
// monitor, and posts the finished task to the main thread through its
// application post box. Posts of one loader lie at least 100 ms apart, so
// the main thread is not flooded while a list scrolls: a result waits until
// the interval since the previous post has passed. The task pool
// (ImageTaskPool.h) keeps the queue and refills the slot.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Monitor.h"
#include "base/PostBox.h"
#include "base/Types.h"

class TImage;

enum TPreviewType : uint8_t { ptMosaic, ptStack };

// One task and, once done, its result.
class TThreadImageData : public TRefObject {
public:
  String Key;          // the caller's identity for the task
  String FileName;     // the file or folder; for an icon task the icon id
  bool Preview = false;  // the picture itself (or a folder picture); false: an icon only
  TSize FitSize;       // the box the result must fit
  TImage* Image = nullptr;  // the result (one reference, released with the task)
  TSize SourceSize;    // the loaded picture's size before scaling; zero for icons and folders

protected:
  void Dispose() override;
};

// The picture of a task (SourceSize set for loaded pictures), or nil when
// none could be made: the picture fitted to the box, a composed folder
// picture, or the file's or the icon id's icon. Any thread; exceptions are
// turned into nil.
TImage* MakeThumbnail(TThreadImageData* Task);

// The clock of the loader's pacing: TimeGetTime and Sleep unless a test
// installs its own. Read on the worker thread, once per result, just before
// the pause (if any) that precedes its post; set it before loaders start.
struct TThumbnailClock {
  uint32_t (*Now)() = nullptr;
  void (*Sleep)(uint32_t Milliseconds) = nullptr;
};
extern TThumbnailClock THUMBNAILCLOCK;
// Minimum time between two posts of one loader.
inline constexpr uint32_t ThumbnailPostInterval = 100;

class TThreadImageLoader : public TActiveMonitor {
public:
  // Starts the worker at once; results reach Receive on the main thread as
  // event AMessageID.
  TThreadImageLoader(int32_t AMessageID, TReceiveProc Receive);

  TAppPostBox* PostBox = nullptr;  // one reference
  int32_t MessageID = 0;

  // Under the monitor: fills the slot (a new task when it is empty); true.
  bool AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview, bool Up);
  // Frees the slot's task when its key is Key.
  bool DeleteTask(const String& Key);
  void Clear();
  bool GetIsEmpty();
  bool GetPaused();
  void SetPaused(bool Value);
  TPreviewType GetPreviewType();
  void SetPreviewType(TPreviewType Value);
  // Aborts the worker and closes the post box: results not yet delivered
  // are freed without reaching the receiver.
  void Abort() override;

  // The extension is in the image, video or audio list.
  static bool CheckPreview(const String& FileName);

protected:
  void Dispose() override;

private:
  void MainProc();
  bool GetTask(TThreadImageData*& Task);
  void LoadItem(TThreadImageData* Task);

  TThreadImageData* FTask = nullptr;  // the slot, under the monitor
  bool FPaused = false;
  TPreviewType FPreviewType = ptStack;
  uint32_t FLastPostTime = 0;  // worker thread only
};
