/*
 * Draws a tool button from style views and turns mouse input into clicks. Mouse, check, enable and
 * flat-mode changes feed StateName, whose result UpdateState looks up in the style. A different
 * state drops the cached face and asks for a repaint, and UpdateView builds the face again when
 * DoRefresh or DoPaint wants it. A second cached view gives the shape that takes the mouse,
 * whatever face shows, so a flat button without a face can still be hit. Changes of the caption
 * child arrive in EventProc, which fits the button's size before it places the caption.
 */
#include "toolkit/controls/StyledSpeedButton.h"

#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/SpeedButtonStyle.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StageGenerator.h"
#include "toolkit/core/StylesStore.h"

TFrameSpeedButton* AllocStyledSpeedButton(TDrawFrame* Frame, const String& Name) {
  auto* B = new TStyledSpeedButton(Frame);
  B->SetName(Name);
  return B;
}

TStyledSpeedButton::TStyledSpeedButton(TDrawFrame* AFrame) : TFrameSpeedButton(AFrame) {
  Style = GetSpeedButtonStyle(this);
  UpdateState();
}

void TStyledSpeedButton::Dispose() {
  TStyleState::FreeView(HitView);
  TStyleState::FreeView(View);
  State = nullptr;
  TFrameSpeedButton::Dispose();
}

// The order of the tests sets the priority: disabled beats checked, and checked beats hover. A
// press with the mouse moved off falls back to "hot", so the user sees that letting go there will
// not click.
const char16_t* TStyledSpeedButton::StateName() const {
  if (!GetEnabled()) return FlatMode ? nullptr : u"disabled";
  if (Checked || (MouseDown && Hot)) return u"down";
  if (Hot || MouseDown) return u"hot";
  return FlatMode ? nullptr : u"def";
}

void TStyledSpeedButton::UpdateState() {
  const char16_t* N = StateName();
  // No name means no state, and so no face. Comparing state pointers below avoids a rebuild when
  // several flags change but lead to the same face.
  TStyleState* S = N && Style ? Style->GetState(N) : nullptr;
  if (S == State) return;
  State = S;
  TStyleState::FreeView(View);
  Refresh();
  // The content rectangle depends on the pressed flags, so the caption is placed again along with
  // the new face.
  UpdateCaption();
}

TStageView* TStyledSpeedButton::UpdateView() {
  // The cached face is checked for size but not for state, so whoever changes State must free
  // View, as UpdateState does. FreeView has to leave View null, because that is what is returned
  // when there is no state or area.
  if (View && State && Width >= 1 && Height >= 1 && View->Width == Width && View->Height == Height) return View;
  TStyleState::FreeView(View);
  if (State && Width >= 1 && Height >= 1) View = State->GetView(Width, Height);
  return View;
}

TStageView* TStyledSpeedButton::UpdateHitView() {
  if (HitView && Width >= 1 && Height >= 1 && HitView->Width == Width && HitView->Height == Height) return HitView;
  TStyleState::FreeView(HitView);
  if (Style && Width >= 1 && Height >= 1) HitView = Style->GetView(u"hittest", Width, Height);
  return HitView;
}

void TStyledSpeedButton::UpdateCaption() {
  if (!Caption || !Style) {
    Baseline = -1;
    return;
  }
  Caption->SetBoundsRect(Style->GetContentRect({Width, Height}, DropDown, MouseDown && Hot));
  // The caption's own baseline is moved into button coordinates: an origin Y of 4 and a baseline
  // of 12 give 16. A result of -1 means there is none.
  Baseline = Caption->Baseline >= 0 ? Caption->GetOrigin().Y + Caption->Baseline : -1;
}

TFrameCaption* TStyledSpeedButton::GetCaption() {
  if (!Caption) {
    Caption = AllocFrameCaption(AddFrame(), u"");
    Caption->SetTextAlign(cta_Center);
    Caption->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_CHILD_ADDED, CTRL_EVENT_CHILD_REMOVED}, this);
    UpdateCaption();
  }
  return Caption;
}

void TStyledSpeedButton::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameSpeedButton::EventProc(Sender, EventID, Data);
  if (Caption && Sender == Caption) {
    UpdateSize();
    UpdateCaption();
  }
}

void TStyledSpeedButton::SetFlatMode(bool B) {
  if (B == FlatMode) return;
  FlatMode = B;
  UpdateState();
}

void TStyledSpeedButton::SetFreeSize(bool B) {
  if (B == FreeSize) return;
  FreeSize = B;
  UpdateSize();
}

void TStyledSpeedButton::DoDropDownChanged() {
  UpdateSize();
  UpdateCaption();
  Refresh();
}

void TStyledSpeedButton::DoCheckedChange() {
  UpdateState();
  TFrameSpeedButton::DoCheckedChange();
}

void TStyledSpeedButton::DoEnableChange() {
  TFrameSpeedButton::DoEnableChange();
  PerformControlFontChange();
  UpdateState();
}

void TStyledSpeedButton::DoAfterSetSize() {
  // The face view can stay, since UpdateView compares its size before using it again.
  TStyleState::FreeView(HitView);
  UpdateCaption();
  Refresh();
  TFrameSpeedButton::DoAfterSetSize();
}

TFontParams TStyledSpeedButton::GetControlFont() {
  return StdControlFont(this, TFrameSpeedButton::GetControlFont());
}

void TStyledSpeedButton::DoAdjustSize(int32_t& W, int32_t& H) {
  if (!FreeSize && Style) {
    if (AutoWidth || AutoHeight) {
      TSize Content{0, 0};
      if (Caption) {
        Content.cx = Caption->GetRequiredWidth();
        // The height is measured for the width just found, because the two can depend on each
        // other.
        Content.cy = Caption->GetRequiredHeight(Content.cx);
      }
      const TSize C = Style->GetCtrlSize(Content, DropDown);
      if (AutoWidth) W = C.cx;
      if (AutoHeight) H = C.cy;
    }
    const TSize D = Style->GetDefSize(DropDown);
    // The style's default size is a lower limit even without automatic sizing: a requested width
    // of 10 with a default of 23 becomes 23. FreeSize skips this limit.
    W = Max(W, D.cx);
    H = Max(H, D.cy);
  }
  TFrameSpeedButton::DoAdjustSize(W, H);
}

int32_t TStyledSpeedButton::HitTest(int32_t X, int32_t Y) {
  if (!TStageView::HitTest(UpdateHitView(), X, Y)) return 0;
  // With Width 60 and DropW 12, X from 48 on is the drop-down part. The hit view is asked first,
  // so points outside the shape give 0 there too.
  return DropDown && Style && X >= Width - Style->DropW ? 2 : 1;
}

void TStyledSpeedButton::DoMouse(TMouseData* M) {
  // Click handlers may release the button, so a reference is held until the method returns.
  TRef<TFrameControl> Hold = HoldControl(this);
  TFrameSpeedButton::DoMouse(M);
  if (!GetEnabled()) return;
  if (M->Action == mDown && M->Button == MOUSE_LEFT && !M->Captured && DropDown && M->HitCode == 2) {
    // Returning here keeps this press away from StepPress, so it does not start a press of the
    // main part as well.
    DoDropDownClick();
    return;
  }
  const TPressStep Step =
      StepPress(M, M->Action != mUp && TStageView::HitTest(UpdateHitView(), M->Pos.X, M->Pos.Y), Hot, MouseDown);
  if (Step == ps_Pressed && GetTabStop()) SetFocus();
  if (Step != ps_None) UpdateState();
  // The separator line follows the mouse.
  if (Step == ps_HotChanged && DropDown) Refresh();
  // The click comes last, after the face is updated, so a handler finds the button already in its
  // released state.
  if (Step == ps_Released && Hot) Click();
}

void TStyledSpeedButton::DoMouseLeave() {
  // MouseDown is not cleared here, so an enabled, unchecked button that is still held shows "hot".
  TFrameSpeedButton::DoMouseLeave();
  Hot = false;
  // The hover face and the separator go with the mouse.
  UpdateState();
  if (DropDown) Refresh();
}

TPoint TStyledSpeedButton::DropIconPos(TImage* Icon) const {
  const int32_t DW = Style ? Style->DropW : 0;
  // Centres the icon in the drop-down part: Width 60, DropW 12 and an icon 8 wide give X = 48 + 2
  // = 50.
  return {(Width - DW) + (DW - Icon->Width()) / 2, (Height - Icon->Height()) / 2};
}

void TStyledSpeedButton::DoRefresh(TPaintRgn& Rgn) {
  if (TStageView* V = UpdateView()) Rgn.AddRect(V->Bounds);
  if (DropDown && Style)
    if (TImage* I = Style->GetDropDownIcon(false)) {
      const TPoint P = DropIconPos(I);
      Rgn.AddRect({P.X, P.Y, P.X + I->Width(), P.Y + I->Height()});
    }
}

void TStyledSpeedButton::DoPaint(TDrawSurface* Surface) {
  if (TStageView* V = UpdateView()) V->DrawTo(Surface, 0, 0, V->Bounds);
  if (!DropDown || !Style) return;
  const TRect Clip{0, 0, Width, Height};
  if (TImage* I = Style->GetDropDownIcon(false)) {
    const TPoint P = DropIconPos(I);
    Surface->DrawImage(I, Clip, P.X, P.Y);
  }
  if (Hot)
    if (TImage* I = Style->GetDropDownIcon(true)) {
      const TPoint P = DropIconPos(I);
      Surface->DrawImage(I, Clip, P.X, P.Y);
    }
}
