/*
 * Holds the parts of slide transitions that work without a transitions library: phase keeping for
 * the filters, the default executor and the ownership rules of the per-slide filter record. The
 * executor borrows cells from a pool, renders a slide into the first one through a callback and
 * returns them when the transition has drawn. Two function pointers, GetFilterHook and
 * AllocD3DEffecter, are where a library plugs in its own filters and executor.
 */
#include "gpu/compositor/TransitionFilters.h"

#include <cmath>
#include <utility>

#include "gpu/Screen3D.h"
#include "gpu/textures/RenderTargetPool.h"

void TDrawFilter::Init(const TRect& R, float AMaxPhase, float ASoftWidth) {
  Rect = R;
  // A length of 0 also makes InvMaxPhase 0, and the compositor then treats the transition as
  // finished from the start.
  MaxPhase = std::isfinite(AMaxPhase) ? AMaxPhase : 0;
  // The reciprocal only where it is representable.
  InvMaxPhase = std::abs(double(MaxPhase)) <= 2.9411764705882355E-39 ? 0 : 1 / double(MaxPhase);
  // A negative band would turn the front inside out.
  SoftWidth = std::isfinite(ASoftWidth) && ASoftWidth > 0 ? ASoftWidth : 0;
  PhaseOffs = 0;
  // Until the compositor places the filter, it draws where it was made for.
  PlaceRect = R;
}

void TDrawFilter::SetPhaseOffs(float Value) {
  PhaseOffs = Value;
  if (PhaseOffs < 0)
    PhaseOffs = 0;
  else if (PhaseOffs > MaxPhase)
    PhaseOffs = MaxPhase;
}

// Directions outside 1..4 stay as they are; only the phase is mirrored.
void TPushFilter::RevDirOffs() {
  PhaseOffs = MaxPhase - PhaseOffs;
  switch (Direction) {
    case 1: Direction = 2; break;
    case 2: Direction = 1; break;
    case 3: Direction = 4; break;
    case 4: Direction = 3; break;
    default: break;
  }
}

TGetFilterFunc GetFilterHook = nullptr;

TDrawFilter* GetFilter(const TRect& Rect, TRefObject* Effect, double D1, double D2, TRefObject* Obj) {
  if (!Effect || !GetFilterHook) return nullptr;
  return GetFilterHook(Rect, Effect, D1, D2, Obj);
}

TCustomD3DEffecter::TCustomD3DEffecter(T3DScreen* AScreen, TRenderTargetManager* APool)
    : Screen(AScreen), Pool(APool) {}

void TCustomD3DEffecter::InitCells(bool Two) {
  // Cells already held are kept, so repeated calls within one frame borrow nothing twice.
  for (int32_t I = 0; I < (Two ? 2 : 1); ++I)
    if (!Cells[I]) Cells[I] = Pool->GetTarget(Screen);
}

void TCustomD3DEffecter::ClearCells() {
  // The slot is emptied as the cell is handed back, so a second call does nothing.
  for (TRenderTargetTexture*& C : Cells)
    if (C) Pool->ReturnTarget(std::exchange(C, nullptr));
}

TEffController* TCustomD3DEffecter::GetEffectController(const TOnDrawScreen& Callback, bool /*Expand*/) {
  TRect R{std::max(Rect.Left, Viewport.Left), std::max(Rect.Top, Viewport.Top), std::min(Rect.Right, Viewport.Right),
          std::min(Rect.Bottom, Viewport.Bottom)};
  // Rectangles that do not meet, such as 0..100 and 150..300, would give a negative width; they
  // become an empty rectangle at 0.
  if (R.Right <= R.Left || R.Bottom <= R.Top) R = TRect{0, 0, 0, 0};
  InitCells(false);
  T3DTexture* T = Cells[0]->GetTexture();
  if (!T) return nullptr;
  Screen->SetRenderTarget(T, 0, 0, false);
  Screen->Clear(CLA_BLACK, false);
  try {
    Callback(R);
  } catch (...) {
    // The cell is unbound on a throw as well, so later drawing does not land in it.
    Screen->SetRenderTarget(nullptr, 0, 0, false);
    throw;
  }
  Screen->SetRenderTarget(nullptr, 0, 0, false);
  // The tile controller comes with the transitions library.
  return nullptr;
}

void TCustomD3DEffecter::Dispose() {
  ClearCells();
  TRefObject::Dispose();
}

static TCustomD3DEffecter* AllocDefaultEffecter(T3DScreen* Screen, TRenderTargetManager* Pool) {
  return new TCustomD3DEffecter(Screen, Pool);
}

TAllocEffecterFunc AllocD3DEffecter = AllocDefaultEffecter;

void TKivFilter::SetEffect(TRefObject* AEffect) { TRefObject::Free(std::exchange(Effect, AEffect)); }

void TKivFilter::SetDrawFilter(TDrawFilter* AFilter) { TRefObject::Free(std::exchange(DrawFilter, AFilter)); }

void TKivFilter::Dispose() {
  // The draw filter goes first, as it was made from Effect.
  TRefObject::Free(std::exchange(DrawFilter, nullptr));
  TRefObject::Free(std::exchange(Effect, nullptr));
  TRefObject::Dispose();
}
