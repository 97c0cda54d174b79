/*
 * Supplies the default behaviour behind a platform window and the application-wide settings its
 * forms share: allocator, dark mode and background colour. Events from a back end pass through the
 * controller to its form, and most of these steps do nothing when there is no form. A modal run
 * marks the owner through ModalChild, which blocks the owner's closing until the loop ends. Text
 * input is watched by hooking the client's event handler and chaining to the one it replaced.
 */
#include "platform/forms/FormController.h"

#include <cstdlib>
#include <cstring>

#include "base/Application.h"
#include "base/Threads.h"
#include "platform/forms/QzForm.h"

namespace {

TAllocFormControllerProc DefaultAllocator = nullptr;
TFColor FormBkColor = CL_WHITE;
// Tells a white chosen by the program from a colour that was never set.
bool FormBkColorSet = false;

}  // namespace

void RegisterFormControllerAllocator(TAllocFormControllerProc P) { DefaultAllocator = P; }
TAllocFormControllerProc GetFormControllerAllocator() { return DefaultAllocator; }

namespace {
int8_t DarkModeSet = -1;  // -1: not set by the program
}  // namespace

bool ThemeNameIsDark(const char* Value) {
  if (!Value) return false;
  const char* Colon = std::strrchr(Value, ':');
  // Case matters and a bare "dark" without a colon is not enough; "Adwaita:dark" passes.
  return Colon && std::strcmp(Colon + 1, "dark") == 0;
}

void SetDarkMode(bool Dark) { DarkModeSet = Dark ? 1 : 0; }

bool GetDarkMode() {
  if (DarkModeSet >= 0) return DarkModeSet == 1;
  // Read on each call until SetDarkMode has been used.
  return ThemeNameIsDark(std::getenv("GTK_THEME"));
}

void SetFormBkColor(const TFColor& C) {
  FormBkColor = C;
  FormBkColorSet = true;
}

bool GetFormBkColor(TFColor& C) {
  C = FormBkColorSet ? FormBkColor : CL_WHITE;
  return FormBkColorSet;
}

TFormController::TFormController(TQzForm* AForm) : Form(AForm) {
  if (Form) Form->Controller = this;
}

bool TFormController::ClientHitTest(const TPoint& P) {
  const TPoint C = ScreenToClient(P);
  const TRect R = GetClientRect();
  // The far edges are outside: in a client area 640 wide, X 639 hits and 640 doesn't.
  return C.X >= 0 && C.Y >= 0 && C.X < RectWidth(R) && C.Y < RectHeight(R);
}

bool TFormController::GetActive() { return Form && Form->Active; }

TFColorA TFormController::GetDefBkColor() {
  TFColor C;
  if (!GetFormBkColor(C)) return CLA_WHITE;
  return {C.B, C.G, C.R, 255};
}

void TFormController::ShowModal(TFormController* Owner) {
  if (Owner) {
    // One modal child per owner: a second request returns without showing its form.
    if (Owner->ModalChild) return;
    Owner->ModalChild = this;
  }
  // The form (and with it this controller) stays while the loop runs.
  TRef<TQzForm> Hold = TRef<TQzForm>::Share(Form);
  // Runs on every way out of the loop. Declared after Hold, it is destroyed first, so the form and
  // this controller still exist when it compares Self and reactivates the owner.
  struct TRestore {
    TFormController* Owner;
    TFormController* Self;
    ~TRestore() {
      if (!Owner) return;
      if (Owner->ModalChild == Self) Owner->ModalChild = nullptr;
      if (Owner->Form) Owner->Form->Activate();
    }
  } Restore{Owner, this};
  Form->SetVisible(true);
  while (Form->Visible) {
    if (!App || App->GetTerminated()) break;
    App->ProcessMessages();
    Sleep(1);
  }
}

void TFormController::ShowPopup(TFormController*) {
  if (Form) Form->SetVisible(true);
}

void TFormController::OnInputClientEvent(TTextInputClient* Client, TTextInputClientEventID Id, TRefObject* Data) {
  // The controller reacts first, then the handler that was there before still gets every event.
  if (Id == ice_SelectionCange) OnChangeInputClientSelection(Client);
  if (PrevInputHandler) PrevInputHandler(Client, Id, Data);
}

void TFormController::SetInputClient(TTextInputClient* Client) {
  if (Client == InputClient) return;
  // PrevInputHandler still belongs to the old client here, so it must be put back before the new
  // client's handler overwrites it. The old client is called, so it must still exist: pass nil
  // before destroying it.
  if (InputClient) SetInputClientEventHandler(InputClient, PrevInputHandler);
  InputClient = Client;
  if (Client)
    PrevInputHandler = SetInputClientEventHandler(Client, MakeMethod<&TFormController::OnInputClientEvent>(this));
  else
    PrevInputHandler = {};
}

void TFormController::NotifyForm(TFormNotifyEvent E) {
  if (Form) Form->Notify(E);
}

void TFormController::PerformRefresh(const TRect& R) {
  if (Form) Form->DoRefresh(R);
}

void TFormController::UpdateForm(const TFormUpdate* Updates, int32_t Count) {
  if (Form) Form->UpdateForm(Updates, Count);
}

TQzCloseAction TFormController::GetCloseAction() {
  // The form isn't even asked while a modal child is up. Otherwise caNone stands unless CloseQuery
  // changes it.
  if (ModalChild) return caNone;
  TQzCloseAction A = caNone;
  if (Form) Form->CloseQuery(A);
  return A;
}
