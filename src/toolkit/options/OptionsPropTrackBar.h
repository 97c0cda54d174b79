#pragma once
// The track-bar cell: a position slider mapped onto Min..Max. An empty
// value (or one that is no number, or Max <= Min) shows the slider at the
// left end with an empty value until the user moves it.

#include "toolkit/options/OptionsProp.h"

class TFrameMediaTracker;

class TOptionsPropTrackBar : public TOptionsProp {
public:
  explicit TOptionsPropTrackBar(TDrawFrame* AFrame);

  double Min = 0, Max = 100;
  int32_t Decimals = 0;
  bool HasPos = false;

  TFrameMediaTracker* Tracker() const;
  String GetSet(const String& Value, bool Set) override;
  // Parameters "min:..;max:..;dec:.."; fields not named keep their values.
  void SetText(const String& Text) override;
  bool SetParam(int32_t ID, const String& Value) override;
  bool HasValue() override { return true; }
};
