#pragma once
// The numeric spin box: an attachment kept in an edit box's tags that gives
// the box its two spin buttons (button mode 2) and steps the number with
// them (auto-repeated while held), with the Up and Down keys and with the
// wheel while the box has the focus. It keeps the text within Min .. Max
// and lays it out as an integer or as a decimal number with a fixed count of
// decimals. Integer steps are computed in 64 bits and clamped, so the range
// ends never wrap round. It works only through the box's public operations
// and events. Main thread only.

#include <cstdint>

#include "base/Events.h"
#include "base/Types.h"

class TFrameEdit;

enum TSpinEditMode : uint8_t { semInt, semFloat };

// Auto-repeat delay and interval (ms) of the spin buttons.
extern int32_t CBUTTONREPEATDELAY;
extern int32_t CBUTTONREPEATTIME;

class TSpinEditHelper : public TEventHandler {
public:
  explicit TSpinEditHelper(TFrameEdit* ABox);

  String LastText;  // the text last seen by the change handling
  TFrameEdit* Box = nullptr;  // not owned: the box owns its tags
  TSpinEditMode Mode = semInt;
  double Step = 1.0;
  double Min = -2147483647.0;
  double Max = 2147483647.0;
  int32_t Decimals = 2;  // shown in semFloat
  double Value = 0;      // the text's value at creation: the fall-back
  char16_t DecimalSeparator = u'.';
  int32_t MaxDecimals = 3;  // the most a value keeps beyond Decimals
  bool FormatOnChange = false;  // reformat after every change while focused

  // Switches the mode and rewrites the text for it (clears a text that is
  // not a number of the new mode).
  void SetMode(TSpinEditMode M);
  TSpinEditHelper* SetMinMax(double AMin, double AMax);
  // The text as a 32-bit integer, else trunc(Value).
  int32_t GetIntValue() const;
  // The text read with DecimalSeparator (or ',') as point, else Value.
  double GetFloatValue() const;
  // True when S is a number of the current mode ("," counts as ".", an
  // empty text as 0).
  bool CheckValue(const String& S) const;
  // One step: 1 down, 2 up, anything else nothing.
  void PressUpDown(int32_t Part);
  // Rewrites the text in its decimal layout; with Clamp within the range;
  // without Force only when the text is a number.
  void UpdateEditFormat(bool Clamp, bool Force);
  // The decimal layout of a number text (see Decimals and MaxDecimals).
  String ModifyValue(const String& S) const;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

private:
  const String& BoxText() const;
  void SetBoxText(const String& S);
};

// Reads a typed number ("," or "." as point); false for texts that are not
// a finite number.
bool ReadEditNumber(const String& S, double& X);

// The box's spin helper, made (and the box switched to spin buttons) on
// first use.
TSpinEditHelper* GetSpinEditHelper(TFrameEdit* Box);
