/*
 * Implements a colour swatch and the register that recolours swatches together. A swatch joins its
 * register when built and leaves it in Dispose; whichever goes first cuts the link. SetColor
 * stores the given colour and shows it, converted if the register says so, and UpdateColors runs
 * it again for each swatch.
 */
#include "toolkit/colors/FrameColorPanel.h"

#include "graphics/color/ColorProfile.h"
#include "toolkit/colors/ColorDlgUtils.h"
#include "toolkit/colors/FrameColorPanelReg.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"

void TFrameColorPanelReg::UpdateColors() {
  // Color holds the unconverted value, so switching back and forth does not make the colours
  // drift.
  for (int32_t I = 0; I < GetCount(); ++I)
    if (auto* P = dynamic_cast<TFrameColorPanel*>(GetItems(I))) P->SetColor(P->Color);
}

void TFrameColorPanelReg::Dispose() {
  // Without this, a swatch disposed later would call Remove on a freed register.
  for (int32_t I = 0; I < GetCount(); ++I)
    if (auto* P = dynamic_cast<TFrameColorPanel*>(GetItems(I))) P->Reg = nullptr;
  Clear();
  TList::Dispose();
}

TFrameColorPanel::TFrameColorPanel(TDrawFrame* AFrame, TFrameColorPanelReg* AReg) : TFrameControl(AFrame) {
  Reg = AReg;
  if (Reg) Reg->Add(this);
  Image = AllocFrameImage(AddFrame());
  Panel = AllocFramePanel(AddFrame(), u"");
  Panel->SetMouseMode(cmm_Click);
  Panel->GetEvents()->Add(CTRL_EVENT_CLICK, this);
}

void TFrameColorPanel::Dispose() {
  if (Reg) {
    Reg->Remove(this);
    Reg = nullptr;
  }
  TFrameControl::Dispose();
}

void TFrameColorPanel::SetColor(const TFColorA& C) {
  Color = C;
  TFColorA Shown = C;
  if (Reg && Reg->UseColorManagement) {
    const TFColor P = TColorProfile::SRGB2ProfileColor(DefColorProfile(), C.Color());
    // The conversion covers just the three colour components, so the alpha is put back from C.
    Shown = FColorToFColorA(P, C.A);
  }
  if (Panel) Panel->SetColor(Shown);
}

void TFrameColorPanel::SetTransparentForClick(bool B) {
  if (Panel) Panel->SetMouseMode(B ? cmm_Transparent : cmm_Click);
}

bool TFrameColorPanel::GetTransparentForClick() { return Panel && Panel->GetTransClick(); }

void TFrameColorPanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  // The click is sent again from the swatch itself, because a listener such as TFrameColorList
  // looks up the sender among its swatches.
  if (EventID == CTRL_EVENT_CLICK && Sender == Panel) PerformEvent(CTRL_EVENT_CLICK, Data);
}

void TFrameColorPanel::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  // A small swatch gets finer squares so that the pattern still shows: 20 x 40 takes 4, 24 x 24
  // takes 8.
  const int32_t Cell = Width < 24 || Height < 24 ? 4 : 8;
  if (Image) Image->SetImage(MakeCheckerImage(GetControlStyles(), Width, Height, Cell), true,
                             ism_ResetTransformAndAutoSize);
  if (Panel) Panel->SetSize(Width, Height);
}
