#pragma once
// The option-list cells of the effect parameter editors. TOptionsPropProxyEx
// is the cell of button tables, check lists and drop-down lists: the text
// given with a button-table cell is "1" for single choice, anything else
// keeps multiple choice. TOptionsPropProxy_ is the time cell's class (no
// behaviour of its own). Main thread only.

#include "toolkit/options/OptionsProp.h"

class TOptionsPropProxyEx : public TOptionsPropProxy {
public:
  using TOptionsPropProxy::TOptionsPropProxy;
  void SetText(const String& Text) override;
};

class TOptionsPropProxy_ : public TOptionsPropProxy {
public:
  using TOptionsPropProxy::TOptionsPropProxy;
};
