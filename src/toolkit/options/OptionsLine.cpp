/*
 * Keeps the cells of one option list row and lays them out. Insert makes and fills a cell,
 * InsertValue puts it into the array, and Realign formats the cells to their column widths and
 * places them; the column edges come from the owner list's format through GetItemPos. Realign does
 * nothing without an owner, so a row has to be attached to its list first. A delayed change of
 * visibility waits in DoAnimate until its time has passed.
 */
#include "toolkit/options/OptionsLine.h"

#include <algorithm>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/options/FrameOptionsList.h"

void TOptionsLineFormat::Add(int32_t Position) {
  if (Count >= int32_t(Positions.size())) Positions.resize(Positions.empty() ? 4 : Positions.size() * 2);
  Positions[size_t(Count++)] = Position;
}

TOptionsLine::TOptionsLine(TDrawFrame* AFrame) : TFramePanel(AFrame) {}

namespace {

// The toolkit's controls made inside a cell leave the wheel to the list.
void OptionsRefuseWheel(TFrameControl* Control) {
  Control->AcceptWheel = false;
  for (TFrameControl* C : Control->Children.Items) OptionsRefuseWheel(C);
}

}  // namespace

TOptionsProp* TOptionsLine::Add(TOptionsValueAllocFunc Alloc, const String& Text, const String& Value) {
  return Insert(Count, Alloc, Text, Value);
}

TOptionsProp* TOptionsLine::Insert(int32_t AIndex, TOptionsValueAllocFunc Alloc, const String& Text,
                                   const String& Value) {
  if (AIndex < 0 || AIndex > Count || !Alloc) return nullptr;
  TOptionsProp* Cell = Alloc(TFrameControl::AddFrame());
  if (!Cell) return nullptr;
  if (!Cell->KeepsWheel) OptionsRefuseWheel(Cell);
  // The text goes in before the value because it can define what the value means: for a drop-down,
  // "1" picks nothing until "a|b|c" has filled the items.
  if (!Text.empty()) Cell->SetText(Text);
  if (!Value.empty()) Cell->SetValue(Value);
  InsertValue(AIndex, Cell);
  return Cell;
}

bool TOptionsLine::InsertValue(int32_t AIndex, TOptionsProp* Cell) {
  if (!Cell || AIndex < 0 || AIndex > Count) return false;
  if (Count >= int32_t(Values.size())) Values.resize(Values.empty() ? 16 : Values.size() * 2);
  // Shifted from the end down, so that no cell is overwritten before it has moved.
  for (int32_t I = Count; I > AIndex; --I) Values[size_t(I)] = Values[size_t(I - 1)];
  Values[size_t(AIndex)] = Cell;
  ++Count;
  Cell->Line = this;
  Cell->Group = Group;
  Realign();
  return true;
}

bool TOptionsLine::DeleteProp(int32_t AIndex, bool DoRealign) {
  if (AIndex < 0 || AIndex >= Count) return false;
  TOptionsProp* Cell = Values[size_t(AIndex)];
  Cell->Line = nullptr;
  for (int32_t I = AIndex; I + 1 < Count; ++I) Values[size_t(I)] = Values[size_t(I + 1)];
  Values[size_t(--Count)] = nullptr;
  Cell->Free();
  if (DoRealign) {
    const int32_t Old = Height;
    Realign();
    if (Owner && Height != Old) Owner->Realign(Index + 1);
  }
  return true;
}

TFrameControl* TOptionsLine::GetCtrl(int32_t AIndex) { return GetPropCtrl(GetProp(AIndex)); }

int32_t TOptionsLine::GetItemPos(int32_t AIndex) {
  if (!Owner) return 0;
  const int32_t ClientW =
      Owner->Width - (Owner->Margins.Left + Owner->Margins.Right) - Owner->ScrollBarWidth();
  TOptionsLineFormat* F = Owner->GetFormat(FormatIndex);
  if (F && AIndex >= 0 && AIndex < F->Count) {
    int32_t P = std::min(F->Positions[size_t(AIndex)], ClientW);
    // With KeepOrder, positions 0, 200, 120 put cell 1 at 120 and leave it no width, where it
    // would otherwise start right of cell 2.
    if (F->KeepOrder)
      for (int32_t J = AIndex + 1; J < F->Count; ++J) P = std::min(P, F->Positions[size_t(J)]);
    return P;
  }
  return AIndex == 0 ? 0 : ClientW;
}

void TOptionsLine::Realign() {
  if (!Owner) return;
  TRef<TFrameControl> Hold = HoldControl(this);
  int32_t RowH = 0;
  // First pass: a cell's height is known only after Format has fitted it to its width, and the
  // tallest cell with its margins sets the row height.
  for (int32_t I = 0; I < Count; ++I) {
    TOptionsProp* P = Values[size_t(I)];
    const TMargins& M = P->ValueMargins;
    const int32_t W = GetItemPos(I + 1) - GetItemPos(I) - (M.Left + M.Right);
    P->Format(std::max(W, 0));
    RowH = std::max(RowH, M.Top + P->Height + M.Bottom);
  }
  SetSize(Owner->Width - Owner->ScrollBarWidth(), RowH);
  for (int32_t I = 0; I < Count; ++I) {
    TOptionsProp* P = Values[size_t(I)];
    const TMargins& M = P->ValueMargins;
    const int32_t X0 = GetItemPos(I);
    const int32_t X = X0 + Owner->Margins.Left + M.Left;
    // Centres the cell with its margins: in a row of 30, a height of 16 with margins of 2 gives 2
    // + (30 - 20) / 2 = 7.
    const int32_t Y = M.Top + (RowH - (M.Top + P->Height + M.Bottom)) / 2;
    const int32_t W = std::max(GetItemPos(I + 1) - X0 - (M.Left + M.Right), 0);
    P->SetBoundsRect({X, Y, X + W, Y + P->Height});
  }
}

void TOptionsLine::ToScreen() {
  if (!Owner || !Owner->ScrollBarVisible()) return;
  TRect R = GetBounds();
  if (OnGetBounds) OnGetBounds(this, R);
  Owner->ToScreen(R.Top, R.Bottom);
}

void TOptionsLine::DoAnimate() {
  TFramePanel::DoAnimate();
  if (!AnimPending) return;
  if (ToolkitTime() - AnimStart > AnimDelay) {
    AnimPending = false;
    SetVisible(AnimVisible);
    if (Owner) Owner->Realign(0);
  } else {
    AnimatePulse(this);
  }
}
