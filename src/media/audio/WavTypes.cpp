/*
 * Packs up to four characters into one number, lowest byte first: "data" gives 0x61746164.
 */
#include "media/audio/WavTypes.h"

uint32_t StringToFourCC(const String& Text, bool Upper) {
  uint32_t R = 0;
  for (size_t I = 0; I < 4 && I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (Upper && C >= u'a' && C <= u'z') C = char16_t(C - u'a' + u'A');
    R += uint32_t(C) << (8 * I);
  }
  return R;
}
