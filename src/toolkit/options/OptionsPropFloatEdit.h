#pragma once
// The number-edit cell: an edit box whose text is read as a number within
// Min..Max (when Min < Max) with Decimals decimals, Default for a text that
// is no number; Decimals -1 keeps free text (only the decimal separator
// is exchanged). Leaving or entering the edit normalises its text.

#include "toolkit/options/OptionsProp.h"

class TFrameEdit;

class TOptionsPropFloatEdit : public TOptionsProp {
public:
  explicit TOptionsPropFloatEdit(TDrawFrame* AFrame);

  TFrameEdit* Edit = nullptr;
  bool HasNumber = false;  // the edit has held a number since the last write
  double Min = 0, Max = 0, Default = 0;
  int32_t Decimals = -1;

  // The number of a text: Default when it does not read, clamped when
  // Min < Max.
  double NumberOf(const String& Text) const;
  String GetSet(const String& Value, bool Set) override;
  // Min, Max, Default 0 and Decimals -1, then the parameters.
  void SetText(const String& Text) override;
  bool SetParam(int32_t ID, const String& Value) override;
  bool HasValue() override { return true; }
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};
