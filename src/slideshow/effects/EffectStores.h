#pragma once
// The effect stores on disk and the movement of effects between a document
// and the stores.
//
// The main store "effectstore.ini" and the user store "effectuser.ini" lie
// in the "%effects%" folder; both are project-format INI documents whose
// [Main] holds an effects root, read through a TIniEffectManagerData and a
// manager. Effects travel between a project and the stores by id; the
// "revision" stamp (days since 1899-12-30, the time of day as fraction;
// missing means 0) decides which copy is newer.
//
// Every routine works in memory only: saving a store or a project is the
// caller's choice. Missing entries, sections and references are skipped
// silently.

#include <cstdint>
#include <vector>

#include "base/DateTime.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "slideshow/effects/Forward.h"

// SyncEffects flags.
inline constexpr int32_t SyncDstUpdated = 1;  // an entry of Dst took Src's newer copy
inline constexpr int32_t SyncSrcUpdated = 2;  // an entry of Src took Dst's newer copy

// The clock revisions are stamped with (GetGlobalTime); tests replace it.
extern TDateTime (*EffectRevisionClock)();

String GetEffectFilename();
String GetUserEffectFilename();
// Synchronises every entry of Dst with the entry of the same id in Src;
// both managers stay the caller's.
int32_t SyncEffects(TKIVEffectManager* Dst, TKIVEffectManager* Src);
// Brings the custom slide entries of a document up to the revision of their
// store entries, keeping each slide's time, smoothing and checked variants.
void RepairLocalEffects(TKIVEffectManager* Manager);
void DoSynchSlideEffect(int32_t Track, int32_t Slide, TKIVEffectManager* Manager, TEffectProp* StoreEntry);
// Stamps a new revision on Entry (on its store entry for a virtual one);
// the "revision" item, or nil.
TIniItem* NewEffectRevision(TEffectProp* Entry);
// Every entry of Src into the entry of the same id in Dst (made when
// missing). Always 0.
int32_t CopyEffects(TKIVEffectManager* Src, TKIVEffectManager* Dst, bool WithSections);
// A copy of an effect under a new GUID id, with its own resource folder and
// its own source sections; nil when none can be made.
TEffectProp* CloneEffect(TKIVEffectManager* Manager, TEffectProp* Entry, const String& Caption);
// Exports one effect with its source sections to an INI file.
[[nodiscard]] bool SaveEffToIniFile_(const String& FileName, TEffectProp* Entry);
bool WriteSlideEffect(TEffectProp* Src, TEffectProp* Dst);
// Removes every item whose name is not in KeepNames (without regard to
// case); the number removed.
int32_t ClearEffect(TEffectProp* Entry, const std::vector<String>& KeepNames);
int32_t RemoveUnusedEffects_(TKIVEffectManager* Manager);
// Folder + the file name, with "_1", "_2" ... before the extension while a
// file of that name exists.
String GenerateResourceFileName(const String& Folder, const String& FileName);
