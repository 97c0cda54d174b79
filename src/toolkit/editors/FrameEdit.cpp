/*
 * Draws and runs a single-line style box built from a themed frame, up to two button parts and an
 * inner text control that holds the text. UpdateTheme turns the size and button mode into
 * ThemeInfo, the part rectangles that layout, hit testing and painting all read. Mouse and text
 * events set HotPart and PressedPart, then UpdateFades picks fade targets and UpdateImages renders
 * each part into PartStates, from which DoPaint draws. While a fade runs, DoAnimate renders the
 * next step and asks for another pulse.
 */
#include "toolkit/editors/FrameEdit.h"

#include <algorithm>

#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/editors/FrameEditText.h"

namespace {

bool EditBoxPointIn(const TRect& R, const TPoint& P) {
  // The right and bottom edges are outside, so a point on the border between two adjoining parts
  // belongs to just one of them.
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// BkColor is left out on purpose of the comparison: SetFont stores a change of it alone without a
// font notification or new layout.
bool EditBoxFontsEqual(const TFontParams& A, const TFontParams& B) {
  return A.Name == B.Name && A.Size == B.Size && A.Style == B.Style && A.Colors.Color == B.Colors.Color;
}

}  // namespace

TFrameEdit* AllocFrameEdit(TDrawFrame* Frame, const String& Name) {
  (void)Name;
  return new TFrameEdit(Frame);
}

// True means only that Obj is an edit text; Box is still null when its parent is not a TFrameEdit,
// so callers need to test both.
bool IsEditText(TRefObject* Obj, TFrameEdit*& Box) {
  Box = nullptr;
  auto* E = dynamic_cast<TFrameEditText*>(Obj);
  if (!E) return false;
  Box = dynamic_cast<TFrameEdit*>(E->Parent);
  return true;
}

TFrameEdit::TFrameEdit(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  Style = GetEditTheme(this);
  if (Style)
    if (TStyleState* S = Style->GetState(u"def")) Font = S->Font;
  // An empty name means the style supplied no usable font. The qualified call matters: this
  // class's own GetControlFont would just return the empty Font.
  if (Font.Name.empty()) Font = TFrameControl::GetControlFont();
  Edit = AllocFrameEditText(AddFrame(), u"");
  Edit->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE}, this);
  Edit->PerformParentFontChange();
  // The focus path runs down to the text: a box given the focus (a dialog's
  // first field) takes typing at once, as after a click into it.
  SetActiveChild(Edit);
}

void TFrameEdit::Dispose() {
  // Each pointer is cleared before its image is freed, so a paint during the rest of the teardown
  // finds null and skips the part.
  for (TPartState& P : PartStates) TRefObject::Free(std::exchange(P.Image, nullptr));
  TFrameControl::Dispose();
}

const String& TFrameEdit::GetText() const {
  static const String Empty;
  return Edit ? Edit->GetText() : Empty;
}

void TFrameEdit::SetText(const String& S) {
  if (Edit) Edit->SetText(S);
}

void TFrameEdit::SetBtnMode(int32_t Mode) {
  // Out-of-range modes fall back to 0, so 3 on a box already at 0 changes nothing.
  if (Mode < 0 || Mode > 2) Mode = 0;
  if (Mode == BtnMode) return;
  BtnMode = Mode;
  UpdateTheme();
}

void TFrameEdit::SetAutoHeight(bool B) {
  if (B == AutoHeight) return;
  AutoHeight = B;
  if (B) Format(Width);
}

void TFrameEdit::SetFont(const TFontParams& F) {
  if (EditBoxFontsEqual(F, Font)) {
    Font.Colors.BkColor = F.Colors.BkColor;
    return;
  }
  Font = F;
  PerformControlFontChange();
  if (AutoHeight) Format(Width);
}

void TFrameEdit::SetFontColors(const TFontColors& C) {
  if (C.Color == Font.Colors.Color) {
    Font.Colors.BkColor = C.BkColor;
    return;
  }
  Font.Colors = C;
  PerformControlFontChange();
}

// Works on a copy, so the disabled colour never overwrites Font and the normal colour returns on
// enabling.
TFontParams TFrameEdit::GetControlFont() {
  TFontParams F = Font;
  if (!GetEnabled())
    if (TControlStyles* S = GetControlStyles()) F.Colors.Color = S->Shadow3D.Color();
  return F;
}

// ---- Layout --------------------------------------------------------------------------------

void TFrameEdit::UpdateTheme() {
  if (Style)
    Style->GetThemeInfo(ThemeInfo, Width, Height, BtnMode);
  else
    GetEditThemeInfo(ThemeInfo, Width, Height, BtnMode);
  if (Edit) {
    Edit->SetBoundsRect(ThemeInfo.ContentRect);
    // The baseline is measured from the top of the box: content starting at 3 with a text baseline
    // of 12 gives 15.
    Baseline = ThemeInfo.ContentRect.Top + Edit->Baseline;
  }
  // Must follow the ThemeInfo update, because the images are sized from its part rectangles.
  UpdateImages();
  if (Frame) Frame->Refresh();
}

int32_t TFrameEdit::GetRequiredWidth() {
  if (!Edit) return Width;
  return GetEditBoxSize(Edit->GetRequiredWidth(), Edit->Height, BtnMode).cx;
}

int32_t TFrameEdit::GetRequiredHeight(int32_t W) {
  if (!Edit) return Height;
  return GetEditBoxSize(W, Edit->GetRequiredHeight(W), BtnMode).cy;
}

void TFrameEdit::DoAdjustSize(int32_t& W, int32_t& H) {
  TFrameControl::DoAdjustSize(W, H);
  if (AutoHeight && Edit) H = GetRequiredHeight(W);
}

void TFrameEdit::DoAfterSetSize() {
  UpdateTheme();
  TFrameControl::DoAfterSetSize();
}

void TFrameEdit::DoEnableChange() {
  TFrameControl::DoEnableChange();
  if (Edit) Edit->SetReadOnly(!GetEnabled());
  PerformControlFontChange();
  UpdateTheme();
}

// ---- Parts and fades -----------------------------------------------------------------------

void TFrameEdit::UpdateFades() {
  for (int32_t I = 0; I < 3; ++I) {
    TPartState& P = PartStates[I];
    if (I >= ThemeInfo.Count) {
      P.Ani = TAniState();
      continue;
    }
    // The frame, part 0, has its own test; a button is hot only while HotPart names it. Times[1]
    // is used for fading to hot, Times[0] for fading back.
    const bool Hot = I == 0 ? IsBoxHot() : HotPart == I;
    SetAniTarget(P.Ani, Hot, ThemeInfo.Parts[I].Times[Hot ? 1 : 0]);
  }
  if (UpdateImages()) AnimatePulse(this);
  if (Frame) Frame->Refresh();
}

bool TFrameEdit::UpdateImages() {
  bool Running = false;
  const bool Enabled = GetEnabled();
  for (int32_t I = 0; I < 3; ++I) {
    TPartState& P = PartStates[I];
    if (I >= ThemeInfo.Count) {
      // Going from three parts to one frees images 1 and 2 and clears their keys with them.
      TRefObject::Free(std::exchange(P.Image, nullptr));
      P.Key.clear();
      continue;
    }
    const float Phase = GetAniPhase(P.Ani);
    Running |= P.Ani.Active;
    const TRect& R = ThemeInfo.Parts[I].Rect;
    // A held button looks pressed only while the pointer is on it. Sliding off keeps PressedPart,
    // so sliding back shows it pressed again.
    const bool Pressed = I > 0 && PressedPart == I && HotPart == I;
    if (Style)
      Style->UpdatePartImage(P.Image, P.Key, I, R.Right - R.Left, R.Bottom - R.Top, BtnMode, Phase, Pressed,
                             Enabled);
  }
  return Running;
}

void TFrameEdit::DoAnimate() {
  if (UpdateImages()) AnimatePulse(this);
  if (Frame) Frame->Refresh();
  TFrameControl::DoAnimate();
}

void TFrameEdit::DoPaint(TDrawSurface* Surface) {
  for (int32_t I = 0; I < ThemeInfo.Count; ++I) {
    const TPartState& P = PartStates[I];
    if (!P.Image) continue;
    const TRect& R = ThemeInfo.Parts[I].Rect;
    Surface->DrawImage(P.Image, R, R.Left, R.Top);
  }
}

// ---- Mouse ---------------------------------------------------------------------------------

void TFrameEdit::ReleasePressed() {
  if (PressedPart < 0) return;
  PressedPart = -1;
  UpdateImages();
  if (Frame) Frame->Refresh();
}

int32_t TFrameEdit::DoMouseHitTest(TMouseData* M) {
  if (M->Action == mWheel && !Focused) return 0;
  return TFrameControl::DoMouseHitTest(M);
}

void TFrameEdit::DoMouse(TMouseData* M) {
  // DoClick can run handlers that dispose of this box, so a reference is held until return and
  // RefCount is tested before going on.
  TRef<TFrameControl> Hold = HoldControl(this);
  if (!GetEnabled()) {
    HotPart = 0;
    ReleasePressed();
    TFrameControl::DoMouse(M);
    return;
  }
  HotPart = 0;
  MouseOverFrame = false;
  // There is no break, so the last match wins: a point inside both parts 0 and 2 gives HotPart 2,
  // with MouseOverFrame still true.
  for (int32_t I = 0; I < ThemeInfo.Count; ++I)
    if (EditBoxPointIn(ThemeInfo.Parts[I].Rect, M->Pos)) {
      HotPart = I;
      if (I == 0) MouseOverFrame = true;
    }
  UpdateFades();
  // Drops a press whose release never arrived here; mUp is exempt because it is handled further
  // down.
  if (PressedPart >= 0 && !M->GetMShift().Has(ssLeft) && M->Action != mUp) ReleasePressed();
  if (M->Action == mMove && PressedPart >= 0) {
    UpdateImages();
    if (Frame) Frame->Refresh();
  }
  // A quick second press on a button (told as a double click) is a press of
  // its own: each click of a spin button steps.
  const bool ButtonDblClick = M->Action == mDblClick && HotPart > 0;
  if ((M->Action == mDown || ButtonDblClick) && M->Button == 1 && !M->Captured) {
    // Set before DoClick so that click handlers can see which part was hit; 0 is the frame, which
    // clicks too.
    PressedPart = HotPart;
    UpdateImages();
    if (Frame) Frame->Refresh();
    DoClick();
    if (RefCount() <= 0) return;
  }
  if (M->Action == mUp && M->Button == 1 && PressedPart >= 0) ReleasePressed();
  TFrameControl::DoMouse(M);
}

void TFrameEdit::DoMouseLeave() {
  HotPart = -1;
  MouseOverFrame = false;
  UpdateFades();
  TFrameControl::DoMouseLeave();
}

void TFrameEdit::DoFocusChange() {
  TFrameControl::DoFocusChange();
  UpdateFades();
}

void TFrameEdit::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender == Edit && Edit) {
    switch (EventID) {
      // Raised again from the box under the same event number, so listeners need not know the
      // inner text control.
      case CTRL_EVENT_CHANGE: PerformEvent(CTRL_EVENT_CHANGE, Data); return;
      case CTRL_EVENT_MOUSE:
        MouseOverEdit = true;
        // The pointer over the text counts as being on the frame, not on a button.
        HotPart = 0;
        UpdateFades();
        return;
      case CTRL_EVENT_MOUSE_LEAVE:
        MouseOverEdit = false;
        HotPart = -1;
        UpdateFades();
        return;
      default: break;
    }
  }
  TFrameControl::EventProc(Sender, EventID, Data);
}
