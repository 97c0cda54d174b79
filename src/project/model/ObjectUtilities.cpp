/*
 * Answers questions about a project held as an INI tree and makes small edits to that tree in
 * place. The effect queries build on one another: GetCustomEffectRefs yields references,
 * FindEffectsResources resolves each to a section, and FindEffectResources scans that section and
 * appends its files to a shared list. File scans and path repairs work relative to the program's
 * current project file, so that must be set before they run. Lists returned as raw pointers belong
 * to the caller.
 */
#include "project/model/ObjectUtilities.h"

#include "app/core/FileTypes.h"
#include "app/core/KivProgram.h"
#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/StringList.h"
#include "base/SysString.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/model/MediaQueries.h"
#include "project/model/ObjectFilesScanner.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"

namespace {

constexpr char16_t UtilVideoExts[] =
    u"avi mpg mpeg mpe mp2 mov mp4 m4v mkv divx xvid 3gp wmv flv rm ram rmvb mts m2ts m2v m2t f4v webm ts mxf";
constexpr char16_t UtilDecodedStillExts[] = u"tif tiff webp avif heic heif psd";

String UtilProjectFile() { return Prog({})->CurrentProjectFile; }

// Appends copies of the scanner's strings to Out and frees the scanner's own list here. ForBuild
// switches both scanner options together.
void UtilScanFiles(TIniList* List, bool ForBuild, TIniList* Clips, TIniList* Table, TStringList* Out) {
  TObjectFilesScanner Scanner(Clips, Table, UtilProjectFile());
  Scanner.GifAsAtlas = ForBuild;
  Scanner.UseLoadFromDisk = ForBuild;
  TStringList* Found = Scanner.GetFilesList(List);
  for (int32_t I = 0; I < Found->GetCount(); ++I) Out->Add(Found->GetString(I));
  Found->Free();
}

// A null slide counts as having no video, so callers can pass the result of FindSection unchecked.
bool UtilSlideHasVideo(TIniList* Slide, bool CheckDecodedImages) {
  return Slide && FindVideoRecByGUID(Slide, u"", CheckDecodedImages);
}

}  // namespace

// Pre-order recursion: an object's own GUID is compared before its children are entered, so when a
// GUID is repeated the outer or earlier object wins.
TIniObject* FindObjectSection(TIniList* List, const String& GUID) {
  if (!List) return nullptr;
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (const TIniItem* G = O->FindIdent(u"GUID"); G && CompareFold(G->GetValue(), GUID)) return O;
    // The key point's own GUID was compared just above; only the descent into it is skipped.
    if (IsIniObjectType(O, u"KeyPoint")) continue;
    if (TIniObject* R = FindObjectSection(O, GUID)) return R;
  }
  return nullptr;
}

void GetGUIDsFromSection(TIniList* List, TStringList* Strings) {
  WalkIniObjects(List, true, [&](TIniObject* O) {
    if (const String G = O->GetString(u"GUID", u""); !G.empty()) Strings->Add(G);
    return false;
  });
}

bool FindViewPortInIni(TIniList* List) {
  return WalkIniObjects(List, false, [](TIniObject* O) { return IsIniObjectType(O, u"ViewPort"); });
}

String ReadMainVideoGUID(TIniList* List) {
  String R;
  WalkIniObjects(List, true, [&](TIniObject* O) {
    // R is overwritten at each match and the walk goes on. A last match without a GUID therefore
    // leaves the result empty, even if an earlier one had a GUID.
    if (IsIniObjectType(O, u"Video") && !O->GetString(u"ImageIndex", u"").empty()) R = O->GetString(u"GUID", u"");
    return false;
  });
  return R;
}

bool IsEqualEffect(TIniList* A, TIniList* B) {
  // A missing side is never equal, not even to another missing one.
  if (!A || !B) return false;
  for (const char16_t* K : {u"ref", u"EffectParams"})
    if (!(TIniItem::GetData(A->FindIdent(K)) == TIniItem::GetData(B->FindIdent(K)))) return false;
  return true;
}

void DeleteMusicObject(TIniList* Section) {
  if (TIniObject* M = Section ? FindMusicObject(Section) : nullptr) {
    // Detached before it is freed, so that the section does not keep a pointer to a dead object.
    M->Remove();
    M->Free();
  }
}

// The tests run from logo through slides and soundtrack to effects and stop at the first hit, so
// effect files are loaded from disk only when the project itself shows no video.
bool IsVideoInProject(TIniFile* Ini, bool CheckDecodedImages) {
  if (!Ini) return false;
  if (CheckDecodedImages && Ini->ReadBool(u"Main", u"opt_logo", false) &&
      CheckExtList(Ini->ReadString(u"Main", u"opt_logo_fn", u""), UtilDecodedStillExts) >= 0)
    return true;
  // Slides are numbered from 1: a count of 3 checks Slide1 to Slide3. Without a stored count no
  // slide is checked.
  const int32_t Slides = Ini->ReadInteger(u"Times", u"opt_slidescount", 0);
  for (int32_t K = 1; K <= Slides; ++K)
    if (UtilSlideHasVideo(Ini->FindSection(u"Slide" + IntToStr(K)), CheckDecodedImages)) return true;
  if (TIniSection* Main = Ini->FindSection(u"Main")) {
    if (TIniObject* Music = FindIniObjectByType(Main, u"Music", nullptr)) {
      bool Found = false;
      // Passing the previous object to FindIniObjectByType continues after it. Found stands in
      // both loop conditions, so one matching item ends both loops.
      for (TIniObject* T = FindIniObjectByType(Music, u"TMusicTrack", nullptr); T && !Found;
           T = FindIniObjectByType(Music, u"TMusicTrack", T))
        for (TIniObject* I = FindIniObjectByType(T, u"TMusicItem", nullptr); I && !Found;
             I = FindIniObjectByType(T, u"TMusicItem", I))
          Found = CheckExtList(I->GetString(u"FileName", u""), UtilVideoExts) >= 0;
      if (Found) return true;
    }
  }
  // The adopted reference owns the list and releases it on either return below.
  TRef<TStringList> Refs = TRef<TStringList>::Adopt(GetCustomEffectRefs(Ini));
  for (int32_t I = 0; I < Refs->GetCount(); ++I) {
    TRef<TIniFile> Eff = MakeRef<TIniFile>();
    // An effect file that fails to load is skipped and counts as having no video; in a loaded one
    // only Slide1 is examined.
    if (Eff->LoadFromFile(Refs->GetString(I)) && UtilSlideHasVideo(Eff->FindSection(u"Slide1"), CheckDecodedImages))
      return true;
  }
  return false;
}

void FindWmaOggM4a(TIniFile* Ini, bool& Wma, bool& Ogg, bool& M4a, bool& Flac, bool& Video) {
  // Cleared before the null check, so the caller gets defined values even without a project.
  Wma = Ogg = M4a = Flac = Video = false;
  if (!Ini) return;
  TIniSection* Main = Ini->GetSection(u"Main");
  TIniObject* Music = FindMusicObject(Main);
  if (!Music) Music = new TIniObject(Main, u"Music", u"Music");
  TRef<TStringList> Files = MakeRef<TStringList>();
  TObjectFilesScanner Scanner(nullptr, nullptr, UtilProjectFile());
  TStringList* Found = Scanner.GetFilesList(Music);
  for (int32_t I = 0; I < Found->GetCount(); ++I) {
    const String F = Found->GetString(I);
    // Lower-cased for the exact comparisons below: "Song.WMA" gives ".wma". Each flag is or-ed
    // with its old value, so later files cannot reset it.
    const String Ext = WideLowerCase(ExtractFileExt(F));
    Wma = Wma || Ext == u".wma";
    Ogg = Ogg || Ext == u".ogg";
    M4a = M4a || Ext == u".m4a";
    Flac = Flac || Ext == u".flac";
    Video = Video || CheckExtList(WideLowerCase(F), UtilVideoExts) >= 0;
  }
  Found->Free();
}

void MakeSingleMusicObjectAndDeleteOthers(TIniFile* Ini, const String& FileName, int32_t Duration) {
  if (!Ini) return;
  // Runs until the first missing number and does not consult the stored slide count: with Slide1,
  // Slide2 and Slide4 present, it handles 1 and 2 and stops.
  for (int32_t K = 1;; ++K) {
    TIniSection* S = Ini->FindSection(u"Slide" + IntToStr(K));
    if (!S) break;
    DeleteMusicObject(S);
    RecMuteVideoObjects(S);
  }
  TIniSection* Main = Ini->FindSection(u"Main");
  DeleteMusicObject(Main);
  if (Main) {
    // The new objects are attached through the parent given to each constructor: Music holds the
    // options and the track, and the track holds the item. Nothing here frees them.
    auto* Music = new TIniObject(Main, u"Music", u"Music");
    auto* Options = new TIniObject(Music, u"MusicOptions", u"TMusicOptions");
    Options->SetString(u"IsRepeat", u"0");
    auto* Track = new TIniObject(Music, u"Track1", u"TMusicTrack");
    Track->SetString(u"IsRepeat", u"0");
    Track->SetString(u"IsMute", u"0");
    Track->SetString(u"Locked", u"0");
    auto* Item = new TIniObject(Track, u"Item1", u"TMusicItem");
    Item->SetString(u"FileName", FileName);
    Item->SetString(u"Duration", IntToStr(Duration));
    for (const char16_t* K : {u"StartTime", u"CrossMode", u"Cross", u"Pause", u"FadeIn", u"FadeOut"})
      Item->SetString(K, u"0");
    Item->SetString(u"Volume", u"100");
    // Created afresh on each call, so repeating the call with the same file gives the item a
    // different GUID.
    Item->SetString(u"GUID", GUID2Str(CreateGUID()));
  }
  if (TIniSection* Tracks = Ini->FindSection(u"Tracks"))
    for (TIniObject* C = FindIniObjectByType(Tracks, u"VideoClip", nullptr); C;
         C = FindIniObjectByType(Tracks, u"VideoClip", C))
      C->SetString(u"Mute", u"1");
}

// Collects in two passes, first over the effects the manager lists, then over the effects set on
// the slides of each track. An effect reached by both passes has its references added twice.
TStringList* GetCustomEffectRefs(TIniFile* Ini) {
  auto* Refs = new TStringList();
  // An empty list rather than null, so callers can adopt and loop over it without a check.
  if (!Ini) return Refs;
  TRef<TKIVEffectManager> Manager = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Ini));
  auto AddRefs = [&](TEffectProp* E) {
    if (!E) return;
    for (int32_t N = 0; N < E->GetSectionsCount(); ++N)
      if (TIniItem* R = E->GetSectionRef(N)) Refs->Add(R->GetValue());
  };
  for (int32_t I = 0; I < Manager->GetCount(); ++I) {
    TEffectProp* E = Manager->GetEffect(I);
    if (E && CompareFold(E->GetEffType(), u"custom") && (E->IsUsed() || E->GetIsLocal())) AddRefs(E);
  }
  TEffectManagerData* Data = Manager->FData;
  for (int32_t T = 0; T < Data->GetTracksCount(); ++T)
    for (int32_t S = 0; S < Manager->GetSlidesCount(T); ++S) {
      TEffectProp* E = Manager->GetSlideEffect(T, S);
      // The slide's entry supplies only the ID; the references are read from the effect that
      // FindEffect returns for it. AddRefs ignores a null result.
      if (E && CompareFold(E->GetEffType(), u"custom")) AddRefs(Manager->FindEffect(E->GetEffID()));
    }
  return Refs;
}

void FindEffectResources(TIniList* Section, TStringList* List, bool IncludeMissing, bool ForBuild) {
  if (!Section || !List) return;
  TRef<TStringList> Found = MakeRef<TStringList>();
  UtilScanFiles(Section, ForBuild, nullptr, nullptr, Found.Get());
  // The section's background picture is added by hand. "CustomEffBg" must be exactly "0": a
  // missing key reads as empty and adds nothing.
  if (Section->GetString(u"bstyle", u"") == u"2" && Section->GetString(u"CustomEffBg", u"") == u"0")
    Found->Add(Section->GetString(u"bfn", u""));
  for (int32_t I = 0; I < Found->GetCount(); ++I) {
    const String F = Found->GetString(I);
    // Each accepted name goes straight into List, so this test drops repeats within Found as well
    // as names from earlier calls.
    if (List->IndexOf(F) >= 0) continue;
    if (!IncludeMissing && !FileExists(F)) continue;
    List->Add(F);
  }
}

TStringList* FindEffectsResources(TIniFile* Ini, TIniList* /*Replacements*/, bool ForBuild) {
  auto* List = new TStringList();
  TRef<TStringList> Refs = TRef<TStringList>::Adopt(GetCustomEffectRefs(Ini));
  // A reference that finds no section is passed on as null and adds nothing. Missing files are
  // kept in the list, which lets TGetProjFiles::UpdateList report them.
  for (int32_t I = 0; I < Refs->GetCount(); ++I)
    FindEffectResources(FindSlideWithGUID(Ini, Refs->GetString(I)), List, true, ForBuild);
  return List;
}

String BugCatchResource(const String& Path, bool IsTemplate) { return BugCatcher(Path, UtilProjectFile(), IsTemplate); }

void BugCatchEffectResourcesEx(const String& FileName, TIniFile* Ini) {
  if (!Ini) return;
  // Global state that holds the effect's file name while the repairs run; it is cleared again at
  // the end.
  EffBugCatchName = FileName;
  TObjectFilesScanner Scanner(nullptr, nullptr, UtilProjectFile());
  auto Repair = [](TIniList* S) {
    for (const char16_t* K : {u"bfn", u"opt_bfn"})
      if (TIniItem* I = S->FindIdent(K)) I->SetValue(BugCatchResource(I->GetValue(), false));
  };
  // Handles the keys at the top level of the file; the loop below repeats this for each section
  // and also repairs the objects under its "Root".
  Repair(Ini);
  for (int32_t I = 0; Ini->Sections && I < Ini->Sections->GetCount(); ++I) {
    auto* S = static_cast<TIniSection*>(Ini->Sections->GetItem(I));
    Repair(S);
    if (TIniObject* Root = FindIniObjectByType(S, u"Root", nullptr)) Scanner.BugCatcher(Root, false);
  }
  EffBugCatchName.clear();
}

void BugCatchEffectResources(const String& FileName) {
  if (!FileExists(FileName)) return;
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  // Leaving here keeps a file that could not be read from being overwritten by the save below.
  if (!Ini->LoadFromFile(FileName)) return;
  BugCatchEffectResourcesEx(FileName, Ini.Get());
  (void)Ini->SaveToFile(FileName);
}
