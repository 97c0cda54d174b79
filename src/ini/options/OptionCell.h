#pragma once
// What an option store exchanges values with: one value cell of an option
// list (a property sheet), addressed by its id, which is an option path.
// The option list implements these; the store needs nothing of the toolkit.

#include <functional>

#include "base/Types.h"

class TOptionCell {
public:
  virtual ~TOptionCell() = default;
  // The option path the cell shows; empty for a cell bound to no option.
  virtual String GetCellID() = 0;
  virtual String GetCellValue() = 0;
  virtual void SetCellValue(const String& Value) = 0;
};

// The value cells of one option list, walked in order.
class TOptionCellList {
public:
  using TCellProc = std::function<void(TOptionCell* Cell, bool& Cancel)>;
  virtual ~TOptionCellList() = default;
  // Calls Proc for each value cell with Cancel false until a call sets it;
  // true when the walk was not cancelled.
  virtual bool EnumValueCells(const TCellProc& Proc) = 0;
};
