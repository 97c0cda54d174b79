/*
 * Shows a grid of colour cells with one selected. SetColors creates cells on demand and keeps them
 * in Items by linear index, row times ColCount plus column; the selection is not stored but is the
 * active child looked up in that list. Clicks and keys on a cell arrive in EventProc, which
 * changes the active child, and the hook for that change rebuilds the caret. A new size or count
 * goes through Realign, which places the cells before the caret.
 */
#include "toolkit/colors/FrameColorSamplePanel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/List.h"
#include "graphics/color/ColorProfile.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameBevel.h"
#include "toolkit/core/FrameInput.h"

void TFrameColorSamplePanelCaret::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  TControlStyles* S = GetControlStyles();
  TImage* Brush = S ? S->FocusBrush() : nullptr;
  if (!Surface || !Brush) return;
  for (const TRect& R : {TRect{0, 0, Width, 1}, TRect{Width - 1, 0, Width, Height}, TRect{0, Height - 1, Width, Height},
                         TRect{0, 0, 1, Height}})
    Surface->FillBrush(R, Brush, NullPoint);
}

TFrameColorSamplePanel::TFrameColorSamplePanel(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  const double K = ColorControlScale(this);
  // At scale 1.25 the width 27.5 becomes 28, because nearbyint by default rounds ties to the even
  // number, the height becomes 25 and the spacing 13.75 becomes 14.
  CellSize = {int32_t(std::nearbyint(22 * K)), int32_t(std::nearbyint(20 * K))};
  Spacing = int32_t(std::nearbyint(11 * K));
  Items = new TList;
  SetTabStop(true);
}

void TFrameColorSamplePanel::Dispose() {
  // Items is nulled before the base class disposes; EventProc and UpdateCaret test it, so a call
  // during the teardown does not search a freed list.
  TRefObject::Free(std::exchange(Items, nullptr));
  TFrameControl::Dispose();
}

void TFrameColorSamplePanel::SetColors(int32_t Col, int32_t Row, const TFColor& C) {
  const int32_t I = Row * ColCount + Col;
  if (I < 0 || I >= ColCount * RowCount) return;
  auto* Cell = dynamic_cast<TColorPanel*>(Items->GetItems(I));
  if (!Cell) {
    if (TRefObject* Old = Items->GetItems(I)) {
      Items->SetItems(I, nullptr);
      TRefObject::Free(Old);
    }
    Cell = new TColorPanel(AddFrame());
    if (Items->GetCount() < I + 1) Items->SetCount(I + 1);
    Items->SetItems(I, Cell);
    Cell->SetSizeProp(CellSize);
    Cell->SetMouseMode(cmm_Click);
    Cell->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_KEY}, this);
    TFrameBevel* B = AllocFrameBevel(Cell->AddFrame(), ALLBEVELSIDES);
    B->SetTransparent(true);
    B->SetOrigin(-2, -2);
    B->SetSize(CellSize.cx + 4, CellSize.cy + 4);
    Realign();
  }
  // The cell keeps the colour as given while its fill may be converted, so GetColors returns the
  // caller's value and SetUseColorManagement can redo the fill from it without adding up
  // conversions.
  Cell->Color = C;
  TFColor Shown = C;
  if (!DisableColorManagement && UseColorManagement && DefColorProfile() != SRGB)
    Shown = TColorProfile::SRGB2ProfileColor(DefColorProfile(), C);
  Cell->SetColor(FColorToFColorA(Shown, 255));
}

TFColor TFrameColorSamplePanel::GetColors(int32_t Col, int32_t Row) const {
  auto* Cell = dynamic_cast<TColorPanel*>(Items->GetItems(Row * ColCount + Col));
  return Cell ? Cell->Color : TFColor{0, 0, 0};
}

int32_t TFrameColorSamplePanel::GetItemIndex() const { return ActiveChild ? Items->IndexOf(ActiveChild) : -1; }

bool TFrameColorSamplePanel::GetSelectedColor(TFColor& Color) const {
  Color = {0, 0, 0};
  const int32_t I = GetItemIndex();
  if (I < 0 || ColCount <= 0) return false;
  Color = GetColors(I % ColCount, I / ColCount);
  return true;
}

void TFrameColorSamplePanel::SetItemIndex(int32_t I) {
  if (auto* C = dynamic_cast<TFrameControl*>(Items->GetItems(I))) SetActiveChild(C);
}

void TFrameColorSamplePanel::SetColCount(int32_t N) {
  if (N == ColCount) return;
  ColCount = N;
  Realign();
}

void TFrameColorSamplePanel::SetRowCount(int32_t N) {
  if (N == RowCount) return;
  RowCount = N;
  Realign();
}

void TFrameColorSamplePanel::SetUseColorManagement(bool B) {
  if (B == UseColorManagement) return;
  UseColorManagement = B;
  for (int32_t R = 0; R < RowCount; ++R)
    for (int32_t C = 0; C < ColCount; ++C)
      if (auto* Cell = dynamic_cast<TColorPanel*>(Items->GetItems(R * ColCount + C))) SetColors(C, R, Cell->Color);
}

void TFrameColorSamplePanel::Realign() {
  if (ColCount > 0) {
    const int32_t CW = CellSize.cx, CH = CellSize.cy, Sp = Spacing;
    // A column takes a cell plus a spacing, and half a spacing precedes the first: width 300 with
    // 8 columns, cells of 22 and spacing 11 gives (300 - 264) / 2 + 5 = 23.
    const int32_t X0 = (Width - (CW + Sp) * ColCount) / 2 + Sp / 2;
    const int32_t Y0 = (Height - (CH + Sp) * RowCount) / 2 + Sp / 2;
    for (int32_t I = 0; I < ColCount * RowCount; ++I)
      if (auto* C = dynamic_cast<TFrameControl*>(Items->GetItems(I)))
        C->SetOrigin(X0 + (I % ColCount) * (CW + Sp), Y0 + (I / ColCount) * (CH + Sp));
  }
  UpdateCaret();
}

void TFrameColorSamplePanel::UpdateCaret() {
  // The old caret goes first, so none is left behind when no cell of the list is selected.
  TRefObject::Free(std::exchange(Caret, nullptr));
  if (!ActiveChild || !Items || Items->IndexOf(ActiveChild) < 0) return;
  Caret = new TFrameColorSamplePanelCaret(AddFrame());
  Caret->SetSizeProp(CellSize);
  Caret->SetOriginProp(ActiveChild->GetOrigin());
}

void TFrameColorSamplePanel::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  Realign();
}

void TFrameColorSamplePanel::DoAfterActiveChildChange() {
  TFrameControl::DoAfterActiveChildChange();
  UpdateCaret();
}

void TFrameColorSamplePanel::DoKeyboard(TKeyboardData* Data) {
  if (!DoNavigate(Data)) TFrameControl::DoKeyboard(Data);
}

bool TFrameColorSamplePanel::DoNavigate(TKeyboardData* K) {
  if (!K) return false;
  if (K->Action != kDown) {
    // Key-up and key-press records of the grid go no further.
    K->Handled = true;
    return true;
  }
  const int32_t I = GetItemIndex(), N = ColCount * RowCount;
  int32_t T;
  switch (K->Key) {
    case 32:
      DoChange(nullptr);
      K->Handled = true;
      // False although the key is handled, so DoKeyboard still passes the record to the base
      // class.
      return false;
    case 35: T = N - 1; break;
    case 36: T = 0; break;
    case 37: T = I - 1; break;
    case 38: T = I - ColCount; break;
    case 39: T = I + 1; break;
    case 40: T = I + ColCount; break;
    default: return false;
  }
  if (N <= 0) return false;
  // A move past an end goes to the first or last index and does not keep its column: in 48 cells,
  // Up from 3 gives -5, hence 0, and Down from 45 gives 53, hence 47.
  T = std::clamp(T, 0, N - 1);
  if (auto* C = dynamic_cast<TFramePanel*>(Items->GetItems(T))) SetActiveChild(C);
  K->Handled = true;
  return true;
}

void TFrameColorSamplePanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  auto* Cell = dynamic_cast<TFrameControl*>(Sender);
  if (!Cell || !Items || Items->IndexOf(Cell) < 0) return;
  if (EventID == CTRL_EVENT_CLICK) {
    // Selected before the change event, so a listener that calls GetSelectedColor gets the clicked
    // cell's colour.
    SetActiveChild(Cell);
    DoChange(nullptr);
  } else if (EventID == CTRL_EVENT_KEY) {
    DoNavigate(static_cast<TKeyboardData*>(Data));
  }
}
