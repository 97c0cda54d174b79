#pragma once
// Chooses the allocator of a tool-bar item id from a fixed table and gives
// its data text from its own section (key = id, matched without case); a
// tool-bar store's OnGetAllocFunction points at GetAllocFunction.

#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "toolkit/toolbars/ToolBarHelper.h"

class TIniSection;

// The ids that become labels, compared without case: "slidelabel",
// "slidelabelinbar", "slideduration", "fullslideduration", "mediasize",
// "mediafilesize", "mediaduration", "mediafilename".
const std::vector<String>& TMPLABELIDS();

class TToolControlHelper : public TRefObject {
public:
  explicit TToolControlHelper(TIniSection* ASection);

  TIniSection* Section = nullptr;  // owned copy

  // "drive": nil, Data untouched; otherwise Data := the id's entry.
  TToolAllocator AllocToolControl(const String& Id, const String& BarName, String& Data);
  // The same as a store handler.
  void GetAllocFunction(const String& Id, const String& BarName, String& Data, TToolAllocator& Result) {
    Result = AllocToolControl(Id, BarName, Data);
  }

protected:
  void Dispose() override;
};
