#pragma once
// The list-box cell: a list box filled with the items (one text with '|'
// between them); the value is the index of the selected item, empty for
// none.

#include "base/ByteStringList.h"
#include "toolkit/options/OptionsProp.h"

class TFrameListBox;

class TOptionsProp_ListBox : public TOptionsProp {
public:
  explicit TOptionsProp_ListBox(TDrawFrame* AFrame);

  TFrameListBox* ListBox = nullptr;
  TCommaList Items;

  String GetSet(const String& Value, bool Set) override;
  String GetText() override;
  void SetText(const String& Text) override;
  bool HasValue() override { return true; }
};
