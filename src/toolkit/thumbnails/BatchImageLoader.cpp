/*
 * Turns queued picture tasks into thumbnails on one worker thread and gathers the results for a
 * single fetch. The adding methods file a task through GetData; the worker in MainProc takes it
 * with GetTask, makes the picture in LoadItem and stores it through DoSendData, which posts only
 * when no post is outstanding. GetResList then moves the results out and allows the next post. A
 * waiting task is in both FTasks and FQueue, so the two must change together under the monitor.
 */
#include "toolkit/thumbnails/BatchImageLoader.h"

#include <algorithm>
#include <utility>

#include "base/List.h"
#include "base/StrUtils.h"
#include "base/UTF8.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/thumbnails/ThumbnailImages.h"

namespace {

// Holds the loader's monitor for one scope.
class TBatchGuard {
public:
  explicit TBatchGuard(TMonitor* M) : FM(M) { FM->Lock(); }
  ~TBatchGuard() { FM->Unlock(); }

private:
  TMonitor* FM;
};

// The search resumes behind the inserted text, so the "#" of a new "#23" is not replaced again:
// "##" becomes "#23#23" and the loop ends.
String ReplaceAll(String S, const String& From, const String& To) {
  for (size_t At = S.find(From); At != String::npos; At = S.find(From, At + To.size())) S.replace(At, From.size(), To);
  return S;
}

}  // namespace

// Yields at least one item and keeps empty ones: an empty text gives one empty item, "a,,b" gives
// three.
std::vector<String> SplitTaskText(const TByteString& Text) {
  std::vector<String> Parts;
  const String S = UTF8ToWideString(TUTF8String(Text.View()));
  size_t From = 0;
  for (;;) {
    const size_t At = S.find(u',', From);
    Parts.push_back(S.substr(From, At == String::npos ? String::npos : At - From));
    if (At == String::npos) break;
    From = At + 1;
  }
  return Parts;
}

String EscapeTaskText(const String& S) { return ReplaceAll(ReplaceAll(S, u"#", u"#23"), u",", u"#2C"); }

// The commas must come back first. The text "#2C" is escaped as "#232C"; undoing "#23" first would
// give "#2C" and then a wrong ",".
String UnescapeTaskText(const String& S) { return ReplaceAll(ReplaceAll(S, u"#2C", u","), u"#23", u"#"); }

TBatchImageLoader::TBatchImageLoader(int32_t AMessageID, TReceiveProc Receive)
    : PostBox(AppPostman()->AllocPostBox(Receive)), MessageID(AMessageID) {
  StartActivity(MakeMethod<&TBatchImageLoader::MainProc>(this), false);
}

void TBatchImageLoader::Dispose() {
  if (TAppPostBox* Box = std::exchange(PostBox, nullptr)) {
    Box->Close();
    Box->Free();
  }
  Clear();
  TActiveMonitor::Dispose();
}

// Finds or creates the waiting task of Key; the caller holds the monitor and fills in the rest. A
// known key keeps its place in the queue unless Up moves it to the front.
TThreadImageData* TBatchImageLoader::GetData(const String& Key, bool Up) {
  auto It = FTasks.find(Key);
  if (It != FTasks.end()) {
    TThreadImageData* Task = It->second;
    if (Up) {
      auto Q = std::find(FQueue.begin(), FQueue.end(), Task);
      if (Q != FQueue.end()) {
        FQueue.erase(Q);
        FQueue.push_front(Task);
      }
    }
    return Task;
  }
  auto* Task = new TThreadImageData;
  Task->Key = Key;
  FTasks.emplace(Key, Task);
  if (Up)
    FQueue.push_front(Task);
  else
    FQueue.push_back(Task);
  return Task;
}

bool TBatchImageLoader::AddParsed(const TByteString& Text) {
  const std::vector<String> P = SplitTaskText(Text);
  if (P.size() < 5) return false;
  const TSize Fit{StrToIntDef(P[2], 0), StrToIntDef(P[3], 0)};
  // Checked before GetData, so a bad record leaves no half-filled task behind; a side that is no
  // number counts as 0 and is refused here too.
  if (Fit.cx < 1 || Fit.cy < 1) return false;
  const bool Up = P.size() > 5 && P[5] == u"1";
  TThreadImageData* Task = GetData(UnescapeTaskText(P[0]), Up);
  Task->FileName = UnescapeTaskText(P[1]);
  Task->Preview = P[4] == u"1";
  Task->FitSize = Fit;
  return true;
}

bool TBatchImageLoader::AddTaskList(const std::vector<TByteString>& Texts) {
  TBatchGuard G(this);
  bool Added = false;
  for (const TByteString& T : Texts)
    if (AddParsed(T)) Added = true;
  return Added;
}

bool TBatchImageLoader::AddTaskEx(const TByteString& Text) {
  TBatchGuard G(this);
  return AddParsed(Text);
}

bool TBatchImageLoader::AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview,
                                bool Up) {
  if (FitSize.cx < 1 || FitSize.cy < 1) return false;
  TBatchGuard G(this);
  TThreadImageData* Task = GetData(Key, Up);
  Task->FileName = FileName;
  Task->Preview = Preview;
  Task->FitSize = FitSize;
  return true;
}

void TBatchImageLoader::GetResList(TList* List) {
  List->Clear();
  TBatchGuard G(this);
  for (TThreadImageData* T : FResults) List->Add(T);
  FResults.clear();
  // Reset under the same lock that empties the results, so a task finished after this fetch brings
  // a new post.
  FPosted = false;
}

int32_t TBatchImageLoader::GetQueueCount() {
  TBatchGuard G(this);
  return int32_t(FQueue.size());
}

int32_t TBatchImageLoader::GetResultCount() {
  TBatchGuard G(this);
  return int32_t(FResults.size());
}

// Looks at the queue alone: a picture the worker is still making does not count.
bool TBatchImageLoader::GetIsEmpty() { return GetQueueCount() == 0; }

bool TBatchImageLoader::DeleteTask(const String& Key) {
  TBatchGuard G(this);
  auto It = FTasks.find(Key);
  if (It == FTasks.end()) return false;
  TThreadImageData* Task = It->second;
  FTasks.erase(It);
  FQueue.erase(std::remove(FQueue.begin(), FQueue.end(), Task), FQueue.end());
  Task->Free();
  return true;
}

void TBatchImageLoader::Clear() {
  TBatchGuard G(this);
  FQueue.clear();
  for (auto& [Key, Task] : FTasks) Task->Free();
  FTasks.clear();
  for (TThreadImageData* T : FResults) T->Free();
  FResults.clear();
}

bool TBatchImageLoader::GetPaused() {
  TBatchGuard G(this);
  return FPaused;
}

void TBatchImageLoader::SetPaused(bool Value) {
  TBatchGuard G(this);
  FPaused = Value;
}

TPreviewType TBatchImageLoader::GetPreviewType() {
  TBatchGuard G(this);
  return FPreviewType;
}

void TBatchImageLoader::SetPreviewType(TPreviewType Value) {
  TBatchGuard G(this);
  FPreviewType = Value;
}

void TBatchImageLoader::Abort() {
  TActiveMonitor::Abort();
  if (PostBox) PostBox->Close();
}

bool TBatchImageLoader::GetTask(TThreadImageData*& Task) {
  Task = nullptr;
  if (FQueue.empty()) return false;
  Task = FQueue.front();
  FQueue.pop_front();
  // From here the key is free: adding it again while this picture is made queues a second task,
  // and DeleteTask no longer finds this one.
  FTasks.erase(Task->Key);
  return true;
}

void TBatchImageLoader::DoSendData(TThreadImageData* Task) {
  TBatchGuard G(this);
  FResults.push_back(Task);
  if (!FPosted && PostBox) {
    FPosted = true;
    PostBox->PostMessage(MessageID, nullptr);
  }
}

void TBatchImageLoader::MainProc() {
  while (!GetAborted()) {
    TThreadImageData* Task = nullptr;
    Lock();
    while (!GetAborted() && !GetTask(Task)) Await();
    Unlock();
    // An abort can come just after GetTask handed over a task, which is then freed here unmade.
    if (GetAborted() || !Task) {
      TRefObject::Free(Task);
      continue;
    }
    try {
      LoadItem(Task);
    } catch (...) {
      TRefObject::Free(Task);
    }
  }
}

void TBatchImageLoader::LoadItem(TThreadImageData* Task) {
  // Runs without the monitor, so tasks can be added while a picture is decoded.
  TImage* Image = MakeThumbnail(Task);
  if (GetAborted()) {
    FreeImage(Image);
    TRefObject::Free(Task);
    return;
  }
  Task->Image = Image ? Image : AllocSolidImage(Task->FitSize);
  DoSendData(Task);
}
