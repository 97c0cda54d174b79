/*
 * Builds previews on a worker thread from requests queued on the main thread. AddTask stores
 * copies in the Task fields under the lock, and GetTask moves them out under the same lock, so the
 * build itself runs without holding it. BuildIni passes the finished tree to the post box, and
 * MainProc releases the request's copies after each round, even after a logged failure.
 */
#include "app/presets/ThreadJXBuilder.h"

#include <climits>

#include "app/presets/VideoConvertBuilder.h"
#include "app/presets/VideoPreset.h"
#include "base/BasicTypes.h"
#include "base/Exception.h"
#include "base/StringList.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "ini/IniFile.h"

namespace {

TIniFile* BuildWithBuilder(TKIVVideoPreset* Preset, TStringList* Files) {
  TRef<TVideoConvertBuilder> Builder = MakeRef<TVideoConvertBuilder>(Files);
  // GetKivIni clips both bounds to the list: with three files, -1 becomes 0 and the count becomes
  // 3.
  return Builder->GetKivIni(Preset, -1, INT32_MAX);
}

void FreeFileList(TStringList*& Files) {
  if (!Files) return;
  Files->ClearEx(true);
  TRefObject::Free(Files);
  Files = nullptr;
}

}  // namespace

TThreadJXBuilder::TThreadJXBuilder(int32_t AMessageID, TReceiveProc ReceiveProc, TBuildProc ABuild)
    : MessageID(AMessageID), Clock(&TimeGetTime), Pause(&Sleep), FBuild(ABuild ? ABuild : &BuildWithBuilder) {
  PostBox = AppPostman()->AllocPostBox(ReceiveProc);
  // Started last, since the worker may at once use the fields set above.
  StartActivity(MakeMethod<&TThreadJXBuilder::MainProc>(this), false);
}

void TThreadJXBuilder::Dispose() {
  TRefObject::Free(TaskPreset);
  TaskPreset = nullptr;
  FreeFileList(TaskFiles);
  TRefObject::Free(PostBox);
  PostBox = nullptr;
  TActiveMonitor::Dispose();
}

String TThreadJXBuilder::AddTask(TKIVVideoPreset* Preset, TStringList* Files) {
  Lock();
  try {
    TRefObject::Free(TaskPreset);
    TaskPreset = nullptr;
    FreeFileList(TaskFiles);
    TaskPreset = Preset->Duplicate();
    TaskFiles = new TStringList();
    TaskFiles->Assign(Files);
    // Each preset in the copied list gets its own reference, which FreeFileList gives back later.
    for (int32_t I = 0; I < TaskFiles->GetCount(); ++I)
      if (auto* P = dynamic_cast<TKIVVideoPreset*>(TaskFiles->GetObject(I))) TRefObject::AddRef(P);
    TaskID = GUID2Str(CreateGUID());
  } catch (...) {
    Unlock();
    throw;
  }
  // Copied under the lock, because the worker may take TaskID away as soon as it is released.
  const String ID = TaskID;
  Unlock();
  return ID;
}

void TThreadJXBuilder::Abort() {
  TActiveMonitor::Abort();
  if (PostBox) PostBox->Close();
}

bool TThreadJXBuilder::GetTask(TKIVVideoPreset*& Preset, TStringList*& Files, String& ID) {
  Preset = std::exchange(TaskPreset, nullptr);
  Files = std::exchange(TaskFiles, nullptr);
  ID = std::exchange(TaskID, String());
  if (Preset && Files && !ID.empty()) return true;
  // A partial request is dropped.
  TRefObject::Free(Preset);
  Preset = nullptr;
  FreeFileList(Files);
  return false;
}

void TThreadJXBuilder::MainProc() {
  while (!GetAborted()) {
    TKIVVideoPreset* Preset = nullptr;
    TStringList* Files = nullptr;
    String ID;
    Lock();
    bool Have = false;
    while (!GetAborted() && !(Have = GetTask(Preset, Files, ID))) Await();
    Unlock();
    if (Have && !GetAborted()) {
      try {
        BuildIni(Preset, Files, ID);
      } catch (const Exception& E) {
        // The window keeps asking for previews: log the failure and serve
        // the next request.
        LogOut(u"Preview build failed: " + E.Message());
      } catch (const std::exception& E) {
        LogOut(u"Preview build failed: " + SysPathToString(E.what()));
      }
    }
    TRefObject::Free(Preset);
    FreeFileList(Files);
  }
}

void TThreadJXBuilder::BuildIni(TKIVVideoPreset* Preset, TStringList* Files, const String& ID) {
  TIniFile* Ini = FBuild(Preset, Files);
  if (!Ini) return;
  if (GetAborted()) {
    TRefObject::Free(Ini);
    return;
  }
  Ini->SetName(ID);
  PostBox->PostMessage(MessageID, Ini);
  // With the last pause ended at 1000 and the clock at 1030, the worker sleeps 70 ms. The unsigned
  // difference stays right when the counter wraps. The post comes first, so the wait holds back
  // the next build and not this result.
  const uint32_t Elapsed = Clock() - LastPostTime;
  if (Elapsed < PreviewPostPause) Pause(int32_t(PreviewPostPause - Elapsed));
  LastPostTime = Clock();
}
