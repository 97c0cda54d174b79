#pragma once
// The batched thumbnail loader: one worker thread with a queue of its own.
// Tasks come over as text records ("key,file,width,height,preview", "#" and
// "," of texts escaped as "#23" and "#2C"), up to ten under one acquisition
// of the monitor; finished tasks collect in a result list and one post tells
// the main thread to fetch them all (a burst of results costs one post, with
// no pacing). Pictures are made as by the one-slot loader (MakeThumbnail).

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/Monitor.h"
#include "base/PostBox.h"
#include "base/Types.h"
#include "toolkit/thumbnails/ThreadImageLoader.h"

class TList;

// "#" -> "#23", then "," -> "#2C"; and back.
String EscapeTaskText(const String& S);
String UnescapeTaskText(const String& S);
// The comma-separated items of a UTF-8 task record (still escaped).
std::vector<String> SplitTaskText(const TByteString& Text);

class TBatchImageLoader : public TActiveMonitor {
public:
  // Starts the worker at once; a post AMessageID (without data) reaches
  // Receive when results wait (GetResList fetches them).
  TBatchImageLoader(int32_t AMessageID, TReceiveProc Receive);

  TAppPostBox* PostBox = nullptr;  // one reference
  int32_t MessageID = 0;

  // Under one acquisition of the monitor: each text becomes a task (texts
  // with a side below 1 are skipped); true when one was added.
  bool AddTaskList(const std::vector<TByteString>& Texts);
  bool AddTaskEx(const TByteString& Text);
  // False for a fit size with a side below 1.
  bool AddTask(const String& Key, const String& FileName, const TSize& FitSize, bool Preview, bool Up);
  // Moves every finished task into List (cleared first; it owns them).
  void GetResList(TList* List);
  int32_t GetQueueCount();
  int32_t GetResultCount();
  bool GetIsEmpty();
  // Frees the waiting task of Key; false when none waits.
  bool DeleteTask(const String& Key);
  // Frees the waiting tasks and the results not yet fetched.
  void Clear();
  bool GetPaused();
  void SetPaused(bool Value);
  TPreviewType GetPreviewType();
  void SetPreviewType(TPreviewType Value);
  // Aborts the worker and closes the post box.
  void Abort() override;

protected:
  void Dispose() override;

private:
  bool AddParsed(const TByteString& Text);
  TThreadImageData* GetData(const String& Key, bool Up);
  bool GetTask(TThreadImageData*& Task);
  void DoSendData(TThreadImageData* Task);
  void MainProc();
  void LoadItem(TThreadImageData* Task);

  // All under the monitor.
  std::unordered_map<String, TThreadImageData*> FTasks;  // the waiting tasks, owned
  std::deque<TThreadImageData*> FQueue;                  // their order
  std::vector<TThreadImageData*> FResults;               // finished, owned
  bool FPosted = false;
  bool FPaused = false;
  TPreviewType FPreviewType = ptStack;
};
