/*
 * Checks the helpers that turn user choices and INI settings into sizes, rates, quality values and
 * output file names for video encoding. The settings come from text in memory, and an empty INI
 * object leaves the built-in defaults to show. The output name tests also work in scratch folders,
 * because the proposed name depends on which folders and files exist and on the environment.
 */
#include "app/core/EncoderValues.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "TempFolder.h"
#include "base/ByteString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"

namespace {

TRef<TIniFile> EncoderValuesIni(const char* Text) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(StringToByteString(UTF8ToWideString(Text)));
  return Ini;
}

TEST(EncoderValuesTest, SizesAndRates) {
  String W, H;
  DivStringByX(u"1280x720 HD ready", W, H);
  EXPECT_EQ(W, u"1280");
  EXPECT_EQ(H, u"720");
  // The split needs a lower-case x. With a capital X the whole text stays in W and H is emptied,
  // so nothing is left over from the call before.
  DivStringByX(u"1280X720", W, H);
  EXPECT_EQ(W, u"1280X720");
  EXPECT_EQ(H, u"");
  int32_t Wi = 0, Hi = 0;
  Strings2Wh(u"640", u"480", Wi, Hi);
  EXPECT_EQ(Wi, 640);
  EXPECT_EQ(Hi, 480);
  Strings2Wh(u"1280X720", u"", Wi, Hi);
  EXPECT_EQ(Wi, 1920);
  EXPECT_EQ(Hi, 1080);
  EXPECT_EQ(VendorPrefix(), u"Mac_");

  // 24, 30 and 60 give the NTSC fractions, for example 24000/1001 = 23.976, while 25 and 50 stay
  // exact: 2500/100 = 25.
  const int32_t Table[][3] = {{24, 24000, 1001}, {30, 30000, 1001}, {60, 60000, 1001}, {25, 2500, 100}, {50, 5000, 100}};
  for (const auto& R : Table) {
    int32_t N = 0, D = 0;
    FPSToNumDenum(R[0], N, D);
    EXPECT_EQ(N, R[1]) << R[0];
    EXPECT_EQ(D, R[2]) << R[0];
  }
}

TEST(EncoderValuesTest, IndexValuesFromIniOrDefaults) {
  auto Empty = MakeRef<TIniFile>();
  const int32_t Defaults[][4] = {{100, 256, 10, 10}, {71, 192, 10, 10}, {43, 128, 30, 30}, {43, 128, 10, 10}};
  for (int32_t I = 0; I < 4; ++I) {
    EXPECT_EQ(Index2Quality(Empty.Get(), I), Defaults[I][0]);
    EXPECT_EQ(Index2AudRate(Empty.Get(), I), Defaults[I][1]);
    EXPECT_EQ(Index2MotionBlurFreq(Empty.Get(), I), Defaults[I][2]);
    EXPECT_EQ(Index2MotionBlurDecay(Empty.Get(), I), Defaults[I][3]);
  }
  auto Ini = EncoderValuesIni("[main]\nQualityVidMedium=80\nQualityAudLow=96\nMotionBlurFreqHigh=25\nMotionBlurDecayNorm=x\n");
  EXPECT_EQ(Index2Quality(Ini.Get(), 1), 80);
  // Index 5 lies outside 0 to 3 and reads the Low key.
  EXPECT_EQ(Index2AudRate(Ini.Get(), 5), 96);
  EXPECT_EQ(Index2MotionBlurFreq(Ini.Get(), 2), 25);
  EXPECT_EQ(Index2MotionBlurDecay(Ini.Get(), 0), 10);
}

TEST(EncoderValuesTest, RateByFormula) {
  int32_t Flags = 0;
  // The factor k is 6000 at quality 50, not the midpoint of the 2000 and 12000 below:
  // 30*1080*1920*6000/23592960 = 15820.3. Results are rounded, not cut: quality 100 yields 31640.6
  // and so 31641.
  EXPECT_EQ(Qual2VidRate(nullptr, true, u"", 50, 1920, 1080, 30, Flags), 15820);
  EXPECT_EQ(Flags, 0);
  // Quality 0: k = 2000; 1280x720 at 25: 25*720*1280*2000/23592960 = 1953.125.
  EXPECT_EQ(Qual2VidRate(nullptr, true, u"", 0, 1280, 720, 25, Flags), 1953);
  // Quality 100: k = 12000.
  EXPECT_EQ(Qual2VidRate(nullptr, true, u"", 100, 1920, 1080, 30, Flags), 31641);
}

TEST(EncoderValuesTest, QualityValueByRange) {
  auto Empty = MakeRef<TIniFile>();
  // Without a stored range the value falls evenly from 340 at quality 0 to 200 at quality 100, 1.4
  // a step: 33 gives 340 - 46.2 = 293.8, rounded to 294.
  const int32_t Table[][2] = {{100, 200}, {50, 270}, {0, 340}, {33, 294}};
  for (const auto& R : Table) {
    // Bit 1 is set beforehand to show that the quality flag is added and other bits survive.
    int32_t Flags = 1;
    EXPECT_EQ(Qual2VidRate(Empty.Get(), false, u"h264", R[0], 1920, 1080, 30, Flags), R[1]) << R[0];
    EXPECT_EQ(Flags, 1 | QualityValueFlag);
  }
  auto Ini = EncoderValuesIni("[main]\nMac_QualityRange=40,10\n");
  int32_t Flags = QualityValueFlag;
  // The prefix completes the key to Mac_QualityRange. Quality 100 takes the second number of the
  // range times ten, 10*10 = 100; with a prefix that has no key the default 200 returns. Size and
  // rate may be 0 because they play no part in this mode.
  EXPECT_EQ(Qual2VidRate(Ini.Get(), false, VendorPrefix(), 100, 0, 0, 0, Flags), 100);
  EXPECT_EQ(Flags, QualityValueFlag);
  EXPECT_EQ(Qual2VidRate(Ini.Get(), false, u"other_", 100, 0, 0, 0, Flags), 200);
}

TEST(EncoderValuesTest, ValidateOutFN) {
  TTempFolder T;
  auto Ini = EncoderValuesIni("[main]\nExt=mp4\n");
  String Name = T / u"out.avi";
  EXPECT_TRUE(ValidateOutFN(Ini.Get(), u"", Name));
  EXPECT_EQ(Name, T / u"out.mp4");
  Name = T / u"out.avi";
  // The second argument is text that the path must not contain. On this refusal Name keeps its old
  // extension.
  EXPECT_FALSE(ValidateOutFN(Ini.Get(), u"out", Name));
  EXPECT_EQ(Name, T / u"out.avi");
  Name = T / u"missing/out.avi";
  EXPECT_FALSE(ValidateOutFN(Ini.Get(), u"", Name));
  auto NoExt = MakeRef<TIniFile>();
  Name = T / u"out.avi";
  EXPECT_TRUE(ValidateOutFN(NoExt.Get(), u"zzz", Name));
  EXPECT_EQ(Name, T / u"out");
}

TEST(EncoderValuesTest, DefaultOutFNCountsUp) {
  TTempFolder T;
  auto Ini = EncoderValuesIni("[main]\nExt=mp4\n");
  const String Folder = T.Path() + u"/";
  const String Source = u"/elsewhere/holiday.mov";
  EXPECT_EQ(GetDefaultOutFN(Folder, Source, u"", Ini.Get(), true), Folder + u"holiday.converted.mp4");
  for (const char16_t* N : {u"holiday.converted.mp4", u"holiday.converted (2).mp4", u"holiday.converted (3).mp4"})
    std::ofstream(StringToSysPath(Folder + N));
  // With the plain name, (2) and (3) taken, the next proposal is (4); there is no (1).
  EXPECT_EQ(GetDefaultOutFN(Folder, Source, u"", Ini.Get(), true), Folder + u"holiday.converted (4).mp4");
  EXPECT_EQ(GetDefaultOutFN(Folder, Source, u"", Ini.Get(), false), Folder + u"holiday.mp4");
  // A folder holding the excluded text is not used: the source's own folder is.
  EXPECT_EQ(GetDefaultOutFN(Folder, Source, T.Path(), Ini.Get(), false), u"/elsewhere/holiday.mp4");
  EXPECT_EQ(GetDefaultOutFN(Folder + u"none/", Source, u"", Ini.Get(), false), u"/elsewhere/holiday.mp4");
}

// A source in the temporary folder proposes the user's documents folder.
TEST(EncoderValuesTest, DefaultOutFNLeavesTheTemporaryFolder) {
  TTempFolder T;
  setenv("TMPDIR", (T.SysPath() + "/tmp").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (T.SysPath() + "/docs").c_str(), 1);
  auto Ini = EncoderValuesIni("[main]\nExt=webm\n");
  ASSERT_TRUE(ForceCreateFolder(T / u"tmp"));
  // The wanted folder is missing, so the source's folder comes next, and that one lies under
  // TMPDIR. The documents folder is not created here, so the proposal does not depend on its
  // existence.
  EXPECT_EQ(GetDefaultOutFN(T / u"missing/", T / u"tmp/clip.mov", u"", Ini.Get(), false), T / u"docs/clip.webm");
  EXPECT_EQ(GetDefaultOutFN(T / u"missing/", T / u"other/clip.mov", u"", Ini.Get(), true),
            T / u"other/clip.converted.webm");
  unsetenv("TMPDIR");
  unsetenv("XDG_DOCUMENTS_DIR");
}

}  // namespace
