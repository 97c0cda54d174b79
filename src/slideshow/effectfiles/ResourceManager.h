#pragma once
// A project's resource copies: which source file is held under which copy in
// the project's resource folder (the resource cache), and the passes over
// the file references of effects and project sections that copy files into
// that folder, turn absolute paths into path-variable form, collect what is
// referenced and delete what is not.
//
// The cache file "resource.cache" is INI text with every item at file level:
// "folder" (the resource folder when saved) and one object "item0",
// "item1" ... of type "cache" per copy, with "filename" (the source) and
// "cachename" (the copy). It travels with a project and is outside input:
// its "folder" is taken only when it lies inside the folder the cache file
// is read from, and a copy whose name leaves that folder is dropped.
//
// References are walked with the project model's file scanner over the
// source sections of an effect, and for custom effects with "bstyle" = 2
// their background "bfn" (offered only when the file exists). Missing files
// are skipped silently; nothing here reports errors. One thread at a time.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "slideshow/effects/Forward.h"

class TKivFileScanner;

inline constexpr char16_t CResourceCacheName[] = u"resource.cache";

enum TEnumResourceType : uint8_t { ertCount, ertCopy, ertReplace };
using TEnumResourceMode = uint8_t;  // bits 1 << TEnumResourceType
constexpr TEnumResourceMode ResMode(TEnumResourceType T) { return TEnumResourceMode(1u << T); }

class TResourceCacheData : public TRefObject {
public:
  String SourceName;  // the source file as referenced
  String SubFolder;   // the folder argument it was added with
  String CacheName;   // the path of the copy
};

// The resource folder of the manager's owner.
using TResFolderCallBack = std::function<String()>;

class TKIVResourceManager : public TRefObject {
public:
  // A nil callback is replaced by DefResourceFolder.
  explicit TKIVResourceManager(TResFolderCallBack FolderCallback = nullptr);

  String FDefFolder;
  TResFolderCallBack FFolderCallback;
  String FBackFrom, FBackTo;  // of the last UpdateBackStore, each ending in '/'

  String DefResourceFolder() const { return FDefFolder; }
  String GetFolder() const { return FFolderCallback ? FFolderCallback() : FDefFolder; }
  void Clear();
  // Registers a referenced file; CacheName receives the path of its copy.
  // Two files with the same file name share one copy. False (and nothing
  // registered) for a name without a usable file name part.
  bool AddResourceEx(String& CacheName, const String& FileName, bool& IsNew, const String& SubFolder);
  bool AddResource(String& CacheName, const String& FileName, const String& SubFolder);
  // Registers an existing copy; false when the source or the copy's name is
  // held already.
  bool InsertResource(const String& FileName, const String& CacheFileName, const String& SubFolder);
  // The source of the copy whose file name is that of Name; empty when none.
  String GetResource(const String& Name) const;
  bool RemoveResource(const String& FileName);
  int32_t GetCount() const { return int32_t(FItems.size()); }
  const TResourceCacheData* GetItem(int32_t I) const { return FItems[size_t(I)].Get(); }
  // The data of a source file; nil when not held.
  TResourceCacheData* FindSource(const String& FileName) const;
  bool IsFileInCacheFolder(const String& FileName) const;
  // Every copy inside FromFolder moves to the same place inside ToFolder.
  void UpdateBackStore(const String& FromFolder, const String& ToFolder);
  // Both give the number of copies read; a file that cannot be read gives 0.
  int32_t LoadFromFile(const String& FileName);
  // Inside: the folder "folder" and every copy must lie in; empty takes the
  // cache as it stands (for trees made by this program).
  int32_t LoadResourceFromIni(TIniList* Ini, const String& Inside);
  // Nothing when no file was ever added or loaded. SaveToFile registers the cache
  // file itself first. False when the file could not be written.
  [[nodiscard]] bool SaveToFile(const String& FileName);
  void SaveResourceToIni(TIniList* Ini);

protected:
  void Dispose() override;

private:
  void AddData(TResourceCacheData* Data);  // takes over the reference
  std::vector<TRef<TResourceCacheData>> FItems;
  std::unordered_map<String, TResourceCacheData*> FFiles;  // source -> data
  std::unordered_map<String, TResourceCacheData*> FCache;  // file name of the copy -> data
  bool FEverAdded = false;
};

// The handler of a reference walk: may change Path and set Replace to have
// it written back.
using TResourceRefHandler = std::function<void(String& Path, bool& Replace)>;
// Offers the background "bfn" (bstyle 2, existing file) and every file
// reference of the entry's source sections to Handler. With Prepared the
// walk goes over the prepared copies (GetEffectSection), each dropped
// afterwards, and nothing is written back.
void ScanEffectReferences(TEffectProp* Entry, bool Create, bool Prepared, const TResourceRefHandler& Handler);

// Always false, as the callers expect.
bool EnumEffectResource(TKIVResourceManager* Manager, TEffectProp* Entry, TEnumResourceMode Mode,
                        const String& SubFolder, int32_t* Count = nullptr);
bool SimpleEnumEffect(TEffectProp* Entry, TEnumResourceMode Mode, const String& Folder);
// Every reference under Folder becomes Variable + '/' + the rest.
void SetRelativeResource(TEffectProp* Entry, const String& Folder, const String& Variable);
// Every reference whose file is missing becomes Folder + '/' + its name.
void ExchangeResPath(TEffectProp* Entry, const String& Folder);
// The pass over a slide list and its "Image" objects; the number of new
// files when counting.
int32_t EnumModifResource(TIniList* List, TEnumResourceMode Mode, TKIVResourceManager* Manager,
                          const String& Folder);

// ---- whole projects ----
// Copies every resource the project references through a path variable (or
// absolutely under one of the comma-separated Roots) into DestFolder.
void SaveActualResource(const String& DestFolder, TIniFile* Ini, const String& Roots, const String& VirtFolder);
// Deletes the files of Folder the project no longer references (never
// ".effsrc", ".kivlnk" or "effectuser.ini"), then empty folders,
// "resource.cache" and Folder itself when it became empty.
void ClearResourceFiles(const String& Folder, TIniFile* Ini, const String& Roots);
// Carries "<OldFile>.resources" over to "<NewFile>.resources"; deletes the
// old folder when OldFile is gone. True.
bool RepairResourcePath(const String& OldFile, const String& NewFile);

class TResSaver {
public:
  // Cache items for every file the effects, the slides of ProjectIni and
  // ExtraFiles reference, each file once.
  void SaveToIni(TIniList* Ini, TIniFile* ProjectIni, TKIVEffectManager* EffectManager, TKIVResourceManager* Resources,
                 const std::vector<String>& ExtraFiles);
};
