// Encoder option strings and parameter strings from task files: the option
// parser keeps every non-blank character of the text in its tokens and every
// command's values come from them; the parameter string reader never probes
// more than once and keeps frame sizes even; re-targeting keeps the field
// count; names made full keep every other field.
#include "FuzzSupport.h"
#include "app/core/EncoderParamStr.h"
#include "base/UTF8.h"
#include "media/ffmpeg/CommandLine.h"
#include "media/encode/EncoderParams.h"
#include "media/ffmpeg/OptionFilter.h"

namespace {

int32_t Probes = 0;

void Rate(const String&, int32_t& Num, int32_t& Den) {
  ++Probes;
  Num = 25;
  Den = 1;
}

size_t NonBlank(const String& S) {
  size_t N = 0;
  for (char16_t C : S) N += C >= 33;
  return N;
}

size_t Bars(const String& S) {
  size_t N = 0;
  for (char16_t C : S) N += C == u'|';
  return N;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const String S = UTF8ToWideString(std::string(fuzz::Bytes(Data, Size)));
  {
    auto L = TRef<TCommandLine>::Adopt(new TCommandLine(S, u'-'));
    size_t TokenChars = 0;
    for (const String& T : L->GetTokens()) {
      FUZZ_CHECK(!T.empty());
      TokenChars += NonBlank(T);
    }
    FUZZ_CHECK(TokenChars == NonBlank(S));
    for (int32_t I = 0; I < TCommandLine::GetCount(L.Get()); ++I) {
      const TCommandLine::TCommand* C = TCommandLine::GetItem(L.Get(), I);
      FUZZ_CHECK(TCommandLine::TCommand::GetIndex(C) == I);
      (void)OptionTouchesFiles(TCommandLine::TCommand::GetName(C), TCommandLine::TCommand::GetValue(C));
    }
  }
  // Parameter lists read as FFmpeg's tokenizer reads them: a list whose first
  // key is a file option is refused whatever follows.
  (void)OptionTouchesFiles(u"x264-params", S);
  FUZZ_CHECK(OptionTouchesFiles(u"x265-params", u"stats=" + S));
  TEncoderJobSettings J;
  Probes = 0;
  ReadEncoderParams(S, J, Rate);
  FUZZ_CHECK(Probes <= 1);
  FUZZ_CHECK(J.Width % 2 == 0 && J.Height % 2 == 0);
  String R = S;
  ReplaceParamsInParamsStr(R, u"p", u"o", 2, 4);
  FUZZ_CHECK(Bars(R) == Bars(S));
  // Names made full against the start folder: the fields stay where they
  // were, only the project and output lists change, and every name in them
  // is full or empty.
  const String Full = ParamStrWithFullNames(S, u"/start/here");
  FUZZ_CHECK(Bars(Full) == Bars(S));
  const TDynStringArray Was = SplitParamStr(S), Now = SplitParamStr(Full);
  FUZZ_CHECK(Was.size() == Now.size());
  for (size_t I = 0; I < Now.size(); ++I) {
    if (I != 0 && I != 2) {
      FUZZ_CHECK(Now[I] == Was[I]);
      continue;
    }
    FUZZ_CHECK(SplitParamList(Now[I]).size() == SplitParamList(Was[I]).size());
    for (const String& Name : SplitParamList(Now[I])) FUZZ_CHECK(Name.empty() || Name[0] == u'/');
  }
  return 0;
}
