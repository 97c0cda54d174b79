#pragma once
// One task in the task list window: the name of the task's first source in
// bold, a line telling how many more encodes the task makes ("and 2
// file(-s)"), a progress bar with the task's state ("Wait", "Waiting for its
// editor", "Paused", "Finished", "Skipped", "Stopped") and edit and delete buttons at the top right,
// which raise the item's events TaskItemEditEvent and TaskItemDeleteEvent.
// The task itself is the runner list's entry, shared. Main thread only.

#include <cstdint>
#include <functional>

#include "base/RefObject.h"
#include "base/Types.h"
#include "toolkit/lists/FrameList.h"

class TFrameCaption;
class TFrameSmallProgress;
class TFrameSpeedButton;
class TTaskListItem;

inline constexpr int32_t TaskItemEditEvent = 4196;
inline constexpr int32_t TaskItemDeleteEvent = 4211;

// The item's state text and bar for the task's overall state: -1 leaves
// the bar as it is. A task skipped because the user stopped it (Stopped)
// says "Stopped"; a queued one whose editor is open (Edited) says that it
// waits for it, unless the list is paused.
String TaskItemStateText(int32_t TotalState, bool Paused, int32_t& Percent, bool Stopped = false,
                         bool Edited = false);
// The "more files" line for a task of Encodes encodes; empty for one.
String TaskItemFilesText(int32_t Encodes);

class TFrameTaskListItem : public TFrameListItem {
public:
  TFrameTaskListItem(TFrameList* AList, int32_t AIndex, TTaskListItem* AEntry);

  TRef<TTaskListItem> Entry;
  TFrameCaption* Title = nullptr;
  TFrameCaption* FilesCaption = nullptr;
  TFrameSmallProgress* Progress = nullptr;
  TFrameSpeedButton* EditButton = nullptr;
  TFrameSpeedButton* DeleteButton = nullptr;
  std::function<bool()> OnIsEncoderPaused;
  // Whether a converter edits the task now ("-TaskEdit"); nil: never.
  std::function<bool(const String& TaskId)> OnIsTaskEdited;
  // The edited state the item shows.
  bool ShownEdited = false;

  const String& TaskId() const;
  // Takes the entry (a new read of its task) and shows it.
  void SetEntry(TTaskListItem* AEntry);
  void InitControls();
  void RealignControls();
  // The bar of a running task: the entry's progress with Percent of the
  // running encode done; no state text, except "Paused" while the panel is
  // paused (the relay goes on then, and the item keeps saying why it stands).
  void SetCurrentProgress(int32_t Percent);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  int32_t GetRequiredHeight(int32_t W) override;

private:
  TFrameSpeedButton* MakeButton(const String& Name, bool Edit);
};
