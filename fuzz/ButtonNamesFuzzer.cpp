// libFuzzer target: the names of button pictures that projects and the file
// accessor hand to the slide host ("Button: " and "CustomBtn:" names).
//
// The input is a name as UTF-8, read both ways. Reading never raises; the
// "Button: " name written from what was read reads back to the same values
// and name, and so does the "CustomBtn:" form.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/BasicTypes.h"
#include "base/UTF8.h"
#include "slideshow/imagery/ButtonProducer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const String Text = UTF8ToWideStringB(std::span<const uint8_t>(Data, Size), 0, int32_t(Size));

  String Name = u"x";
  uint8_t State = 7;
  int32_t W = 1, H = 2, S = 3, L = 4;
  StringToBtnParams(Text, Name, State, W, H, S, L);
  const String Written = BtnParamsToString(Name, State, W, H, S, L);
  String Name2 = u"y";
  uint8_t State2 = 0;
  int32_t W2 = 0, H2 = 0, S2 = 0, L2 = 0;
  StringToBtnParams(Written, Name2, State2, W2, H2, S2, L2);
  FUZZ_CHECK(Name2 == Name && State2 == State && W2 == W && H2 == H && S2 == S && L2 == L);

  uint8_t PState = 9;
  String Style = u"z";
  StringToBtnPresParams(Text, PState, Style);
  uint8_t PState2 = 0;
  String Style2;
  StringToBtnPresParams(u"CustomBtn:" + IntToStr(PState) + u":" + Style, PState2, Style2);
  FUZZ_CHECK(PState2 == PState && Style2 == Style);
  return 0;
}
