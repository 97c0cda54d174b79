/*
 * Makes an edit box with two buttons a number field that steps by button, arrow key or mouse
 * wheel. These inputs meet in PressUpDown, which reads the number from the box text, steps and
 * clamps it, and writes it back. The text is the working state; Value stands in when it cannot be
 * read. UpdateEditFormat restores the layout when the focus leaves, on Enter and, with
 * FormatOnChange, during typing.
 */
#include "toolkit/editors/SpinEditHelper.h"

#include <cmath>

#include "base/BasicTypes.h"
#include "base/List.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/RepeatHelper.h"

// Milliseconds before the first repeat and between later ones. They are read when a helper is
// made, so a change reaches only boxes set up afterwards.
int32_t CBUTTONREPEATDELAY = 300;
int32_t CBUTTONREPEATTIME = 50;

namespace {

constexpr int64_t SpinInt32Lo = -2147483647LL - 1;
constexpr int64_t SpinInt32Hi = 2147483647LL;

// trunc(X) held within 32 bits (NaN gives 0).
int64_t SpinTrunc32(double X) {
  // NaN and out-of-range values are sorted out first, as converting them to an integer is
  // undefined in C++.
  if (std::isnan(X)) return 0;
  if (X <= double(SpinInt32Lo)) return SpinInt32Lo;
  if (X >= double(SpinInt32Hi)) return SpinInt32Hi;
  return int64_t(std::trunc(X));
}

// N is written only on success, so a caller's default survives a failed read.
bool SpinReadInt32(const String& S, int32_t& N) {
  int64_t V = 0;
  if (S.empty() || WideVal(S, V) != 0 || V < SpinInt32Lo || V > SpinInt32Hi) return false;
  N = int32_t(V);
  return true;
}

}  // namespace

bool ReadEditNumber(const String& S, double& X) {
  double V = 0;
  if (!StrToFloatEx(S, V) || !std::isfinite(V)) return false;
  X = V;
  return true;
}

TSpinEditHelper* GetSpinEditHelper(TFrameEdit* Box) {
  if (!Box) return nullptr;
  if (auto* H = Box->FindTag<TSpinEditHelper>()) return H;
  Box->SetBtnMode(2);
  auto* H = new TSpinEditHelper(Box);
  Box->GetTags()->Add(H);
  return H;
}

TSpinEditHelper::TSpinEditHelper(TFrameEdit* ABox) : Box(ABox), DecimalSeparator(::DecimalSeparator) {
  double V = 0;
  if (ReadEditNumber(Box->GetText(), V)) Value = V;
  // A held button then arrives as a series of click events, each of which steps the number through
  // EventProc.
  SetRepeatTimes(Box, uint32_t(CBUTTONREPEATDELAY), uint32_t(CBUTTONREPEATTIME));
  Box->Edit->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_MOUSE}, this);
  Box->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_KEY_AFTER, CTRL_EVENT_MOUSE, CTRL_EVENT_FOCUS}, this);
}

const String& TSpinEditHelper::BoxText() const { return Box->GetText(); }

void TSpinEditHelper::SetBoxText(const String& S) { Box->SetText(S); }

TSpinEditHelper* TSpinEditHelper::SetMinMax(double AMin, double AMax) {
  Min = AMin;
  Max = AMax;
  return this;
}

// Text that is no 32-bit integer falls back to Value, truncated: "3.7" gives the whole part of
// Value, not 3.
int32_t TSpinEditHelper::GetIntValue() const {
  int32_t N = 0;
  if (SpinReadInt32(BoxText(), N)) return N;
  return int32_t(SpinTrunc32(Value));
}

double TSpinEditHelper::GetFloatValue() const {
  String S = BoxText();
  if (DecimalSeparator != u'.') {
    const size_t P = S.find(DecimalSeparator);
    if (P != String::npos) S[P] = u'.';
  }
  double X = 0;
  return ReadEditNumber(S, X) ? X : Value;
}

// Judges the text under the current Mode without changing the box. Empty text passes as "0" and
// ".5" as "0.5", while semInt refuses "2.5".
bool TSpinEditHelper::CheckValue(const String& S) const {
  String T = S;
  for (char16_t& C : T)
    if (C == u',') C = u'.';
  if (T.empty()) T = u"0";
  if (T[0] == u'.') T.insert(T.begin(), u'0');
  if (Mode == semInt) {
    int32_t N = 0;
    return SpinReadInt32(T, N);
  }
  double X = 0;
  return ReadEditNumber(T, X);
}

void TSpinEditHelper::PressUpDown(int32_t Part) {
  if (Part != 1 && Part != 2) return;
  if (Box->Edit->ReadOnly) return;
  const double Sign = Part == 2 ? 1.0 : -1.0;
  // Text that is no number is left for the user to correct rather than stepped from Value.
  if (!CheckValue(BoxText())) return;
  if (Mode == semInt) {
    int64_t Delta = SpinTrunc32(Step);
    // A Step such as 0.5 truncates to 0, which would leave the buttons without effect in
    // whole-number mode.
    if (Delta == 0) Delta = 1;
    // In 64 bits, so that stepping past either end of the 32-bit range
    // clamps instead of wrapping round.
    int64_t N = int64_t(GetIntValue()) + (Part == 2 ? Delta : -Delta);
    if (double(N) < Min) N = SpinTrunc32(Min);
    if (double(N) > Max) N = SpinTrunc32(Max);
    N = N < SpinInt32Lo ? SpinInt32Lo : N > SpinInt32Hi ? SpinInt32Hi : N;
    SetBoxText(Int64ToStr(N));
    return;
  }
  double Delta = Step == 0.0 ? 1.0 : Step;
  double X = GetFloatValue() + Sign * Delta;
  if (X < Min) X = Min;
  if (X > Max) X = Max;
  SetBoxText(FloatToStrEx(X, Decimals, DecimalSeparator));
  UpdateEditFormat(Min < Max, false);
}

// Without Force, unreadable text stays as it is; with Force it is replaced by Value.
void TSpinEditHelper::UpdateEditFormat(bool Clamp, bool Force) {
  double X = GetFloatValue();
  if (Clamp) X = ::Min(::Max(X, Min), Max);
  if (!Force && !CheckValue(BoxText())) return;
  // With Decimals 0 the fraction is kept here so that ModifyValue cuts it off: 2.9 becomes "2"
  // rather than being rounded to "3".
  const int32_t D = Decimals != 0 ? ::Max(MaxDecimals, Decimals) : 16;
  const String S = ModifyValue(FloatToStr(X, D));
  if (S == BoxText()) return;
  TEvents* EditEvents = Box->Edit->GetEvents();
  // This write must not come back as a change to format.
  const bool WasListening = EditEvents->Remove(CTRL_EVENT_CHANGE, this);
  SetBoxText(S);
  if (WasListening) EditEvents->Add(CTRL_EVENT_CHANGE, this);
  if (Box->Focused) Box->Edit->SelectAll();
}

// Pads to Decimals and cuts, without rounding, beyond the larger of MaxDecimals and Decimals. With
// Decimals 2 and MaxDecimals 4, "1.5" becomes "1.50" and "1.23456" becomes "1.2345".
String TSpinEditHelper::ModifyValue(const String& S) const {
  const int32_t Keep = ::Max(MaxDecimals, Decimals);
  String R = S.empty() ? FloatToStr(Value, Keep) : S;
  size_t P = R.find_first_of(u",.");
  if (Decimals <= 0) {
    if (P == String::npos) return R;
    return P == 0 ? String(u"0") : R.substr(0, P);
  }
  if (P == String::npos) {
    R.push_back(DecimalSeparator);
    P = R.size() - 1;
  } else if (P == 0) {
    R.insert(R.begin(), u'0');
    P = 1;
  }
  R[P] = DecimalSeparator;
  const size_t Digits = R.size() - P - 1;
  if (Digits < size_t(Decimals)) R.append(size_t(Decimals) - Digits, u'0');
  if (R.size() - P - 1 > size_t(Keep)) R.resize(P + 1 + size_t(Keep));
  return R;
}

void TSpinEditHelper::SetMode(TSpinEditMode M) {
  // Set before the check, which depends on it: "2.5" fails on a switch to semInt, and the box is
  // emptied.
  Mode = M;
  if (!CheckValue(BoxText())) {
    SetBoxText(String());
    return;
  }
  if (M == semInt) {
    const int32_t N = GetIntValue();
    Decimals = 0;
    SetBoxText(IntToStr(N));
  } else {
    SetBoxText(FloatToStrEx(GetFloatValue(), Decimals, DecimalSeparator));
  }
}

void TSpinEditHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  if (!Box) return;
  TFrameEditText* Edit = Box->Edit;
  if (Sender == Edit && EventID == CTRL_EVENT_CHANGE) {
    if (BoxText() != LastText && FormatOnChange && Box->Focused) {
      UpdateEditFormat(Min < Max, true);
      // Taken after formatting, so that a change event carrying the same text does not format it
      // again.
      LastText = BoxText();
    }
    return;
  }
  if (EventID == CTRL_EVENT_MOUSE && (Sender == Edit || Sender == Box)) {
    auto* M = dynamic_cast<TMouseData*>(Data);
    if (M && M->Action == mWheel && M->Wheel.Delta() != 0 && Edit->Focused && M->Wheel.CheckTarget(Box))
      PressUpDown(M->Wheel.Delta() < 0 ? 1 : 2);
    return;
  }
  if (Sender != Box) return;
  switch (EventID) {
    case CTRL_EVENT_FOCUS:
      if (!Box->Focused) UpdateEditFormat(Min < Max, true);
      break;
    case CTRL_EVENT_CLICK:
      // A click on any part other than 1 or 2 steps nothing but still focuses the edit and selects
      // its text.
      PressUpDown(Box->HotPart);
      if (!Edit->Focused) Edit->SetFocus();
      Edit->SelectAll();
      break;
    case CTRL_EVENT_KEY_AFTER: {
      auto* K = dynamic_cast<TKeyboardData*>(Data);
      if (!K || K->Handled || (K->Action != kDown && K->Action != kPress)) break;
      if (K->Key == 13) {
        UpdateEditFormat(Min < Max, true);
      } else if (K->Key == 38 || K->Key == 40) {
        PressUpDown(K->Key == 38 ? 2 : 1);
        // Only the arrow keys are marked as handled; Enter formats the text and stays available to
        // other handlers.
        K->Handled = true;
      }
      break;
    }
    default: break;
  }
}
