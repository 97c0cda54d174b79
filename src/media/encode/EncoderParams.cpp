/*
 * Reads the "|"-separated encoder string in two independent passes over the same field numbers.
 * ReadEncoderParams is lenient: it fills the settings in field order and puts a default where a
 * number does not parse. EncoderParamsFault is strict: it changes nothing and returns the first
 * reason to refuse the string, or an empty text. Both take numbers through ParamNumber, so they
 * agree on what a number is. A new or moved field has to be changed in both switches and in
 * ParamFieldNames.
 */
#include "media/encode/EncoderParams.h"

#include <algorithm>
#include <climits>
#include <limits>

#include "base/BasicTypes.h"
#include "ini/IniFile.h"
#include "media/ffmpeg/CommandLine.h"
#include "media/frames/VideoSource.h"
#include "project/model/MediaQueries.h"

// Value is written only on success, so a caller's own default survives a failure.
bool ParamNumber(const String& Field, int32_t& Value) {
  if (Field.size() >= 256) return false;
  size_t I = 0;
  while (I < Field.size() && (Field[I] == u' ' || Field[I] == u'\t')) ++I;
  bool Negative = false;
  if (I < Field.size() && (Field[I] == u'-' || Field[I] == u'+')) Negative = Field[I++] == u'-';
  if (I >= Field.size()) return false;
  int64_t V = 0;
  for (; I < Field.size(); ++I) {
    const char16_t C = Field[I];
    if (C < u'0' || C > u'9') return false;
    V = V * 10 + (C - u'0');
    // Lets 2147483648 through for the moment, because "-2147483648" is valid; the test after the
    // sign rejects the positive one. Checking at each digit also keeps V far from 64-bit overflow.
    if (V > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  if (Negative) V = -V;
  if (V > std::numeric_limits<int32_t>::max()) return false;
  Value = int32_t(V);
  return true;
}

namespace {

// An odd size is raised by 1 (the largest 32-bit value, which cannot be, is
// lowered instead).
int32_t Even(int32_t V) {
  // Negative odd values go up too, -3 to -2.
  if ((V & 1) == 0) return V;
  return V == std::numeric_limits<int32_t>::max() ? V - 1 : V + 1;
}

}  // namespace

void ProjectFirstVideoFrameRate(const String& ProjectText, int32_t& Num, int32_t& Den) {
  // Set first, so that each early return leaves the rate 1/1.
  Num = Den = 1;
  auto Ini = MakeRef<TIniFile>();
  if (!Ini->LoadFromFile(ProjectText)) return;
  const String Video = FirstVideoFN(Ini.Get());
  if (Video.empty()) return;
  const TVideoParams P = GetVideoFileParams(Video);
  Num = P.FPSNum;
  Den = P.FPSDen;
}

void ReadEncoderParams(const String& S, TEncoderJobSettings& J, TProjectFrameRate FrameRate) {
  if (!FrameRate) FrameRate = ProjectFirstVideoFrameRate;
  // The added bar ends the last field like the others; an empty S thus holds one empty field,
  // number 0.
  const String Text = S + u"|";
  size_t Start = 0;
  int32_t RateNum = 0, RateDen = 0;
  bool RateKnown = false;
  // Calls FrameRate at most once, and only when field 14 or 15 is not a number. It relies on field
  // 0 having been read into J.ProjectFile before.
  auto ProjectRate = [&](bool WantNum) {
    if (!RateKnown) FrameRate(J.ProjectFile, RateNum, RateDen);
    RateKnown = true;
    return WantNum ? RateNum : RateDen;
  };
  // Stops after 23 fields: a bar inside the description cuts it there and the rest is ignored.
  for (int32_t N = 0; N <= 22; ++N) {
    const size_t Bar = Text.find(u'|', Start);
    if (Bar == String::npos) break;
    const String F = Text.substr(Start, Bar - Start);
    Start = Bar + 1;
    auto Num = [&](int32_t Default) {
      int32_t V = 0;
      return ParamNumber(F, V) ? V : Default;
    };
    switch (N) {
      case 0: J.ProjectFile = F; break;
      case 1: J.OutputType = Num(0); break;
      case 2: J.OutputFile = F; break;
      case 3:
      case 4:
        // Field 1 has been read by now, so its value can decide the meaning of these two: texts 0
        // and 1 for output type 3, otherwise a page size, 854 x 480 by default.
        if (J.OutputType == 3)
          J.Texts[N - 3] = F;
        else
          (N == 3 ? J.PageWidth : J.PageHeight) = Num(N == 3 ? 854 : 480);
        break;
      case 5: case 6: case 7: case 8: J.Texts[N - 3] = F; break;
      case 9: J.Width = Even(Num(1920)); break;
      case 10: J.Height = Even(Num(1080)); break;
      case 11: J.AudioCodec = F; break;
      case 12: J.VideoCodec = F; break;
      case 13: J.VideoRate = Num(1300); break;
      // Numerator and denominator fall back separately, so "25" beside "auto" pairs 25 with the
      // project's denominator.
      case 14: { int32_t V = 0; J.FrameRateNum = ParamNumber(F, V) ? V : ProjectRate(true); break; }
      case 15: { int32_t V = 0; J.FrameRateDen = ParamNumber(F, V) ? V : ProjectRate(false); break; }
      case 16: J.AudioRate = Num(256); break;
      case 17: J.SampleRate = Num(44100); break;
      case 18: J.PreviewLen = Num(10); break;
      case 19: J.Flags = Num(0); break;
      case 20: J.QualityPrefix = F; break;
      case 21: J.VideoOptions = F; break;
      case 22: J.Description = F; break;
    }
  }
}

// Empty entries are kept: "a?" gives "a" and an empty text, which EncoderParamsFault then reports.
TDynStringArray SplitParamList(const String& Text) {
  TDynStringArray L;
  if (Text.empty()) return L;
  size_t Start = 0;
  for (;;) {
    const size_t Q = Text.find(u'?', Start);
    L.push_back(Text.substr(Start, Q == String::npos ? String::npos : Q - Start));
    if (Q == String::npos) return L;
    Start = Q + 1;
  }
}

namespace {

constexpr const char16_t* ParamFieldNames[23] = {
    u"project file",      u"output type",        u"output file",         u"page width",      u"page height",
    u"text",              u"text",               u"text",                u"text",            u"frame width",
    u"frame height",      u"audio codec",        u"video codec",         u"video rate",      u"frame-rate numerator",
    u"frame-rate denominator", u"audio bit rate", u"audio sample rate",  u"preview length",  u"flags",
    u"quality prefix",    u"extra video options", u"description"};

bool HasBlank(const String& F) {
  for (char16_t C : F)
    if (C <= u' ') return true;
  return false;
}

// Accepts "-crf" but not "-", "--crf" or "-crf 4".
bool IsOptionName(const String& F) { return F.size() >= 2 && F[0] == u'-' && F[1] != u'-' && !HasBlank(F); }

// Every value follows an option name and every quote is closed.
bool IsOptionString(const String& F) {
  size_t Quotes = 0;
  for (char16_t C : F) Quotes += C == u'"';
  if (Quotes % 2) return false;
  // An item without a name is a value that no option precedes.
  TRef<TCommandLine> L = TRef<TCommandLine>::Adopt(new TCommandLine(F, u'-'));
  for (int32_t I = 0; I < TCommandLine::GetCount(L.Get()); ++I)
    if (TCommandLine::TCommand::GetName(TCommandLine::GetItem(L.Get(), I)).empty()) return false;
  return true;
}

}  // namespace

namespace {

// The largest output the encoders take: H.264's largest level, 8192 x 4320
// (the automatic size keeps within it too).
constexpr int32_t MaxFrameSide = 8192;
// Needed beside the side limit: 8192 x 8192 passes that one but holds 67108864 pixels, against
// 35389440 here.
constexpr int64_t MaxFrameArea = int64_t(8192) * 4320;
constexpr int32_t MaxFrameRate = 1000;

String FieldText(size_t N) { return u"encoder parameter field " + IntToStr(int32_t(N)) + u" (" + ParamFieldNames[N] + u")"; }

// The largest quality (x 10) the video codec takes: 51 for the H.264 and
// HEVC encoders, 31 for the fixed quantiser of the MPEG-1, MPEG-2 and
// MPEG-4 Part 2 encoders, 63 for the AV1 ones and as a bound for every other.
int32_t MaxQuality(const String& Codec) {
  // H.264 and HEVC names are found as parts, so "libx264" counts; the MPEG names have to match
  // whole.
  const bool H26x = Codec.find(u"264") != String::npos || Codec.find(u"265") != String::npos ||
                    Codec.find(u"hevc") != String::npos;
  const bool Mpeg = Codec == u"mpeg4" || Codec == u"libxvid" || Codec == u"msmpeg4" || Codec == u"msmpeg4v2" ||
                    Codec == u"mpeg2video" || Codec == u"mpeg1video";
  return H26x ? 510 : Mpeg ? 310 : 630;
}

}  // namespace

// Checks run from kinds to field count to file lists to ranges, and later ones lean on earlier
// ones: Fields[12] is read without a test because a string of fewer than 16 fields has already
// returned.
String EncoderParamsFault(const String& S) {
  const TDynStringArray Fields = [&] {
    TDynStringArray L;
    size_t Start = 0;
    for (;;) {
      const size_t Bar = S.find(u'|', Start);
      L.push_back(S.substr(Start, Bar == String::npos ? String::npos : Bar - Start));
      if (Bar == String::npos || L.size() == 23) return L;
      Start = Bar + 1;
    }
  }();
  int32_t OutputType = 0, Flags = 0;
  for (size_t N = 0; N < Fields.size(); ++N) {
    const String& F = Fields[N];
    int32_t V = 0;
    const bool Number = ParamNumber(F, V);
    const char16_t* Kind = nullptr;
    switch (N) {
      case 1:
        // Empty passes here and in the other number fields, as the reader then uses its default.
        if (!F.empty() && (!Number || V < 0 || V > 6)) Kind = u"an output type (0 to 6)";
        if (Number) OutputType = V;
        break;
      case 3:
      case 4:
        // Output type 3 uses these two as free texts, so nothing is asked of them.
        if (OutputType != 3 && !F.empty() && !Number) Kind = u"a whole number";
        break;
      case 9: case 10: case 13: case 16: case 17: case 18: case 19:
        if (!F.empty() && !Number) Kind = u"a whole number";
        if (N == 19 && Number) Flags = V;
        break;
      case 14:
      case 15:
        if (!F.empty() && !Number && F != u"auto") Kind = u"a whole number or \"auto\"";
        break;
      case 11:
      case 12:
        if (HasBlank(F)) Kind = u"an encoder name";
        break;
      case 20:
        // Field 19 comes earlier, so Flags is known here. An empty prefix is a fault only with
        // flag 64 set; "-crf" passes, while "-crf 4" fails for want of %quality%.
        if (F.empty() ? (Flags & 64) != 0
                      : !IsOptionName(F) && (F.find(u"%quality%") == String::npos || !IsOptionString(F)))
          Kind = u"one option name or an option text holding %quality%";
        break;
      case 21:
        if (!IsOptionString(F)) Kind = u"an option string (each value after an option name, quotes closed)";
        break;
      default: break;
    }
    if (Kind) return FieldText(N) + u" is not " + Kind + u": \"" + F + u"\"";
  }
  // The fields an encode cannot do without: up to the frame rate.
  if (Fields.size() < 16) {
    // Names the first absent field, but none before 9: a string of 3 fields reports field 9, one
    // of 12 reports field 12.
    const size_t Missing = std::max<size_t>(Fields.size(), 9);
    return FieldText(Missing) + u" is missing: the string holds " + IntToStr(int32_t(Fields.size())) +
           (Fields.size() == 1 ? u" field" : u" fields") + u", an encode needs 16 or more";
  }
  // The projects and their outputs: one output for each project, none of
  // them empty (a list cut at "?" pairs them by their order; a project or
  // an output left over would be dropped without a word).
  const TDynStringArray Projects = SplitParamList(Fields[0]), Outputs = SplitParamList(Fields[2]);
  for (size_t N : {size_t(0), size_t(2)}) {
    const TDynStringArray& List = N == 0 ? Projects : Outputs;
    if (List.empty()) return FieldText(N) + u" is empty";
    for (size_t E = 0; E < List.size(); ++E)
      if (List[E].empty())
        return FieldText(N) + u" holds an empty name: entry " + IntToStr(int32_t(E + 1)) + u" of the " +
               IntToStr(int32_t(List.size())) + u" it lists (cut at \"?\")";
  }
  if (Projects.size() != Outputs.size())
    return u"encoder parameter fields 0 and 2 (project files and output files) do not pair up: field 0 lists " +
           IntToStr(int32_t(Projects.size())) + (Projects.size() == 1 ? u" project" : u" projects") +
           u" and field 2 " + IntToStr(int32_t(Outputs.size())) + (Outputs.size() == 1 ? u" output" : u" outputs") +
           u" (cut at \"?\"): each project needs its own output";
  // The numbers within what an encode can make.
  auto Value = [&](size_t N, int32_t& V) { return N < Fields.size() && !Fields[N].empty() && ParamNumber(Fields[N], V); };
  // Returns an empty text for a value in range and also for a field that is absent, empty or not a
  // number such as "auto", so only written numbers are measured.
  auto Outside = [&](size_t N, int64_t Low, int64_t High, const String& What) -> String {
    int32_t V = 0;
    if (!Value(N, V) || (V >= Low && V <= High)) return String();
    return FieldText(N) + u" is not " + What + u" from " + Int64ToStr(Low) + u" to " + Int64ToStr(High) + u": \"" +
           Fields[N] + u"\"";
  };
  String Fault;
  for (size_t N : {size_t(9), size_t(10)})
    if (Fault.empty()) Fault = Outside(N, 1, MaxFrameSide, u"a size");
  if (int32_t W = 0, H = 0; Fault.empty() && Value(9, W) && Value(10, H) && int64_t(W) * H > MaxFrameArea)
    Fault = u"encoder parameter fields 9 and 10 (frame width and height) ask for " + IntToStr(W) + u"x" +
            IntToStr(H) + u" pixels, more than " + Int64ToStr(MaxFrameArea) + u" (8192x4320) in all";
  const bool Lossless = (Flags & 32) != 0, Quality = (Flags & 64) != 0;
  const String Codec = Fields[12];
  // Field 13 goes unchecked with flag 32 or huffyuv. With flag 64 it is ten times the quality:
  // "230" stands for 23, and libx264 takes up to 510.
  if (Fault.empty() && !Lossless && Codec != u"huffyuv")
    Fault = Quality ? Outside(13, 0, MaxQuality(Codec), u"a quality (times 10)")
                    : Outside(13, 1, 2000000, u"a video bit rate in kbit/s");
  if (Fault.empty()) Fault = Outside(14, 1, INT32_MAX, u"a frame-rate numerator");
  if (Fault.empty()) Fault = Outside(15, 1, INT32_MAX, u"a frame-rate denominator");
  // Compared by multiplying in 64 bits, without a division: 30000/1001 passes since 30000 is at
  // most 1001000, while 1001/1 fails.
  if (int32_t Num = 0, Den = 0; Fault.empty() && Value(14, Num) && Value(15, Den) && Num > int64_t(Den) * MaxFrameRate)
    Fault = u"encoder parameter fields 14 and 15 (frame rate) ask for " + IntToStr(Num) + u"/" + IntToStr(Den) +
            u" frames per second, more than " + IntToStr(MaxFrameRate);
  if (Fault.empty()) Fault = Outside(16, 0, 10000, u"an audio bit rate in kbit/s");
  if (Fault.empty()) Fault = Outside(17, 1000, 384000, u"an audio sample rate");
  if (Fault.empty()) Fault = Outside(18, 0, 86400, u"a preview length in seconds");
  return Fault;
}
