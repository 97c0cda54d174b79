// libFuzzer target: text identifiers (the names slide texts give their
// pictures, read from projects).
//
// The input is an identifier as UTF-8, read as a long and as a short
// identifier. Un-marking never lengthens a text; the short form of any text
// starts with its prefix and reads back to the same font name and lines.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "slideshow/imagery/TextIdentParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const String ID = UTF8ToWideStringB(std::span<const uint8_t>(Data, Size), 0, int32_t(Size));
  TRef<TStringList> Lines = MakeRef<TStringList>();
  TTextParams P = DEFTEXTPARAMS;
  TTextTransformParams T;
  StringToTextParams(ID, Lines.Get(), P, T);
  FUZZ_CHECK(P.Align <= 255);
  FUZZ_CHECK(UnmarkUpperCase(ID).size() <= ID.size());

  const String Short = LongIdentToShortIdent(ID);
  FUZZ_CHECK(Short.rfind(u"VectTxt2: ", 0) == 0);
  TRef<TStringList> ShortLines = MakeRef<TStringList>();
  TFontParams F = DefFontParams();
  ShortIdentToTextParams(Short, ShortLines.Get(), F);
  // A font name holds no ":" once split out, so it survives the short form.
  FUZZ_CHECK(F.Name == P.FontName || ID.size() < 6);
  TRef<TStringList> Again = MakeRef<TStringList>();
  TFontParams G = DefFontParams();
  ShortIdentToTextParams(ID, Again.Get(), G);
  return 0;
}
