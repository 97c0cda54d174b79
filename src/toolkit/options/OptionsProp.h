#pragma once
// One value cell of an option list: a control (label, check box, edit,
// slider, drop-down button...) placed in a column of a row, which presents
// the control's state as a string value. The cell's name is its id, an
// option path, so an option store fills and reads a whole list in one call
// (TOptionCell). Cell kinds are allocator functions (TOptionsValueAllocFunc)
// that make a TOptionsProp descendant with its control; a kind fixes how
// the value reads and writes the control (GetSet) and what the text given
// with the cell means (SetText: a caption, a parameter text, an item list).
//
// Values: GetValue and SetValue go through GetSet; a value replace list
// lets a choice control that works by index store readable words (with
// the list "lo,hi" the store holds "hi" while the control holds 1).
// Main thread only.

#include <cstdint>

#include "base/ByteStringList.h"
#include "base/Types.h"
#include "ini/ParamList.h"
#include "ini/options/OptionCell.h"
#include "toolkit/core/FrameControl.h"

class TFrameCaption;
class TOptionsLine;
class TOptionsProp;

// The cell allocator: makes a cell on AFrame (a new frame of the row).
using TOptionsValueAllocFunc = TOptionsProp* (*)(TDrawFrame* AFrame);

// Space around a cell inside its column, design pixels (left 3, top 4,
// right 3, bottom 4).
extern TMargins DEFVALUEMARG;
// Captions lose their '&' marks ("&&" shows one '&').
extern bool REMOVETEXTAMP;

class TOptionsProp : public TFrameControl, public TOptionCell {
public:
  explicit TOptionsProp(TDrawFrame* AFrame);

  TOptionsLine* Line = nullptr;      // the owning row; nil once removed
  TFrameControl* Ctrl = nullptr;     // the control showing the value
  TFrameCaption* Caption = nullptr;  // often the same object as Ctrl
  TFrameControl* Extra = nullptr;    // laid out beside Ctrl (the header's line)
  TParamInfoList Params;             // the names the kind accepts
  TMargins ValueMargins;             // device pixels
  int32_t Group = 0;
  TCommaList ValueReplaceList;
  // The wheel reaches the cell's controls (the memo cell scrolls itself);
  // other cells leave it to the list.
  bool KeepsWheel = false;

  virtual void ReAlignCtrls();
  // The value the control shows; with Set, first writes Value into the
  // control when it differs. Empty here (no value).
  virtual String GetSet(const String& Value, bool Set);
  virtual String GetText();
  // The caption text (marks removed with REMOVETEXTAMP), or the kind's
  // parameters or items.
  virtual void SetText(const String& Text);
  virtual bool GetParamByName(const String& Name, String& Value);
  virtual bool GetParam(int32_t ID, String& Value);
  virtual bool SetParam(int32_t ID, const String& Value);
  virtual bool HasValue() { return false; }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

  // The stored form of the value (the replace list applied).
  String GetValue();
  void SetValue(const String& Value);
  // 0 when not a decimal number.
  int32_t GetIntValue();
  // True exactly for "1".
  bool GetBoolValue();
  void SetIntValue(int32_t V);
  void SetBoolValue(bool V);
  TOptionsProp* SetID(const String& ID);
  TFrameControl* SetCtrlID(const String& ID);
  TOptionsProp* SetValueReplaceList(const String& Text);
  void SetCtrl(TFrameControl* AControl, TFrameCaption* ACaption);
  // Gives every other radio cell of Cell's group in the whole list the
  // checked state Flag.
  static void UncheckGroup(TOptionsProp* Cell, bool Flag);

  // TOptionCell
  String GetCellID() override { return GetName(); }
  String GetCellValue() override { return GetValue(); }
  void SetCellValue(const String& Value) override { SetValue(Value); }

protected:
  // Registers the kind's names once in Shared and copies them in.
  void TakeParams(TParamInfoList& Shared, std::initializer_list<std::pair<const char16_t*, int32_t>> Names);
  // Parses "name:value;..." through SetParam; stops at an unknown name.
  void ParseParams(const String& Text);
};

// Reads and writes the value of Control: returns the value shown; with Set,
// first writes Value when it differs.
using TGetSetFunc = String (*)(TFrameControl* Control, const String& Value, bool Set);

// A cell whose value goes through one plain function.
class TOptionsPropProxy : public TOptionsProp {
public:
  using TOptionsProp::TOptionsProp;
  TGetSetFunc GetSetFunc = nullptr;
  String GetSet(const String& Value, bool Set) override;
  bool HasValue() override { return GetSetFunc != nullptr; }
};

// The control of a cell; nil for a nil cell.
TFrameControl* GetPropCtrl(TOptionsProp* Cell);
// True for a text of decimal digits with an optional leading '-'.
bool IsDecimalText(const String& S);
