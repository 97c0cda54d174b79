#pragma once
// What a window built from controls asks of its window.
//
// TFormServices shows a window, runs it modally or as a popup, places and
// sizes it, reads and changes its flags and gives it a caption, a menu, a
// cursor and a text input client. It is abstract over the window that
// implements it (the drawn frame form of DrawFormServices.h, made through
// ALLOCFORMFUNC). The root control of the window's control tree carries a
// TRootTag back to the services, so any control finds its window with
// FindFormServices. The positioning operations return the services so that
// calls chain: AllocFrameForm(...)->SetSize(...)->ToScreenCenter().
//
// Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "platform/forms/FormController.h"

class TFormServices;
class TFrameControl;
class TImage;
class TMenuDesc;
class TMenuServices;
class TTextInputClient;

enum TFrameFormStyle : uint8_t {
  ffs_Standard,
  ffs_Sizeable,
  ffs_Fixed,
  ffs_Dialog,
  ffs_SizeableDialog,
  ffs_Popup,
  ffs_DragObject
};

enum TFrameFormFlag : uint8_t { fff_Vsible, fff_Minimized, fff_Maximized, fff_FullScreen, fff_HWAccelerated };

enum TFormCloseMode : uint8_t { fcm_Hide, fcm_Free };

// The progress states of the application icon are the platform's.
using TFormProgressState = TQzFormProgressState;

using TAllocFormFunc = TFormServices* (*)(TFrameFormStyle Style, const TFColor& BkColor);
// Makes the services of a new window; nil until an implementation installs
// itself (InstallDrawFormServices).
extern TAllocFormFunc ALLOCFORMFUNC;
// Whether new windows draw through the GPU; read when a form's drawer is
// chosen.
extern bool HWACCELERATED;

// (Sender): false refuses closing.
using TFormCloseQueryProc = TObjectMethod<TFormServices*, bool*>;
// (Sender, Point, Keep): a button press at Point (in the absolute
// coordinates of the window's controls, as ClientToAbsolute gives them) in
// a window with popups over it, before the press closes them: *Keep := true
// leaves them open, and the press goes on to its control as ever.
using TFormPopupsPressProc = TObjectMethod<TFormServices*, TPoint, bool*>;

// The link from a root control (in its tag list) back to its services.
class TRootTag : public TRefObject {
public:
  explicit TRootTag(TFormServices* AServices) : Services(AServices) {}
  TFormServices* Services = nullptr;

protected:
  // Clears its services' RootTag.
  void Dispose() override;
};

class TFormServices : public TRefObject {
public:
  explicit TFormServices(TFrameFormStyle AStyle);

  TFrameControl* Root = nullptr;
  TRootTag* RootTag = nullptr;  // in Root's tag list, which owns it
  TFrameFormStyle Style = ffs_Standard;
  TFormServices* ModalOwner = nullptr;
  int32_t ModalLockCount = 0;
  TSize Constraints;  // minimum width and height; 0 = none
  int32_t DefMouseCursor = 0;
  TEvents* Events = nullptr;  // owned; event 0 when the services go
  bool Enabled = true;
  // fcm_Free for the first services made while no other lives (the main
  // window), fcm_Hide for the others.
  TFormCloseMode CloseMode = fcm_Hide;
  TFormCloseQueryProc OnCloseQuery;
  TFormPopupsPressProc OnPopupsPress;

  virtual void SetRoot(TFrameControl* C);
  virtual void SetEnabled(bool V) { Enabled = V; }
  virtual String GetCaption() = 0;
  virtual void SetCaption(const String& S) = 0;
  virtual bool GetFormFlag(TFrameFormFlag F) = 0;
  virtual void SetFormFlag(TFrameFormFlag F, bool V) = 0;
  // Outer bounds in screen pixels.
  virtual TRect GetBoundsRect() = 0;
  virtual void SetBoundsRect(const TRect& R) = 0;
  virtual bool GetActive() = 0;
  // The window's menu services; nil here.
  virtual TMenuServices* GetMenu() { return nullptr; }
  virtual void SetDefMouseCursor(int32_t Cursor) { DefMouseCursor = Cursor; }
  virtual void SetConstraints(const TSize& S) { Constraints = S; }
  // Runs the window modally; its modal result.
  virtual bool ShowModalInt(TFormServices* Owner) = 0;
  virtual void SetInputClient(TTextInputClient*) {}
  virtual TTextInputClient* GetInputCllient() { return nullptr; }
  // Repaints what is pending now.
  virtual void Update() = 0;
  virtual bool ShowPopup(TFormServices* Owner) = 0;
  // Closes the window, ending a modal run with ModalResult.
  virtual void CloseForm(bool ModalResult) = 0;
  // The bounds when neither maximised nor minimised.
  virtual TRect GetNormalPos() = 0;
  // 15 % of the main work area's width off the left and right, 10 % of its
  // height off the top and bottom.
  virtual TFormServices* SetDefPos();
  virtual TFormServices* SetPos(int32_t X, int32_t Y);
  virtual TFormServices* SetSize(int32_t W, int32_t H);
  // Root gets W x H.
  virtual TFormServices* SetClientSize(int32_t W, int32_t H);
  // Centres on R; on the screen for an empty R.
  virtual TFormServices* ToCenterOf(const TRect& R);
  virtual TFormServices* ToScreenCenter();
  // Onto the monitor whose work area holds most of the window: centred with
  // Center, else pushed inside it axis by axis.
  virtual TFormServices* ToNearestMonitor(bool Center);
  virtual void SetInputParams(const TInputParams&) {}
  virtual bool IsKeyPressed(uint16_t Key) = 0;
  virtual void SetFormImage(TImage* Image, bool FreeImage, float Alpha);
  virtual void SetFormProgress(TFormProgressState, float) {}

  bool GetVisible() { return GetFormFlag(fff_Vsible); }
  TFormServices* Show();
  bool GetMinimized() { return GetFormFlag(fff_Minimized); }
  void SetMinimized(bool V) { SetFormFlag(fff_Minimized, V); }
  bool GetHWAccel() { return GetFormFlag(fff_HWAccelerated); }
  void SetHWAccel(bool V) { SetFormFlag(fff_HWAccelerated, V); }
  bool GetMaximized() { return GetFormFlag(fff_Maximized); }
  void SetMaximized(bool V);
  bool GetFullScreen() { return GetFormFlag(fff_FullScreen); }
  void SetFullScreen(bool V);
  // Runs ShowModalInt with Owner locked for the run (also when it raises).
  bool ShowModal(TFormServices* Owner);
  // While a modal window runs over this one or a popup menu is pending.
  bool IsModalLock();
  // Menu as a popup at the screen point (X, Y) through the menu services;
  // false without them (an owned Menu is freed then).
  bool TrackPopupMenu(TMenuDesc* Menu, int32_t X, int32_t Y, bool FreeMenu);

protected:
  void Dispose() override;
};

// S's GetBoundsRect; NullRect for nil.
TRect GetFormBounds(TFormServices* S);
// The number of live services.
int32_t GetFormServicesCount();

// A new window of Style over the current theme's background colour, nil
// when no implementation is installed; DefPos places it with SetDefPos.
TFormServices* AllocFrameForm(TFrameFormStyle Style, bool DefPos);
// The same with HWACCELERATED set for the call.
TFormServices* AllocFrameFormEx(bool HWAccelerated, TFrameFormStyle Style, bool DefPos);
// The services of the window C lives in; nil outside a window.
TFormServices* FindFormServices(TFrameControl* C);

// A menu named Name of the items "caption|id|shortcut" separated by ","
// (missing parts empty; a shortcut text that does not read is left out).
TMenuDesc* MakeMenu(const String& Name, const String& Items);

// The main screen's work area; NullRect without a screen.
TRect MainWorkArea();
// The default position on work area WA.
TRect DefaultFormPos(const TRect& WA);
// B centred on R (the size kept, halves truncated toward zero).
TRect CenterRectOn(const TRect& B, const TRect& R);
// Where ToNearestMonitor puts B among the work areas Areas[0..Count-1]:
// false when it stays (wholly on one area, or no area touches it: then
// Fallback is true and the caller centres it on the screen).
bool NearestMonitorRect(const TRect& B, const TRect* Areas, int32_t Count, bool Center, TRect& Out,
                        bool& Fallback);
