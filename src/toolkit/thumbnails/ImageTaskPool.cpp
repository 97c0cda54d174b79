/*
 * Keeps thumbnail tasks in order on the main thread and gives them to a worker one by one. AddTask
 * files a task under its key in Tasks and by order in Queue, which owns it. RefillSlot calls
 * GetTaskEx when the pool is not paused and the loader's slot is empty; cached icons at the head
 * of the queue are delivered directly, and the next other task goes to the loader. Its result
 * returns through GetThreadData, which caches icons, calls the receiver and refills the slot.
 */
#include "toolkit/thumbnails/ImageTaskPool.h"

#include <utility>

#include "app/core/FileTypes.h"
#include "base/HashList.h"
#include "base/List.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/thumbnails/ThumbnailImages.h"

namespace {
constexpr int32_t TaskPoolBuckets = 251;
}

// ---- TImageTaskPool ----------------------------------------------------------------------

TImageTaskPool::TImageTaskPool() : Tasks(new THashList(TaskPoolBuckets)), Queue(new TList()) {}

void TImageTaskPool::Dispose() {
  Clear();
  TRefObject::Free(std::exchange(Tasks, nullptr));
  TRefObject::Free(std::exchange(Queue, nullptr));
  TRefObject::Dispose();
}

TThreadImageData* TImageTaskPool::FindTask(const String& Key) {
  TKeyItem* Item = nullptr;
  if (!Tasks || !Tasks->GetExistingKeyItem(Key, Item)) return nullptr;
  return dynamic_cast<TThreadImageData*>(Item->First());
}

bool TImageTaskPool::AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview,
                             bool Up) {
  TKeyItem* Item = nullptr;
  // A known key keeps its task object and its place unless Up is set. A key item without a task at
  // its head gets a new one, which joins the queue too.
  if (Tasks->GetExistingKeyItem(Key, Item)) {
    auto* Task = dynamic_cast<TThreadImageData*>(Item->First());
    if (!Task) {
      Task = new TThreadImageData;
      Task->Key = Key;
      Item->Insert(0, Task);
      Queue->Add(Task);
    }
    Task->FitSize = FitSize;
    Task->FileName = FileName;
    Task->Preview = Preview;
    if (Up) {
      Queue->Remove(Task);
      Queue->Insert(0, Task);
    }
    return true;
  }
  auto* Task = new TThreadImageData;
  Task->Key = Key;
  Task->FitSize = FitSize;
  Task->FileName = FileName;
  Task->Preview = Preview;
  if (Up)
    Queue->Insert(0, Task);
  else
    Queue->Add(Task);
  Tasks->GetKeyItem(Key)->Insert(0, Task);
  return true;
}

bool TImageTaskPool::DelTask(const String& Key) {
  TThreadImageData* Task = FindTask(Key);
  if (!Task) return false;
  // Both lists let go of the task before it is freed, so neither keeps a dead pointer.
  Queue->Remove(Task);
  Tasks->DeleteKey(Key);
  Task->Free();
  return true;
}

bool TImageTaskPool::UpTask(const String& Key) {
  TThreadImageData* Task = FindTask(Key);
  if (!Task) return false;
  Queue->Remove(Task);
  Queue->Insert(0, Task);
  return true;
}

void TImageTaskPool::Clear() {
  // Tasks only refers to the objects; they are freed once, through Queue.
  if (Tasks) Tasks->Clear(false);
  if (Queue) Queue->FreeItems();
}

int32_t TImageTaskPool::GetCount() const { return Queue ? Queue->GetCount() : 0; }

void TImageTaskPool::SetPaused(bool Value) { FPaused = Value; }

bool TImageTaskPool::CanLoadPreview(const String& FileName) { return CanLoadPreviewName(FileName); }

TImage* TImageTaskPool::FindIcon(const String&, const TSize&) { return nullptr; }

bool TImageTaskPool::GetTaskEx(TThreadImageLoader* Loader) {
  // Loader->AddTask writes over a task still in the slot, so the slot must be empty here. The
  // worker only takes from it, so it stays empty until the call below.
  if (!Loader || !Loader->GetIsEmpty() || GetCount() == 0) return false;
  auto* Task = static_cast<TThreadImageData*>(Queue->Extract(0));
  Tasks->DeleteKey(Task->Key);
  Loader->AddTask(Task->Key, Task->FileName, Task->FitSize, Task->Preview, false);
  Task->Free();
  return false;
}

// ---- TImageTaskPoolEx --------------------------------------------------------------------

TImageTaskPoolEx::TImageTaskPoolEx(TReceiveProc Receive) : ReceiveProc(Receive) {
  Icons = new THashList(TaskPoolBuckets);
  Loader = new TThreadImageLoader(0, MakeMethod<&TImageTaskPoolEx::GetThreadData>(this));
  SetPaused(false);
}

void TImageTaskPoolEx::Dispose() {
  if (Loader) {
    Loader->Abort();
    Loader->WaitCloseActivity();
    TRefObject::Free(std::exchange(Loader, nullptr));
  }
  if (Icons) {
    Icons->Clear(true);
    TRefObject::Free(std::exchange(Icons, nullptr));
  }
  TImageTaskPool::Dispose();
}

void TImageTaskPoolEx::RefillSlot() {
  // The slot is empty as soon as the worker has taken its task, so the next one can wait there
  // while a picture is being made.
  if (Loader && !GetPaused() && Loader->GetIsEmpty()) GetTaskEx(Loader);
}

bool TImageTaskPoolEx::AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview,
                               bool Up) {
  TImageTaskPool::AddTask(Key, FileName, FitSize, Preview, Up);
  RefillSlot();
  return true;
}

void TImageTaskPoolEx::SetPaused(bool Value) {
  TImageTaskPool::SetPaused(Value);
  RefillSlot();
}

bool TImageTaskPoolEx::FindIconEx(const String& FileName, const TSize& Size, TImage*& Icon) {
  Icon = nullptr;
  TKeyItem* Item = nullptr;
  if (!Icons || !Icons->GetExistingKeyItem(FileName, Item)) return false;
  for (int32_t I = 0; I < Item->GetCount(); ++I) {
    auto* Image = static_cast<TImage*>(Item->GetItems(I));
    if (Image && (Image->Width() == Size.cx || Image->Height() == Size.cy)) {
      Icon = Image;
      return true;
    }
  }
  return false;
}

TImage* TImageTaskPoolEx::FindIcon(const String& FileName, const TSize& Size) {
  TImage* Icon = nullptr;
  FindIconEx(FileName, Size, Icon);
  return Icon;
}

bool TImageTaskPoolEx::GetTaskEx(TThreadImageLoader* ALoader) {
  while (GetCount() > 0) {
    auto* Task = static_cast<TThreadImageData*>(Queue->First());
    TImage* Icon = nullptr;
    // Only the head is looked at: a cached icon behind a preview stays queued until the preview
    // has gone to the loader.
    if (Task->Preview || !FindIconEx(Task->FileName, Task->FitSize, Icon)) break;
    // An icon answered before: delivered from the cache with message 0.
    Tasks->DeleteKey(Task->Key);
    // Off both lists before the receiver runs, so a receiver that adds the same key gets a new
    // task; the loop reads the head afresh each time.
    Queue->Delete(0);
    TRefObject::AddRef(Icon);
    Task->Image = Icon;
    TRefObject* Data = Task;
    if (ReceiveProc) ReceiveProc(0, Data);
    // Frees what the receiver left in Data; a receiver that sets it to null keeps the task.
    TRefObject::Free(Data);
  }
  return TImageTaskPool::GetTaskEx(ALoader);
}

void TImageTaskPoolEx::GetThreadData(int32_t MessageID, TRefObject*& Data) {
  if (!Loader) return;
  if (auto* Task = dynamic_cast<TThreadImageData*>(Data); Task && !Task->Preview && Task->Image) {
    TImage* Known = nullptr;
    if (!FindIconEx(Task->FileName, Task->FitSize, Known)) {
      // The cache takes its own reference, since the task releases its image when freed.
      TRefObject::AddRef(Task->Image);
      Icons->GetKeyItem(Task->FileName)->Add(Task->Image);
    }
  }
  if (ReceiveProc) ReceiveProc(MessageID, Data);
  RefillSlot();
}

TImageTaskPool* AllocImagePool(TReceiveProc Receive) { return new TImageTaskPoolEx(Receive); }
