/*
 * Attaches a drop-down list to edits, buttons and speed buttons. TPopupHelper keeps one TComboData
 * per control, tying it to the provider that holds its text, and routes clicks, keys, wheel and
 * destruction; TComboHelper adds the items, the list window and the stepping. Popup sets
 * ActiveControl, remembers the text and shows the list; DoCloseDropDownList clears ActiveControl
 * and writes the chosen or the remembered text. ActiveControl therefore marks the list as open.
 * The GetCombo functions create a helper once and keep it in the control's tags.
 */
#include "toolkit/editors/FrameComboBox.h"

#include "toolkit/core/FrameImage.h"
#include "toolkit/editors/DriveBtnHelper.h"

#include <algorithm>
#include <cmath>

#include "base/CaseFolding.h"
#include "base/StringList.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/SysImage.h"
#include "platform/forms/Screen.h"
#include "platform/formservices/FormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/StylesStore.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/services/PopupMenu.h"

bool TComboData::DoClickCheck() const { return !ClickCheck || ClickCheck(Control); }

TShiftState SHIFTDROPDOWN{ssAlt};
uint16_t KEYDROPDOWN = 40;

namespace {

// The name of the arrow image a drop-down caption shows.
constexpr const char16_t* DropDownArrowName = u"DropDownArrow";

double StyleScaleOf(TFrameControl* C) {
  TControlStyles* S = C ? C->GetControlStyles() : nullptr;
  return S ? S->ScaleX : 1.0;
}

// The control or a control inside it holds the focus.
bool HoldsFocus(TFrameControl* C) {
  // Follows the chain of active children down from C, so focus in an inner text counts as focus of
  // the whole control.
  for (; C; C = C->ActiveChild)
    if (C->Focused) return true;
  return false;
}

// S begins with T under case folding.
bool BeginsWithFold(const String& S, const String& T) {
  const int32_t N = int32_t(T.size());
  // An empty T matches everything, so an empty text finds the first item of a list.
  return int32_t(S.size()) >= N && (N == 0 || CompareFoldEx(S, T, 1, 1, N, N) == 0);
}

TFrameList* PopupMenuList(TPopupMenu* M) {
  auto* B = M ? dynamic_cast<TFramePopupListBox*>(M->ListBox) : nullptr;
  return B ? B->List : nullptr;
}

}  // namespace

// ---- TPopupHelper -----------------------------------------------------------

TPopupHelper::TPopupHelper(TFrameControl* AOwner) : Owner(AOwner) {}

// Remembers the mouse press that closed the list; the click completing that press would otherwise
// open it again.
void TPopupHelper::NoteClose() { ClosePress = PopupClosingPress(); }

void TPopupHelper::OnChangeProvider(TComboData*) {}
void TPopupHelper::ControlKeyboard(TKeyboardData*) {}
void TPopupHelper::DoNavigateCombo(TFrameControl*, int32_t) {}
void TPopupHelper::ControlKeyboardPress(TFrameControl*, TKeyboardData*) {}

void TPopupHelper::ControlKeyboardAfter(TFrameControl* Control, TKeyboardData* Key) {
  int32_t I = -1;
  if (!Key || Key->Action != kDown || !FindComboData(Control, I)) return;
  if (GetKeyboardShift(Key->Shift) == SHIFTDROPDOWN && Key->Key == KEYDROPDOWN) {
    Popup(Controls[size_t(I)]);
    // Marking the key as handled keeps TComboHelper from also stepping to the next item with the
    // same Down key.
    Key->Handled = true;
  }
}

TComboData* TPopupHelper::AddControl(TFrameControl* Control, TRefObject* Provider, TReadDataProvider ReadData,
                                     TWriteDataProvider WriteData, TOnComboPopup SetPopup, bool FocusProvider) {
  int32_t I = -1;
  // A control can be registered once; a second call returns nil and leaves the first entry
  // unchanged.
  if (!Control || FindComboData(Control, I)) return nullptr;
  auto* D = new TComboData;
  D->Control = Control;
  D->Provider = Provider;
  D->ReadData = ReadData;
  D->WriteData = WriteData;
  D->SetPopup = SetPopup;
  D->FocusProvider = FocusProvider;
  Controls.push_back(D);
  // The provider's mouse events are needed for the wheel over the text. When provider and control
  // are the same object, the line below subscribes it.
  if (auto* P = dynamic_cast<TFrameControl*>(Provider); P && P != Control) P->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  Control->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_KEY_AFTER, CTRL_EVENT_DESTROY, CTRL_EVENT_MOUSE}, this);
  return D;
}

void TPopupHelper::RemoveControl(TFrameControl* Control) {
  int32_t I = -1;
  if (!FindComboData(Control, I)) return;
  TComboData* D = Controls[size_t(I)];
  // The entry leaves the list before its events are removed and it is deleted. Pointers from
  // GetComboData or GetData are invalid afterwards.
  Controls.erase(Controls.begin() + I);
  if (auto* P = dynamic_cast<TFrameControl*>(D->Provider); P && P->Events) P->Events->RemoveAll(this);
  if (D->Control->Events) D->Control->Events->RemoveAll(this);
  delete D;
}

bool TPopupHelper::FindComboData(TFrameControl* Control, int32_t& Index) const {
  for (int32_t I = int32_t(Controls.size()) - 1; I >= 0; --I)
    if (Controls[size_t(I)]->Control == Control) {
      Index = I;
      return true;
    }
  Index = -1;
  return false;
}

TComboData* TPopupHelper::GetComboData(int32_t Index) const {
  return Index >= 0 && Index < int32_t(Controls.size()) ? Controls[size_t(Index)] : nullptr;
}

// Accepts a control or its provider, because wheel events can come from either; with several
// matches the latest entry wins.
TComboData* TPopupHelper::FindDataOf(TRefObject* Obj) const {
  for (auto It = Controls.rbegin(); It != Controls.rend(); ++It)
    if ((*It)->Control == Obj || (*It)->Provider == Obj) return *It;
  return nullptr;
}

void TPopupHelper::ClosePopupForm() {
  if (PopupForm && PopupForm->FormServices) PopupForm->FormServices->CloseForm(true);
}

void TPopupHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  int32_t OpenIndex = -1;
  // Looked up anew for each event, since entries can be removed between events.
  TComboData* Open = ActiveControl && FindComboData(ActiveControl, OpenIndex) ? Controls[size_t(OpenIndex)] : nullptr;
  int32_t I = -1;
  switch (EventID) {
    case CTRL_EVENT_CHANGE:
      if (Open && Sender == Open->Provider) OnChangeProvider(Open);
      break;
    case CTRL_EVENT_MOUSE: {
      auto* M = dynamic_cast<TMouseData*>(Data);
      if (!M || M->Action != mWheel || M->Wheel.Delta() == 0) break;
      // A wheel over the text object steps the control it belongs to.
      TComboData* D = FindDataOf(Sender);
      // One item per event whatever the size of the delta: negative steps back, positive steps
      // forward.
      if (D) DoNavigateCombo(D->Control, M->Wheel.Delta() < 1 ? -1 : 1);
      break;
    }
    case CTRL_EVENT_CLICK: {
      auto* C = dynamic_cast<TFrameControl*>(Sender);
      // Not the click of the press that closed the pop-up.
      if (ClosePress != 0 && ClosePress == MousePressCount()) break;
      if (C && FindComboData(C, I) && Controls[size_t(I)]->DoClickCheck()) Popup(Controls[size_t(I)]);
      break;
    }
    case CTRL_EVENT_KEY:
      if (Open && Sender == Open->Provider) ControlKeyboard(dynamic_cast<TKeyboardData*>(Data));
      break;
    case CTRL_EVENT_KEY_AFTER: {
      auto* C = dynamic_cast<TFrameControl*>(Sender);
      if (C && FindComboData(C, I)) ControlKeyboardAfter(C, dynamic_cast<TKeyboardData*>(Data));
      break;
    }
    case CTRL_EVENT_DESTROY: {
      auto* C = dynamic_cast<TFrameControl*>(Sender);
      if (!C || !FindComboData(C, I)) break;
      if (C == ActiveControl) {
        // Cleared before closing, so the close handler finds no open entry and writes nothing into
        // a control that is going away.
        ActiveControl = nullptr;
        ClosePopupForm();
      }
      RemoveControl(C);
      break;
    }
    default:
      break;
  }
}

void TPopupHelper::Dispose() {
  for (TComboData* D : Controls) {
    if (auto* P = dynamic_cast<TFrameControl*>(D->Provider); P && P->Events) P->Events->RemoveAll(this);
    if (D->Control && D->Control->Events) D->Control->Events->RemoveAll(this);
    delete D;
  }
  Controls.clear();
  ActiveControl = nullptr;
  if (PopupForm) {
    // The close callback is dropped first, so that freeing the window cannot call into a helper
    // that is half gone.
    PopupForm->OnClose = {};
    if (TFormServices* S = PopupForm->FormServices) {
      PopupForm = nullptr;
      S->Free();
    }
    PopupForm = nullptr;
  }
  TEventHandler::Dispose();
}

// ---- TComboHelper -----------------------------------------------------------

TComboHelper::TComboHelper(TFrameControl* AOwner) : TPopupHelper(AOwner) {
  Items = new TStringList;
  Items->SetIgnoreCase(true);
}

void TComboHelper::Dispose() {
  if (Items) {
    Items->ClearEx(OwnsObjects);
    Items->Free();
    Items = nullptr;
  }
  // The base class frees this window through PopupForm, so here the pointer is just forgotten.
  Menu = nullptr;
  TPopupHelper::Dispose();
}

void TComboHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  // The list's window has the focus while open, so keys arrive from its list box and not from the
  // provider, which is what the base class checks.
  if (EventID == CTRL_EVENT_KEY && Menu && Sender == Menu->ListBox) {
    TComboData* D = ActiveControl ? GetData(ActiveControl) : nullptr;
    auto* Key = dynamic_cast<TKeyboardData*>(Data);
    if (!D || !Key) return;
    ControlKeyboard(Key);
    // Keys that edit the text go on to the text object, so that typing
    // goes on while the list is shown.
    auto* P = dynamic_cast<TFrameControl*>(D->Provider);
    const bool EditKey = Key->Key == 8 || Key->Key == 37 || Key->Key == 39 || Key->Key == 46;
    if (!Key->Handled && EditKey && P) {
      SimulateKeyboard(P, Key);
      Key->Handled = true;
    }
    return;
  }
  TPopupHelper::EventProc(Sender, EventID, Data);
}

void TComboHelper::AddItems(const std::vector<String>& Values, int32_t Count) {
  // A negative Count takes all values; a larger one is cut to what is there.
  const size_t N = Count < 0 ? Values.size() : std::min(size_t(Count), Values.size());
  for (size_t I = 0; I < N; ++I) Items->Add(Values[I]);
}

TComboData* TComboHelper::GetData(TFrameControl* Control) const {
  int32_t I = -1;
  return FindComboData(Control, I) ? Controls[size_t(I)] : nullptr;
}

String TComboHelper::GetItemValue(int32_t Index) {
  return Index >= 0 && Index < Items->GetCount() ? Items->GetString(Index) : String();
}

void TComboHelper::DoAfterClose(bool, const String&) { LastCloseTime = ToolkitTime(); }

TPopupMenu* TComboHelper::DropDownList() {
  // The window is made once and kept for later openings. PopupForm points to the same object,
  // which lets the base class close and free it.
  if (Menu) return Menu;
  TFormServices* S = Owner ? FindFormServices(Owner) : nullptr;
  // An owner made before its window existed: the open control's window.
  if (!S && ActiveControl) S = FindFormServices(ActiveControl);
  Menu = new TPopupMenu(S);
  PopupForm = Menu;
  Menu->OnClose = MakeMethod<&TComboHelper::DoCloseDropDownList>(this);
  // Divides first, so the result is a multiple of two: 101 gives 66.
  Menu->MaxHeight = Menu->MaxHeight / 3 * 2;
  // The open list's window takes the keys; its list box reports them first.
  if (Menu->ListBox) Menu->ListBox->GetEvents()->Add(CTRL_EVENT_KEY, this);
  return Menu;
}

TPopupMenu* TComboHelper::GetDropDownList(bool Refill) {
  TPopupMenu* M = DropDownList();
  if (!Refill) return M;
  TFrameList* L = PopupMenuList(M);
  if (L) {
    // Locked while the rows are rebuilt; the Unlock after the loop must stay paired with this.
    L->Lock();
    L->Clear();
  }
  // Rows must keep the order of Items, because the selected row's index is later used as an index
  // into Items by GetItemValue.
  for (int32_t I = 0; I < Items->GetCount(); ++I) {
    const String S = Items->GetString(I);
    if (OnAllocListItem && L) {
      TFrameControl* C = nullptr;
      OnAllocListItem(L, L->GetCount(), S, &C);
      // A control made by the callback gets no click handling from AddItem, so its click is sent
      // to the menu here.
      if (C) C->GetEvents()->Add(CTRL_EVENT_CLICK, M);
    } else if (S == u"-") {
      M->AddDiv();
    } else {
      M->AddItem(S);
    }
  }
  if (L) L->Unlock();
  return M;
}

// Fills the list when it does not exist yet, so callers see the rows before the first opening.
TFrameList* TComboHelper::GetList() { return PopupMenuList(GetDropDownList(Menu == nullptr)); }

void TComboHelper::FocusListItem(int32_t Index) {
  TFrameList* L = PopupMenuList(Menu);
  // An index of -1, as FindSimilarItem gives for no match, leaves the active row alone.
  if (!L || Index < 0 || Index >= L->GetCount()) return;
  Menu->ListBox->SetActiveItem(L->GetItem(Index));
}

void TComboHelper::Popup(TComboData* Data) {
  if (!Data) return;
  // A call while a list is open closes it and opens nothing, even when Data belongs to another
  // control.
  if (ActiveControl) {
    ClosePopupForm();
    return;
  }
  // Set before the list is fetched, since DropDownList may need this control to find a window.
  ActiveControl = Data->Control;
  if (OnPopup) OnPopup(ActiveControl);
  // A kept list is still built at the first opening.
  TPopupMenu* M = GetDropDownList(RefillOnPopup || !Menu);
  M->UpdateSize(Data->Control->Width);
  if (Data->ReadData) {
    const String T = Data->ReadData(Data->Provider);
    FocusListItem(FindSimilarItem(Items, T, 0));
    // Kept for cancelling: Escape writes this text back.
    Data->InitialText = T;
  } else {
    Data->InitialText.clear();
  }
  auto* P = dynamic_cast<TFrameControl*>(Data->Provider);
  // These two subscriptions last while the list is open; the failure path below and
  // DoCloseDropDownList both remove them.
  if (P) P->GetEvents()->AddEx({CTRL_EVENT_KEY, CTRL_EVENT_CHANGE}, this);
  if (Data->FocusProvider && P) P->SetFocus();
  if (Data->SetPopup) Data->SetPopup(Data->Control, true);
  M->Cancelled = false;

  bool Up = false, Right = false;
  const TPoint At = Data->Control->ClientToAbsolute(0, Data->Control->Height);
  const TRect R{At.X, At.Y, At.X + M->Width, At.Y + M->Height};
  TScreen* Scr = Screen();
  if (TScreenMonitor* Mon = Scr ? Scr->FindSuperiorMonitor(R) : nullptr) {
    const TRect A = Mon->GetWorkAreaRect();
    const int32_t Top = Data->Control->ClientToAbsolute(0, 0).Y;
    Right = R.Right > A.Right;
    // The list goes up only if it does not fit below and does fit above. With a work area of
    // 0..1040, a control at 900..924 and a list 200 high, the bottom would be 1124 and there are
    // 900 above, so it opens upwards. If neither side has room, it stays below.
    Up = R.Bottom > A.Bottom && Top - A.Top >= M->Height;
  }
  TFrameControl* Ctl = ActiveControl;
  if (!M->Popup(Ctl, Up, Right)) {
    // Nothing could show: leave the control as it was.
    if (P && P->Events) {
      P->Events->Remove(CTRL_EVENT_KEY, this);
      P->Events->Remove(CTRL_EVENT_CHANGE, this);
    }
    if (Data->SetPopup) Data->SetPopup(Data->Control, false);
    ActiveControl = nullptr;
    return;
  }
  if (Data->FocusProvider) Data->Control->SetFocus();
  // The list box takes the focus last, so it is the one that receives the keys.
  if (M->ListBox) M->ListBox->SetFocus();
  TFrameList* L = PopupMenuList(M);
  auto* Box = dynamic_cast<TFramePopupListBox*>(M->ListBox);
  if (L && Box && Box->Box && L->GetCount() > 0) {
    const int32_t IH = L->GetItem(0)->Height;
    int32_t Large = Box->Box->Height - IH;
    // Pages scroll by the visible height less one row: rows of 20 in a box of 200 give 180. A box
    // of 30 would give 10, less than a row, so two rows are used. The first row's height stands
    // for all.
    if (Large < IH) Large = 2 * IH;
    Box->Box->SetVParams(ScrollParams(IH, Large));
  }
}

void TComboHelper::OnChangeProvider(TComboData* Data) {
  if (!Data || !Data->ReadData || !Menu) return;
  const String T = Data->ReadData(Data->Provider);
  const int32_t Sel = Menu->GetSelIndex();
  const String S = Sel >= 0 ? GetItemValue(Sel) : String();
  // The active row stays while it still begins with the typed text: with "Arial Black" active,
  // typing "Ari" does not jump back to "Arial". Otherwise the first item with that beginning
  // becomes active, if there is one.
  if (!BeginsWithFold(S, T)) FocusListItem(FindSimilarItem(Items, T, 0));
}

void TComboHelper::ControlKeyboard(TKeyboardData* Key) {
  if (!Key) return;
  if (Key->Key == 27) {
    if (Key->Action == kDown && Menu) {
      Menu->Cancelled = true;
      ClosePopupForm();
    }
    // Other actions of Escape are consumed too, not just the press, so a release does not travel
    // on.
    Key->Handled = true;
  } else if (Key->Action == kDown && Key->Key == KEYDROPDOWN && GetKeyboardShift(Key->Shift) == SHIFTDROPDOWN) {
    // Closes without setting Cancelled, so the active item is taken over as with a normal choice.
    ClosePopupForm();
    Key->Handled = true;
  }
}

void TComboHelper::WriteValue(TComboData* D, const String& V, bool Finished) {
  // OnChange, when set, replaces the entry's own writer; the listener then has to store the value
  // itself.
  if (OnChange)
    OnChange(this, D->Provider, V, Finished);
  else if (D->WriteData)
    D->WriteData(D->Control, D->Provider, V, Finished);
}

void TComboHelper::DoCloseDropDownList(TRefObject*) {
  if (!Menu) return;
  NoteClose();
  TComboData* D = ActiveControl ? GetData(ActiveControl) : nullptr;
  // Cleared before anything is written, so events raised by the write see the list as closed. The
  // entry was fetched first because it is found through this control.
  ActiveControl = nullptr;
  if (!D) return;
  if (D->SetPopup) D->SetPopup(D->Control, false);
  if (auto* P = dynamic_cast<TFrameControl*>(D->Provider); P && P->Events) {
    P->Events->Remove(CTRL_EVENT_KEY, this);
    P->Events->Remove(CTRL_EVENT_CHANGE, this);
  }
  if (Menu->Cancelled) {
    // A copy, because the write runs outside code that may remove the entry; D is not used after
    // it.
    const String V = D->InitialText;
    WriteValue(D, V, true);
    DoAfterClose(true, V);
  } else if (const int32_t Sel = Menu->GetSelIndex(); Sel >= 0) {
    const String V = GetItemValue(Sel);
    WriteValue(D, V, true);
    DoAfterClose(false, V);
  }
}

void TComboHelper::ControlKeyboardAfter(TFrameControl* Control, TKeyboardData* Key) {
  TPopupHelper::ControlKeyboardAfter(Control, Key);
  int32_t I = -1;
  // The base call above may have opened the list with this key; a handled key, or one with a
  // modifier, does not step.
  if (!Key || Key->Handled || Key->Action != kDown || !FindComboData(Control, I) ||
      !GetKeyboardShift(Key->Shift).IsEmpty())
    return;
  int32_t Delta = 0;
  switch (Key->Key) {
    case 33: Delta = -4; break;
    case 34: Delta = 4; break;
    // End and Home move by the whole count and rely on the limits in DoNavigateCombo: with 10
    // items at index 3, End asks for 13 and gets 9, Home asks for -7 and gets 0.
    case 35: Delta = Items->GetCount(); break;
    case 36: Delta = -Items->GetCount(); break;
    case 38: Delta = -1; break;
    case 40: Delta = 1; break;
    default: return;
  }
  // Taken even when the list is empty, so these keys are consumed either way.
  Key->Handled = true;
  if (Delta != 0) DoNavigateCombo(Control, Delta);
}

void TComboHelper::DoNavigateCombo(TFrameControl* Control, int32_t Delta) {
  TComboData* D = GetData(Control);
  // Without the focus nothing steps, so a wheel passing over the control while scrolling does not
  // change its value.
  if (!D || !HoldsFocus(Control)) return;
  const int32_t Count = Items->GetCount();
  // Nothing to step through: the typed text stays.
  if (Count == 0) return;
  const String T = D->ReadData ? D->ReadData(D->Provider) : String();
  // Text that matches no item counts as -1: Down then gives 0, the first item, and Up is raised
  // from -2 to 0 as well.
  int32_t I = FindSimilarItem(Items, T, 0) + Delta;
  I = I < 0 ? 0 : std::min(I, Count - 1);
  const String V = GetItemValue(I);
  auto* P = dynamic_cast<TFrameControl*>(D->Provider);
  // The helper's own write must not come back as typed text through OnChangeProvider. Remove tells
  // whether the subscription existed, as it does while the list is open, and it is restored only
  // then.
  const bool Linked = P && P->Events && P->Events->Remove(CTRL_EVENT_CHANGE, this);
  if (OnChange)
    OnChange(this, D->Provider, V, false);
  else if (D->WriteData)
    D->WriteData(D->Control, D->Provider, V, true);
  if (Linked) P->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

// ---- TIconAnchorHelper -----------------------------------------------------

TIconAnchorHelper::TIconAnchorHelper(TFrameControl* AControl, TFrameControl* AIcon) : Control(AControl), Icon(AIcon) {
  if (!Control) return;
  Control->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  // Places the icon at once, without waiting for the first size change.
  EventProc(Control, CTRL_EVENT_AFTER_SIZE, nullptr);
}

void TIconAnchorHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_AFTER_SIZE || !Control || !Icon) return;
  const double S = StyleScaleOf(Control);
  // Eight pixels from the right at scale 1, centred vertically. A control of 100 x 24 at scale 1.5
  // with an icon of 8 x 8 puts it at 80, 8.
  Icon->SetOrigin(Control->Width - Icon->Width - int32_t(std::trunc(8 * S)), (Control->Height - Icon->Height) / 2);
}

// ---- Unit functions ---------------------------------------------------------

int32_t FindSimilarItem(TStringList* List, const String& Text, int32_t Start) {
  if (!List) return -1;
  // Compares beginnings, so the first of several matches wins; a negative Start searches from the
  // top.
  for (int32_t I = std::max(Start, 0); I < List->GetCount(); ++I)
    if (BeginsWithFold(List->GetString(I), Text)) return I;
  return -1;
}

int32_t GetItemIndex(TComboHelper* Helper, TFrameControl* Control) {
  TComboData* D = Helper ? Helper->GetData(Control) : nullptr;
  if (!D || !D->ReadData) return -1;
  // Looks for the whole text, unlike the stepping and the typing, which match beginnings; a partly
  // typed name is therefore not an index.
  return Helper->Items->IndexOf(D->ReadData(D->Provider));
}

TComboHelper* FindComboHelper(TFrameControl* Control) { return Control ? Control->FindTag<TComboHelper>() : nullptr; }

TImage* GetDropDownImage(TFrameControl* Control) {
  if (!Control) return nullptr;
  TControlStyles* St = Control->GetControlStyles();
  const double S = St ? St->ScaleX : 1.0;
  // Seven by four pixels at scale 1, with rows 7, 5, 3 and 1 wide. At scale 1.5 it is 10 x 6, and
  // the test in the loop skips the sixth row, whose right edge would lie left of its start.
  const int32_t W = int32_t(std::trunc(7 * S)), H = int32_t(std::trunc(4 * S));
  TFColorA C{};
  if (TStyleState* State = St ? St->GetState(u"txt", u"def") : nullptr) C = State->Color;
  auto* B = new TDirectBitmap(W, H, PF_BGRA8);
  for (int32_t R = 0; R < H; ++R)
    if (W - 1 - R >= R) B->FillRect({R, R, W - R, R + 1}, C);
  return ALLOCIMAGEFROMBITMAP ? ALLOCIMAGEFROMBITMAP(B, true, String()) : AllocImageWrapper(B, true, String());
}

void PlaceDropDown(TFrameCaption* Caption) {
  if (!Caption) return;
  Caption->SetControlsAlign(cca_Right);
  // One arrow per caption, however often its owner places it.
  for (int32_t I = 0; I < Caption->Children.Count(); ++I)
    if (Caption->Children.GetControl(I)->GetName() == DropDownArrowName) return;
  // The arrow is drawn at the caption's scale already: shown 1:1.
  if (TFrameImage* Arrow = Caption->InsertImage(GetDropDownImage(Caption), true, false))
    Arrow->SetName(DropDownArrowName);
}

namespace {

TComboHelper* AttachCombo(TFrameControl* Owner, TFrameControl* Button, TFrameCaption* Caption, bool WithArrow) {
  if (!Owner) Owner = Button->GetRoot();
  // A button that already has a helper keeps it; the Owner and WithArrow of this call then have no
  // effect.
  if (auto* H = FindComboHelper(Button)) return H;
  if (WithArrow) PlaceDropDown(Caption);
  auto* H = new TComboHelper(Owner);
  H->AddControl(Button, Caption, ReadCaptionText, WriteCaptionText, SetButtonPopup, false);
  // Keeping the helper in the button's tags is what lets FindComboHelper return it on the next
  // call.
  Button->GetTags()->Add(H);
  return H;
}

TFrameControl* ServicesRoot(TFormServices* Services) { return Services ? Services->Root : nullptr; }

}  // namespace

TComboHelper* GetComboEditEx(TFrameControl* Owner, TFrameEdit* Edit, bool WithButton) {
  if (!Edit) return nullptr;
  if (auto* H = FindComboHelper(Edit)) return H;
  auto* H = new TComboHelper(Owner ? Owner : Edit->GetRoot());
  // Mode 1 gives the box its drop-down button; without it, IsEditBtnClick has no such button to
  // report and the list opens by key.
  if (WithButton) Edit->SetBtnMode(1);
  if (TComboData* D = H->AddControl(Edit, Edit->Edit, ReadEditText, WriteEditText, SetEditPopup, true))
    D->ClickCheck = IsEditBtnClick;
  Edit->GetTags()->Add(H);
  return H;
}

TComboHelper* GetComboButtonEx(TFrameControl* Owner, TFrameButton* Button, bool WithArrow) {
  return Button ? AttachCombo(Owner, Button, Button->GetCaption(), WithArrow) : nullptr;
}

TComboHelper* GetComboSpeedButtonEx(TFrameControl* Owner, TFrameSpeedButton* Button, bool WithArrow) {
  return Button ? AttachCombo(Owner, Button, Button->GetCaption(), WithArrow) : nullptr;
}

TComboHelper* GetComboEdit(TFormServices* Services, TFrameEdit* Edit, bool WithButton) {
  // Without services the owner is nil, and GetComboEditEx falls back to the root of the edit.
  return GetComboEditEx(ServicesRoot(Services), Edit, WithButton);
}

TComboHelper* GetComboButton(TFormServices* Services, TFrameButton* Button, bool WithArrow) {
  return GetComboButtonEx(ServicesRoot(Services), Button, WithArrow);
}

TComboHelper* GetComboSpeedButton(TFormServices* Services, TFrameSpeedButton* Button, bool WithArrow) {
  return GetComboSpeedButtonEx(ServicesRoot(Services), Button, WithArrow);
}

// ---- Text access ------------------------------------------------------------

String ReadEditText(TRefObject* Provider) {
  auto* E = dynamic_cast<TFrameEditText*>(Provider);
  return E ? E->GetText() : String();
}

void WriteEditText(TFrameControl*, TRefObject* Provider, const String& Value, bool Finished) {
  auto* E = dynamic_cast<TFrameEditText*>(Provider);
  if (!E || !Finished) return;
  const bool Prefix = BeginsWithFold(Value, E->GetText());
  // Read before SetText, which may move the selection. After typing "Ar" with the anchor at 2,
  // writing "Arial" selects 2..5, so further typing replaces the completed part.
  const int32_t P = E->SelAnchor;
  E->SetText(Value);
  if (Prefix) E->SetSel(P, int32_t(Value.size()));
}

String ReadCaptionText(TRefObject* Provider) {
  auto* C = dynamic_cast<TFrameCaption*>(Provider);
  return C ? C->GetText() : String();
}

void WriteCaptionText(TFrameControl*, TRefObject* Provider, const String& Value, bool) {
  auto* C = dynamic_cast<TFrameCaption*>(Provider);
  if (!C) return;
  // The filter is taken off for the write and put back, so Value reaches the caption as given.
  const TTextFilterFunc F = C->TextFilter;
  C->SetTextFilter(nullptr);
  C->SetText(Value);
  C->SetTextFilter(F);
}

void WriteCaptionTextNotify(TFrameControl* AControl, TRefObject* Provider, const String& Value, bool Finished) {
  const String Old = ReadCaptionText(Provider);
  WriteCaptionText(AControl, Provider, Value, Finished);
  // Compares the text read back, not Value, so choosing the item already shown raises no change
  // event.
  if (Finished && AControl && ReadCaptionText(Provider) != Old) AControl->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
}

TRefObject* AttachToolBarCombo(TFrameSpeedButton* Button) {
  TComboHelper* H = GetComboSpeedButtonEx(nullptr, Button, false);
  // Swaps the silent caption writer for the notifying one, so a finished choice is reported as the
  // button's own change event.
  if (TComboData* D = H ? H->GetData(Button) : nullptr) D->WriteData = WriteCaptionTextNotify;
  // The drive list of the user folders (kept in the button's tags).
  if (H) new TDriveBtnHelper(Button, H);
  return H;
}

void SetButtonPopup(TFrameControl* ACtrl, bool Value) {
  if (auto* B = dynamic_cast<TFrameButton*>(ACtrl))
    B->SetPressed(Value);
  else if (auto* S = dynamic_cast<TFrameSpeedButton*>(ACtrl))
    S->SetChecked(Value);
}

void SetEditPopup(TFrameControl*, bool) {}

bool IsEditBtnClick(TRefObject* Sender) {
  auto* E = dynamic_cast<TFrameEdit*>(Sender);
  // Part 1 is the drop-down button in the edit's layout for button mode 1.
  return E && E->HotPart == 1;
}
