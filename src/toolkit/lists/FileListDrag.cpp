// The file list's drag-out in the list modes, the thumbnail cell size and
// the drag notifications of both views.
#include <algorithm>

#include "base/StringList.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListItem.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/FrameTreeIcon.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/lists/MouseListBoxHelper.h"
#include "toolkit/lists/SlideTheme.h"
#include "toolkit/services/DragDropData.h"

// Design size of the list modes' drag picture.
inline constexpr int32_t CFileDragIconSize = 32;

// Base is the design size of the picture, multiplied by the style scale and by Scale with
// fractions cut off: 95 at a style scale of 1.25 and Scale 1 gives 118. The theme then turns the
// picture size into the cell size.
void TFrameFileListHelper_::GetScaledItemSize(double Scale, const TSize& Base, TSize& Result) {
  // The view's measuring theme, made once on the view (layouts ask often);
  // without a view a temporary one.
  TSlideTheme* Theme = ListView ? SizeTheme : nullptr;
  if (!Theme) Theme = DEFALLOCSLIDETHEME(GetControlStyles(), ListView ? ListView->AddFrame() : AddFrame());
  if (ListView) SizeTheme = Theme;
  // Set on each call, because the kept theme may still hold the setting of an earlier layout.
  Theme->ShowCaption = ShowCaption;
  const double S = Theme->StyleScale();
  Result = Theme->GetItemSizeByImageSize({int32_t(Base.cx * S * Scale), int32_t(Base.cy * S * Scale)});
  // Only a temporary theme is freed; the one kept in SizeTheme serves the next call.
  if (Theme != SizeTheme) Theme->Free();
}

void TFrameFileListHelper_::DoAfterSetItemSize() {
  if (ListView) {
    const TSize S = ListView->GetItemSize();
    ListView->BeginUpdate();
    for (int32_t I = 0; I < ListView->GetCount(); ++I)
      if (TFrameSlideItem* Slide = ListView->SlideAt(I)) {
        // The caption flag is set before the size, so a slide that is resized already has the
        // current setting.
        if (Slide->Theme) Slide->Theme->ShowCaption = ShowCaption;
        Slide->SetSize(S.cx, S.cy);
      }
    ListView->EndUpdate();
  }
  // Sent in the list modes too, where there is no view to resize.
  PerformEvent(FILELIST_EVENT_ITEM_SCALE, nullptr);
}

void TFrameFileListHelper_::DoDragging(TRefObject*, bool Flag) {
  // Listeners get this helper as the sender, not the inner control that raised the event.
  if (OnDragging) OnDragging(this, Flag);
}

void TFrameFileListHelper_::DoDragEnd(TRefObject*, bool Flag) {
  if (OnDragEnd) OnDragEnd(this, Flag);
}

void TFrameFileListHelper_::OnListBoxDragging(TFrameListBox* Sender, int32_t&) { DoDragging(Sender, false); }

void TFrameFileListHelper_::OnListBoxDragEnd(TFrameListBox* Sender, bool Canceled) { DoDragEnd(Sender, Canceled); }

void DrawBmpOnBmp(TBitmap* Source, TDirectBitmap* Target, const TRect& R) {
  if (!Source || !Target) return;
  TRect D = R;
  // Only the right edge is limited: a rectangle from 20 to 46 on a target 32 wide becomes 20 to
  // 32. The source is read from its top left corner.
  D.Right = std::min(D.Right, Target->Width);
  Target->AssignPixels(D, Source, {0, 0});
}

// One pass over the entries collects the file names and picks the entry for the picture. The names
// are written to Data before the picture is built, so an early return further down still leaves
// the file list in place, just without a preview.
void TFrameFileListHelper_::DoListBoxStartDrag(TDragDropDataEx* Data, TMouseData* Mouse) {
  if (!Data || !ListBox || !ListBox->List) return;
  TMouseListBoxHelper* Helper = GetMouseListBoxHelper(ListBox);
  // The press point is converted to absolute coordinates from the view panel, or from the list box
  // itself when there is no panel.
  TFrameControl* View = ListBox->ViewPanel ? static_cast<TFrameControl*>(ListBox->ViewPanel) : ListBox;
  const TPoint Press = Helper ? View->ClientToAbsolute(Helper->PressPoint.X, Helper->PressPoint.Y)
                              : View->ClientToAbsolute(0, 0);
  TRef<TStringList> Names = MakeRef<TStringList>();
  TFileItemData* Pointed = nullptr;
  TFileItemData* Picture = nullptr;
  int32_t Checked = 0;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TFileItemData* D = GetItems(I);
    auto* Row = D ? dynamic_cast<TFrameFileListItem*>(D->Control) : nullptr;
    // Entries without a live list row, such as those shown as thumbnails, take no part.
    if (!Row) continue;
    const TPoint P = AbsoluteToClient(Row, Press);
    // The right and bottom edges are exclusive, so a press on the border of two touching rows hits
    // just one.
    const bool Hit = P.X >= 0 && P.Y >= 0 && P.X < Row->Width && P.Y < Row->Height;
    if (Hit) Pointed = D;
    if (Row->Checked) {
      ++Checked;
      // Folders count towards the number in the caption but are not added to the names.
      if (!D->IsFolder) Names->Add(D->FileName);
    }
    // The last match in list order wins: with row 2 pressed and rows 2 and 5 checked, the icon is
    // that of row 5.
    if (Hit || Row->Checked) Picture = D;
  }
  // With only folders checked, or nothing at all, Data stays as it was.
  if (Names->GetCount() == 0) return;
  WriteFilenames(Data->Add(Data2ByteString(CDRAGPREFIX_FILELIST), dt_Files), Names.Get());
  if (!Pointed || !Picture) return;
  const int32_t Side = TreeScaled(this, CFileDragIconSize);
  TRef<TImage> Icon = TRef<TImage>::Adopt(GetIconByIconID(Picture->IconID, true, Side, Side));
  TBitmap* IconPixels = Icon ? Icon->GetOriginalBitmap() : nullptr;
  if (!IconPixels || IconPixels->Width <= 0 || IconPixels->Height <= 0) return;
  // The caption is drawn into a copy, so the icon's own bitmap stays unchanged.
  auto* Canvas = new TDirectBitmap(IconPixels->Width, IconPixels->Height, PF_BGRA8);
  Canvas->Assign(IconPixels);
  // The caption: the file's name, or the count between blanks.
  if (OnTextToImage) {
    TFontParams Font;
    // The font comes from the list's theme, then from the control styles' default; with neither,
    // Font keeps its initial values.
    bool HasFont = ListBox->List->Theme && ListBox->List->Theme->GetFont(true, true, {}, Font);
    if (!HasFont)
      if (TControlStyles* S = ListBox->List->GetControlStyles()) Font = S->DefFont;
    const String Text = Checked < 2 ? Picture->Name : u" " + IntToStr(Checked) + u" ";
    TRef<TImage> TextImage = TRef<TImage>::Adopt(OnTextToImage(Font, Text));
    if (TBitmap* T = TextImage ? TextImage->GetOriginalBitmap() : nullptr) {
      TRef<TBitmap> Pixels = TRef<TBitmap>::Adopt(ConvertBitmap(T, PF_BGRA8, nullptr));
      // Centres the caption on the icon: text 20 wide on a canvas of 32 runs from 6 to 26.
      const int32_t X = (Canvas->Width - T->Width) / 2, Y = (Canvas->Height - T->Height) / 2;
      if (Pixels) DrawBmpOnBmp(Pixels.Get(), Canvas, {X, Y, X + T->Width, Y + T->Height});
    }
  }
  TImage* Preview = ALLOCIMAGEFROMBITMAP(Canvas, true, u"drag");
  if (!Preview) return;
  // Centred under the pointer.
  const TPoint At = Mouse ? Mouse->AbsPos : Press;
  // Half the canvas is taken off each axis: a pointer at 500, 300 with a 32-pixel canvas puts the
  // picture's corner at 484, 284.
  Data->SetPreview(Preview, {At.X - Canvas->Width / 2, At.Y - Canvas->Height / 2});
}
