// The file list's list and table modes: the list box, its rows and column
// header, and the image pool that loads row icons (and thumbnails) in the
// background.
#include <algorithm>
#include <utility>

#include "base/List.h"
#include "base/Localization.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/TopPanel.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameHeader.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/ItemSelectHelper.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/FrameTreeIcon.h"
#include "toolkit/lists/ListBoxItemHelper.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/MouseListBoxHelper.h"
#include "toolkit/thumbnails/ThumbnailImages.h"
#include "toolkit/thumbnails/ImageTaskPool.h"

namespace {

// The column titles: the language's text, else the list's own default.
String FileListColumnTitle(const String& Id, const String& Default) {
  const String S = Lang(u"FilePanel", Id, String());
  return S.empty() ? Default : S;
}

// SetIcon takes over the reference it is given, so a shared image needs one more; the pool or the
// list keeps its own.
TImage* ShareFileIcon(TImage* Image) {
  TRefObject::AddRef(Image);
  return Image;
}

}  // namespace

// Null for a missing entry and also for one shown as a thumbnail, whose control is a list view
// cell.
TFrameFileListItem* TFrameFileListHelper_::RowOf(TFileItemData* Item) const {
  return Item ? dynamic_cast<TFrameFileListItem*>(Item->Control) : nullptr;
}

// May be called again on a change of mode: the box is built once, while the header part below runs
// each time to follow list or table mode.
void TFrameFileListHelper_::AllocListBox() {
  if (ViewType == flThumb) return;
  if (!ListBox) {
    ListBox = AllocFrameListBox(AddFrame(), u"listbox");
    ListBox->ListFillsContent = true;
    ListBox->FitContentWidth = true;
    ListBox->List->MultiSelect = true;
    ListBox->SetAutoBars(false);
    ListBox->SetScrollBars(ScrollBarBit(orVertical));
    ListBox->Options = lboWheelLineStep;
    // The line step is a row's height.
    ListBox->SetVParams(ScrollParams(std::max(FileRowHeight(ListBox, this), 1), ListBox->VParams.LargeChange));
    // The hooks made from here on are undone one by one in FreeListBox; a new one needs its
    // removal there too.
    ListBox->List->GetEvents()->AddEx({CTRL_EVENT_KEY, CTRL_EVENT_CLICK}, this);
    if (ListBox->ViewPanel) ListBox->ViewPanel->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_AFTER_SIZE}, this);
    if (ListBox->ContentPanel) ListBox->ContentPanel->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
    ListBox->GetTopPanel()->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
    ListBox->SetSize(Width, Height);
    auto* Mouse = new TMouseListBoxHelper(ListBox);  // joins the box's tags
    Mouse->OnDragStart = MakeMethod<&TFrameFileListHelper_::DoListBoxStartDrag>(this);
    Mouse->OnDragging = MakeMethod<&TFrameFileListHelper_::OnListBoxDragging>(this);
    Mouse->OnDragEnd = MakeMethod<&TFrameFileListHelper_::OnListBoxDragEnd>(this);
    ListBox->GetTags()->Add(new TListBoxItemHelper(ListBox));
    if (SelectHelper) SelectHelper->SetRootCtrl(ListBox->List);
  }
  // The header is made the first time table mode needs it. Leaving that mode just folds the top
  // panel to height 0, so the header stays for the next switch.
  if (ViewType == flTable && !Header) {
    TTopPanel* Top = ListBox->GetTopPanel();
    Header = ALLOCFRAMEHEADER(Top->AddFrame());
    // The sections must exist before DoLocalize can fill their captions.
    for (int32_t I = 0; I < 3; ++I) Header->AddSection(ColWidths[I]);
    DoLocalize();
    Header->SetSize(Top->Width, Header->Height);
    Top->SetSize(Top->Width, Header->Height);
    DoHeaderColAlign();
    // Joined last, so that the widths set up above do not come back as user changes.
    Header->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_DESTROY}, this);
  } else if (ViewType != flTable) {
    TTopPanel* Top = ListBox->GetTopPanel();
    Top->SetSize(Top->Width, 0);
  }
  ListBox->UpdateScrollBars();
}

// Hooks go before the box is freed, so its teardown cannot call into the list, and the members are
// cleared first, so code running meanwhile finds no header or box.
void TFrameFileListHelper_::FreeListBox() {
  if (Header) {
    Header->GetEvents()->RemoveAll(this);
    Header = nullptr;  // freed with the list box's top panel
  }
  if (TFrameListBox* B = std::exchange(ListBox, nullptr)) {
    if (B->List) B->List->GetEvents()->RemoveAll(this);
    if (B->ViewPanel) B->ViewPanel->GetEvents()->RemoveAll(this);
    if (B->ContentPanel) B->ContentPanel->GetEvents()->RemoveAll(this);
    if (B->TopPanel) B->TopPanel->GetEvents()->RemoveAll(this);
    B->Free();
  }
}

// The icon comes from the cheapest source: a loaded one from the pool, the system folder icon as
// it is, or one reduced copy of it. Anything else waits for OnRowFirstShow.
TFrameControl* TFrameFileListHelper_::AllocListBoxItem(TFileItemData* Data, int32_t Index) {
  if (!ListBox) return nullptr;
  auto* Row = new TFrameFileListItem(ListBox, Index, Data);
  if (ViewType == flTable) Row->SetHeader(Header);
  Row->SetName(Data->FileName);
  Row->OnMouse = MakeMethod<&TFrameFileListHelper_::OnListItemMouse>(this);
  const int32_t S = Row->GetIconSize();
  if (Data->IconID != FolderIconID || !SysFolderIcon) {
    // A loaded icon of the kind at once; else it is asked for when the row
    // is first seen, so a long listing queues the rows in view only.
    if (TImage* Cached = ImagePool ? ImagePool->FindIcon(Data->IconID, {S, S}) : nullptr)
      Row->SetIcon(ShareFileIcon(Cached));
    else
      Row->OnFirstShow = MakeMethod<&TFrameFileListHelper_::OnRowFirstShow>(this);
  } else if (SysFolderIcon->Width() == S && SysFolderIcon->Height() == S) {
    Row->SetIcon(ShareFileIcon(SysFolderIcon));
  } else {
    // One reduced copy serves every folder row of that size.
    if (!FFolderRowIcon || FFolderRowIcon->Width() != S || FFolderRowIcon->Height() != S) {
      FreeImage(FFolderRowIcon);
      FFolderRowIcon = GetResizedImage(SysFolderIcon, {S, S});
    }
    Row->SetIcon(ShareFileIcon(FFolderRowIcon));
  }
  return Row;
}

// The icon may have arrived since the row was built, so the row is tested first and the pool's
// cache is asked again before a task is queued.
void TFrameFileListHelper_::OnRowFirstShow(TFrameFileListItem* Row) {
  if (Row && !Row->Icon)
    if (TImage* I = DoAddIconTask(Row->Data, Row->GetIconSize())) Row->SetIcon(I);
}

// Returns a counted reference when the icon is at hand. Otherwise it queues a task and returns
// null, and OnLoadImage delivers the icon later, finding the entry by the path given here as the
// task's key.
TImage* TFrameFileListHelper_::DoAddIconTask(TFileItemData* Data, int32_t Size) {
  if (!ImagePool || !Data) return nullptr;
  if (TImage* Cached = ImagePool->FindIcon(Data->IconID, {Size, Size})) return ShareFileIcon(Cached);
  ImagePool->AddTask(Data->FileName, Data->IconID, {Size, Size}, false, false);
  return nullptr;
}

void TFrameFileListHelper_::DoLocalize() {
  if (Header) {
    const struct {
      const char16_t* Id;
      const char16_t* Default;
    } Titles[3] = {{u"FileList_ColName", u"File Name?"}, {u"FileList_ColSize", u"Size?"}, {u"FileList_ColDate", u"Date/Time"}};
    for (int32_t I = 0; I < 3; ++I)
      if (TFrameCaption* C = Header->GetCaption(I)) C->SetText(FileListColumnTitle(Titles[I].Id, Titles[I].Default));
  }
  // Table rows hold cached content that may be in the old language. All caches are cleared first,
  // then a single helper update serves them together.
  if (ViewType == flTable && ListBox && ListBox->List) {
    for (int32_t I = 0; I < ListBox->List->GetCount(); ++I)
      if (auto* Row = dynamic_cast<TFrameFileListItem*>(ListBox->List->GetItem(I))) Row->ClearCache();
    if (auto* Helper = ListBox->FindTag<TListBoxItemHelper>()) Helper->Update();
  }
}

void TFrameFileListHelper_::DoHeaderColAlign() {
  if (!Header) return;
  // Our own widths coming back as a change would store them again.
  const bool Linked = Header->GetEvents()->Remove(CTRL_EVENT_CHANGE, this);
  Header->SetWidths({ColWidths[0], ColWidths[1], ColWidths[2]});
  if (Linked) Header->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

// Carries a change made in the header to ColWidths and on to the rows. Rows not yet initialized
// are passed over.
void TFrameFileListHelper_::DoStoreWidths() {
  if (!Header) return;
  // ColWidths outlives the header, so one created later starts with the same widths.
  for (int32_t I = 0; I < 3; ++I) ColWidths[I] = Header->GetWidth(I);
  if (ListBox && ListBox->List)
    for (int32_t I = 0; I < ListBox->List->GetCount(); ++I)
      if (auto* Row = dynamic_cast<TFrameFileListItem*>(ListBox->List->GetItem(I)); Row && Row->Initialized)
        Row->DoRealign();
}

// An index outside 0 to 2 is ignored. The width is stored in every mode, even while there is no
// header to show it.
void TFrameFileListHelper_::SetColWidths(int32_t Index, int32_t Width) {
  if (Index < 0 || Index >= 3) return;
  ColWidths[Index] = Width;
  if (ViewType == flTable && Header) Header->SetWidth(Index, Width);
}

int32_t TFrameFileListHelper_::GetColWidths(int32_t Index) const {
  return Index >= 0 && Index < 3 ? ColWidths[Index] : 0;
}

void TFrameFileListHelper_::SetItemFont(int32_t Index, const TFontParams& Font) {
  TFileItemData* D = GetItems(Index);
  if (!D) return;
  if (TFrameFileListItem* Row = RowOf(D)) {
    Row->SetTextFont(Font);
  } else if (auto* Cell = dynamic_cast<TListViewItem*>(D->Control)) {
    if (auto* Slide = dynamic_cast<TFrameSlideItem*>(Cell->Content)) Slide->SetFontParams(Font);
  }
}

// A page is one line less than fits, so a line stays in sight when paging. A view of 205 with
// lines of 20 gives (10 - 1) * 20 = 180; a view of 30 still gets one line, 20.
void TFrameFileListHelper_::OnListBoxViewSize() {
  if (!ListBox || !ListBox->ViewPanel) return;
  const int32_t Line = std::max(ListBox->VParams.SmallChange, 1);
  const int32_t Page = std::max(1, ListBox->ViewPanel->Height / Line - 1) * Line;
  ListBox->SetVParams(ScrollParams(ListBox->VParams.SmallChange, Page));
}

// A delivery is either a single result or a list of them; anything of another type is ignored.
void TFrameFileListHelper_::OnLoadImageList(int32_t, TRefObject*& Data) {
  if (auto* One = dynamic_cast<TThreadImageData*>(Data)) {
    OnLoadImage(One);
  } else if (auto* L = dynamic_cast<TList*>(Data)) {
    for (int32_t I = 0; I < L->GetCount(); ++I)
      if (auto* R = dynamic_cast<TThreadImageData*>(L->GetItems(I))) OnLoadImage(R);
  }
}

// An image taken by an entry is moved out of Result, leaving null there, so it has one owner at a
// time. Results whose entry is gone keep their image.
void TFrameFileListHelper_::OnLoadImage(TThreadImageData* Result) {
  if (!Result) return;
  // The reduced copy was made from the old icon and must go with it. The new icon is duplicated
  // because Result's image may still be handed to an entry below.
  if (Result->Key == CSysFolderIconKey) {
    FreeImage(FFolderRowIcon);
    FreeImage(SysFolderIcon);
    SysFolderIcon = Result->Image ? Result->Image->Duplicate() : nullptr;
  }
  // Previews serve thumbnails only; icon results are keyed by the path.
  TFileItemData* D = Result->Preview ? (ListView ? FindItemData(Result->FileName) : nullptr) : FindItemData(Result->Key);
  if (!D || !Result->Image) return;
  if (auto* Cell = dynamic_cast<TListViewItem*>(D->Control)) {
    auto* Slide = dynamic_cast<TFrameSlideItem*>(Cell->Content);
    // The thumbnail must still carry the name the task was made for, or a late picture would land
    // on the wrong item.
    if (Slide && Slide->GetItemName() == Result->Key) {
      // The item takes the image over.
      TImage* Image = std::exchange(Result->Image, nullptr);
      // An image the item declines has no other owner left and is freed here.
      if (!Slide->ReceiveImage(Image, Result->FitSize, Result->SourceSize, true)) Image->Free();
    }
  } else if (TFrameFileListItem* Row = RowOf(D)) {
    Row->SetIcon(std::exchange(Result->Image, nullptr));
  }
}

void TFrameFileListHelper_::OnMoveListBoxContainer() {
  if (!ListBox || !ListBox->List) return;
  // Only rows in view can be drawing: the list box's row helper finds them
  // by bisection, so a long listing is not walked row by row.
  int32_t First = 0, Last = ListBox->List->GetCount() - 1;
  // Without a helper the whole list is walked; if the helper reports nothing in view, Last = -1
  // keeps the loop below from running.
  if (auto* Rows = ListBox->FindTag<TListBoxItemHelper>(); Rows && !Rows->GetVisibleRange(First, Last)) Last = -1;
  if (ImagePool)
    for (int32_t I = Last; I >= First; --I)
      if (auto* Row = dynamic_cast<TFrameFileListItem*>(ListBox->List->GetItem(I)); Row && Row->IsDrawing())
        ImagePool->UpTask(Row->GetName());
  // Scrolling caused by an update in progress is not recorded, so the position to restore survives
  // it.
  if (!IsUpdating()) RestoreOrigin = GetScrollOrigin();
}

void TFrameFileListHelper_::OnMouseWheel(TMouseData* Mouse) {
  if (!Mouse) return;
  const int32_t Delta = Mouse->Wheel.Delta();
  const TShiftState K = Mouse->GetKShift();
  // Ctrl alone scales the items, also when there is no list box. With other modifiers the event is
  // left alone.
  if (K == TShiftState{ssCtrl}) {
    if (Delta != 0) DoItemScale(Delta);
    return;
  }
  if (K != TShiftState{} || Delta == 0 || !ListBox || !ListBox->ContentPanel || !ListBox->ViewPanel) return;
  // Content that fits needs no scrolling. The test also keeps Lowest below 0, as std::clamp needs
  // its lower bound not above the upper one.
  if (ListBox->ContentPanel->Height <= ListBox->ViewPanel->Height) return;
  int32_t Step = ListBox->VParams.SmallChange;
  if (!(ListBox->Options & lboWheelLineStep) && ListBox->List && ListBox->List->Theme)
    Step = ListBox->List->Theme->GetDefauleItemHeight(ListBox->Frame);
  const TPoint O = ListBox->ContentPanel->GetOrigin();
  // The origin runs from 0 at the top down to this negative limit. With a view of 200 and content
  // of 500 it is -300, so a step of 20 down from -290 stops at -300 instead of -310.
  const int32_t Lowest = ListBox->ViewPanel->Height - ListBox->ContentPanel->Height;
  ListBox->ContentPanel->SetOrigin(O.X, std::clamp(O.Y + Delta * Step, Lowest, 0));
  Mouse->Wheel.Target = this;
}

// The list box's mouse helper follows the rows' mouse itself (rubber band
// and item drags); the file list adds its own handling.
void TFrameFileListHelper_::OnListItemMouse(TFrameFileListItem* Row, TMouseData* Mouse) { OnMouseEvent(Row, Mouse); }
