#pragma once
// The drop-down cell: a push button that opens the list of its items
// (given as one text with '|' between them); the value is the index of the
// item the button shows (the last of equal items, empty for none).

#include "base/ByteStringList.h"
#include "toolkit/options/OptionsProp.h"

class TComboHelper;
class TFrameButton;

class TComboProp : public TOptionsProp {
public:
  explicit TComboProp(TDrawFrame* AFrame);

  TFrameButton* Button = nullptr;
  TCommaList Items;
  TComboHelper* Combo = nullptr;  // the button's

  String GetSet(const String& Value, bool Set) override;
  // The whole item text as set.
  String GetText() override;
  void SetText(const String& Text) override;
  bool HasValue() override { return true; }
};
