#pragma once
// The time cell of option lists: one time edit showing seconds and
// milliseconds with trailing zeros trimmed ("0.0", "1:05.5"), whose value
// is the time in whole milliseconds as decimal text. An edit showing no
// text reads as the empty value, and the empty value empties the edit; a
// value that is not a whole number is ignored, and a number is shown
// also when it equals the value an emptied edit still holds. Main thread only.

#include "toolkit/options/OptionsProp.h"

class TFrameTimeEdit;

class TTimeEditOptionsProp : public TOptionsProp {
public:
  using TOptionsProp::TOptionsProp;

  TFrameTimeEdit* GetTimeEdit() const;
  bool HasValue() override { return true; }
  String GetSet(const String& Value, bool Set) override;
};

// The cell allocator of time cells (TOptionsLine::Add).
TOptionsProp* AllocTimeEditProp(TDrawFrame* AParent);
