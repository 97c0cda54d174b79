/*
 * Turns mouse, Space, focus and style changes into a few flags, and the flags into one named state
 * whose view is painted. A handler changes its flags and calls UpdateState, which looks the state
 * up by name, drops the cached view, places the caption again and asks for a repaint; NeedView
 * builds the new view when refreshing or painting first asks for it. Sizes come from the style's
 * default size, the caption's needs and the two size modes. The code relies on FreeView leaving
 * its pointer null, since a null view is what makes NeedView build one.
 */
#include "toolkit/controls/StyledButton.h"

#include "toolkit/controls/ButtonStyle.h"
#include "toolkit/controls/FocusHelper.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StageGenerator.h"
#include "toolkit/core/StylesStore.h"

namespace {

constexpr uint16_t KeySpace = 32;

// Fit: the width the caption needs (0 without one). The default width is a
// minimum and, as a maximum, gives way to a caption that needs more: a
// button never cuts its caption for the default.
int32_t Clamp(int32_t V, const TControlSizeModes& M, int32_t D, int32_t Fit = 0) {
  // With both modes, a default of 80 and a caption that needs 100, a V of 120 becomes Min(120,
  // Max(80, 100)) = 100. Heights pass no Fit, so both modes together give exactly the default
  // there.
  if (M.Has(cs_MinDefault)) V = Max(V, D);
  if (M.Has(cs_MaxDefault)) V = Min(V, Max(D, Fit));
  return V;
}

}  // namespace

TFrameButton* AllocStyledButton(TDrawFrame* Frame, const String& Name) {
  auto* B = new TStyledButton(Frame);
  B->SetName(Name);
  return B;
}

TStyledButton::TStyledButton(TDrawFrame* AFrame) : TFrameButton(AFrame) {
  Style = GetButtonStyle(this);
  FocusHelper = GETFOCUSHELPER ? GETFOCUSHELPER(this) : nullptr;
  if (FocusHelper) FocusHelper->Add(CTRL_EVENT_CHANGE, this);
  // Comes last because DoAdjustSize leaves the size alone while Style is null.
  UpdateBounds();
}

void TStyledButton::Dispose() {
  TFrameButton::Dispose();
  TStyleState::FreeView(HitView);
  TStyleState::FreeView(View);
  State = nullptr;
}

const char16_t* TStyledButton::StateName() const {
  // The order is the priority. A mouse press shows "down" only while the pointer is on the button;
  // with MouseDown set and Hot clear the next test catches it and gives "hot". Focus and the
  // default look count only when nothing is pressed or hovered.
  if (!GetEnabled()) return u"disabled";
  if (Pressed || KeyDown || (MouseDown && Hot)) return u"down";
  if (Hot || MouseDown) return u"hot";
  if (Focused && FocusHelper && FocusHelper->FocusVisible()) return u"focused";
  if (IsVisualDefault()) return u"focused";
  return u"def";
}

void TStyledButton::UpdateState() {
  if (!Style) return;
  TStyleState* S = Style->GetState(this, StateName());
  // A missing view or one of another size goes on even when the state is the same.
  if (S == State && View && View->Width == Width && View->Height == Height) return;
  State = S;
  // State is stored before this return, so NeedView can build the view once there is an area.
  if (!View && (Width < 1 || Height < 1)) return;
  // The old view must go before Refresh: DoRefresh calls NeedView, which would otherwise hand back
  // the old picture.
  TStyleState::FreeView(View);
  UpdateCaption();
  Refresh();
}

TStageView* TStyledButton::NeedView() {
  if (State && !View && Width >= 1 && Height >= 1) View = State->GetView(Width, Height);
  return View;
}

void TStyledButton::UpdateCaption() {
  if (!Caption || !Style) return;
  const TRect R = Style->GetContentRect(this, {Width, Height}, MouseDown || KeyDown || Pressed);
  Caption->SetBoundsRect(R);
  // The caption counts its baseline from its own top, so the content rectangle's top is added: 4 +
  // 11 gives 15. A negative value means no baseline and becomes -1.
  Baseline = Caption->Baseline < 0 ? -1 : R.Top + Caption->Baseline;
}

void TStyledButton::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameButton::EventProc(Sender, EventID, Data);
  // Whether focus is to be shown may have changed, and StateName asks the helper for it.
  if (EventID == CTRL_EVENT_CHANGE && FocusHelper && Sender == FocusHelper->Owner()) UpdateState();
}

void TStyledButton::DoDevThemeChange() {
  UpdateBounds();
  UpdateState();
  TFrameButton::DoDevThemeChange();
}

void TStyledButton::DoRefresh(TPaintRgn& Rgn) {
  if (TStageView* V = NeedView()) Rgn.AddRect(V->Bounds);
}

void TStyledButton::DoPaint(TDrawSurface* Surface) {
  if (TStageView* V = NeedView()) V->DrawTo(Surface, 0, 0, V->Bounds);
}

void TStyledButton::DoMouse(TMouseData* M) {
  // SetFocus and Click can run handlers that let go of the button; the reference keeps it valid
  // until this method ends.
  TRef<TFrameControl> Hold = HoldControl(this);
  TFrameButton::DoMouse(M);
  if (!GetEnabled()) return;
  // A release is not hit-tested: StepPress ignores HitNow for it, and Hot from the earlier records
  // decides about the click.
  const TPressStep Step =
      StepPress(M, M->Action != mUp && TStageView::HitTest(HitView, M->Pos.X, M->Pos.Y), Hot, MouseDown);
  if (Step == ps_Pressed && GetTabStop()) SetFocus();
  // Comes before Click, so the button already has its released look when the click handlers run.
  if (Step != ps_None) UpdateState();
  if (Step == ps_Released && Hot) Click();
}

void TStyledButton::DoMouseLeave() {
  TFrameButton::DoMouseLeave();
  // MouseDown stays set, so a release that arrives later still ends the press, but without a click
  // because Hot is false.
  Hot = false;
  // The hover look goes with the mouse.
  UpdateState();
}

void TStyledButton::DoEnableChange() {
  TFrameButton::DoEnableChange();
  PerformControlFontChange();
  UpdateState();
}

void TStyledButton::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameButton::DoAdjustSize(W, H);
  if (!Style) return;
  const TSize D = Style->GetDefaultSize(this);
  const int32_t Fit = CaptionFitWidth();
  // Width is settled before height, because the caption's automatic height is asked for the W
  // found here.
  if (HSizeMode.Has(cs_Auto)) W = Style->GetButtonW(this, Caption ? Caption->GetRequiredWidth() : 0);
  // A button sized by its style grows to its caption; only a caller's own
  // size (no mode) may cut it.
  if (HSizeMode.Bits != 0) W = Max(W, Fit);
  W = Clamp(W, HSizeMode, D.cx, Fit);
  if (VSizeMode.Has(cs_Auto)) H = Style->GetButtonH(this, Caption ? Caption->GetRequiredHeight(W) : 0);
  H = Clamp(H, VSizeMode, D.cy);
}

void TStyledButton::DoAfterSetSize() {
  // The hit view is made for one size, so each size change needs a new one, also for the hit tests
  // of later mouse records.
  TStyleState::FreeView(HitView);
  if (Style) HitView = Style->GetHitView(this, {Width, Height});
  UpdateState();
  TFrameButton::DoAfterSetSize();
}

void TStyledButton::DoFocusChange() {
  if (!Focused) {
    // Losing the focus cancels a press in progress: a later release of Space or the mouse finds
    // its flag clear and does not click.
    MouseDown = false;
    KeyDown = false;
  }
  TFrameButton::DoFocusChange();
  UpdateState();
}

void TStyledButton::DoKeyboard(TKeyboardData* D) {
  TRef<TFrameControl> Hold = HoldControl(this);
  TFrameButton::DoKeyboard(D);
  if (!GetEnabled() || D->Handled || D->Key != KeySpace) return;
  if (D->Action == kDown) {
    D->Handled = true;
    // A held key can report kDown repeatedly. Each one is marked handled, but only the first
    // changes the look.
    if (!KeyDown) {
      KeyDown = true;
      UpdateState();
    }
  } else if (D->Action == kUp && KeyDown) {
    D->Handled = true;
    // Cleared before Click, so handlers find the button released and a second kUp cannot click
    // again.
    KeyDown = false;
    UpdateState();
    Click();
  }
}

TFontParams TStyledButton::GetControlFont() { return StdControlFont(this, TFrameButton::GetControlFont()); }

int32_t TStyledButton::HitTest(int32_t X, int32_t Y) { return TStageView::HitTest(HitView, X, Y) ? 1 : 0; }

int32_t TStyledButton::CaptionFitWidth() {
  if (!Style || !Caption || Caption->GetText().empty()) return 0;
  return Style->GetButtonW(this, Caption->GetRequiredWidth());
}

int32_t TStyledButton::GetRequiredWidth() {
  if (!Style) return Width;
  const int32_t Fit = CaptionFitWidth();
  // Never less than the caption needs, whatever the size mode caps.
  return Max(Clamp(Style->GetButtonW(this, Caption ? Caption->GetRequiredWidth() : 0), HSizeMode,
                   Style->GetDefaultSize(this).cx, Fit),
             Fit);
}

int32_t TStyledButton::GetRequiredHeight(int32_t W) {
  if (!Style) return Height;
  const TSize D = Style->GetDefaultSize(this);
  // Both modes pin the height to the default, so the caption need not be measured.
  if (VSizeMode.Has(cs_MinDefault) && VSizeMode.Has(cs_MaxDefault)) return D.cy;
  // W includes the margins; the caption gets what is left of it.
  const int32_t H = Style->GetButtonH(this, Caption ? Caption->GetRequiredHeight(W - Style->MarginH(this)) : 0);
  return Clamp(H, VSizeMode, D.cy);
}

void TStyledButton::DoCaptionChange() {
  TFrameButton::DoCaptionChange();
  UpdateBounds();
  // A new text at an unchanged size still needs its place.
  UpdateCaption();
}

void TStyledButton::DoDefaultChange() { UpdateState(); }
void TStyledButton::DoPressedChange() { UpdateState(); }

void TStyledButton::SetHSizeMode(TControlSizeModes M) {
  // The base call comes first so that DoAdjustSize works with the new mode.
  TFrameButton::SetHSizeMode(M);
  UpdateBounds();
}

void TStyledButton::SetVSizeMode(TControlSizeModes M) {
  TFrameButton::SetVSizeMode(M);
  UpdateBounds();
}
