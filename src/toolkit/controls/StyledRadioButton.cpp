/*
 * Joins two children, a thumb for the round mark and an optional caption, into one control with a
 * single click. A press on the mark arrives as the thumb's click event in EventProc, one on the
 * caption arrives in DoMouse, and both end in Click. Caption changes also come through EventProc
 * and lead to a new size and layout.
 */
#include "toolkit/controls/StyledRadioButton.h"

#include "toolkit/controls/CheckBoxStyle.h"
#include "toolkit/controls/FocusHelper.h"
#include "toolkit/controls/StyledCheckBox.h"
#include "toolkit/controls/StyledThumb.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"

TFrameRadioButton* AllocStyledRadioButton(TDrawFrame* Frame, const String& Name) {
  auto* R = new TStyledRadioButton(Frame);
  R->SetName(Name);
  return R;
}

TStyledRadioButton::TStyledRadioButton(TDrawFrame* AFrame) : TFrameRadioButton(AFrame) {
  Style = GetRadioButtonStyle(this);
  FocusHelper = GETFOCUSHELPER ? GETFOCUSHELPER(this) : nullptr;
  if (FocusHelper) FocusHelper->Add(CTRL_EVENT_CHANGE, this);
  Thumb = new TStyledThumb(AddFrame(), Style);
  // The thumb reports its click on the press, so the mark reacts as early as the caption does.
  Thumb->ClickMode = TClickMode::cm_MouseDown;
  Thumb->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  // Style and Thumb must be set by now: sizing needs the one, and ReAlign places the other.
  UpdateSize();
  ReAlign();
}

TFrameCaption* TStyledRadioButton::GetCaption() {
  if (!Caption) {
    Caption = MakeStdCaption(this, DEFBUTTONTEXTFILTER);
    ReAlign();
  }
  return Caption;
}

void TStyledRadioButton::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == CTRL_EVENT_CHANGE && Caption && Sender == Caption) {
    // Sizing precedes ReAlign, which lays both children out within the new Width and Height.
    UpdateSize();
    ReAlign();
    Refresh();
  } else if (EventID == CTRL_EVENT_CHANGE && FocusHelper && Sender == FocusHelper->Owner()) {
    Refresh();
  } else if (EventID == CTRL_EVENT_CLICK && Thumb && Sender == Thumb) {
    Click();
  }
  TFrameRadioButton::EventProc(Sender, EventID, Data);
}

void TStyledRadioButton::DoMouse(TMouseData* M) {
  if (M->Action == mDown && M->Button == MOUSE_LEFT) Click();
}

void TStyledRadioButton::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameRadioButton::DoAdjustSize(W, H);
  if (!Style) return;
  const TSize S = Style->GetCtrlSize({BoxContentWidth(Caption, AutoWidth), 0});
  // AutoWidth takes the width from the style and caption; otherwise the caller's width is kept.
  if (AutoWidth) W = S.cx;
  H = S.cy;
}

int32_t TStyledRadioButton::HitTest(int32_t X, int32_t Y) {
  return Caption && PtInRect(Caption->GetBounds(), X, Y) ? 1 : 0;
}

void TStyledRadioButton::ReAlign() {
  if (!Style) return;
  if (Thumb) Thumb->SetBoundsRect(Style->GetCtrlImageRect({Width, Height}, R2L));
  if (Caption) Caption->SetBoundsRect(Style->GetCtrlTextRect({Width, Height}, R2L, Caption->GetRequiredWidth()));
}

void TStyledRadioButton::DoCheckedChange() {
  // The dot is the thumb's image, laid over its state picture; a null image takes it away.
  if (Thumb && Style) Thumb->SetImage(Checked ? Style->GetIcon(cbs_Checked, GetEnabled()) : nullptr);
  TFrameRadioButton::DoCheckedChange();
}
