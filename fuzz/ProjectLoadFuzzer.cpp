// libFuzzer target of loading a project from its INI text: the bytes are
// project text given the current format's identity ([Main]
// "globalversion"), set up as an editable project (slides, times, repaired
// file names) and stored again. What is stored loads back to a project that
// stores the same text with the same slides and total time.
//
// The engine settings and the projects' temporary folders go to a scratch
// folder of this process, removed at exit.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "app/core/KivProgram.h"
#include "app/core/ProgDummy.h"
#include "base/ByteString.h"
#include "base/UTF8.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "project/edit/KivLoadSave.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slides.h"

namespace {

std::string ProjectLoadScratch;

void ProjectLoadCleanUp() {
  std::error_code Ec;
  if (!ProjectLoadScratch.empty()) std::filesystem::remove_all(ProjectLoadScratch, Ec);
}

void ProjectLoadSetUp() {
  if (!ProjectLoadScratch.empty()) return;
  std::string Tmpl = (std::filesystem::temp_directory_path() / "vc-fuzz-project-load-XXXXXX").string();
  if (!mkdtemp(Tmpl.data())) abort();
  ProjectLoadScratch = Tmpl;
  setenv("XDG_DATA_HOME", (Tmpl + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (Tmpl + "/cache").c_str(), 1);
  SetTempRootBase(SysPathToString(Tmpl + "/tmp"));
  atexit(&ProjectLoadCleanUp);
}

std::string ProjectLoadText(TIniFile* Ini) {
  TMemoryStream* S = new TMemoryStream();
  (void)Ini->SaveToStream(S, false);
  std::string Text = fuzz::TextOf(S);
  S->Free();
  return Text;
}

// The stored text of the project Ini loads to; its slide count and total time.
std::string ProjectLoadRoundTrip(TIniFile* Ini, int32_t& Count, int32_t& Total) {
  TRef<TKivProject> P = MakeRef<TKivProject>();
  (void)GetKivProjectFromIni(Ini, P.Get());
  Count = P->Slides->GetCount();
  Total = P->TotalTime();
  TRef<TIniFile> Out = MakeRef<TIniFile>();
  FUZZ_CHECK(SaveProjectToIni(Out.Get(), u"/fuzz/show.kiv", u"Save", etSave, P.Get()));
  return ProjectLoadText(Out.Get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  ProjectLoadSetUp();
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(fuzz::Bytes(Data, Size)));
  Ini->WriteString(u"Main", u"globalversion", u"1");
  int32_t Count1 = 0, Total1 = 0, Count2 = 0, Total2 = 0;
  const std::string First = ProjectLoadRoundTrip(Ini.Get(), Count1, Total1);
  TRef<TIniFile> Again = MakeRef<TIniFile>();
  Again->LoadFromText(Data2ByteString(First));
  const std::string Second = ProjectLoadRoundTrip(Again.Get(), Count2, Total2);
  FUZZ_CHECK(Count1 == Count2);
  FUZZ_CHECK(Total1 == Total2);
  FUZZ_CHECK(First == Second);
  ReleaseAllTempDirs();
  FreeKivProgram();
  FreeProgDummy();
  return 0;
}
