/*
 * Runs popup windows through their life: makes the window under a light or dark look, places it
 * beside an anchor control, shows it for an owner window and cuts the link on closing. Popup works
 * out a position and hands over to PopupAtPos, which hooks the close query and the events of the
 * owner's root. Escape, Close and a moved or resized owner root lead to CloseForm, whose close
 * query DoCloseForm answers by unlinking and calling DoClose.
 */
#include "toolkit/services/PopupForm.h"

#include <algorithm>

#include "base/Exception.h"
#include "platform/forms/Screen.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"

bool DEFPOPUPDARKMODE = false;

namespace {

constexpr uint16_t PopupKeyEscape = 27;

// The look switch and the drawer choice for the making of a popup window;
// both restored when the scope ends, also by an exception.
struct TPopupMakeScope {
  bool SavedDark = DARKMODE;
  bool SavedHW = HWACCELERATED;
  explicit TPopupMakeScope(TPopupDarkMode M) {
    DARKMODE = M == pdm_Default ? DEFPOPUPDARKMODE : M == pdm_Dark;
    HWACCELERATED = false;
  }
  ~TPopupMakeScope() {
    DARKMODE = SavedDark;
    HWACCELERATED = SavedHW;
  }
};

TFrameControl* PopupRootOf(TPopupDarkMode M) {
  TPopupMakeScope Scope(M);
  TFormServices* S = AllocFrameForm(ffs_Popup, true);
  if (!S) throw TCommonException(u"No form services for a popup window");
  // The window is hidden on close, so the same form can be shown again by a later PopupAtPos.
  S->CloseMode = fcm_Hide;
  // The root's styles are made now, under the chosen look.
  S->Root->GetControlStyles();
  return S->Root;
}

}  // namespace

// Anchor (100, 200) with size 80 x 50 and both flags gives (20, 150). A downward popup 100 high at
// Y 1000 with Area.Bottom 1040 is pulled up to 940.
TPoint PlacePopup(const TPoint& Anchor, const TSize& Size, bool AUp, bool ARight, const TRect* Area) {
  TPoint P = Anchor;
  if (ARight) P.X -= Size.cx;
  if (AUp) P.Y -= Size.cy;
  if (Area) {
    P.X = ARight ? std::min(P.X, Area->Right - Size.cx) : std::max(P.X, Area->Left);
    P.Y = AUp ? std::max(P.Y, Area->Top) : std::min(P.Y, Area->Bottom - Size.cy);
  }
  return P;
}

// A virtual call in a constructor reaches this class's OnCreate, not a subclass's, hence the
// TNoCreate constructor for subclasses.
TPopupForm::TPopupForm(TPopupDarkMode ADarkMode) : TPopupForm(ADarkMode, TNoCreate{}) {
  OnCreate();
}

TPopupForm::TPopupForm(TPopupDarkMode ADarkMode, TNoCreate)
    : TFormComponent(PopupRootOf(ADarkMode), true, false, true) {
  SetFocus();
}

bool TPopupForm::Popup(TFrameControl* AControl, bool AUp, bool ARight) {
  TFormServices* S = AControl ? FindFormServices(AControl) : nullptr;
  if (!S || !FormServices) return false;
  const TPoint Anchor = AControl->ClientToAbsolute(ARight ? AControl->Width : 0, AUp ? 0 : AControl->Height);
  const TRect B = FormServices->GetBoundsRect();
  const TSize Size{RectWidth(B), RectHeight(B)};
  // Placed without limits first to find the monitor, then again from Anchor inside that monitor's
  // work area.
  TPoint Pos = PlacePopup(Anchor, Size, AUp, ARight, nullptr);
  if (TScreen* Scr = Screen()) {
    if (TScreenMonitor* M = Scr->FindSuperiorMonitor(Bounds(Pos.X, Pos.Y, Size.cx, Size.cy))) {
      const TRect Area = M->GetWorkAreaRect();
      Pos = PlacePopup(Anchor, Size, AUp, ARight, &Area);
    }
  }
  return PopupAtPos(S, Pos);
}

bool TPopupForm::PopupAtPos(TFormServices* AOwner, const TPoint& APoint) {
  if (!AOwner || !FormServices || Owner || FormServices->GetVisible()) return false;
  FormServices->SetPos(APoint.X, APoint.Y);
  FormServices->OnCloseQuery = MakeMethod<&TPopupForm::DoCloseForm>(this);
  FormServices->ShowPopup(AOwner);
  Owner = AOwner;
  OwnerRoot = AOwner->Root;
  if (OwnerRoot) OwnerRoot->GetEvents()->AddEx({CTRL_EVENT_AFTER_ORIGIN, CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_DESTROY}, this);
  return true;
}

void TPopupForm::Close() {
  if (FormServices) FormServices->CloseForm(true);
}

void TPopupForm::DoClose() {
  if (OnClose) OnClose(this);
}

void TPopupForm::UnlinkOwner() {
  if (OwnerRoot) {
    if (OwnerRoot->Events) {
      OwnerRoot->Events->Remove(CTRL_EVENT_AFTER_ORIGIN, this);
      OwnerRoot->Events->Remove(CTRL_EVENT_AFTER_SIZE, this);
      OwnerRoot->Events->Remove(CTRL_EVENT_DESTROY, this);
    }
    OwnerRoot = nullptr;
  }
}

void TPopupForm::DoCloseForm(TFormServices* Sender, bool* Allow) {
  // An OnClose handler may drop the popup; this reference keeps its fields valid until the end.
  TRef<TFrameControl> Hold = TRef<TFrameControl>::Share(this);
  // Cleared first so that one opening is answered once; PopupAtPos sets it again.
  if (Sender) Sender->OnCloseQuery = {};
  UnlinkOwner();
  DoClose();
  // Cleared after DoClose, so OnClose can still read Owner, and a PopupAtPos from inside OnClose
  // returns false.
  Owner = nullptr;
  *Allow = true;
}

void TPopupForm::DoAfterSetSize() {
  if (FormServices && Parent == FormServices->Root) {
    const TFrameControl* R = FormServices->Root;
    if (R->Width != Width || R->Height != Height) FormServices->SetClientSize(Width, Height);
  }
  TFormComponent::DoAfterSetSize();
}

void TPopupForm::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == CTRL_EVENT_DESTROY && OwnerRoot && Sender == OwnerRoot) {
    // The owner window goes: its root leaves no link behind.
    OwnerRoot = nullptr;
    // With OwnerRoot already null, the UnlinkOwner this close leads to leaves the dying root's
    // event list alone.
    Close();
  }
  if (Owner && OwnerRoot && Sender == OwnerRoot &&
      (EventID == CTRL_EVENT_AFTER_SIZE || EventID == CTRL_EVENT_AFTER_ORIGIN))
    Close();
  TFormComponent::EventProc(Sender, EventID, Data);
}

void TPopupForm::DoKeyboardAfter(TKeyboardData* Data) {
  if (Data->Action == kDown && Data->Key == PopupKeyEscape) {
    Data->Handled = true;
    Close();
    return;
  }
  TFormComponent::DoKeyboardAfter(Data);
}
