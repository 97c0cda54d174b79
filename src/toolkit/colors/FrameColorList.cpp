/*
 * Keeps a row of colour swatches and turns a click on one into a selection. AddColor builds a
 * swatch, listens for its click and puts it at the front; EventProc finds the clicked swatch in
 * Items, and GetSelectedColor reads the one at SelIndex. The swatches share PanelReg, through
 * which SetUseCM recolours them together. Realign places them and does nothing until MaxCount is
 * above 0.
 */
#include "toolkit/colors/FrameColorList.h"

#include <cmath>
#include <utility>

#include "base/List.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/colors/FrameColorPanel.h"
#include "toolkit/colors/FrameColorPanelReg.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameBorder.h"
#include "toolkit/core/FramePanel.h"

TFrameColorList::TFrameColorList(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  PanelReg = new TFrameColorPanelReg;
  Border = new TFrameBorder(AddFrame());
  Border->SetBorderStyle(TBorderStyle::bs_Frame);
  Border->SetBorderSides(ALLBEVELSIDES);
  Panel = AllocFramePanel(AddFrame(), u"");
  Panel->SetMouseMode(cmm_Transparent);
  Items = new TList;
}

void TFrameColorList::Dispose() {
  // Each member is nil before its object is freed, so the nil tests in the other methods hold
  // during teardown. The register clears the swatches' pointers to it as it goes.
  TRefObject::Free(std::exchange(PanelReg, nullptr));
  TRefObject::Free(std::exchange(Items, nullptr));
  TFrameControl::Dispose();
}

void TFrameColorList::AddColor(const TFColorA& Color) {
  auto* P = new TFrameColorPanel(AddFrame(), PanelReg);
  P->SetColor(Color);
  P->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  Items->Insert(0, P);
  // The swatch just past the last slot is the oldest: with MaxCount 3 and four swatches, index 3
  // goes. It leaves the list before it is freed.
  while (Items->GetCount() > MaxCount) {
    TRefObject* Old = Items->Extract(MaxCount);
    TRefObject::Free(Old);
  }
  Realign();
  SelIndex = 0;
}

void TFrameColorList::Clear() {
  if (!Items) return;
  Items->FreeItems();
  Items->Clear();
}

TFColorA TFrameColorList::GetSelectedColor() const {
  auto* P = Items ? dynamic_cast<TFrameColorPanel*>(Items->GetItems(SelIndex)) : nullptr;
  return P ? P->GetColor() : CLA_TRANSPARENT;
}

void TFrameColorList::SetMaxCount(int32_t N) {
  if (N == MaxCount) return;
  MaxCount = N;
  Realign();
}

void TFrameColorList::SetUseCM(bool B) {
  if (!PanelReg || PanelReg->UseColorManagement == B) return;
  PanelReg->UseColorManagement = B;
  PanelReg->UpdateColors();
}

bool TFrameColorList::GetUseCM() const { return PanelReg && PanelReg->UseColorManagement; }

// Slot edges are rounded from one fractional step, so rounding errors do not add up. With Width
// 108, B = 2 and MaxCount 5, A is 96 and Step 19.2; the edges 0, 19, 38, 58, 77, 96 give widths
// 19, 19, 20, 19, 19.
void TFrameColorList::Realign() {
  if (MaxCount <= 0 || !Items) return;
  const int32_t B = ColorScaleTrunc(this, 2);
  const int32_t A = Width - 2 * B - (MaxCount - 1) * B, H = Height - 2 * B;
  const double Step = double(A) / MaxCount;
  for (int32_t I = 0; I < MaxCount; ++I) {
    auto* P = dynamic_cast<TFrameControl*>(Items->GetItems(I));
    if (!P) continue;
    const int32_t X0 = int32_t(std::nearbyint(I * Step)), X1 = int32_t(std::nearbyint((I + 1) * Step));
    P->SetSize(X1 - X0, H);
    P->SetOrigin(B + X0 + I * B, B);
  }
}

void TFrameColorList::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CLICK && Items) {
    // Stored before the change is sent, so a listener that calls GetSelectedColor gets the clicked
    // swatch.
    SelIndex = Items->IndexOf(Sender);
    DoChange(nullptr);
  }
}

void TFrameColorList::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  const int32_t B = ColorScaleTrunc(this, 2);
  if (Border) Border->SetSize(Width, Height);
  if (Panel) {
    Panel->SetSize(Width - 2 * B, Height - 2 * B);
    Panel->SetOrigin(B, B);
  }
  Realign();
}
