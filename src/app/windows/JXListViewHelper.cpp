/*
 * Keeps a single-line row of thumbnail items in step with a list of paths and runs dragging within
 * it. SetFileList rebuilds ItemTable, the map from path to items, and new items request pictures
 * through a shared task host; the pool's answers come back to OnRecieveImage, which finds the
 * items by path. During a drag the view's callbacks fill DragList, shift the items aside and
 * finally pass an insertion index to OnDrop, leaving the actual reordering to the owner. The
 * parent and the view may be destroyed before the helper, so EventProc clears the pointers that go
 * with them.
 */
#include "app/windows/JXListViewHelper.h"

#include <algorithm>
#include <cmath>

#include "app/core/FileTypes.h"
#include "app/windows/FrameFileListView.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/text/FontUtils.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/lists/FrameDragDropCaret.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/ItemAnimationHelper.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/services/DragDropManager.h"
#include "toolkit/thumbnails/ImageTaskPool.h"
#include "toolkit/thumbnails/ThreadImageLoader.h"
#include "toolkit/thumbnails/ThumbnailImages.h"

namespace {

// RestoreAnimation passes this in place of a time when an item's move already has a duration.
constexpr uint32_t CRESTOREASTAKEN = 0xFFFFFFFFu;

// The comparisons are strict, so rectangles that merely share an edge do not overlap: 0..10 and
// 10..20 give min 10 > max 10, which is false.
bool RectsOverlap(const TRect& A, const TRect& B) {
  return std::min(A.Right, B.Right) > std::max(A.Left, B.Left) &&
         std::min(A.Bottom, B.Bottom) > std::max(A.Top, B.Top);
}

}  // namespace

TJXListViewHelper::TJXListViewHelper(TFrameControl* AParent) : Parent(AParent) {
  // Watching for destruction here and on the view below lets EventProc drop the pointers whichever
  // of the two goes first.
  Parent->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_DESTROY}, this);
  ListView = new TFrameFileListView(Parent->AddFrame());
  ListView->SetName(u"SourceList");
  ListView->OnCalcItemSize = MakeMethod<&TJXListViewHelper::CalcItemSizeProc>(this);
  ListView->SetMultiline(false);
  ListView->SetMultiselect(true);
  ListView->OnDragStart = [this](TFrameFileListView* V, TMouseData* M) { return DoDragStart(V, M); };
  ListView->OnDragMove = [this](TFrameFileListView* V, TMouseData* M, TDragDropData* D) { DoDragMove(V, M, D); };
  ListView->OnDragEnd = [this](TFrameFileListView* V, TMouseData* M, TDragDropData* D, bool Dropped) {
    DoDragEnd(V, M, D, Dropped);
  };
  ListView->OnDragPreview = [this](TDragDropData* D, TMouseData* M) { DoWriteDragDropPreview(D, M); };
  ListView->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_DESTROY}, this);

  DropCaret = new TFrameDragDropCaret(ListView->AddFrame());
  DropCaret->SetVisible(false);
  ThumbPool = AllocImagePool(MakeMethod<&TJXListViewHelper::OnRecieveImage>(this));
  // A replaceable default: InsertItem creates its thumbnails through this function, so an owner
  // can supply another item class derived from TFrameSlideItem.
  ItemAllocator = [](TFrameFileListView* View, TDrawFrame* Frame) { return new TFrameSlideItem(View, Frame, nullptr); };

  DropHint = new TFrameCaption(Parent->AddFrame());
  DropHint->SetName(u"DropHint");
  TFontParams F = DropHint->GetControlFont();
  F.Style = TFontStyleSet(F.Style & ~FontStyleBit(fs_Bold));
  F.Colors.Color = {100, 100, 100};
  F.Size = CJXHINTFONTSIZE;
  DropHint->SetNewFont(F, TFontParamSet(AllFontParams));
  DoLocalize();
  DropHint->SetVisible(true);
  DoReAlign();
}

// Detaches the helper from controls that may outlive it. The view's callbacks capture this as a
// raw pointer, so leaving one set would let a later drag call into a freed object. Parent and
// ListView are null here if they were destroyed earlier.
void TJXListViewHelper::Dispose() {
  if (Parent) Parent->GetEvents()->RemoveAll(this);
  if (ListView) {
    ListView->GetEvents()->RemoveAll(this);
    ListView->OnDragStart = nullptr;
    ListView->OnDragMove = nullptr;
    ListView->OnDragEnd = nullptr;
    ListView->OnDragPreview = nullptr;
    ListView->OnCalcItemSize = {};
  }
  // The thumbnails, in the view or already released into the deferred-free
  // queue, no longer reach the helper or its pool.
  if (SlideTasks) {
    SlideTasks->Cut();
    TRefObject::Free(std::exchange(SlideTasks, nullptr));
  }
  ItemTable.clear();
  TRefObject::Free(std::exchange(ThumbPool, nullptr));
  if (DragList) DragList->ClearEx(true);
  TRefObject::Free(std::exchange(DragList, nullptr));
  TEventHandler::Dispose();
}

TSize TJXListViewHelper::CalcItemSize(const TSize& Size, double Scale) {
  return {int32_t(Size.cx * Scale), int32_t(Size.cy * Scale)};
}

void TJXListViewHelper::CalcItemSizeProc(double Scale, const TSize& Base, TSize& Size) {
  Size = CalcItemSize(Base, Scale);
}

// Derives the item size from the viewport height, so the row fills the view whatever its height.
// Without a viewport there is nothing to measure and the sizes stay as they are.
void TJXListViewHelper::DoUpdateItemSize() {
  if (!ListView || !ListView->Viewport) return;
  TControlStyles* S = ListView->GetControlStyles();
  const double ScaleY = S ? S->ScaleY : 1.0;
  const int32_t H = std::max(1, int32_t((ListView->Viewport->Height - CICONSPACE) * ScaleY));
  // The division comes first and truncates, so the width is a multiple of 4: a height of 100 gives
  // 33 * 4 = 132, not 133.
  const int32_t W = H / 3 * 4;
  ListView->BeginUpdate();
  // A scale of 1 makes CalcItemSizeProc return the base size unchanged, so the size computed here
  // is the one the items get.
  ListView->SetItemScale(1.0);
  ListView->SetBaseItemSize({W, H});
  ListView->EndUpdate();
  const TSize It = ListView->GetItemSize();
  // The contents are resized explicitly as well; for a thumbnail this also requests a picture of
  // the new size.
  for (int32_t I = 0; I < ListView->GetCount(); ++I)
    if (TListViewItem* Cell = ListView->GetItems(I))
      if (Cell->Content) Cell->Content->SetSize(It.cx, It.cy);
}

void TJXListViewHelper::DoReAlign() {
  if (!Parent || !ListView) return;
  ListView->SetBoundsRect({0, 0, Parent->Width, Parent->Height});
  // The item size follows the view's height in single-line mode alone; a multiline view keeps the
  // size it was given.
  if (!ListView->Multiline) DoUpdateItemSize();
  if (DropHint) {
    const int32_t W = std::min(Parent->Width, DropHint->GetRequiredWidth());
    const int32_t H = DropHint->GetRequiredHeight(W);
    // Right and bottom are built from the rounded left and top plus the size, so odd remainders
    // cannot change the hint's width or height.
    DropHint->SetBoundsRect(
        {(Parent->Width - W) / 2, (Parent->Height - H) / 2, (Parent->Width - W) / 2 + W, (Parent->Height - H) / 2 + H});
  }
}

void TJXListViewHelper::DoLocalize() {
  if (DropHint) DropHint->SetText(Lang(u"MainForm", u"Label_DropHere", u"Add Video File?"));
  // The hint is centred by its text width, so a new text needs a new layout.
  DoReAlign();
}

// Creates one item and its thumbnail but does not enter it in ItemTable; SetFileList does that. An
// item inserted without an entry would not receive its loaded picture. An index outside the row is
// clamped to its nearest end.
TListViewItem* TJXListViewHelper::InsertItem(int32_t Index, const String& Path) {
  if (!ListView) return nullptr;
  Index = std::clamp(Index, 0, ListView->GetCount());
  TDrawFrame* F = ListView->InsertItem(Index);
  TListViewItem* Cell = ListView->GetItems(Index);
  TFrameSlideItem* T = ItemAllocator(ListView, F);
  // A thumbnail may be released after the helper (from the deferred-free
  // queue): it asks through a host the helper cuts when it goes.
  if (!SlideTasks) {
    SlideTasks = new TSlideTaskHost;
    SlideTasks->OnAddTask = MakeMethod<&TJXListViewHelper::DoAddTask>(this);
    SlideTasks->OnDelTask = MakeMethod<&TJXListViewHelper::DoDelTask>(this);
  }
  // The host must be in place before SetSize below, because sizing sends the thumbnail request
  // through it.
  T->SetTaskHost(SlideTasks);
  T->SetName(Path);
  T->SetItemName(Path);
  // The whole name: a source and its output (clip.mov, clip.mp4) must not
  // look alike.
  T->SetCaption(ExtractFileName(Path));
  Cell->SetControl(T);
  // Sizing asks for the thumbnail.
  const TSize It = ListView->GetItemSize();
  T->SetSize(It.cx, It.cy);
  return Cell;
}

void TJXListViewHelper::FreeItemsOf(std::unordered_map<String, std::vector<TListViewItem*>>& Table) {
  for (auto& [Path, Cells] : Table)
    for (TListViewItem* Cell : Cells) {
      // The index is looked up for each item because every deletion shifts those behind it. A cell
      // the view no longer holds gives a negative index and is skipped.
      const int32_t I = ListView->IndexOfItem(Cell);
      if (I >= 0) ListView->DeleteItem(I);
    }
  Table.clear();
}

// Works in three steps: set aside the items still listed, delete the rest, then walk the list
// placing or creating the item for each position. With a row a, b, c and the new list c, a, d, the
// items c and a are kept, b is deleted, c moves to 0, a to 1, and d is created at 2. A null list
// empties the row.
int32_t TJXListViewHelper::SetFileList(TStringList* Files) {
  if (!ListView) return 0;
  const int32_t N = Files ? Files->GetCount() : 0;
  std::unordered_map<String, std::vector<TListViewItem*>> Kept;
  for (int32_t I = 0; I < N; ++I) {
    const String P = Files->GetString(I);
    auto It = ItemTable.find(P);
    if (It == ItemTable.end() || It->second.empty()) continue;
    // Each occurrence of a path claims one item, so a file listed twice keeps two items if it had
    // two, and otherwise gets a new one for the second. What is left in ItemTable afterwards is no
    // longer listed.
    Kept[P].push_back(It->second.front());
    It->second.erase(It->second.begin());
  }
  ListView->BeginUpdate();
  // This also empties ItemTable, which the loop below fills again in list order.
  FreeItemsOf(ItemTable);
  for (int32_t I = 0; I < N; ++I) {
    const String P = Files->GetString(I);
    auto It = Kept.find(P);
    if (It != Kept.end() && !It->second.empty()) {
      TListViewItem* Cell = It->second.front();
      It->second.erase(It->second.begin());
      Cell->SetItemIndex(I);
      ItemTable[P].push_back(Cell);
    } else {
      ItemTable[P].push_back(InsertItem(I, P));
    }
  }
  DoUpdateItemSize();
  ListView->EndUpdate(CXSCROLLTIME);
  if (DropHint) DropHint->SetVisible(N == 0);
  return N;
}

std::vector<String> TJXListViewHelper::GetItemPaths() {
  std::vector<String> R;
  if (!ListView) return R;
  for (int32_t I = 0; I < ListView->GetCount(); ++I) {
    TListViewItem* Cell = ListView->GetItems(I);
    // An item without content yields an empty string rather than being skipped, so positions in
    // the result match positions in the row.
    R.push_back(Cell && Cell->Content ? Cell->Content->GetName() : String());
  }
  return R;
}

void TJXListViewHelper::DoAddTask(TFrameControl*, const String& Path, const TSize& Size) {
  // The path serves as both the file to load and the task's key, which is what DoDelTask cancels
  // by and OnRecieveImage looks up. Requests with an empty size are dropped.
  if (ThumbPool && Size.cx > 0 && Size.cy > 0) ThumbPool->AddTask(Path, Path, Size, true, false);
}

void TJXListViewHelper::DoDelTask(TFrameControl*, const String& Path, const TSize&) {
  if (ThumbPool) ThumbPool->DelTask(Path);
}

// Delivers a loaded picture to the items showing its path. The file may have left the list while
// loading, in which case ItemTable has no entry and the picture is ignored.
void TJXListViewHelper::OnRecieveImage(int32_t, TRefObject*& Data) {
  auto* Task = dynamic_cast<TThreadImageData*>(Data);
  if (!Task || !Task->Image) return;
  auto It = ItemTable.find(Task->Key);
  if (It == ItemTable.end()) return;
  for (TListViewItem* Cell : It->second) {
    auto* T = Cell ? dynamic_cast<TFrameSlideItem*>(Cell->Content) : nullptr;
    if (!T) continue;
    // Every item of the path gets its own reference of the picture.
    TRefObject::AddRef(Task->Image);
    // An item that declines the picture has not taken over the reference added above, so it is
    // released here.
    if (!T->ReceiveImage(Task->Image, Task->FitSize, Task->SourceSize, false)) TRefObject::Free(Task->Image);
  }
}

void TJXListViewHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender == Parent && EventID == CTRL_EVENT_AFTER_SIZE) {
    DoReAlign();
  } else if (Sender == ListView && EventID == CTRL_EVENT_MOUSE) {
    auto* M = dynamic_cast<TMouseData*>(Data);
    if (M && M->Action == mUp && M->Button == 4 && OnContext) OnContext(ListView, M);
  } else if (Sender == ListView && EventID == CTRL_EVENT_DESTROY) {
    // The caret is a child of the view and the table points at the view's cells, so all of them
    // become invalid together. Other methods test ListView for null before working on the row.
    ListView = nullptr;
    DropCaret = nullptr;
    ItemTable.clear();
  } else if (Sender == Parent && EventID == CTRL_EVENT_DESTROY) {
    // The window's panel goes first: the row and the hint go with it.
    Parent = nullptr;
    DropHint = nullptr;
  }
  TEventHandler::EventProc(Sender, EventID, Data);
}

// ---- Dragging ----------------------------------------------------------------------------

bool TJXListViewHelper::DoDragStart(TFrameFileListView*, TMouseData*) {
  if (!DragList) DragList = new TStringList();
  DragList->ClearEx(true);
  if (OnGetSelectedFiles) OnGetSelectedFiles(DragList);
  if (DragList->GetCount() < 1) return false;
  const TSize It = ListView->GetItemSize();
  TControlStyles* S = ListView->GetControlStyles();
  // The caret is one design pixel wide, rounded and at least 1: a scale of 1.25 gives 1, a scale
  // of 1.5 gives 2.
  DropCaret->SetSize(std::max(1, int32_t(std::lround(S ? S->ScaleX : 1.0))), It.cy);
  DropCaret->SetVisible(true);
  return true;
}

void TJXListViewHelper::DoDragMove(TFrameFileListView*, TMouseData* M, TDragDropData*) {
  // When every item is being dragged there is no other place to put them, so nothing glides.
  if (!M || !DragList || DragList->GetCount() >= ListView->GetCount()) return;
  const TPoint P = M->AbsPos;
  const TPoint L = AbsoluteToClient(ListView, P);
  if (ListView->HitTest(L.X, L.Y) != 0)
    AnimateDragMove(P);
  else
    RestoreAnimation(false);
}

// Accepts 0 to the item count. The count itself has no item to stand before, so the caret goes to
// the right edge of the last one; an empty row puts it at the view's origin.
void TJXListViewHelper::ShowCaretAt(int32_t Index) {
  const int32_t N = ListView->GetCount();
  TPoint At{0, 0};
  if (N > 0) {
    const TRect R = ListView->GetBaseItemRect(std::min(Index, N - 1));
    At = Index >= N ? TPoint{R.Right, R.Top} : TPoint{R.Left, R.Top};
    // Item rectangles are relative to the scrolling container while the caret belongs to the view,
    // so the point goes through absolute coordinates.
    At = AbsoluteToClient(ListView, ListView->Container->ClientToAbsolute(At.X, At.Y));
  }
  DropCaret->SetOrigin(At.X - DropCaret->Width / 2, At.Y);
}

// Opens a gap at the insertion index. With four items and index 2, items 0 and 1 go left by
// CBINDDISTANCE and items 2 and 3 go right by the same amount. Targets are taken from the base
// rectangles, so repeated moves do not add up.
void TJXListViewHelper::AnimateDragMove(const TPoint& P) {
  const int32_t Index = ItemAtMouse_Draging(P);
  const int32_t N = ListView->GetCount();
  for (int32_t I = 0; I < N; ++I) {
    TListViewItem* Cell = ListView->GetItems(I);
    const TRect R = ListView->GetBaseItemRect(I);
    const int32_t Shift = I < Index ? -CBINDDISTANCE : CBINDDISTANCE;
    TItemMoveHelper* H = GetItemMoveAnimationHelper(Cell);
    const TPoint Target{R.Left + Shift, R.Top};
    // This runs on each mouse move; restarting a glide that already has this target would keep
    // setting it back.
    if (H->TargetOrigin.X == Target.X && H->TargetOrigin.Y == Target.Y && H->Duration > 0) continue;
    H->StartAnimation(ListView->ScrollTime, false, Target);
  }
  ShowCaretAt(Index);
}

// Sends shifted items back to their resting places. Items without a move helper were not shifted
// and are left alone.
void TJXListViewHelper::RestoreAnimation(bool Immediately) {
  if (!ListView) return;
  const TRect View = ListView->ViewportRect();
  for (int32_t I = 0; I < ListView->GetCount(); ++I) {
    TListViewItem* Cell = ListView->GetItems(I);
    TItemMoveHelper* H = Cell ? FindItemMoveAnimationHelper(Cell) : nullptr;
    if (!H) continue;
    // Items outside the visible area jump back at once, since their glide could not be seen.
    if (Immediately || !RectsOverlap(ListView->GetItemRect(I), View))
      H->RestoreBack(true, 0);
    else
      H->RestoreBack(false, H->Duration == 0 ? ListView->ScrollTime : CRESTOREASTAKEN);
  }
}

int32_t TJXListViewHelper::ItemAtMouse_Draging(const TPoint& P) {
  const int32_t N = ListView->GetCount();
  if (N == 0) return 0;
  // The clamp maps a point off the items to the first or last one, so the rectangles below are
  // read for a valid index.
  const int32_t I = std::clamp(ListView->MouseToItem(P), 0, N - 1);
  const TRect R = ListView->GetItemRect(I);
  const TRect Base = ListView->GetBaseItemRect(I);
  // The rest position in window coordinates: gliding items do not move the
  // places they stand for.
  const TPoint Origin = ListView->Container->ClientToAbsolute(Base.Left, Base.Top);
  const int32_t W = R.Right - R.Left;
  const int32_t Left = Origin.X, Next = Origin.X + W;
  return std::abs(P.X - Next) < std::abs(P.X - Left) ? I + 1 : I;
}

void TJXListViewHelper::DoDragEnd(TFrameFileListView*, TMouseData* M, TDragDropData* Data, bool Dropped) {
  if (!Dropped || !M) {
    RestoreAnimation(false);
  } else {
    // Read before the items snap back, so the index matches the row as the user saw it on release.
    const int32_t Index = ItemAtMouse_Draging(M->AbsPos);
    // Items must be at rest before OnDrop, which may reorder or rebuild the row.
    RestoreAnimation(true);
    if (OnDrop) OnDrop(Index, Data, M);
    // The handler may have changed the row, so the view and the count are checked again and the
    // index is limited to the last item.
    if (ListView && ListView->GetCount() > 0) ListView->SetItemIndex(std::min(Index, ListView->GetCount() - 1));
  }
  if (DropCaret) DropCaret->SetVisible(false);
}

// Composes the picture in the pixel size of the thumbnail under the mouse. Without a loaded
// picture there, no preview is set.
void TJXListViewHelper::DoWriteDragDropPreview(TDragDropData* Data, TMouseData* M) {
  auto* Ex = dynamic_cast<TDragDropDataEx*>(Data);
  if (!Ex || !M || !DragList || DragList->GetCount() < 1) return;
  TListViewItem* Under = ListView->ItemAtMouse_(M->AbsPos);
  auto* Top = Under ? dynamic_cast<TFrameSlideItem*>(Under->Content) : nullptr;
  if (!Top || !Top->Image) return;
  const int32_t W = Top->Image->Width(), H = Top->Image->Height();
  if (W < 1 || H < 1) return;
  const int32_t L = std::min(DragList->GetCount(), CJXMAXDRAGLAYERS);
  // The canvas grows by one step per layer after the first: three files with a 160 by 120
  // thumbnail give Extra = 10 and a canvas of 170 by 130, with the top picture at 10, 10.
  const int32_t Step = CJXDRAGLAYERSTEP, Extra = Step * (L - 1);
  auto* Canvas = new TDirectBitmap(W + Extra, H + Extra, PF_BGRA8);
  // Zero alpha keeps the corners that no layer covers transparent.
  Canvas->FillRect({0, 0, W + Extra, H + Extra}, {255, 255, 255, 0});
  auto Layer = [&](TImage* Picture, int32_t At) {
    TRef<TImage> Sized = TRef<TImage>::Adopt(GetResizedImage(Picture, {W, H}));
    if (!Sized) return;
    TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(Sized->GetOriginalBitmap(), PF_BGRA8, nullptr));
    if (B) Canvas->AssignPixels({At, At, At + W, At + H}, B.Get(), {0, 0});
  };
  // The dragged files' thumbnails in row order, each a step further in.
  int32_t K = 0, J = 0;
  for (int32_t I = 0; I < ListView->GetCount() && K < L; ++I) {
    TListViewItem* Cell = ListView->GetItems(I);
    auto* T = Cell ? dynamic_cast<TFrameSlideItem*>(Cell->Content) : nullptr;
    // DragList is consumed in step with the row, so it must be in row order; a file listed out of
    // order would hold up those after it. K counts matched files and J drawn layers, so a file
    // without a picture leaves no gap in the stack.
    if (!T || !CompareFileNames(T->GetName(), DragList->GetString(K))) continue;
    if (T->Image) Layer(T->Image, Step * J++);
    ++K;
  }
  Layer(Top->Image, Extra);
  for (int32_t Y = 0; Y < Canvas->Height; ++Y) {
    TFColorA* Row = Canvas->Row32(Y);
    // An opaque pixel becomes (255 * 160) >> 8 = 159 and a transparent one stays 0. The badge is
    // drawn afterwards and so stays fully opaque.
    for (int32_t X = 0; X < Canvas->Width; ++X) Row[X].A = uint8_t((Row[X].A * 160) >> 8);
  }
  if (DragList->GetCount() > 1) DrawDragBadge(Canvas, DragList->GetCount());
  TImage* Picture = ALLOCIMAGEFROMBITMAP(Canvas, true, u"drag");
  // The picture's thumbnail stays under the mouse where it was grabbed.
  const TRect Fit = Top->GetFitImageRect();
  Ex->SetPreview(Picture, Top->ClientToAbsolute(Fit.Left, Fit.Top));
}

void TJXListViewHelper::DrawDragBadge(TDirectBitmap* Canvas, int32_t Count) {
  TControlStyles* S = ListView->GetControlStyles();
  if (!S) return;
  TFontParams Font = S->TxtFont;
  Font.Size = CJXBADGEFONTSIZE;
  Font.Colors.BkTransparent = true;
  const String Text = IntToStr(Count);
  TPoint Offset;
  TRef<TImage> TextImage = TRef<TImage>::Adopt(RenderText(Font, Text, 1, int32_t(Text.size()), Offset));
  if (!TextImage) return;
  TRef<TBitmap> T = TRef<TBitmap>::Adopt(ConvertBitmap(TextImage->GetOriginalBitmap(), PF_BGRA8, nullptr));
  if (!T) return;
  const int32_t TW = T->Width, TH = T->Height;
  // The inner box is at least as wide as it is high, which keeps a single digit's badge square:
  // text of 7 by 12 gives an inner box of 12 by 12 and an outer one of 16 by 16, a border of 2
  // pixels all round.
  const int32_t IW = std::max(TW + 4, TH), IH = TH, OW = IW + 4, OH = IH + 4;
  const int32_t OX = (Canvas->Width - OW) / 2, OY = (Canvas->Height - OH) / 2;
  const int32_t IX = (Canvas->Width - IW) / 2, IY = (Canvas->Height - IH) / 2;
  TFColorA Outer = S->SelFone;
  Outer.A = 255;
  const TFColor& Bk = S->TxtFont.Colors.BkColor;
  Canvas->FillRect({OX, OY, OX + OW, OY + OH}, Outer);
  Canvas->FillRect({IX, IY, IX + IW, IY + IH}, {Bk.B, Bk.G, Bk.R, 255});
  // The text blended over the inner box, centred on a height of TH - 2.
  const int32_t TX = IX + (IW - TW) / 2, TY = IY + (IH - 2 - TH) / 2;
  std::vector<TFColorA> Line(size_t(std::max(TW, 1)));
  for (int32_t Y = 0; Y < TH; ++Y) {
    // A small thumbnail can be lower than the badge text, so rows outside the canvas are skipped,
    // as are columns below.
    if (TY + Y < 0 || TY + Y >= Canvas->Height) continue;
    T->GetPixels32(Line, 0, 0, Y, TW);
    TFColorA* Row = Canvas->Row32(TY + Y);
    for (int32_t X = 0; X < TW; ++X) {
      const int32_t DX = TX + X;
      if (DX < 0 || DX >= Canvas->Width) continue;
      const TFColorA& P = Line[size_t(X)];
      // Blends by the text's alpha, adding 127 to round to nearest. Alpha 255 gives the text
      // colour, alpha 0 leaves the box colour.
      auto Mix = [&](uint8_t Under, uint8_t Over) { return uint8_t((Over * P.A + Under * (255 - P.A) + 127) / 255); };
      Row[DX] = {Mix(Row[DX].B, P.B), Mix(Row[DX].G, P.G), Mix(Row[DX].R, P.R), 255};
    }
  }
}

// Copies the names into DragList, where the drop handler expects them, so filtering does not alter
// the caller's list. The handler receives null drag data, which tells it the files came from
// outside.
bool TJXListViewHelper::DropOutsideFiles(TStringList* Files, const TPoint& P) {
  if (!Files || !ListView) return false;
  if (!DragList) DragList = new TStringList();
  DragList->ClearEx(true);
  for (int32_t I = 0; I < Files->GetCount(); ++I) DragList->Add(Files->GetString(I));
  if (!FilterSupportedFiles(DragList)) return false;
  // Done after the filter, so a drop without supported files leaves the selection as it was.
  ListView->DeselectAll();
  const int32_t Index = ItemAtMouse_Draging(P);
  TRef<TMouseData> M = MakeRef<TMouseData>();
  M->AbsPos = P;
  M->Pos = P;
  if (OnDrop) OnDrop(Index, nullptr, M.Get());
  return true;
}
