#pragma once
// The file pane of the file browser: the contents of one folder shown as
// thumbnails (an item view), as rows of a list box, or as rows under a
// three-column header (name, size, date).
//
// Listing never runs on the main thread: SetFolder asks the list's own
// asynchronous folder reader for the folder under a fresh task identifier,
// and the listing that comes back for the identifier last asked is merged
// into the entries already shown (OnReadFolder): entries that did not change
// keep their item and their row or thumbnail, vanished ones lose them, new
// ones get them. Listings of superseded requests are ignored. A missing or
// unreadable folder shows as empty. Every folder below another starts with
// the ".." entry.
//
// The filter (attributes: hidden and system entries stay out unless
// Attributes admits them; the compound file mask Mask applies to file names,
// never to folders or "..") and the order (SortType, SortAscend; folders
// always first, ".." never sorted) apply to the merged entries without a new
// listing. A folder-change monitor on the shown folder (its own entries and
// attribute changes) asks for a new listing, which keeps the current item
// and the scroll position.
//
// Row icons and thumbnails load in the background through the list's image
// pool; rows fill their cells only when first seen.
//
// Events for the host (performed on the list): 1 after each applied listing
// and view switch, 116 the current item changed, 131 open the current file,
// 132 the item scale or size changed. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/Types.h"
#include "files/FolderList.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/lists/FileItemData.h"

class TAsyncFileBrowser;
class TDirectBitmap;
class TDragDropDataEx;
class TBitmap;
class TFolderChangeMonitor;
class TFrameFileListItem;
namespace qzFileListView3 {
class TFrameFileListView;
}
class TFrameHeader;
class TFrameListBox;
class THashList;
class TImage;
class TImageTaskPool;
class TInputField;
class TItemSelectHelper;
class TKeyboardData;
class TList;
class TMouseData;
class TSlideTaskHost;
class TSlideTheme;
class TSpecialFolderItem;
class TThreadFileList;
class TThreadImageData;
class TFileInfoEx;

enum TFileListType : uint8_t { flThumb, flList, flTable };
enum TSortType : uint8_t { stName, stExt, stSize, stDate, stExifDate };

// Events the list performs on itself for its host.
inline constexpr int32_t FILELIST_EVENT_ITEM_CHANGED = 116;
inline constexpr int32_t FILELIST_EVENT_OPEN_FILE = 131;
inline constexpr int32_t FILELIST_EVENT_ITEM_SCALE = 132;

// The thumbnail view's margins, design pixels.
inline constexpr TSize CMRG = {4, 4};
// The thumbnail base size before scaling, design pixels.
inline constexpr TSize CFileListBaseItemSize = {168, 112};
// Buckets of the entries' hash by path.
inline constexpr int32_t CFileListHashSize = 1237;
// The image task of the generic folder picture and its size (design pixels).
inline constexpr const char16_t* CSysFolderIconKey = u"self.sysfoldericon";
inline constexpr int32_t CSysFolderIconSize = 128;
// Watch flags of the shown folder: its own entries and attribute changes.
inline constexpr uint8_t CFileListWatchFlags = 2;

using TFileListTextToImage = TImage* (*)(const TFontParams& Font, const String& Text);
using TFileListFolderRequest = TObjectMethod<TRefObject*, const String&>;
using TFileListPopup = TObjectMethod<TRefObject*, TMouseData*>;
using TFileListDragNotify = TObjectMethod<TRefObject*, bool>;

class TFrameFileListHelper_ : public TFrameControl {
public:
  explicit TFrameFileListHelper_(TDrawFrame* AFrame);

  String PrevFolder;
  String Folder;
  String Mask;
  double ItemScale = 100;  // percent
  TSize BaseItemSize = CFileListBaseItemSize;
  TSortType SortType = stName;
  bool SortAscend = true;
  TPoint SavedOrigin{};
  TPoint RestoreOrigin{};
  TFileListType ViewType = flThumb;
  qzFileListView3::TFrameFileListView* ListView = nullptr;  // thumbnail mode only
  TFrameListBox* ListBox = nullptr;         // list modes only
  TFrameHeader* Header = nullptr;           // table mode only
  int32_t ColWidths[3] = {180, 60, 120};
  int32_t UpdateCount = 0;
  TByteString TaskID;  // the listing awaited
  TImage* SysFolderIcon = nullptr;  // one reference, once delivered
  String FolderIconID;
  THashList* ItemHash = nullptr;    // entries by FileName (".." left out); filled at the third look-up after a listing
  TSpecialFolderItem* SpecialFolder = nullptr;  // one reference
  TAsyncFileBrowser* Browser = nullptr;
  TFolderChangeMonitor* FolderMonitor = nullptr;
  TImageTaskPool* ImagePool = nullptr;
  TSlideTaskHost* SlideTasks = nullptr;  // one reference; the thumbnails' requests, cut when the list goes
  TList* Items = nullptr;         // all entries, by name, ".." first; one reference each
  TList* VisibleItems = nullptr;  // the filtered entries in display order; one reference each
  TFileAttributes Attributes = 0;  // which of fa_Hidden and fa_System may show
  bool RestoreSelection = false;
  uint32_t SearchTime = 0;
  String SearchText;
  bool ShowCaption = true;
  bool Renaming = false;
  TFileListTextToImage OnTextToImage = nullptr;
  TFileListFolderRequest OnFolderRequest;
  TFileListPopup OnPopup;
  TFileListDragNotify OnDragging;
  TFileListDragNotify OnDragEnd;

  // Presentation.
  void SetViewType(TFileListType Value);
  void SetItemScale(double Scale) { SetItemScaleEx(Scale, true); }
  void SetItemScaleEx(double Scale, bool Apply);
  void SetShowCaption(bool Show);
  void SetColWidths(int32_t Index, int32_t Width);
  int32_t GetColWidths(int32_t Index) const;
  int32_t GetColCount() const { return 3; }
  void SetItemFont(int32_t Index, const TFontParams& Font);
  TSize GetBaseItemSizeEx() const { return BaseItemSize; }

  // Contents; each does nothing when the value is unchanged.
  void SetFolder(const String& Path);
  // A text the mask parser rejects raises its exception before the shown
  // entries change; the previous mask stays in force.
  void SetMask(const String& Value);
  void SetAttributes(TFileAttributes Value);
  void SetSortType(TSortType Value);
  void SetSortAscend(bool Value);
  void AssignData(TFrameFileListHelper_* Source, bool CopyImages, bool Reload);
  void ClearItems();
  void ClearControls();
  bool ReloadItem(int32_t Index, bool Force);

  // State.
  int32_t GetCount() const;
  TFileItemData* GetItems(int32_t Index) const;
  TFileItemData* FindItemData(const String& FileName) const;
  // The folder has a parent (not "/"): the listing starts with "..".
  bool IsRootFolder() const;
  bool IsUpdating() const { return UpdateCount > 0; }
  bool SlideRenaming() const { return Renaming; }

  // Selection.
  int32_t GetItemIndex();
  void SetItemIndex(int32_t Index);
  TFileItemData* GetActiveItem();
  bool GetSelected(int32_t Index);
  int32_t GetSelectedCount();
  void SelectAll();
  void SetFocusEx();

  void BeginUpdate();
  void EndUpdate();

  // The order of entries: folders first, then by SortType (negated when
  // descending; the folder rule never is).
  int32_t CompareFileItemData(TFileItemData* A, TFileItemData* B);

  // Receivers (public for the method pointers).
  void OnReadFolder(int32_t EventID, TRefObject*& Data);
  void OnLoadImageList(int32_t EventID, TRefObject*& Data);
  void OnLoadImage(TThreadImageData* Result);
  void EventChangeFolder(TRefObject* Sender);

  // Rows and columns.
  void DoLocalize();
  void DoStoreWidths();
  void DoHeaderColAlign();
  // The image the row icon of Data has now (a new reference), or nil while
  // its task waits.
  TImage* DoAddIconTask(TFileItemData* Data, int32_t Size);
  void OnMoveListBoxContainer();
  void OnMouseWheel(TMouseData* Mouse);
  void OnListItemMouse(TFrameFileListItem* Row, TMouseData* Mouse);
  // A row seen for the first time asks for its icon.
  void OnRowFirstShow(TFrameFileListItem* Row);
  // Thumbnails.
  void OnMoveListView();
  void DoItemScale(int32_t Delta);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;

  // Input (FileListInput.cpp): key downs Ctrl+A (everything but ".."),
  // Ctrl+N (next match), the menu key (OnPopup), F2 (rename the current
  // entry) and Backspace (the parent folder); presses Return (open the
  // current entry) and letters without modifiers (incremental search, a new
  // text after 500 ms). Mouse: a secondary press in the list modes makes the
  // row under it current, its release asks OnPopup, a primary double click
  // opens, the wheel scrolls or (with Ctrl) scales.
  virtual void OnKeyboardEvent(TRefObject* Sender, TKeyboardData* Key);
  virtual void OnMouseEvent(TRefObject* Sender, TMouseData* Mouse);
  // Appends Key (a character, 32 or more) to the search text and makes the
  // next visible entry whose caption starts with it (case folded) current,
  // from the top when none follows; 0 searches again with the same text.
  void RuntimeSearch(uint16_t Key);
  // Opens the current entry: OnEnter, else a folder becomes the shown one,
  // else event 131. With Mouse (Pos in the device's coordinates) the point
  // must hit the entry's control. Hidden special folders are never opened.
  void DoEnterSelected(TMouseData* Mouse);
  void DoPopup(TMouseData* Mouse);
  // The row under Mouse (Pos in the device's coordinates) becomes current;
  // unless checked it becomes the only checked row.
  void DoSelectItemAtMouse(TMouseData* Mouse);
  // The parent folder of Folder, when there is one.
  void GoToParentFolder();
  // Renaming in place (FileListRename.cpp): an edit over the entry's caption
  // or name cell; Return renames (a refused name gets a message), Escape
  // keeps the old name, leaving the edit accepts.
  void RenameItem(int32_t Index);
  void OnEditRenameKeyboard(TInputField* Edit, TKeyboardData* Key);
  // Accept: renames the entry to the edit's text (its extension kept);
  // a refused text is put back, with a message when AskOnRefusal. Cancel
  // puts back the old name. True when the file was renamed.
  bool AfterRenameItem(TInputField* Edit, bool Accept, bool AskOnRefusal);
  // Thumbnails (FileListThumbs.cpp): the preview requests of the items and
  // the visible items' tasks moved to the front, the first one first.
  void DoAddPreviewTask(TFrameControl* Sender, const String& FileName, const TSize& Size);
  void DoDelPreviewTask(TFrameControl* Sender, const String& FileName, const TSize& Size);
  void UpVisiblePreviewTasks();
  // The thumbnail cell's size for an item scale and base size (the view's
  // OnCalcItemSize): the picture area of Base x the style scale x Scale
  // (each truncated) with the thumbnail's borders and, when captions show,
  // its caption line.
  void GetScaledItemSize(double Scale, const TSize& Base, TSize& Result);
  // Every thumbnail takes the view's item size; event 132.
  void DoAfterSetItemSize();
  // Dragging out (FileListDrag.cpp). List modes, the list box's drag start:
  // the checked rows' files (folders left out) as a file-name list block,
  // and, for a press on a row, the picture entry's 32 x 32 icon with its
  // name (one checked row) or " <count> " centred over it as the preview.
  // The picture entry is the last row in list order that is checked or
  // under the press.
  void DoListBoxStartDrag(TDragDropDataEx* Data, TMouseData* Mouse);
  // Moves and the end of a drag from either view, passed to OnDragging
  // and OnDragEnd with the list as sender.
  void DoDragging(TRefObject* Sender, bool Flag);
  void DoDragEnd(TRefObject* Sender, bool Flag);
  void OnListBoxDragging(TFrameListBox* Sender, int32_t& Result);
  void OnListBoxDragEnd(TFrameListBox* Sender, bool Canceled);

  TItemSelectHelper* SelectHelper = nullptr;  // a child control
  TSlideTheme* SizeTheme = nullptr;           // on the thumbnail view, which frees it
  TInputField* RenameEdit = nullptr;          // the open rename edit
  // The clock of the incremental search (TimeGetTime unless a test sets one).
  uint32_t (*SearchClock)() = nullptr;

protected:
  void Dispose() override;

  void DoFolderRequest(TRefObject* Sender, bool Restore);
  void DoMergeFileList(TThreadFileList* Listing);
  void DoApplyFilter();
  void DoReloadItems();
  void DoRestoreOrigin();
  void DoUpdateVisibleItems();
  // With TakeOver the entry's path and icon identifier move to the item
  // (the listing is not read again).
  TFileItemData* CreateItemData(TFileInfoEx* Entry, const String& AFolder, bool TakeOver = false);
  void UpdateItem(TFileItemData* Item, TFileInfoEx* Entry);
  // The entry's local name, or the registry's caption for it.
  String CaptionOf(TFileInfoEx* Entry) const;
  // Frees the item's control and unlinks it.
  void FreeItemControl(TFileItemData* Item);
  void DoSetItemIndex(TFileItemData* Item, int32_t Index);
  void DoAllocItem(TFileItemData* Item, int32_t Index);
  TPoint GetScrollOrigin();
  void SetScrollOrigin(const TPoint& P);

  // List modes.
  void AllocListBox();
  TFrameControl* AllocListBoxItem(TFileItemData* Data, int32_t Index);
  void FreeListBox();
  void OnListBoxViewSize();
  // Thumbnail mode.
  void AllocListView();
  TFrameControl* AllocListViewItem(TFileItemData* Data, int32_t Index);
  void FreeListView();

private:
  // VisibleItems keep the order of Items (folders first, then names
  // ascending, the order every merge leaves): a sort by name finds them
  // in order without comparing.
  bool FVisibleByName = true;
  // ItemHash waits for look-ups after a listing: a folder is shown before
  // thousands of paths are hashed. The first two look-ups (the kept or
  // restored current entry, a folder's path with and without its '/') scan
  // the entries; the third builds the index.
  mutable bool FHashStale = false;
  TImage* FFolderRowIcon = nullptr;  // SysFolderIcon reduced to the rows' icon size, one reference
  mutable int32_t FStaleLookups = 0;
  void IndexItems() const;
  uint32_t SearchNow() const;
  void SortVisible();
  TFrameFileListItem* RowOf(TFileItemData* Item) const;
};

// Source's pixels copied into Target's rectangle R from Source's origin
// (R's right edge limited to Target's width), replacing what was there.
void DrawBmpOnBmp(TBitmap* Source, TDirectBitmap* Target, const TRect& R);

TFrameFileListHelper_* AllocFrameFileList(TDrawFrame* Frame, const String& Name);
