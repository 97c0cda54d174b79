// The texts of the task list window's items and the question before
// finished outputs are overwritten, as the window shows them without a
// language file.
#include <gtest/gtest.h>

#include "app/tasks/TaskData.h"
#include "app/windows/TaskListItem.h"
#include "app/windows/TaskPanel.h"
#include "base/StringList.h"

TEST(TaskListTexts, ItemStatesGiveTheirWordAndBar) {
  struct {
    TTaskState State;
    bool Paused;
    const char16_t* Text;
    int32_t Percent;
  } Cases[] = {
      {tsQueue, false, u"Wait", 0},        {tsQueue, true, u"Paused", -1},   {tsFinished, false, u"Finished", 100},
      {tsFinished, true, u"Finished", 100}, {tsSkip, false, u"Skipped", 0}, {tsSkip, true, u"Skipped", 0},
  };
  for (const auto& C : Cases) {
    int32_t Percent = 42;
    EXPECT_EQ(TaskItemStateText(C.State, C.Paused, Percent), String(C.Text));
    EXPECT_EQ(Percent, C.Percent) << int(C.State) << C.Paused;
  }
}

TEST(TaskListTexts, ATaskTheUserStoppedSaysStopped) {
  int32_t Percent = 42;
  EXPECT_EQ(TaskItemStateText(tsSkip, false, Percent, true), String(u"Stopped"));
  EXPECT_EQ(Percent, 0);
  // Only a skipped task is said stopped.
  EXPECT_EQ(TaskItemStateText(tsFinished, false, Percent, true), String(u"Finished"));
  EXPECT_EQ(TaskItemStateText(tsQueue, false, Percent, true), String(u"Wait"));
}

// A queued task whose editor is open says that it waits for it; the
// paused list and the other states keep their word.
TEST(TaskListTexts, AQueuedTaskBeingEditedSaysItWaitsForItsEditor) {
  struct {
    TTaskState State;
    bool Paused;
    const char16_t* Text;
  } Cases[] = {{tsQueue, false, u"Waiting for its editor"},
               {tsQueue, true, u"Paused"},
               {tsFinished, false, u"Finished"},
               {tsSkip, false, u"Skipped"}};
  for (const auto& C : Cases) {
    int32_t Percent = 42;
    EXPECT_EQ(TaskItemStateText(C.State, C.Paused, Percent, false, true), String(C.Text)) << int(C.State);
  }
}

TEST(TaskListTexts, MoreFilesLineCountsTheOtherEncodes) {
  EXPECT_EQ(TaskItemFilesText(0), String());
  EXPECT_EQ(TaskItemFilesText(1), String());
  // One more file is said in the singular.
  EXPECT_EQ(TaskItemFilesText(2), String(u"and 1 file"));
  EXPECT_EQ(TaskItemFilesText(12), String(u"and 11 file(-s)"));
}

TEST(TaskListTexts, OverwriteQuestionListsFiveNamesAtMost) {
  TRef<TStringList> L = MakeRef<TStringList>();
  L->Add(u"/out/a.mp4");
  EXPECT_EQ(TaskOverwriteText(u"Q?", L.Get()), String(u"Q?\r\n\r\na.mp4"));
  for (const char16_t* N : {u"/out/b.mp4", u"/out/c.mp4", u"/out/d.mp4", u"/o/e.mp4"}) L->Add(N);
  EXPECT_EQ(TaskOverwriteText(u"Q?", L.Get()),
            String(u"Q?\r\n\r\na.mp4\r\nb.mp4\r\nc.mp4\r\nd.mp4\r\ne.mp4"));
  L->Add(u"/out/f.mp4");
  L->Add(u"/out/g.mp4");
  EXPECT_EQ(TaskOverwriteText(u"Q?", L.Get()),
            String(u"Q?\r\n\r\na.mp4\r\nb.mp4\r\nc.mp4\r\nd.mp4\r\ne.mp4\r\n..."));
}
