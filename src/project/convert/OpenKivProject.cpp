#include "project/convert/OpenKivProject.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/Exception.h"
#include "base/StrUtils.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "ini/IniFile.h"
#include "ini/IniText.h"
#include "ini/ReadIniValue.h"
#include "project/convert/KivProjectConverter1.h"
#include "project/format/IniQueries.h"
#include "project/model/MediaQueries.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"
#include "slideshow/effects/EffectStores.h"

namespace {

String OpenButtonsPath;
bool OpenIsEffect = false;

// The store's manager: through the user-effect hooks when they are filled
// (store effects then read their sections from their own effect files),
// else a plain one. An empty StoreFolder is the user store's folder.
TKIVEffectManager* MakeStoreManager(TEffectManagerData* Data, const String& StoreFolder) {
  if (StoreFolder.empty() && GetUserEffManager) return GetUserEffManager(Data);
  if (!StoreFolder.empty() && GetUserEffManagerEx) return GetUserEffManagerEx(Data, StoreFolder);
  if (!StoreFolder.empty()) Data->SetStoreFolder(StoreFolder);
  return new TKIVEffectManager(Data);
}

// Tells the log which of the project's transitions the store brought up to
// date, and which source sections the store's copy lacked (its effect file
// missing, say): such a transition keeps none of them.
void LogTakenFromStore(TKIVEffectManager* Project, const std::vector<double>& Before, const String& ProjectFile,
                       const String& StoreFile) {
  if (!Log) return;
  for (int32_t I = 0; I < int32_t(Before.size()); ++I) {
    TEffectProp* E = Project->GetEffect(I);
    if (!E || E->GetRevision() <= Before[size_t(I)]) continue;
    const String Name = u"\"" + E->FIni->GetName() + u"\"";
    Log->Str(ProjectFile + u": the transition " + Name + u" is taken from " + StoreFile + u" (revision " +
             TIniItem::GetValue(TIniList::FindIdent(E->FIni, u"revision")) + u")");
    for (int32_t K = 0; K < E->GetSectionsCount(); ++K)
      if (TIniItem* Ref = E->GetSectionRef(K); Ref && !E->GetResource(K, false))
        Log->Str(ProjectFile + u": the transition " + Name + u" taken from " + StoreFile +
                 u" lacks its source section \"" + Ref->GetValue() + u"\"");
  }
}

// Synchronises the project's manager with the store in FileName; the store
// tree is loaded, used and dropped.
void SyncWithStore(TKIVEffectManager* Project, const String& ProjectFile, const String& FileName,
                   const String& StoreFolder) {
  TIniFile* Store = new TIniFile();
  static_cast<void>(Store->LoadFromFile(FileName));
  auto* Data = new TIniEffectManagerData(Store);
  TRef<TKIVEffectManager> Manager = TRef<TKIVEffectManager>::Adopt(MakeStoreManager(Data, StoreFolder));
  std::vector<double> Before(size_t(Project->GetCountEx(false)));
  for (int32_t I = 0; I < int32_t(Before.size()); ++I)
    if (TEffectProp* E = Project->GetEffect(I)) Before[size_t(I)] = E->GetRevision();
  try {
    if (SyncEffects(Project, Manager.Get()) & SyncDstUpdated) LogTakenFromStore(Project, Before, ProjectFile, FileName);
  } catch (...) {
    Manager.Reset();
    TRefObject::Free(Store);
    throw;
  }
  Manager.Reset();
  TRefObject::Free(Store);
}

}  // namespace

String TOpenKivProjectFile::SendExtraParams(TConverterParamType ParamType) {
  switch (ParamType) {
    case path_buttons: return OpenButtonsPath;
    case is_effect: return OpenIsEffect ? u"1" : u"0";
  }
  return String();
}

void SyncProjectEffects(TIniFile* Ini, const String& FileName) {
  if (!Ini) return;
  TRef<TKIVEffectManager> Project = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Ini));
  // The user store first, so an effect both stores hold ends with the
  // higher of their revisions in the project.
  SyncWithStore(Project.Get(), FileName, GetUserEffectFilename(), String());
  SyncWithStore(Project.Get(), FileName, GetEffectFilename(), ExtractFilePath(GetEffectFilename(), true));
}

TIniFile* OpenKivProjectStream(TStream* Stream, const String& FileName, const String& ButtonsPath,
                               const String& VersionText, bool IsEffect, bool& Newer, bool& Converted,
                               bool Repair) {
  Newer = false;
  Converted = false;
  OpenButtonsPath = ButtonsPath;
  OpenIsEffect = IsEffect;
  String Digits = VersionText;
  if (size_t Dot = Digits.find(u'.'); Dot != String::npos) Digits.erase(Dot, 1);
  const int32_t Target = StrToInt(Digits);

  TRef<TIniFile> Ini;
  {
    TRef<TKivConverter> Conv =
        TRef<TKivConverter>::Adopt(ConvertToVer(Stream, Target, FileName, &TOpenKivProjectFile::SendExtraParams));
    if (Conv) {
      Ini = TRef<TIniFile>::Adopt(GetIniFile(Conv.Get()));
      Newer = dynamic_cast<TNewerVersionConverter*>(Conv.Get()) != nullptr;
      Converted = Conv->FromVersion < Conv->ToVersion;
    }
  }
  if (!Ini) return nullptr;
  // Every reader of the slide count takes it from [Times]: a count beyond
  // the slides the file describes would size slide tables and time lines
  // that nothing fills; one below zero names no slide.
  if (TIniItem* Count = TIniList::FindIdent(Ini->FindSection(u"Times"), u"opt_slidescount")) {
    const int32_t Held = SlidesHeld(Ini.Get());
    if (const int32_t N = TIniItem::ToInt(Count, 0); N > Held || N < 0) Count->SetInt(std::clamp(N, 0, Held));
  }
  RestoreAudioGuids(Ini.Get());
  if (Repair) SyncProjectEffects(Ini.Get(), FileName);
  {
    TRef<TKIVEffectManager> Manager = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Ini.Get()));
    RepairLocalEffects(Manager.Get());
  }
  return Ini.Detach();
}

String ProjectFormatProblem(const String& FileName, const String& MinorVersionText) {
  // Read as the converter factory reads it.
  if (MinorVersionText.empty()) return FileName + u": the project names no format";
  constexpr int32_t NoNumber = INT32_MIN;
  // A number past 32 bits is named as written, never as what it wraps to.
  const bool Minus = MinorVersionText[0] == u'-';
  size_t End = Minus ? 1 : 0, Lead = End;
  while (End < MinorVersionText.size() && MinorVersionText[End] >= u'0' && MinorVersionText[End] <= u'9') ++End;
  while (Lead + 1 < End && MinorVersionText[Lead] == u'0') ++Lead;
  if (End == MinorVersionText.size() && End - Lead > 9)
    return FileName + u": project format " + MinorVersionText + (Minus ? u" is older" : u" is newer") +
           u" than this program reads";
  const int32_t MV = StrToIntDef(MinorVersionText, NoNumber);
  if (MV == NoNumber)
    return FileName + u": project format \"" + MinorVersionText + u"\" is not one this program reads";
  if (MV < 1)
    return FileName + u": project format " + IntToStr(MV) + u" is older than this program reads";
  if (MV > CurrentMinorVersion)
    return FileName + u": project format " + IntToStr(MV) + u" is newer than this program reads";
  return String();
}

TIniFile* OpenKivProjectFile(const String& FileName, const String& ButtonsPath, const String& VersionText,
                             bool IsEffect, bool& Newer, bool& Converted, bool Repair) {
  TRef<TFileStream> Stream = MakeRef<TFileStream>(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  Newer = false;
  Converted = false;
  // Read whole, converted and parsed, a project costs memory many times its
  // size; no show comes near the bound.
  if (const int64_t Size = Stream->GetCount(); Size > MaxProjectFileSize)
    // The sizes in bytes: a file just past the bound reads as the bound in
    // whole megabytes.
    throw EProjectFormatError(FileName + u": the project is damaged: its " + Int64ToStr(Size) + u" bytes (" +
                              FloatToStr(double(Size) / (1 << 20), 2) + u" MB) are more than a project holds (at most " +
                              Int64ToStr(MaxProjectFileSize) + u" bytes, " +
                              IntToStr(int32_t(MaxProjectFileSize >> 20)) + u" MB)");
  TIniFile* Ini = nullptr;
  try {
    Ini = OpenKivProjectStream(Stream.Get(), FileName, ButtonsPath, VersionText, IsEffect, Newer, Converted,
                               Repair);
  } catch (const Exception&) {
  } catch (const std::exception&) {
  }
  if (Ini) return Ini;
  // Why the converter found no project: a format outside the ladder is told
  // apart from a file that cannot be opened or parsed.
  String Text;
  try {
    Stream->SetPosition(0);
    ReadIniValue(Text, Stream.Get(), u"main", u"MinorVersion", String());
  } catch (const Exception&) {
    return nullptr;
  }
  // A project saved as UTF-16 names its format in characters this reader
  // does not see: its encoding is the reason, not a missing format.
  if (Text.empty()) {
    uint8_t Head[4] = {};
    Stream->SetPosition(0);
    const int32_t N = Stream->ReadBuffer(Head, 4);
    const bool LE = N >= 2 && ((Head[0] == 0xFF && Head[1] == 0xFE) || (N == 4 && Head[1] == 0 && Head[3] == 0 &&
                                                                       Head[0] != 0 && Head[2] != 0));
    const bool BE = N >= 2 && ((Head[0] == 0xFE && Head[1] == 0xFF) || (N == 4 && Head[0] == 0 && Head[2] == 0 &&
                                                                       Head[1] != 0 && Head[3] != 0));
    if (LE || BE)
      throw EProjectFormatError(FileName + u": the project is UTF-16 text (" + (LE ? u"little" : u"big") +
                                u"-endian), which this program does not read: save it as UTF-8");
  }
  if (String Problem = ProjectFormatProblem(FileName, Text); !Problem.empty()) throw EProjectFormatError(Problem);
  TByteString Bytes;
  Stream->SetPosition(0);
  if (LoadTextFromStream(Stream.Get(), false, Bytes) && !MakeRef<TIniFile>()->LoadFromText(Bytes))
    throw EProjectFormatError(FileName + u": " + IniNestingProblem());
  return nullptr;
}
