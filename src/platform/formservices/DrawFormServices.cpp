/*
 * Runs a drawn top-level window behind the form services interface. The constructor makes the form
 * and its root control and routes the form's key, resize and move events to this object or to the
 * root; Dispose cuts those links again. Form can be null while the object lives on, so the window
 * operations test it first. Windows are chained through Popups and PopupOwner, and a key goes down
 * that chain to the newest popup before shortcuts, menus and controls see it.
 */
#include "platform/formservices/DrawFormServices.h"

#include <algorithm>
#include <cmath>

#include "base/List.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/InputTypes.h"
#include "platform/forms/FormController.h"
#include "platform/formservices/DragDropTarget.h"
#include "platform/formservices/FormPosHelper.h"
#include "platform/formservices/PopupShadow.h"
#include "platform/formservices/RootControl.h"
#include "platform/formservices/ServiceForm.h"
#include "platform/menus/MenuDesc.h"
#include "platform/menus/MenuServices.h"
#include "toolkit/core/FrameInput.h"

bool DISABLEMOUSEONPOPUP = false;
bool SHOWSHADOW = false;

namespace {

constexpr TDevDrawMode DrawModes[2] = {ddm_Software, ddm_Hardware};
constexpr uint16_t KeyEscape = 27;

// One guarded entry of a form for a scope (nothing without a form).
struct TServicesEntry {
  explicit TServicesEntry(TDrawFrameForm* F) : Form(F), Hold(TRef<TDrawFrameForm>::Share(F)) {
    if (Form) Form->EventEnter(1);
  }
  // Hold is released only after this body has run, so the form still exists for EventLeave even
  // when its services let go of it inside the scope.
  ~TServicesEntry() {
    if (Form) Form->EventLeave();
  }
  TDrawFrameForm* Form;
  TRef<TDrawFrameForm> Hold;
};

}  // namespace

TFormServices* AllocDrawFrameForm(TFrameFormStyle Style, const TFColor& BkColor) {
  SetFormBkColor(BkColor);
  return new TDrawFormServices(Style);
}

void InstallDrawFormServices() {
  ALLOCFORMFUNC = &AllocDrawFrameForm;
  ALLOCDRAGDROPTARGET = &AllocFormDragDropTarget;
}

// ---- Creation and disposal ------------------------------------------------------------

TDrawFormServices::TDrawFormServices(TFrameFormStyle AStyle) : TFormServices(AStyle) {
  bool TaskBar = true;
  Form = new TServiceForm(DrawModes[HWACCELERATED ? 1 : 0]);
  switch (AStyle) {
    case ffs_Standard: break;
    case ffs_Sizeable: Form->SetBorderIcons(TQzBorderIcons(Form->BorderIcons & ~(1u << biMinimize))); break;
    case ffs_Fixed: Form->SetFormStyle(fsDialog); break;
    case ffs_Dialog:
      Form->SetFormStyle(fsDialog);
      Form->SetBorderIcons(TQzBorderIcons(1u << biSystemMenu));
      TaskBar = false;
      break;
    case ffs_SizeableDialog:
      Form->SetBorderIcons(TQzBorderIcons(1u << biSystemMenu | 1u << biMaximize));
      TaskBar = false;
      break;
    case ffs_Popup:
    case ffs_DragObject:
      Form->SetFormStyle(fsPopup);
      TaskBar = false;
      break;
  }
  PosHelper = new TFormPosHelper(Form);
  Form->SetTaskBarVisible(TaskBar);
  auto* R = new TRootControl(Form->Root);
  KeyboardHandler = MakeMethod<&TFrameControl::PerformKeyboard>(static_cast<TFrameControl*>(R));
  // Keys come to PerformKeyboard first, which passes them to KeyboardHandler, the root's own
  // entry, only when no popup or shortcut takes them.
  Form->OnKeyboard = MakeMethod<&TDrawFormServices::PerformKeyboard>(this);
  Form->OnResize = MakeMethod<&TDrawFormServices::LayoutClient>(this);
  Form->OnMove = MakeMethod<&TFrameControl::DoAfterSetOrigin>(static_cast<TFrameControl*>(R));
  R->SetSizeProp(Form->GetClientSize());
  SetRoot(R);
  Form->RootControl = R;
  Form->Services = this;
}

void TDrawFormServices::Dispose() {
  // Must come first: it needs Form and its controller to close open update brackets and to give
  // the client its earlier handler back.
  SetInputClient(nullptr);
  TRefObject::Free(std::exchange(PosHelper, nullptr));
  if (PopupOwner && PopupOwner->Popups) PopupOwner->Popups->Remove(this);
  PopupOwner = nullptr;
  // Form is cleared before the form is closed down, so a call that comes back into this object
  // meanwhile finds no form to work on.
  if (TServiceForm* F = std::exchange(Form, nullptr)) {
    F->ClosePopups();
    F->Services = nullptr;
    F->OnKeyboard = {};
    F->Free();
  }
  TFormServices::Dispose();
  // Popups that outlive this window lose their pointer to it; otherwise their own Dispose would
  // reach into a freed owner.
  if (Popups) {
    for (int32_t I = 0; I < Popups->GetCount(); ++I)
      static_cast<TDrawFormServices*>(Popups->GetItems(I))->PopupOwner = nullptr;
    TRefObject::Free(std::exchange(Popups, nullptr));
  }
  TRefObject::Free(std::exchange(Menu, nullptr));
}

// ---- Window state ---------------------------------------------------------------------

String TDrawFormServices::GetCaption() { return Form ? Form->Caption : String(); }

void TDrawFormServices::SetCaption(const String& S) {
  if (Form) Form->SetCaption(S);
}

void TDrawFormServices::SetConstraints(const TSize& S) {
  // Has to be compared before the inherited call, which takes the new value.
  const bool Changed = !(S == Constraints);
  TFormServices::SetConstraints(S);
  if (Changed && Form && Form->Controller) Form->Controller->ConstraintsChanged();
}

bool TDrawFormServices::GetFormFlag(TFrameFormFlag F) {
  if (!Form) return false;
  switch (F) {
    case fff_Vsible: return Form->Visible;
    case fff_Minimized: return (Form->FormState & wsMinimized) != 0;
    case fff_Maximized: return (Form->FormState & wsMaximized) != 0;
    case fff_FullScreen: return Form->GetFullScreen();
    case fff_HWAccelerated: return Form->GetDrawMode() == ddm_Hardware;
  }
  return false;
}

void TDrawFormServices::SetFormFlag(TFrameFormFlag F, bool V) {
  if (!Form) return;
  switch (F) {
    case fff_Vsible:
      if (Form->Visible != V) Form->SetVisible(V);
      break;
    case fff_Minimized:
    case fff_Maximized: {
      const TQzFormState Bit = F == fff_Minimized ? wsMinimized : wsMaximized;
      Form->SetFormState(TQzFormState(V ? Form->FormState | Bit : Form->FormState & ~Bit));
      break;
    }
    case fff_FullScreen:
      if (Form->GetFullScreen() != V) {
        Form->SetFullScreen(V);
        const TSize C = Form->GetClientSize();
        LayoutClient(C.cx, C.cy);
      }
      break;
    case fff_HWAccelerated: Form->SetDrawMode(DrawModes[V ? 1 : 0]); break;
  }
}

TRect TDrawFormServices::GetBoundsRect() { return Form ? Form->BoundsRect : NullRect; }

void TDrawFormServices::SetBoundsRect(const TRect& R) {
  if (Form) Form->SetBoundsRect(R);
}

bool TDrawFormServices::GetActive() { return Form && Form->GetActive(); }

void TDrawFormServices::SetEnabled(bool V) {
  if (V == Enabled) return;
  TFormServices::SetEnabled(V);
  if (Form) Form->InputDisabled = !V;
}

void TDrawFormServices::SetDefMouseCursor(int32_t Cursor) {
  TFormServices::SetDefMouseCursor(Cursor);
  if (Form) Form->DefCursor = Cursor;
}

TRect TDrawFormServices::GetNormalPos() { return PosHelper ? PosHelper->NormalRect : GetFormBounds(this); }

// Entering and at once leaving the event guard is the whole work; DesktopRefresh ends with it to
// get the refreshed controls painted.
void TDrawFormServices::Update() {
  if (!Form) return;
  TServicesEntry Entry(Form);
}

bool TDrawFormServices::IsKeyPressed(uint16_t Key) { return Form && Form->Controller->IsKeyPressed(Key); }

// Alpha is scaled by 256 and rounded: 1.0 gives 256, 0.5 gives 128. It is not clamped here.
void TDrawFormServices::SetFormImage(TImage* Image, bool FreeImage, float Alpha) {
  if (Form && Image)
    if (TBitmap* B = Image->GetOriginalBitmap())
      Form->Controller->SetLayeredBitmap(B, int32_t(std::nearbyint(Alpha * 256.0f)));
  // Runs with or without a form, so an image handed over with FreeImage true is released even when
  // it was not used.
  if (FreeImage) TRefObject::Free(Image);
}

void TDrawFormServices::SetFormProgress(TFormProgressState State, float Value) {
  if (Form) Form->Controller->SetProgress(State, Value);
}

void TDrawFormServices::DoClientResize(TRefObject* Sender) {
  if (Form && Sender && Sender == Menu) Form->DoResize(true);
}

// The bar's height is cut to the client height: W 400, H 300 and a 24 pixel bar give the root {0,
// 24, 400, 300}, while H 10 gives {0, 10, 400, 10}, an empty root.
void TDrawFormServices::LayoutClient(int32_t W, int32_t H) {
  if (!Root) return;
  // A menu bar the window draws itself takes the top of the client area.
  const int32_t Top = Menu ? std::clamp(Menu->LayoutMenuBar(W), 0, std::max(H, 0)) : 0;
  // With no bar and the root already at the top, a new size is enough. A root still below a former
  // bar also has to move up, so it goes on to SetBoundsRect.
  if (Top == 0 && Root->GetOrigin().Y == 0) {
    Root->SetSize(W, H);
    return;
  }
  Root->SetBoundsRect({0, Top, W, H});
}

void TDrawFormServices::DesktopRefresh(TRefObject*) {
  if (!Root) return;
  for (int32_t I = 0; I < Root->Children.Count(); ++I) Root->Children.GetControl(I)->Refresh();
  Update();
}

// ---- Modal runs and popups ------------------------------------------------------------

bool TDrawFormServices::ShowModalInt(TFormServices* Owner) {
  ModalResult = false;
  if (!Form) return false;
  // The modal loop runs inside the form's own method, so the form must outlive it even if Dispose
  // lets go of it meanwhile.
  TRef<TServiceForm> Hold = TRef<TServiceForm>::Share(Form);
  auto* O = dynamic_cast<TDrawFormServices*>(Owner);
  // The owner's menus are reduced while the modal window runs.
  TRef<TMenuServices> OwnerMenu = TRef<TMenuServices>::Share(O ? O->Menu : nullptr);
  if (OwnerMenu) OwnerMenu->MenuShowHide(true);
  try {
    Form->ShowModal(O && O->Form ? O->Form : nullptr);
  } catch (...) {
    // The owner's menu is restored on an exception too; without this it would stay reduced after
    // the run.
    if (OwnerMenu) OwnerMenu->MenuShowHide(false);
    throw;
  }
  if (OwnerMenu) OwnerMenu->MenuShowHide(false);
  return ModalResult;
}

void TDrawFormServices::CloseForm(bool AModalResult) {
  if (!Form) {
    ModalResult = false;
    return;
  }
  Form->Close();
  // Stored after Close returns, so code that runs during Close still sees the earlier value.
  ModalResult = AModalResult;
}

bool TDrawFormServices::ShowPopup(TFormServices* Owner) {
  if (!Form || Form->Visible) return false;
  auto* O = dynamic_cast<TDrawFormServices*>(Owner);
  if (O && O->Form) {
    PopupOwner = O;
    if (!O->Popups) O->Popups = new TList;
    Form->ShowPopup(O->Form);
    // Only a popup that really became visible gets a shadow and a place in the owner's list; the
    // result is true either way.
    if (Form->Visible) {
      if (SHOWSHADOW) {
        TRefObject::Free(std::exchange(Form->Shadow, nullptr));
        Form->Shadow = MakePopupShadow(Form->BoundsRect);
        if (Form->Shadow) Form->Shadow->ShowPopup(O->Form);
      }
      // Appended at the end, because PerformKeyboard and TopmostPopup take the last entry as the
      // newest popup. The test keeps a popup from being listed twice.
      if (O->Popups->IndexOf(this) < 0) O->Popups->Add(this);
    }
  } else {
    Form->ShowPopup(nullptr);
  }
  return true;
}

int32_t TDrawFormServices::GetPopupsCount() const { return Popups ? Popups->GetCount() : 0; }

TDrawFormServices* TDrawFormServices::TopmostPopup() {
  TDrawFormServices* S = this;
  while (S->GetPopupsCount() > 0) S = static_cast<TDrawFormServices*>(S->Popups->Last());
  return S;
}

// ---- Keys -----------------------------------------------------------------------------

void TDrawFormServices::PerformKeyboard(TKeyboardData* Data) {
  // A key handler may close this window, and the code below still reads its members afterwards.
  TRef<TDrawFormServices> Hold = TRef<TDrawFormServices>::Share(this);
  if (GetPopupsCount() > 0) {
    // The innermost popup takes the keys, inside its own guarded entry.
    auto* P = static_cast<TDrawFormServices*>(Popups->Last());
    TRef<TDrawFormServices> HoldPopup = TRef<TDrawFormServices>::Share(P);
    // P looks at its own popups in the same way, so the key moves down one level per call.
    TServicesEntry Entry(P->Form);
    P->PerformKeyboard(Data);
    return;
  }
  // Tested after the hand-over, so a disabled window still passes keys to its popups.
  if (!Enabled) return;
  // Only a key down can be a shortcut. One that is taken reaches neither the focused control nor
  // the Escape rule below.
  if (Data->Action == kDown && PerformShortcuts(Data)) return;
  if (KeyboardHandler) KeyboardHandler(Data);
  // Escape that no control took closes a popup.
  if (!Data->Handled && PopupOwner && Data->Action == kDown && Data->Key == KeyEscape &&
      GetKeyboardShift(Data->Shift).IsEmpty()) {
    // Reached for a plain Escape in a window with a PopupOwner; with a shift key held, the key
    // stays unhandled.
    Data->Handled = true;
    CloseForm(false);
  }
}

bool TDrawFormServices::PerformShortcuts(TKeyboardData* Data) {
  if (OnShortcut) {
    OnShortcut(Data);
    if (Data->Handled) return true;
  }
  return PerformMenuShortcut(Data);
}

// ---- Text input -----------------------------------------------------------------------

TTextInputClient* TDrawFormServices::GetInputCllient() {
  return Form && Form->Controller ? Form->Controller->InputClient : nullptr;
}

void TDrawFormServices::SetInputClient(TTextInputClient* C) {
  if (!Form || !Form->Controller) return;
  TTextInputClient* Cur = Form->Controller->InputClient;
  if (C == Cur) return;
  if (Cur) {
    // The old client's end-update events no longer count once it is replaced, so each guard entry
    // taken for it is left here; otherwise the form would stay entered.
    for (; InputUpdateDepth > 0; --InputUpdateDepth) Form->EventLeave();
    // PrevInputHandler belongs to Cur and is overwritten below, so it has to go back first.
    SetInputClientEventHandler(Cur, PrevInputHandler);
  }
  Form->Controller->SetInputClient(C);
  if (C)
    PrevInputHandler = SetInputClientEventHandler(C, MakeMethod<&TDrawFormServices::OnInputClientEvent>(this));
  else
    PrevInputHandler = {};
}

void TDrawFormServices::OnInputClientEvent(TTextInputClient* Client, TTextInputClientEventID Id, TRefObject* Data) {
  const bool Current = Form && Form->Controller && Client == Form->Controller->InputClient;
  if (Current && Id == ice_BeginUpdate) {
    Form->EventEnter(1);
    ++InputUpdateDepth;
  } else if (Current && Id == ice_EndUpdate && InputUpdateDepth >= 1) {
    // The depth test in the condition ignores an end whose begin came before this handler was
    // attached, which would otherwise leave the guard once too often.
    --InputUpdateDepth;
    Form->EventLeave();
  }
  if (PrevInputHandler) PrevInputHandler(Client, Id, Data);
}

void TDrawFormServices::SetInputParams(const TInputParams& P) {
  if (!Form || !Form->Controller) return;
  TInputParams N;
  N.Active = P.Active;
  if (P.Active) {
    const TPoint O = Root ? Root->ClientToAbsolute(0, 0) : NullPoint;
    N.Pos = {P.Pos.X - O.X, P.Pos.Y - O.Y};
    N.CaretHeight = P.CaretHeight;
  }
  Form->Controller->SetInputParams(N);
}

// ---- Menu -----------------------------------------------------------------------------

TMenuServices* TDrawFormServices::GetMenu() {
  // Without a menu factory or a window the result is null and Menu stays unset, so a later call
  // tries again.
  if (!Menu && ALLOCMENUSERVICES && Form && Form->Controller) {
    Menu = ALLOCMENUSERVICES(Form->Controller->GetHandle(), Root ? Root->GetControlStyles() : nullptr);
    if (Menu) Menu->OnResize = MakeMethod<&TDrawFormServices::DoClientResize>(this);
  }
  return Menu;
}

namespace {

// The first enabled item of M or its submenus whose shortcut is the key.
bool FindMenuShortcut(TMenuDesc* M, uint16_t Key, TShiftState Shift, TMenuDesc*& Found, int32_t& Index) {
  if (!M) return false;
  for (int32_t I = 0; I < M->GetCount(); ++I) {
    const TMenuItemDesc& It = M->GetItem(I);
    // A disabled item also keeps its whole submenu out of the search.
    if (It.Disabled || It.IsDivider()) continue;
    // An item that opens a non-empty submenu is not matched by its own shortcut; one whose submenu
    // is empty counts as a plain item.
    if (It.Submenu && It.Submenu->GetCount() > 0) {
      if (FindMenuShortcut(It.Submenu, Key, Shift, Found, Index)) return true;
      continue;
    }
    if (CheckShortcut(It.Shortcut, Key, Shift)) {
      Found = M;
      Index = I;
      return true;
    }
  }
  return false;
}

bool FindMainMenuShortcut(TMenuServices* S, uint16_t Key, TShiftState Shift, TMenuDesc*& Found, int32_t& Index) {
  for (int32_t I = 0; I < S->GetCount(); ++I) {
    TMainMenuItem* Item = S->GetItem(I);
    if (!Item || Item->IsDisabled() || Item->IsHidden()) continue;
    if (FindMenuShortcut(Item->GetPopup(), Key, Shift, Found, Index)) return true;
  }
  return false;
}

}  // namespace

bool TDrawFormServices::PerformMenuShortcut(TKeyboardData* Data) {
  if (!Menu) return false;
  TRef<TMenuServices> Hold = TRef<TMenuServices>::Share(Menu);
  // Asked before GetDisableShortcuts, so that setting does not stop the keys the menu handles
  // itself.
  if (Menu->PerformMenuKey(Data->Key, Data->Shift)) {
    Data->Handled = true;
    return true;
  }
  if (Menu->GetDisableShortcuts()) return false;
  TMenuDesc* Found = nullptr;
  int32_t Index = -1;
  // This first search spares the OnUpdate call for keys that match nothing.
  if (!FindMainMenuShortcut(Menu, Data->Key, Data->Shift, Found, Index)) return false;
  // The menus bring their states up to date first, as before they open.
  if (Menu->OnUpdate) {
    Menu->OnUpdate(Menu);
    // OnUpdate may have disabled, moved or rebuilt items, so the first result can be stale and the
    // search runs again.
    if (!FindMainMenuShortcut(Menu, Data->Key, Data->Shift, Found, Index)) return false;
  }
  TRef<TMenuDesc> HoldMenu = TRef<TMenuDesc>::Share(Found);
  Data->Handled = true;
  Found->PerformClick(Index);
  return true;
}
