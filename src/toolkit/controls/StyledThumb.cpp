/*
 * Keeps the hot and pressed bits of a small control and turns them into a face, a click or a drag.
 * DoMouse and DoMouseLeave both go through ProcessMouse, which changes MouseState, runs the
 * handlers and then calls UpdateState if the bits differ from before. A new state or size marks
 * the face dirty, and UpdateView rebuilds it at the next refresh or paint.
 */
#include "toolkit/controls/StyledThumb.h"

#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/controls/CustomStyle.h"
#include "toolkit/controls/StdControl.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StageGenerator.h"
#include "toolkit/core/StylesStore.h"

namespace {

constexpr uint8_t HotBit = 1u << tf_Hot;
constexpr uint8_t PressedBit = 1u << tf_Pressed;

}  // namespace

TStyledThumb::TStyledThumb(TDrawFrame* AFrame, TCustomStyle* AStyle) : TFrameControl(AFrame), Style(AStyle) {}

void TStyledThumb::Dispose() {
  SetImage(nullptr);
  TStyleState::FreeView(HitView);
  TStyleState::FreeView(View);
  State = nullptr;
  TFrameControl::Dispose();
}

const char16_t* TStyledThumb::StateName() const {
  if (!GetEnabled()) return u"disabled";
  if (IsPressed()) return IsHot() ? u"down" : u"press";
  return IsHot() ? u"hot" : u"def";
}

void TStyledThumb::UpdateState() {
  TStyleState* S = Style ? Style->GetState(StateName()) : nullptr;
  if (S == State) return;
  State = S;
  ViewDirty = true;
  Refresh();
}

bool TStyledThumb::UpdateView() {
  if (ViewDirty) {
    TStyleState::UpdateView(State, View, Width, Height);
    // The flag is cleared even if no view came out, so a missing face is not tried again until the
    // state or size changes.
    ViewDirty = false;
  }
  return View != nullptr;
}

void TStyledThumb::SetImage(TImage* AImage) {
  if (AImage == Image) return;
  // The new reference is taken before the old one is released, so an image that depends on the old
  // one stays alive.
  if (AImage) AImage->_AddRef();
  FreeImage(Image);
  Image = AImage;
  Refresh();
}

void TStyledThumb::DoAfterSetSize() {
  ViewDirty = true;
  if (Style) Style->UpdateView(HitView, u"hittest", Width, Height);
  // The constructor looks up no state, so the first sizing does it.
  if (!State) UpdateState();
  TFrameControl::DoAfterSetSize();
}

void TStyledThumb::DoEnableChange() {
  UpdateState();
  TFrameControl::DoEnableChange();
}

int32_t TStyledThumb::HitTest(int32_t X, int32_t Y) { return TStageView::HitTest(HitView, X, Y) ? 1 : 0; }

void TStyledThumb::DoMouse(TMouseData* M) {
  TRef<TFrameControl> Hold = HoldControl(this);
  ProcessMouse(M, M->Pos.X, M->Pos.Y);
  M->Result = GetEnabled() ? Cursor : 0;
  TFrameControl::DoMouse(M);
}

void TStyledThumb::DoMouseLeave() {
  TRef<TFrameControl> Hold = HoldControl(this);
  ProcessMouse(nullptr, 0, 0);
  TFrameControl::DoMouseLeave();
}

void TStyledThumb::ProcessMouse(TMouseData* M, int32_t X, int32_t Y) {
  const uint8_t Old = MouseState;
  if (!M) {
    // Leaving clears the pressed bit too, which ends a drag without a click.
    MouseState = 0;
  } else {
    MouseState = TStageView::HitTest(HitView, X, Y) ? uint8_t(MouseState | HotBit) : uint8_t(MouseState & ~HotBit);
    // Zero here means the mouse is off the shape and nothing is held, so a press there is ignored.
    if (MouseState != 0) {
      if (M->Action == mDown && M->Button == MOUSE_LEFT && !M->Captured) {
        MouseState |= PressedBit;
        const TPoint O = GetOrigin();
        // Keeps the grabbed point under the mouse: a press at X 130 on an origin of 100 stores 30,
        // and a move to 145 then proposes 115.
        DragOffset = {M->AbsPos.X - O.X, M->AbsPos.Y - O.Y};
        if (ClickMode == TClickMode::cm_MouseDown) DoClick();
      } else if ((M->Action == mMove || M->Action == mUp) && IsPressed()) {
        // A move without capture or left button also counts as the release, so a press cannot stay
        // stuck if the button-up message never came.
        if (!M->Captured || !M->Shift.Has(ssLeft)) {
          MouseState &= uint8_t(~PressedBit);
          if (ClickMode == TClickMode::cm_MouseUp && IsHot()) DoClick();
        } else if (GetEnabled() && OnMove.IsAssigned()) {
          int32_t NX = M->AbsPos.X - DragOffset.X, NY = M->AbsPos.Y - DragOffset.Y;
          OnMove(NX, NY);
          SetOrigin(NX, NY);
        }
      }
    }
  }
  if (MouseState != Old) UpdateState();
}

void TStyledThumb::DoRefresh(TPaintRgn& Rgn) {
  if (UpdateView()) Rgn.AddRect(View->Bounds);
}

void TStyledThumb::DoPaint(TDrawSurface* Surface) {
  if (UpdateView()) View->DrawTo(Surface, 0, 0, View->Bounds);
  if (Image) Surface->DrawImage(Image, {0, 0, Width, Height}, 0, 0);
}
