/*
 * Plays one slide show at a time against the clock of its music player. Asynchronous opens and
 * seeks become TOpenParams requests, which ProcessAsyncOpen applies and which end in MoveTo,
 * placing the show while it stands still. For each frame, under the draw lock, DoDraw takes the
 * controller's state, decides whether the show may run, switches it through SetActive, moves the
 * loader's show time to the clock and draws the held slide set. The loader owns the source and
 * supplies that set through OnPreload and OnReceiveSlides. Replaced loaders and players are handed
 * to the kill thread.
 */
#include "slideshow/player/KivEngine.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/Clock.h"
#include "base/Threads.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "gpu/compositor/Drawer3D.h"
#include "graphics/geometry/FloatTypes.h"
#include "ini/IniFile.h"
#include "media/gpu/VideoFrameFactory3D.h"
#include "platform/forms/Screen.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/RootItem.h"
#include "slideshow/engine/SlideCache.h"
#include "slideshow/engine/SlideProducer.h"
#include "slideshow/engine/ThirdSlide.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/FrameInterpolator.h"
#include "slideshow/player/KivDrawController.h"
#include "slideshow/player/KivMusicPlayer.h"
#include "slideshow/player/KivSlideLoader.h"
#include "slideshow/player/NavThirdSlide.h"
#include "slideshow/scene/KivObject.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

// Lies so far from real show times that the first frame after MoveTo reports its position, however
// short the jump was.
constexpr int32_t NoReportedPosition = -2147483647;
constexpr int32_t EngineLookAhead = 3;
constexpr uint32_t KillWait = 1000;
constexpr double ReportStep = 20.0;

// A NaN on either side counts as different.
bool TimesDiffer(double A, double B) { return std::isnan(A) || std::isnan(B) || A != B; }

String BoolText(bool B) { return B ? u"True" : u"False"; }

// Hands a music player to the kill thread: a running thread is not ended by
// its release, so the kill thread stops it first.
class TMusicPlayerKill : public TRefObject {
public:
  explicit TMusicPlayerKill(TKivMusicPlayer* P) : FPlayer(P) {}

protected:
  void Dispose() override {
    if (FPlayer) {
      FPlayer->Stop();
      FPlayer->Free();
      FPlayer = nullptr;
    }
    TRefObject::Dispose();
  }

private:
  TKivMusicPlayer* FPlayer;
};

}  // namespace

// ProcessAsyncOpen moves Accessor and Ini out before it calls Open, so they are still here only in
// a request that was replaced or never applied.
void TOpenParams::Dispose() {
  TRefObject::Free(std::exchange(Accessor, nullptr));
  TRefObject::Free(std::exchange(Ini, nullptr));
  TRefObject::Dispose();
}

// ---- Life -----------------------------------------------------------------------------

TKivEngine::TKivEngine(T3DScreen* Screen, bool Paused, bool Navigation)
    : TCustomKivEngine(App), FPaused(Paused), FNavigation(Navigation) {
  FSlides = new TSlidesCache(nullptr);
  FDrawLock = new TSafeCriticalSection();
  FSmoother = new TFrameInterpolator();
  FController = new TKivDrawController(Screen);
  FRootItem = new TRootItem(true);
  FFactory = Screen ? new TVideoFrameFactory3D(Screen, true) : nullptr;
  FKill = new TKillThread(KillWait);
}

void TKivEngine::Dispose() {
  // A failing Stop must not keep the rest from being released. Stop hands the loader and the music
  // player to the kill thread, so that thread is ended after it, and the controller, the draw lock
  // and the slide list go later still.
  try {
    Stop();
  } catch (...) {
  }
  // StopLoaderWait returns at once when there is no loader, so the items are freed here as well.
  if (FSlides) FSlides->FreeItems();
  if (FKill) {
    FKill->Abort();
    FKill->WaitCloseActivity();
    TRefObject::Free(std::exchange(FKill, nullptr));
  }
  TRefObject::Free(std::exchange(FPending, nullptr));
  TCustomKivEngine::Dispose();
  TRefObject::Free(std::exchange(FFactory, nullptr));
  TRefObject::Free(std::exchange(FRootItem, nullptr));
  TRefObject::Free(std::exchange(FController, nullptr));
  TRefObject::Free(std::exchange(FSmoother, nullptr));
  TRefObject::Free(std::exchange(FDrawLock, nullptr));
  TRefObject::Free(std::exchange(FSlides, nullptr));
}

// Asks the system for a 1 ms timer, without which Sleep(1) in MainLoop can last much longer.
// Finalizer has to give back the same value.
void TKivEngine::Initializer() { TimeBeginPeriod(1); }

void TKivEngine::Finalizer() {
  TimeEndPeriod(1);
  TCustomKivEngine::Finalizer();
}

// Only idles: frames are made by whoever calls PerformDraw or InvisiblePlay.
void TKivEngine::MainLoop() { Sleep(1); }

void TKivEngine::Stop() {
  TCustomKivEngine::Stop();
  StopLoaderWait(true);
}

TVideoFrameFactory* TKivEngine::GetFactory() { return FFactory; }

double TKivEngine::GetShowLength() const { return FSource ? FSource->PassDuration : 0.0; }

// ---- Opening and seeking --------------------------------------------------------------

void TKivEngine::Open(TFileAccessor* Accessor, TIniFile* Ini, bool SourceOwnsAccessor, bool IniOwned,
                      double Position) {
  // The source is built to hold Ini itself, so a caller that keeps its own reference needs one
  // more taken here.
  if (!IniOwned) TRefObject::AddRef(Ini);
  auto* Source = new TKivSource(Accessor, Ini, true);
  Source->FixedRandom = FixedRandomEffects;
  Source->OwnsFileAccessor = SourceOwnsAccessor;
  // A start beyond the end is pulled back to it: 90000 in a show of 60000 opens at 60000.
  Position = std::min(Position, Source->PassDuration);
  OpenInt(Source, Position);
}

void TKivEngine::OpenAsync(TFileAccessor* Accessor, TIniFile* Ini, int32_t Position) {
  auto* R = new TOpenParams();
  R->OpenID = NextOpenID();
  R->Accessor = Accessor;
  R->Ini = Ini;
  R->Position = Position;
  SetOpenParams(R);
}

void TKivEngine::SetPosition(int32_t Position) {
  if (Position < 0) return;
  // Ini stays nil, which is how SetOpenParams and ProcessAsyncOpen tell a seek from an open.
  auto* R = new TOpenParams();
  R->OpenID = NextOpenID();
  R->Position = Position;
  SetOpenParams(R);
}

void TKivEngine::OpenInt(TKivSource* Source, double Position) {
  const uint32_t Start = TimeGetTime();
  if (UnsharpMode == 2) UnsharpMode = 0;
  FEndReported = false;
  Log->Num(u"Open from pos ", Position);
  // Another show never plays on in the clock and music of the one before,
  // paused or not.
  SetActive(false);
  // A paused show gives up its music player here; otherwise the player, already disabled, stays
  // until NewMusicPlayer replaces it further down.
  StopLoaderWait(FPaused);
  Log->Int(u"Open time: ", int64_t(TimeGetTime() - Start));
  FSource = Source;
  FCursor = 0;
  if (!FSource) return;

  const TRect R = FController->GetDrawRect();
  int32_t W = RectWidth(R), H = RectHeight(R), Mode;
  TIniFile* Ini = FSource->Ini;
  // Mode 0 reports the full screen's size. Otherwise the size comes from the settings, with the
  // draw rectangle's as default, and mode 1 needs both opt_scr_full 0 and opt_withoutborder off.
  // So 0, 800, 600 and a border give {800, 600, 1}, while opt_scr_full 2 gives mode 2 whatever the
  // border setting.
  const int32_t Full = Ini->ReadInteger(u"main", u"opt_scr_full", 1);
  if (Full == 1) {
    Mode = 0;
    if (TScreen* S = ::Screen()) {
      const TSize SS = S->GetScreenSize();
      W = SS.cx;
      H = SS.cy;
    }
  } else {
    W = Ini->ReadInteger(u"main", u"opt_scr_width", W);
    H = Ini->ReadInteger(u"main", u"opt_scr_height", H);
    Mode = Full == 0 && !Ini->ReadBool(u"main", u"opt_withoutborder", true) ? 1 : 2;
  }
  DoCallback(KivEventShowOpened, {W, H, Mode}, nullptr, false);
  // Comes before the loader is made, because OnPreload can prepare slides only once the compositor
  // exists.
  FController->Init();

  FLoader = new TKivSlideLoader(
      FSource, true, FController, EngineLookAhead, Position, {}, [this] { return GetFactory(); },
      [this](TSlideCache* C, TDrawContainer* D) { OnPreload(C, D); },
      [this](TSlidesCache* S) { OnReceiveSlides(S); });
  // The music always follows the new show (a player kept from the show
  // before would play that show's music).
  NewMusicPlayer();
  FLoader->Cover.store(false);
  const float MusicVolume = FMusic ? FMusic->GetVolume() : 0.0f;

  TColorProfile* Profile = nullptr;
  if (TSlideProducer* P = FLoader->GetProducer(); P && P->Host) Profile = P->Host->GetColorProfile();
  FOverlay = LoadThirdSlide(
      FSource->FileAccessor, Ini, {RectWidth(R), RectHeight(R)}, [this](TRefObject*) { return OnIsPlaying(); },
      false, [this](TRefObject* S, double P) { OnNavBarPosChange(S, P); },
      [this](TRefObject* S, double V) { OnSetVolume(S, V); }, [this](TRefObject* S) { OnNavBarPauseChange(S); },
      !FNavigation, FRootItem, Profile, std::nearbyint(GetShowLength()), MusicVolume);

  // Playing or not, the new show starts at Position with its own stop.
  MoveTo(Position);
}

void TKivEngine::NewMusicPlayer() {
  if (FMusic) {
    FMusic->SetEnabled(false);
    FKill->Add(new TMusicPlayerKill(std::exchange(FMusic, nullptr)));
  }
  // The player gets its own reference to the source, since the loader that owns the source may go
  // first. It is started at once but held disabled until SetActive(true).
  TRefObject::AddRef(FSource);
  FMusic = new TKivMusicPlayer(FSource, true);
  FMusic->Start();
  FMusic->SetEnabled(false);
}

void TKivEngine::MoveTo(double Position) {
  // The show must be inactive here: while it is active, FBaseTime is an offset against the music
  // clock and not a show time (see SetActive).
  FBaseTime = Position;
  if (FLoader) FLoader->SetShowTime(Position);
  FLastReported = NoReportedPosition;
  FStop.RunTime = -1.0;
  GetNextRunApp(Position - 0.5);
  GetNextBarrier(Position);
  FHeldAtStop = false;
}

void TKivEngine::StopLoaderWait(bool KillMusic) {
  // Without a loader nothing is touched, not even the music player. Otherwise the slide set,
  // FSource and the overlay go together with the loader, so OpenInt sets FSource only after this
  // call.
  if (!FLoader) return;
  FSlides->FreeItems();
  FLoader->Abort();
  if (KillMusic && FMusic) {
    FMusic->SetEnabled(false);
    FKill->Add(new TMusicPlayerKill(std::exchange(FMusic, nullptr)));
  }
  FKill->AddWait(std::exchange(FLoader, nullptr));
  FSource = nullptr;  // the loader owned it
  TRefObject::Free(std::exchange(FOverlay, nullptr));
}

void TKivEngine::SetOpenParams(TOpenParams* Request) {
  // The pause wish belongs to the engine, not to the request, so it is carried over from the
  // pending request or, without one, from the current state.
  const bool P = FPending ? FPending->Paused : FPaused;
  if (Request->Ini) {
    Log->Str(u"TKivEngine: OpenShow Async");
    TRefObject::Free(std::exchange(FPending, Request));
  } else {
    Log->Str(u"TKivEngine: SetPosition Async");
    // A seek never discards a waiting open, it only moves its start: an open at 0 followed by a
    // seek to 5000 opens the same show at 5000 under the seek's number.
    if (FPending) {
      FPending->OpenID = Request->OpenID;
      FPending->Position = Request->Position;
      Request->Free();
    } else {
      FPending = Request;
    }
  }
  FPending->Paused = P;
  Log->Str(u"TKivEngine: Current Pause Status: " + BoolText(FPaused));
  Log->Str(u"TKivEngine: Async Pause Status: " + BoolText(P));
  ProcessAsyncOpen();
  DoRefresh(this);
}

void TKivEngine::ProcessAsyncOpen() {
  if (!FPending) return;
  // FPending is emptied before the work starts, so a request that arrives while Open runs becomes
  // a new one and this one is not applied twice.
  TRef<TOpenParams> R = TRef<TOpenParams>::Adopt(std::exchange(FPending, nullptr));
  Log->Str(u"TKivEngine: Begin ProcessAsyncOpen");
  if (R->Ini) {
    Log->Str(u"TKivEngine: Process AsyncEvent Open");
    Open(std::exchange(R->Accessor, nullptr), std::exchange(R->Ini, nullptr), true, true, R->Position);
  } else {
    Log->Str(u"TKivEngine: Process AsyncEvent SetPosition");
    // Has to precede MoveTo: stopping an active show writes the loader's time into FBaseTime and
    // would overwrite the new position.
    SetActive(false);
    MoveTo(R->Position);
  }
  // Set only after the move, so position events carrying this number speak of the new position and
  // not of the one before.
  FCurOpenID = R->OpenID;
  Log->Str(u"TKivEngine: Process AsyncEvent Curren Pause Status: " + BoolText(FPaused));
  FPaused = R->Paused;
  Log->Str(u"TKivEngine: Process AsyncEvent New Pause Status: " + BoolText(FPaused));
}

void TKivEngine::SetPaused(bool Value) {
  // A show resumed at its end says its end again: a viewer that pauses
  // there goes back to paused instead of playing nothing.
  if (!Value) FEndReported = false;
  if (FPending) {
    FPending->Paused = Value;
    Log->Str(u"TKivEngine: SetPauseEvent Async: " + BoolText(Value));
  } else {
    Log->Str(u"TKivEngine: Before Pause Status: " + BoolText(FPaused));
    FPaused = Value;
    Log->Str(u"TKivEngine: SetPauseEvent Direct: " + BoolText(Value));
  }
}

// The per-slide scan of stops and programs is off: the show stops only at its
// end, and no program is ever named (a show's programs are never started).
void TKivEngine::GetNextBarrier(double) {
  // A show of 10 slides lasting 60000 stops at slide 9 and time 60000; a repeating one gets
  // far-off limits instead. StopTime later becomes the music player's barrier.
  FStop.StopActive = false;
  FStop.RepeatLength = 0;
  const bool Stops = FSource && FSource->RepMode != TRepMode::rm_Repeat;
  FStop.StopSlide = Stops ? FSource->SlidesCount - 1 : 0x7FFFFFFE;
  FStop.StopTime = Stops ? FSource->PassDuration : KivMaxSingle;
}

void TKivEngine::GetNextRunApp(double) {
  FStop.RunSlide = 0x7FFFFFFE;
  FStop.RunTime = KivMaxSingle;
  FStop.RunApp.clear();
}

// ---- Clock and activation -------------------------------------------------------------

double TKivEngine::GetActualTime() {
  // While active, each call feeds the smoother one reading. DoDraw therefore calls this once and
  // passes the value on; another call in the same frame would put a step near zero into the
  // average.
  if (FActive && FMusic) return FSmoother->Pulse(FMusic->GetCurTime() - FBaseTime);
  return FBaseTime;
}

void TKivEngine::PreloadItemEx(TDrawContainer* C, double ShowTime) {
  T3DDrawer* D = FController->GetDrawer();
  if (!D || !C || !C->Item) return;
  const double R = ShowTime - C->Times.StartTime;
  Log->Num(u"PreloadEx Time: ", R);
  // The float time is held inside the slide, the double is passed as it is. For a slide from 4000
  // to 9000 at show time 10000 these are 5000 and 6000.
  C->Item->PreloadEx(D, MinMaxF(float(R), 0.0f, float(C->Times.FullEndTime() - C->Times.StartTime)), R);
}

void TKivEngine::PreloadEx() {
  const double T = FLoader ? FLoader->GetShowTime() : FBaseTime;
  for (int32_t I = 0; I < FSlides->GetCount(); ++I) PreloadItemEx(FSlides->GetItem(I), T);
}

void TKivEngine::SetActive(bool Value) {
  if (Value == FActive) return;
  if (Value) {
    // Held slides are prepared before the music is enabled, so that this work does not use up time
    // on the running clock.
    if (T3DDrawer* D = FController->GetDrawer())
      for (int32_t I = 0; I < FSlides->GetCount(); ++I) {
        TDrawContainer* C = FSlides->GetItem(I);
        if (!C->Item) continue;
        C->Item->Preload(D);
        PreloadItemEx(C, FBaseTime);
      }
    if (FMusic) {
      if (TimesDiffer(FMusic->Barrier.load(), FStop.StopTime)) FMusic->SetBarier(FStop.StopTime);
      FMusic->SetEnabled(true);
    }
    // FActive must be set first, or GetActualTime would just return FBaseTime. From here FBaseTime
    // is the music clock's lead over the show: with the show at 5000 and the clock at 7000 it
    // becomes 2000, and a later clock of 7040 reads as 5040 before smoothing. The smoother is
    // still paused or warming up and passes this reading unchanged, so it is resumed only
    // afterwards.
    FActive = true;
    FBaseTime = GetActualTime();
    SetPreloadMode(pm_High);
    FSmoother->SetPaused(false);
  } else {
    FSmoother->SetPaused(true);
    FActive = false;
    if (FMusic) FMusic->SetEnabled(false);
    // FBaseTime turns back into a show time, that of the last frame, so the show stands where it
    // stopped even if the music clock has run a little further.
    if (FLoader) FBaseTime = FLoader->GetShowTime();
    SetPreloadMode(pm_Realtime);
    if (FSource && (!FMusic || FMusic->Source != FSource)) NewMusicPlayer();
  }
}

// ---- Readiness ------------------------------------------------------------------------

bool TKivEngine::ReadyPlay() {
  if (FActive) return true;
  if (!FLoader || !FSource) return false;
  const double T = FLoader->GetShowTime();
  // The set must hold the slides visible now (the loader builds those first
  // and never more than its look-ahead).
  int32_t First = 0, Last = 0;
  FSource->GetVisibleInterval(T, FCursor, First, Last);
  // With slides 4 to 7 visible and a look-ahead of 3, three slides are enough; asking for all four
  // would wait forever.
  const int32_t Need = std::min(Last - First + 1, FLoader->GetLookAhead());
  const int32_t N = FSlides->GetCount();
  if (N < Need || N == 0) return false;
  if (FSlides->GetItem(0)->Times.EffectEndTime() > T) {
    // The first slide's transition still runs: its predecessor must be there.
    if (FSlides->GetItem(0)->Index > First) return false;
  }
  // A set whose last slide is already over belongs to an earlier position, such as the one before
  // a seek.
  if (FSlides->GetItem(N - 1)->Times.FullEndTime() < T) return false;
  return ReadyPreload();
}

bool TKivEngine::ReadyPreload() {
  if (!FLoader) return false;
  const double T = FLoader->GetShowTime();
  for (int32_t I = 0; I < FSlides->GetCount(); ++I) {
    TDrawContainer* C = FSlides->GetItem(I);
    // A container without an item has nothing to load and does not hold the show back.
    if (C->Item && !C->Item->IsPreloaded(T - C->Times.StartTime)) return false;
  }
  return true;
}

bool TKivEngine::ReadyDraw() {
  if (!FLoader) return false;
  // A playing show draws what it has, since its clock does not wait for slides; only a standing
  // one asks whether the set is complete.
  if (FActive) return true;
  return FSlides->IsReadyForDraw(FLoader->GetShowTime());
}

bool TKivEngine::IsMusicReady() {
  if (!FMusic) return false;
  // An idle player is moved to the show time and given the stop as its barrier, but only when one
  // of them differs. While active the player leads the clock and must not be moved.
  if (!FActive && FLoader) {
    const double T = FLoader->GetShowTime();
    if (TimesDiffer(FMusic->GetCurTime(), T) || TimesDiffer(FMusic->Barrier.load(), FStop.StopTime))
      FMusic->SetTimeEx(T, FStop.StopTime);
  }
  const bool R = FMusic->Ready.load();
  if (FActive && !R) Log->Str(u"TKivEngine.IsMusicReady: False");
  return R;
}

bool TKivEngine::CheckShowEnd() {
  if (!FLoader || !FSource || FSource->RepMode == TRepMode::rm_Repeat) return false;
  const double Length = FSource->PassDuration;
  // The music player's barrier holds the clock at the length itself, so
  // reaching the length is the end.
  if (FLoader->GetShowTime() < Length) return false;
  // The clock can overshoot, so the time is pulled back to the length. The closing 1 marks the
  // end, where ordinary position events carry 0, and FEndReported keeps later frames from sending
  // it again.
  FLoader->SetShowTime(Length);
  if (!FEndReported) {
    FEndReported = true;
    DoCallback(KivEventPosition, {FCurOpenID, int32_t(Length), int32_t(Length), 1}, nullptr, false);
  }
  return true;
}

// ---- Frames ---------------------------------------------------------------------------

void TKivEngine::DirectUpdate(bool Refresh) {
  if (Refresh) FController->DeviceRefresh(this);
  PerformDraw();
}

void TKivEngine::PerformDraw() {
  // Drawn and undrawn frames share one lock and never overlap. An exception drops the rest of this
  // frame, and the next call starts afresh.
  std::lock_guard G(*FDrawLock);
  try {
    DoDraw(false);
  } catch (...) {
  }
}

void TKivEngine::InvisiblePlay() {
  std::lock_guard G(*FDrawLock);
  try {
    // Runs a whole frame with its events, clock and position reports; only the DrawItems calls are
    // left out.
    DoDraw(true);
  } catch (...) {
  }
}

void TKivEngine::DoRefresh(TRefObject* Sender) {
  // Only a paused show asks its host for a repaint.
  if (FPaused && OnRefresh) OnRefresh(Sender);
}

void TKivEngine::DoDraw(bool NoDraw) {
  if (FMusic && FMusic->GetVolume() != FVolume) FMusic->SetVolume(FVolume);
  if (GetQueue()->GetClosed()) return;
  GetQueue()->ProcessEvents();
  if (FPending) ProcessAsyncOpen();

  // Reading the state clears the refresh request and can clear the lost-device flag, so it is read
  // once and this copy serves the whole frame.
  TDrawControllerState State = FController->GetState();
  if (!FDrawn) ++FUndrawn;

  // The order matters: IsMusicReady can move the player, so it stands last and is reached only
  // when the show is wanted and its slides are ready.
  bool Run = !FPaused && !FHeldAtStop && !OverlayPaused() && ReadyPlay() && IsMusicReady();
  if (!FSource || (FSource->PauseWhenInactive && !DcsHas(State, dcs_Active))) Run = false;
  if (FActive && CheckShowEnd()) Run = false;
  if (!Run) {
    if (FActive) {
      Log->Str(u"TKivEngine.MainLoop: SetActive(False) - Stop by not NewActive");
      State |= DcsBit(dcs_NeedPaint);
    }
    SetActive(false);
  }
  // The device is back after a loss. The show stands still for this frame even if all else is
  // ready, and a later frame starts it through SetActive(true), which preloads the held slides
  // again.
  if (DcsHas(State, dcs_Reinited) && DcsHas(State, dcs_Inited)) {
    FFirstDrawReported = false;
    Run = false;
    if (FActive) Log->Str(u"TKivEngine.MainLoop: SetActive(False) - Stop by Reinited");
    SetActive(false);
    Log->Int(u"DrawDevice Reinited (Slides:", FSlides->GetCount(), u")");
  }
  if (Run && !FActive) {
    Log->Str(u"TKivEngine.MainLoop: SetActive(True) - Start by NewActive");
    SetActive(true);
  }
  if (Aborted()) return;

  const double T = GetActualTime();
  OverlayTimer(T);
  if (FLoader) FLoader->SetShowTime(T);
  // Checked again because the time has just moved. With a length of 60000 and T at 60012 the
  // loader is set back to 60000, which is why ShowTime is read from the loader below and not taken
  // from T.
  CheckShowEnd();

  const bool Force = DcsHas(State, dcs_NeedPaint) || DcsHas(State, dcs_Reinited);
  const double ShowTime = FLoader ? FLoader->GetShowTime() : T;
  if (FSlides->GetCount() > 0) {
    if (ReadyDraw()) {
      if (!NoDraw) DrawItems(FSlides->GetItems(), FSlides->GetCount(), FOverlay, Force);
      FLastDrawnTime = ShowTime;
    } else {
      // Draw the last moment for which every slide was ready.
      FRootItem->TimeOffset = FLastDrawnTime - ShowTime;
      try {
        if (!NoDraw) DrawItems(FSlides->GetItems(), FSlides->GetCount(), FOverlay, Force);
      } catch (...) {
        FRootItem->TimeOffset = 0;
        throw;
      }
      FRootItem->TimeOffset = 0;
    }
  }
  // After a report at 1000, 1020 stays silent and 1021 is sent. The absolute difference lets
  // backward jumps count as well.
  if (FLoader && std::fabs(ShowTime - FLastReported) > ReportStep) {
    FLastReported = int32_t(ShowTime);
    DoCallback(KivEventPosition, {FCurOpenID, FLastReported, FSource ? int32_t(FSource->PassDuration) : 0, 0},
               nullptr, false);
  }
}

// ---- Slide sets -----------------------------------------------------------------------

void TKivEngine::OnReceiveSlides(TSlidesCache* Received) {
  const double T = FLoader ? FLoader->GetShowTime() : FBaseTime;
  // While paused, a set that cannot show the current moment is left with the sender, and the
  // picture on screen keeps its slides.
  if (FPaused && !Received->IsReadyForDraw(T)) return;
  Log->Str(u"-----------------");
  FSlides->FreeItems();
  // The containers change hands here: Received is then emptied with Clear and not FreeItems,
  // because FSlides now holds them.
  FSlides->Assign(Received, false);
  Received->Clear();
  String Line = u"Slides ";
  for (int32_t I = 0; I < FSlides->GetCount(); ++I)
    Line += SysPathToString(std::to_string(FSlides->GetItem(I)->Index)) + u" ";
  Log->Str(Line);
  if (FPaused && FSlides->IsReadyForDraw(T)) DoRefresh(this);
}

void TKivEngine::OnPreload(TSlideCache* Cache, TDrawContainer* Container) {
  T3DDrawer* D = FController->GetDrawer();
  if (!D) {
    StdDebugOut(u"?");
    return;
  }
  if (!Container || !Container->Item) return;
  Container->Item->Preload(D);
  // On the loader's activity: the show time is that of the loader's clock.
  ITiming* Clock = Cache && Cache->Producer ? Cache->Producer->GetTiming() : nullptr;
  PreloadItemEx(Container, Clock ? Clock->GetTime() : Container->ClockTime());
}

// ---- Overlay callbacks ----------------------------------------------------------------

void TKivEngine::OnNavBarPosChange(TRefObject*, double Position) {
  if (Position == FNavPos) return;
  FNavPos = Position;
  SetPosition(int32_t(std::nearbyint(Position)));
}

void TKivEngine::OnNavBarPauseChange(TRefObject*) { SetPaused(!FPaused); }

void TKivEngine::OnSetVolume(TRefObject*, double Volume) {
  // Both are set because DoDraw compares the player's volume with FVolume in each frame and would
  // undo a change made to the player alone. FVolume also carries the setting over to the next
  // player.
  if (FMusic) FMusic->SetVolume(float(Volume));
  FVolume = float(Volume);
}
