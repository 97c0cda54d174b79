#include "slideshow/viewer/Frame3DPanel.h"

#include "gpu/Screen3D.h"
#include "gpu/formdrawer/Dev3DDrawer.h"
#include "platform/forms/DevDrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/FrameInput.h"

namespace {

TDev3DDrawer* GpuDrawerOf(TDrawSurface* Surface) {
  auto* S = dynamic_cast<TDevDrawSurface*>(Surface);
  return S ? dynamic_cast<TDev3DDrawer*>(S->Drawer) : nullptr;
}

}  // namespace

TFrame3DPanel::TFrame3DPanel(TFrameControl* AParent) : TFormComponent(AParent, false, true, true) {}

void TFrame3DPanel::Dispose() {
  SetTrackGlobalMove(false);
  TFormComponent::Dispose();
}

TRect TFrame3DPanel::GetWindowRect() {
  const TPoint P = ClientToAbsolute(0, 0);
  // The window's client origin: the root control need not sit there (a menu
  // bar the window draws itself moves it down by the bar's height).
  TFrameControl* Root = GetRoot();
  const TPoint RootPos = Root->ClientToAbsolute(0, 0), RootOrigin = Root->GetOrigin();
  const int32_t X = P.X - (RootPos.X - RootOrigin.X), Y = P.Y - (RootPos.Y - RootOrigin.Y);
  return {X, Y, X + Width, Y + Height};
}

void TFrame3DPanel::DoRefresh(TPaintRgn& Rgn) { Rgn.AddRect({0, 0, Width, Height}); }

void TFrame3DPanel::DoPaint(TDrawSurface* Surface) {
  TDev3DDrawer* D = GpuDrawerOf(Surface);
  if (!D || !D->Screen) return;
  const TRect R = GetWindowRect();
  TRect I;
  if (!IntersectRect(I, R, D->Clip)) return;
  // What the drawer holds back lies under the scene.
  D->FlushFills();
  T3DScreen* Screen = D->Screen;
  TScreenState Saved;
  Screen->StoreState(Saved);
  try {
    DoPaint3D(Screen, R, I);
  } catch (...) {
    // A failed picture leaves the rest of the window painted.
  }
  Screen->SetScreenState(Saved);
}

void TFrame3DPanel::DoPaint3D(T3DScreen* Screen, const TRect& R, const TRect&) {
  const float W = float(RectWidth(R)), H = float(RectHeight(R));
  TScreenState S;
  S.ViewRect = R;
  S.SceneRect = {0, 0, W, H};
  S.SceneSize = {W, H};
  S.Origin = {0, 0};
  // The screen places the scene's origin at the view's top-left corner
  // through these shifts (clip units): without them the picture of a panel
  // away from the window's corner is drawn off its place.
  S.ShiftX = 2.0 * R.Left / W;
  S.ShiftY = 2.0 * R.Top / H;
  Screen->SetScreenState(S);
  if (OnPaint3D) OnPaint3D(this, Screen, R);
}

void TFrame3DPanel::DoMouse(TMouseData* Data) {
  TFormComponent::DoMouse(Data);
  if (Data->Action == mDown && Data->Button == 1) DoClick();
}

void TFrame3DPanel::SetTrackGlobalMove(bool Value) {
  if (Value == TrackGlobalMove) return;
  TrackGlobalMove = Value;
  for (TFrameControl* C = this; C; C = C->Parent) {
    if (Value)
      C->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
    else
      C->GetEvents()->Remove(CTRL_EVENT_AFTER_ORIGIN, this);
  }
}

void TFrame3DPanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == CTRL_EVENT_AFTER_ORIGIN && TrackGlobalMove)
    for (TFrameControl* C = this; C; C = C->Parent)
      if (Sender == C) {
        DoGlobalMove();
        break;
      }
  TFormComponent::EventProc(Sender, EventID, Data);
}

T3DScreen* TFrame3DPanel::GetScreen() {
  auto* Device = Frame ? dynamic_cast<TFormDevice*>(Frame->Device) : nullptr;
  if (!Device || !Device->Form || !Device->Form->Surface) return nullptr;
  auto* D = dynamic_cast<TDev3DDrawer*>(Device->Form->Surface->Drawer);
  return D ? D->Screen : nullptr;
}
