/*
 * Links a number kept as text in a control to a slider in a pop-up window. Popup reads the text
 * into Value and places the slider; slider changes come back through EventProc to SliderMoved,
 * which recomputes Value and, with LiveUpdate, passes it on as text. Typed text goes another way:
 * a change in a focused control is only noted, and the text is laid out once the focus leaves.
 * UpdateValue and OnChangeCtrlValue unlink the change listener round their own writes, so that
 * these do not come back as user input.
 */
#include "toolkit/editors/SliderPopupHelper.h"

#include <cmath>

#include "base/List.h"
#include "base/Localization.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/services/PopupForm.h"

const String SCROLLHELPER_SLIDER_NAME = u"ID_Scroller";

namespace {

// Design pixels of the pop-up: the slider's width and the margin round it.
constexpr double SLIDER_POPUP_WIDTH = 125;
constexpr double SLIDER_POPUP_MARGIN = 5;

// The first Sep of S turned into ".", when Sep is not ".".
String PointFromSeparator(String S, char16_t Sep) {
  if (Sep != u'.') {
    const size_t P = S.find(Sep);
    if (P != String::npos) S[P] = u'.';
  }
  return S;
}

double ClampToRange(double X, double Min, double Max) {
  if (X > Max) return Max;
  if (X < Min) return Min;
  return X;
}

}  // namespace

// ---- TSliderPopupHelper ----------------------------------------------------------

TSliderPopupHelper::TSliderPopupHelper(TFrameControl* AOwner) : TPopupHelper(AOwner), DecimalSeparator(::DecimalSeparator) {}

void TSliderPopupHelper::SetDecimal(int32_t N) {
  Decimal = N < 0 ? 0 : N;
  UpdateValue();
}

void TSliderPopupHelper::SetValue(double V) {
  Value = ClampToRange(V, Min, Max);
  UpdateValue();
}

double TSliderPopupHelper::GetValue() { return Controls.empty() ? Value : GetValueEx(Controls.front()); }

// Text that is no finite number reads as Min, so callers get a usable number without an error to
// check.
double TSliderPopupHelper::ReadNumber(const String& S) const {
  double X = 0;
  if (!StrToFloatEx(PointFromSeparator(S, DecimalSeparator), X) || !std::isfinite(X)) return Min;
  return X;
}

// Reads the control afresh and leaves Value alone. A number outside the range returns the limit
// itself, before any rounding.
double TSliderPopupHelper::GetValueEx(TComboData* Data) {
  if (!Data || !Data->ReadData) return Value;
  double X = ReadNumber(Data->ReadData(Data->Provider));
  if (X > Max) return Max;
  if (X < Min) return Min;
  if (RoundValue && Decimal > 0) {
    double R = X;
    if (StrToFloatEx(FloatToStrEx(X, Decimal, DecimalSeparator), R)) X = R;
  }
  return X;
}

// Changes the control's text only; Value and the slider keep what they had.
void TSliderPopupHelper::SetValueEx(TComboData* Data, double X) {
  if (!Data) return;
  X = ClampToRange(X, Min, Max);
  if (Data->WriteData) Data->WriteData(Data->Control, Data->Provider, FloatToStrEx(X, Decimal, DecimalSeparator), true);
}

// Uses "." whatever DecimalSeparator is. With Decimal 3, a Value of 2.5 gives "2.5", which has one
// digit after the point and gets two zeros: "2.500".
String TSliderPopupHelper::GetStringValue() const {
  String S = FloatToStrEx(Value, Decimal, u'.');
  if (Decimal > 0) {
    // The dropped zeros come back, also for a whole number such as 0.
    size_t P = S.find(u'.');
    if (P == String::npos) {
      S += u'.';
      P = S.size() - 1;
    }
    const size_t Digits = S.size() - P - 1;
    if (Digits < size_t(Decimal)) S.append(size_t(Decimal) - Digits, u'0');
  }
  return S;
}

TFrameMediaTracker* TSliderPopupHelper::GetSlider() {
  if (!PopupForm) return nullptr;
  return dynamic_cast<TFrameMediaTracker*>(FindCtrlByID(PopupForm, SCROLLHELPER_SLIDER_NAME, false));
}

void TSliderPopupHelper::UpdateValue() {
  TFrameMediaTracker* Slider = GetSlider();
  // An empty or reversed range has no slider position, and equal limits would divide by zero
  // below.
  if (!Slider || !(Min < Max)) return;
  TEvents* E = Slider->GetEvents();
  // SetPos must not reach SliderMoved, which would recompute Value from the slider's float
  // position and could write it to the control. The link is restored only if it was there.
  const bool Linked = E->Remove(CTRL_EVENT_CHANGE, this);
  Slider->SetPos(float((Value - Min) / (Max - Min)), false);
  if (Linked) E->Add(CTRL_EVENT_CHANGE, this);
}

// Makes the window and slider when they are missing and reuses them later; the slider position and
// the window size are set again on each call.
TPopupForm* TSliderPopupHelper::GetPopup() {
  if (!PopupForm) {
    PopupForm = new TPopupForm(pdm_Default);
    PopupForm->OnClose = MakeMethod<&TSliderPopupHelper::DoClose>(this);
  }
  TFrameControl* Found = FindCtrlByID(PopupForm, SCROLLHELPER_SLIDER_NAME, false);
  // A control of another type under the slider's name is freed, as the lookup by name could
  // otherwise keep finding it instead of the slider.
  if (Found && !dynamic_cast<TFrameMediaTracker*>(Found)) Found->Free();
  TControlStyles* St = Owner ? Owner->GetControlStyles() : nullptr;
  const double S = St ? St->ScaleX : 1.0;
  // Fractions are cut: at ScaleX 1.5 the margin of 7.5 becomes 7 and the width of 187.5 becomes
  // 187.
  const int32_t M = int32_t(std::trunc(SLIDER_POPUP_MARGIN * S));
  TFrameMediaTracker* Slider = GetSlider();
  if (!Slider) {
    Slider = AllocFrameMediaTracker(PopupForm->AddFrame(), 1.0f, 1.0f);
    Slider->SetOrigin(M, M);
    Slider->Format(int32_t(std::trunc(SLIDER_POPUP_WIDTH * S)));
    Slider->SetName(SCROLLHELPER_SLIDER_NAME);
    Slider->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  }
  UpdateValue();
  if (TFormServices* F = PopupForm->FormServices) F->SetClientSize(Slider->Width + 2 * M, Slider->Height + 2 * M);
  return PopupForm;
}

void TSliderPopupHelper::Popup(TComboData* Data) {
  if (!Data) return;
  // A second call while a pop-up shows closes it, even when Data belongs to another control.
  if (PopupCtrl) {
    ClosePopupForm();
    return;
  }
  TPopupForm* Form = GetPopup();
  if (Data->SetPopup) Data->SetPopup(Data->Control, true);
  // Recorded before the window shows, because DoClose finds the control's data through PopupCtrl
  // and does nothing without it.
  PopupCtrl = Data->Control;
  ActiveControl = PopupCtrl;
  if (Data->ReadData) SetValue(ReadNumber(Data->ReadData(Data->Provider)));
  PoppedUp = true;
  auto* P = dynamic_cast<TFrameControl*>(Data->Provider);
  if (Data->FocusProvider && P && !P->Focused) P->SetFocus();
  if (!Form->Popup(PopupCtrl, false, true)) {
    // Nothing could show: back to idle.
    PopupCtrl = nullptr;
    ActiveControl = nullptr;
    PoppedUp = false;
    if (Data->SetPopup) Data->SetPopup(Data->Control, false);
  }
}

void TSliderPopupHelper::DoClose(TRefObject*) {
  int32_t I = -1;
  if (!PopupCtrl || !FindComboData(PopupCtrl, I)) return;
  TComboData* D = Controls[size_t(I)];
  // Cleared before the SetPopup callback, so that code run from there already sees no open pop-up
  // control.
  PopupCtrl = nullptr;
  ActiveControl = nullptr;
  LastCloseTime = ToolkitTime();
  NoteClose();
  if (D->SetPopup) D->SetPopup(D->Control, false);
  PoppedUp = false;
}

// Works on the text alone and cuts extra digits instead of rounding. With Decimal 2, "3.14159"
// becomes "3.14", ".5" becomes "0.50" and "7" becomes "7.00"; with Decimal 0, "3.9" becomes "3".
// Empty text counts as "0".
bool TSliderPopupHelper::CheckValue(String& S) {
  String T = S.empty() ? String(u"0") : S;
  T = PointFromSeparator(T, DecimalSeparator);
  size_t P = T.find(u'.');  // from 0; npos when none
  if (Decimal > 0) {
    if (P == String::npos) {
      T += u'.';
      P = T.size() - 1;
    } else if (P == 0) {
      T.insert(T.begin(), u'0');
      P = 1;
    }
    const size_t Digits = T.size() - P - 1;
    if (Digits < size_t(Decimal))
      T.append(size_t(Decimal) - Digits, u'0');
    else
      T.resize(P + 1 + size_t(Decimal));
    // The layout was worked out with "."; P still marks that place, so the separator goes back
    // there.
    if (DecimalSeparator != u'.') T[P] = DecimalSeparator;
  } else if (P != String::npos) {
    T = P > 0 ? T.substr(0, P) : String(u"0");
  }
  if (T == S) return true;
  S = T;
  return false;
}

bool TSliderPopupHelper::IsTracking() {
  TFrameMediaTracker* Slider = PoppedUp ? GetSlider() : nullptr;
  return Slider && Slider->Tracking;
}

void TSliderPopupHelper::OnChangeCtrlValue(TComboData* Data) {
  if (!Data || !Data->ReadData || !Data->WriteData) return;
  TEvents* E = Data->Control->GetEvents();
  // The corrected text is written to the same control, and its change event would otherwise start
  // this method again.
  const bool Linked = E->Remove(CTRL_EVENT_CHANGE, this);
  String S = Data->ReadData(Data->Provider);
  // The S that CheckValue rewrites serves only as the test. What gets written is built from Value,
  // which also brings the number into Min .. Max.
  if (Min < Max && CheckInput && !CheckValue(S)) {
    Value = GetValueEx(Data);
    Data->WriteData(Data->Control, Data->Provider, GetStringValue(), true);
  }
  if (Linked && Data->Control->Events) Data->Control->Events->Add(CTRL_EVENT_CHANGE, this);
}

void TSliderPopupHelper::ControlKeyboardAfter(TFrameControl* Control, TKeyboardData* Key) {
  int32_t I = -1;
  if (!Key || !FindComboData(Control, I) || (Key->Key != 38 && Key->Key != 40) ||
      !GetKeyboardShift(Key->Shift).IsEmpty())
    return;
  // Marked for every action of an unshifted Up or Down key, while only kDown steps the number.
  Key->Handled = true;
  if (Key->Action != kDown) return;
  TComboData* D = Controls[size_t(I)];
  // SetValueEx clamps the sum, so with Max 100 and Step 1 an Up at 99.5 gives 100.
  SetValueEx(D, GetValueEx(D) + (Key->Key == 38 ? Step : -Step));
}

TComboData* TSliderPopupHelper::AddControl(TFrameControl* Control, TRefObject* Provider, TReadDataProvider ReadData,
                                      TWriteDataProvider WriteData, TOnComboPopup SetPopup, bool FocusProvider) {
  TComboData* D = TPopupHelper::AddControl(Control, Provider, ReadData, WriteData, SetPopup, FocusProvider);
  if (Control) {
    // Removing first leaves one link when the same control is added again, so a change is not
    // handled twice.
    Control->GetEvents()->Remove(CTRL_EVENT_CHANGE, this);
    Control->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  }
  return D;
}

// Maps the slider's 0 .. 1 position onto the range: with Min 10 and Max 20, a Pos of 0.25 gives
// 12.5. Value follows the slider even without LiveUpdate; only the passing on is skipped. An
// assigned OnChange replaces the write to the control.
void TSliderPopupHelper::SliderMoved(TFrameMediaTracker* Slider) {
  if (Max - Min > 0) Value = double(Slider->Pos) * (Max - Min) + Min;
  if (!LiveUpdate) return;
  if (OnChange) {
    OnChange(this, Slider, GetStringValue(), false);
    return;
  }
  int32_t I = -1;
  if (PopupCtrl && FindComboData(PopupCtrl, I)) {
    TComboData* D = Controls[size_t(I)];
    if (D->WriteData) D->WriteData(D->Control, D->Provider, GetStringValue(), true);
  }
}

void TSliderPopupHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  // The callbacks reached from here may free the control that holds this helper in its tags, so a
  // reference is kept until the end.
  TRef<TRefObject> Hold = TRef<TRefObject>::Share(this);
  TPopupHelper::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CHANGE) {
    if (auto* Slider = dynamic_cast<TFrameMediaTracker*>(Sender); Slider && Slider == GetSlider()) {
      SliderMoved(Slider);
      return;
    }
  }
  if (EventID != CTRL_EVENT_CHANGE && EventID != CTRL_EVENT_FOCUS) return;
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  int32_t I = -1;
  if (!C || !FindComboData(C, I)) return;
  TComboData* D = Controls[size_t(I)];
  if (EventID == CTRL_EVENT_CHANGE) {
    // Typed text is put into layout when the control loses the focus.
    if (!C->Focused)
      OnChangeCtrlValue(D);
    else {
      // Listens for the next focus event only; the end of this method unlinks it again. Removing
      // before adding keeps a single link however many characters are typed.
      C->GetEvents()->Remove(CTRL_EVENT_FOCUS, this);
      C->GetEvents()->Add(CTRL_EVENT_FOCUS, this);
    }
    return;
  }
  if (!C->Focused) OnChangeCtrlValue(D);
  if (C->Events) C->Events->Remove(CTRL_EVENT_FOCUS, this);
}

// ---- TEditNumChecker --------------------------------------------------------

TEditNumChecker::TEditNumChecker(TFrameEdit* AEdit, TSliderPopupHelper* AAttachment) : Edit(AEdit), Attachment(AAttachment) {
  if (!Edit) return;
  Edit->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_FOCUS}, this);
  // A start text that is no number leaves "0", so there is a numeric text to put back from the
  // beginning.
  LastValid = CheckValue(Edit->GetText()) ? Edit->GetText() : String(u"0");
}

bool TEditNumChecker::CheckValue(const String& S) {
  if (S.empty()) return false;
  String T = S;
  for (char16_t& C : T)
    if (C == u',') C = u'.';
  double X = 0;
  return StrToFloatEx(T, X) && std::isfinite(X);
}

// Each numeric change is remembered, and half-typed text passes without replacing LastValid. The
// check waits for a focus event, so the user can go through invalid states while typing.
void TEditNumChecker::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  auto* E = dynamic_cast<TFrameEdit*>(Sender);
  if (!E) return;
  if (EventID == CTRL_EVENT_CHANGE && CheckValue(E->GetText()))
    LastValid = E->GetText();
  else if (EventID == CTRL_EVENT_FOCUS && !CheckValue(E->GetText()))
    E->SetText(LastValid);
}

// ---- Unit functions ---------------------------------------------------------

TSliderPopupHelper* FindScrollHelper(TFrameControl* Control) { return Control ? Control->FindTag<TSliderPopupHelper>() : nullptr; }

// An attachment found in the tags is returned unchanged, and Owner then has no effect. A new one
// goes into the tags together with a number checker; the speed button version adds no checker.
TSliderPopupHelper* GetScrollEditButtonEx(TFrameControl* Owner, TFrameEdit* Edit) {
  if (!Edit) return nullptr;
  if (TSliderPopupHelper* H = FindScrollHelper(Edit)) return H;
  auto* H = new TSliderPopupHelper(Owner ? Owner : Edit->GetRoot());
  Edit->SetBtnMode(1);
  if (TComboData* D = H->AddControl(Edit, Edit->Edit, ReadEditText, WriteEditText, SetEditPopup, true))
    D->ClickCheck = IsEditBtnClick;
  Edit->GetTags()->Add(H);
  Edit->GetTags()->Add(new TEditNumChecker(Edit, H));
  return H;
}

TSliderPopupHelper* GetScrollSpeedButtonEx(TFrameControl* Owner, TFrameSpeedButton* Button) {
  if (!Button) return nullptr;
  if (TSliderPopupHelper* H = FindScrollHelper(Button)) return H;
  auto* H = new TSliderPopupHelper(Owner ? Owner : Button->GetRoot());
  H->AddControl(Button, Button->GetCaption(), ReadCaptionText, WriteCaptionText, SetButtonPopup, true);
  Button->GetTags()->Add(H);
  return H;
}

TSliderPopupHelper* GetScrollEditButton(TFormServices* Services, TFrameEdit* Edit) {
  return GetScrollEditButtonEx(Services ? Services->Root : nullptr, Edit);
}

TSliderPopupHelper* GetScrollSpeedButton(TFormServices* Services, TFrameSpeedButton* Button) {
  return GetScrollSpeedButtonEx(Services ? Services->Root : nullptr, Button);
}
