/*
 * Runs the library's installers in turn; the popup hook is a plain assignment, so a repeated call
 * stores the same value.
 */
#include "toolkit/lists/ToolkitLists.h"

#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/lists/KivSelection.h"
#include "toolkit/lists/MyListTheme.h"
#include "toolkit/lists/UserFolderLists.h"

void InstallToolkitLists() {
  InstallLightListTheme();
  ALLOCPOPUPLISTBOX = AllocFramePopupListBox;
  InstallKivSelection();
  InstallUserFolderLists();
}
