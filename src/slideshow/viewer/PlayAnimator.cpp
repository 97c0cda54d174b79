/*
 * Keeps a playback time moving and asks for a drawing at each step. Un-pausing either posts an
 * application event, whose handler OnEvent runs Loop until it breaks off, or enables the timer
 * that calls DoTimerCallback. Both routes end in Refresh, which hands FTime to OnTimeDraw.
 * FRunning records that a loop or timer is already under way, so pausing and un-pausing inside a
 * callback does not start a second one.
 */
#include "slideshow/viewer/PlayAnimator.h"

#include <cmath>

#include "base/Application.h"
#include "base/Clock.h"
#include "base/Threads.h"
#include "platform/forms/Screen.h"
#include "platform/formservices/FormServices.h"

bool DefTimerMode = false;

namespace {

// The form services' event when they go.
constexpr int32_t ServicesGoingEvent = 0;

}  // namespace

int32_t AnimatorFrameInterval(int32_t RefreshRate) {
  // 60 Hz gives 15, 75 Hz gives 13 - 1 = 12, 144 Hz gives 6 - 1 = 5, and 1000 Hz gives 0, which is
  // raised to 1. The constructor passes 0 when there is no screen and so gets 15.
  if (RefreshRate < 61) return 15;
  const int32_t I = 1000 / RefreshRate - 1;
  return I < 2 ? 1 : I;
}

double TPlayAnimator::DefTimeFunc() { return double(TimeGetTimeEx()); }

TPlayAnimator::TPlayAnimator(TFormServices* AFormServices, TTimeFunc ATimeFunc)
    : FFormServices(AFormServices), FTimeFunc(std::move(ATimeFunc)) {
  if (FFormServices && FFormServices->Events) FFormServices->Events->Add(ServicesGoingEvent, this);
  if (!FTimeFunc) FTimeFunc = &TPlayAnimator::DefTimeFunc;
  if (App) {
    FEventID = App->RegiterEventID();
    App->RegisterEvent(FEventID, MakeMethod<&TPlayAnimator::OnEvent>(this));
  }
  TScreen* S = Screen();
  FInterval = AnimatorFrameInterval(S ? S->GetVRate() : 0);
  FTimer.SetInterval(FInterval);
  FTimer.SetOnTimer(MakeMethod<&TPlayAnimator::DoTimerCallback>(this));
  FTimerMode = DefTimerMode;
}

void TPlayAnimator::Dispose() {
  FTimer.Free();
  if (FFormServices && FFormServices->Events) FFormServices->Events->RemoveAll(this);
  FFormServices = nullptr;
  if (App && FEventID) {
    App->UnRegisterEvent(FEventID, MakeMethod<&TPlayAnimator::OnEvent>(this));
    App->ReleaseEventID(FEventID);
  }
  TEventHandler::Dispose();
}

void TPlayAnimator::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == ServicesGoingEvent && FFormServices && Sender == FFormServices) {
    FFormServices = nullptr;
    FClosed = true;
  }
  TEventHandler::EventProc(Sender, EventID, Data);
}

void TPlayAnimator::SetPaused(bool Value) {
  if (Value == FPaused) return;
  FPaused = Value;
  if (!FPaused && !FRunning) {
    if (FTimerMode) {
      FTimer.SetEnabled(true);
    } else if (App) {
      App->Post(FEventID, new TSilentData);
    }
    FRunning = true;
  }
  if (OnPauseChange) OnPauseChange(this);
}

void TPlayAnimator::OnEvent(TRefObject*, uint32_t ID, TRefObject*) {
  if (ID != FEventID) return;
  // Drawing and message handling inside Loop may drop the last other reference; this one keeps the
  // object alive until FRunning is written.
  TRef<TPlayAnimator> Hold = TRef<TPlayAnimator>::Share(this);
  if (FFormServices && FFormServices->IsModalLock())
    SetPaused(true);
  else
    Loop();
  FRunning = false;
}

void TPlayAnimator::Loop() {
  double Offset = 0;
  FResync = true;
  if (FPaused) return;
  for (;;) {
    const double Now = FTimeFunc();
    if (FResync) {
      // With FTime at 2000 and the clock at 50000 the offset is -48000, so a later clock of 50016
      // gives 2016.
      Offset = FTime - Now;
      FResync = false;
    } else {
      FTime = Now + Offset;
    }
    Refresh();
    if (App) App->ProcessMessages();
    if (FClosed || FPaused) break;
    if (!FResync) {
      const int32_t Elapsed = int32_t(std::nearbyint(FTimeFunc() - Now));
      if (Elapsed >= FInterval) {
        // An interval of 15 gives 45, which is raised to 50.
        int32_t Limit = 3 * FInterval;
        if (Limit < 51) Limit = 50;
        if (Elapsed >= Limit) FResync = true;
      } else {
        Sleep(0);
      }
    }
    if (!App || App->GetTerminated()) break;
  }
}

void TPlayAnimator::DoTimerCallback(TTimerEvent*) {
  if (FPaused) {
    FTimer.SetEnabled(false);
    FRunning = false;
    return;
  }
  const double Now = FTimeFunc();
  if (FResync)
    FResync = false;
  else
    FTime = Now;
  Refresh();
}

void TPlayAnimator::Refresh() {
  if (!OnTimeDraw) return;
  try {
    OnTimeDraw(FTime, FPaused);
  } catch (...) {
    // The next frame tries again.
  }
}

void TPlayAnimator::SetTime(double T) {
  if (T < 0) T = 0;
  if (T == FTime) return;
  const bool Playing = !FPaused;
  // A loop already running outlives this short pause, because the pause is lifted before the loop
  // tests FPaused again. FResync then makes it take a new offset from T.
  if (Playing) SetPaused(true);
  FTime = T;
  FResync = true;
  if (Playing) SetPaused(false);
  if (OnSetTime) OnSetTime(this);
}
