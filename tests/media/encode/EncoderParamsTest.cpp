/*
 * Tests the encoder parameter string, a list of fields separated by "|" and counted from 0, which
 * carries a job from the options dialog to the encoder. The tests build such strings by hand or
 * with GetParamStr, then either read them into TEncoderJobSettings or pass them to
 * EncoderParamsFault, which answers with an empty text or a message naming the faulty field. The
 * reader is lenient and falls back to defaults, while the check refuses. A rate given as "auto" is
 * asked of a probe function; most reading tests pass a fake one that records its calls in globals.
 */
#include "media/encode/EncoderParams.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/EncoderParamStr.h"
#include "TestPaths.h"
#include "base/BasicTypes.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"

namespace {

// Written by FakeRate. Read resets the count but not ProbedText, which keeps the text of the last
// probe, so it says something only when the count shows that a probe ran.
int32_t ProbeCalls = 0;
String ProbedText;

void FakeRate(const String& ProjectText, int32_t& Num, int32_t& Den) {
  ++ProbeCalls;
  ProbedText = ProjectText;
  Num = 30000;
  Den = 1001;
}

// Resets the count before reading, so ProbeCalls afterwards covers this one string.
TEncoderJobSettings Read(const String& S) {
  TEncoderJobSettings J;
  ProbeCalls = 0;
  ReadEncoderParams(S, J, FakeRate);
  return J;
}

TEST(EncoderParamsTest, NumbersAreWholeSigned32BitDecimals) {
  // Leading spaces and a sign are accepted, trailing characters are not. Both ends of the 32-bit
  // range pass and 2147483648, one beyond, is refused instead of wrapping.
  struct {
    const char16_t* Text;
    bool Ok;
    int32_t Value;
  } const Table[] = {{u"12", true, 12},         {u"  -7", true, -7},       {u"+5", true, 5},
                     {u"30 ", false, 0},        {u"", false, 0},           {u"-", false, 0},
                     {u"2147483647", true, 2147483647}, {u"-2147483648", true, INT32_MIN},
                     {u"2147483648", false, 0}, {u"0x10", false, 0},      {u"1e3", false, 0}};
  for (const auto& R : Table) {
    int32_t V = 0;
    // R is a reference into Table, so the subtraction gives the row's index, which identifies rows
    // whose text is blank.
    EXPECT_EQ(ParamNumber(R.Text, V), R.Ok) << int(&R - Table);
    // The value left behind by a refused text is not pinned.
    if (R.Ok) {
      EXPECT_EQ(V, R.Value);
    }
  }
  int32_t V = 0;
  // The length limit counts the leading spaces too: 255 of them and a digit make 256 characters
  // and fail, while 254 and a digit make 255 and pass.
  EXPECT_FALSE(ParamNumber(String(255, u' ') + u"1", V));
  EXPECT_TRUE(ParamNumber(String(254, u' ') + u"1", V));
}

TEST(EncoderParamsTest, ReadsAWrittenString) {
  TEncoderParamChoices C;
  C.ProjectFile = u"/p/a.kivproj";
  C.OutputFile = u"/o/a.mp4";
  C.SizeIndex = 1;
  C.SizeText = u"1280x720";
  C.QualityIndex = 1;
  C.QualityText = u"Normal";
  C.FPSText = u"25p";
  auto Setting = MakeRef<TIniFile>();
  // Only the video codec is set; whatever else the writer looks up in these settings has to come
  // from its defaults.
  Setting->WriteString(u"main", u"CodecV", u"libx264");
  const TEncoderJobSettings J = Read(GetParamStr(C, Setting.Get()));
  EXPECT_EQ(J.ProjectFile, u"/p/a.kivproj");
  EXPECT_EQ(J.OutputFile, u"/o/a.mp4");
  EXPECT_EQ(J.OutputType, 0);
  EXPECT_EQ(J.PageWidth, 854);
  EXPECT_EQ(J.PageHeight, 480);
  EXPECT_EQ(J.Width, 1280);
  EXPECT_EQ(J.Height, 720);
  // A quality is held as an integer times ten, so this is 24.1.
  EXPECT_EQ(J.VideoRate, 241);
  // "25p" arrives as 2500/100, which is 25 frames per second. As the string states the rate, the
  // probe must stay unused.
  EXPECT_EQ(J.FrameRateNum, 2500);
  EXPECT_EQ(J.FrameRateDen, 100);
  EXPECT_EQ(J.AudioRate, 192);
  EXPECT_EQ(J.SampleRate, 44100);  // empty field: the default
  EXPECT_EQ(J.PreviewLen, 0);
  EXPECT_EQ(J.Flags, 67);
  EXPECT_EQ(J.QualityPrefix, u"-crf");
  EXPECT_EQ(J.Description, u"[1280x720, Normal]");
  EXPECT_EQ(ProbeCalls, 0);
}

TEST(EncoderParamsTest, EdgeCases) {
  TEncoderJobSettings J = Read(u"");
  EXPECT_EQ(J.Width, 0);
  EXPECT_EQ(J.Height, 0);
  EXPECT_EQ(J.OutputType, 0);

  // Odd sizes are made even by going up: 1081 becomes 1082 and -3 becomes -2. The negative height
  // passes the reader; refusing it is left to EncoderParamsFault.
  J = Read(u"p|0|o|||||||1081|-3");
  EXPECT_EQ(J.Width, 1082);
  EXPECT_EQ(J.Height, -2);
  EXPECT_EQ(J.AudioRate, 0);  // not reached

  J = Read(u"p|x|o|||||||2147483647|1080|a|v|r|30 |1001");
  EXPECT_EQ(J.OutputType, 0);
  // There is no even 32-bit number above 2147483647, so this one goes down instead of overflowing.
  EXPECT_EQ(J.Width, 2147483646);
  // The rate field holds "r", which is not a number, so the default is used.
  EXPECT_EQ(J.VideoRate, 1300);
  EXPECT_EQ(J.FrameRateNum, 30000);  // "30 " is not a number: the project's rate
  EXPECT_EQ(J.FrameRateDen, 1001);
  EXPECT_EQ(ProbeCalls, 1);

  // With output type 3, fields 3 to 8 are kept as Texts[0] to Texts[5] instead of being read as
  // numbers, which leaves PageWidth at 0. The description is field 22, and what follows it is
  // ignored.
  J = Read(u"a?b|3|c?d|1280|720|t5|t6|t7|t8|2|2|||1|auto|auto|1|2|3|2048|q|o|d|x|y|z|w|v|u|t");
  EXPECT_EQ(J.Texts[0], u"1280");
  EXPECT_EQ(J.PageWidth, 0);
  EXPECT_EQ(J.Texts[5], u"t8");
  EXPECT_EQ(J.FrameRateNum, 30000);
  EXPECT_EQ(ProbeCalls, 1);  // one probe serves both fields
  // The probe gets the whole project field, not its single names.
  EXPECT_EQ(ProbedText, u"a?b");
  EXPECT_EQ(J.Flags, 2048);
  EXPECT_EQ(J.Description, u"d");
  EXPECT_EQ(SplitParamList(J.ProjectFile), (TDynStringArray{u"a", u"b"}));
  // An empty text lists nothing, yet a trailing "?" adds an empty name. Keeping that name is what
  // lets the check report it later.
  EXPECT_TRUE(SplitParamList(u"").empty());
  EXPECT_EQ(SplitParamList(u"x?").size(), 2u);
}

TEST(EncoderParamsTest, ProjectWithoutVideoGivesOneToOne) {
  // Starting from 0/0 shows that the call itself sets 1/1 when no video can be found.
  int32_t Num = 0, Den = 0;
  ProjectFirstVideoFrameRate(u"/nonexistent/a?b", Num, Den);
  EXPECT_EQ(Num, 1);
  EXPECT_EQ(Den, 1);
  TEncoderJobSettings J;
  // No probe is passed, so this goes through the default one instead of FakeRate.
  ReadEncoderParams(u"/nonexistent/p.kivproj|0|o|||||||2|2|||1|auto|auto", J);
  EXPECT_EQ(J.FrameRateNum, 1);
  EXPECT_EQ(J.FrameRateDen, 1);
}

}  // namespace

namespace {

// A well-formed string of an H.264 job in quality mode, with Field replaced
// by Text.
String ParamsWithField(int32_t Field, const String& Text) {
  // Holds fields 0 to 22. Field is used as an index unchecked, so it must lie in that range, and a
  // Text with a "|" in it would shift the fields behind it.
  TDynStringArray F = SplitParamStr(u"/p/a.kiv|0|/o/a.mp4|||||||640|360|aac|libx264|150|auto|auto|128|44100|0|"
                                    u"67|-crf|-preset ultrafast|[640x360, 15]");
  F[size_t(Field)] = Text;
  String S;
  // The bar goes before each field but the first, so empty fields survive and the numbering stays
  // the same.
  for (size_t I = 0; I < F.size(); ++I) S += (I ? u"|" : u"") + F[I];
  return S;
}

}  // namespace

// Each field holding text that is not of its kind is refused by its number,
// name and text.
TEST(EncoderParamsTest, AFieldNotOfItsKindIsNamed) {
  // The prefix rows depend on flags 67, quality mode. A prefix without "%quality%" gets the
  // quality appended, so "-crf 4" would end up with two values.
  struct {
    int32_t Field;
    const char16_t* Text;
    const char16_t* Name;
  } const Table[] = {
      {1, u"HD", u"output type"},          {1, u"7", u"output type"},
      {1, u"-1", u"output type"},          {3, u"854px", u"page width"},
      {4, u"4 80", u"page height"},        {9, u"640x360", u"frame width"},
      {10, u"360 ", u"frame height"},      {11, u"a ac", u"audio codec"},
      {12, u"libx264 -crf", u"video codec"}, {13, u"15.0", u"video rate"},
      {14, u"30 ", u"frame-rate numerator"}, {15, u"Auto", u"frame-rate denominator"},
      {16, u"128k", u"audio bit rate"},    {17, u"44.1", u"audio sample rate"},
      {18, u"ten", u"preview length"},     {19, u"0x40", u"flags"},
      {20, u"-crf 4", u"quality prefix"},  {20, u"crf", u"quality prefix"},
      {20, u"", u"quality prefix"},        {20, u"-", u"quality prefix"},
      {20, u"%quality% \"x", u"quality prefix"}, {21, u"ultrafast", u"extra video options"},
      {21, u"-preset \"ultra", u"extra video options"}, {21, u"4 -preset fast", u"extra video options"},
  };
  for (const auto& R : Table) {
    const String Fault = EncoderParamsFault(ParamsWithField(R.Field, R.Text));
    SCOPED_TRACE(WideStringToUTF8(String(R.Text)));
    // Position 0 means that the message starts with the field's number and name. The wording of
    // what was expected is left open; only the quoted text is looked for after it.
    EXPECT_EQ(Fault.find(u"encoder parameter field " + IntToStr(R.Field) + u" (" + R.Name + u") is not "), 0u)
        << WideStringToUTF8(Fault);
    EXPECT_NE(Fault.find(u": \"" + String(R.Text) + u"\""), String::npos) << WideStringToUTF8(Fault);
  }
  // Page sizes are texts for output type 3; the quality prefix may be empty
  // outside quality mode; "%quality%" may stand inside an option text.
  for (const String& S : std::vector<String>{
           u"/p/a.kiv|3|/o/a.mp4|wide|tall|||||640|360|aac|libx264|150|25|1|128|44100|0|67|-crf||",
        ParamsWithField(20, u"-x264-params crf=%quality%"), ParamsWithField(21, u""),
        u"/p/a.kiv|0|/o/a.mp4|||||||640|360|aac|libx264|0|25|1|128|44100|0|33||-preset ultrafast|[640x360, L]"}) {
    EXPECT_EQ(EncoderParamsFault(S), u"") << WideStringToUTF8(S);
  }
}

// Numbers outside what an encode can make are refused by their field, and
// a string too short to name the frame size and rate names the first field
// it lacks (never "the frame rate 0/0").
TEST(EncoderParamsTest, ValuesOutOfRangeAndMissingFieldsAreNamed) {
  struct {
    int32_t Field;
    const char16_t* Text;
    const char16_t* Fault;
  } const Table[] = {
      {13, u"99999", u"encoder parameter field 13 (video rate) is not a quality (times 10) from 0 to 510: \"99999\""},
      {13, u"-150", u"encoder parameter field 13 (video rate) is not a quality (times 10) from 0 to 510: \"-150\""},
      {9, u"9000", u"encoder parameter field 9 (frame width) is not a size from 1 to 8192: \"9000\""},
      {9, u"100000", u"encoder parameter field 9 (frame width) is not a size from 1 to 8192: \"100000\""},
      {9, u"-100", u"encoder parameter field 9 (frame width) is not a size from 1 to 8192: \"-100\""},
      {10, u"0", u"encoder parameter field 10 (frame height) is not a size from 1 to 8192: \"0\""},
      {14, u"0", u"encoder parameter field 14 (frame-rate numerator) is not a frame-rate numerator from 1 to "
                 u"2147483647: \"0\""},
      {15, u"-1", u"encoder parameter field 15 (frame-rate denominator) is not a frame-rate denominator from 1 to "
                  u"2147483647: \"-1\""},
      {14, u"1000000", u"encoder parameter fields 14 and 15 (frame rate) ask for 1000000/1 frames per second, more "
                       u"than 1000"},
      {17, u"5", u"encoder parameter field 17 (audio sample rate) is not an audio sample rate from 1000 to 384000: "
                 u"\"5\""},
      {16, u"-1", u"encoder parameter field 16 (audio bit rate) is not an audio bit rate in kbit/s from 0 to 10000: "
                  u"\"-1\""},
      {18, u"-10", u"encoder parameter field 18 (preview length) is not a preview length in seconds from 0 to "
                   u"86400: \"-10\""},
  };
  // Field of S replaced by Text.
  auto With = [](const String& S, int32_t Field, const String& Text) {
    // Does for any string what ParamsWithField does for the fixed one, so calls can be nested to
    // change several fields.
    TDynStringArray F = SplitParamStr(S);
    F[size_t(Field)] = Text;
    String J;
    for (size_t I = 0; I < F.size(); ++I) J += (I ? u"|" : u"") + F[I];
    return J;
  };
  for (const auto& R : Table) {
    // The rate's fields as numbers: "auto" is not checked here.
    const String S = With(With(ParamsWithField(14, u"25"), 15, u"1"), R.Field, R.Text);
    // The whole message is compared, so a change to its wording must be made in the table too.
    EXPECT_EQ(EncoderParamsFault(S), R.Fault) << WideStringToUTF8(S);
  }
  // Both sides within 8192, the whole beyond H.264's largest level.
  EXPECT_EQ(EncoderParamsFault(With(ParamsWithField(9, u"8192"), 10, u"8192")),
            u"encoder parameter fields 9 and 10 (frame width and height) ask for 8192x8192 pixels, more than 35389440 "
            u"(8192x4320) in all");
  // AV1 takes qualities to 63, bit-rate mode rates in kbit/s, lossless any.
  EXPECT_EQ(
      EncoderParamsFault(u"/p/a.kiv|0|/o/a.webm|||||||640|360|libopus|libaom-av1|630|25|1|128|48000|0|67|-crf||x"),
      u"");
  // Flags 3 lack the 64 of quality mode, so 8000 is a bit rate and the limit of 510 does not
  // apply.
  EXPECT_EQ(EncoderParamsFault(u"/p/a.kiv|0|/o/a.mp4|||||||640|360|aac|libx264|8000|25|1|128|48000|0|3|-crf|"
                               u"-preset fast|x"),
            u"");
  // Zero is a valid quality but not a valid bit rate.
  EXPECT_NE(EncoderParamsFault(u"/p/a.kiv|0|/o/a.mp4|||||||640|360|aac|libx264|0|25|1|128|48000|0|3|-crf|"
                               u"-preset fast|x"),
            u"");
  // 97 is 64 + 32 + 1: lossless overrides quality mode here, and the 99999 refused under flags 67
  // passes.
  EXPECT_EQ(EncoderParamsFault(u"/p/a.kiv|0|/o/a.mp4|||||||640|360|aac|libx264|99999|25|1|128|48000|0|97|-crf|"
                               u"-preset fast|x"),
            u"");
  // Missing or garbage strings: the first field lacking.
  EXPECT_EQ(EncoderParamsFault(String()),
            u"encoder parameter field 9 (frame width) is missing: the string holds 1 field, an encode needs 16 or "
            u"more");
  EXPECT_EQ(EncoderParamsFault(u"garbage"),
            u"encoder parameter field 9 (frame width) is missing: the string holds 1 field, an encode needs 16 or "
            u"more");
  // Fields 3 to 8 are absent as well but may be empty, so the first one reported is 9.
  EXPECT_EQ(EncoderParamsFault(u"/p/a.kiv|0|/o/a.mp4"),
            u"encoder parameter field 9 (frame width) is missing: the string holds 3 fields, an encode needs 16 or "
            u"more");
  // Fifteen fields end at number 14, one short of the denominator.
  EXPECT_EQ(EncoderParamsFault(u"/p/a.kiv|0|/o/a.mp4|||||||640|360|aac|libx264|150|25"),
            u"encoder parameter field 15 (frame-rate denominator) is missing: the string holds 15 fields, an encode "
            u"needs 16 or more");
}

// Projects and outputs pair up, one output for each project, and neither
// list holds an empty name: the extras of a list would be dropped silently.
TEST(EncoderParamsTest, ProjectAndOutputListsPairUp) {
  // Begins with the bar after field 2, so each Head supplies exactly fields 0 to 2.
  const String Tail = u"|||||||640|360|aac|libx264|150|25|1|128|44100|0|67|-crf||";
  const std::pair<String, String> Table[] = {
      {u"|0|/o/a.mp4", u"encoder parameter field 0 (project file) is empty"},
      {u"/p/a.kiv|0|", u"encoder parameter field 2 (output file) is empty"},
      {u"/p/a.kiv?/p/b.kiv|0|/o/a.mp4",
       u"encoder parameter fields 0 and 2 (project files and output files) do not pair up: field 0 lists 2 projects "
       u"and field 2 1 output (cut at \"?\"): each project needs its own output"},
      {u"/p/a.kiv|0|/o/a.mp4?/o/b.mp4?/o/c.mp4",
       u"encoder parameter fields 0 and 2 (project files and output files) do not pair up: field 0 lists 1 project "
       u"and field 2 3 outputs (cut at \"?\"): each project needs its own output"},
      {u"/p/a.kiv?" u"?/p/b.kiv|0|/o/a.mp4?/o/b.mp4?/o/c.mp4",
       u"encoder parameter field 0 (project file) holds an empty name: entry 2 of the 3 it lists (cut at \"?\")"},
      {u"/p/a.kiv|0|/o/a.mp4?",
       u"encoder parameter field 2 (output file) holds an empty name: entry 2 of the 2 it lists (cut at \"?\")"},
      {u"/p/a.kiv?/p/b.kiv|0|/o/a.mp4?/o/b.mp4", u""},
  };
  for (const auto& [Head, Fault] : Table) EXPECT_EQ(EncoderParamsFault(Head + Tail), Fault) << WideStringToUTF8(Head);
}

// What the options dialog writes with each shipped encoder settings file,
// and its re-targeting for a queued file, is well formed.
TEST(EncoderParamsTest, WrittenStringsAreWellFormed) {
  const std::string Resources = std::string(TestDataDir()) + "/../../resources/";
  for (const char* Name : {"encoder-hd.ini", "encoder-avi.ini", "encoder-mobile.ini", "encoder-av1.ini"}) {
    auto Setting = MakeRef<TIniFile>();
    ASSERT_TRUE(Setting->LoadFromFile(UTF8ToWideString(Resources + Name))) << Name;
    // Mode 0 takes the listed choices and 1 the automatic frame rate. Modes 2 to 5 use the custom
    // texts: quality with a preview, bit rate, lossless and low compression.
    for (int32_t Mode = 0; Mode < 6; ++Mode) {
      TEncoderParamChoices C;
      // The space in both names checks that paths are not cut at blanks.
      C.ProjectFile = u"/p/a show.kivproj";
      C.OutputFile = u"/o/a show.mp4";
      C.QualityText = u"Normal";
      C.FPSText = u"25p";
      C.Hosted = Mode == 1;  // automatic frame rate
      C.Custom = Mode >= 2;
      C.WidthText = u"1280";
      C.HeightText = u"720";
      C.CustomFPSText = u"30p";
      C.RateModeText = u"Quality";
      C.QualityEditText = u"18";
      C.VidRateText = u"4000";
      C.RateModeBitrate = Mode == 3;
      C.LossLess = Mode == 4;
      C.LowCompression = Mode == 5;
      C.FastDec = C.FastDecPossible = true;
      C.AudRateText = u"192";
      C.SampleRateText = u"48000";
      C.Preview = Mode == 2;
      C.PreviewLenText = u"10";
      C.PreviewFolder = u"/tmp/pv/";
      String S = GetParamStr(C, Setting.Get());
      SCOPED_TRACE(std::string(Name) + " mode " + std::to_string(Mode));
      EXPECT_EQ(EncoderParamsFault(S), u"") << WideStringToUTF8(S);
      // Rewrites S in place with another project, output and size, so the second check covers the
      // string as changed, not a fresh one.
      ReplaceParamsInParamsStr(S, u"/q/b.kivproj", u"/o/b.mp4", 640, 360);
      EXPECT_EQ(EncoderParamsFault(S), u"") << WideStringToUTF8(S);
    }
  }
}
