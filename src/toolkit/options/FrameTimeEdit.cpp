/*
 * Edits a signed time as text such as 1:02:03.500. Typing goes through TypedTextChanged, which
 * takes over a text that parses and otherwise puts LastText back. Keys, wheel and buttons go
 * through Roll, which steps the field at the caret. Values set by code or by Roll pass SetTimeEx,
 * which applies the limits and rewrites the text; typed values meet the limits only when
 * UpdateTime runs, on key 13 or a focus event. Time and Negative together hold the value, and
 * LastText is the last text accepted for it.
 */
#include "toolkit/options/FrameTimeEdit.h"

#include <algorithm>

#include "base/BasicTypes.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/RepeatHelper.h"

namespace {

constexpr int64_t TimeEditMsPerHour = 3600000;
constexpr int64_t TimeEditMsPerMinute = 60000;
constexpr int64_t TimeEditMsPerSecond = 1000;
// Larger digit runs saturate here; any of them overflows the hours.
constexpr uint64_t TimeEditFieldCap = 1000000000000ULL;

bool IsTimeDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// The fields a step changes.
enum TTimeEditField : uint8_t { tefMsec, tefSecond, tefMinute, tefHour };

// Parses S without sign; faults at 1-based positions of S.
int32_t ParseUnsignedTime(const String& S, TTimeComponents& T) {
  // Cleared first, so T is zero whenever a fault is returned.
  T = ZERROTIME;
  const size_t Dot = S.find(u'.');
  size_t End = S.size();
  uint64_t Ms = 0;
  if (Dot != String::npos) {
    const size_t Digits = S.size() - Dot - 1;
    if (Digits > 3) return int32_t(Dot) + 1;
    for (size_t I = Dot + 1; I < S.size(); ++I) {
      if (!IsTimeDigit(S[I])) return int32_t(I) + 1;
      Ms = Ms * 10 + uint64_t(S[I] - u'0');
    }
    // Fills up to three digits: ".5" becomes 500, and a bare dot counts as 0.
    for (size_t I = Digits; I < 3; ++I) Ms *= 10;
    End = Dot;
  }
  // Seconds, minutes, hours, scanned from the right.
  uint64_t Fields[3] = {0, 0, 0};
  // Remembers where each field begins, so that an overflow can be reported at the leftmost one.
  int32_t FieldStart[3] = {0, 0, 0};
  int32_t Field = 0;
  uint64_t Scale = 1;
  // Going from the right, the first field is the seconds whatever the number of fields: "1:30"
  // gives 30 seconds and 1 minute. Empty fields, and an empty text, count as zero.
  for (size_t I = End; I-- > 0;) {
    const char16_t C = S[I];
    if (IsTimeDigit(C)) {
      // Scale stops growing at the cap. Beyond it leading zeros still do no harm, while any other
      // digit sets the field to the cap.
      if (Scale < TimeEditFieldCap) Fields[Field] += Scale * uint64_t(C - u'0');
      else if (C != u'0') Fields[Field] = TimeEditFieldCap;
      Fields[Field] = std::min(Fields[Field], TimeEditFieldCap);
      if (Scale < TimeEditFieldCap) Scale *= 10;
      FieldStart[Field] = int32_t(I);
      continue;
    }
    // A third colon is a fault, as is any other character.
    if (C != u':' || Field == 2) return int32_t(I) + 1;
    ++Field;
    FieldStart[Field] = int32_t(I) + 1;
    Scale = 1;
  }
  uint64_t Sec = Fields[0], Min = Fields[1], Hour = Fields[2];
  // Oversized fields carry upwards: "90" is 1:30 and "75:00" is 1:15:00.
  Min += Sec / 60;
  Sec %= 60;
  Hour += Min / 60;
  Min %= 60;
  if (Hour > 65535) return FieldStart[Field] + 1;
  T.Hour = uint16_t(Hour);
  T.Minute = uint16_t(Min);
  T.Second = uint16_t(Sec);
  T.Milliseconds = uint16_t(Ms);
  return 0;
}

// Start and end (0-based, end exclusive) of a field in a text made by
// FormatTimeText; false when the text does not show it.
bool TimeFieldRange(const String& S, TTimeEditField F, int32_t& Start, int32_t& End) {
  const size_t Dot = S.find(u'.');
  if (F == tefMsec) {
    if (Dot == String::npos) return false;
    Start = int32_t(Dot) + 1;
    End = int32_t(S.size());
    return true;
  }
  int32_t Right = Dot == String::npos ? int32_t(S.size()) : int32_t(Dot);
  // The sign belongs to no field, so the hours start after it.
  const int32_t Lo = !S.empty() && S[0] == u'-' ? 1 : 0;
  // Relies on the order of TTimeEditField, where seconds are 1, minutes 2 and hours 3: each pass
  // moves one colon to the left. In "1:02:03" the minutes are 2..4.
  for (int32_t K = 1; K <= int32_t(F); ++K) {
    int32_t L = Right;
    while (L > Lo && S[size_t(L - 1)] != u':') --L;
    if (K == int32_t(F)) {
      Start = L;
      End = Right;
      return true;
    }
    if (L <= Lo) return false;
    Right = L - 1;
  }
  return false;
}

}  // namespace

// Needs 64 bits: 65535 hours are 235926000000 ms.
int64_t TimeComponentsToMs(const TTimeComponents& T) {
  return ((int64_t(T.Hour) * 60 + T.Minute) * 60 + T.Second) * 1000 + T.Milliseconds;
}

// Takes a magnitude only; a negative value becomes 0, so callers keep the sign apart. 3723004
// gives 1:02:03.004.
TTimeComponents MsToTimeComponents(int64_t Ms) {
  Ms = std::clamp<int64_t>(Ms, 0, MAXTIMEEDITMS);
  TTimeComponents T;
  T.Milliseconds = uint16_t(Ms % 1000);
  T.Second = uint16_t((Ms / 1000) % 60);
  T.Minute = uint16_t((Ms / 60000) % 60);
  T.Hour = uint16_t(Ms / 3600000);
  return T;
}

String FormatTimeText(const TTimeComponents& T, bool Negative, uint8_t Flags, bool TrimZeros) {
  // Flags names the least to be shown. Fields that are not zero add themselves, so no part of the
  // time is lost: 90 seconds with no flags give "1:30".
  if (T.Milliseconds != 0) Flags |= TIMEFIELD_MSEC;
  // Milliseconds alone would read back as seconds: they come after these.
  if (Flags & TIMEFIELD_MSEC) Flags |= TIMEFIELD_SECOND;
  if (T.Hour != 0) Flags |= TIMEFIELD_HOURMINUTESECOND;
  else if (T.Minute != 0) Flags |= TIMEFIELD_MINUTE | TIMEFIELD_SECOND;
  else if (T.Second != 0) Flags |= TIMEFIELD_SECOND;
  String R;
  if (Flags & TIMEFIELD_HOUR) R = IntToStr(T.Hour);
  // The leading field stands without padding and the later ones take two digits, as in "1:05".
  auto Part = [&R](int32_t V) {
    if (R.empty()) R = IntToStr(V);
    else R += u":" + IntToStrLen(V, 2, u'0');
  };
  if (Flags & TIMEFIELD_MINUTE) Part(T.Minute);
  if (Flags & TIMEFIELD_SECOND) Part(T.Second);
  if (Flags & TIMEFIELD_MSEC) {
    R += u"." + IntToStrLen(T.Milliseconds, 3, u'0');
    // "3.500" becomes "3.5" and "3.000" becomes "3.0"; the dot always ends the loop.
    if (TrimZeros) {
      while (R.back() == u'0') R.pop_back();
      if (R.back() == u'.') R.push_back(u'0');
    }
  }
  if (R.empty()) R = u"0";
  if (Negative) R.insert(R.begin(), u'-');
  return R;
}

int32_t ParseTimeText(const String& S, TTimeComponents& T, bool& Negative) {
  if (!S.empty() && S[0] == u'-') {
    // Every leading minus flips the sign, so "--5" is 5. The fault position moves by one for the
    // character cut off.
    const int32_t E = ParseTimeText(S.substr(1), T, Negative);
    if (E != 0) return E + 1;
    Negative = !Negative;
    return 0;
  }
  Negative = false;
  return ParseUnsignedTime(S, T);
}

TFrameTimeEdit* AllocFrameTimeEdit(TDrawFrame* AParent, const String& Name) {
  auto* E = new TFrameTimeEdit(AParent);
  E->SetName(Name);
  return E;
}

TFrameTimeEdit::TFrameTimeEdit(TDrawFrame* AFrame) : TFrameEdit(AFrame) {
  SetBtnMode(2);
  SetRepeatTimes(this, uint32_t(REPEATDELAY), uint32_t(REPEATSPEED));
  Edit->Align = hta_Center;
  // The box already hears the inner edit's changes and mouse (EventProc
  // below sees them first).
  Edit->GetEvents()->AddEx({CTRL_EVENT_KEY_AFTER, CTRL_EVENT_FOCUS}, this);
  GetEvents()->Add(CTRL_EVENT_CLICK, this);
  SetTimeEx(ZERROTIME, false);
}

void TFrameTimeEdit::Dispose() { TFrameEdit::Dispose(); }

void TFrameTimeEdit::SetTime(const TTimeComponents& T) { SetTimeEx(T, false); }

void TFrameTimeEdit::SetTimeEx(const TTimeComponents& T, bool ANegative) {
  Time = T;
  Negative = ANegative;
  // Limits count only while MaxTime is above MinTime. Without them negative times are not allowed
  // and become zero.
  if (MaxTime > MinTime) {
    const int64_t M = Negative ? -TimeComponentsToMs(Time) : TimeComponentsToMs(Time);
    const int64_t Bound = M > MaxTime ? MaxTime : M < MinTime ? MinTime : M;
    if (Bound != M) {
      Time = MsToTimeComponents(Bound < 0 ? -Bound : Bound);
      Negative = Bound < 0;
    }
  } else if (Negative) {
    Time = ZERROTIME;
    Negative = false;
  }
  // No "-0".
  if (Time == ZERROTIME) Negative = false;
  // Must be set before SetText: the change event then finds its text equal to LastText and does
  // not parse it as typed input.
  LastText = FormatTimeText(Time, Negative, FormatFlags, TrimZeros);
  if (Edit->GetText() != LastText) Edit->SetText(LastText);
  RememberSelection();
}

void TFrameTimeEdit::SetMsTime(int64_t Ms) { SetTimeEx(MsToTimeComponents(Ms < 0 ? -Ms : Ms), Ms < 0); }

int64_t TFrameTimeEdit::GetMsTime() const {
  const int64_t M = TimeComponentsToMs(Time);
  return Negative ? -M : M;
}

void TFrameTimeEdit::SetMinMax(int64_t AMin, int64_t AMax) {
  // An empty range switches the limits off. The current time is not adjusted here; UpdateTime does
  // that.
  if (AMax <= AMin) AMin = AMax = 0;
  MinTime = AMin;
  MaxTime = AMax;
}

void TFrameTimeEdit::SetMaxTime(const TTimeComponents& T) { MaxTime = TimeComponentsToMs(T); }

TTimeComponents TFrameTimeEdit::GetMaxTime() const { return MsToTimeComponents(MaxTime); }

void TFrameTimeEdit::UpdateTime() { SetTimeEx(Time, Negative); }

void TFrameTimeEdit::RememberSelection() {
  SavedAnchor = Edit->SelAnchor;
  SavedCaret = Edit->SelCaret;
}

bool TFrameTimeEdit::TypedTextChanged() {
  const String& S = Edit->GetText();
  if (S == LastText) {
    RememberSelection();
    return true;
  }
  TTimeComponents T;
  bool Neg = false;
  if (ParseTimeText(S, T, Neg) == 0) {
    // Limits are not applied yet, since a half-typed value may lie outside them: with a minimum of
    // 10 seconds, "1" has to pass on the way to "15".
    Time = T;
    Negative = Neg;
    LastText = S;
    RememberSelection();
    return true;
  }
  const int32_t Anchor = SavedAnchor, Caret = SavedCaret;
  // Raised around both calls, so EventProc drops the change event that putting back the text
  // causes.
  ++FRestoring;
  Edit->SetText(LastText);
  Edit->SetSel(Caret, Anchor);
  --FRestoring;
  SavedAnchor = Anchor;
  SavedCaret = Caret;
  return false;
}

void TFrameTimeEdit::Roll(bool Up, int32_t MsStep) {
  if (Edit->ReadOnly) return;
  const String Text = Edit->GetText();
  int32_t Caret = Edit->SelCaret;
  const int32_t Anchor = Edit->SelAnchor;
  // A selection may include the separator behind its field. With "12:" selected in "12:30" the
  // caret is at 3, which would mean seconds; one step back makes it minutes.
  if (Caret >= Anchor + 2 && Caret >= 1 && size_t(Caret) <= Text.size() &&
      (Text[size_t(Caret - 1)] == u':' || Text[size_t(Caret - 1)] == u'.'))
    --Caret;
  const size_t Dot = Text.find(u'.');
  TTimeEditField F = tefSecond;
  if (Dot != String::npos && size_t(Caret) > Dot) {
    F = tefMsec;
  } else {
    const size_t Stop = Dot == String::npos ? Text.size() : Dot;
    // Counts the colons right of the caret: none means seconds, one minutes, two hours. In
    // "1:02:03" a caret at 1 has two, so hours.
    int32_t Colons = 0;
    for (size_t I = size_t(std::max(Caret, 0)); I < Stop; ++I)
      if (Text[I] == u':') ++Colons;
    F = Colons == 0 ? tefSecond : Colons == 1 ? tefMinute : tefHour;
  }
  int64_t Step = 0;
  uint8_t Widen = 0;
  switch (F) {
    case tefHour: Step = TimeEditMsPerHour; Widen = TIMEFIELD_HOURMINUTESECOND; break;
    case tefMinute: Step = TimeEditMsPerMinute; Widen = TIMEFIELD_MINUTE | TIMEFIELD_SECOND; break;
    case tefSecond: Step = TimeEditMsPerSecond; Widen = TIMEFIELD_SECOND; break;
    case tefMsec: Step = std::max(MsStep, 1); Widen = TIMEFIELD_MSEC; break;
  }
  const uint8_t Saved = FormatFlags;
  // Keeps the stepped field visible when it reaches zero: 1:00 less a minute shows "0:00" and not
  // "0", so the field can still be selected and stepped.
  FormatFlags |= Widen;
  // Stepping the total lets fields carry: 0:59 plus a second is 1:00.
  SetMsTime(GetMsTime() + (Up ? Step : -Step));
  FormatFlags = Saved;
  int32_t Start = 0, End = 0;
  if (TimeFieldRange(Edit->GetText(), F, Start, End)) {
    // Selecting the field leaves the caret at its end, so the next step hits the same field.
    Edit->SetSel(End, Start);
    RememberSelection();
  }
}

void TFrameTimeEdit::WheelRoll(TMouseData* M) {
  if (!M || M->Action != mWheel || !Edit->Focused || M->Wheel.Delta() == 0) return;
  if (!M->Wheel.CheckTarget(this)) return;
  Roll(M->Wheel.Delta() >= 1, 100);
}

void TFrameTimeEdit::DoMouse(TMouseData* M) {
  WheelRoll(M);
  TFrameEdit::DoMouse(M);
}

void TFrameTimeEdit::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Edit && Sender == Edit) {
    switch (EventID) {
      case CTRL_EVENT_CHANGE:
        // Put-back texts are no change of the value: nobody hears of them.
        if (FRestoring > 0) return;
        if (!TypedTextChanged()) return;
        break;
      case CTRL_EVENT_MOUSE: WheelRoll(dynamic_cast<TMouseData*>(Data)); break;
      // Brings the typed text into its normal form and within the limits, so "90" turns into
      // "1:30".
      case CTRL_EVENT_FOCUS: UpdateTime(); return;
      case CTRL_EVENT_KEY_AFTER: {
        auto* K = dynamic_cast<TKeyboardData*>(Data);
        if (!K || K->Handled || K->Action != kDown) return;
        if (K->Key == 13) {
          UpdateTime();
        } else if (K->Key == 38 || K->Key == 40) {
          Roll(K->Key == 38, 100);
          // Marks the key as used, so the arrow step is not also taken as caret movement.
          K->Handled = true;
        }
        return;
      }
      default: break;
    }
  } else if (Sender == this && EventID == CTRL_EVENT_CLICK) {
    // The focus comes first: its event may rewrite the text, and Roll then reads the final text
    // and caret.
    if (!Edit->Focused) Edit->SetFocus();
    if (HotPart == 1 || HotPart == 2) Roll(HotPart == 2, 500);
    return;
  }
  TFrameEdit::EventProc(Sender, EventID, Data);
}
