#pragma once
// The thumbnail view of the file list: an item view whose cells hold one
// thumbnail item per shown entry.
//
// Dragging out: a drag starts from a press on a cell only when the owner's
// selection holds at least one file (a selection of folders alone does not
// drag). The drag carries the selected files' paths as a file-name list
// block ("DragDrop_FileList"); its picture is a stack of up to five of the
// selected files' thumbnails, 5 pixels apart, the pressed one on top and
// exactly over its thumbnail, at 160/256 of their opacity. Moves and the end
// of the drag are passed to OnDragging and OnDragEnd (True when the drag was
// not cancelled). Main thread only.
//
// The class lives in the namespace of its unit: the converter's window has
// a thumbnail view of the same name.

#include "toolkit/lists/FrameListView.h"

class TDragDropData;
class TFrameFileListHelper_;
class TFrameSlideItem;
class TStringList;

// (View, Names, Accept): may edit the names or veto (Accept false) the
// writing of the dragged file names.
using TFileListDragFiles = TObjectMethod<TFrameControl*, TStringList*, bool&>;
// (Sender, Flag)
using TFileListViewDragNotify = TObjectMethod<TRefObject*, bool>;

namespace qzFileListView3 {

// The most layers of the drag picture and their offset, pixels.
inline constexpr int32_t CFileDragMaxLayers = 5;
inline constexpr int32_t CFileDragLayerStep = 5;

class TFrameFileListView : public TFrameListView {
public:
  TFrameFileListView(TDrawFrame* AFrame, TFrameFileListHelper_* AOwner) : TFrameListView(AFrame), Owner(AOwner) {}

  TFrameFileListHelper_* Owner = nullptr;
  TFileListDragFiles OnDragFiles;
  TFileListViewDragNotify OnDragging;
  TFileListViewDragNotify OnDragEnd;
  TFrameControl* DragSource = nullptr;  // the control a running drag of ours follows

  void DoDragDropStart(TMouseData* Press) override;
  // The selected cells' files (existing folders left out) as a file-name
  // list block; the data's block count afterwards, 0 when nothing was written.
  int32_t WriteDragDropData(TRefObject* Data) override;
  void WriteDragDropPreview(TRefObject* Data, TMouseData* Press) override;
  virtual void DoDragDropMove(TFrameControl* Target, TDragDropData* Data, TMouseData* Mouse, int32_t Result);
  virtual void DoDragDropEnd(TFrameControl* Target, TDragDropData* Data, TMouseData* Mouse, bool Cancelled);

  // The thumbnail item of cell I, or nil.
  TFrameSlideItem* SlideAt(int32_t I) const;
  // A selected cell whose item names a file (not an existing folder).
  bool IsSelectedFile(int32_t I) const;

protected:
  void Dispose() override;
};

}  // namespace qzFileListView3
