// The file list's thumbnail view: dragging the selected files out.
#include "toolkit/lists/FrameFileListView.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/StringList.h"
#include "files/FileUtils.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageResize.h"
#include "graphics/images/SysImage.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/services/DragDropManager.h"

namespace qzFileListView3 {

// Null stands for a missing cell and for a cell whose content is of another type, so callers need
// one test for both.
TFrameSlideItem* TFrameFileListView::SlideAt(int32_t I) const {
  TListViewItem* Cell = GetItems(I);
  return Cell ? dynamic_cast<TFrameSlideItem*>(Cell->Content) : nullptr;
}

// The file system is asked last, so unselected cells cost no disk access when the whole view is
// scanned.
bool TFrameFileListView::IsSelectedFile(int32_t I) const {
  TListViewItem* Cell = GetItems(I);
  TFrameSlideItem* Slide = SlideAt(I);
  return Cell && Slide && Cell->GetSelected() && !FolderExists(Slide->GetItemName());
}

void TFrameFileListView::DoDragDropStart(TMouseData* Press) {
  // With an Owner set, a selection without files ends here before a drag is created; without an
  // Owner this test is skipped.
  if (Owner) {
    bool AnyFile = false;
    for (int32_t I = 0; I < GetCount() && !AnyFile; ++I) AnyFile = IsSelectedFile(I);
    if (!AnyFile) return;
  }
  // The drag follows the control that took the press (it keeps the mouse
  // until the release); the view itself when that control is gone.
  TFrameControl* Source = this;
  // The press can land on the cell or on the thumbnail inside it, so both are compared.
  // PressControl is not dereferenced: a control that is no longer in the view matches nothing and
  // the view stays the source.
  for (TListViewItem* Cell : Items)
    if (PressControl && (PressControl == Cell || PressControl == Cell->Content)) Source = PressControl;
  TOnDragDropMove OnMove = [this](TFrameControl* T, TDragDropData* D, TMouseData* M, int32_t R) {
    DoDragDropMove(T, D, M, R);
  };
  TOnDragDropEnd OnEnd = [this](TFrameControl* T, TDragDropData* D, TMouseData* M, bool Cancel) {
    // Cleared before the notification, so a handler that disposes of the view does not make
    // Dispose end the same drag again.
    DragSource = nullptr;
    DoDragDropEnd(T, D, M, Cancel);
  };
  TDragDropDataEx* Data = StartDragDropEx(this, Source, Press, std::move(OnMove), std::move(OnEnd));
  if (!Data) return;
  DragSource = Source;
  // The names go into the data of a drag that already exists; a veto by OnDragFiles keeps them out
  // but does not end the drag here.
  WriteDragDropData(Data);
  WriteDragDropPreview(Data, Press);
}

int32_t TFrameFileListView::WriteDragDropData(TRefObject* AData) {
  auto* Data = dynamic_cast<TDragDropData*>(AData);
  if (!Data) return 0;
  TRef<TStringList> Names = MakeRef<TStringList>();
  for (int32_t I = 0; I < GetCount(); ++I)
    if (IsSelectedFile(I)) Names->Add(SlideAt(I)->GetItemName());
  if (Names->GetCount() == 0) return 0;
  bool Accept = true;
  // The handler gets a list with at least one name, and what it leaves in Names is what gets
  // written.
  if (OnDragFiles) OnDragFiles(this, Names.Get(), Accept);
  if (!Accept) return 0;
  WriteFilenames(Data->Add(Data2ByteString(CDRAGPREFIX_FILELIST), dt_Files), Names.Get());
  return Data->GetCount();
}

void TFrameFileListView::WriteDragDropPreview(TRefObject* AData, TMouseData* Press) {
  auto* Data = dynamic_cast<TDragDropDataEx*>(AData);
  if (!Data || !Press) return;
  TListViewItem* Hit = ItemAtMouse(Press->Pos, false);
  int32_t Top = Hit ? IndexOfItem(Hit) : -1;
  if (!SlideAt(Top)) return;
  // A pressed folder lends its place to the first selected file.
  if (FolderExists(SlideAt(Top)->GetItemName())) {
    Top = -1;
    for (int32_t I = 0; I < GetCount() && Top < 0; ++I)
      if (IsSelectedFile(I)) Top = I;
    if (Top < 0) return;
  }
  TFrameSlideItem* Item = SlideAt(Top);
  TImage* Picture = Item->Image;
  if (!Picture || Picture->Width() <= 0 || Picture->Height() <= 0) return;
  const int32_t W = Picture->Width(), H = Picture->Height();
  std::vector<int32_t> Others;  // the other selected files in view order
  int32_t N = 0;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (IsSelectedFile(I)) {
      ++N;
      if (I != Top) Others.push_back(I);
    }
  if (N <= 0) return;
  // Three files give K = 3 and Extra = 10, so the canvas is W + 10 by H + 10; eight files are cut
  // to K = 5 and Extra = 20.
  const int32_t K = std::min(N, CFileDragMaxLayers), Extra = (K - 1) * CFileDragLayerStep;
  auto* Canvas = new TDirectBitmap(W + Extra, H + Extra, PF_BGRA8);
  Canvas->FillRect({0, 0, Canvas->Width, Canvas->Height}, Transparent(CLA_WHITE));
  auto Layer = [&](TImage* Image, int32_t At) {
    // Each layer is stretched to the top picture's W by H, whatever its own proportions, so the
    // stack has one outline.
    ImageBilinearResizeToDirectBitmap32(Canvas, Image, {At, At, At + W, At + H},
                                        {0, 0, Image->Width(), Image->Height()}, true);
  };
  for (int32_t J = 0; N > 1 && J < K - 1; ++J) {
    // Spreads the lower layers over the other files: for N = 8 and K = 5 the picks are 0, 1, 3 and
    // 5. N above 1 also means K - 1 is not zero.
    const size_t Pick = size_t((N - 1) * J / (K - 1));
    TFrameSlideItem* Other = Pick < Others.size() ? SlideAt(Others[Pick]) : nullptr;
    if (Other && Other->Image && Other->Image->Width() > 0 && Other->Image->Height() > 0)
      Layer(Other->Image, CFileDragLayerStep * J);
  }
  Layer(Picture, Extra);
  for (int32_t Y = 0; Y < Canvas->Height; ++Y) {
    TFColorA* Row = Canvas->Row32(Y);
    // The colour channels stay as they are; an opaque alpha of 255 becomes 159.
    for (int32_t X = 0; X < Canvas->Width; ++X) Row[X].A = uint8_t(Row[X].A * 160 / 256);
  }
  TImage* Stack = ALLOCIMAGEFROMBITMAP(Canvas, true, u"drag");
  if (!Stack) return;
  // The top layer lies over the pressed thumbnail's picture: the press's
  // screen point less its offset inside the picture (window terms).
  const TRect Fit = Item->GetFitImageRect();
  const TPoint At = Item->ClientToAbsolute(Fit.Left, Fit.Top);
  // With AbsPos.X 500, Pos.X 120, At.X 100 and Extra 10 the stack starts at 470, which puts its
  // top layer at 480, 20 pixels left of the pointer as in the view.
  Data->SetPreview(Stack, {Press->AbsPos.X - (Press->Pos.X - At.X) - Extra,
                           Press->AbsPos.Y - (Press->Pos.Y - At.Y) - Extra});
}

void TFrameFileListView::DoDragDropMove(TFrameControl*, TDragDropData*, TMouseData*, int32_t Result) {
  if (OnDragging) OnDragging(this, Result != 0);
}

void TFrameFileListView::DoDragDropEnd(TFrameControl*, TDragDropData*, TMouseData*, bool Cancelled) {
  if (OnDragEnd) OnDragEnd(this, !Cancelled);
}

void TFrameFileListView::Dispose() {
  // The drag's callbacks hold a bare pointer to this view, so a running drag has to end before the
  // view goes. The handlers are emptied first, so they do not hear of that end.
  OnDragging = {};
  OnDragEnd = {};
  if (TFrameControl* S = std::exchange(DragSource, nullptr)) DragManager()->EndDragDrop(S, true);
  TFrameListView::Dispose();
}

}  // namespace qzFileListView3
