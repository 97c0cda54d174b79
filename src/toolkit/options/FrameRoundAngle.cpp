/*
 * Turns mouse positions into an angle and draws it as a bar on a ring. DoMouse gets the angle from
 * PointAngle, stores it, repaints and reports it through OnChange. DoPaint works out the bar's
 * transform from Angle each time, so setting Angle and refreshing is enough to move the bar.
 */
#include "toolkit/options/FrameRoundAngle.h"

#include <cmath>
#include <numbers>

#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/core/VectorIcons.h"

TFrameRoundAngle::TFrameRoundAngle(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  Transform.Reset();
  TControlStyles* S = GetControlStyles();
  const double Scale = S ? S->ScaleX : 1.0;
  const TFColorA C = S && S->Store ? S->Store->GetRangeColor(0.8f) : FColorA(0x40, 0x40, 0x40, 255);
  Circle = GetCircleIcon(float(Scale), C);
  Needle = GetAngleLine(0, Scale, C);
  if (Circle) SetSize(Circle->Width(), Circle->Height());
}

void TFrameRoundAngle::Dispose() {
  FreeImage(Circle);
  Transform.Free();
  FreeImage(Needle);
  TFrameControl::Dispose();
}

int32_t TFrameRoundAngle::GetRequiredWidth() { return Circle ? Circle->Width() : Width; }

int32_t TFrameRoundAngle::GetRequiredHeight(int32_t) { return Circle ? Circle->Height() : Height; }

void TFrameRoundAngle::SetAngle(double Value) {
  Angle = Value;
  Refresh();
}

// Screen Y grows downwards, so below the centre atan2 already runs clockwise: straight down is
// pi/2. Elsewhere the angle is taken off a full turn: straight up gives 3 pi/2, straight left pi,
// and the centre itself 2 pi.
double TFrameRoundAngle::PointAngle(int32_t X, int32_t Y) const {
  const int32_t CX = Circle ? Circle->Width() / 2 : Width / 2;
  const int32_t CY = Circle ? Circle->Height() / 2 : Height / 2;
  if (Y > CY) return std::atan2(double(Y - CY), double(X - CX));
  return 2 * std::numbers::pi - std::atan2(double(CY - Y), double(X - CX));
}

void TFrameRoundAngle::DoMouse(TMouseData* M) {
  TFrameControl::DoMouse(M);
  if (!M) return;
  if (M->Action == mDown) Dragging = true;
  if (M->Action == mUp) Dragging = false;
  // A press sets the angle at once, while the release point is not read, since Dragging is already
  // off.
  if (!Dragging) return;
  // OnChange may release the dial.
  TRef<TFrameControl> Hold = HoldControl(this);
  Angle = PointAngle(M->Pos.X, M->Pos.Y);
  Refresh();
  if (OnChange) OnChange(Angle);
}

void TFrameRoundAngle::DoPaint(TDrawSurface* Surface) {
  if (!Surface || !Circle) return;
  Surface->DrawImage(Circle, {0, 0, Circle->Width(), Circle->Height()}, 0, 0);
  if (!Needle) return;
  const double L = Needle->Height();
  const double A = Angle;
  // Steps back half the image's height along its own vertical axis, so the middle of its left edge
  // stays on the ring's centre. At angle 0 the origin is L/2 straight above the centre.
  Transform.Origin.X = float(Circle->Width() * 0.5 + 0.5 * L * std::sin(A));
  Transform.Origin.Y = float(Circle->Height() * 0.5 - 0.5 * L * std::cos(A));
  Transform.SetVectors({float(std::cos(A)), float(std::sin(A))}, {float(-std::sin(A)), float(std::cos(A))});
  Surface->DrawImageEx(Needle, {0, 0, Width, Height}, Transform);
}

namespace {

// The dial's cell: no value, so the store exchange passes over it.
class TRoundAngleProp : public TOptionsProp {
public:
  using TOptionsProp::TOptionsProp;
};

}  // namespace

TOptionsProp* AllocRoundAngle(TDrawFrame* AFrame) {
  auto* P = new TRoundAngleProp(AFrame);
  P->SetCtrl(new TFrameRoundAngle(P->AddFrame()), nullptr);
  return P;
}
