#pragma once
// The converter window's source row: one thumbnail item per listed file,
// named by its path and captioned with its name without extension,
// thumbnails loaded in the background, the hint inviting drops while the
// list is empty, thumbnails reordered by dragging (the others glide aside,
// a caret marks the place) and files dropped from other programs inserted
// where the pointer is. The window owns one helper and talks to the row
// through it. Items of files that stay in the list are reused, so their
// thumbnails survive a reorder or a removal. Main thread only.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/Types.h"
#include "toolkit/lists/DialogTheme.h"  // CICONSPACE

class TDirectBitmap;
class TDragDropData;
class TDrawFrame;
class TFrameCaption;
class TFrameControl;
class TFrameDragDropCaret;
class TFrameFileListView;
class TFrameSlideItem;
class TSlideTaskHost;
class TImageTaskPool;
class TListViewItem;
class TMouseData;
class TStringList;

inline constexpr int32_t CJXHINTFONTSIZE = 15;
inline constexpr int32_t CJXMAXDRAGLAYERS = 5;  // thumbnails stacked in a drag picture
inline constexpr int32_t CJXDRAGLAYERSTEP = 5;  // pixels between two stacked thumbnails
inline constexpr int32_t CJXBADGEFONTSIZE = 12;  // the number of dragged files

class TJXListViewHelper : public TEventHandler {
public:
  using TItemAllocator = std::function<TFrameSlideItem*(TFrameFileListView*, TDrawFrame*)>;
  // (view, mouse): the window's context menu of a file.
  using TContextHandler = std::function<void(TFrameFileListView*, TMouseData*)>;
  // Fills the list with the selected files (their presets as objects).
  using TSelectedFilesHandler = std::function<void(TStringList*)>;
  // (insertion index, drag data or nil for an outside drop, mouse): the
  // dragged files are in DragList.
  using TDropHandler = std::function<void(int32_t, TDragDropData*, TMouseData*)>;

  // Builds the row on AParent's frame, filling AParent.
  explicit TJXListViewHelper(TFrameControl* AParent);

  TFrameFileListView* ListView = nullptr;  // child of Parent
  TFrameDragDropCaret* DropCaret = nullptr;  // child of the view
  TFrameControl* Parent = nullptr;
  // Path to the items showing it (a file listed twice has two).
  std::unordered_map<String, std::vector<TListViewItem*>> ItemTable;
  TImageTaskPool* ThumbPool = nullptr;  // owned
  TSlideTaskHost* SlideTasks = nullptr;  // one reference; the thumbnails' requests, cut when the helper goes
  TStringList* DragList = nullptr;      // owned; made on first use
  TFrameCaption* DropHint = nullptr;    // child of Parent
  TItemAllocator ItemAllocator;
  TContextHandler OnContext;
  TSelectedFilesHandler OnGetSelectedFiles;
  TDropHandler OnDrop;

  // Makes the items follow Files (reusing those of paths still listed);
  // the number of files.
  int32_t SetFileList(TStringList* Files);
  TListViewItem* InsertItem(int32_t Index, const String& Path);
  // The items of the row in order, as paths.
  std::vector<String> GetItemPaths();
  void DoUpdateItemSize();
  void DoReAlign();
  void DoLocalize();

  void OnRecieveImage(int32_t EventID, TRefObject*& Data);
  void DoAddTask(TFrameControl* Item, const String& Path, const TSize& Size);
  void DoDelTask(TFrameControl* Item, const String& Path, const TSize& Size);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

  bool DoDragStart(TFrameFileListView* View, TMouseData* M);
  void DoDragMove(TFrameFileListView* View, TMouseData* M, TDragDropData* Data);
  void DoDragEnd(TFrameFileListView* View, TMouseData* M, TDragDropData* Data, bool Dropped);
  // The drag picture: the dragged thumbnails (at most five) stacked five
  // pixels apart, the one under the mouse on top, at 160/256 opacity, and
  // for more than one file their number in a badge in the middle.
  void DoWriteDragDropPreview(TDragDropData* Data, TMouseData* M);
  // Window point P: items before the insertion index glide left, the
  // others right; the caret marks the index.
  void AnimateDragMove(const TPoint& P);
  void RestoreAnimation(bool Immediately);
  // The insertion index for the window point P.
  int32_t ItemAtMouse_Draging(const TPoint& P);

  // Files dropped from another program at window point P: the supported
  // videos among them go to the drop handler at the index under P (no
  // hover phases: nothing glides). False when none is a supported video.
  bool DropOutsideFiles(TStringList* Files, const TPoint& P);

  static TSize CalcItemSize(const TSize& Size, double Scale);

protected:
  void Dispose() override;

private:
  void CalcItemSizeProc(double Scale, const TSize& Base, TSize& Size);
  void FreeItemsOf(std::unordered_map<String, std::vector<TListViewItem*>>& Table);
  void ShowCaretAt(int32_t Index);
  void DrawDragBadge(TDirectBitmap* Canvas, int32_t Count);
};
