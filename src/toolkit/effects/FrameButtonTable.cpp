/*
 * Keeps buttons in one row-major vector, lays them out as a grid and turns their clicks into
 * pressed states and a change event. SetTableSize frees or creates buttons, and DoReAlign derives
 * positions from ButtonSize, Padding and CtrlSpace. SetButtonMap picks a sheet for the current
 * scale, cuts it into tiles, hands them to SetIcon and sizes the buttons after the tiles. It needs
 * a table with columns: before SetTableSize the map is stored but no icon appears. A cell can be
 * null once its button is destroyed elsewhere, so loops over Buttons test each entry.
 */
#include "toolkit/effects/FrameButtonTable.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/lists/DialogTheme.h"

namespace {

const String BUTTONTABLE_ICON_NAME = u"FrameImage";

TFrameImage* ButtonTableIconOf(TFrameButton* B) {
  if (!B) return nullptr;
  return dynamic_cast<TFrameImage*>(FindCtrlByID(B->GetCaption(), BUTTONTABLE_ICON_NAME, false));
}

// Tile Col, Row of W x H pixels cut from Sheet, as a new image that owns
// its bitmap; nil when the sheet has none.
TImage* CutButtonTableTile(TImage* Sheet, int32_t Col, int32_t Row, int32_t W, int32_t H) {
  TBitmap* Src = Sheet ? Sheet->GetOriginalBitmap() : nullptr;
  if (!Src || W <= 0 || H <= 0) return nullptr;
  auto* B = new TDirectBitmap(W, H, Src->PixelFormat);
  B->AssignPixels(Rect(0, 0, W, H), Src, {Col * W, Row * H});
  return ALLOCIMAGEFROMBITMAP ? ALLOCIMAGEFROMBITMAP(B, true, String()) : AllocImageWrapper(B, true, String());
}

}  // namespace

TFrameButtonTable::TFrameButtonTable(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  FuncButton = -1;
  // Scaled once here, to device pixels; Padding and CtrlSpace stay in design pixels and are scaled
  // at each layout.
  ButtonSize = {IScaleX(CDIRECTIONBTNSIZE.cx), IScaleY(CDIRECTIONBTNSIZE.cy)};
  Padding = {0, 0};
  CtrlSpace = CCTRLSPACE;
  SetMultiSelect(true);
}

void TFrameButtonTable::Dispose() {
  FreeImages();
  // Unsubscribing first keeps the buttons' later destroy events from reaching a table that is
  // being torn down.
  for (TFrameButton* B : Buttons)
    if (B && B->Events) B->Events->RemoveAll(this);
  Buttons.clear();
  TFrameControl::Dispose();
}

void TFrameButtonTable::FreeImages() {
  for (TImage*& I : Images) FreeImage(I);
  Images.clear();
}

double TFrameButtonTable::StyleScale() {
  TControlStyles* S = GetControlStyles();
  return S ? S->ScaleX : 1.0;
}

int32_t TFrameButtonTable::Scaled(int32_t Design) { return int32_t(std::trunc(Design * StyleScale())); }

void TFrameButtonTable::SetTableSize(int32_t Cols, int32_t Rows) {
  Cols = std::max(Cols, 0);
  Rows = std::max(Rows, 0);
  if (Cols == ColCount && Rows == RowCount) return;
  // Going from 4 x 2 to 3 x 3 frees nothing and adds a ninth button; index 3 moves from column 3,
  // row 0 to column 0, row 1.
  const size_t N = size_t(Cols) * size_t(Rows);
  for (size_t I = N; I < Buttons.size(); ++I)
    if (TFrameButton* B = Buttons[I]) {
      B->GetEvents()->RemoveAll(this);
      B->Free();
    }
  Buttons.resize(N, nullptr);
  ColCount = Cols;
  RowCount = Rows;
  DoInitButtons();
  DoReAlign();
}

void TFrameButtonTable::DoInitButtons() {
  for (TFrameButton*& B : Buttons) {
    if (B) continue;
    B = ALLOCFRAMEBUTTON(AddFrame(), u"");
    B->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_DESTROY}, this);
    B->SetTabStop(false);
    B->SetHSizeMode(CSM_USER);
    B->SetVSizeMode(CSM_USER);
    B->GetCaption()->SetText(u"");
  }
}

// With ButtonSize 20, Padding 4, CtrlSpace 6 and scale 1.5, a button is 20 + 6 = 26 wide and the
// gap 9, so columns start at 0, 35 and 70. A null cell still takes its place, which keeps the
// others aligned.
void TFrameButtonTable::DoReAlign() {
  const int32_t W = ButtonSize.cx + Scaled(Padding.cx);
  const int32_t H = ButtonSize.cy + Scaled(Padding.cy);
  const int32_t G = Scaled(CtrlSpace);
  int32_t X = 0, Y = 0;
  for (size_t I = 0; I < Buttons.size(); ++I) {
    if (ColCount > 0 && I % size_t(ColCount) == 0) {
      X = 0;
      if (I > 0) Y += H + G;
    }
    if (TFrameButton* B = Buttons[I]) {
      B->SetSize(W, H);
      B->SetOrigin(X, Y);
    }
    X += W + G;
  }
}

TFrameButton* TFrameButtonTable::GetButtons(int32_t Col, int32_t Row) {
  // The column needs its own test: with 3 columns, (3, 0) would otherwise give index 3, the cell
  // (0, 1).
  if (Col < 0 || Col >= ColCount || Row < 0 || Row >= RowCount) return nullptr;
  return GetButtonEx(Row * ColCount + Col);
}

TFrameButton* TFrameButtonTable::GetButtonEx(int32_t Index) {
  return Index >= 0 && Index < GetBtnCount() ? Buttons[size_t(Index)] : nullptr;
}

int32_t TFrameButtonTable::IndexOfButton(TFrameButton* Button) const {
  for (int32_t I = int32_t(Buttons.size()) - 1; I >= 0; --I)
    if (Buttons[size_t(I)] == Button) return I;
  return -1;
}

TPoint TFrameButtonTable::IndexToColRow(int32_t Index) const {
  // At least 1, so a table without columns does not divide by zero. With 3 columns, index 7 gives
  // column 1, row 2.
  const int32_t C = std::max(ColCount, 1);
  return {Index % C, Index / C};
}

bool TFrameButtonTable::IsFunctionButton(int32_t Col, int32_t Row) const { return Row * ColCount + Col == FuncButton; }

TFrameButton* TFrameButtonTable::FunctionButton() {
  // FuncButton is not adjusted when the table shrinks, so its range is tested here.
  return FuncButton >= 0 && FuncButton < GetBtnCount() ? Buttons[size_t(FuncButton)] : nullptr;
}

// The old function button is enabled again, as it may have been disabled for single choice. Column
// -1 in row 0 gives index -1, which means none.
void TFrameButtonTable::SetFuncButton(int32_t Col, int32_t Row) {
  const int32_t Idx = Row * ColCount + Col;
  if (Idx != FuncButton) {
    if (TFrameButton* Old = FunctionButton()) Old->SetEnabled(true);
    if (TFrameButton* New = GetButtons(Col, Row)) New->SetEnabled(MultiSelect);
  }
  FuncButton = Idx;
  SetIcon(Col, Row, nullptr);
}

void TFrameButtonTable::SetMultiSelect(bool B) {
  if (B == MultiSelect) return;
  MultiSelect = B;
  if (TFrameButton* F = FunctionButton()) F->SetEnabled(B);
}

void TFrameButtonTable::SetIcon(int32_t Col, int32_t Row, TImage* Image) {
  TFrameButton* B = GetButtons(Col, Row);
  if (!B) return;
  TFrameCaption* Cap = B->GetCaption();
  // GetIcon finds the image by this name, so the previous element is freed before another is
  // added.
  if (TFrameControl* Old = FindCtrlByID(Cap, BUTTONTABLE_ICON_NAME, false)) Old->Free();
  if (TFrameImage* I = Cap->InsertImage(Image ? Image->Duplicate() : nullptr, true)) I->SetName(BUTTONTABLE_ICON_NAME);
}

TImage* TFrameButtonTable::GetIcon(int32_t Col, int32_t Row) {
  TFrameImage* I = ButtonTableIconOf(GetButtons(Col, Row));
  return I && I->Image ? I->Image->Duplicate() : nullptr;
}

void TFrameButtonTable::SetIconList(const std::vector<TImage*>& AImages) {
  if (ColCount < 1) return;
  const int32_t N = std::min(int32_t(AImages.size()), GetBtnCount());
  for (int32_t I = 0; I < N; ++I) SetIcon(I % ColCount, I / ColCount, AImages[size_t(I)]);
}

void TFrameButtonTable::SetButtonSize(const TSize& Size, const TSize& APadding) {
  ButtonSize = Size;
  Padding = APadding;
  DoReAlign();
}

void TFrameButtonTable::SetCtrlSpace(int32_t N) {
  if (N == CtrlSpace) return;
  CtrlSpace = N;
  DoReAlign();
}

void TFrameButtonTable::SetButtonMap(const std::vector<TImage*>& AImages, int32_t AMapCols, int32_t AMapRows,
                                     const std::vector<int32_t>& AMap) {
  // Frees the sheets held so far, so AImages must not contain any of them.
  FreeImages();
  Images = AImages;
  MapCols = AMapCols;
  MapRows = AMapRows;
  ButtonMap = AMap;
  DoUpdateButtonImage();
}

int32_t TFrameButtonTable::GetMapIndex() {
  const double S = StyleScale();
  // Scale 1.4 picks sheet 1; scale 2 picks sheet 3, or 1 when there are just two sheets.
  const int32_t I = S < 1.25 ? 0 : S < 1.5 ? 1 : S < 2.0 ? 2 : 3;
  return std::min(I, int32_t(Images.size()) - 1);
}

void TFrameButtonTable::DoUpdateButtonImage() {
  if (Images.empty() || ColCount < 1) return;
  TImage* Sheet = Images[size_t(GetMapIndex())];
  if (!Sheet || MapCols < 1 || MapRows < 1) return;
  const int32_t W = Sheet->Width() / MapCols, H = Sheet->Height() / MapRows;
  std::vector<TImage*> Tiles;
  // Row by row, so tile number = row * MapCols + column: with 6 columns, tile 8 is column 2, row
  // 1. A tile that could not be cut is kept as null to preserve the numbering.
  for (int32_t R = 0; R < MapRows; ++R)
    for (int32_t C = 0; C < MapCols; ++C) Tiles.push_back(CutButtonTableTile(Sheet, C, R, W, H));
  TSize TileSize{0, 0};
  bool Any = false;
  for (int32_t I = 0; I < GetBtnCount(); ++I) {
    const TPoint CR = IndexToColRow(I);
    // A map shorter than the table leaves the remaining buttons' icons unchanged.
    const int32_t M = size_t(I) < ButtonMap.size() ? ButtonMap[size_t(I)] : -1;
    if (M < 0 || M >= int32_t(Tiles.size())) continue;
    if (I == FuncButton) {
      SetIcon(CR.X, CR.Y, nullptr);
    } else {
      SetIcon(CR.X, CR.Y, Tiles[size_t(M)]);
    }
    TileSize = {W, H};
    Any = true;
  }
  // Buttons are square on the longer tile side: 16 x 12 tiles give 16 x 16. When no tile was
  // assigned, padding alone gives the size.
  const int32_t Side = Any ? std::max(TileSize.cx, TileSize.cy) : 0;
  const int32_t Pad = int32_t(std::trunc(CCTRLSPACE * 1.5));
  SetButtonSize({Side, Side}, {Pad, Pad});
  Format(GetRequiredWidth());
  // SetIcon stored duplicates, so the tiles can go.
  for (TImage*& T : Tiles) FreeImage(T);
}

// An empty grid needs no room (not a negative gap).
int32_t TFrameButtonTable::GetRequiredWidth() {
  if (ColCount < 1) return 0;
  // Must use the same terms as DoReAlign: three buttons 26 wide with gaps of 9 need 78 + 18 = 96.
  return (ButtonSize.cx + Scaled(Padding.cx)) * ColCount + Scaled(CtrlSpace) * (ColCount - 1);
}

int32_t TFrameButtonTable::GetRequiredHeight(int32_t) {
  if (RowCount < 1) return 0;
  return (ButtonSize.cy + Scaled(Padding.cy)) * RowCount + Scaled(CtrlSpace) * (RowCount - 1);
}

void TFrameButtonTable::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoReAlign();
}

void TFrameButtonTable::DoSetPressedAll(bool B) {
  for (TFrameButton* Btn : Buttons)
    if (Btn) Btn->SetPressed(B);
}

// Hidden buttons and null cells do not count; when no others remain, the function button is
// pressed.
void TFrameButtonTable::OnChangeBtn() {
  TFrameButton* F = FunctionButton();
  if (!F) return;
  bool All = true;
  for (int32_t I = 0; I < GetBtnCount(); ++I) {
    TFrameButton* B = Buttons[size_t(I)];
    if (I != FuncButton && B && B->GetVisible()) All = All && B->Pressed;
  }
  F->SetPressed(All);
}

void TFrameButtonTable::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  auto* B = dynamic_cast<TFrameButton*>(Sender);
  const int32_t I = B ? IndexOfButton(B) : -1;
  if (I < 0) return;
  if (EventID == CTRL_EVENT_DESTROY) {
    // A button freed by someone else leaves an empty cell.
    Buttons[size_t(I)] = nullptr;
    return;
  }
  if (EventID != CTRL_EVENT_CLICK || !B->GetVisible()) return;
  // A handler run by the calls below may free the table; the reference keeps it alive until the
  // end.
  TRef<TFrameControl> Hold = HoldControl(this);
  if (I == FuncButton) {
    if (MultiSelect) DoSetPressedAll(!B->Pressed);
  } else {
    if (MultiSelect) {
      B->SetPressed(!B->Pressed);
    } else {
      for (TFrameButton* Other : Buttons)
        if (Other) Other->SetPressed(Other == B);
    }
    OnChangeBtn();
  }
  PerformEvent(CTRL_EVENT_CHANGE, nullptr);
}
