#include "media/ffmpeg/OptionFilter.h"

#include <algorithm>

#include "base/CaseFolding.h"

namespace {

// Names as x264 and x265 spell them once '_' is read as '-'.
constexpr const char16_t* FileOptions[] = {u"stats", u"qpfile", u"passlogfile", u"dump-yuv", u"csv",
                                           u"analysis-save", u"analysis-load", u"analysis-reuse-file", u"recon",
                                           u"zonefile", u"scaling-list", u"cqmfile", u"lambda-file"};
constexpr const char16_t* ParamOptions[] = {u"x264-params", u"x264opts", u"x265-params"};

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

}  // namespace

bool OptionTouchesFiles(const String& Name, const String& Value) {
  const String Key = Normalized(Name);
  if (IsFileOption(Key) || Key == u"pass") return true;
  if (Key == u"flags") return HasPassFlag(Value);
  if (!std::any_of(std::begin(ParamOptions), std::end(ParamOptions), [&](const char16_t* N) { return Key == N; }))
    return false;
  // key=value pairs separated by ':' (x264opts also takes ',' between keys).
  size_t Start = 0;
  for (;;) {
    const size_t End = Value.find_first_of(u":,", Start);
    const String Pair = Value.substr(Start, End == String::npos ? String::npos : End - Start);
    const String PairKey = Normalized(Pair.substr(0, Pair.find(u'=')));
    if (IsFileOption(PairKey) || PairKey == u"pass") return true;
    if (End == String::npos) return false;
    Start = End + 1;
  }
}
