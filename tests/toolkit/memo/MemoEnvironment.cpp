// Makes the memo's default context menu and installs a clipboard kept inside
// the process before the first test: both live for the process, so no test
// is charged with them (nor with the timer service the first clipboard
// write starts).
#include <gtest/gtest.h>

#include "platform/forms/Clipbrd.h"
#include "toolkit/memo/FrameMemo.h"

namespace {

class TMemoEnvironment : public testing::Environment {
  void SetUp() override {
    DefMemoPopupMenu();
    SetClipboard(new TLocalClipboard);
    // The first write starts the process's timer service.
    CLIPBOARD->SetText(String());
    CLIPBOARD->OnTimer(nullptr);
  }
  void TearDown() override { SetClipboard(nullptr); }
};

testing::Environment* const MemoEnvironment = testing::AddGlobalTestEnvironment(new TMemoEnvironment);

}  // namespace
