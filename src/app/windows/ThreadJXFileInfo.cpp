/*
 * A worker takes the pending file request, probes it outside the lock and posts the same object
 * back as the answer. SetTask and the worker hand requests over through the Task pointer,
 * exchanged under the monitor's lock. LoadItem also spaces the answers out, while JXFrameRateText
 * is a separate formatter.
 */
#include "app/windows/ThreadJXFileInfo.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/BasicTypes.h"
#include "base/Exception.h"
#include "base/Threads.h"
#include "base/UTF8.h"

TThreadJXFileInfo::TThreadJXFileInfo(int32_t AEventID, TReceiveProc ReceiveProc, TProbeProc AProbe)
    : EventID(AEventID), Clock(&TimeGetTime), Pause(&Sleep), FProbe(AProbe ? AProbe : &GetVideoFileParams) {
  // The post box must exist before the worker starts, because LoadItem posts to it.
  PostBox = AppPostman()->AllocPostBox(ReceiveProc);
  StartActivity(MakeMethod<&TThreadJXFileInfo::MainProc>(this), false);
}

void TThreadJXFileInfo::Dispose() {
  TRefObject::Free(Task);
  Task = nullptr;
  TRefObject::Free(PostBox);
  PostBox = nullptr;
  TActiveMonitor::Dispose();
}

void TThreadJXFileInfo::SetTask(const String& FileName) {
  auto* Fresh = new TJXFileData(FileName);
  Lock();
  // Frees a request still waiting; one the worker has taken left Task null and is unaffected.
  TRefObject::Free(std::exchange(Task, Fresh));
  Unlock();
}

void TThreadJXFileInfo::Abort() {
  TActiveMonitor::Abort();
  if (PostBox) PostBox->Close();
}

bool TThreadJXFileInfo::GetTask(TJXFileData*& ATask) {
  ATask = std::exchange(Task, nullptr);
  return ATask != nullptr;
}

void TThreadJXFileInfo::MainProc() {
  while (!GetAborted()) {
    TJXFileData* Taken = nullptr;
    Lock();
    bool Have = false;
    while (!GetAborted() && !(Have = GetTask(Taken))) Await();
    // Released before the probe, so SetTask need not wait for a slow file.
    Unlock();
    if (Have && !GetAborted())
      LoadItem(Taken);
    else
      TRefObject::Free(Taken);
  }
}

void TThreadJXFileInfo::LoadItem(TJXFileData* ATask) {
  try {
    ATask->Params = FProbe(ATask->FileName);
    // A file the decoder cannot open probes to no picture: answered as not
    // probed, so the window shows nothing rather than 0x0.
    ATask->Inited = ATask->Params.Size.cx > 0 && ATask->Params.Size.cy > 0;
  } catch (...) {
    // The window ignores such answers; the worker serves the next request.
    ATask->Inited = false;
  }
  if (GetAborted()) {
    TRefObject::Free(ATask);
    return;
  }
  PostBox->PostMessage(EventID, ATask);
  // The pause follows the post, so it delays the next answer, not this one: 30 ms elapsed means a
  // 70 ms pause.
  const uint32_t Elapsed = Clock() - LastPostTime;
  if (Elapsed < FileInfoPostPause) Pause(int32_t(FileInfoPostPause - Elapsed));
  LastPostTime = Clock();
}

String JXFrameRateText(double FPS) {
  if (!std::isfinite(FPS) || FPS <= 0) return u"0";
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.2f", FPS);
  std::string T = Buf;
  while (!T.empty() && T.back() == '0') T.pop_back();
  // The zeros stop at the point, so "100.00" becomes "100." and then "100".
  if (!T.empty() && T.back() == '.') T.pop_back();
  return SysPathToString(T);
}
