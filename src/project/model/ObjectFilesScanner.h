#pragma once
// Visiting every file name of a project's objects: TKivFileScanner walks an
// object tree and hands each file-name key (pictures, videos, audio, music
// items, or the clip record a video plays) to a handler that may replace it;
// TObjectFilesScanner is the handler the project utilities use to list the
// files, repair names that no longer lead to a file, or apply a table of
// replacements.

#include <cstdint>
#include <functional>

#include "base/Forward.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TKivFileScanner;

// The handler may change Path; it sets Replace when the new path is to be
// written back. ReplaceOnly: a clip loaded from disk (to be left alone);
// MainClip: the clip of a slide's main object.
using TOnFindFile = std::function<void(TKivFileScanner* Sender, TIniList* Object, String& Path, bool& Replace,
                                       bool ReplaceOnly, bool MainClip)>;

class TKivFileScanner : public TRefObject {
public:
  // Set by the owner before any walk.
  TOnFindFile OnFindFile;

  void ScanSection(TIniList* List, TIniList* Clips, bool LoadFromDisk) { ObjectsSearch(List, Clips, LoadFromDisk); }
  // Reports the file names of the objects of List and of their subtrees:
  // "ImageName" (a text only when rasterised; never a preset mask, an effect
  // buffer or a "TextWithSize:" image), else "FileName" of music items and of
  // videos and audio without a clip, else the "FileName" of the clip a video
  // or audio plays (once per referring object). With LoadFromDisk a clip's
  // "LoadFromDisk" marks it replace-only.
  void ObjectsSearch(TIniList* List, TIniList* Clips, bool LoadFromDisk);
  // Asks the handler and writes its answer back; an object named after its
  // old file follows the new one.
  virtual void DoFindReplace(TIniList* Object, TIniItem* Item, bool ReplaceOnly, bool MainClip);
};

// Whether the converted-image cache keeps Name as a ".qzgfx" copy: the file
// (path variables expanded; for a name with "|", the part before it) must
// exist; then PNG files, BMP files when BmpToo, and names ending in
// ".gif|framesatlas" (any case) are converted.
bool IsNeedConvertingEx(const String& Name, bool BmpToo);
inline bool IsNeedConverting(const String& Name) { return IsNeedConvertingEx(Name, true); }
// The kind test of IsNeedConvertingEx alone, for a file that may be missing.
bool IsConvertedImageKind(const String& Name, bool BmpToo);

// The file name without folder and extension.
String FileNameToIniSafeName(const String& Path);

// A path whose folder BugCatcher searches last for missing files (set by the
// effect utilities); empty at start.
extern String EffBugCatchName;
// A name for FileName that leads to an existing file where one can be found:
// '\' becomes '/', a drive "C:/x" becomes "/C/x"; without Force an existing
// file is kept; then the file name is looked for in the project's folder, a
// name below the engine's base folder (GetProg()->BaseDir()) is moved below
// the project's folder, and the folder of EffBugCatchName is tried; last, a
// picture of a kind the converted-image cache keeps is looked for as its
// converted copy (the name followed by "_kivconv_.qzgfx", where it was or in
// the project's folder). The result may still be missing.
String BugCatcher(const String& FileName, const String& ProjectFilePath, bool Force);

class TObjectFilesScanner {
public:
  // Clips: [Tracks] (may be nil); Table: old file names as keys, new ones as
  // values (may be nil); ProjectFilePath: the project (or effect) file.
  TObjectFilesScanner(TIniList* Clips, TIniList* Table, const String& ProjectFilePath);
  ~TObjectFilesScanner();
  TObjectFilesScanner(const TObjectFilesScanner&) = delete;
  TObjectFilesScanner& operator=(const TObjectFilesScanner&) = delete;

  // Options set after creating: list animated GIF images as frame atlases
  // (".gif|framesatlas"); honour the clips' "LoadFromDisk".
  bool GifAsAtlas = false;
  bool UseLoadFromDisk = false;

  // Every file name of the list's objects in walk order, duplicates, empty
  // and "%" names kept; names the replacement table holds are replaced in
  // the tree and listed in their new form. The caller owns the list; the
  // scanner keeps no reference to it and leaves collect mode.
  TStringList* GetFilesList(TIniList* List);
  // Repairs the file names of the list's objects in place (see BugCatcher).
  // Repair mode stays on for later walks of this scanner.
  void BugCatcher(TIniList* List, bool Force);
  void OnFindFile1(TKivFileScanner* Sender, TIniList* Object, String& Path, bool& Replace, bool ReplaceOnly,
                   bool MainClip);

  // The slide's main objects (the lowest "ImageIndex") pointed at FileName.
  // A main picture, else a main video: true when one was found; GUID gets
  // the GUID of the object replaced.
  bool ReplaceObjectMainPicture(TIniList* List, const String& FileName, String& GUID);
  // Main pictures turned into videos of FileName; GUID as above.
  void ReplaceMainPictureWithVideo(String& GUID, TIniList* List, const String& FileName);
  // Main videos turned into pictures of FileName.
  void ReplaceMainVideoWithPicture(TIniList* List, const String& FileName);

private:
  TKivFileScanner* FScanner;
  bool FRepairMode = false;
  bool FForceRepair = false;
  bool FCollectMode = false;
  TStringList* FResult = nullptr;
  TIniList* FClips;
  TIniList* FTable;
  String FProjectFilePath;

  // The main-object replacement under way: mode 0 main picture, 1 picture
  // by video, 2 video by picture, 3 main video.
  enum TReplaceMode : uint8_t { rm_MainPicture, rm_PictureByVideo, rm_VideoByPicture, rm_MainVideo };
  bool RecScanForMainPicture(TIniList* List, TReplaceMode Mode, String& GUID);
  void ReplaceMainObj(TIniObject* Object);
  TReplaceMode FReplaceMode = rm_MainPicture;
  String FReplaceFile;
  String FReplacedGUID;
  bool FReplaceFound = false;
};
