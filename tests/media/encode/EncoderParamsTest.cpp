#include "media/encode/EncoderParams.h"

#include <gtest/gtest.h>

#include "app/core/EncoderParamStr.h"
#include "ini/IniFile.h"

namespace {

int32_t ProbeCalls = 0;
String ProbedText;

void FakeRate(const String& ProjectText, int32_t& Num, int32_t& Den) {
  ++ProbeCalls;
  ProbedText = ProjectText;
  Num = 30000;
  Den = 1001;
}

TEncoderJobSettings Read(const String& S) {
  TEncoderJobSettings J;
  ProbeCalls = 0;
  ReadEncoderParams(S, J, FakeRate);
  return J;
}

TEST(EncoderParamsTest, NumbersAreWholeSigned32BitDecimals) {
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
    EXPECT_EQ(ParamNumber(R.Text, V), R.Ok) << int(&R - Table);
    if (R.Ok) {
      EXPECT_EQ(V, R.Value);
    }
  }
  int32_t V = 0;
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
  Setting->WriteString(u"main", u"CodecV", u"libx264");
  const TEncoderJobSettings J = Read(GetParamStr(C, Setting.Get()));
  EXPECT_EQ(J.ProjectFile, u"/p/a.kivproj");
  EXPECT_EQ(J.OutputFile, u"/o/a.mp4");
  EXPECT_EQ(J.OutputType, 0);
  EXPECT_EQ(J.PageWidth, 854);
  EXPECT_EQ(J.PageHeight, 480);
  EXPECT_EQ(J.Width, 1280);
  EXPECT_EQ(J.Height, 720);
  EXPECT_EQ(J.VideoRate, 241);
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

  J = Read(u"p|0|o|||||||1081|-3");
  EXPECT_EQ(J.Width, 1082);
  EXPECT_EQ(J.Height, -2);
  EXPECT_EQ(J.AudioRate, 0);  // not reached

  J = Read(u"p|x|o|||||||2147483647|1080|a|v|r|30 |1001");
  EXPECT_EQ(J.OutputType, 0);
  EXPECT_EQ(J.Width, 2147483646);
  EXPECT_EQ(J.VideoRate, 1300);
  EXPECT_EQ(J.FrameRateNum, 30000);  // "30 " is not a number: the project's rate
  EXPECT_EQ(J.FrameRateDen, 1001);
  EXPECT_EQ(ProbeCalls, 1);

  J = Read(u"a?b|3|c?d|1280|720|t5|t6|t7|t8|2|2|||1|auto|auto|1|2|3|2048|q|o|d|x|y|z|w|v|u|t");
  EXPECT_EQ(J.Texts[0], u"1280");
  EXPECT_EQ(J.PageWidth, 0);
  EXPECT_EQ(J.Texts[5], u"t8");
  EXPECT_EQ(J.FrameRateNum, 30000);
  EXPECT_EQ(ProbeCalls, 1);  // one probe serves both fields
  EXPECT_EQ(ProbedText, u"a?b");
  EXPECT_EQ(J.Flags, 2048);
  EXPECT_EQ(J.Description, u"d");
  EXPECT_EQ(SplitParamList(J.ProjectFile), (TDynStringArray{u"a", u"b"}));
  EXPECT_TRUE(SplitParamList(u"").empty());
  EXPECT_EQ(SplitParamList(u"x?").size(), 2u);
}

TEST(EncoderParamsTest, ProjectWithoutVideoGivesOneToOne) {
  int32_t Num = 0, Den = 0;
  ProjectFirstVideoFrameRate(u"/nonexistent/a?b", Num, Den);
  EXPECT_EQ(Num, 1);
  EXPECT_EQ(Den, 1);
  TEncoderJobSettings J;
  ReadEncoderParams(u"/nonexistent/p.kivproj|0|o|||||||2|2|||1|auto|auto", J);
  EXPECT_EQ(J.FrameRateNum, 1);
  EXPECT_EQ(J.FrameRateDen, 1);
}

}  // namespace
