/*
 * Shows the new colour above the old one in a common bevel, each with a caption to its left. Both
 * samples start with the same colour; SetColor then changes the new one and SetBaseColor the old
 * one. A click on the old sample copies its colour into the new one and sends the change event,
 * and the listener reads the colour through GetColor. Resizing and changed caption texts both lead
 * to DoRealign.
 */
#include "toolkit/colors/ColorSamplePanel.h"

#include <algorithm>

#include "base/Localization.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/colors/FrameColorPanel.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameBevel.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/services/ModalFormHelper.h"

namespace {

TFrameCaption* MakeSampleCaption(TFrameControl* Owner, const String& Text) {
  TFrameCaption* C = AllocFrameCaption(Owner->AddFrame(), u"");
  C->SetText(Text);
  C->SetTextAlign(cta_Right);
  return C;
}

}  // namespace

TColorSamplePanel::TColorSamplePanel(TDrawFrame* AFrame, const TFColorA& Color, TFrameColorPanelReg* Reg)
    : TFrameControl(AFrame) {
  Bevel = AllocFrameBevel(AddFrame(), ALLBEVELSIDES);
  Bevel->SetTransparent(true);
  NewCaption = MakeSampleCaption(this, u"New color:");
  OldCaption = MakeSampleCaption(this, u"Old color:");
  NewSample = new TFrameColorPanel(AddFrame(), Reg);
  NewSample->SetColor(Color);
  NewSample->SetTransparentForClick(true);
  OldSample = new TFrameColorPanel(AddFrame(), Reg);
  OldSample->SetColor(Color);
  OldSample->SetTransparentForClick(false);
  // Only the old sample is listened to; it is the one that offers a way back.
  OldSample->GetEvents()->Add(CTRL_EVENT_CLICK, this);
}

void TColorSamplePanel::SetColor(const TFColorA& C) { NewSample->SetColor(C); }
void TColorSamplePanel::SetBaseColor(const TFColorA& C) { OldSample->SetColor(C); }
TFColorA TColorSamplePanel::GetBaseColor() const { return OldSample->GetColor(); }
// Event 1 follows only the copy of the old colour into the new sample.
TFColorA TColorSamplePanel::GetColor() const { return OldSample->GetColor(); }

void TColorSamplePanel::DoLocalization() {
  NewCaption->SetText(Lang(u"ColorForm", u"curcolor", u"New color:"));
  OldCaption->SetText(Lang(u"ColorForm", u"oldcolor", u"Old color:"));
  // Translated captions may differ in width, and the samples are placed by that width.
  DoRealign();
}

void TColorSamplePanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CLICK && Sender == OldSample) {
    SetColor(GetBaseColor());
    DoChange(nullptr);
  }
}

void TColorSamplePanel::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoRealign();
}

int32_t TColorSamplePanel::GetRequiredHeight(int32_t) {
  // Must match DoRealign: two sample heights and four bevel units make up the bevel, with one
  // margin above and one below it.
  return 2 * ColorScaleTrunc(this, CCOLORSAMPLESIZE.cy) + 4 * ColorScaleTrunc(this, 2) +
         2 * ColorScaleTrunc(this, CCTRLSPACE);
}

void TColorSamplePanel::DoRealign() {
  // A resize can arrive before the samples have been created.
  if (!NewSample || !OldSample) return;
  const int32_t M = ColorScaleTrunc(this, CCTRLSPACE), B = ColorScaleTrunc(this, 2);
  const int32_t CW = std::max(NewCaption->GetRequiredWidth(), OldCaption->GetRequiredWidth());
  const int32_t Avail = Width - CW - 2 * M;
  const int32_t Full = ColorScaleTrunc(this, CCOLORSAMPLESIZE.cx) + 4 * B;
  const int32_t Half = ColorScaleTrunc(this, CCOLORSAMPLESIZE.cx) / 2 + 4 * B;
  // The samples take the full width if it fits, shrink to the space left, but not below Half. With
  // a cx of 60 at scale 1, Full is 68 and Half 38: 50 available gives 50, while 30 available gives
  // 38.
  const int32_t SW = Half > Avail ? Half : std::min(Full, Avail);
  const int32_t SH = ColorScaleTrunc(this, CCOLORSAMPLESIZE.cy);
  // When the samples stop shrinking, the captions give way and are formatted to what remains.
  const int32_t CF = std::min(CW, Width - SW - 2 * M);
  NewCaption->Format(CF);
  OldCaption->Format(CF);
  NewSample->SetSize(SW, SH);
  OldSample->SetSize(SW, SH);
  Bevel->SetSize(SW + 4 * B, 2 * SH + 4 * B);
  // The bevel is centred unless that would run into the captions, which need CF and two margins on
  // its left.
  const int32_t BX = std::max(2 * M + CF, (Width - 2 * M - SW) / 2);
  Bevel->SetOrigin(BX, M);
  NewSample->SetOrigin(BX + 2 * B, M + 2 * B);
  // The old sample starts right where the new one ends, so the two colours can be compared edge to
  // edge.
  OldSample->SetOrigin(BX + 2 * B, M + 2 * B + SH);
  for (auto [C, S] : {std::pair{NewCaption, NewSample}, std::pair{OldCaption, OldSample}}) {
    const TPoint O = S->GetOrigin();
    C->SetOrigin(O.X - C->Width - M, O.Y + (S->Height - C->Height) / 2);
  }
}
