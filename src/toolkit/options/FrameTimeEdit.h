#pragma once
// The time edit: a one-line edit box with spin buttons for a time span
// written as hours, minutes, seconds and milliseconds ("1:02:03.004").
//
// Typed text is taken only while it reads as a time; a text that does not is
// replaced at once by the last valid one, selection included. Valid typed
// text stays as typed until it is confirmed (Return, or the inner edit
// gaining or losing the focus): then it is rewritten in normal form and
// held within the range. The up and down buttons (500 ms steps for the
// milliseconds), the Up and Down keys and the wheel while the edit has the
// focus (100 ms steps) change the field under the caret: hours, minutes,
// seconds or milliseconds.
//
// The text of a value (FormatTimeText): the fields of the format flags, plus
// the milliseconds when not 0, plus every field from the highest non-zero
// one down to the seconds, and the seconds whenever the milliseconds show; fields after the first padded to 2 digits, the
// milliseconds to 3 after a "."; with trimming, trailing zeros of the
// milliseconds dropped down to one digit ("1:05.5", "0.0").
//
// The text read (ParseTimeText): at most three fields separated by ":"
// (seconds, minutes, hours from the right), empty fields counting 0, an
// optional "." with at most three digits of milliseconds padded on the
// right ("0.5" is 500 ms), a leading "-" for a negative span; seconds and
// minutes of 60 or more carry into the next field ("1:75:00" is 2:15:00).
// Main thread only.

#include <cstdint>

#include "base/DateTime.h"
#include "base/Types.h"
#include "toolkit/editors/EditTextUndo.h"
#include "toolkit/editors/FrameEdit.h"

// The fields a time text always shows (a set of bits).
inline constexpr uint8_t TIMEFIELD_HOUR = 1;
inline constexpr uint8_t TIMEFIELD_MINUTE = 2;
inline constexpr uint8_t TIMEFIELD_SECOND = 4;
inline constexpr uint8_t TIMEFIELD_MSEC = 8;
inline constexpr uint8_t TIMEFIELD_HOURMINUTESECOND = 7;

// The all-zero time.
inline constexpr TTimeComponents ZERROTIME{};

// The largest span the components hold (65535 hours, 59:59.999).
inline constexpr int64_t MAXTIMEEDITMS = ((65535LL * 60 + 59) * 60 + 59) * 1000 + 999;

// ((Hour * 60 + Minute) * 60 + Second) * 1000 + Milliseconds.
int64_t TimeComponentsToMs(const TTimeComponents& T);
// The components of a span; below 0 counts as 0, beyond MAXTIMEEDITMS as
// MAXTIMEEDITMS.
TTimeComponents MsToTimeComponents(int64_t Ms);
// The text of a time (see above); Flags a set of TIMEFIELD_ bits.
String FormatTimeText(const TTimeComponents& T, bool Negative, uint8_t Flags, bool TrimZeros);
// Reads a time text. Answers 0 when valid, else the 1-based position of the
// fault (T and Negative are then undefined). Hours beyond 65535 are a fault
// at the first character of the hours.
int32_t ParseTimeText(const String& S, TTimeComponents& T, bool& Negative);

class TFrameTimeEdit : public TFrameEdit {
public:
  explicit TFrameTimeEdit(TDrawFrame* AFrame);

  TTimeComponents Time;       // the accepted value, without sign
  bool Negative = false;      // the value is below zero
  String LastText;            // the last text accepted as a valid time
  int32_t SavedAnchor = 0;    // the inner edit's selection with LastText
  int32_t SavedCaret = 0;
  int64_t MaxTime = 0;        // the range (ms), active while MaxTime > MinTime
  int64_t MinTime = 0;
  uint8_t FormatFlags = TIMEFIELD_MINUTE | TIMEFIELD_SECOND | TIMEFIELD_MSEC;
  bool TrimZeros = false;     // drop trailing zeros of the milliseconds

  void SetTime(const TTimeComponents& T);
  // Stores, clamps to the range (without a range a negative value becomes
  // 0) and shows the value.
  void SetTimeEx(const TTimeComponents& T, bool ANegative);
  void SetMsTime(int64_t Ms);
  int64_t GetMsTime() const;
  // Max <= Min turns the range off (both 0). What is shown is not clamped
  // until it is next set.
  void SetMinMax(int64_t AMin, int64_t AMax);
  void SetMaxTime(const TTimeComponents& T);
  TTimeComponents GetMaxTime() const;
  // Shows the accepted value in normal form and within the range.
  void UpdateTime();
  // Steps the field under the caret (MsStep for the milliseconds, at least
  // 1) and selects it; nothing while the inner edit is read-only.
  void Roll(bool Up, int32_t MsStep);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoMouse(TMouseData* M) override;

protected:
  void Dispose() override;

private:
  int32_t FRestoring = 0;  // raised while the edit's text is put back
  void RememberSelection();
  // False when the typed text was refused and the last text put back.
  bool TypedTextChanged();
  // Rolls for a wheel event while the inner edit has the focus.
  void WheelRoll(TMouseData* M);
};

// A new time edit named Name on AParent.
TFrameTimeEdit* AllocFrameTimeEdit(TDrawFrame* AParent, const String& Name);

// An undo store that keeps nothing: every change is accepted and nothing can
// be undone.
class TGapUndo : public TEditTextUndo {
public:
  using TEditTextUndo::TEditTextUndo;
  bool InDel(const String&) override { return true; }
  void SetSel(int32_t, int32_t) override {}
  bool Undo(bool) override { return false; }
  bool CanUndo(bool) override { return false; }
};
