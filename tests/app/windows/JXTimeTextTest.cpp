// The preview panel's time texts.
#include "app/windows/JXViewerPanel.h"

#include <gtest/gtest.h>

namespace {

// Runs JXTimeText over a table: 3661500 ms gives 1:01:01.500 with unpadded hours, 59999 ms keeps
// its .999 instead of rounding up, and a negative time reads as zero.
TEST(JXTimeText, MinutesAndSecondsWithHoursFromOneHourOn) {
  const struct {
    int64_t Ms;
    bool WithMs;
    const char16_t* Want;
  } Cases[] = {{65000, false, u"01:05"},       {4000, true, u"00:04.000"},       {3661500, true, u"1:01:01.500"},
               {3600000, false, u"1:00:00"},   {0, true, u"00:00.000"},          {59999, true, u"00:59.999"},
               {36000000, false, u"10:00:00"}, {-5, false, u"00:00"}};
  for (const auto& C : Cases) EXPECT_EQ(JXTimeText(C.Ms, C.WithMs), String(C.Want)) << C.Ms;
}

}  // namespace
