#pragma once
// The slideshow project of the editing side: an option store over the
// project's INI tree together with its slide list, its transition manager,
// its resource manager, its undo and the file it belongs to.
//
// The option store is the one entry for project options. Paths join
// section, key and default with ':'; an empty section means [Main]. The
// section "virt" holds computed values that are never stored
// ("virtdefduration": the default slide duration as the user sees it,
// "screenmodevirt": 0 full screen, 1 window, 2 window without border).
// "AspectRatio" is answered from the output size when empty or when it does
// not match that size; "opt_bcolorStyle" is stored as the style plus 1.
//
// The module also holds the current project and the project events
// (ProjectEvents(), sender: the project; kept for the life of the process).
// Main thread only.

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "ini/options/OptionsStore.h"
#include "project/edit/Forward.h"

class TEvents;
class TFileStream;
class TIniList;
class TIniObject;
class TIniSection;
class TKIVEffectManager;
class TKIVResourceManager;
class TStringList;

// Project event identifiers (PerformProjectEvent).
enum : int32_t {
  ProjectEventCurrentChanged = 0,  // data: the previous project
  ProjectEventUndoChange = 1,
  ProjectEventSlideIndex = 2,
  ProjectEventSlideSelect = 3,  // data: the slide
  ProjectEventPlayPosition = 4,
};

class TKivProject : public TIniOptionsStore {
public:
  using TOnChange = std::function<void(TKivProject* Sender, bool Changed)>;
  using TOnSlideSelect = std::function<void(TKivProject* Sender, int32_t Index)>;

  // An empty tree, a new GUID, no slides, a TDumbUndo, the effect manager
  // over this project and the resource manager over GetProjectResourcePath.
  TKivProject();

  TSlides* Slides = nullptr;                       // owned
  TKIVEffectManager* EffectManager = nullptr;      // owned
  TKIVResourceManager* ResourceManager = nullptr;  // owned
  TAbstractKivUndo* Undo = nullptr;                // owned; never nil while the project lives
  String ResourcePath;  // the resource folder once known
  String FileName;      // empty for a project never saved
  bool KeepCacheOnUndo = false;  // undo changes keep the transition cache
  bool SuppressEvents = false;   // PerformProjectEvent does nothing
  String Guid;                   // braced, made with the project
  int32_t ChangeCount = 0;       // undo changes that modified the project
  TOnChange OnChange;            // every undo change
  TOnSlideSelect OnSlideSelect;  // a slide's selection changed

  // The project's tree (owned by the project).
  TIniFile* Ini() const { return IniFile; }

  TByteString GetDataInt(const String& Section, const String& Key) override;
  void SetDataInt(const String& Section, const String& Key, const TByteString& Value) override;

  // Installs NewUndo (taken over) and answers the previous undo, which the
  // caller frees; nil and nothing changed when NewUndo is the current one.
  [[nodiscard]] TAbstractKivUndo* ReplaceUndo(TAbstractKivUndo* NewUndo);
  // The undo's change callback: selection refresh, change count, OnChange,
  // the recovery copy, the transition cache, event 1.
  void OnUndoChange(TAbstractKivUndo* Sender, bool Changed);

  // "::DefDuration:5000".
  int32_t GetDefaultTime();
  // GetDefaultTime plus the default transition time.
  int32_t GetFullDefaultTime();
  // The effect manager's default transition time.
  int32_t OPT_FX_TIME();
  // Whether effects are chosen for random use.
  bool OPT_FX_ENABLE();
  // Output width divided by height; 0 for a height of 0.
  float OPT_SCR_RATIO();
  // False when Size already is the output size; else stores it and answers true.
  bool GetAspectSize(TSize& Size);
  // The end of the last slide; 0 without slides.
  int32_t TotalTime();
  // A new list (the caller frees it): [Main] Prefix1 .. PrefixN, N the
  // integer value of [Main] CountKey.
  TStringList* ReadNavButtons(const String& Prefix, const String& CountKey);
  void WriteNavButtons(const String& Prefix, const String& CountKey, TStringList* List);
  // The index of the first of Names[0..High] that the value at Path equals
  // (exactly, or ignoring case); Default when none.
  int32_t ReadEnum(const String& Path, const char16_t* const* Names, int32_t High, bool IgnoreCase, int32_t Default);

  // "Tracks": the [Tracks] section (made when missing); "slide"+N (case
  // ignored): the root object of slide N counted from 1; nil otherwise.
  TIniList* GetProjSection(const String& Name);
  // The first "Music" object of [Main], made as "Music:Music" when missing.
  TIniObject* MusicObject();
  // The [Tracks] section, made when missing; Notify tells the undo.
  TIniSection* VideoClips(bool Notify);
  TIniList* SlideTemplate() { return nullptr; }
  void UpdateEffManager() {}

  // With a file name its ".resources" folder (not created); without one a
  // new temporary folder, created, kept until the project gets a name.
  String GetProjectResourcePath();
  String GetProjectResourcePathEx(bool Compute) { return Compute ? GetProjectResourcePath() : ResourcePath; }
  // The project is saved as Name: ResourcePath follows the name and the
  // content of a temporary resource folder moves into it.
  void SetSavedKivFn(const String& Name);
  // The project is saved under a new name: SetSavedKivFn, then the old
  // ".resources" folder is copied when resources are held, and the
  // transitions' resources take the "%store%" form.
  void SetNewKivFn(const String& Name);
  // Every transition's resources into the resource manager.
  void UpdateResourcesFolder();

  // Holds "<dir>/.<name>.lock" under an exclusive lock; false when another
  // process holds it or it cannot be made. Never raises.
  bool LockProject(const String& Name);
  void UnlockProject();
  bool IsLocked() const { return FLockStream != nullptr; }
  const String& LockFileName() const { return FLockFileName; }

protected:
  void Dispose() override;

private:
  TFileStream* FLockStream = nullptr;
  String FLockFileName;
};

// The lock file of a project file: "/dir/show.kiv" gives "/dir/.show.lock".
String ProjectLockFileName(const String& FileName);

// The project events list (owner nil, 16); made by InstallProjectEdit or on
// first use and kept for the life of the process.
TEvents* ProjectEvents();
// Nothing when the project suppresses events; else ProjectEvents()->PerformEx
// with the project as sender.
void PerformProjectEvent(TKivProject* Project, int32_t ID, TRefObject* Data);

TKivProject* CurProject();
// Makes Project current (not taken over), rebuilds the path variables for
// it, performs event 0 with the previous project and answers that. A
// project released while current leaves no current project.
TKivProject* SetCurProject(TKivProject* Project);

// The slide end actions as stored: "", "timer", "pause", "loop".
extern const char16_t* const CSlideEndActionVariants[4];

// "custom_dialog"+(Index+1), or "dialog_"+(Index+1)+"_".
String Index2DlgName(int32_t Index, bool Custom);
// Removes "undoid" of the section and every item named "$..." in it and,
// recursively, in its objects.
void RemoveMetaInfoFromSection(TIniList* Section);
// Every transition's resources into the project's resource manager under
// "%store%/Transitions/<id>".
void PrepareProjectEffectResource(TKivProject* Project);

// The path variables and resource roots of Project (GetProjectResourcePath
// as its own folder); the folder "%effects%" names is created.
void InitPathModifiers(TKivProject* Project);
