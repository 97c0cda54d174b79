#pragma once
// The SDL back end of a form: its native window, coordinates, styles,
// states, full screen, visibility, caption, cursor and closing, and the
// routing of SDL's mouse, wheel, key and text events into the form.
//
// Every form gets one through the allocator InstallSDLPlatform registers.
// The window record (and so the handle) exists from the constructor on; the
// SDL window is made at the first Show, and again when a style SDL fixes at
// creation (borderless, popup) changes. Until then bounds, caption and
// style are only stored. While a modal window runs over a window, that
// window takes no mouse, wheel, key or text input; a popup opens inside the
// usable area of its monitor. Form pixels are SDL's window units times the
// drawable scale; the outer bounds are the client area (the window
// manager's frame lies outside them). A native window of a program in dark
// mode (GetDarkMode) asks the window manager for a dark frame. Closing with caFree hides the window at
// once and frees the form from a post on the main thread. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/forms/FormController.h"
#include "platform/forms/InputTypes.h"
#include "platform/forms/WheelAccumulator.h"
#include "platform/sdl/SDLTextInputView.h"
#include "platform/sdl/SDLWindow.h"

class TViewWrapper;

class TSDLFormController : public TFormController, public TSDLViewClient {
public:
  explicit TSDLFormController(TQzForm* AForm);

  TSDLFormController* ModalOwner = nullptr;
  bool Captured = false;
  bool StayOnTop = false;
  bool FullScreenRequested = false;
  TViewWrapper* Wrapper = nullptr;  // stays in the window list after disposal
  TSDLView* View = nullptr;
  TQzFormStyle FormStyle = fsNormal;
  TQzFormState FormState = 0;
  TRect NormalBounds;
  uint8_t FullScreenMode = 0;  // 1 while entering full screen, 2 while leaving it
  TWheelAccumulator WheelAccumulator;
  TWheelParams LastWheelParams;
  TSDLTextInputView EditView;
  // The key event being routed (an SDL_Event), nil otherwise.
  const void* CurrentKeyEvent = nullptr;
  // Called on the owner around a modal run (the menu services set it).
  void (*OnMenuShowHide)(TSDLFormController* Owner, bool Show) = nullptr;

  double GetScX() override;
  double GetScY() override;
  TRect GetDefaultBoundsRect() override;
  bool GetCaptured() override { return Captured; }
  TPoint ClientToScreen(const TPoint& P) override;
  TPoint ScreenToClient(const TPoint& P) override;
  bool SetBoundsRect(const TRect& R) override;
  bool SetCaption(const String& S) override;
  bool SetCursor(int32_t Cursor) override;
  bool SetVisible(bool V) override;
  bool SetTaskBarVisible(bool V) override;
  bool SetStayOnTop(bool V) override;
  bool SetFormState(TQzFormState S) override;
  bool SetFormStyle(TQzFormStyle S) override;
  bool SetBorderIcons(TQzBorderIcons B) override;
  void SetFullScreen(bool V) override;
  void Activate() override;
  void Close() override;
  void Capture() override;
  void ReleaseCapture() override;
  void Invalidate() override;
  void InvalidateRect(const TRect& R) override;
  TRect GetClientRect() override;
  TPoint GetClientOffs() override;
  uint64_t GetHandle() override;
  bool GetFullScreen() override;
  void ShowModal(TFormController* Owner) override;
  void ShowPopup(TFormController* Owner) override;
  void OnInputClientEvent(TTextInputClient* Client, TTextInputClientEventID Id, TRefObject* Data) override;
  void OnChangeInputClientSelection(TTextInputClient* Client) override;
  void SetInputClient(TTextInputClient* Client) override;
  void SetInputParams(const TInputParams& P) override;
  // Shows Bitmap as the window's picture: the window takes the picture's
  // pixels at its top-left corner, is cut to the pixels at least half opaque
  // and is 62 % opaque as a whole where a compositing window manager runs
  // (X11 without one has no translucent windows). Alpha is not used. Kept
  // for the window's life: a window made again shows it again. False for an
  // empty bitmap.
  bool SetLayeredBitmap(TBitmap* Bitmap, int32_t Alpha) override;

  // The view's events (TSDLViewClient).
  void HandleViewEvent(const SDL_Event& Event) override;
  void HandleViewClose() override;

  // Routing (mouse and keys).
  void DoMouse(const SDL_Event& Event, int32_t Button, TMouseAction Action);
  bool DoKey(const SDL_Event& Event, TKeyAction Action);
  bool DoKeyEx(const SDL_Event& Event, TKeyAction Action);
  void DoNotify(TFormNotifyEvent E);
  // Asks the form to close (the close button, Quit).
  void DoClose();
  // True for mouse, wheel, key and text events while a modal window runs
  // over this one (they are dropped; a press brings the modal window
  // forward).
  bool InputBlockedByModalChild(const SDL_Event& Event);

protected:
  void Dispose() override;

private:
  TRect FBounds;        // the bounds while there is no native window
  String FCaption;
  bool FVisible = false;
  bool FHoldsCaptureOff = false;  // a shown popup: counted in the popups that turn SDL's mouse capture off
  void HoldCaptureOff(bool Hold);
  bool FTextInputOn = false;
  bool FDropText = false;
  bool FKeyTranslated = false;  // the key being handled went to the input client as text
  TInputParams FInputParams;
  std::vector<uint32_t> FLayeredPixels;  // BGRA, top row first; empty: no layered picture
  TSize FLayeredSize;
  void ShowLayeredPicture();
  void* NativeWindow() const;
  // Makes (or makes again) the native window with the current style.
  void MakeNativeWindow();
  // Tells the window manager the least size the form's bounds allow.
  void ApplyMinimumSize();
  void ConstraintsChanged() override { ApplyMinimumSize(); }
  void TextInput(bool On);
  void HandleText(const String& Text, bool Marked);
  void HandleWindowEvent(const SDL_Event& Event);
  // During Quit a closing modal form passes the close on to its owner.
  void PassCloseToOwner();
};

// Registers the controller allocator and the cursor hook.
void RegisterSDLFormController();
// The held mouse buttons and modifier keys the back end knows from its
// events (SDL_BUTTON_*MASK bits; SDL_Keymod bits).
uint32_t SDLHeldButtons();
uint16_t SDLHeldMods();
