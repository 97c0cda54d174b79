#pragma once
// The services of every window that holds controls: a TServiceForm driven
// through the form services' operations.
//
// - Modal runs: ShowModal runs the form's modal loop over its owner's form
//   (the owner takes no input meanwhile); CloseForm(R) closes the window and
//   the run answers R. Closing any other way answers false.
// - Popups: ShowPopup shows the window as a borderless popup over its
//   owner, inside the work area of its monitor, and adds it to the owner's
//   Popups. A button press in the owner (unless the owner's OnPopupsPress
//   keeps them for it), the owner's activation or deactivation and Escape
//   in the popup close the popups, innermost first; a hidden popup leaves
//   its owner's list.
// - Keys: a window with popups hands its keys to the innermost popup; else
//   the window's shortcut handler and menu shortcuts see a key down before
//   the focused control does. A disabled window ignores keys.
// - Text input: the current input client's update brackets hold the form's
//   event guard, so a batch of input-method edits repaints once.
//
// InstallDrawFormServices makes AllocFrameForm create these. Main thread
// only.

#include <cstdint>

#include "platform/forms/TextInputClient.h"
#include "platform/formservices/FormServices.h"

class TFormPosHelper;
class TKeyboardData;
class TList;
class TServiceForm;

// Closes the popups at any button press of their owner without handing it
// on (false: the press is handled after the popups closed).
extern bool DISABLEMOUSEONPOPUP;
// Popups get a soft shadow window.
extern bool SHOWSHADOW;

// (Data): a key down offered before the focused control; set Data->Handled
// to take it.
using TFormShortcutProc = TObjectMethod<TKeyboardData*>;

class TDrawFormServices : public TFormServices {
public:
  explicit TDrawFormServices(TFrameFormStyle AStyle);

  TServiceForm* Form = nullptr;  // owned; nil once the form is gone
  TFormPosHelper* PosHelper = nullptr;  // owned
  bool ModalResult = false;
  TList* Popups = nullptr;  // the visible popups over this window, oldest first; owned
  TDrawFormServices* PopupOwner = nullptr;
  TMenuServices* Menu = nullptr;  // owned, made on first GetMenu
  TObjectMethod<TKeyboardData*> KeyboardHandler;  // Root's key entry
  TFormShortcutProc OnShortcut;
  TTextInputClientEventHandler PrevInputHandler;
  int32_t InputUpdateDepth = 0;

  String GetCaption() override;
  void SetCaption(const String& S) override;
  void SetConstraints(const TSize& S) override;
  bool GetFormFlag(TFrameFormFlag F) override;
  void SetFormFlag(TFrameFormFlag F, bool V) override;
  TRect GetBoundsRect() override;
  void SetBoundsRect(const TRect& R) override;
  bool GetActive() override;
  TMenuServices* GetMenu() override;
  void SetEnabled(bool V) override;
  void SetDefMouseCursor(int32_t Cursor) override;
  bool ShowModalInt(TFormServices* Owner) override;
  void SetInputClient(TTextInputClient* C) override;
  TTextInputClient* GetInputCllient() override;
  void Update() override;
  bool ShowPopup(TFormServices* Owner) override;
  void CloseForm(bool AModalResult) override;
  TRect GetNormalPos() override;
  void SetInputParams(const TInputParams& P) override;
  bool IsKeyPressed(uint16_t Key) override;
  void SetFormImage(TImage* Image, bool FreeImage, float Alpha) override;
  void SetFormProgress(TFormProgressState State, float Value) override;

  // The form's key entry.
  void PerformKeyboard(TKeyboardData* Data);
  void OnInputClientEvent(TTextInputClient* Client, TTextInputClientEventID Id, TRefObject* Data);
  // The menu bar changed the client area: the form lays itself out again.
  void DoClientResize(TRefObject* Sender);
  // The form's resize: the root control takes the client area W x H below
  // the menu bar the window draws, if any.
  void LayoutClient(int32_t W, int32_t H);
  // Refreshes every control directly on the root, then paints.
  void DesktopRefresh(TRefObject* Sender);
  // Called when the form is shown; nothing here.
  virtual void PerormUpdateIfNeeded() {}
  // The popups shown over this window now.
  int32_t GetPopupsCount() const;
  // The innermost popup over this window, or the window itself.
  TDrawFormServices* TopmostPopup();

protected:
  void Dispose() override;

private:
  bool PerformShortcuts(TKeyboardData* Data);
  // An enabled item of the menu bar's menus whose shortcut is the key is
  // clicked.
  bool PerformMenuShortcut(TKeyboardData* Data);
};

// ALLOCFORMFUNC of the drawn frame forms: sets the application's form
// background colour and makes the services.
TFormServices* AllocDrawFrameForm(TFrameFormStyle Style, const TFColor& BkColor);
// Installs AllocDrawFrameForm into ALLOCFORMFUNC, and the drop targets of
// their forms (AllocFormDragDropTarget) into ALLOCDRAGDROPTARGET.
void InstallDrawFormServices();
