#include "project/model/RenderQueries.h"

#include <cmath>

#include "base/BasicTypes.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/format/PathFinder.h"
#include "project/model/ObjectFilesScanner.h"

namespace {

// Where the projects' files are found now (FindProjectFile): the project
// file and the folder the project recorded for itself.
struct TProjectPlaces {
  String ProjectFile;
  String RecordedFolder;
  // Name (and what follows a "|" in it) as found now; empty when its file
  // is nowhere.
  String Find(const String& Name) const {
    const size_t Bar = Name.find(u'|');
    const String Found = FindProjectFile(Name, ProjectFile, RecordedFolder);
    if (Found.empty()) return String();
    return Found + (Bar == String::npos ? String() : Name.substr(Bar));
  }
};

// A path of the system that wrote the project: a drive and either slash
// (C:\Photos\a.jpg, C:/Photos/a.jpg) or a network share (\\server\share\a.jpg).
bool IsForeignAbsolutePath(const String& V) {
  if (V.size() >= 4 && V[1] == u':' && (V[2] == u'\\' || V[2] == u'/')) return true;
  return V.size() >= 4 && V[0] == u'\\' && V[1] == u'\\' && V[2] != u'\\';
}

void RepairDrivePaths(TIniList* List, const TProjectPlaces& Places) {
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TIniItem* Item = List->GetItem(I);
    if (!Item->IsIdent()) continue;
    const String V = Item->GetValue();
    if (!IsForeignAbsolutePath(V) || FileExists(V)) continue;
    const String Found = Places.Find(V);
    if (!Found.empty()) Item->SetValue(Found);
  }
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O))
    if (!IsIniObjectType(O, u"KeyPoint")) RepairDrivePaths(O, Places);
}

// A file name relative to the project's folder (pictures, masks, clips,
// music items) becomes the path of that file when it is there; the renderer
// does not depend on the folder it was started in. An absolute name of this
// system's form that leads to no file (a project moved from a Mac, say) is
// looked for by the same rules as a foreign one.
void ResolveFileNames(TIniFile* Ini, const TProjectPlaces& Places) {
  TRef<TKivFileScanner> Scanner = MakeRef<TKivFileScanner>();
  Scanner->OnFindFile = [&](TKivFileScanner*, TIniList*, String& Path, bool& Replace, bool, bool) {
    const String File = Path.substr(0, Path.find(u'|'));
    // Path-variable and generated names are found elsewhere; foreign
    // absolute ones were repaired with every other value above.
    if (File.empty() || File[0] == u'\\' || File[0] == u'%' || File.find(u':') != String::npos) return;
    if (File[0] == u'/' && FileExists(File)) return;
    const String Found = Places.Find(Path);
    if (Found.empty()) return;
    Path = Found;
    Replace = true;
  };
  TIniList* Clips = Ini->FindSection(u"Tracks");
  for (int32_t S = 0, N = TObjectList::GetCount(Ini->Sections); S < N; ++S)
    Scanner->ScanSection(Ini->Sections->GetItem(S), Clips, false);
}

// Raises Motion to 2 (and stops) when an object has two key points or, unless
// delays are ignored, a delay.
void ExamineMotion(TIniList* List, bool IgnoreDelays, int32_t& Motion) {
  int32_t KeyPoints = 0;
  for (TIniObject* O = List->FindFirstObject(); O && Motion < 2; O = TIniList::FindNextObject(O)) {
    if (IsIniObjectType(O, u"KeyPoint")) {
      if (++KeyPoints >= 2) Motion = 2;
      continue;
    }
    if (!IgnoreDelays && (TIniItem::ToInt(O->FindIdent(u"DeltaTime1"), 0) != 0 ||
                          TIniItem::ToInt(O->FindIdent(u"DeltaTime2"), 0) != 0)) {
      Motion = 2;
      return;
    }
    ExamineMotion(O, IgnoreDelays, Motion);
  }
}

}  // namespace

String RecordedProjectFolder(TIniFile* Ini) {
  if (!Ini) return String();
  return ExtractFilePath(DrivePathToUnix(Ini->ReadString(u"Main", u"ProjectFilePath", String())), true);
}

String FindProjectFile(const String& Value, const String& ProjectFile, const String& RecordedFolder) {
  // No bound on the name's length and no need of an extension: whatever the
  // renderer would find and play, the encoder's check finds too.
  const String Name = Value.substr(0, Value.find(u'|'));
  if (Name.empty()) return String();
  const String Found = RecoverResourceFilePath(Name, ProjectFile, RecordedFolder);
  return FileExists(Found) ? Found : String();
}

void FindRelativePaths(TIniFile* Ini, const String& ProjectFileName) {
  try {
    if (!Ini || !FileExists(ProjectFileName) || Ini->ReadInteger(u"main", u"minorversion", 0) < 10) return;
    TCaseBlindProject Lookups(ProjectFileName);
    // The folder the project was saved in, on whatever system that was: its
    // files are looked for at the same places below the project's folder now.
    TProjectPlaces Places;
    Places.ProjectFile = ProjectFileName;
    Places.RecordedFolder = RecordedProjectFolder(Ini);
    for (int32_t S = 0, N = TObjectList::GetCount(Ini->Sections); S < N; ++S)
      RepairDrivePaths(Ini->Sections->GetItem(S), Places);
    ResolveFileNames(Ini, Places);
  } catch (...) {
    // Values repaired so far stay repaired; opening goes on without the rest.
  }
}

bool IsStaticSlide(TIniList* List, bool IgnoreDelays) {
  if (!List) return true;
  int32_t Motion = 0;
  ExamineMotion(List, IgnoreDelays, Motion);
  return Motion < 2;
}

int32_t GetSlidePos(int32_t Index, TIniFile* Ini) {
  if (Index == 0 || !Ini) return 0;
  return Ini->ReadInteger(u"Times", u"opt_synchpos" + IntToStr(Index), 0);
}

void GetVideoAspect(TIniFile* Ini, TAspectRatio& Aspect, double& Ratio) {
  const double W = Ini ? Ini->ReadFloat(u"Main", u"opt_scr_width", 640) : 640;
  const double H = Ini ? Ini->ReadFloat(u"Main", u"opt_scr_height", 480) : 480;
  Aspect = arNone;
  Ratio = H != 0 ? W / H : 0;
  if (H == 0) return;
  if (std::fabs(Ratio - 1.67) < 0.01 || std::fabs(Ratio - 1.6) < 0.01 || std::fabs(Ratio - 1.78) < 0.01)
    Aspect = ar169;
}

bool GetNavBarFiles(const String& FileName, TStringList* List) {
  if (FileName.empty() || !List || !FileExists(FileName)) return true;
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(FileName)) return false;
  for (int32_t S = 0, N = TObjectList::GetCount(Ini->Sections); S < N; ++S) {
    TIniSection* Section = Ini->Sections->GetItem(S);
    for (int32_t I = 0; I < Section->GetCount(); ++I) {
      TIniItem* Item = Section->GetItem(I);
      if (!Item->IsIdent() || Item->GetName().find(u"flnm_") == String::npos) continue;
      const String V = Item->GetValue();
      const size_t Eq = V.find(u'=');
      List->Add(Eq == String::npos ? V : V.substr(Eq + 1));
    }
  }
  return true;
}
