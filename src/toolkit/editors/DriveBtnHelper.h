#pragma once
// The drive button's folder list: the entries of the user-folder lists
// "drives", "links" and "librarys" (GETUSERFOLDERLIST) in the button's
// drop-down, groups divided by "-", each entry with its folder's icon, name
// and path. A picked entry puts its icon into the button's caption (the
// text becomes the drive part of its path: "/" here) and is reported
// through OnChangeFolder; a list that announces a change is read again.
// Kept in the button's tags and freed with it. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/Events.h"
#include "base/Types.h"

class TComboHelper;
class TFrameImage;
class TFrameSpeedButton;
class TImage;
class TUserFolderList;

// One entry of the list.
class TFolderMenuInfo : public TRefObject {
public:
  TImage* Image = nullptr;  // one reference
  String Caption;
  String Path;

protected:
  void Dispose() override;
};

class TDriveBtnHelper : public TEventHandler {
public:
  TDriveBtnHelper(TFrameSpeedButton* AButton, TComboHelper* ACombo);

  TFrameSpeedButton* Button = nullptr;
  TComboHelper* Combo = nullptr;       // the button's drop-down (in its tags)
  TFrameImage* ImageControl = nullptr;  // in the caption, made on the first selection
  bool Initialised = false;
  // After the user picked an entry: its path.
  std::function<void(TDriveBtnHelper* Sender, const String& Path)> OnChangeFolder;

  // Reads the lists again into the drop-down.
  void DoInitDriveList();
  // Shows the entry of that caption on the button.
  void DoAfterChangeDrive(const String& Caption);
  // Selects the entry whose path holds Path, the longest such; false when
  // none does.
  bool SetFolder(const String& Path);
  // The path of the entry shown; empty before any.
  const String& SelectedPath() const { return FSelected; }
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void ReleaseLists();
  std::vector<TUserFolderList*> FLists;  // one reference each
  String FSelected;
};

// The helper attached to a drive button, or nil.
TDriveBtnHelper* FindDriveBtnHelper(TFrameSpeedButton* Button);
