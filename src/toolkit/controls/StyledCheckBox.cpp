/*
 * Shows a box icon with its mark, follows hover and press, and clicks when a press is released
 * while the pointer is still on the control. The style supplies the rectangles of box and caption
 * from the present size and R2L, and painting, hit testing and layout all ask it anew instead of
 * storing them. The caption is created on first request and linked back by its change event, which
 * EventProc answers by sizing, aligning and repainting in that order.
 */
#include "toolkit/controls/StyledCheckBox.h"

#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/CheckBoxStyle.h"
#include "toolkit/controls/FocusHelper.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "graphics/images/BitmapStore.h"

namespace {

// Draws Image centred in R.
void DrawCentred(TDrawSurface* S, TImage* Image, const TRect& R) {
  if (!Image) return;
  // Half of the spare space goes on each side, rounded down: a 13 wide image in a 20 wide
  // rectangle starts 3 from its left edge.
  const int32_t X = R.Left + (RectWidth(R) - Image->Width()) / 2;
  const int32_t Y = R.Top + (RectHeight(R) - Image->Height()) / 2;
  S->DrawImage(Image, R, X, Y);
}

}  // namespace

TFrameCaption* MakeStdCaption(TFrameControl* Owner, TTextFilterFunc Filter) {
  TFrameCaption* C = AllocFrameCaption(Owner->AddFrame(), u"");
  C->SetTextFilter(Filter);
  C->SetTextAlign(cta_Center);
  // This link is what brings a caption change to the owner's EventProc; without it the owner would
  // keep its old size and layout.
  C->GetEvents()->Add(CTRL_EVENT_CHANGE, Owner);
  return C;
}

int32_t BoxContentWidth(TFrameCaption* Caption, bool AutoWidth) {
  if (!Caption) return 0;
  return AutoWidth ? Caption->GetRequiredWidth() : Caption->Width;
}

TFrameCheckBox* AllocStyledCheckBox(TDrawFrame* Frame, const String& Name) {
  auto* C = new TStyledCheckBox(Frame);
  C->SetName(Name);
  return C;
}

TStyledCheckBox::TStyledCheckBox(TDrawFrame* AFrame) : TFrameCheckBox(AFrame) {
  Style = GetCheckBoxStyle(this);
  FocusHelper = GETFOCUSHELPER ? GETFOCUSHELPER(this) : nullptr;
  if (FocusHelper) FocusHelper->Add(CTRL_EVENT_CHANGE, this);
  UpdateSize();
}

TFrameCaption* TStyledCheckBox::GetCaption() {
  if (!Caption) {
    // Stored before ReAlign, which reads the field and does nothing while it is null.
    Caption = MakeStdCaption(this, DEFBUTTONTEXTFILTER);
    ReAlign();
  }
  return Caption;
}

void TStyledCheckBox::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameCheckBox::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_CHANGE) return;
  if (Caption && Sender == Caption) {
    // The size goes first because ReAlign places the caption within Width and Height.
    UpdateSize();
    ReAlign();
    Refresh();
  } else if (FocusHelper && Sender == FocusHelper->Owner()) {
    Refresh();
  }
}

void TStyledCheckBox::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameCheckBox::DoAdjustSize(W, H);
  if (!Style) return;
  const TSize S = Style->GetCtrlSize({BoxContentWidth(Caption, AutoWidth), 0});
  // Without AutoWidth the caller's width stands; the height comes from the style either way.
  if (AutoWidth) W = S.cx;
  H = S.cy;
}

void TStyledCheckBox::ReAlign() {
  if (Caption && Style)
    Caption->SetBoundsRect(Style->GetCtrlTextRect({Width, Height}, R2L, Caption->GetRequiredWidth()));
}

void TStyledCheckBox::DoRefresh(TPaintRgn& Rgn) {
  if (!Style) return;
  Rgn.AddRect(Style->GetCtrlImageRect({Width, Height}, R2L));
  if (Focused && Caption && FocusHelper && FocusHelper->FocusVisible()) Rgn.AddRect(Caption->GetBounds());
}

void TStyledCheckBox::DoPaint(TDrawSurface* Surface) {
  if (!Style) return;
  const TRect R = Style->GetCtrlImageRect({Width, Height}, R2L);
  const bool E = GetEnabled();
  // The empty box is drawn first and the icon of the present state over it.
  DrawCentred(Surface, Style->GetIcon(cbs_Unchecked, E), R);
  DrawCentred(Surface, Style->GetIcon(State, E), R);
}

int32_t TStyledCheckBox::HitTest(int32_t X, int32_t Y) {
  if (!Style) return 0;
  const TRect I = Style->GetCtrlImageRect({Width, Height}, R2L);
  // The box is tested before the caption, so it wins where the two overlap.
  if (PtInRect(I, X, Y)) return 2;
  if (!Caption) return 0;
  const TRect C = Caption->GetBounds();
  if (PtInRect(C, X, Y)) return 3;
  // Spans the space between the two parts at the height of both together. With the box at 0 to 16
  // and the caption at 20 to 80, the gap is 16 to 20; with R2L it runs from the caption's right
  // edge to the box's left.
  const TRect Gap{R2L ? C.Right : I.Right, Min(I.Top, C.Top), R2L ? I.Left : C.Left, Max(I.Bottom, C.Bottom)};
  return PtInRect(Gap, X, Y) ? 1 : 0;
}

void TStyledCheckBox::DoMouse(TMouseData* M) {
  // Keeps the control valid while focus and click handlers run.
  TRef<TFrameControl> Hold = HoldControl(this);
  TFrameCheckBox::DoMouse(M);
  if (!GetEnabled()) return;
  if (M->Action == mMove) {
    const bool H = M->HitCode != 0;
    if (H != Hot) {
      // Moving off during a press clears Hot, so the release does not click; moving back before
      // the release sets it again.
      Hot = H;
      Refresh();
    }
  } else if ((M->Action == mDown || M->Action == mDblClick) && M->Button == MOUSE_LEFT) {
    // The press may be the first the box hears of the pointer (a window
    // that just opened under it): it is over the box where it hits it.
    if (M->HitCode != 0) Hot = true;
    MouseDown = true;
    if (GetTabStop()) SetFocus();
    Refresh();
  } else if (M->Action == mUp && M->Button == MOUSE_LEFT && MouseDown) {
    // Cleared before Click, so the handlers find the press finished.
    MouseDown = false;
    Refresh();
    if (Hot) Click();
  }
}

void TStyledCheckBox::DoMouseLeave() {
  TFrameCheckBox::DoMouseLeave();
  // MouseDown is left set; a release after this ends the press without a click.
  Hot = false;
}

void TStyledCheckBox::DoCheckedChange() {
  // DoPaint reads State afresh, so a repaint is enough to show the new mark.
  Refresh();
  TFrameCheckBox::DoCheckedChange();
}
