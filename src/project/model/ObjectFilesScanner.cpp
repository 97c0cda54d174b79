/*
 * Visits the file names stored in an object tree, and lists, repairs or replaces them.
 * TKivFileScanner does the walking and passes each name to its handler, then writes the answer
 * back into the tree. TObjectFilesScanner installs itself as that handler; its mode flags, set
 * before a walk starts, decide what OnFindFile1 does with a name. Replacing a slide's main picture
 * or video takes a separate route through FindMainObjectsWithIndex, with the file, mode and GUID
 * passed to the callback in members. Since both routes keep their working state in the object, one
 * scanner can run one operation at a time.
 */
#include "project/model/ObjectFilesScanner.h"

#include <algorithm>

#include "app/core/ProgDummy.h"
#include "base/CaseFolding.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "files/PathVariables.h"
#include "files/virtual/PathModifiers.h"
#include "base/SysString.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/format/ProjectTexts.h"
#include "project/model/MediaQueries.h"
#include "project/model/MainObjects.h"
#include "project/model/SlideObjectBuilders.h"

String EffBugCatchName;

namespace {

// Len must be the length of Prefix; both callers pass 13 for a 13-character prefix. Data shorter
// than that is no match.
bool StartsWithFold(const TByteString& Data, const char* Prefix, int32_t Len) {
  return Data.GetLen() >= Len && Data2ByteString(Prefix, Len).CompareFoldCase(Data, 0, Len) == 0;
}
}  // namespace

// ---- the walk ----

void TKivFileScanner::ObjectsSearch(TIniList* List, TIniList* Clips, bool LoadFromDisk) {
  if (!List) return;
  for (TIniObject* O = List->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    // An object with an "ImageName" key is judged by that key alone: its "FileName" is not looked
    // at, even when the image name is one that is skipped.
    if (TIniItem* Image = O->FindIdent(u"ImageName")) {
      if (IsIniObjectType(O, u"Text")) {
        if (TIniItem::ToBool(O->FindIdent(u"Rasterize"), false)) DoFindReplace(O, Image, false, false);
      } else if (!StartsWithFold(Image->Data, "PresetedMask:", 13) &&
                 TIniItem::ToInt(O->FindIdent(u"ReplaceWithEffectBuffer"), 0) == 0 &&
                 !StartsWithFold(Image->Data, "TextWithSize:", 13)) {
        DoFindReplace(O, Image, false, false);
      }
    } else if (TIniItem* File = O->FindIdent(u"FileName")) {
      if (IsIniObjectType(O, u"TMusicItem")) {
        DoFindReplace(O, File, false, false);
      } else if (IsIniObjectType(O, u"Video") || IsIniObjectType(O, u"Audio")) {
        const String ClipGUID = O->GetString(u"ClipGUID", String());
        if (ClipGUID.empty()) {
          DoFindReplace(O, File, false, false);
        } else if (TIniObject* Clip = FindVideoClipByGUID(Clips, ClipGUID)) {
          // A GUID without a matching clip reports nothing; the object's own "FileName" is not
          // used instead.
          if (TIniItem* ClipFile = Clip->FindIdent(u"FileName")) {
            const bool ReplaceOnly = LoadFromDisk && TIniItem::ToBool(Clip->FindIdent(u"LoadFromDisk"), false);
            const bool MainClip = !O->GetString(u"ImageIndex", String()).empty();
            // The clip is passed as the object, so a replacement changes the shared record. A
            // second object playing the same clip then reports the name already replaced.
            DoFindReplace(Clip, ClipFile, ReplaceOnly, MainClip);
          }
        }
      }
    }
    // Children are visited whether or not the object itself had a name to report.
    ObjectsSearch(O, Clips, LoadFromDisk);
  }
}

void TKivFileScanner::DoFindReplace(TIniList* Object, TIniItem* Item, bool ReplaceOnly, bool MainClip) {
  const String Old = Item->GetValue();
  String Path = Old;
  bool Replace = false;
  // The handler works on a copy, so a changed Path has no effect unless Replace is set too. An
  // OnFindFile left empty would throw here.
  OnFindFile(this, Object, Path, Replace, ReplaceOnly, MainClip);
  if (!Replace) return;
  // An object called "photo" with the file "a/photo.jpg" becomes "beach" when the file becomes
  // "b/beach.jpg". An object with a name of its own keeps it.
  if (FileNameToIniSafeName(Old) == Object->GetName()) Object->SetName(FileNameToIniSafeName(Path));
  Item->SetValue(Path);
}

String FileNameToIniSafeName(const String& Path) {
  const String Name = ExtractFileName(Path);
  const int32_t Pos = GetFileExtPos(Name);
  const int32_t Len = GetFileExtLen(Name);
  if (Len <= 0 || Pos < 1) return Name;
  // Pos counts from 1. With Pos 6 and Len 4, "photo.jpg" keeps its first five characters and an
  // empty rest from offset 9. The limit to the name's size keeps substr from throwing.
  return Name.substr(0, size_t(Pos - 1)) + Name.substr(std::min(Name.size(), size_t(Pos - 1 + Len)));
}

// ---- repair ----

String BugCatcher(const String& FileName, const String& ProjectFilePath, bool Force) {
  String Name = FileName;
  RestPathDelimiters(Name);
  const size_t Drive = Name.find(u":/");
  // Drops the colon and puts a slash in front: in "C:/pics/a.jpg" Drive is 1, which gives
  // "/C/pics/a.jpg".
  if (Drive != String::npos) Name = u"/" + Name.substr(0, Drive) + Name.substr(Drive + 1);
  // With Force a copy in the project's folder is preferred to the file at its old place. If no
  // other place has it, the name still comes back at the end.
  if (!Force && FileExists(Name)) return Name;

  const String Folder = ExtractFilePath(ProjectFilePath, true);
  const String Short = ExtractFileName(Name);
  if (FileExists(Folder + Short)) return Folder + Short;
  if (!Name.empty()) {
    const String Base = GetProg()->BaseDir();
    // An empty base folder says nothing about where the file was.
    if (!Base.empty() && Name.size() > Base.size() && CompareFileNames(Name.substr(0, Base.size()), Base)) {
      // Keeps the subfolders below the base: with the base "/app/" and the project in "/shows/x/",
      // "/app/fx/a.png" is looked for as "/shows/x/fx/a.png".
      const String Moved = Folder + Name.substr(Base.size());
      if (FileExists(Moved)) return Moved;
    }
    if (!EffBugCatchName.empty()) {
      const String Candidate = ExtractFilePath(EffBugCatchName, true) + Short;
      if (FileExists(Candidate)) return Candidate;
    }
  }
  // A picture that a packed or copied show carries only as its converted
  // copy.
  if (!Name.empty() && !FileExists(Name) && IsConvertedImageKind(Name, true)) {
    // The suffix follows the full name, extension included: "a.png" gives "a.png_kivconv_.qzgfx".
    // A hit returns the name of the copy, not of the picture.
    const String Converted = Name + u"_kivconv_" + u".qzgfx";
    if (FileExists(Converted)) return Converted;
    const String Beside = Folder + ExtractFileName(Converted);
    if (FileExists(Beside)) return Beside;
  }
  // Even when nothing was found, the result may differ from FileName, as slashes and the drive
  // were rewritten above.
  return Name;
}

bool IsConvertedImageKind(const String& Name, bool BmpToo) {
  // With a "|" the extension is taken up to the end of the name, so the atlas suffix is part of
  // the comparison. Other names with "|" are not of a converted kind.
  if (Name.find(u'|') != String::npos) return WideLowerCase(ExtractFileExt(Name)) == u".gif|framesatlas";
  const String Ext = WideLowerCase(ExtractFileExt(Name));
  return Ext == u".png" || (BmpToo && Ext == u".bmp");
}

bool IsNeedConvertingEx(const String& Name, bool BmpToo) {
  const auto Bar = Name.find(u'|');
  // Existence is tested on the part before "|", since the suffix is not part of the name on disk;
  // the kind is then judged by the whole name.
  const String Source = FilePathModifier(Bar == String::npos ? Name : Name.substr(0, Bar));
  if (!FileExists(Source)) return false;
  return IsConvertedImageKind(Name, BmpToo);
}

// ---- the scanner of the project utilities ----

TObjectFilesScanner::TObjectFilesScanner(TIniList* Clips, TIniList* Table, const String& ProjectFilePath)
    : FScanner(new TKivFileScanner()), FClips(Clips), FTable(Table), FProjectFilePath(ProjectFilePath) {
  // The handler captures this, which is one reason the class cannot be copied: a copy's scanner
  // would still call the first object.
  FScanner->OnFindFile = [this](TKivFileScanner* Sender, TIniList* Object, String& Path, bool& Replace,
                                bool ReplaceOnly, bool MainClip) {
    OnFindFile1(Sender, Object, Path, Replace, ReplaceOnly, MainClip);
  };
}

// Clips and Table are not freed here; they stay the caller's and must outlive the scanner's walks.
TObjectFilesScanner::~TObjectFilesScanner() {
  FScanner->Free();
  TRefObject::Free(FResult);
}

TStringList* TObjectFilesScanner::GetFilesList(TIniList* List) {
  TRefObject::Free(FResult);
  FResult = new TStringList();
  // Repair mode may still be on from an earlier BugCatcher call. OnFindFile1 tests it before the
  // table, so the replacements would not be applied.
  FRepairMode = false;
  FCollectMode = true;
  FScanner->ScanSection(List, FClips, UseLoadFromDisk);
  // The list is the caller's from here on: no later walk may add to it.
  TStringList* Result = FResult;
  FResult = nullptr;
  FCollectMode = false;
  return Result;
}

void TObjectFilesScanner::BugCatcher(TIniList* List, bool Force) {
  FRepairMode = true;
  FForceRepair = Force;
  // LoadFromDisk is false here, so no clip is marked replace-only and clips loaded from disk are
  // repaired too.
  FScanner->ScanSection(List, FClips, false);
  FForceRepair = false;
}

void TObjectFilesScanner::OnFindFile1(TKivFileScanner* /*Sender*/, TIniList* Object, String& Path, bool& Replace,
                                      bool ReplaceOnly, bool /*MainClip*/) {
  // Leaves before the collecting step as well, so such a clip is neither changed nor listed.
  if (ReplaceOnly) return;
  if (Path.empty() || Path[0] == u'%') {
    Replace = false;
  } else if (FRepairMode) {
    const String Fixed = ::BugCatcher(Path, FProjectFilePath, FForceRepair);
    // A difference in case alone is not written back. A rewritten slash or drive is, even if no
    // file was found under the new name.
    if (FoldCase(Fixed) != FoldCase(Path)) {
      Path = Fixed;
      Replace = true;
    }
  } else if (FTable) {
    TIniItem* New = FTable->FindIdent(Path);
    Replace = New != nullptr;
    if (New) Path = New->GetValue();
  }
  // Path is already the replaced name here, so the list shows what the tree will hold after the
  // walk.
  if (!FCollectMode || !FResult) return;
  // The atlas suffix goes into the list only; Path, and with it the tree, stays without it.
  if (GifAsAtlas && IsIniObjectType(Object, u"Image") && CompareFold(ExtractFileExt(Path), u".gif") &&
      TIniItem::ToBool(Object->FindIdent(u"AnimEnable"), false))
    FResult->Add(Path + u"|framesatlas");
  else
    FResult->Add(Path);
}

// ---- main-object replacement ----

void TObjectFilesScanner::ReplaceMainObj(TIniObject* Object) {
  const bool Picture = IsIniObjectType(Object, u"Image") || IsIniObjectType(Object, u"AniImage");
  const bool Video = IsIniObjectType(Object, u"Video");
  // Each mode replaces its own kind of main object only.
  if ((FReplaceMode == rm_MainPicture || FReplaceMode == rm_PictureByVideo) && !Picture) return;
  if ((FReplaceMode == rm_MainVideo || FReplaceMode == rm_VideoByPicture) && !Video) return;
  // Read before the object is changed, so that the caller gets the GUID it had until now.
  const String GUID = Object->GetString(u"GUID", u"");
  SetObjectFileName(Object, FClips, FReplaceFile, u"", nullptr, true);
  // Only the two modes that keep the object's kind report success; the converting modes leave this
  // false and their callers ignore the result.
  FReplaceFound = FReplaceMode == rm_MainPicture || FReplaceMode == rm_MainVideo;
  if (FReplaceMode != rm_VideoByPicture) FReplacedGUID = GUID;
}

bool TObjectFilesScanner::RecScanForMainPicture(TIniList* List, TReplaceMode Mode, String& GUID) {
  FReplaceMode = Mode;
  // Starts from the caller's GUID, which therefore comes back unchanged when nothing is replaced.
  // With several objects sharing the index, the last one's GUID remains.
  FReplacedGUID = GUID;
  FReplaceFound = false;
  // The index -1 selects the lowest one over pictures and videos together, so a picture with a
  // higher index is not reached when a video has the lowest.
  FindMainObjectsWithIndex(List, [this](TIniObject* O) { ReplaceMainObj(O); }, -1);
  GUID = FReplacedGUID;
  const bool Found = FReplaceFound;
  FReplaceFile.clear();
  FReplacedGUID.clear();
  FReplaceFound = false;
  return Found;
}

bool TObjectFilesScanner::ReplaceObjectMainPicture(TIniList* List, const String& FileName, String& GUID) {
  FReplaceFile = FileName;
  if (RecScanForMainPicture(List, rm_MainPicture, GUID)) return true;
  // Set again because RecScanForMainPicture clears it on return. The video pass runs only when no
  // picture had the lowest index.
  FReplaceFile = FileName;
  return RecScanForMainPicture(List, rm_MainVideo, GUID);
}

void TObjectFilesScanner::ReplaceMainPictureWithVideo(String& GUID, TIniList* List, const String& FileName) {
  FReplaceFile = FileName;
  (void)RecScanForMainPicture(List, rm_PictureByVideo, GUID);
}

void TObjectFilesScanner::ReplaceMainVideoWithPicture(TIniList* List, const String& FileName) {
  FReplaceFile = FileName;
  // Stays empty: in this mode ReplaceMainObj does not record a GUID.
  String Unused;
  (void)RecScanForMainPicture(List, rm_VideoByPicture, Unused);
}
