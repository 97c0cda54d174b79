#pragma once
// The folder pane of the file browser: a tree of folder nodes under one or
// more roots, shown as rows of a list box.
//
// Subfolders are never listed on the main thread: every root has its own
// asynchronous folder reader, expanding a node (or a change in a watched
// folder) queues a task on it, and the reader's sorted listing is merged into
// the node's children: children the listing lacks go with their rows (roots
// excepted), new folders get nodes, hidden and system folders stay out unless
// Attributes admits them, and folders the registry hides never show. Icons
// come through a background icon loader. Roots sort within their group: the
// group "drives" by path, others by caption; a root of the group "links"
// lists its subfolders only when first expanded, a protected root only when
// the user expands it.
//
// Owners hear the change event (1) when the user selects a row (read the new
// folder with GetActiveFolder) and OnPopup for the context menu. Keys: Left
// collapses or goes to the parent, Right expands or goes to the first child,
// the context-menu key opens the popup, F3 repeats the search, and typing
// searches the visible rows by name (the text starts anew after 500 ms).
// Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "files/FolderList.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/lists/AsyncFileBrowser.h"

class TAsyncFileBrowser;
class TFolderTreeItem;
class TFrameCaption;
class TFrameListBox;
class TFramePanel;
class TImage;
class TImageTaskPool;
class TKeyboardData;
class TList;
class TMouseData;
class TTreeItem;

inline constexpr const char16_t* CNetRootID = u"NetRoot";
// Milliseconds after which typing starts a new search.
inline constexpr uint32_t FolderSearchPause = 500;

using TFolderTreePopup = TObjectMethod<TRefObject*, TMouseData*>;
using TFolderTreeNotify = TObjectMethod<TRefObject*, int32_t, TRefObject*>;

class TFrameFolderTree : public TFrameControl {
public:
  explicit TFrameFolderTree(TDrawFrame* AFrame);

  TList* Roots = nullptr;     // root nodes in display order; owned
  TFolderTreeItem* NetRoot = nullptr;  // owned; made on request
  TList* Browsers = nullptr;  // the roots' readers; owned
  TFrameListBox* ListBox = nullptr;
  // In the border colour behind the list box; shown only in the dark style
  // while the rows do not fill the view.
  TFramePanel* BorderPanel = nullptr;
  TImageTaskPool* IconPool = nullptr;  // owned
  String Folder;
  String DefIconID;
  TImage* DefFolderIcon = nullptr;  // one reference
  uint32_t SearchTime = 0;
  String SearchText;
  bool IncrementalSearch = true;
  TFolderTreePopup OnPopup;
  TFrameCaption* AddRootButton = nullptr;  // the link below the list, when enabled
  // The add-root link was clicked: (the tree, 13, the click's data).
  TFolderTreeNotify OnAddRootClick;
  TFileAttributes Attributes = 0;  // hidden and system folders shown when set here
  // The clock of the incremental search (TimeGetTime unless a test sets one).
  uint32_t (*SearchClock)() = nullptr;

  // Adds (or, for an existing path, updates) a root; without Request a
  // reader is made for it. Root paths end in '/'. Returns the node.
  TFolderTreeItem* AddRootItem(TTreeItem* AParent, const String& RootPath, const String& Caption,
                               const String& AGroup, TOnAddTask Request = {});
  // Removes the root of exactly that path with its rows; false when none.
  bool DelRootItem(const String& RootPath);
  // Stores and selects Path (made along the way) when it differs ignoring case.
  void SetFolder(const String& Path);
  // The selected node's folder, or Folder when no folder row is selected.
  String GetActiveFolder();
  TFolderTreeItem* GetActiveItem();
  TFolderTreeItem* FindRoot(const String& Path);
  int32_t RootCount() const;
  // The path of root Index; empty out of range.
  String GetRoots(int32_t Index) const;
  TFolderTreeItem* GetRootItem(int32_t Index) const;
  // The network root, made on the first call (no root on this platform
  // makes it by itself).
  TFolderTreeItem* GetNetRoot();
  // Queues the listing of Node's folder on its root's reader.
  void DoReadFolderRequest(TFolderTreeItem* Node);
  bool GetEnableAddRootBtn() const { return AddRootButton != nullptr; }
  // Shows or removes the link "Add Folder Root?" below the list.
  void SetEnableAddRootBtn(bool Value);
  // Adds Ch to the search and selects the next visible row whose name
  // begins with the search text.
  void RuntimeSearch(char16_t Ch);
  // The selected row brought into view with its expanded children.
  void ItemToScreen();
  // Shows or hides BorderPanel for the style and the rows' height.
  void UpdateBorderPanel();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;

  // Receivers (public for the method pointers).
  void OnFindFiles(int32_t EventID, TRefObject*& Data);
  void OnLoadIcon(int32_t EventID, TRefObject*& Data);
  void OnChangeState(TTreeItem* Item);
  void DoItemPopup(TTreeItem* Item, TMouseData* Mouse);

protected:
  void Dispose() override;

private:
  TAsyncFileBrowser* AddFolderBrowser(const String& RootPath);
  TFolderTreeItem* CreateNode(TFolderTreeItem* AParent, const TByteString& AName, bool AIsRoot, int32_t RootIndex);
  int32_t FindRootIndex(const String& RootPath, const String& Caption, const String& AGroup);
  void FreeNode(TFolderTreeItem* Node);
  void FreeRows(TFolderTreeItem* Node);
  void SetNodeIconID(TFolderTreeItem* Node, const String& ID);
  void DoIconRequest(TFolderTreeItem* Node);
  void AfterChangeFolder(bool Create);
  void DoFolderTreeRequests(TFolderTreeItem* Node);
  void OnTreeKeyboard(TKeyboardData* Data);
  void OnListMouse(TMouseData* Mouse);
  TFolderTreeItem* NodeOfRow(TFrameControl* Row) const;
  TFolderTreeItem* FindNodeByKey(const String& Key);
  void SearchNext();
  uint32_t Now() const;
  int32_t RowIndexOf(TFolderTreeItem* Node) const;
};

TFrameFolderTree* AllocFrameFolderTree(TDrawFrame* Frame, const String& Name);
