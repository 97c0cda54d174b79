#pragma once
// Binds the preview engine to one scene screen: owns the slide compositor
// the show is drawn through, keeps the rectangle of the screen the show is
// drawn into, notices a lost and re-initialised device and reports all of
// it as a small state set once per frame.
//
// The draw rectangle is written by the user-interface thread and read by
// the slide loader's activity; the rectangle lock makes each access whole.
// The flags are set and consumed on the user-interface thread.
//
// Also the readers of the command-line switches "-display", "-resize" and
// "-desktopalign" (nothing in the program calls them yet).

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"

class T3DDrawer;
class T3DScreen;
class TCriticalSection;
class TDrawItem;
class TScreenEvent;

enum TDrawControllerStateItem : uint8_t { dcs_Inited, dcs_Reinited, dcs_NeedPaint, dcs_Active, dcs_FatalError };
// A set of TDrawControllerStateItem as bits (1 << item).
using TDrawControllerState = uint8_t;
constexpr TDrawControllerState DcsBit(TDrawControllerStateItem I) { return TDrawControllerState(1u << I); }
constexpr bool DcsHas(TDrawControllerState S, TDrawControllerStateItem I) { return (S & DcsBit(I)) != 0; }

class TKivDrawController : public TRefObject {
public:
  // Holds a reference to Screen.
  explicit TKivDrawController(T3DScreen* Screen);

  // Makes the compositor on the first call (and the screen event that
  // reports a lost device), then (re)initialises its programs and filters.
  void Init();
  // The next state reports a needed paint.
  void DeviceRefresh(TRefObject* Sender = nullptr);
  TRect GetDrawRect();
  void SetDrawRect(const TRect& R);
  // Once per frame: see the state items.
  TDrawControllerState GetState();
  // False without a compositor.
  bool Paint(TDrawItem* Item, const TScreenState& State);
  // The draw rectangle's size clipped to the screen, the null size when
  // they do not overlap.
  TSize GetDrawSize();

  T3DScreen* GetScreen() const { return FScreen; }
  T3DDrawer* GetDrawer() const { return FDrawer; }

protected:
  void Dispose() override;

private:
  void OnScreenEvent(TRefObject* Sender, int32_t ID, TRefObject* Data);

  T3DScreen* FScreen = nullptr;
  T3DDrawer* FDrawer = nullptr;
  bool FRefreshRequested = false;
  bool FDeviceLost = false;
  TRect FDrawRect{};
  TCriticalSection* FRectLock = nullptr;
  TScreenEvent* FScreenEvent = nullptr;
};

// "-desktopalign" was given.
bool Engine_DesktopAlign();
// "-resize" was given.
bool Engine_CanResize();
// The monitor to play on, 0-based: "-display N" counts from 1; a missing,
// empty or out-of-range switch gives the primary monitor.
int32_t Engine_GetDisplayNumber();
