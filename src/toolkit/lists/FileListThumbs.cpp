// The file list's thumbnails: the thumbnail item class, the preview tasks
// its items ask for and their priority by what the view shows.
#include <algorithm>

#include "graphics/images/BitmapStore.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameSlideItemEx.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/SlideTheme.h"
#include "toolkit/lists/SpecialFolderManager.h"
#include "toolkit/thumbnails/ThumbnailImages.h"
#include "toolkit/thumbnails/ImageTaskPool.h"

TFrameSlideItem* TFrameSlideItemEx::Duplicate(TDrawFrame* AFrame) {
  auto* Copy = new TFrameSlideItemEx(OwnerView, AFrame, AllocTheme);
  Copy->Assign(this);
  return Copy;
}

void TFrameFileListHelper_::DoAddPreviewTask(TFrameControl* Sender, const String& FileName, const TSize& Size) {
  auto* Item = dynamic_cast<TFrameSlideItemEx*>(Sender);
  if (!Item || !ImagePool) return;
  if (Size.cx <= 0 || Size.cy <= 0) {
    ImagePool->DelTask(Item->GetItemName());
    return;
  }
  ImagePool->AddTask(Item->GetItemName(), FileName, Size, true, Item->IsDrawing());
}

void TFrameFileListHelper_::DoDelPreviewTask(TFrameControl* Sender, const String&, const TSize&) {
  if (auto* Item = dynamic_cast<TFrameSlideItemEx*>(Sender); Item && ImagePool) ImagePool->DelTask(Item->GetItemName());
}

void TFrameFileListHelper_::UpVisiblePreviewTasks() {
  if (!ListView || !ImagePool || !ListView->Viewport || ListView->GetCount() == 0) return;
  // The cells under the viewport's corners bound what is shown.
  TFrameControl* V = ListView->Viewport;
  const int32_t First = ListView->MouseToItem(V->ClientToAbsolute(0, 0));
  const int32_t Last =
      std::min(ListView->MouseToItem(V->ClientToAbsolute(V->Width - 1, V->Height - 1)), ListView->GetCount() - 1);
  for (int32_t I = Last; I >= std::max(First, 0); --I) {
    TListViewItem* Cell = ListView->GetItems(I);
    auto* Slide = Cell ? dynamic_cast<TFrameSlideItemEx*>(Cell->Content) : nullptr;
    if (Slide && !Slide->IsImageReady()) ImagePool->UpTask(Slide->GetItemName());
  }
}

TFrameControl* TFrameFileListHelper_::AllocListViewItem(TFileItemData* Data, int32_t Index) {
  if (!ListView) return nullptr;
  // A protected entry of a registered folder gets no preview.
  bool Previews = true;
  if (SpecialFolder)
    if (TSpecialFolderItem* S = TSpecialFolderManager::FindFrom(SpecialFolder, Data->Name))
      Previews = !S->HasSpecialPermission();
  TDrawFrame* F = ListView->InsertItem(Index);
  TListViewItem* Cell = ListView->GetItems(Index);
  auto* Slide = new TFrameSlideItemEx(ListView, F, nullptr);
  const TSize S = ListView->GetItemSize();
  Slide->SetSize(S.cx, S.cy);
  Slide->SetItemName(Data->FileName);
  Slide->SetCaption(Data->Caption.empty() ? Data->Name : Data->Caption);
  if (Cell) {
    Cell->SetControl(Slide);
    Cell->SetName(Data->FileName);
  }
  if (!Data->IsUpEntry() && !Data->OwnPath && Previews) {
    // The thumbnails may be released after the list (from the deferred-free
    // queue): they ask through a host the list cuts when it goes.
    if (!SlideTasks) {
      SlideTasks = new TSlideTaskHost;
      SlideTasks->OnAddTask = MakeMethod<&TFrameFileListHelper_::DoAddPreviewTask>(this);
      SlideTasks->OnDelTask = MakeMethod<&TFrameFileListHelper_::DoDelPreviewTask>(this);
    }
    Slide->SetTaskHost(SlideTasks);
  }
  if (Slide->Theme) Slide->Theme->ShowCaption = ShowCaption;
  if (Data->IsFolder) {
    // The folder picture at once, until a loaded one replaces it.
    Slide->ReLoad(false);
    const TRect B = Slide->GetImageBounds();
    const int32_t Side = std::max(1, std::min(B.Right - B.Left, B.Bottom - B.Top));
    TImage* Source = GetDefIcon() ? GetDefIcon() : SysFolderIcon;
    if (TImage* Pic = Source ? GetResizedImage(Source, {Side, Side}) : nullptr)
      if (!Slide->ReceiveImage(Pic, {Side, Side}, {Side, Side}, true)) Pic->Free();
  }
  if (!Data->IsFolder || Data->IconID != FolderIconID) Slide->ReLoad(false);
  return Cell;
}

void TFrameFileListHelper_::OnMoveListView() {
  if (!ListView) return;
  UpVisiblePreviewTasks();
  if (!IsUpdating()) RestoreOrigin = GetScrollOrigin();
  DoUpdateVisibleItems();
}
