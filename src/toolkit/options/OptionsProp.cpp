/*
 * Ties a control to a string value, with GetSet as the point where a cell kind reaches its
 * control. GetValue and SetValue wrap GetSet and translate between index text and the words of
 * ValueReplaceList; the integer, boolean and TOptionCell accessors pass through these two.
 * SetCtrl, SetText and size changes call ReAlignCtrls to place the control and its optional Extra.
 * A radio control that becomes checked unchecks the rest of its group across the whole list.
 */
#include "toolkit/options/OptionsProp.h"

#include <algorithm>

#include "base/StrUtils.h"
#include "base/SysString.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionsLine.h"

TMargins DEFVALUEMARG{3, 4, 3, 4};
bool REMOVETEXTAMP = true;

bool IsDecimalText(const String& S) {
  size_t I = !S.empty() && S[0] == u'-' ? 1 : 0;
  if (I >= S.size()) return false;
  for (; I < S.size(); ++I)
    if (S[I] < u'0' || S[I] > u'9') return false;
  return true;
}

TFrameControl* GetPropCtrl(TOptionsProp* Cell) { return Cell ? Cell->Ctrl : nullptr; }

TOptionsProp::TOptionsProp(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  // The default margins are read and scaled here, so changing DEFVALUEMARG affects only cells made
  // afterwards.
  ValueMargins = Margins(IScaleX(DEFVALUEMARG.Left), IScaleY(DEFVALUEMARG.Top), IScaleX(DEFVALUEMARG.Right),
                         IScaleY(DEFVALUEMARG.Bottom));
}

void TOptionsProp::ReAlignCtrls() {
  if (!Ctrl) return;
  if (Extra) {
    const int32_t W = Ctrl->GetRequiredWidth();
    Ctrl->SetBoundsRect({0, 0, W, Height});
    const int32_t X = W + ValueMargins.Left + ValueMargins.Right;
    const int32_t Y = (Height - Extra->Height) / 2 + 1;
    // With a control 50 wide and margins of 3 and 3, Extra starts at X 56. In a cell 40 wide the
    // maximum puts the right edge at 56 too, giving width 0 instead of a negative one.
    Extra->SetBoundsRect({X, Y, std::max(X, Width), Y + Extra->Height});
  } else {
    Ctrl->SetBoundsRect({0, 0, Width, Height});
  }
}

String TOptionsProp::GetSet(const String&, bool) { return String(); }

String TOptionsProp::GetText() { return Caption ? Caption->GetText() : String(); }

void TOptionsProp::SetText(const String& Text) {
  if (!Caption) return;
  // A caption that filters its own text (the standard controls') removes
  // the marks itself; removing them twice would eat a doubled '&'.
  const bool Remove = REMOVETEXTAMP && !Caption->TextFilter && Text.find(u'&') != String::npos;
  Caption->SetText(Remove ? RemoveAmpTextFilter(Text) : Text);
  // A new caption can change the required width, which decides where Extra starts.
  ReAlignCtrls();
}

bool TOptionsProp::GetParamByName(const String& Name, String& Value) {
  const int32_t ID = Params.ParamIndex(Name);
  return ID >= 0 && GetParam(ID, Value);
}

bool TOptionsProp::GetParam(int32_t, String&) { return false; }
bool TOptionsProp::SetParam(int32_t, const String&) { return false; }

void TOptionsProp::TakeParams(TParamInfoList& Shared,
                              std::initializer_list<std::pair<const char16_t*, int32_t>> Names) {
  // The first call with an empty Shared registers the names; later calls only copy, so different
  // Names passed then have no effect.
  if (Shared.GetCount() == 0)
    for (const auto& [Name, ID] : Names) AddParamInfo(Shared, Name, ID);
  CopyParamList(Params, Shared);
}

void TOptionsProp::ParseParams(const String& Text) {
  Params.ParseParamString(Text, [this](int32_t ID, const TByteString& Value) {
    return SetParam(ID, Value.ToString());
  });
}

void TOptionsProp::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_CHANGE || Sender != Ctrl) return;
  // Only a checked radio goes on. If unchecking the others raises change events, those arrive with
  // Checked false and stop here, so the update does not recurse.
  if (auto* R = dynamic_cast<TFrameRadioButton*>(Ctrl); R && R->Checked) UncheckGroup(this, false);
}

void TOptionsProp::UncheckGroup(TOptionsProp* Cell, bool Flag) {
  if (!Cell || !Cell->Line || !Cell->Line->Owner) return;
  TFrameOptionsList* List = Cell->Line->Owner;
  // SetChecked may run event handlers, so this reference keeps the list alive until the loops are
  // done.
  TRef<TFrameControl> Hold = HoldControl(List);
  for (int32_t L = 0; L < List->LineCount; ++L) {
    TOptionsLine* Row = List->Lines[size_t(L)];
    for (int32_t I = 0; I < Row->Count; ++I) {
      TOptionsProp* P = Row->Values[size_t(I)];
      // Group starts at 0, so radio cells left at the default form one group over all rows.
      if (P == Cell || P->Group != Cell->Group) continue;
      if (auto* R = dynamic_cast<TFrameRadioButton*>(P->Ctrl)) R->SetChecked(Flag);
    }
  }
}

void TOptionsProp::DoAfterSetSize() {
  ReAlignCtrls();
  TFrameControl::DoAfterSetSize();
}

int32_t TOptionsProp::GetRequiredWidth() { return Ctrl ? Ctrl->GetRequiredWidth() : Width; }

int32_t TOptionsProp::GetRequiredHeight(int32_t W) { return Ctrl ? Ctrl->GetRequiredHeight(W) : Height; }

String TOptionsProp::GetValue() {
  const String R = GetSet(String(), false);
  const int32_t N = ValueReplaceList.GetCount();
  if (N > 0 && IsDecimalText(R)) {
    const int32_t I = StrToIntDef(R, -1);
    // With three items, "2" gives the third word, while "7" and "-1" come back as they are.
    if (I >= 0 && I < N) return ValueReplaceList.GetItem(I);
  }
  return R;
}

void TOptionsProp::SetValue(const String& Value) {
  const int32_t N = ValueReplaceList.GetCount();
  // The first matching word wins, so a duplicate further on is never chosen. With "off,on", "on"
  // is written as "1"; a text that matches no word is passed on unchanged.
  for (int32_t I = 0; I < N; ++I)
    if (CompareString(ValueReplaceList.GetItem(I), Value, true) == 0) {
      GetSet(IntToStr(I), true);
      return;
    }
  GetSet(Value, true);
}

int32_t TOptionsProp::GetIntValue() {
  const String V = GetValue();
  // Works on the replaced text: a cell whose list turns 1 into "on" gives 0 here, and GetBoolValue
  // gives false.
  return IsDecimalText(V) ? StrToIntDef(V, 0) : 0;
}

bool TOptionsProp::GetBoolValue() { return GetValue() == u"1"; }
void TOptionsProp::SetIntValue(int32_t V) { SetValue(IntToStr(V)); }
void TOptionsProp::SetBoolValue(bool V) { SetValue(V ? u"1" : u"0"); }

TOptionsProp* TOptionsProp::SetID(const String& ID) {
  SetName(ID);
  return this;
}

TFrameControl* TOptionsProp::SetCtrlID(const String& ID) {
  if (Ctrl) Ctrl->SetName(ID);
  return Ctrl;
}

TOptionsProp* TOptionsProp::SetValueReplaceList(const String& Text) {
  ValueReplaceList = CommaList(StringToByteString(Text), ',');
  return this;
}

void TOptionsProp::SetCtrl(TFrameControl* AControl, TFrameCaption* ACaption) {
  Ctrl = AControl;
  Caption = ACaption;
  ReAlignCtrls();
}

String TOptionsPropProxy::GetSet(const String& Value, bool Set) {
  // Without a control or function the value is empty and a write is dropped.
  return Ctrl && GetSetFunc ? GetSetFunc(Ctrl, Value, Set) : String();
}
