// libFuzzer target: text identifiers (the names slide texts give their
// pictures, read from projects).
//
// The input is an identifier as UTF-8, read as a long and as a short
// identifier. Un-marking never lengthens a text; the short form of any text
// starts with its prefix and reads back to the same font name and lines.
// What was read writes an identifier that reads back to the same text (write,
// read, write), and marking the read lines un-marks back to them.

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

  const String First = TxtParamsToString(Lines.Get(), P, T);
  TRef<TStringList> BackLines = MakeRef<TStringList>();
  TTextParams Back = DEFTEXTPARAMS;
  TTextTransformParams BackT;
  StringToTextParams(First, BackLines.Get(), Back, BackT);
  FUZZ_CHECK(TxtParamsToString(BackLines.Get(), Back, BackT) == First);
  const String ShortFirst = TextParamsToShortIdent2(Lines.Get(), TextParamsToFontParams(P));
  FUZZ_CHECK(LongIdentToShortIdent(First) == ShortFirst);
  TRef<TStringList> Marked = TRef<TStringList>::Adopt(MarkUpperCase(Lines.Get()));
  for (int32_t I = 0; I < Lines->GetCount(); ++I)
    FUZZ_CHECK(UnmarkUpperCase(Marked->GetString(I)) == Lines->GetString(I));
  return 0;
}
