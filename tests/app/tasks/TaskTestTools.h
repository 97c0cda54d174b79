#pragma once
// Task folders for tests: TaskData texts written into a scratch task folder,
// a probe that answers made-up clips, and file reading.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "TempFolder.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/tasks/ConverterCore.h"
#include "base/StringList.h"
#include "base/Types.h"
#include "base/UTF8.h"
#include "media/frames/VideoSource.h"

inline std::string ReadText(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

inline void WriteText(const std::string& Path, const std::string& Text) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

inline std::string S(const String& U) { return StringToSysPath(U); }
inline String U(const std::string& S) { return SysPathToString(S); }

// Lines joined with CR LF after a byte-order mark, as the INI writer saves.
inline std::string IniText(std::initializer_list<std::string> Lines) {
  std::string T = "\xEF\xBB\xBF";
  for (const std::string& L : Lines) T += L + "\r\n";
  return T;
}

// Made-up clips by file name for the builder's and the task's probe; every
// other name probes as nothing.
class TFakeClips {
public:
  TFakeClips() : FSaved(ProbeVideoFile) { ProbeVideoFile = &Probe; }
  ~TFakeClips() {
    ProbeVideoFile = FSaved;
    Clips().clear();
  }
  void Add(const std::string& Name, int W, int H, int Ms) {
    TVideoParams P = DefVideoParams;
    P.Size = TSize{W, H};
    P.FPS = 1000;
    P.FPSNum = 1000;
    P.FrameCount = Ms;
    Clips()[U(Name)] = P;
  }

private:
  static std::map<String, TVideoParams>& Clips() {
    static std::map<String, TVideoParams> M;
    return M;
  }
  static TVideoParams Probe(const String& F) {
    auto It = Clips().find(F);
    return It == Clips().end() ? DefVideoParams : It->second;
  }
  TVideoParams (*FSaved)(const String&);
};

// A task folder with tasks written as texts.
class TTaskFolder {
public:
  std::string Root() const { return Tmp.SysPath() + "/TaksList"; }
  String RootU() const { return U(Root()); }
  std::string TaskFile(const std::string& Id) const { return Root() + "/" + Id + "/TaskData"; }
  void Write(const std::string& Id, const std::string& Text) const { WriteText(TaskFile(Id), Text); }
  // Sets the TaskData's modification time Seconds after a fixed moment.
  void Touch(const std::string& Id, int Seconds) const {
    const auto Base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(TaskFile(Id), Base + std::chrono::seconds(Seconds));
  }
  TTempFolder Tmp;
};

// Queues Files in a new task of <DataFolder>/TaksList as Convert does with
// the hosted encoder defaults (the resources' default preset) and the global
// output resolution Resolution; the task id, or empty with a failure added
// when nothing was queued.
inline std::string QueueAsConvert(const std::string& DataFolder, const String& Resources, TStringList* Files,
                                  const std::string& Resolution = "Auto") {
  TRef<TConverterCore> Core = MakeRef<TConverterCore>(U(DataFolder + "/TaksList"), U(DataFolder), Resources);
  if (!Core->InitPreset()) {
    ADD_FAILURE() << "no preset in " << S(Resources);
    return {};
  }
  Core->AddNewFilesEx(Files);
  Core->SetGlobalResolution(U(Resolution));
  String Error;
  const bool Queued = Core->Convert(
      [&](const String& ProjectFile, TIniFile* Project, const String& Folder, bool Single, TIniFile* Settings,
          String& Out) {
        return HostedDefaultEncoderOptions(Resources, ProjectFile, Project, Folder, Single, Settings, Out);
      },
      Error);
  if (!Queued) {
    ADD_FAILURE() << S(Error);
    return {};
  }
  return S(Core->TaskID());
}
