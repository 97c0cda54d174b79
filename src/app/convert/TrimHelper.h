#pragma once
// The trim row of the per-file property panel: a trim bar over the whole
// duration of the focused file, tied to the time edits of the start, the
// length and the end rows. Dragging a handle writes the three rows (each
// then told as changed, so the panel stores them and tells the window) and
// floats a picture of the frame under the handle above the row; the
// pictures come from a frame loader working on a thread of its own.
//
// The controller is kept in the tags of the trim row's option line, which
// frees it when the rows are rebuilt; OnDestroy then clears the panel's
// reference. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/Types.h"

class TFrameControl;
class TFrameTimeEdit;
class TFrameTrimControl;
class TJXPropItem;
class TMouseData;
class TTrimVideoFrame;
class TVideoFrameLoader;

// What the trim row needs of the panel that hosts it: while the row writes
// the time edits itself, the panel ignores their change events.
class TTrimRowOwner {
public:
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;

protected:
  ~TTrimRowOwner() = default;
};

class TTrimHelper : public TEventHandler {
public:
  // Makes the trim control on AHost (growing the host to its height), takes
  // the property's "StartTime" and "Duration" children, then the given
  // times (start, length and total in ms, which win), and starts the frame
  // loader. Each edit may be nil.
  TTrimHelper(TTrimRowOwner* AOwner, TFrameControl* AHost, TJXPropItem* AProp, TFrameTimeEdit* AStartEdit,
              TFrameTimeEdit* ALengthEdit, TFrameTimeEdit* AEndEdit, int32_t AStart, int32_t ALength,
              int32_t ATotal);

  TFrameControl* Host = nullptr;               // the row cell's panel
  TFrameTrimControl* TrimControl = nullptr;    // a child of Host
  TJXPropItem* Prop = nullptr;                 // one reference
  TFrameTimeEdit* StartEdit = nullptr;         // each cleared when destroyed
  TFrameTimeEdit* LengthEdit = nullptr;
  TFrameTimeEdit* EndEdit = nullptr;
  TTrimRowOwner* Owner = nullptr;
  TTrimVideoFrame* FramePicture = nullptr;     // only while a handle is dragged
  String FileName;
  TVideoFrameLoader* Loader = nullptr;         // one reference
  int32_t LastFrame = -1;                      // frame index shown; -1 none
  int32_t UpdateCount = 0;
  TNotifyEvent OnDestroy;                      // called first when disposed

  // Passes the file to the loader.
  void SetFilename(const String& AFileName);
  bool GetEnabled();
  // The option lines of the trim row and of the three time rows, and the
  // trim control.
  void SetEnabled(bool B);
  // Total, then start 0, duration start + length, start, duration: each
  // setter clamps against values already valid.
  void UpdateTimes(int32_t AStart, int32_t ALength, int32_t ATotal);
  void SetTotalTime(int32_t ATotal);
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() {
    if (UpdateCount > 0) --UpdateCount;
  }
  bool IsUpdating() const { return UpdateCount > 0; }
  // Replaces the held property; non-empty "StartTime" and "Duration"
  // children set the trim control's start and duration.
  void SetPropItem(TJXPropItem* AProp);
  // Makes the picture on the window's root (when there is none), places it
  // above the row at the mouse and asks the loader for the frame at Time.
  void ShowVideoFrame(int32_t Time, TMouseData* M);
  void CloseVideoFrame();
  // The loader's notice: shows its newest frame.
  void OnGetVideoFrame(int32_t MessageID, TRefObject*& Data);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void TrimDragged();
};

// The trim row's controller kept in Control's tags, or nil.
TTrimHelper* FindTrimHelper(TFrameControl* Control);
