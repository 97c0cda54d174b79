/*
 * Binds a time edit to an option cell: the allocator sets up the edit, and GetSet converts between
 * its time and millisecond text.
 */
#include "toolkit/options/TimeEditOptionsProp.h"

#include "base/BasicTypes.h"
#include "base/StrUtils.h"
#include "toolkit/options/FrameTimeEdit.h"

TOptionsProp* AllocTimeEditProp(TDrawFrame* AParent) {
  auto* P = new TTimeEditOptionsProp(AParent);
  TFrameTimeEdit* E = AllocFrameTimeEdit(P->AddFrame(), String());
  E->FormatFlags = TIMEFIELD_SECOND | TIMEFIELD_MSEC;
  E->TrimZeros = true;
  E->SetMsTime(0);
  P->SetCtrl(E, nullptr);
  return P;
}

// The cast is unchecked and relies on Ctrl being the time edit the allocator installed.
TFrameTimeEdit* TTimeEditOptionsProp::GetTimeEdit() const { return static_cast<TFrameTimeEdit*>(Ctrl); }

String TTimeEditOptionsProp::GetSet(const String& Value, bool Set) {
  TFrameTimeEdit* E = GetTimeEdit();
  if (!E) return String();
  if (Set) {
    int64_t Ms = 0;
    if (Value.empty()) {
      if (!E->GetText().empty()) E->SetText(String());
    } else if (IsDecimalText(Value) && WideVal(Value, Ms) == 0 && (Ms != E->GetMsTime() || E->GetText().empty())) {
      E->SetMsTime(Ms);
    }
  }
  // The text is tested first because GetMsTime still returns a number for an emptied edit.
  if (E->GetText().empty()) return String();
  return Int64ToStr(E->GetMsTime());
}
