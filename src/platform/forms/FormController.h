#pragma once
// The platform controller of a form: the contract a platform back end
// implements for one window.
//
// Every state change of a TQzForm goes to its controller first (SetCaption,
// SetVisible, ...). A controller that applied the change natively reports
// the new state back through UpdateForm and answers true; one that cannot
// (its native window does not exist yet) answers false and the form records
// the value itself. Either way the form's fields and its listeners' news
// come from TQzForm::UpdateForm alone.
//
// Pure virtuals are what a back end must implement; the rest have working
// defaults. A back end registers its allocator with
// RegisterFormControllerAllocator from its install function. Main thread
// only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "platform/forms/TextInputClient.h"

class TBitmap;
class TQzForm;

enum TFormNotifyEvent : uint8_t {
  fneActivate,
  fneDeactivate,
  fneCaptionChanged,
  fneCaptureChanged,
  fneCursorChanged,
  fneVisibleChanged,
  fnePosChanged,
  fneSizeChanged,
  fneTaskBarVisibleChanged,
  fneStayOntopChanged,
  fneStateChanged,
  fneStyleChanged,
  fneBorderIconsChanged,
  fneNCClick
};

enum TWindowFlags : uint8_t { wfMinimized, wfMaximized };
// Set of TWindowFlags, bit n for ordinal n. Minimised and maximised may be
// set together: restoring a minimised maximised form maximises it again.
using TQzFormState = uint8_t;
inline constexpr TQzFormState FormStateOf(TWindowFlags F) { return TQzFormState(1u << F); }
inline constexpr TQzFormState wsMinimized = 1, wsMaximized = 2;

enum TQzFormStyle : uint8_t { fsClear, fsNormal, fsSizeToolWindow, fsFixedToolWindow, fsPopup, fsSingle, fsDialog };

enum TQzBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
// Set of TQzBorderIcon, bit n for ordinal n.
using TQzBorderIcons = uint8_t;
inline constexpr TQzBorderIcons biDefault = 1 | 2 | 4;

enum TQzCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

// Progress shown on the application's icon.
enum TQzFormProgressState : uint8_t { fps_NoProgress, fps_Normal, fps_Error, fps_Paused };

class TFormController;
using TAllocFormControllerProc = TFormController* (*)(TQzForm* Form);

// One reported change; only the field of Kind is read.
struct TFormUpdate {
  TFormNotifyEvent Kind = fneActivate;
  TPoint Pos;
  TSize Size;
  String Caption;
  int32_t Cursor = 0;
  bool Visible = false, TaskBarVisible = false, StayOnTop = false;
  TQzFormState State = 0;
  TQzFormStyle Style = fsNormal;
  TQzBorderIcons BorderIcons = 0;
};

// Where text input happens now, for the system's input-method window.
struct TInputParams {
  bool Active = false;
  TPoint Pos;               // the caret, client pixels
  int32_t CaretHeight = 0;  // pixels; 0 when unknown
};

class TFormController : public TRefObject {
public:
  // Links itself into Form (Form->Controller). The form takes its bounds
  // from GetDefaultBoundsRect once the allocator returns, so a back end must
  // answer it from the end of its constructor on.
  explicit TFormController(TQzForm* AForm);

  TTextInputClient* InputClient = nullptr;  // not owned
  TTextInputClientEventHandler PrevInputHandler;
  TQzForm* Form = nullptr;
  TFormController* ModalChild = nullptr;

  // Scale from form pixels to the platform's drawing units.
  virtual double GetScX() { return 1.0; }
  virtual double GetScY() { return 1.0; }
  // The window's outer bounds in screen pixels now.
  virtual TRect GetDefaultBoundsRect() = 0;
  virtual bool GetCaptured() = 0;
  virtual TPoint ClientToScreen(const TPoint& P) = 0;
  virtual TPoint ScreenToClient(const TPoint& P) = 0;
  // P is a screen point; true when it lies inside the client area.
  virtual bool ClientHitTest(const TPoint& P);
  virtual bool SetBoundsRect(const TRect& R) = 0;
  virtual bool SetCaption(const String& S) = 0;
  virtual bool SetCursor(int32_t Cursor) = 0;
  virtual bool SetVisible(bool V) = 0;
  virtual bool SetTaskBarVisible(bool V) = 0;
  virtual bool SetStayOnTop(bool V) = 0;
  virtual bool SetFormState(TQzFormState S) = 0;
  virtual bool SetFormStyle(TQzFormStyle S) = 0;
  virtual bool SetBorderIcons(TQzBorderIcons B) = 0;
  virtual void SetFullScreen(bool V) = 0;
  // Draws the user's attention to the window; nothing here.
  virtual void FlashForm() {}
  // Brings the window to the front and gives it the keyboard.
  virtual void Activate() = 0;
  // Closes the window according to GetCloseAction.
  virtual void Close() = 0;
  virtual void Capture() = 0;
  virtual void ReleaseCapture() = 0;
  virtual void Invalidate() = 0;
  virtual void InvalidateRect(const TRect& R) = 0;
  // The client area in client pixels (left and top 0).
  virtual TRect GetClientRect() = 0;
  // Offset of the client area inside the outer bounds.
  virtual TPoint GetClientOffs() = 0;
  // The window's index in the window list (ViewWrapper.h).
  virtual uint64_t GetHandle() = 0;
  virtual bool GetActive();
  virtual bool GetFullScreen() = 0;
  // The application-wide form background colour, opaque, or opaque white.
  virtual TFColorA GetDefBkColor();
  virtual void UpdateBkColor(const TFColorA&) {}
  // Runs the form modally until it hides or the application terminates.
  virtual void ShowModal(TFormController* Owner);
  virtual void ShowPopup(TFormController* Owner);
  // The handler installed on the input client.
  virtual void OnInputClientEvent(TTextInputClient* Client, TTextInputClientEventID Id, TRefObject* Data);
  virtual void OnChangeInputClientSelection(TTextInputClient*) {}
  virtual void SetInputClient(TTextInputClient* Client);
  virtual void SetInputParams(const TInputParams&) {}
  virtual bool IsKeyPressed(uint16_t) { return false; }
  virtual bool SetProgress(TQzFormProgressState, float) { return false; }
  virtual bool SetLayeredBitmap(TBitmap*, int32_t) { return false; }
  // The form's least size changed: a back end with a window manager tells it.
  virtual void ConstraintsChanged() {}

  // Support for back ends.
  void NotifyForm(TFormNotifyEvent E);
  void PerformRefresh(const TRect& R);
  void UpdateForm(const TFormUpdate* Updates, int32_t Count);
  void UpdateForm(std::initializer_list<TFormUpdate> Updates) { UpdateForm(Updates.begin(), int32_t(Updates.size())); }
  // caNone while a modal child is shown, else the form's CloseQuery.
  TQzCloseAction GetCloseAction();
};

// The allocator forms use when they are given none.
void RegisterFormControllerAllocator(TAllocFormControllerProc P);
TAllocFormControllerProc GetFormControllerAllocator();

// The dark appearance of the program's windows (the theme switch): the
// program sets it at start from its own setting. Until then it follows the
// desktop's GTK theme as GTK documents it: a GTK_THEME naming the dark
// variant ("Adwaita:dark") means dark, any other or none light. A back end
// applies it to each native window it makes.
void SetDarkMode(bool Dark);
bool GetDarkMode();
// What GTK_THEME Value asks for: true for a theme whose variant (after the
// last ':') is "dark".
bool ThemeNameIsDark(const char* Value);

// The application-wide form background colour.
void SetFormBkColor(const TFColor& C);
// The colour and true, or white and false when it was never set.
bool GetFormBkColor(TFColor& C);
