/*
 * Runs a show engine inside a panel and steers it between drawn and hidden playback. Init makes
 * the engine on first use, and OpenEx hands it an accessor and an INI. An animator frame goes
 * through DoTimeDraw and RepaintNow into DoPaint3D, where the engine draws. While the panel is
 * hidden and not paused, CheckInvisiblePlay advances the engine instead and asks for the next
 * pulse. FPaused, FInTimeDraw and FPreloadPending are the state these paths share.
 */
#include "slideshow/viewer/FrameShowViewer.h"

#include <utility>

#include "ini/IniFile.h"
#include "platform/formservices/FormServices.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/KivDrawController.h"
#include "slideshow/player/KivEngine.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameForm.h"
#include "toolkit/core/FrameInput.h"

namespace {

// The mouse store's action codes.
uint8_t StoreAction(TMouseAction A) {
  switch (A) {
    case mDown:
      return 1;
    case mUp:
      return 2;
    default:
      return 0;
  }
}

TFColor OpaqueOf(const TFColorA& C) { return {C.B, C.G, C.R}; }

}  // namespace

TFColorA GetDefHiderColor(TControlStyles* Styles) {
  if (!Styles) return {0, 0, 0, 255};
  if (Styles->GetDark()) return Styles->DefFone;
  return MixFColorsExA({0, 0, 0, 255}, Styles->DefFone, 235);
}

TFrameShowViewer* AllocShowViewer(TFrameControl* Parent) { return new TFrameShowViewer(Parent); }

// The engine is not made here but in Init; until then setters such as SetHiderColor only store
// their value.
TFrameShowViewer::TFrameShowViewer(TFrameControl* AParent, TPlayAnimator::TTimeFunc TimeFunc)
    : TFrame3DPanel(AParent) {
  auto* Device = Frame ? dynamic_cast<TFormDevice*>(Frame->Device) : nullptr;
  if (Device && Device->Form) {
    FExtraDraw = new TExtraDrawCallback(Device->Form);
    FExtraDraw->OnDraw = MakeMethod<&TFrameShowViewer::OnExpandClip>(this);
  }
  FHiderColor = OpaqueOf(GetDefHiderColor(GetControlStyles()));
  FAnimator = new TPlayAnimator(FormServices, std::move(TimeFunc));
  FAnimator->OnTimeDraw = [this](double Time, bool Paused) { DoTimeDraw(Time, Paused); };
  SetTrackGlobalMove(true);
}

// The animator is paused before the engine goes, and its callback, which captures this, is cleared
// before it is freed. The base class comes last because the panel's own members must be gone by
// then.
void TFrameShowViewer::Dispose() {
  TRefObject::Free(std::exchange(FExtraDraw, nullptr));
  if (FAnimator) FAnimator->SetPaused(true);
  if (FEngine) FEngine->Free();
  FEngine = nullptr;
  if (FAnimator) FAnimator->OnTimeDraw = nullptr;
  TRefObject::Free(std::exchange(FAnimator, nullptr));
  TFrame3DPanel::Dispose();
}

// Later calls return at once. The callbacks, the stored colour and the draw rectangle are set
// before OnInit, so the host gets an engine that is already wired up.
void TFrameShowViewer::Init() {
  if (FEngine) return;
  FEngine = new TKivEngine(GetScreen(), true, true);
  FEngine->OnRefresh = [this](TRefObject* Sender) { DoRefresh3D(Sender); };
  FEngine->OnFirstDraw = MakeMethod<&TFrameShowViewer::DoFirstDraw>(this);
  FEngine->OnChangePos = MakeMethod<&TFrameShowViewer::DoChangePos>(this);
  FEngine->OnEvent = MakeMethod<&TFrameShowViewer::DoEngineEvent>(this);
  FEngine->HiderOverride = true;
  FEngine->FixedRandomEffects = FFixedEffRnd;
  SetHiderColor(FHiderColor);
  Realign();
  if (OnInit) OnInit(this);
}

void TFrameShowViewer::Open(TFileAccessor* Accessor, TIniFile* Ini, int32_t Position) {
  OpenEx(Accessor, Ini, false, true, Position);
}

void TFrameShowViewer::OpenEx(TFileAccessor* Accessor, TIniFile* Ini, bool UseIniAsIs, bool UpdateSource,
                              int32_t Position) {
  Init();
  TFileAccessor* A = nullptr;
  // The shared real-file accessor is not duplicated: a new one is made and only its source's
  // LoadFilter is carried over. A null Accessor also gets a new real-file accessor, without that
  // filter.
  if (Accessor && Accessor == RealFileAccessor) {
    A = AllocRealFileAccessor();
    if (A->GetSource() && RealFileAccessor->GetSource())
      A->GetSource()->LoadFilter = RealFileAccessor->GetSource()->LoadFilter;
  } else if (Accessor) {
    A = Accessor->Duplicate();
  } else {
    A = AllocRealFileAccessor();
  }
  TIniFile* I = Ini;
  if (!UseIniAsIs) {
    I = new TIniFile;
    I->Assign(Ini);
  }
  // Must come before the engine opens the INI. Host changes land in the private copy, or in the
  // caller's own object when UseIniAsIs is set.
  if (UpdateSource) DoSourceUpdate(I);
  FEngine->Open(A, I, true, true, Position);
}

// The engine seeks before the pause state changes, so a resume starts from the new position. If
// Pause equals the current state, SetPause does nothing and no refresh comes from here.
void TFrameShowViewer::SetPosition(int32_t Position, bool Pause) {
  if (FEngine) FEngine->SetPosition(Position);
  SetPause(Pause);
}

void TFrameShowViewer::SetPositionNPC(int32_t Position) { SetPosition(Position, FPaused); }

void TFrameShowViewer::SetPause(bool Value) {
  if (!FEngine || Value == FPaused) return;
  // Set before CheckInvisiblePlay below, which returns early while FPaused is true and would not
  // start a hidden show.
  FPaused = Value;
  FEngine->SetPaused(Value);
  FAnimator->SetPaused(Value);
  if (Value)
    FEngine->InvisiblePlay();
  else
    CheckInvisiblePlay();
  Refresh();
}

void TFrameShowViewer::SetHiderColor(const TFColor& Color) {
  FHiderColor = Color;
  if (FEngine) FEngine->HiderColor = Color;
}

void TFrameShowViewer::SetUnsharpAmount(float Value) {
  FUnsharpAmount = Value;
  if (!FEngine) return;
  FEngine->UnsharpAmount = Value;
  FEngine->UnsharpMode = 2;
  Refresh();
}

void TFrameShowViewer::SetFixedEffRnd(bool Value) {
  if (Value == FFixedEffRnd) return;
  FFixedEffRnd = Value;
  if (FEngine) FEngine->FixedRandomEffects = Value;
}

void TFrameShowViewer::DoSourceUpdate(TIniFile* Ini) {
  if (OnSourceUpdate) OnSourceUpdate(this, Ini);
}

void TFrameShowViewer::RepaintNow() {
  Refresh();
  if (FormServices) FormServices->Update();
}

// FInTimeDraw is true only during the repaint, so DoPaint3D can tell an animator frame from
// another paint. It is reset on an exception too; otherwise later window paints would pass for
// animator frames.
void TFrameShowViewer::DoTimeDraw(double, bool) {
  FInTimeDraw = true;
  try {
    RepaintNow();
  } catch (...) {
    FInTimeDraw = false;
    throw;
  }
  FInTimeDraw = false;
}

// The base call must come first: it sets the screen state to the panel's rectangle, which the
// engine then draws with. DirectUpdate gets false for an animator frame and true for other paints.
void TFrameShowViewer::DoPaint3D(T3DScreen* Screen, const TRect& R, const TRect& Clip) {
  TFrame3DPanel::DoPaint3D(Screen, R, Clip);
  if (FEngine) FEngine->DirectUpdate(!FInTimeDraw);
}

void TFrameShowViewer::DoRefresh3D(TRefObject*) {
  if (GetVisible())
    RepaintNow();
  else if (FEngine)
    FEngine->InvisiblePlay();
}

// DoAnimate calls this again, so the pulse requested here keeps hidden playback going until the
// panel is shown or paused.
void TFrameShowViewer::CheckInvisiblePlay() {
  if (GetVisible() || FPaused) return;
  PulseAnimate();
  if (FEngine) FEngine->InvisiblePlay();
}

void TFrameShowViewer::DoVisibleChange() {
  TFrame3DPanel::DoVisibleChange();
  CheckInvisiblePlay();
}

void TFrameShowViewer::DoAnimate() {
  TFrame3DPanel::DoAnimate();
  CheckInvisiblePlay();
  if (FPreloadPending) CheckPreloaded(true);
}

// Polls while paused: if the preload is not ready, the flag is set again and another pulse
// requested, and DoAnimate comes back with Repaint true. The refresh happens once the preload is
// ready.
void TFrameShowViewer::CheckPreloaded(bool Repaint) {
  FPreloadPending = false;
  if (!FPaused || !FEngine) return;
  if (!FEngine->ReadyPreload()) {
    FPreloadPending = true;
    PulseAnimate();
  } else if (Repaint) {
    Refresh();
  }
}

void TFrameShowViewer::DoChangePos(TCustomKivEngine*, int32_t Position, int32_t Length, bool Ended) {
  // Stored before OnChangePos, so the host can already read the new length through GetShowLength.
  FLength = Length;
  if (OnChangePos) OnChangePos(this, Position, Length, Ended);
  if (FEngine && FEngine->GetPaused()) CheckPreloaded(false);
}

void TFrameShowViewer::DoFirstDraw(TCustomKivEngine*) {}

void TFrameShowViewer::DoEngineEvent(TCustomKivEngine*, TKivEventData* Data) {
  if (OnKivEvent) OnKivEvent(this, Data);
}

void TFrameShowViewer::Realign() {
  if (FEngine && FEngine->GetController()) FEngine->GetController()->SetDrawRect(GetWindowRect());
}

void TFrameShowViewer::DoGlobalMove() { Realign(); }

void TFrameShowViewer::DoAfterSetSize() {
  TFrame3DPanel::DoAfterSetSize();
  Realign();
}

// With the draw rectangle {100, 100, 500, 400}, a Clip of {0, 0, 200, 200} grows to {0, 0, 500,
// 400}. A Clip that misses the rectangle or already covers it is left alone, so a second call on
// the widened Clip returns false.
bool TFrameShowViewer::DoExpandClip(TRect& Clip) {
  if (!FEngine) return false;
  const TRect D = FEngine->GetController()->GetDrawRect();
  TRect I;
  if (!IntersectRect(I, D, Clip) || I == D) return false;
  TRect U;
  if (IsRectEmpty(Clip))
    U = D;
  else if (IsRectEmpty(D))
    U = Clip;
  else
    U = {std::min(Clip.Left, D.Left), std::min(Clip.Top, D.Top), std::max(Clip.Right, D.Right),
         std::max(Clip.Bottom, D.Bottom)};
  Clip = U;
  return true;
}

void TFrameShowViewer::OnExpandClip(TRect* Clip, bool* Result) { *Result = DoExpandClip(*Clip); }

int32_t TFrameShowViewer::DoMouseHitTest(TMouseData* M) { return HitTest(M->Pos.X, M->Pos.Y); }

// The base class sees the event first, including its click handling. Only moves, presses and
// releases go on to the engine, so the code 0 from StoreAction means a move here.
void TFrameShowViewer::DoMouse(TMouseData* Data) {
  TFrame3DPanel::DoMouse(Data);
  if (!FEngine || (Data->Action != mMove && Data->Action != mDown && Data->Action != mUp)) return;
  TMouseStore S;
  S.Action = StoreAction(Data->Action);
  S.X = Data->Pos.X;
  S.Y = Data->Pos.Y;
  S.Shift = Data->Shift.Bits;
  S.Button = uint8_t(Data->Button);
  FEngine->PerformMouse(S, DEFACTION);
}
