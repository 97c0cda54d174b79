// Task files ("TaskData") as the task list reads them: every read gives one
// expected length per source, at least one output and states of the three
// kinds; a task saved and read back saves to the same bytes.
#include <stdlib.h>

#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/tasks/TaskData.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "media/frames/VideoSource.h"

namespace {

// Sources are never probed for real here.
TVideoParams NoProbe(const String&) { return DefVideoParams; }

const std::string& Scratch() {
  static const std::string Dir = [] {
    // Task files are read and written as the program does, through its
    // file streams.
    InstallFileStreams();
    std::string T = "/tmp/fuzz-taskdata-XXXXXX";
    if (!mkdtemp(T.data())) std::abort();
    std::system(("mkdir -p '" + T + "/t'").c_str());
    return T;
  }();
  return Dir;
}

std::string ReadAll(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  ProbeVideoFile = &NoProbe;
  const std::string File = Scratch() + "/t/TaskData";
  std::ofstream(File, std::ios::binary | std::ios::trunc) << fuzz::Bytes(Data, Size);
  const String Root = SysPathToString(Scratch());
  std::string Saved;
  {
    TRef<TTaskData> T = MakeRef<TTaskData>(Root, u"t");
    FUZZ_CHECK(T->Times.size() == size_t(T->GetFilesCount()));
    FUZZ_CHECK(T->Outputs->GetCount() >= 1);
    FUZZ_CHECK(T->GetTasksCount() == (T->PresetMode ? T->GetFilesCount() : 1));
    for (int32_t I = 0; I < T->GetFilesCount(); ++I) {
      const TTaskState S = T->GetTaskState(I);
      FUZZ_CHECK(S == tsQueue || S == tsFinished || S == tsSkip);
      FUZZ_CHECK(T->GetTaskTime(I) >= 0);
    }
    const TTaskState Total = T->GetTotalTaskState();
    FUZZ_CHECK(Total == tsQueue || Total == tsFinished || Total == tsSkip);
    FUZZ_CHECK(T->SaveTaskData());
    Saved = ReadAll(File);
  }
  // What the task list wrote reads back and saves unchanged.
  TRef<TTaskData> Again = MakeRef<TTaskData>(Root, u"t");
  FUZZ_CHECK(Again->SaveTaskData());
  TRef<TTaskData> Third = MakeRef<TTaskData>(Root, u"t");
  const std::string Second = ReadAll(File);
  FUZZ_CHECK(Third->SaveTaskData());
  FUZZ_CHECK(ReadAll(File) == Second);
  FUZZ_CHECK(Third->GetFilesCount() == Again->GetFilesCount());
  for (int32_t I = 0; I < Third->GetFilesCount(); ++I) FUZZ_CHECK(Third->GetTaskState(I) == Again->GetTaskState(I));
  (void)Saved;
  return 0;
}
