// libFuzzer target: the text macros of slide texts.
//
// The input is a slide text as UTF-16 units. Every macro value is plain text,
// so once parsing ends no slide or picture macro may be left in the result,
// and the result is never empty.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/SysString.h"
#include "slideshow/scene/MTParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) Size = 1 << 16;
  String Text(Size / 2, u' ');
  for (size_t I = 0; I < Size / 2; ++I) Text[I] = char16_t(Data[2 * I] | Data[2 * I + 1] << 8);
  auto* P = new TMTParser;
  P->OnMacro = [](const String& Macro, int32_t, String& Value) {
    Value = Macro == u".PathNameExt%>" ? u"/a/Trip/IMG_1.JPG" : u"2024:01:02 10:00";
  };
  String R = P->Parse(Text);
  P->Free();
  if (R.empty()) abort();
  // Compared unit by unit in ASCII upper case: the macros are ASCII.
  String U = R;
  for (char16_t& C : U)
    if (C >= u'a' && C <= u'z') C = char16_t(C - 32);
  for (const char16_t* M : {u"<%SLIDEINDEX%>", u"<%SLIDESCOUNT%>", u"<%MAINIMG"})
    if (U.find(M) != String::npos) abort();
  return 0;
}
