// libFuzzer target of loading a project from its INI text: the bytes are
// project text given the current format's identity ([Main]
// "globalversion"), set up as an editable project (slides, times, repaired
// file names) and stored again. What is stored loads back to a project of
// the same slides and total time that stores the same sections, keys,
// objects and slide times. (File names may change again: the repair turns
// one "X:/" drive form per pass into a folder.)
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

// The names of every section, key and object (with its type), in order, and
// the whole [Times] section.
void ProjectLoadShapeOf(TIniList* List, std::string& Out) {
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TIniItem* It = List->GetItem(I);
    Out += std::string(It->ID.View());
    if (It->IsA(ic_List)) {
      Out += ":" + std::string(It->Data.View()) + "{";
      ProjectLoadShapeOf(static_cast<TIniList*>(It), Out);
      Out += "}";
    }
    Out += "\n";
  }
}

std::string ProjectLoadShape(TIniFile* Ini) {
  std::string Out;
  ProjectLoadShapeOf(Ini, Out);
  if (TIniSection* Times = Ini->FindSection(u"Times"))
    for (int32_t I = 0; I < Times->GetCount(); ++I)
      Out += std::string(Times->GetItem(I)->ID.View()) + "=" + std::string(Times->GetItem(I)->Data.View()) + "\n";
  return Out;
}

// The stored form of the project Ini loads to; its slide count and total time.
TRef<TIniFile> ProjectLoadRoundTrip(TIniFile* Ini, int32_t& Count, int32_t& Total) {
  TRef<TKivProject> P = MakeRef<TKivProject>();
  (void)GetKivProjectFromIni(Ini, P.Get());
  Count = P->Slides->GetCount();
  Total = P->TotalTime();
  TRef<TIniFile> Out = MakeRef<TIniFile>();
  FUZZ_CHECK(SaveProjectToIni(Out.Get(), u"/fuzz/show.kiv", u"Save", etSave, P.Get()));
  return Out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  ProjectLoadSetUp();
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(fuzz::Bytes(Data, Size)));
  Ini->WriteString(u"Main", u"globalversion", u"1");
  int32_t Count1 = 0, Total1 = 0, Count2 = 0, Total2 = 0;
  TRef<TIniFile> First = ProjectLoadRoundTrip(Ini.Get(), Count1, Total1);
  // The stored text read back, as a file is.
  TMemoryStream* S = new TMemoryStream();
  FUZZ_CHECK(First->SaveToStream(S, false));
  TRef<TIniFile> Again = MakeRef<TIniFile>();
  Again->LoadFromText(Data2ByteString(fuzz::TextOf(S)));
  S->Free();
  TRef<TIniFile> Second = ProjectLoadRoundTrip(Again.Get(), Count2, Total2);
  FUZZ_CHECK(Count1 == Count2);
  FUZZ_CHECK(Total1 == Total2);
  FUZZ_CHECK(ProjectLoadShape(First.Get()) == ProjectLoadShape(Second.Get()));
  ReleaseAllTempDirs();
  FreeKivProgram();
  FreeProgDummy();
  return 0;
}
