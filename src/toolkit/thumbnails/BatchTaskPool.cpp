/*
 * Holds thumbnail tasks on the main thread and feeds them to a TBatchImageLoader in small batches.
 * AddTask files a task by key and order, and Refill calls GetTaskEx when the pool is not paused
 * and the loader's queue is empty. GetTaskEx first answers icon tasks from the cache, then passes
 * the next batch on as text. The loader's post brings GetThreadData, which caches new icons, calls
 * the receiver and refills. Tasks and Queue hold the same pointers and must change together.
 */
#include "toolkit/thumbnails/BatchTaskPool.h"

#include <algorithm>
#include <utility>

#include "app/core/FileTypes.h"
#include "base/HashList.h"
#include "base/List.h"
#include "base/StrUtils.h"
#include "base/UTF8.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/thumbnails/BatchImageLoader.h"
#include "toolkit/thumbnails/ThreadImageLoader.h"
#include "toolkit/thumbnails/ThumbnailImages.h"

namespace {

constexpr int32_t BatchPoolBuckets = 251;
// Tasks handed to the loader at once.
constexpr int32_t BatchSize = 10;

TByteString ToBytes(const String& S) { return Data2ByteString(WideStringToUTF8(S)); }

// The pool frees the list it gave the receiver, and the tasks in it.
void FreeTaskList(TList* List) {
  if (!List) return;
  List->FreeItems();
  List->Free();
}

}  // namespace

// ---- TThreadTaskData ----

TThreadTaskData::TThreadTaskData(const String& ID) : TaskID(EscapeTaskText(ID)) {}

// The key is left out, since GetData puts it in front later. "a,b.png" at 96 x 64 as a preview
// becomes "a#2Cb.png,96,64,1".
void TThreadTaskData::SetData(const String& FileName, const TSize& FitSize, bool Preview) {
  TaskText = ToBytes(EscapeTaskText(FileName) + u"," + IntToStr(FitSize.cx) + u"," + IntToStr(FitSize.cy) + u"," +
                     (Preview ? u"1" : u"0"));
}

void TThreadTaskData::SetData(const TByteString& Text) { TaskText = Text; }

std::vector<String> TThreadTaskData::Items() const { return SplitTaskText(TaskText); }

String TThreadTaskData::GetID() const { return UnescapeTaskText(TaskID); }

String TThreadTaskData::GetFileName() const { return UnescapeTaskText(Items()[0]); }

TSize TThreadTaskData::GetFitSize() const {
  const std::vector<String> I = Items();
  return I.size() >= 3 ? TSize{StrToIntDef(I[1], 0), StrToIntDef(I[2], 0)} : TSize{0, 0};
}

bool TThreadTaskData::GetPreview() const {
  const std::vector<String> I = Items();
  return I.size() >= 4 && I[3] == u"1";
}

// TaskID is already escaped and is joined as it stands. With a four-item record the result has
// five items, so AddParsed finds no sixth one asking for the front and appends the task, which
// keeps the pool's order.
TByteString TThreadTaskData::GetData() const {
  return ToBytes(TaskID + u"," + UTF8ToWideString(TUTF8String(TaskText.View())));
}

// ---- TBatchTaskPool ----

void TBatchTaskPool::Dispose() {
  TBatchTaskPool::Clear();
  TRefObject::Dispose();
}

bool TBatchTaskPool::AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview,
                             bool Up) {
  TThreadTaskData* Task;
  auto It = Tasks.find(Key);
  // A waiting task is changed in place and keeps its position unless Up is set; both containers
  // see the change through the shared pointer.
  if (It != Tasks.end()) {
    Task = It->second;
    if (Up) {
      auto Q = std::find(Queue.begin(), Queue.end(), Task);
      if (Q != Queue.end()) {
        Queue.erase(Q);
        Queue.push_front(Task);
      }
    }
  } else {
    Task = new TThreadTaskData(Key);
    Tasks.emplace(Key, Task);
    if (Up)
      Queue.push_front(Task);
    else
      Queue.push_back(Task);
  }
  Task->SetData(FileName, FitSize, Preview);
  return true;
}

bool TBatchTaskPool::DelTask(const String& Key) {
  auto It = Tasks.find(Key);
  if (It == Tasks.end()) return false;
  TThreadTaskData* Task = It->second;
  Tasks.erase(It);
  Queue.erase(std::remove(Queue.begin(), Queue.end(), Task), Queue.end());
  Task->Free();
  return true;
}

bool TBatchTaskPool::UpTask(const String& Key) {
  auto It = Tasks.find(Key);
  if (It == Tasks.end()) return false;
  auto Q = std::find(Queue.begin(), Queue.end(), It->second);
  if (Q != Queue.end()) {
    Queue.erase(Q);
    Queue.push_front(It->second);
  }
  return true;
}

void TBatchTaskPool::Clear() {
  Tasks.clear();
  for (TThreadTaskData* T : Queue) T->Free();
  Queue.clear();
}

bool TBatchTaskPool::CanLoadPreview(const String& FileName) { return CanLoadPreviewName(FileName); }

TImage* TBatchTaskPool::FindIcon(const String&, const TSize&) { return nullptr; }

bool TBatchTaskPool::GetTaskEx(TBatchImageLoader* Loader) {
  if (!Loader || Queue.empty() || !Loader->GetIsEmpty()) return false;
  // With the loader's queue found empty above, this is 10 - 0 = 10.
  const int32_t Limit = BatchSize - Loader->GetQueueCount();
  std::vector<TByteString> Texts;
  while (!Queue.empty() && int32_t(Texts.size()) < Limit) {
    TThreadTaskData* Task = Queue.front();
    Queue.pop_front();
    Texts.push_back(Task->GetData());
    Tasks.erase(Task->GetID());
    // Waiting tasks preview, preview, icon, preview give a batch of three; the last one waits for
    // a later call.
    const bool Icon = !Task->GetPreview();
    Task->Free();
    if (Icon) break;  // an icon task ends the batch
  }
  Loader->AddTaskList(Texts);
  return false;
}

// ---- TBatchTaskPoolEx ----

TBatchTaskPoolEx::TBatchTaskPoolEx(TReceiveProc Receive) : ReceiveProc(Receive) {
  Icons = new THashList(BatchPoolBuckets);
  Loader = new TBatchImageLoader(1, MakeMethod<&TBatchTaskPoolEx::GetThreadData>(this));
}

void TBatchTaskPoolEx::Dispose() {
  if (Loader) {
    // The worker runs on the loader's own members, so it must have ended before the loader is
    // freed. Loader is null afterwards, which makes Refill and Clear pass it by.
    Loader->Abort();
    Loader->WaitCloseActivity();
    TRefObject::Free(std::exchange(Loader, nullptr));
  }
  if (Icons) {
    Icons->Clear(true);
    TRefObject::Free(std::exchange(Icons, nullptr));
  }
  TBatchTaskPool::Dispose();
}

void TBatchTaskPoolEx::Refill() {
  if (Loader && !GetPaused() && Loader->GetIsEmpty()) GetTaskEx(Loader);
}

bool TBatchTaskPoolEx::AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview,
                               bool Up) {
  TBatchTaskPool::AddTask(Key, FileName, FitSize, Preview, Up);
  Refill();
  return true;
}

void TBatchTaskPoolEx::SetPaused(bool Value) {
  TBatchTaskPool::SetPaused(Value);
  Refill();
}

void TBatchTaskPoolEx::Clear() {
  // Tasks already handed over are dropped as well; a picture in the making can still arrive, and
  // the icon cache stays.
  if (Loader) Loader->Clear();
  TBatchTaskPool::Clear();
}

bool TBatchTaskPoolEx::FindIconEx(const String& FileName, const TSize& Size, TImage*& Icon) {
  Icon = nullptr;
  TKeyItem* Item = nullptr;
  if (!Icons || !Icons->GetExistingKeyItem(FileName, Item)) return false;
  for (int32_t I = 0; I < Item->GetCount(); ++I) {
    auto* Image = static_cast<TImage*>(Item->GetItems(I));
    // One matching side is enough, because MakeThumbnail asks for icons at the box's smaller side:
    // a 96 x 64 box asks for a 64 x 64 icon, which is found by its height. The caller gets no
    // reference of its own.
    if (Image && (Image->Width() == Size.cx || Image->Height() == Size.cy)) {
      Icon = Image;
      return true;
    }
  }
  return false;
}

TImage* TBatchTaskPoolEx::FindIcon(const String& FileName, const TSize& Size) {
  TImage* Icon = nullptr;
  FindIconEx(FileName, Size, Icon);
  return Icon;
}

bool TBatchTaskPoolEx::GetTaskEx(TBatchImageLoader* ALoader) {
  if (Queue.empty()) return false;
  auto* Answers = new TList;
  // Goes through the whole queue, so a cached icon is answered even behind waiting previews, and
  // it does not count towards the batch.
  for (auto It = Queue.begin(); It != Queue.end();) {
    TThreadTaskData* Task = *It;
    TImage* Icon = nullptr;
    if (Task->GetPreview() || !FindIconEx(Task->GetFileName(), Task->GetFitSize(), Icon)) {
      ++It;
      continue;
    }
    It = Queue.erase(It);
    Tasks.erase(Task->GetID());
    if (ReceiveProc) {
      auto* D = new TThreadImageData;
      // The answer releases its image when it is freed, so it needs a reference besides the
      // cache's.
      TRefObject::AddRef(Icon);
      D->Image = Icon;
      D->Key = Task->GetID();
      D->FileName = Task->GetFileName();
      D->FitSize = Task->GetFitSize();
      D->Preview = false;
      Answers->Add(D);
    }
    Task->Free();
  }
  // Called only after the loop: a receiver that adds a task changes Queue, which would make It
  // invalid.
  if (ReceiveProc && Answers->GetCount() > 0) {
    TRefObject* Data = Answers;
    ReceiveProc(0, Data);
  }
  FreeTaskList(Answers);
  return TBatchTaskPool::GetTaskEx(ALoader);
}

void TBatchTaskPoolEx::GetThreadData(int32_t MessageID, TRefObject*&) {
  if (!Loader) return;
  auto* List = new TList;
  Loader->GetResList(List);
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    auto* Task = static_cast<TThreadImageData*>(List->GetItems(I));
    TImage* Known = nullptr;
    // Looked up in the cache first, so that two results of one size for the same file store one
    // icon.
    if (!Task->Preview && Task->Image && !FindIconEx(Task->FileName, Task->FitSize, Known)) {
      TRefObject::AddRef(Task->Image);
      Icons->GetKeyItem(Task->FileName)->Add(Task->Image);
    }
  }
  if (ReceiveProc && List->GetCount() > 0) {
    TRefObject* Data = List;
    ReceiveProc(MessageID, Data);
  }
  FreeTaskList(List);
  // While tasks of the batch still wait in the loader this does nothing; the post of a later
  // result tries again.
  Refill();
}

TBatchTaskPool* AllocBatchImagePool(TReceiveProc Receive) { return new TBatchTaskPoolEx(Receive); }
