/*
 * Shows one file entry as a list box row: a name cell holding the icon and, while a header is
 * attached, size and date cells placed by the header's column widths. The cells are filled late:
 * DoInitCaption creates or updates them and sets Initialized, and until then DoRealign does
 * nothing. A new header, or a new font on a row that is not being drawn, clears that flag, so the
 * next DoInitCaption fills the cells again. The host takes part through callbacks for the first
 * fill and for mouse input.
 */
#include "toolkit/lists/FrameFileListItem.h"

#include <algorithm>
#include <utility>

#include "base/Localization.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/FileItemData.h"
#include "toolkit/lists/FrameHeader.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameTreeIcon.h"

namespace {

constexpr const char16_t* CFileRowImageName = u"frameimage";

}  // namespace

TFrameFileListItem::TFrameFileListItem(TFrameListBox* ABox, int32_t AIndex, TFileItemData* AData)
    : TFrameListBoxItem(ABox ? ABox->List : nullptr, AIndex), ListBox(ABox), Data(AData) {
  Font = GetControlFont();
}

// Unsubscribes from the header before the base class tears the row down, so the header keeps no
// pointer to a dead listener.
void TFrameFileListItem::Dispose() {
  if (Header) Header->GetEvents()->RemoveAll(this);
  Header = nullptr;
  FreeImage(Icon);
  TFrameListBoxItem::Dispose();
}

// List rows and table rows have different cells, so the old ones go before the header changes. A
// null header gives the single-cell row.
void TFrameFileListItem::SetHeader(TFrameHeader* AHeader) {
  ClearCache();
  if (Header) Header->GetEvents()->RemoveAll(this);
  Header = AHeader;
  if (Header) Header->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

// Takes over the caller's reference; null leaves an empty place. Before the name cell exists the
// image is just stored, and DoInitCaption places it later.
void TFrameFileListItem::SetIcon(TImage* Image) {
  TImage* Old = std::exchange(Icon, Image);
  if (Old) Old->Free();
  if (NameLabel) PlaceIcon();
}

void TFrameFileListItem::SetTextFont(const TFontParams& AFont) {
  if (IsEqualFonts(AFont, Font)) return;
  Font = AFont;
  if (IsDrawing()) {
    for (TFrameCaption* C : {NameLabel, SizeLabel, DateLabel})
      if (C) C->SetFont(Font, 0);
    DoRealign();
  } else {
    // The existing cells are kept; DoInitCaption gives them the new font when it next runs.
    Initialized = false;
  }
}

// Icon survives this, so a refilled row shows its picture without asking for it again.
void TFrameFileListItem::ClearCache() {
  for (TFrameCaption** C : {&NameLabel, &SizeLabel, &DateLabel})
    if (TFrameCaption* L = std::exchange(*C, nullptr)) L->Free();
  Initialized = false;
}

bool TFrameFileListItem::IsDrawing() { return TFrameListBoxItem::IsDrawing(ListBox); }

int32_t TFrameFileListItem::GetIconSize() { return TreeScaled(this, CFileRowIconSize); }

int32_t FileRowHeight(TFrameListBox* Box, TFrameControl* Control) {
  if (Box && Box->List && Box->List->Theme) return Box->List->Theme->GetDefauleItemHeight(Box->List->Frame);
  return TreeScaled(Control, CFileRowHeight);
}

int32_t TFrameFileListItem::GetRequiredHeight(int32_t W) {
  (void)W;
  return FileRowHeight(ListBox, this);
}

String TFrameFileListItem::DoGetLocalValue(const String& Id, const String& Default) {
  return Lang(u"FilePanel", Id, Default);
}

String TFrameFileListItem::GetSizeText() const {
  if (!Data) return String();
  if (Data->IsFolder) {
    // ".." carries no date (year 0).
    if (Data->Date.Year == 0) return Lang(u"FilePanel", u"FileList_ItemUp", u"Up");
    return Lang(u"FilePanel", u"FileList_ItemFolder", u"Folder");
  }
  return ByteSizeToString(Data->Size);
}

String TFrameFileListItem::GetDateText() const {
  if (!Data || Data->IsUpEntry()) return String();
  return DateToStringLocal(Data->Date, false) + u" " + TimeToString(Data->Date, {tfc_Hour, tfc_Minute});
}

// Looks the image up by name among the name cell's children, so repeated calls reuse it and the
// spacer is added just once, together with the image.
void TFrameFileListItem::PlaceIcon() {
  if (!NameLabel) return;
  TFrameImage* Image = nullptr;
  for (int32_t I = 0; I < NameLabel->Children.Count(); ++I)
    if (TFrameControl* C = NameLabel->Children.GetControl(I); C && C->GetName() == CFileRowImageName)
      Image = dynamic_cast<TFrameImage*>(C);
  if (!Image) {
    Image = AllocFrameImage(NameLabel->Frame->InsertBefore(nullptr));
    Image->SetName(CFileRowImageName);
    // The gap between the icon and the text.
    TFramePanel* Spacer = AllocFramePanel(NameLabel->Frame->InsertAfter(Image->Frame), String());
    Spacer->SetMouseMode(cmm_Transparent);
    Spacer->SetSize(TreeScaled(this, CFileRowIconGap), 1);
  }
  const int32_t S = GetIconSize();
  if (Icon) {
    // The row keeps its own reference in Icon, so the image control is given another one.
    TRefObject::AddRef(Icon);
    Image->SetImage(Icon, true, ism_ResetTransformAndAutoSize);
  } else {
    // An empty place of the icon's size keeps the texts of all rows aligned.
    Image->SetImage(nullptr, true, ism_ResetTransformOnly);
    Image->SetSize(S, S);
  }
}

void TFrameFileListItem::DoInitCaption() {
  if (Initialized || !Data) return;
  // The callback is moved out of its field before the call, so a nested fill cannot run it twice.
  // An icon it sets at once is picked up by PlaceIcon below.
  if (TFileRowFirstShow F = std::exchange(OnFirstShow, {})) F(this);
  // The callback may itself have led to a fill or removed the data, hence the second check.
  if (Initialized || !Data) return;
  if (!NameLabel) NameLabel = AllocFrameCaption(AddFrame(), String());
  NameLabel->SetFont(Font, 0);
  NameLabel->SetText(Data->Caption.empty() ? Data->Name : Data->Caption);
  PlaceIcon();
  if (Header) {
    if (!SizeLabel) SizeLabel = AllocFrameCaption(AddFrame(), String());
    SizeLabel->SetFont(Font, 0);
    SizeLabel->SetText(GetSizeText());
    if (!DateLabel) DateLabel = AllocFrameCaption(AddFrame(), String());
    DateLabel->SetFont(Font, 0);
    DateLabel->SetText(GetDateText());
  }
  // Must come before DoRealign, which returns early while the flag is clear.
  Initialized = true;
  DoRealign();
  Refresh();
}

void TFrameFileListItem::DoRealign() {
  if (!Initialized) return;
  const TMargins M = GetMargins();
  const int32_t H = Height - M.Top - M.Bottom;
  const int32_t IconW = GetIconSize();
  const int32_t Gap = TreeScaled(this, CFileRowIconGap);
  const int32_t W0 = Header ? Header->GetWidth(0) : 0;
  const int32_t W1 = Header ? Header->GetWidth(1) : 0;
  const int32_t W2 = Header ? Header->GetWidth(2) : 0;
  if (NameLabel) {
    // Text width only. With a 180 column, left margin 4, icon 16 and gap 4 it is 156; the cell
    // then spans 4 to 180, ending on the column edge.
    const int32_t NameW = (Header ? W0 - M.Left : Width - M.Left - M.Right) - IconW - Gap;
    const int32_t CH = NameLabel->GetRequiredHeight(std::max(NameW, 0));
    // The cell holds the icon too: its width takes it back.
    NameLabel->SetBoundsRect({M.Left, M.Top + (H - CH) / 2, M.Left + std::max(NameW + IconW + Gap, 0),
                              M.Top + (H - CH) / 2 + CH});
  }
  const int32_t Room = Width - M.Left - M.Right;
  auto Place = [&](TFrameCaption* C, int32_t Left, int32_t ColW) {
    if (!C) return;
    // Cuts a column at the row's right margin. With Room 292, a date column starting at 240 and
    // 120 wide gets 52; one starting beyond Room gets 0, not a negative width.
    const int32_t W = std::max(std::min(ColW, Room - Left), 0);
    const int32_t CH = C->GetRequiredHeight(W);
    C->SetBoundsRect({Left, M.Top + (H - CH) / 2, Left + W, M.Top + (H - CH) / 2 + CH});
  };
  Place(SizeLabel, W0, W1);
  Place(DateLabel, W0 + W1, W2);
  (void)W2;
}

// With a name column 180 wide, an unchecked row gives 0 from X = 180 on, while a checked row can
// be hit across its other columns too.
int32_t TFrameFileListItem::HitTest(int32_t X, int32_t Y) {
  // In table mode only the name column hits an unchecked row.
  if (Header && !Checked && X >= Header->GetWidth(0)) return 0;
  return TFrameListBoxItem::HitTest(X, Y);
}

void TFrameFileListItem::DoMouse(TMouseData* M) {
  // Handling the press may release the row; the held reference keeps it valid until OnMouse has
  // been read and called.
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameListBoxItem::DoMouse(M);
  if (OnMouse) OnMouse(this, M);
}

void TFrameFileListItem::DoMouseLeave() {
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameListBoxItem::DoMouseLeave();
  if (OnMouseLeave) OnMouseLeave(this);
}

void TFrameFileListItem::DoAfterSetSize() {
  TFrameListBoxItem::DoAfterSetSize();
  DoRealign();
}

void TFrameFileListItem::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* AData) {
  if (Sender == Header && EventID == CTRL_EVENT_DESTROY) {
    // Forgetting the header keeps Dispose and DoRealign from using a destroyed control. Column
    // widths then count as 0.
    Header = nullptr;
    return;
  }
  TFrameListBoxItem::EventProc(Sender, EventID, AData);
}
