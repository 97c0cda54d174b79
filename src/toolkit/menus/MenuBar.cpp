#include "toolkit/menus/MenuBar.h"

#include <algorithm>

#include "platform/forms/Screen.h"
#include "platform/menus/MenuServices.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/menus/DrawnMenuServices.h"

namespace {

// Design pixels.
constexpr int32_t MenuBarCellPadding = 8;
constexpr int32_t MenuBarMinHeight = 22;
constexpr int32_t MenuBarVPadding = 6;

}  // namespace

TMenuBar::TMenuBar(TDrawFrame* AFrame, TDrawnMenuServices* AServices) : TFramePanel(AFrame), Services(AServices) {
  SetName(u"MenuBar");
  SetMouseMode(cmm_Custom);
  if (TControlStyles* S = GetControlStyles()) SetColor(S->DlgFone);
}

void TMenuBar::Dispose() {
  if (Services) Services->BarGone();
  Services = nullptr;
  FCells.clear();
  TFramePanel::Dispose();
}

void TMenuBar::Rebuild() {
  const int32_t Count = Services ? Services->GetCount() : 0;
  // Cells are made again: captions and shown items change together.
  for (TFramePanel* C : FCells)
    if (C) C->Free();
  FCells.assign(size_t(Count), nullptr);
  for (int32_t I = 0; I < Count; ++I) {
    TMainMenuItem* It = Services->GetItem(I);
    if (!It || !Services->IsItemShown(I)) continue;
    TFramePanel* Cell = AllocFramePanel(AddFrame(), u"MenuBarItem");
    Cell->SetMouseMode(cmm_Transparent);
    Cell->SetCaption(RemoveAmpTextFilter(It->GetCaption()));
    Cell->SetEnabled(!It->IsDisabled());
    FCells[size_t(I)] = Cell;
  }
  if (FOpen >= Count) FOpen = -1;
  LayoutCells();
  SetOpenIndex(FOpen);
}

int32_t TMenuBar::GetBarHeight() {
  int32_t H = 0;
  for (TFramePanel* C : FCells)
    if (C) H = std::max(H, C->GetRequiredHeight(0));
  if (H == 0) return 0;
  return std::max(H + IScaleY(MenuBarVPadding), IScaleY(MenuBarMinHeight));
}

void TMenuBar::Place(int32_t W, int32_t BarHeight) {
  SetBoundsRect({0, -BarHeight, W, 0});
  LayoutCells();
}

void TMenuBar::LayoutCells() {
  int32_t X = 0;
  const int32_t Pad = IScale(MenuBarCellPadding);
  for (TFramePanel* C : FCells) {
    if (!C) continue;
    const int32_t W = C->GetRequiredWidth() + 2 * Pad;
    C->SetBoundsRect({X, 0, X + W, Height});
    X += W;
  }
}

TFramePanel* TMenuBar::GetCell(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FCells.size() ? FCells[size_t(Index)] : nullptr;
}

int32_t TMenuBar::ItemAt(int32_t X, int32_t Y) const {
  if (Y < 0 || Y >= Height) return -1;
  for (size_t I = 0; I < FCells.size(); ++I) {
    const TFramePanel* C = FCells[I];
    if (!C) continue;
    const TPoint O = C->GetOrigin();
    if (X >= O.X && X < O.X + C->Width) return int32_t(I);
  }
  return -1;
}

void TMenuBar::SetOpenIndex(int32_t Index) {
  FOpen = Index;
  TControlStyles* S = GetControlStyles();
  for (size_t I = 0; I < FCells.size(); ++I) {
    TFramePanel* C = FCells[I];
    if (!C) continue;
    const bool Open = int32_t(I) == Index;
    C->SetColor(Open && S ? S->SelFone : CLA_TRANSPARENT);
    if (!S) continue;
    TFontParams F = Parent ? Parent->GetControlFont() : S->DefFont;
    F.Colors.Color = FColorAToFColor(Open ? S->SelColor : S->TxtColor);
    F.Colors.BkTransparent = true;
    C->SetFont(F);
  }
}

int32_t TMenuBar::PointerItem(const TMouseData* M) const {
  TScreen* S = Screen();
  if (!S) return ItemAt(M->Pos.X, M->Pos.Y);
  const TPoint P = S->GetPointerPos();
  return ItemAt(M->Pos.X + P.X - M->AbsPos.X, M->Pos.Y + P.Y - M->AbsPos.Y);
}

int32_t TMenuBar::HitTest(int32_t X, int32_t Y) { return X >= 0 && Y >= 0 && X < Width && Y < Height ? 1 : 0; }

void TMenuBar::DoMouse(TMouseData* M) {
  TRef<TFrameControl> Hold = HoldControl(this);
  if (Services) {
    const int32_t I = ItemAt(M->Pos.X, M->Pos.Y);
    // A press soon after another (on another window, or on another cell) is
    // told as a double click: it is a press on its cell all the same.
    if ((M->Action == mDown || M->Action == mDblClick) && M->Button == MOUSE_LEFT) {
      Services->BarPress(I);
      return;
    }
    // A move switches menus only where the pointer really is: a window
    // told it has the focus is told a move at its client's corner too (the
    // first cell), whatever menu was just opened elsewhere on the bar.
    if (M->Action == mMove && I >= 0 && I != Services->GetOpenIndex() && Services->GetOpenPopup() &&
        I == PointerItem(M))
      Services->BarHover(I);
  }
  TFramePanel::DoMouse(M);
}
