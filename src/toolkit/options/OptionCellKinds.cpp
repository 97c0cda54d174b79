/*
 * Builds the cells of an option list: an allocator creates a cell, puts one control into it and so
 * fixes how a value text is written to and read from that control. The simple kinds share one
 * proxy class and differ in the GetSet function given to NewProxy; track bar, number edit,
 * drop-down and list box have classes of their own, which also keep parameters or items. A GetSet
 * serves both directions: with Set it writes first, then it answers what the control holds, so the
 * caller gets the normalised value. The cell's text (parameters or items) has to come before the
 * value that is read by it.
 */
#include "toolkit/options/OptionCellKinds.h"

#include <algorithm>

#include "base/Localization.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "ini/IniText.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/controls/StdControl.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/HyperlinkHelper.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/memo/FrameMemo.h"
#include "toolkit/memo/FrameMultiline.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/OptionsPropFloatEdit.h"
#include "toolkit/options/OptionsPropListBox.h"
#include "toolkit/options/OptionsPropTrackBar.h"

namespace {

// The names the number kinds accept, registered with their first cell.
TParamInfoList TrackBarParams;
TParamInfoList FloatEditParams;

TOptionsPropProxy* NewProxy(TDrawFrame* AFrame, TGetSetFunc Func) {
  auto* P = new TOptionsPropProxy(AFrame);
  P->GetSetFunc = Func;
  return P;
}

// Writes only when the shown state differs. Text other than "0", "1" and "2" never equals the
// current state's text, so it always reaches SetState and unchecks the box; the answer is then
// "0".
String CheckBoxGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* B = static_cast<TFrameCheckBox*>(Control);
  auto Text = [B] { return String(B->State == cbs_Checked ? u"1" : B->State == cbs_Neutral ? u"2" : u"0"); };
  if (Set && Text() != Value)
    B->SetState(Value == u"2" ? cbs_Neutral : Value == u"1" ? cbs_Checked : cbs_Unchecked);
  return Text();
}

String RadioGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* B = static_cast<TFrameRadioButton*>(Control);
  // Any text but "1" counts as unchecked; states are compared, not texts, so "" on a clear button
  // writes nothing.
  if (Set && B->Checked != (Value == u"1")) B->SetChecked(Value == u"1");
  return B->Checked ? u"1" : u"0";
}

String SpeedButtonGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* B = static_cast<TFrameSpeedButton*>(Control);
  if (Set && B->Checked != (Value == u"1")) B->SetChecked(Value == u"1");
  return B->Checked ? u"1" : u"0";
}

String EditGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* E = static_cast<TFrameEdit*>(Control);
  if (Set && E->GetText() != Value) E->SetText(Value);
  return E->GetText();
}

String EditTextGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* E = static_cast<TFrameEditText*>(Control);
  if (Set && E->GetText() != Value) E->SetText(Value);
  return E->GetText();
}

String CaptionGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* C = static_cast<TFrameCaption*>(Control);
  if (Set && C->GetText() != Value) C->SetText(Value);
  return C->GetText();
}

String MultilineGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* M = static_cast<TFrameMultiline*>(Control);
  if (Set && M->Text != Value) {
    // Replaces the whole text through the selection: positions are 1-based and the end lies one
    // past the last character, so 5 characters are selected as 1 to 6. The count is read again
    // after InDel because the caret goes behind the new text.
    M->SetSelStart(1);
    M->SetSelLast(M->GetCount() + 1);
    M->InDel(Value);
    M->SetSelStart(M->GetCount() + 1);
    M->SetSelLast(M->GetCount() + 1);
  }
  return M->Text;
}

String MemoGetSet(TFrameControl* Control, const String& Value, bool Set) {
  auto* M = static_cast<TFrameMemo*>(Control);
  // Compared in INI form, since Value comes in that form; against the raw memo text a value with
  // line breaks would look changed at each write.
  String Shown = Text2IniValue(M->GetText()).ToString();
  if (Set && Shown != Value) {
    M->SelectAll();
    M->InDel(IniValue2Text(StringToByteString(Value)));
    M->GotoBegining();
    Shown = Text2IniValue(M->GetText()).ToString();
  }
  return Shown;
}

String ButtonGetSet(TFrameControl* Control, const String& Value, bool Set) {
  TFrameCaption* C = static_cast<TFrameButton*>(Control)->GetCaption();
  if (Set) C->SetText(Value);
  return C->GetText();
}

// Fields Min (0), Max (1), Dec (2) and, where accepted, Def (3).
bool SetNumberParam(int32_t ID, const String& Value, double& Min, double& Max, int32_t& Decimals,
                    double* Default) {
  double X = 0;
  StrToFloatEx(Value, X);
  switch (ID) {
    case OPTPARAM_MIN: Min = X; return true;
    case OPTPARAM_MAX: Max = X; return true;
    case OPTPARAM_DEC: Decimals = int32_t(X); return true;
    case OPTPARAM_DEF:
      // Without a place for a default the id is refused like an unknown one; track bars pass null
      // here.
      if (!Default) return false;
      *Default = X;
      return true;
    default: return false;
  }
}

// The items of a '|' text.
TCommaList OptionItems(const String& Text) { return CommaList(StringToByteString(Text), '|'); }

}  // namespace

// ---- Proxy kinds --------------------------------------------------------------------------

TOptionsProp* AllocPropCheckBox(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = NewProxy(AFrame, CheckBoxGetSet);
  TFrameCheckBox* B = ALLOCFRAMECHECKBOX(P->AddFrame(), String());
  B->SetAutoWidth(false);
  B->GetCaption()->SetTextAlign(cta_Left);
  P->SetCtrl(B, B->GetCaption());
  return P;
}

TOptionsProp* AllocPropRadioBtn(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = NewProxy(AFrame, RadioGetSet);
  TFrameRadioButton* B = ALLOCFRAMERADIOBUTTON(P->AddFrame(), String());
  B->SetAutoWidth(false);
  B->SetChecked(false);
  B->GetCaption()->SetTextAlign(cta_Left);
  B->GetEvents()->Add(CTRL_EVENT_CHANGE, P);
  P->SetCtrl(B, B->GetCaption());
  return P;
}

TOptionsProp* AllocPropEdit(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = NewProxy(AFrame, EditGetSet);
  P->SetCtrl(AllocFrameEdit(P->AddFrame(), String()), nullptr);
  return P;
}

TOptionsProp* AllocPropEditText(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = NewProxy(AFrame, EditTextGetSet);
  P->SetCtrl(AllocFrameEditText(P->AddFrame(), String()), nullptr);
  return P;
}

TOptionsProp* AllocPropText(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = NewProxy(AFrame, CaptionGetSet);
  TFrameCaption* C = AllocFrameCaption(P->AddFrame(), String());
  if (THyperlinkHelper* H = GetHyperlinkHelper(C)) {
    H->SetDisableHyperlink(true);
    H->SetTransparentInactive(true);
  }
  P->SetCtrl(C, nullptr);
  return P;
}

TOptionsProp* AllocPropTextEx(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = NewProxy(AFrame, MultilineGetSet);
  auto* M = new TFrameMultiline(P->AddFrame());
  M->SetWordWrap(true);
  M->SetHAlign(ha_Left);
  P->SetCtrl(M, nullptr);
  return P;
}

TOptionsProp* AllocPropMemoText(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = NewProxy(AFrame, MemoGetSet);
  TFrameMemo* M = AllocFrameMemo(P->AddFrame(), String());
  M->SetWordWrap(true);
  M->SetHAlign(ha_Left);
  M->AcceptWheel = true;
  // Makes TOptionsLine::Insert leave the wheel setting alone; otherwise it would clear the
  // AcceptWheel just set.
  P->KeepsWheel = true;
  P->SetCtrl(M, nullptr);
  return P;
}

TOptionsProp* AllocPropButton(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = NewProxy(AFrame, ButtonGetSet);
  TFrameButton* B = ALLOCFRAMEBUTTON(P->AddFrame(), String());
  B->SetHSizeMode(CSM_USER);
  P->SetCtrl(B, B->GetCaption());
  return P;
}

TOptionsProp* AllocPropSpeedButton(TDrawFrame* AFrame) {
  TOptionsPropProxy* P = NewProxy(AFrame, SpeedButtonGetSet);
  TFrameSpeedButton* B = ALLOCFRAMESPEEDBUTTON(P->AddFrame(), String());
  B->AutoCheck = true;
  P->SetCtrl(B, B->GetCaption());
  return P;
}

// ---- Track bar ----------------------------------------------------------------------------

TOptionsPropTrackBar::TOptionsPropTrackBar(TDrawFrame* AFrame) : TOptionsProp(AFrame) {
  TakeParams(TrackBarParams, {{u"Min", OPTPARAM_MIN}, {u"Max", OPTPARAM_MAX}, {u"Dec", OPTPARAM_DEC},
                              {u"Decimals", OPTPARAM_DEC}});
}

TFrameMediaTracker* TOptionsPropTrackBar::Tracker() const { return static_cast<TFrameMediaTracker*>(Ctrl); }

// The tracker holds a fraction of the range: with Min 10 and Max 30, "15" sets Pos to 0.25, and
// reading gives 10 + 0.25 * 20 = 15. HasPos tells a bar without a value from one standing at Min,
// since both have Pos 0.
String TOptionsPropTrackBar::GetSet(const String& Value, bool Set) {
  TFrameMediaTracker* T = Tracker();
  if (!T) return String();
  auto Read = [this, T] {
    // No value until one is written or a read finds the bar moved off 0; after that, position 0
    // reads as Min.
    if (!HasPos && !(T->Pos > 0)) return String();
    HasPos = true;
    return FloatToStr(Min + double(T->Pos) * (Max - Min), Decimals);
  };
  if (Set && Read() != Value) {
    double X = 0;
    // The range must not be empty because the division below uses its width. An empty or
    // unreadable value, or Max <= Min, returns the bar to the state without a value.
    if (!Value.empty() && Max > Min && StrToFloatEx(Value, X)) {
      HasPos = true;
      T->SetPos(float((X - Min) / (Max - Min)), false);
    } else {
      HasPos = false;
      T->SetPos(0, false);
    }
  }
  return Read();
}

void TOptionsPropTrackBar::SetText(const String& Text) { ParseParams(Text); }

bool TOptionsPropTrackBar::SetParam(int32_t ID, const String& Value) {
  return SetNumberParam(ID, Value, Min, Max, Decimals, nullptr);
}

TOptionsProp* AllocPropTrackBar(TDrawFrame* AFrame) {
  auto* P = new TOptionsPropTrackBar(AFrame);
  P->SetCtrl(AllocFrameMediaTracker(P->AddFrame(), 1, 1), nullptr);
  return P;
}

// ---- Number edit --------------------------------------------------------------------------

TOptionsPropFloatEdit::TOptionsPropFloatEdit(TDrawFrame* AFrame) : TOptionsProp(AFrame) {
  TakeParams(FloatEditParams, {{u"Min", OPTPARAM_MIN}, {u"Max", OPTPARAM_MAX}, {u"Dec", OPTPARAM_DEC},
                               {u"Decimals", OPTPARAM_DEC}, {u"Def", OPTPARAM_DEF}, {u"Default", OPTPARAM_DEF}});
}

// Unreadable text counts as Default, and the default is held within the range too. The range
// applies only while Min < Max, so the 0 and 0 that SetText starts from mean no limit. With
// "min:0;max:100;def:59", "abc" gives 59 and "250" gives 100.
double TOptionsPropFloatEdit::NumberOf(const String& Text) const {
  double X = 0;
  if (!StrToFloatEx(Text, X)) X = Default;
  if (Min < Max) X = std::clamp(X, Min, Max);
  return X;
}

// Works in two modes. With Decimals below 0 the text passes through as typed, except that the
// first decimal mark changes between "." in the value and DecimalSeparator in the box: where that
// is a comma, "2.5" shows as "2,5" and reads back as "2.5". Otherwise the text is taken as a
// number, clamped and formatted both ways.
String TOptionsPropFloatEdit::GetSet(const String& Value, bool Set) {
  if (!Edit) return String();
  if (Set) {
    // Written always, so that a write normalises the text.
    String T;
    if (Decimals < 0) {
      T = Value;
      if (const size_t I = T.find(u'.'); I != String::npos) T[I] = DecimalSeparator;
    } else {
      HasNumber = !Value.empty();
      if (HasNumber) T = FloatToStrEx(NumberOf(Value), Decimals, DecimalSeparator);
    }
    if (Edit->GetText() != T) Edit->SetText(T);
  }
  String T = Edit->GetText();
  if (Decimals < 0) {
    if (const size_t I = T.find(DecimalSeparator); I != String::npos) T[I] = u'.';
    return T;
  }
  // Text in the box raises the flag and it stays up, so a box emptied after holding a number goes
  // through NumberOf instead of reading as no value. Writing an empty value clears it.
  HasNumber = HasNumber || !T.empty();
  return HasNumber ? FloatToStr(NumberOf(T), Decimals) : String();
}

void TOptionsPropFloatEdit::SetText(const String& Text) {
  Min = Max = Default = 0;
  // Below 0 means free text: unless the parameters give the decimals, Min, Max and Default have no
  // effect.
  Decimals = -1;
  ParseParams(Text);
}

bool TOptionsPropFloatEdit::SetParam(int32_t ID, const String& Value) {
  return SetNumberParam(ID, Value, Min, Max, Decimals, &Default);
}

void TOptionsPropFloatEdit::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Edit && Sender == Edit) {
    if (EventID == CTRL_EVENT_CHANGE && !Edit->GetText().empty()) HasNumber = true;
    if (EventID == CTRL_EVENT_FOCUS) {
      TRef<TFrameControl> Hold = HoldControl(this);
      // Reads the value and writes it back, which replaces the typed text by its normal form: with
      // decimals given and a range of 0 to 100, a typed 250 becomes 100.
      GetSet(GetSet(String(), false), true);
    }
  }
  TOptionsProp::EventProc(Sender, EventID, Data);
}

TOptionsProp* AllocPropEditFloat(TDrawFrame* AFrame) {
  auto* P = new TOptionsPropFloatEdit(AFrame);
  P->Edit = AllocFrameEdit(P->AddFrame(), String());
  P->Edit->GetEvents()->Add(CTRL_EVENT_CHANGE, P);
  P->Edit->GetEvents()->Add(CTRL_EVENT_FOCUS, P);
  P->SetCtrl(P->Edit, nullptr);
  return P;
}

// ---- Drop-down ----------------------------------------------------------------------------

TComboProp::TComboProp(TDrawFrame* AFrame) : TOptionsProp(AFrame) {}

String TComboProp::GetSet(const String& Value, bool Set) {
  if (!Button) return String();
  TFrameCaption* C = Button->GetCaption();
  auto Read = [this, C] {
    int32_t Found = -1;
    // The index is not stored but found by comparing the caption with the items. The loop runs to
    // the end, so of equal items the last is answered: "a|b|a" showing "a" reads as 2.
    for (int32_t I = 0; I < Items.GetCount(); ++I)
      if (Items.GetItem(I) == C->GetText()) Found = I;
    return Found >= 0 ? IntToStr(Found) : String();
  };
  // Text that is not a number leaves the choice alone, while a number outside the list clears the
  // caption.
  if (Set && Read() != Value && IsDecimalText(Value)) {
    const int32_t I = StrToIntDef(Value, -1);
    C->SetText(I >= 0 && I < Items.GetCount() ? Items.GetItem(I) : String());
  }
  return Read();
}

String TComboProp::GetText() { return Items.Str.ToString(); }

void TComboProp::SetText(const String& Text) {
  Items = OptionItems(Text);
  if (Combo && Combo->Items) {
    Combo->Items->Clear();
    for (int32_t I = 0; I < Items.GetCount(); ++I) Combo->Items->Add(Items.GetItem(I));
  }
  // Shows the first item until a value is set, so with distinct items a fresh drop-down reads as
  // 0.
  if (Button && Items.GetCount() > 0) Button->GetCaption()->SetText(Items.GetItem(0));
}

TOptionsProp* AllocPropComboBox(TDrawFrame* AFrame) {
  auto* P = new TComboProp(AFrame);
  P->Button = ALLOCFRAMEBUTTON(P->AddFrame(), String());
  P->Button->SetHSizeMode(CSM_USER);
  P->Button->GetCaption()->SetTextAlign(cta_Left);
  P->Combo = GetComboButtonEx(GetRootControl(P), P->Button, true);
  P->SetCtrl(P->Button, nullptr);
  return P;
}

// ---- List box -----------------------------------------------------------------------------

TOptionsProp_ListBox::TOptionsProp_ListBox(TDrawFrame* AFrame) : TOptionsProp(AFrame) {}

String TOptionsProp_ListBox::GetSet(const String& Value, bool Set) {
  if (!ListBox || !ListBox->List) return String();
  TFrameList* L = ListBox->List;
  auto Read = [L] {
    const int32_t I = L->GetItemIndex();
    return I >= 0 ? IntToStr(I) : String();
  };
  // An empty value is let through and becomes index -1; other text that is no number changes
  // nothing.
  if (Set && Read() != Value && (Value.empty() || IsDecimalText(Value))) {
    TFrameListItem* Item = L->GetItem(StrToIntDef(Value, -1));
    L->SetActiveChild(Item);
  }
  return Read();
}

String TOptionsProp_ListBox::GetText() { return Items.Str.ToString(); }

void TOptionsProp_ListBox::SetText(const String& Text) {
  Items = OptionItems(Text);
  if (!ListBox || !ListBox->List) return;
  ListBox->List->Clear();
  for (int32_t I = 0; I < Items.GetCount(); ++I) ListBox->List->AddString(Items.GetItem(I));
}

TOptionsProp* AllocPropListBox(TDrawFrame* AFrame) {
  auto* P = new TOptionsProp_ListBox(AFrame);
  P->ListBox = AllocFrameListBox(P->AddFrame(), String());
  P->SetCtrl(P->ListBox, nullptr);
  return P;
}
