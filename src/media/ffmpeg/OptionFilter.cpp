#include "media/ffmpeg/OptionFilter.h"

#include <algorithm>

#include "base/CaseFolding.h"

namespace {

// Names as the encoders spell them once '_' is read as '-': x264 and x265,
// then libaom ("aom-params") and SVT-AV1 ("svtav1-params"), whose keys name
// film grain tables, first-pass statistics, models and logs.
constexpr const char16_t* FileOptions[] = {
    u"stats", u"qpfile", u"passlogfile", u"dump-yuv", u"csv", u"analysis-save", u"analysis-load",
    u"analysis-reuse-file", u"recon", u"zonefile", u"scaling-list", u"cqmfile", u"lambda-file", u"dhdr10-info",
    u"dolby-vision-rpu",
    // x264's compiled OpenCL kernels: a file it reads and writes.
    u"opencl-clbin",
    // libaom
    u"film-grain-table", u"fpf", u"fpmbf", u"passlog", u"second-pass-log", u"vmaf-model-path",
    u"partition-info-path", u"subgop-config-path", u"rate-distribution-info", u"two-pass-output",
    u"two-pass-input",
    // SVT-AV1
    u"fgs-table", u"stat-file", u"input-stat-file", u"output-stat-file", u"qp-file", u"roi-map-file",
    u"errlog", u"output", u"input"};
// Options whose value is a list of codec keys: every "<codec>-params" and
// x264's older spelling.
bool IsParamList(const String& Key) {
  static const String Tail = u"-params";
  return Key == u"x264opts" ||
         (Key.size() > Tail.size() && Key.compare(Key.size() - Tail.size(), Tail.size(), Tail) == 0);
}

String Normalized(String Name) {
  while (!Name.empty() && (Name.front() == u'-' || Name.front() == u'"')) Name.erase(0, 1);
  while (!Name.empty() && Name.back() == u'"') Name.pop_back();
  Name = FoldCase(Name);
  std::replace(Name.begin(), Name.end(), u'_', u'-');
  return Name;
}

bool IsFileOption(const String& Name) {
  return std::any_of(std::begin(FileOptions), std::end(FileOptions), [&](const char16_t* N) { return Name == N; });
}

// "pass1" or "pass2" among the flags of a "+pass1-psnr" style value.
bool HasPassFlag(const String& Value) {
  const String V = FoldCase(Value);
  return V.find(u"pass1") != String::npos || V.find(u"pass2") != String::npos;
}

// One token as FFmpeg's tokenizer reads a dictionary string (av_get_token):
// leading blanks skipped, a backslash takes the next character literally,
// single quotes enclose a literal stretch, and the token ends at one of Term
// outside quotes and escapes; trailing blanks that were neither quoted nor
// escaped are dropped. Pos moves to the terminator (or the end).
String FFToken(const String& S, size_t& Pos, const char16_t* Term) {
  auto IsBlank = [](char16_t C) { return C == u' ' || C == u'\n' || C == u'\t' || C == u'\r'; };
  while (Pos < S.size() && IsBlank(S[Pos])) ++Pos;
  String Out;
  size_t Kept = 0;  // characters that trailing-blank removal may not touch
  while (Pos < S.size() && !std::char_traits<char16_t>::find(Term, std::char_traits<char16_t>::length(Term), S[Pos])) {
    const char16_t C = S[Pos++];
    if (C == u'\\' && Pos < S.size()) {
      Out += S[Pos++];
      Kept = Out.size();
    } else if (C == u'\'') {
      while (Pos < S.size() && S[Pos] != u'\'') Out += S[Pos++];
      if (Pos < S.size()) {
        ++Pos;
        Kept = Out.size();
      }
    } else {
      Out += C;
    }
  }
  while (Out.size() > Kept && IsBlank(Out.back())) Out.pop_back();
  return Out;
}

bool IsFileKey(const String& Key) {
  const String K = Normalized(Key);
  if (IsFileOption(K) || K == u"pass") return true;
  // x264 and x265 read "no" or "no-" before a name as that name negated
  // ("nostats=1" sets stats to the file "false").
  if (K.rfind(u"no", 0) != 0) return false;
  const String Rest = K.substr(K.rfind(u"no-", 0) == 0 ? 3 : 2);
  return IsFileOption(Rest) || Rest == u"pass";
}

// The keys of a "key=value:key=value" list as FFmpeg's dictionary parser
// hands them to the codec.
bool DictionaryTouchesFiles(const String& Value) {
  size_t Pos = 0;
  while (Pos < Value.size()) {
    const String Key = FFToken(Value, Pos, u"=");
    if (IsFileKey(Key)) return true;
    if (Pos < Value.size() && Value[Pos] == u'=') {
      ++Pos;
      (void)FFToken(Value, Pos, u":");
    }
    if (Pos < Value.size()) ++Pos;  // the ':' between pairs
  }
  return false;
}

// The keys as a plain split at ':' and ',' reads them (x264opts' own
// reading), blanks around them dropped.
bool SplitListTouchesFiles(const String& Value) {
  size_t Start = 0;
  for (;;) {
    const size_t End = Value.find_first_of(u":,", Start);
    const String Pair = Value.substr(Start, End == String::npos ? String::npos : End - Start);
    String Key = Pair.substr(0, Pair.find(u'='));
    while (!Key.empty() && Key.front() <= u' ') Key.erase(0, 1);
    while (!Key.empty() && Key.back() <= u' ') Key.pop_back();
    if (IsFileKey(Key)) return true;
    if (End == String::npos) return false;
    Start = End + 1;
  }
}

}  // namespace

bool OptionTouchesFiles(const String& Name, const String& Value) {
  const String Key = Normalized(Name);
  if (IsFileOption(Key) || Key == u"pass") return true;
  if (Key == u"flags") return HasPassFlag(Value);
  if (!IsParamList(Key)) return false;
  // The value reaches the codec with the double quotes it was written in.
  String List = Value;
  if (List.size() >= 2 && List.front() == u'"' && List.back() == u'"') List = List.substr(1, List.size() - 2);
  return DictionaryTouchesFiles(List) || SplitListTouchesFiles(List);
}
