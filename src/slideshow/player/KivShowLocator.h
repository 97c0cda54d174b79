#pragma once
// Opening a show for playback and the process-wide current show. A show is
// either a project file on disk (a file show: its INI read through a mapped
// file source, with the show's file map, picture turns, path variables and
// resource folders) or a packed show executable (its files read out of the
// package, its INI the packed "Project.kiv"). Opening applies the show's
// colour-management setting to the default colour profile.
//
// A show's path variables, resource folders and ICC profile name only
// redirect where files are read: the resource folders are installed with no
// writable member and nothing here writes a file.
//
// InstallShowLocator puts ExeColorTransformFunc in front of the process's
// colour-transform hook: for a current executable show it answers colour
// tables stored in the package; otherwise it passes requests on. Opening and
// restoring run on the thread that opens shows; no lock.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/color/ColorProfile.h"

class TFileAccessor;
class TIniFile;
class TKivSource;
class TImage;
class TSysBitmap;

class TKivShowLocator : public TRefObject {
public:
  // Reads FileName's INI through AAccessor (Ini stays nil when it cannot) and,
  // over a mapped source, the show's file map and picture turns. Frees the
  // accessor with itself when AOwnsAccessor.
  TKivShowLocator(TFileAccessor* AAccessor, bool AOwnsAccessor, const String& AFileName);

  // The show source over Accessor and Ini, made on the first call (owned).
  TKivSource* GetSource();

  TFileAccessor* Accessor = nullptr;
  bool OwnsAccessor = false;
  TIniFile* Ini = nullptr;  // owned; nil when unreadable
  String FileName;
  TKivSource* Source = nullptr;  // owned
  String ProjectVersion;
  int32_t MinorVersion = -1;
  bool IsExe = false;

protected:
  void Dispose() override;
};

// A colour transform whose result is a stored look-up table: the table image
// holds the difference from the identity volume.
class TEmbededColorTransform : public TColorTransform {
public:
  // Takes over one reference on Image when FreeImage.
  TEmbededColorTransform(TColorProfile* Src, TColorProfile* Dst, TImage* Image, bool FreeImage);
  // Bitmap := a copy of the table.
  void ApplyProfile(TSysBitmap* Bitmap) override;
  void ApplyProfileEx(TSysBitmap* Output, TSysBitmap* Input) override;

  TSysBitmap* Table = nullptr;  // owned, PF_BGR8

protected:
  void Dispose() override;
};

struct TReplacePair {
  String ExeName;
  String PreviewFile;
};

// Unit state (see the header comment).
extern TKivShowLocator* CurrentShow;
extern TColorProfile* GlobalColorProfileOverride;
extern bool GlobalDisableColorManagement;
extern String DisplayProfileName;  // "sRGB": the profile of the setting "?"
extern TReplacePair ReplaceExeByPreviewFile;
extern bool CustomProfileActive;

// A new accessor over a new mapped source (the accessor holds the only
// reference to the source).
TFileAccessor* AllocMappedFileAccessor();
// A new accessor over a packed show, or nil with Error set to the reader's
// reason.
TFileAccessor* AllocPackedFileAccessor(const String& Exe, String& Error);

// A new locator, or nil (no message) when FileName has no readable INI.
TKivShowLocator* GetFileShow(const String& FileName);
// A new locator of a packed show executable, or nil with Error set.
TKivShowLocator* GetExeShow(const String& Exe, String& Error);
bool OpenFileShow(const String& FileName, bool KeepOld);
bool OpenExeShow(const String& Exe, String& Error, bool KeepOld);
// Makes Show current (taking it over); the previous one is kept for
// RestoreShow when KeepOld, else freed. False for nil or a show without INI.
bool SetCurrentShow(TKivShowLocator* Show, bool KeepOld);
// Frees the current show and makes the last kept one current; false when none
// was kept.
bool RestoreShow();
// Applies Show's [Main] "ColorManagement" to the default colour profile.
void SetupColorManagement(TKivShowLocator* Show);

// The colour-transform hook (new reference or nil).
TColorTransform* ExeColorTransformFunc(TColorProfile* Src, TColorProfile* Dst);
// The function the hook passes requests on to (nil before the install).
TGetColorTransformFunc ShowLocatorPrevTransformFunc();
// Installs the hook once, keeping the function installed before it.
void InstallShowLocator();
// Restores every show until none is current and releases the unit state.
void DoneShowLocator();
