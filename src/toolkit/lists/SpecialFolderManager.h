#pragma once
// The registry of special folders: folders the file browser shows under a
// caption of their own, hides, or never looks into (protected).
//
// Paths are split at '/' into a tree of TSpecialFolderItem; items made on
// the way to a registered path carry no flag (they are not final). Names
// compare exactly. The process-wide registry (SpecialFolders) is made on
// first use with the kernel's virtual folders (/proc, /sys, /dev, /run)
// hidden and is kept for the process's life. It is filled on the main
// thread; the folder readers' permission function reads it on their
// threads.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TStringList;

enum TSpecialFolderType : uint8_t { sfCaption, sfHidden, sfPermission };
// Set of TSpecialFolderType, bit n for value n.
using TSpecialFolderTypes = uint8_t;
constexpr TSpecialFolderTypes SpecialFolderFlag(TSpecialFolderType T) { return TSpecialFolderTypes(1u << T); }

class TSpecialFolderItem : public TRefObject {
public:
  TByteString Name;
  TSpecialFolderItem* Parent = nullptr;
  TByteString Caption;  // with sfCaption
  TSpecialFolderTypes Flags = 0;

  bool IsFinal() const { return Flags != 0; }
  bool Has(TSpecialFolderType T) const { return (Flags & SpecialFolderFlag(T)) != 0; }
  int32_t GetCount() const;
  TSpecialFolderItem* GetItems(int32_t Index) const;
  // A new child under its name (its parent set).
  TSpecialFolderItem* AddItem(const TByteString& AName);
  // The child of exactly that name, or nil.
  TSpecialFolderItem* FindItem(const TByteString& AName) const;
  // The child exists, is final and hidden.
  bool IsChildHidden(const TByteString& AName) const;
  bool HasSpecialPermission() const { return IsFinal() && Has(sfPermission); }

protected:
  void Dispose() override;

private:
  std::vector<TSpecialFolderItem*> FItems;  // children sorted by name (exact); one reference each
};

class TSpecialFolderManager : public TRefObject {
public:
  TSpecialFolderManager();

  TSpecialFolderItem* Root = nullptr;  // empty name; owned

  // Walks Path's components (empty ones skipped), making missing items, and
  // sets Type on the last; sfCaption stores Value as its caption.
  void AddFolder(const String& Path, TSpecialFolderType Type, const String& Value);
  // The item of Path (a trailing '/' allowed), or nil at the first missing
  // component.
  TSpecialFolderItem* FindItem(const String& Path) const;
  // The same, starting below Start instead of the root.
  static TSpecialFolderItem* FindFrom(TSpecialFolderItem* Start, const String& Path);

protected:
  void Dispose() override;
};

// The process-wide registry (borrowed).
TSpecialFolderManager* SpecialFolders();
// Replaces the process-wide registry and returns the previous one, which the
// caller then owns (tests put a registry of their own in place).
TSpecialFolderManager* SetSpecialFolders(TSpecialFolderManager* Manager);

// Each item "path|caption"; items with a caption register sfCaption.
void SetFolderList_HasCaption(TStringList* List);
// Each non-empty item is a path registered sfHidden.
void SetFolderList_HideSystem(TStringList* List);
// Each non-empty item is a path registered sfPermission.
void SetFolderList_FolderPermission(TStringList* List);
// The registry item of an absolute path, or nil.
TSpecialFolderItem* FindSpecialFolder(const String& Path);
// The permission function of the folder tree's readers: ASubFolder looked up
// under AObject when that is a registry item, else as a path from the
// registry's root; true when the item is final and protected.
bool IsFolderHasSpecialPermission(TRefObject* AObject, const TByteString& ASubFolder);
