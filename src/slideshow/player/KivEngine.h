#pragma once
// The preview's playback engine: plays a show in a viewer panel. It opens the
// show source, has the background slide loader build the slide containers
// around the current time, keeps a show clock that follows the music player
// (the audio clock while sound plays, the tick without a sound device)
// smoothed by the frame interpolator, decides on every frame whether playback
// runs or stands, draws the current containers with the root item through the
// draw controller, and reports to its host: the first drawn frame (event 1),
// the position (event 2, with the id of the open or seek that produced it),
// user actions not handled inside (event 12), snapshots (event 14) and the
// opened show's screen (event 17). Notifications are posted, never delivered
// inside the call that causes them.
//
// Threads: everything here runs on the user-interface thread, under the draw
// lock while a frame is decided and drawn. The engine's own thread is never
// started; its queue (commands 13, 15, 16) is drained by each frame. The
// slide loader and the music player run on their own threads; the kill
// thread frees the old ones when another show opens, so opening never waits
// for them. Lock order: the draw lock, then briefly the draw controller's
// rectangle lock or the kill thread's monitor.
//
// Programs and files named by a show (its "run application" settings) or by
// a slide's action are never started or opened here: such actions are logged
// and dropped.

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "slideshow/player/KivThreads.h"
#include "slideshow/scene/KivAction.h"

class T3DScreen;
class TDrawContainer;
class TDrawItem;
class TFileAccessor;
class TFrameInterpolator;
class TImage;
class TIniFile;
class TKivDrawController;
class TKivMusicPlayer;
class TKivSlideLoader;
class TKivSource;
class TRootItem;
class TSafeCriticalSection;
class TSlideCache;
class TSlidesCache;
class TKivDialog;
class TNavThirdSlide;
class TVideoFrameFactory;
class TVideoFrameFactory3D;

// Event ids the engine posts to its host.
inline constexpr uint32_t KivEventFirstDraw = 1;
inline constexpr uint32_t KivEventPosition = 2;
inline constexpr uint32_t KivEventAction = 12;
inline constexpr uint32_t KivEventSnapshot = 14;
inline constexpr uint32_t KivEventShowOpened = 17;
// Commands the engine's queue takes (posted by the host).
inline constexpr uint32_t KivCommandSnapshot = 13;
inline constexpr uint32_t KivCommandCloseDialog = 15;
inline constexpr uint32_t KivCommandHelp = 16;

// The largest Single, as the stop time of a show that does not stop.
inline constexpr double KivMaxSingle = double(3.4e38f);

// An open request (with an INI) or a seek request (without).
class TOpenParams : public TRefObject {
public:
  bool Paused = false;
  int32_t OpenID = 0;
  TFileAccessor* Accessor = nullptr;  // owned
  TIniFile* Ini = nullptr;            // owned
  int32_t Position = 0;               // ms

protected:
  void Dispose() override;
};

// Where the show stops and which program it would run next; with the
// per-slide scan off it only knows the show's end.
struct TRepStopInfo {
  bool StopActive = false;
  int32_t StopSlide = 0x7FFFFFFE;
  double StopTime = KivMaxSingle;
  double RepeatLength = 0;
  int32_t RunSlide = 0x7FFFFFFE;
  double RunTime = KivMaxSingle;
  String RunApp;
};

// One mouse event for the overlay and the slides: the action (0 move, 1
// press, 2 release), the position in pixels of the draw rectangle, and a
// key state and button passed on unchanged.
struct TMouseStore {
  uint8_t Action = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Shift = 0;
  uint8_t Button = 0;
};

// The text of a user action handed to the host.
class TStrValue : public TRefObject {
public:
  explicit TStrValue(String AValue) : Value(std::move(AValue)) {}
  String Value;
};

class TKivEngine : public TCustomKivEngine {
public:
  // The viewer makes its engine paused and with navigation.
  TKivEngine(T3DScreen* Screen, bool Paused, bool Navigation);

  // Opens a show: with IniOwned False the INI gets a reference of its own;
  // Position beyond the show's length starts at the length.
  void Open(TFileAccessor* Accessor, TIniFile* Ini, bool SourceOwnsAccessor, bool IniOwned, double Position);
  // The same as a request handled at once (takes Accessor and Ini over).
  void OpenAsync(TFileAccessor* Accessor, TIniFile* Ini, int32_t Position);
  // A seek request; negative positions are ignored. Needs an opened show.
  void SetPosition(int32_t Position);
  void SetPaused(bool Value);
  bool GetPaused() const { return FPaused; }
  // The show time: smoothed from the music clock while playing.
  double GetActualTime();
  // Draws one frame (Refresh: forces a paint).
  void DirectUpdate(bool Refresh);
  void PerformDraw();
  // Takes every decision of a frame and draws nothing.
  void InvisiblePlay();
  void Stop() override;

  // Drawing, mouse and actions.
  bool DrawItems(TDrawContainer* const* Items, int32_t Count, TDrawItem* Overlay, bool Force);
  // The containers drawn once into a new image (nil when nothing was drawn).
  TImage* GetSnapshot(TDrawContainer* const* Items, int32_t Count);
  bool ProcessSlideMouse(const TMouseStore& Store);
  bool SendKivAction(const TKivActionInfo& Info);
  void PerformMouse(const TMouseStore& Store, const TKivActionInfo& Info);
  bool IsDialogMode();
  bool IsMouseOver() const { return !FHoverName.empty(); }
  bool NeedCheck();
  bool NeedDraw();

  // Volume of the music (0..1).
  void SetVolume(float Volume) { FVolume = Volume; }
  float GetVolume() const { return FVolume; }
  TKivDrawController* GetController() const { return FController; }
  TRootItem* GetRootItem() const { return FRootItem; }
  TKivSource* GetSource() const { return FSource; }
  TKivMusicPlayer* GetMusicPlayer() const { return FMusic; }
  TKivSlideLoader* GetSlideLoader() const { return FLoader; }
  TNavThirdSlide* GetOverlay() const { return FOverlay; }
  const TSlidesCache* GetSlides() const { return FSlides; }
  TVideoFrameFactory* GetFactory();
  bool GetActive() const { return FActive; }
  bool GetDrawn() const { return FDrawn; }
  uint32_t GetUndrawnCount() const { return FUndrawn; }
  double GetLastDrawnTime() const { return FLastDrawnTime; }
  const TRepStopInfo& GetStopInfo() const { return FStop; }
  const String& GetHoverName() const { return FHoverName; }
  bool GetMouseOverAction() const { return FMouseOverAction; }
  int32_t GetCurrentOpenID() const { return FCurOpenID; }
  // The show's length in ms (0 without a show).
  double GetShowLength() const;
  // Every container's slide is preloaded for the show time (false without
  // a slide loader).
  bool ReadyPreload();

  // Drawing options: the hider colour override, the unsharp amount (mode 2
  // keeps the engine's amount until the next open), fixed random
  // transitions for shows opened from now on.
  bool HiderOverride = false;
  TFColor HiderColor{0, 0, 0};
  uint8_t UnsharpMode = 0;
  float UnsharpAmount = 0;
  bool FixedRandomEffects = false;
  // Called by DoRefresh while paused: the still picture should be redrawn.
  std::function<void(TRefObject* Sender)> OnRefresh;

  // The overlay's callbacks.
  bool OnIsPlaying() { return !FPaused; }
  void OnNavBarPosChange(TRefObject* Sender, double Position);
  void OnNavBarPauseChange(TRefObject* Sender);
  void OnSetVolume(TRefObject* Sender, double Volume);

protected:
  void Dispose() override;
  void Initializer() override;
  void Finalizer() override;
  void MainLoop() override;
  void DoPerformEvent(uint32_t EventID, TRefObject* Data, bool& Cancel) override;

private:
  void OpenInt(TKivSource* Source, double Position);
  void StopLoaderWait(bool KillMusic);
  void SetOpenParams(TOpenParams* Request);
  void ProcessAsyncOpen();
  void MoveTo(double Position);
  void SetActive(bool Value);
  void NewMusicPlayer();
  bool ReadyPlay();
  bool ReadyDraw();
  bool IsMusicReady();
  bool CheckShowEnd();
  void DoDraw(bool NoDraw);
  void DoRefresh(TRefObject* Sender);
  void OnReceiveSlides(TSlidesCache* Received);
  void OnPreload(TSlideCache* Cache, TDrawContainer* Container);
  void PreloadItemEx(TDrawContainer* Container, double ShowTime);
  void PreloadEx();
  void GetNextBarrier(double Position);
  void GetNextRunApp(double Position);
  void OnPerformEvent(TThreadEventList* List, uint32_t ID, TRefObject* Data, bool& Handled);
  void DrawFrame(bool Force);
  void ApplyDrawOptions();
  void AddShowDialog(const String& Name);

  // What the overlay adds above the slides: its timer, its pause, its mouse
  // handling and its dialogs.
  void OverlayTimer(double Time);
  bool OverlayPaused();
  bool OverlayMouse(const TMouseStore& Store, TKivActionInfo& Info, bool& HitAction, String& HitName,
                    bool& UnderNavPanel);
  void OverlayCloseAllModalDialogs();
  bool OverlayHasDialog();
  void OverlayDeleteLastDialog();
  // Takes Dialog over (freed without an overlay).
  bool OverlayAddDialog(TKivDialog* Dialog);
  bool OverlayNeedCheck();

  TKivSource* FSource = nullptr;  // owned by the slide loader
  bool FPaused;
  TFrameInterpolator* FSmoother = nullptr;
  int32_t FCurOpenID = 0;
  TOpenParams* FPending = nullptr;
  TKivDrawController* FController = nullptr;
  TRootItem* FRootItem = nullptr;
  bool FActive = false;
  double FBaseTime = 0;
  TKivMusicPlayer* FMusic = nullptr;
  TNavThirdSlide* FOverlay = nullptr;
  bool FNavigation;
  TKivSlideLoader* FLoader = nullptr;
  TKillThread* FKill = nullptr;
  TSlidesCache* FSlides = nullptr;
  bool FFirstDrawReported = false;
  int32_t FLastReported = -2147483647;
  TMouseStore FMouse;
  TRepStopInfo FStop;
  bool FHeldAtStop = false;
  bool FEndReported = false;
  float FVolume = 1.0f;
  TSafeCriticalSection* FDrawLock = nullptr;
  double FLastDrawnTime = 0;
  double FNavPos = 0;
  TVideoFrameFactory3D* FFactory = nullptr;
  bool FDrawn = false;
  uint32_t FUndrawn = 0;
  bool FStopScan = false;
  int32_t FCursor = 0;  // where the visible-interval search resumes
  bool FMouseOverAction = false;
  String FHoverName;
};
