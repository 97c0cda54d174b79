#pragma once
// The native side of a window: an SDL window with a GL drawable, made when
// the window is first shown and made again when a style that SDL fixes at
// creation (borderless, popup) changes.
//
// A TSDLView is the NativeWindow of its record in the window list (the
// TViewWrapper; its index is the window's handle), so the GPU back end finds
// the drawable to present into through the handle. Views, like records, stay
// for the process's life. The view hands every SDL event of its window to its
// client (the form controller); with no client events are dropped.

#include <cstdint>
#include <string>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TViewWrapper;
union SDL_Event;

class TSDLViewClient {
public:
  virtual ~TSDLViewClient() = default;
  // An event of the view's window (mouse, wheel, keys, text, window events).
  virtual void HandleViewEvent(const SDL_Event& Event) = 0;
  // The window manager asks the window to close (close button, Alt+F4, quit).
  virtual void HandleViewClose() = 0;
};

// How the native window is made: SDL takes these only at creation.
struct TSDLWindowStyle {
  bool Borderless = false;
  bool Popup = false;       // no taskbar entry, not focused by the window manager on its own
  bool Resizable = true;
  bool AlwaysOnTop = false;
};

class TSDLView : public TRefObject {
public:
  TViewWrapper* Wrapper = nullptr;
  TSDLViewClient* Client = nullptr;
  // Modifier state of the previous key event (modifier key downs and ups).
  uint16_t PrevFlags = 0;
  // The window was minimised with the application (HideThisApp) and comes
  // back with ShowAllApps.
  bool HiddenWithApp = false;

  // The SDL_Window, nil until made.
  void* NativeWindow() const { return FWindow; }
  uint32_t WindowID() const { return FWindowID; }
  // Makes the native window (hidden) with client bounds in screen pixels;
  // an existing one is destroyed first. False with SDL's error in Error.
  bool MakeNativeWindow(const TRect& ClientBounds, const TSDLWindowStyle& Style, const String& Caption,
                        String* Error = nullptr);
  void DestroyNativeWindow();
  const TSDLWindowStyle& Style() const { return FStyle; }

protected:
  void Dispose() override;

private:
  void* FWindow = nullptr;
  uint32_t FWindowID = 0;
  TSDLWindowStyle FStyle;
};

// A new window record: with a view (a form's window; the view's client set)
// or without (a hidden window record, nil NativeWindow).
TViewWrapper* GetSDLWrapper(TSDLViewClient* Client, bool WithView);
// The view of a window record, nil for hidden ones.
TSDLView* ViewOf(const TViewWrapper* Wrapper);
// The view of an SDL window id, nil when none.
TSDLView* FindSDLView(uint32_t WindowID);
// Hands an SDL event to the view of its window; false when it belongs to no
// view. SDL_QUIT is not a window event.
bool DispatchSDLWindowEvent(const SDL_Event& Event);

// Whether GL 3.3 core contexts can be made (the hidden window's context
// exists); otherwise prints why and answers false.
bool HasGL33();

// What the display shows of the view's client area now (read from the X
// server, so it is what a user sees): BGRA pixels, top row first, alpha 255.
// False when the view has no native window or the video driver is not X11.
bool CaptureViewPixels(const TSDLView* View, int32_t& Width, int32_t& Height, std::vector<uint32_t>& Pixels);

// Shows the rectangle X, Y, W x H (GL window coordinates, origin at the
// bottom left) of the back buffer of the GL context current on the view's
// window, without a swap: the back buffer keeps its content. False (nothing
// shown) without a native window, an X11 driver or GLX's sub-buffer copy.
bool X11CopySubBuffer(const TSDLView* View, int32_t X, int32_t Y, int32_t W, int32_t H);

// Pixels put on the view's window by the X server itself, without a GL pass:
// a buffer in memory shared with the server (MIT-SHM), Width x Height pixels,
// top row first, Stride bytes a row, 4 bytes a pixel in B, G, R, unused
// order. It stays while the size stays; made anew when the size changes.
// Nil without a native window, an X11 driver, the shared-memory extension
// (a remote display) or a 24-bit true-colour window. The buffer may be
// written again once X11PutPixelBuffer returned: a put still read by the
// server is waited for first.
uint8_t* X11PixelBuffer(const TSDLView* View, int32_t Width, int32_t Height, int32_t& Stride);
// Shows the rectangle X, Y, W x H (top-left origin) of the view's pixel
// buffer on its window. False (nothing shown) without a buffer.
bool X11PutPixelBuffer(const TSDLView* View, int32_t X, int32_t Y, int32_t W, int32_t H);
// Lets go of the view's pixel buffer (the window goes).
void X11ReleasePixelBuffer(const TSDLView* View);

// The theme variant the window manager draws the view's frame with: "dark"
// or none (the desktop's own). False when the view has no native window or
// the video driver is not X11.
bool SetViewThemeVariant(const TSDLView* View, bool Dark);
std::string GetViewThemeVariant(const TSDLView* View);
// Cuts the view's window to the pixels Mask keeps (Width x Height, one byte a
// pixel, top row first, non-zero kept); nil gives the whole window back.
// False without a native window, an X11 driver or the shape extension.
bool SetViewShape(const TSDLView* View, int32_t Width, int32_t Height, const std::vector<uint8_t>* Mask);

// The view's window takes no pointer input: presses, releases and motion
// over it go to the window below it. False without a native window, an X11
// driver or the shape extension.
bool SetViewInputless(const TSDLView* View);

// Shows the view's window without taking the keyboard focus from the window
// that has it (popups: hints, the drag image, popup menus whose keys come
// through their owner). With a window manager that is the manager's work;
// without one SDL focuses every window it shows, so the focus is given back
// at once and SDL never reports the exchange. False without a native window.
bool ShowViewWithoutActivation(const TSDLView* View);
// Gives the view's shown window the keyboard focus when no window manager
// runs on the display, which would do that on a raise; nothing otherwise.
void FocusViewWithoutWindowManager(const TSDLView* View);
// The X11 window of the view; 0 when it has none (another video driver).
uint64_t X11WindowOf(const TSDLView* View);
// The pointer on the X screen as the server has it now (SDL's own answer
// follows only the motion it was told of); false without an X11 window.
bool X11PointerPos(int32_t& X, int32_t& Y);
