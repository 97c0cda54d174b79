// The compositor's blur, sharpening and motion-blur passes and the bounds
// bookkeeping that tells a blur filter where its item lies.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Bits.h"
#include "base/List.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "gpu/filters/BlurFilter.h"
#include "gpu/filters/DirectionBlurFilter.h"
#include "gpu/filters/DrawItem.h"
#include "gpu/textures/RenderTargetPool.h"

namespace {

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t PassRoundEven(double X) { return int32_t(std::nearbyint(X)); }

// A projected coordinate kept within what a pixel index can hold (points at
// or behind the eye project far away).
double PixelRange(double X) { return std::isnan(X) ? 0 : std::clamp(X, -2e9, 2e9); }

// The scene rectangle of State clamped to the buffer.
TFloatRect ClampedScene(const TScreenState& State, const TRect& Buf) {
  // Buf counts only by its width and height, so the result is in pixels from the buffer's own
  // corner. A scene of -40..2000 in a buffer 1920 wide gives 0..1920. A scene wholly outside the
  // buffer comes out inverted.
  return {std::max(State.SceneRect.Left, 0.0f), std::max(State.SceneRect.Top, 0.0f),
          std::min(State.SceneRect.Right, float(Buf.Right - Buf.Left)),
          std::min(State.SceneRect.Bottom, float(Buf.Bottom - Buf.Top))};
}

// The quad has unit axes and the texture's size in pixels, so it maps one to one only under
// SetIdentityState, which the caller must set first.
void DrawWhole(T3DScreen* Screen, TCustomTexture* T) {
  Screen->DrawQuad(T, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, SizeToFloatRect(T->Size));
}

}  // namespace

// Draws the item into a pooled target, then lets a blur filter draw that target where the item
// would have stood. Item->BlurState holds the caller's state and is put back on the normal path
// and when drawing throws.
void T3DDrawer::Make_Blur_Levels(TDrawItem* Item, float Radius) {
  Screen->StoreState(Item->BlurState);
  TRenderTargetTexture* T = Targets->GetTarget(Screen);
  // The target goes back to the pool also when drawing fails.
  struct TReturn {
    TRenderTargetManager* Pool;
    TRenderTargetTexture* T;
    ~TReturn() { Pool->ReturnTarget(T); }
  } Return{Targets, T};
  // Nothing was pushed when the target has no device texture, so there is nothing to pop; the
  // guard above still returns the target.
  if (!PushTarget(T)) return;
  try {
    DrawItem(Item, GetStateForRT(Item->BlurState));
  } catch (...) {
    PopTarget();
    Screen->SetScreenState(Item->BlurState);
    throw;
  }
  // The pop must come before the filter draws, or the blur would read the very target it writes
  // to.
  PopTarget();
  const TFloatRect Clip = ClampedScene(Item->BlurState, BufRect);
  const int32_t Type = Item->GetBlurType();
  if (Type <= 1) {
    // BlurRect is read only now, after the item has drawn: UpdateBlurAroundBox2 widens it for the
    // items in BlurItems as their boxes are drawn.
    BlurFilter->SetParams(Radius, Item->BlurRect, Clip, Type == 1, Item->IsInEditor());
    BlurFilter->Draw(T, Item->BlurState);
  } else {
    // Indexed by blur type less 2, so type 2 takes tdt_BokehOptimized and type 5 takes
    // tdt_FixedOptim; the order here must follow the type numbers.
    static constexpr TDirectionBlurType Modes[] = {tdt_BokehOptimized, tdt_Rectangle, tdt_Fixed, tdt_FixedOptim};
    if (Type <= 5)
      DirBlurFilter->SetParams(Radius, Item->BlurRect, Modes[Type - 2], Type <= 3, Clip, Item->GetBokehCoefF(),
                               Item->GetBokehAngle(), Item->IsInEditor());
    DirBlurFilter->Draw(T, Item->BlurState);
  }
  Screen->SetScreenState(Item->BlurState);
}

// Expects Target to be popped already, since it is read as a texture here. Leaves State set on the
// screen and takes its own program off the stack again.
void T3DDrawer::DrawUnsharpTarget(TRenderTargetTexture* Target, const TScreenState& State, float Amount) {
  const double SW = SharpenSceneSize.cx, SH = SharpenSceneSize.cy;
  const double BW = BufRect.Right - BufRect.Left, BH = BufRect.Bottom - BufRect.Top;
  double L, T, R, B;
  // Fits the scene's aspect into the buffer, centred, to find the part of the target the scene
  // fills. A 4:3 scene in a 1920 x 1080 buffer is 1440 wide, so L is 240 and R is 1680 with the
  // full height.
  if (BW / BH < SW / SH) {
    const double H = BW * SH / SW;
    L = 0, R = BW, T = (BH - H) * 0.5, B = (BH + H) * 0.5;
  } else {
    const double W = BH * SW / SH;
    T = 0, B = BH, L = (BW - W) * 0.5, R = (BW + W) * 0.5;
  }
  SetShader(UnsharpShader);
  const double TW = Target->TexWidth, TH = Target->TexHeight;
  FragmentConstant(0, float(1 / TW), float(1 / TH), 0, Amount / 100);
  // The bounds are pulled in by half a texel to the centres of the outermost scene pixels; at the
  // bounds themselves bilinear filtering would mix in pixels from outside the scene.
  FragmentConstant(1, float((L + 0.5) / TW), float((T + 0.5) / TH), float((R - 0.5) / TW), float((B - 0.5) / TH));
  SetIdentityState({float(State.ViewRect.Left), float(State.ViewRect.Top)});
  DrawWhole(Screen, Target);
  Screen->SetScreenState(State);
  SetShader(nullptr);
}

// The item's counterpart of StartUnsharping and EndUnsharping, with state and target kept in the
// item. The inner handler undoes the push and the outer one returns the target, so a throwing draw
// leaves neither behind.
void T3DDrawer::MakeUnsharp(TDrawItem* Item, float Amount) {
  Screen->StoreState(Item->UnsharpState);
  Item->UnsharpTarget = Targets->GetTarget(Screen);
  try {
    if (PushTarget(Item->UnsharpTarget)) {
      try {
        DrawItem(Item, GetStateForRT(Item->UnsharpState));
      } catch (...) {
        PopTarget();
        throw;
      }
      PopTarget();
      DrawUnsharpTarget(Item->UnsharpTarget, Item->UnsharpState, Amount);
    }
  } catch (...) {
    Targets->ReturnTarget(std::exchange(Item->UnsharpTarget, nullptr));
    throw;
  }
  Targets->ReturnTarget(std::exchange(Item->UnsharpTarget, nullptr));
}

void T3DDrawer::StartUnsharping() {
  Screen->StoreState(FrameUnsharpState);
  FrameUnsharpTarget = Targets->GetTarget(Screen);
  // The target stays bound until EndUnsharping, and everything drawn in between lands in it. The
  // push can fail; EndUnsharping tells by the missing Texture.
  PushTarget(FrameUnsharpTarget);
}

void T3DDrawer::EndUnsharping(float Amount) {
  if (!FrameUnsharpTarget) return;
  // The same condition under which PushTarget succeeds, so the pop happens only if there was a
  // push.
  if (FrameUnsharpTarget->Texture) {
    PopTarget();
    DrawUnsharpTarget(FrameUnsharpTarget, FrameUnsharpState, Amount / 100);
  }
  Targets->ReturnTarget(std::exchange(FrameUnsharpTarget, nullptr));
}

void T3DDrawer::StartBlurring() {
  // Passes do not nest: a second start joins the open one, and the first EndBlurring closes it for
  // both.
  if (BlurTarget) return;
  // The bounds start empty and grow with each box that UpdateBlurAroundBox2 is told of while
  // BlurTarget is set.
  BlurBounds = EmptyBlurRect;
  Screen->StoreState(BlurSavedState);
  BlurTarget = Targets->GetTarget(Screen);
  PushTarget(BlurTarget);
  const TScreenState S = GetStateForRT(BlurSavedState);
  Screen->SetScreenState(S);
  // ProjectPoint reads CurState, so it must match the target's state or BlurBounds would be
  // gathered in the wrong pixels.
  CurState = S;
}

void T3DDrawer::EndBlurring(float Radius, bool Full) {
  if (!BlurTarget) return;
  const bool Pushed = BlurTarget->Texture != nullptr;
  if (Pushed) PopTarget();
  const TFloatRect Clip =
      Full ? TFloatRect{0, 0, float(BufRect.Right - BufRect.Left), float(BufRect.Bottom - BufRect.Top)}
           : ClampedScene(BlurSavedState, BufRect);
  // Must be restored before GetWidthForBlur below, which scales the radius by the current state.
  CurState = BlurSavedState;
  if (Pushed) {
    BlurFilter->SetParams(Radius * GetWidthForBlur(), BlurBounds, Clip, false, false);
    BlurFilter->Draw(BlurTarget, BlurSavedState);
  }
  Screen->SetScreenState(BlurSavedState);
  Targets->ReturnTarget(std::exchange(BlurTarget, nullptr));
}

// Opens the pass: sub-frames are drawn into MotionAccum, which stays bound, MotionBlurStep adds
// each one to the running sum in MotionPrev, and EndMotionBlur shows the sum.
void T3DDrawer::StartMotionBlur() {
  Screen->StoreState(MotionSavedState);
  MotionAccum = AccumTargets->GetTarget(Screen);
  if (PushTarget(MotionAccum)) ClearEx(CLA_BLACK, TRect{0, 0, MotionAccum->TexWidth, MotionAccum->TexHeight});
}

// Mixes the sum so far and the sub-frame just drawn into a third target N, because a target cannot
// be read while it is being written. N then becomes the sum and the old one goes back to the pool.
// If N cannot be bound, the sum stays as it was.
void T3DDrawer::MotionBlurStep(double W1, double W2) {
  TRenderTargetTexture* N = AccumTargets->GetTarget(Screen);
  if (!PushTarget(N)) {
    AccumTargets->ReturnTarget(N);
    return;
  }
  ClearEx(CLA_BLACK, TRect{0, 0, N->TexWidth, N->TexHeight});
  if (!MotionPrev) {
    MotionPrev = AccumTargets->GetTarget(Screen);
    // Row 0 is the top of every target: the whole sum starts black (a
    // pooled target still holds what it held before).
    if (PushTarget(MotionPrev)) {
      ClearEx(CLA_BLACK, TRect{0, 0, MotionPrev->TexWidth, MotionPrev->TexHeight});
      PopTarget();
    }
  }
  SetShader(MotionBlurShader);
  FragmentConstant(0, float(W1), float(W2));
  SetIdentityState({float(MotionSavedState.ViewRect.Left), float(MotionSavedState.ViewRect.Top)});
  // The order is fixed: the sum so far is texture 0 and the new sub-frame is texture 1.
  TCustomTexture* const Tex[] = {MotionPrev, MotionAccum};
  const TFloatRect R[] = {SizeToFloatRect(MotionPrev->Size), SizeToFloatRect(MotionAccum->Size)};
  Screen->DrawColoredQuad(Tex, 2, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, R, CLA_WHITE, CLA_WHITE,
                          CLA_WHITE, CLA_WHITE);
  SetShader(nullptr);
  // Uncovers MotionAccum again as the render target, ready for the next sub-frame.
  PopTarget();
  AccumTargets->ReturnTarget(MotionPrev);
  MotionPrev = N;
  // The next sub-frame draws under the state the pass began with.
  Screen->SetScreenState(MotionSavedState);
}

void T3DDrawer::EndMotionBlur() {
  if (!MotionAccum) return;
  if (MotionAccum->Texture) PopTarget();
  // Without a finished step there is no sum, so the sub-frame target itself is shown. Handing it
  // over to MotionPrev means it is returned to the pool once, at the end.
  if (!MotionPrev)
    MotionPrev = MotionAccum;
  else
    AccumTargets->ReturnTarget(MotionAccum);
  MotionAccum = nullptr;
  SetIdentityState({float(MotionSavedState.ViewRect.Left), float(MotionSavedState.ViewRect.Top)});
  DrawWhole(Screen, MotionPrev);
  AccumTargets->ReturnTarget(std::exchange(MotionPrev, nullptr));
}

// Projects through the camera in scene units, then scales to pixels and adds the scene's corner.
// With a scene 960 units wide shown over 1920 pixels, a projected X of 100 lands 200 pixels right
// of SceneRect.Left.
TFloatPoint T3DDrawer::ProjectPoint(const T3DPoint& P) const {
  const TFloatPoint Q = Dev_ProjectPoint(P, Camera, DEPTHCOEFF);
  const double SX = CurState.SceneRect.GetW() / double(CurState.SceneSize.cx);
  const double SY = CurState.SceneRect.GetH() / double(CurState.SceneSize.cy);
  return {float(Q.X * SX + CurState.SceneRect.Left), float(Q.Y * SY + CurState.SceneRect.Top)};
}

void T3DDrawer::UpdateBlurAroundBox(const T3DPoint& P, const TFloatPoint& Origin, const T3DVector& XAxis,
                                    const T3DVector& YAxis, const TFloatRect& Rect) {
  auto At = [&](float X, float Y) {
    const float DX = X - Origin.X, DY = Y - Origin.Y;
    return T3DPoint{P.X + XAxis.X * DX + YAxis.X * DY, P.Y + XAxis.Y * DX + YAxis.Y * DY,
                    P.Z + XAxis.Z * DX + YAxis.Z * DY};
  };
  // The order of the corners does not matter here, as only their extents are used.
  UpdateBlurAroundBox2(At(Rect.Left, Rect.Bottom), At(Rect.Left, Rect.Top), At(Rect.Right, Rect.Bottom),
                       At(Rect.Right, Rect.Top));
}

// Grows the blur rectangle of every item in BlurItems, and of the open frame pass, to cover a box.
// Boxes must be reported while the item is drawn, before its filter reads the rectangle.
void T3DDrawer::UpdateBlurAroundBox2(const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3, const T3DPoint& P4) {
  if (BlurItems->GetCount() == 0 && !BlurTarget) return;
  const T3DPoint P[4] = {P1, P2, P3, P4};
  TFloatPoint Q[4];
  const double Zc = Camera.Z;
  double Zm = 0;
  for (const T3DPoint& X : P) Zm = std::min(Zm, double(X.Z));
  // F tells how far the nearest corner has come from the plane Z = 0 towards the eye, whose Z is
  // negative. With the camera at -1000 and a corner at -250 it is 0.25; a box at or behind the
  // plane gives 0, and one reaching the eye gives 1.
  const double F = std::max(Zc, Zm) / Zc;
  for (int I = 0; I < 4; ++I) {
    Q[I] = ProjectPoint(P[I]);
    // A corner level with or behind the eye has no usable projection, so it is pinned to the
    // buffer edge on its side of the camera.
    if (P[I].Z <= Zc) {
      Q[I].X = float(P[I].X <= Camera.X ? BufRect.Left : BufRect.Right);
      Q[I].Y = float(P[I].Y <= Camera.Y ? BufRect.Top : BufRect.Bottom);
    }
  }
  float MinX = Q[0].X, MaxX = Q[0].X, MinY = Q[0].Y, MaxY = Q[0].Y;
  for (const TFloatPoint& X : Q) {
    MinX = std::min(MinX, X.X), MaxX = std::max(MaxX, X.X);
    MinY = std::min(MinY, X.Y), MaxY = std::max(MaxY, X.Y);
  }
  auto Widen = [&](TRect& R) {
    // Low sides are cut down and high sides rounded up, so partly covered pixels count: 10.7..20.2
    // becomes 10..21.
    R.Left = std::max(0, std::min(R.Left, int32_t(std::trunc(PixelRange(MinX)))));
    R.Right = std::min(BufRect.Right, std::max(R.Right, int32_t(std::ceil(PixelRange(MaxX)))));
    R.Top = std::max(0, std::min(R.Top, int32_t(std::trunc(PixelRange(MinY)))));
    R.Bottom = std::min(BufRect.Bottom, std::max(R.Bottom, int32_t(std::ceil(PixelRange(MaxY)))));
    // Moves each side towards the buffer's edge by the share F. In a buffer 1000 wide with F 0.25,
    // 100..200 becomes 75..400; F 0 changes nothing and F 1 gives the whole buffer. The gathered
    // rectangle is what moves, so each near box extends it again.
    R.Left = PassRoundEven((1 - F) * R.Left);
    R.Top = PassRoundEven((1 - F) * R.Top);
    R.Right += PassRoundEven((BufRect.Right - R.Right) * F);
    R.Bottom += PassRoundEven((BufRect.Bottom - R.Bottom) * F);
  };
  for (int32_t I = 0; I < BlurItems->GetCount(); ++I) Widen(static_cast<TDrawItem*>(BlurItems->GetItems(I))->BlurRect);
  if (BlurTarget) Widen(BlurBounds);
}
