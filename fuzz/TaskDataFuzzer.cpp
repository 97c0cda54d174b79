// Task files ("TaskData") as the task list reads them: every read gives one
// expected length per source, at least one output and states of the three
// kinds; a save keeps the top-level keys the task list does not write; a
// task saved and read back saves to the same bytes.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/tasks/TaskData.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"

namespace {

// Sources are never probed for real here.
TVideoParams NoProbe(const String&) { return DefVideoParams; }

// A folder of the input's own ("t" holding the task), removed with all the
// task list wrote once the input is done, so runs leave no files behind.
struct TScratchFolder {
  std::string Path;
  TScratchFolder() {
    std::string T = "/tmp/fuzz-taskdata-XXXXXX";
    if (!mkdtemp(T.data())) std::abort();
    Path = T;
    std::filesystem::create_directory(Path + "/t");
  }
  ~TScratchFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(Path, Ec);
  }
};

std::string ReadAll(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// Keys the task list writes itself: its fixed keys and the numbered
// "item"N and "output"N.
bool IsTaskListKey(const std::string& Name) {
  std::string L;
  for (char C : Name) L += char(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
  for (const char* K : {"presetmode", "presetname", "params", "globalaspect", "fps", "timeelapsed"})
    if (L == K) return true;
  for (const std::string P : {"item", "output"})
    if (L.size() > P.size() && L.compare(0, P.size(), P) == 0) return true;
  return false;
}

// A key name of letters, digits and "_" only.
bool IsPlainName(const std::string& Name) {
  if (Name.empty()) return false;
  for (char C : Name)
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Task files are read and written as the program does, through its file
  // streams.
  static const bool Installed = [] {
    InstallFileStreams();
    return true;
  }();
  (void)Installed;
  ProbeVideoFile = &NoProbe;
  const TScratchFolder Scratch;
  const std::string File = Scratch.Path + "/t/TaskData";
  std::ofstream(File, std::ios::binary | std::ios::trunc) << fuzz::Bytes(Data, Size);
  const String Root = SysPathToString(Scratch.Path);
  std::string Saved;
  // The input as the INI writer spells it (written once and read back), to
  // compare the saved task with.
  TRef<TIniFile> Before = MakeRef<TIniFile>();
  if (!Before->LoadFromFile(SysPathToString(File))) Before->Clear();
  const String Respelled = SysPathToString(Scratch.Path + "/before");
  FUZZ_CHECK(Before->SaveToFile(Respelled));
  FUZZ_CHECK(Before->LoadFromFile(Respelled));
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
  // The keys beside the task list's own are still there, unchanged.
  {
    TRef<TIniFile> After = MakeRef<TIniFile>();
    FUZZ_CHECK(After->LoadFromFile(SysPathToString(File)));
    TIniSection* Top = Before->FindSection(String());
    TIniSection* NewTop = After->FindSection(String());
    for (int32_t I = 0; I < Top->GetCount(); ++I) {
      TIniItem* Item = Top->GetItem(I);
      if (!Item->IsIdent()) continue;
      const std::string Name = StringToSysPath(Item->GetName());
      if (IsTaskListKey(Name) || !IsPlainName(Name)) continue;
      TIniItem* Kept = NewTop->FindIdent(Item->GetName());
      FUZZ_CHECK(Kept && Kept->GetData() == Top->FindIdent(Item->GetName())->GetData());
    }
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
