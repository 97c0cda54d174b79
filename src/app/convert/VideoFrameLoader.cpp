/*
 * Decodes video frames on a worker thread for the trim row. AddTask puts a time and a fresh
 * identifier into the request slot; MainProc waits for it, copies it out together with the file
 * name, and has the frame decoded and turned without the lock. The finished picture goes into
 * Result and a message is posted, after which GetTaskData hands the result to its caller.
 */
#include "app/convert/VideoFrameLoader.h"

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "files/FileStream.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/BitmapOps.h"


void TVideoFrameData::Dispose() {
  TRefObject::Free(std::exchange(Image, nullptr));
  TRefObject::Dispose();
}

// A half turn and a quarter turn are combined: for 270, 270 / 180 = 1 turns the frame over and 270
// % 180 = 90 adds the clockwise quarter, while 90 takes just the quarter and 180 just the half.
// After a failed turn Bitmap still points to a bitmap that the caller must free.
bool TurnTrimFrame(TSysBitmap*& Bitmap, int32_t Rotation) {
  if (!Bitmap) return false;
  if ((Rotation / 180) % 2 == 1 && !Bmp24_Rotate180(Bitmap)) return false;
  if (Rotation % 180 == 90) {
    TSysBitmap* Turned = AllocSysBitmap(Bitmap->Height, Bitmap->Width, PF_BGR8);
    if (!Bmp24_Rotate90CW(Bitmap, Turned)) {
      Turned->Free();
      return false;
    }
    TRefObject::Free(std::exchange(Bitmap, Turned));
  }
  return true;
}

TVideoFrameLoader::TVideoFrameLoader(int32_t AMessageID, TReceiveProc Receive) : MessageID(AMessageID) {
  // The post box must exist before the worker starts, because the worker posts to it without a
  // null check.
  PostBox = AppPostman()->AllocPostBox(Receive);
  StartActivity(MakeMethod<&TVideoFrameLoader::MainProc>(this), false);
}

void TVideoFrameLoader::Dispose() {
  TRefObject::Free(std::exchange(PostBox, nullptr));
  TRefObject::Free(std::exchange(FrameSource, nullptr));
  TRefObject::Free(std::exchange(Result, nullptr));
  TActiveMonitor::Dispose();
}

String TVideoFrameLoader::AddTask(int32_t Time) {
  Lock();
  String Task;
  if (!FileName.empty()) {
    TGUID G{};
    CoCreateGuid(G);
    Task = GUID2Str(G);
    PendingTime = Time;
    PendingTask = Task;
  }
  Unlock();
  return Task;
}

TVideoFrameData* TVideoFrameLoader::GetTaskData() {
  Lock();
  TVideoFrameData* D = std::exchange(Result, nullptr);
  Unlock();
  return D;
}

void TVideoFrameLoader::SetFileName(const String& AFileName) {
  Lock();
  FileName = AFileName;
  Unlock();
}

void TVideoFrameLoader::Abort() {
  TActiveMonitor::Abort();
  if (PostBox) PostBox->Close();
}

bool TVideoFrameLoader::GetTask(int32_t& Time, String& Task, String& File) {
  // Putting -1 back empties the slot, so a request is taken once. A negative time given to AddTask
  // would count as no request.
  Time = std::exchange(PendingTime, -1);
  Task = std::exchange(PendingTask, String());
  File = FileName;
  return Time >= 0;
}

void TVideoFrameLoader::MainProc() {
  while (!GetAborted()) {
    int32_t Time = -1;
    String Task, File;
    Lock();
    while (!GetAborted() && !GetTask(Time, Task, File)) Await();
    Unlock();
    // An abort can arrive just as a request is taken, so both ways out of the wait are tested
    // before decoding starts.
    if (GetAborted() || Time < 0) break;
    LoadVideoFrame(Time, Task, File);
  }
}

bool TVideoFrameLoader::EnsureSource(const String& File) {
  if (FrameSource && OpenedName == File) return true;
  // The source is the worker's alone: the old one goes here, never while
  // it is read.
  TRefObject::Free(std::exchange(FrameSource, nullptr));
  // The name is recorded before the open is tried. If that fails, FrameSource stays null, so the
  // test at the top fails again and the next request retries the file.
  OpenedName = File;
  VideoParams = DefVideoParams;
  if (File.empty()) return false;
  auto* Stream = new TFileStream(File, am_Read, dm_DenyWrite, om_OpenExisting);
  FrameSource = OpenVideo(Stream, true, File);
  if (!FrameSource) return false;
  VideoParams = GetVideoFileParams(File);
  while (VideoParams.Rotation < 0) VideoParams.Rotation += 360;
  // A rotation of -90 has become 270 above, and 450 comes down to 90 here, which keeps
  // TurnTrimFrame within 0..359.
  VideoParams.Rotation %= 360;
  return true;
}

void TVideoFrameLoader::LoadVideoFrame(int32_t Time, const String& Task, const String& File) {
  try {
    LoadVideoFrameInt(Time, Task, File);
  } catch (...) {
    // A file that cannot be read gives no frame; the next request, or the
    // next file, is served as usual.
    TRefObject::Free(std::exchange(FrameSource, nullptr));
  }
}

void TVideoFrameLoader::LoadVideoFrameInt(int32_t Time, const String& Task, const String& File) {
  if (!EnsureSource(File)) return;
  const int32_t Index = FrameSource->GetFrameIndex(double(Time));
  TFrameInfo Info;
  if (!FrameSource->DecodeFrameEx(Index, Info)) return;
  const TSize Size = FrameSource->Params.Size;
  if (Size.cx <= 0 || Size.cy <= 0) return;
  TSysBitmap* Bitmap = AllocSysBitmap(Size.cx, Size.cy, PF_BGR8);
  if (!FrameSource->GetFrameRGB(Bitmap) || !TurnTrimFrame(Bitmap, VideoParams.Rotation)) {
    TRefObject::Free(Bitmap);
    return;
  }
  TImage* Image = ALLOCIMAGEFROMBITMAP ? ALLOCIMAGEFROMBITMAP(Bitmap, true, String()) : nullptr;
  if (!ALLOCIMAGEFROMBITMAP) TRefObject::Free(Bitmap);
  if (!Image) return;
  Lock();
  // An unfetched result is reused and its old picture freed. The fields change under one lock, so
  // the main thread cannot see a picture paired with another request's time.
  if (!Result) Result = new TVideoFrameData;
  TRefObject::Free(std::exchange(Result->Image, Image));
  Result->FrameIndex = Index;
  Result->TaskID = Task;
  Result->Time = Time;
  Unlock();
  // The message carries no data. Two messages may find one result when the first was replaced
  // before being fetched; the second GetTaskData then returns null.
  if (!GetAborted()) PostBox->PostMessage(MessageID, nullptr);
}
