#pragma once
// The trim row's frame loader: a worker that decodes the frame of a video
// at the newest requested time, turned as the file asks, and tells the main
// thread through a post box that a frame is ready.
//
// One slot for the request and one for the result: a request replaces one
// still waiting, a result not yet fetched is replaced by a newer one. The
// monitor's lock guards the request, the result and the file name; decoding
// runs unlocked. The frame source is the worker's own: a new file name
// reaches it when it takes the next request, and it then drops the old
// source and opens the new file itself, so no source in use is freed. The
// worker holds a reference on the loader until it has returned.

#include <cstdint>

#include "base/Monitor.h"
#include "base/PostBox.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "media/frames/VideoSource.h"

class TImage;
class TSysBitmap;

class TVideoFrameData : public TRefObject {
public:
  TImage* Image = nullptr;  // owned
  int32_t FrameIndex = -1;
  String TaskID;
  int32_t Time = 0;  // ms

protected:
  void Dispose() override;
};

class TVideoFrameLoader : public TActiveMonitor {
public:
  // Main thread: a post box for Receive, no request, the worker started.
  TVideoFrameLoader(int32_t AMessageID, TReceiveProc Receive);

  int32_t PendingTime = -1;       // -1: no request waits
  String PendingTask;
  TAppPostBox* PostBox = nullptr;  // one reference
  int32_t MessageID = 0;
  TVideoFrameData* Result = nullptr;  // not yet fetched; owned
  String FileName;

  // Main thread: a new request for the frame at Time (replacing a waiting
  // one) and its identifier; empty, and nothing asked, without a file.
  String AddTask(int32_t Time);
  // Main thread: takes the newest result out (the caller frees it); nil
  // when there is none.
  TVideoFrameData* GetTaskData();
  // Main thread: the next request opens this file.
  void SetFileName(const String& AFileName);
  // Also closes the post box: nothing more is delivered.
  void Abort() override;

  // The worker's own (tests read them once the worker is idle).
  TFrameSource* FrameSource = nullptr;  // one reference
  TVideoParams VideoParams;
  String OpenedName;  // the file FrameSource reads

protected:
  void Dispose() override;

private:
  void MainProc();
  // With the lock held: takes the waiting request; the file to use.
  bool GetTask(int32_t& Time, String& Task, String& File);
  // A frame that fails, or a file that raises, gives no result.
  void LoadVideoFrame(int32_t Time, const String& Task, const String& File);
  void LoadVideoFrameInt(int32_t Time, const String& Task, const String& File);
  // Opens File when the source reads another one (or none).
  bool EnsureSource(const String& File);
};

// Turns a 24-bit frame as a display rotation asks (0..359: 90 clockwise,
// 180 over, 270 both); Bitmap is replaced by the turned copy when the turn
// swaps its sides. False when a turn failed.
bool TurnTrimFrame(TSysBitmap*& Bitmap, int32_t Rotation);
