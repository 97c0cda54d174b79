#pragma once
// The one door to transition effects of a document.
//
// A manager sits on a data source (EffectManagerData.h) and hands out cached
// entries (EffectProp.h): the store entries of the effects root, in root
// order, followed by the virtual entries "default" (the project's transition:
// a random choice among the checked effects with the default time),
// "defowntime" (the same with the slide's own time) and "quick" (no
// transition), each counted only when the root holds no real object of that
// name; and one slide entry per slide. Entries belong to the manager.
//
// Caches fill lazily and are only dropped by ClearCache, DeleteEffect and
// the manager's release: changing the document behind the manager's back
// leaves them stale until ClearCache. While FLocked is set every write of
// the manager and its entries is refused silently. One thread at a time.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "slideshow/effects/Forward.h"

class TKIVEffectManager : public TRefObject {
public:
  // Takes over Data.
  explicit TKIVEffectManager(TEffectManagerData* Data);

  std::vector<TEffectProp*> FEffects;                    // owned, by effect index
  std::vector<std::vector<TEffectProp*>> FSlideEffects;  // owned, per track by slide
  TEffectProp* FDefaultEffect = nullptr;
  TEffectProp* FDefOwnTimeEffect = nullptr;
  TEffectProp* FQuickEffect = nullptr;
  TEffectManagerData* FData = nullptr;  // owned
  bool FLocked = false;
  bool FVirtualEffects = true;
  String FName;  // unique: a GUID, a blank and the creation count

  virtual int32_t GetSlidesCount(int32_t Track);
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  // The entry class of this manager; a new reference owned by the caller.
  virtual TEffectProp* CreateEffectProp(TIniList* Ini, TKIVEffectManager* Manager);
  virtual void DoChange();
  virtual void ClearCache();
  virtual bool DeleteEffect(TEffectProp* Entry);

  TIniList* EffectsIni();
  String GetStoreFolder();
  void SetStoreFolder(const String& Folder);
  // Name + '/'; empty for an empty name or one that is not one safe path
  // component (no '/', '\' or "..").
  String GetEffectSubFolder(const String& Name);
  // The store folder + GetEffectSubFolder(Name); empty when the latter is.
  String GetEffectFolder(const String& Name);
  int32_t GetCountEx(bool WithVirtual);
  int32_t GetCount() { return GetCountEx(FVirtualEffects); }
  bool IsVirtualEffect(int32_t Index) { return Index < 0 || Index >= GetCountEx(false); }
  int32_t IndexOfEffect(const String& Id);
  int32_t IndexOfEffect(TEffectProp* Entry);
  TEffectProp* GetEffect(int32_t Index);
  // A real root object wins over the virtual entry of the same name.
  TEffectProp* FindEffect(const String& Id);
  TEffectProp* GetVirtualEffect(const String& Name);
  // A new custom store entry under a new GUID id; nil while locked.
  TEffectProp* AllocEffect();
  String GetEffectTime();
  void SetEffectTime(const String& Text);
  int32_t GetTime();
  TEffectProp* AllocSlideEffect(int32_t Track, int32_t Slide);
  // Reading a slide's effect adds "TheEffect" with "ref" = "default" to a
  // slide section that has none. Nil outside the document.
  TEffectProp* GetSlideEffect(int32_t Track, int32_t Slide);
  // Slide < 0: the default time.
  int32_t GetEffectTimeEx(int32_t Track, int32_t Slide);
  void SetEffectTimeEx(int32_t Track, int32_t Slide, int32_t Time);
  // Gives one slide the effect Effect (a store entry of this or another
  // manager, or a slide entry of another document), importing the store
  // entry when it is missing here or its revision differs.
  void SetSlideEffect(int32_t Track, int32_t Slide, TEffectProp* Effect, bool WithSections);
  bool HasRandomEffects();
  bool IsEffectUsed(const String& Id);

protected:
  void Dispose() override;
};

// Store managers whose effects keep their source sections in effect files of
// their own, filled by InstallUserEffects (slideshow_effectfiles). Nil until
// then: callers fall back to a plain TKIVEffectManager. Both take over Data;
// an empty Folder means the folder of the user store.
extern TKIVEffectManager* (*GetUserEffManager)(TEffectManagerData* Data);
extern TKIVEffectManager* (*GetUserEffManagerEx)(TEffectManagerData* Data, const String& Folder);
