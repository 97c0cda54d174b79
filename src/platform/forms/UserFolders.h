#pragma once
// Named groups of user folders ("drives", "links", "librarys"), each folder
// with a name, a path and an icon, for the drive buttons of the tool
// controls. GETUSERFOLDERLIST answers nil until a platform fills it (the
// toolkit's lists do: the desktop's user folders and the mounted volumes).

#include <cstdint>

#include "base/Events.h"
#include "base/List.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TImage;

class TUserFolder : public TRefObject {
public:
  // The tag list, made when first asked; owned with its items.
  TList* GetTags();
  // The folder's icon at Size pixels (a new reference), or nil.
  virtual TImage* GetImage(int32_t Size) = 0;
  // The name shown for it and its absolute path.
  virtual String GetName() = 0;
  virtual String GetPath() = 0;

protected:
  void Dispose() override;

private:
  TList* FTags = nullptr;
};

class TUserFolderList : public TRefObject {
public:
  TUserFolderList();

  TEvents* Events = nullptr;  // owned; the list is the owner

  virtual TUserFolder* GetFolder(int32_t Index) = 0;
  virtual int32_t GetCount() = 0;
  // Performs event 1 (the list changed) with nil data.
  void PerformChange();

protected:
  void Dispose() override;
};

// A new list of the folders of Kind, or nil.
using TGetUserFolderList = TUserFolderList* (*)(const String& Kind);
extern TGetUserFolderList GETUSERFOLDERLIST;
