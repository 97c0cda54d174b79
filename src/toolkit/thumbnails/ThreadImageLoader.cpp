#include "toolkit/thumbnails/ThreadImageLoader.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/Threads.h"
#include "files/FileUtils.h"
#include "files/PathVariables.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/thumbnails/ThumbnailImages.h"

TThumbnailClock THUMBNAILCLOCK;

namespace {
uint32_t ThumbnailNow() { return THUMBNAILCLOCK.Now ? THUMBNAILCLOCK.Now() : TimeGetTime(); }
void ThumbnailSleep(uint32_t Ms) {
  if (THUMBNAILCLOCK.Sleep)
    THUMBNAILCLOCK.Sleep(Ms);
  else
    Sleep(int32_t(Ms));
}

// Runs Make, turning an exception into nil.
template <class F>
TImage* Guarded(F&& Make) {
  try {
    return Make();
  } catch (...) {
    return nullptr;
  }
}

// Holds the loader's monitor for one scope.
class TLoaderGuard {
public:
  explicit TLoaderGuard(TMonitor* M) : FM(M) { FM->Lock(); }
  ~TLoaderGuard() { FM->Unlock(); }

private:
  TMonitor* FM;
};
}  // namespace

void TThreadImageData::Dispose() {
  FreeImage(Image);
  TRefObject::Dispose();
}

TThreadImageLoader::TThreadImageLoader(int32_t AMessageID, TReceiveProc Receive)
    : PostBox(AppPostman()->AllocPostBox(Receive)), MessageID(AMessageID) {
  StartActivity(MakeMethod<&TThreadImageLoader::MainProc>(this), false);
}

void TThreadImageLoader::Dispose() {
  if (TAppPostBox* Box = std::exchange(PostBox, nullptr)) {
    Box->Close();
    Box->Free();
  }
  TRefObject::Free(std::exchange(FTask, nullptr));
  TActiveMonitor::Dispose();
}

bool TThreadImageLoader::AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview,
                                 bool) {
  TLoaderGuard G(this);
  if (!FTask) FTask = new TThreadImageData;
  FTask->Key = Key;
  FTask->FileName = FileName;
  FTask->Preview = Preview;
  FTask->FitSize = FitSize;
  return true;
}

bool TThreadImageLoader::DeleteTask(const String& Key) {
  TLoaderGuard G(this);
  if (!FTask || FTask->Key != Key) return false;
  TRefObject::Free(std::exchange(FTask, nullptr));
  return true;
}

void TThreadImageLoader::Clear() {
  TLoaderGuard G(this);
  TRefObject::Free(std::exchange(FTask, nullptr));
}

bool TThreadImageLoader::GetIsEmpty() {
  TLoaderGuard G(this);
  return FTask == nullptr;
}

bool TThreadImageLoader::GetPaused() {
  TLoaderGuard G(this);
  return FPaused;
}

void TThreadImageLoader::SetPaused(bool Value) {
  TLoaderGuard G(this);
  FPaused = Value;
}

TPreviewType TThreadImageLoader::GetPreviewType() {
  TLoaderGuard G(this);
  return FPreviewType;
}

void TThreadImageLoader::SetPreviewType(TPreviewType Value) {
  TLoaderGuard G(this);
  FPreviewType = Value;
}

void TThreadImageLoader::Abort() {
  TActiveMonitor::Abort();
  if (PostBox) PostBox->Close();
}

bool TThreadImageLoader::CheckPreview(const String& FileName) { return CheckPreviewName(FileName); }

bool TThreadImageLoader::GetTask(TThreadImageData*& Task) {
  Task = std::exchange(FTask, nullptr);
  return Task != nullptr;
}

void TThreadImageLoader::MainProc() {
  while (!GetAborted()) {
    TThreadImageData* Task = nullptr;
    // A bare pair: the monitor is released while the worker waits in Await.
    Lock();
    while (!GetAborted() && !GetTask(Task)) Await();
    Unlock();
    if (GetAborted() || !Task) {
      TRefObject::Free(Task);
      continue;
    }
    LoadItem(Task);
  }
}

TImage* MakeThumbnail(TThreadImageData* Task) {
  // A thumbnail never needs a picture whole: pictures above the budget at
  // the smallest size their decoder makes are refused (they get their file
  // icon, and a folder picture leaves them out).
  TImagePixelBudget Budget(ThumbnailPixelBudget);
  const int32_t M = std::min(Task->FitSize.cx, Task->FitSize.cy);
  const String& FN = Task->FileName;
  TImage* Image = nullptr;
  if (!Task->Preview) {
    Image = Guarded([&] { return GetIconByIconID(FN, true, M, M); });
  } else if (IsRootPath(FN) || FolderExists(FN)) {
    Image = Guarded([&] { return GetFolderPreview(FN, Task->FitSize); });
  } else if (!TThreadImageLoader::CheckPreview(FN)) {
    Image = Guarded([&] { return GetFileIcon(FN, M, M); });
  } else if (TImage* Loaded = Guarded([&] { return LoadImageFromFile(FN); })) {
    Task->SourceSize = {Loaded->Width(), Loaded->Height()};
    Image = Guarded([&] { return GetResizedImage(Loaded, Task->FitSize); });
    FreeImage(Loaded);
  } else {
    // A file of the lists that no image loader reads gets its file icon.
    Image = Guarded([&] { return GetFileIcon(FN, M, M); });
  }
  return Image;
}

void TThreadImageLoader::LoadItem(TThreadImageData* Task) {
  TImage* Image = MakeThumbnail(Task);
  if (GetAborted()) {
    FreeImage(Image);
    TRefObject::Free(Task);
    return;
  }
  Task->Image = Image ? Image : AllocSolidImage(Task->FitSize);
  // The pause comes before the post, so that even the first two results of
  // a loader lie the whole interval apart; the next picture was loaded
  // meanwhile.
  uint32_t Now = ThumbnailNow();
  const uint32_t Passed = Now - FLastPostTime;
  if (Passed < ThumbnailPostInterval) {
    ThumbnailSleep(ThumbnailPostInterval - Passed);
    Now = FLastPostTime + ThumbnailPostInterval;
  }
  PostBox->PostMessage(MessageID, Task);
  FLastPostTime = Now;
}
