#pragma once
// Builds date-time records field by field for the date and clock tests.

#include "base/DateTime.h"

inline TDateTime DT(uint16_t Y, uint16_t Mo, uint16_t D, uint16_t H = 0, uint16_t Mi = 0, uint16_t S = 0,
                    uint16_t Ms = 0) {
  TDateTime R;
  R.Year = Y;
  R.Month = Mo;
  R.Day = D;
  R.Hour = H;
  R.Minute = Mi;
  R.Second = S;
  R.Milliseconds = Ms;
  return R;
}
