#include "app/core/EncoderParamStr.h"

#include <gtest/gtest.h>

#include "TestPaths.h"
#include "app/core/EncoderSettings.h"
#include "base/ByteString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"

namespace {

TRef<TIniFile> ParamStrIni(const char* Text) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(StringToByteString(UTF8ToWideString(Text)));
  return Ini;
}

String ResourcesDir() { return UTF8ToWideString(TestDataDir()) + u"/../../resources"; }

// The shipped files' settings for a 1080p H.264 encode in simple mode.
TEncoderParamChoices SimpleHD() {
  TEncoderParamChoices C;
  C.ProjectFile = u"/p/show.kivproj";
  C.OutputFile = u"/out/show.mp4";
  C.SizeIndex = 1;
  C.SizeText = u"1920x1080 Full HD";
  C.QualityIndex = 1;
  C.QualityText = u"Normal";
  C.FPSIndex = 1;
  C.FPSText = u"25p";
  return C;
}

TEST(EncoderParamStrTest, SimpleModeWithDefaultSettingValues) {
  // Middle quality of an empty setting file: 71 -> 241 tenths, 192 kbit/s.
  // Nothing but the video encoder, which every string must name.
  auto Empty = ParamStrIni("[main]\nCodecV=libx264\n");
  const TDynStringArray F = SplitParamStr(GetParamStr(SimpleHD(), Empty.Get()));
  ASSERT_EQ(F.size(), 23u);
  EXPECT_EQ(F[0], u"/p/show.kivproj");
  EXPECT_EQ(F[1], u"0");
  EXPECT_EQ(F[2], u"/out/show.mp4");
  for (int I = 3; I <= 8; ++I) EXPECT_EQ(F[size_t(I)], u"") << I;
  EXPECT_EQ(F[9], u"1920");
  EXPECT_EQ(F[10], u"1080");
  EXPECT_EQ(F[13], u"241");
  EXPECT_EQ(F[14], u"2500");
  EXPECT_EQ(F[15], u"100");
  EXPECT_EQ(F[16], u"192");
  EXPECT_EQ(F[17], u"");
  EXPECT_EQ(F[18], u"0");
  EXPECT_EQ(F[19], u"67");  // correct RGB, fill frame, quality mode
  EXPECT_EQ(F[20], u"-crf");
  EXPECT_EQ(F[22], u"[1920x1080, Normal]");
}

TEST(EncoderParamStrTest, FrameRateChoiceGivesItsLeadingNumber) {
  // Rates of one, two and three digits, in simple and in custom mode.
  struct {
    const char16_t* Text;
    bool Custom;
    const char16_t* Num;
    const char16_t* Den;
  } Cases[] = {{u"8p", false, u"800", u"100"},     {u"25p", false, u"2500", u"100"},
               {u"100p", false, u"10000", u"100"}, {u"120p", true, u"12000", u"100"},
               {u"8p", true, u"800", u"100"},      {u"30p", false, u"30000", u"1001"}};
  // Nothing but the video encoder, which every string must name.
  auto Empty = ParamStrIni("[main]\nCodecV=libx264\n");
  for (const auto& Case : Cases) {
    SCOPED_TRACE(WideStringToUTF8(Case.Text));
    TEncoderParamChoices C = SimpleHD();
    C.Custom = Case.Custom;
    C.FPSText = Case.Text;
    C.CustomFPSText = Case.Text;
    const TDynStringArray F = SplitParamStr(GetParamStr(C, Empty.Get()));
    ASSERT_EQ(F.size(), 23u);
    EXPECT_EQ(F[14], Case.Num);
    EXPECT_EQ(F[15], Case.Den);
  }
}

TEST(EncoderParamStrTest, ShippedHDFileGivesCrf23AtMediumQuality) {
  auto Ini = LoadEncoderSettingFile(ResourcesDir(), vot_HD, false);
  const TDynStringArray F = SplitParamStr(GetParamStr(SimpleHD(), Ini.Get()));
  ASSERT_EQ(F.size(), 23u);
  EXPECT_EQ(F[11], u"aac");
  EXPECT_EQ(F[12], u"libx264");
  EXPECT_EQ(F[13], u"230");
  EXPECT_EQ(F[16], u"128");
  EXPECT_EQ(F[17], u"44100");
  EXPECT_EQ(F[21], u"-preset medium -bf 3");
  // Every shipped file has codecs, an extension and two-digit rates.
  for (const TVideoOutputType Type : {vot_HD, vot_Avi, vot_Mobile}) {
    for (const bool AV1 : {false, true}) {
      auto File = LoadEncoderSettingFile(ResourcesDir(), Type, AV1);
      SCOPED_TRACE(testing::Message() << "type " << int(Type) << " av1 " << AV1);
      EXPECT_FALSE(File->ReadString(u"main", u"CodecV", u"").empty());
      EXPECT_FALSE(File->ReadString(u"main", u"CodecA", u"").empty());
      EXPECT_FALSE(File->ReadString(u"main", u"Ext", u"").empty());
      for (const String& Rate : EncoderMainList(File.Get(), u"FPS")) EXPECT_EQ(Rate.size(), 2u);
      EXPECT_FALSE(EncoderPresetSizes(File.Get()).empty());
    }
  }
}

TEST(EncoderParamStrTest, AutomaticFrameRateAndSizeWhenHosted) {
  TEncoderParamChoices C = SimpleHD();
  C.Hosted = true;
  C.FPSIndex = 0;
  C.FPSText = u"Auto";
  C.AutoWidth = 1280;
  C.AutoHeight = 720;
  C.PanScan = false;
  const TDynStringArray F = SplitParamStr(GetParamStr(C, ParamStrIni("[main]\nCodecV=libx264\n").Get()));
  EXPECT_EQ(F[9], u"1280");
  EXPECT_EQ(F[10], u"720");
  EXPECT_EQ(F[14], u"auto");
  EXPECT_EQ(F[15], u"auto");
  EXPECT_EQ(F[19], u"65");
}

// A string that names no video encoder is refused when it is made, saying
// what is missing: hardware encoding without a hardware encoder in the
// setting file (the shipped H.264 file has none), or a file without "CodecV".
// Low compression names its own encoder.
TEST(EncoderParamStrTest, AStringWithoutAVideoEncoderIsRefused) {
  auto Shipped = LoadEncoderSettingFile(ResourcesDir(), vot_HD, false);
  EXPECT_FALSE(HardwareEncoderConfigured(Shipped.Get()));
  EXPECT_TRUE(HardwareEncoderConfigured(ParamStrIni("[main]\nMac_CodecV=hwenc\n").Get()));
  TEncoderParamChoices C = SimpleHD();
  C.HWAcc = true;
  try {
    (void)GetParamStr(C, Shipped.Get());
    ADD_FAILURE() << "no refusal";
  } catch (const EEncoderParamError& E) {
    EXPECT_EQ(E.Message(), u"Hardware encoding is not available: no hardware video encoder is set up "
                           u"(\"Mac_CodecV\" is missing from the encoder settings)");
  }
  C.HWAcc = false;
  auto NoCodec = ParamStrIni("[main]\nCodecA=aac\n");
  EXPECT_THROW((void)GetParamStr(C, NoCodec.Get()), EEncoderParamError);
  EXPECT_THROW((void)GetParamStr(C, nullptr), EEncoderParamError);
  C.Custom = true;
  C.LowCompression = true;
  EXPECT_EQ(SplitParamStr(GetParamStr(C, NoCodec.Get()))[12], u"huffyuv");
}

TEST(EncoderParamStrTest, CustomModes) {
  auto Ini = ParamStrIni("[main]\nCodecV=libx264\nMac_CodecV=hwenc\nMac_QualityPrefix=-q\nVidCmdLine=-preset slow\n");
  TEncoderParamChoices C = SimpleHD();
  C.Custom = true;
  C.WidthText = u"1279";
  C.HeightText = u"abc";
  C.CustomFPSText = u"30p";
  C.RateModeText = u"Quality";
  C.QualityEditText = u"x";  // 50 -> 270
  C.AudRateText = u"160";
  C.SampleRateText = u"48000";
  C.FastDec = C.FastDecPossible = true;
  C.HWAcc = true;
  TDynStringArray F = SplitParamStr(GetParamStr(C, Ini.Get()));
  EXPECT_EQ(F[9], u"1279");  // the writer keeps an odd width; the reader evens it
  EXPECT_EQ(F[10], u"1080");
  EXPECT_EQ(F[12], u"hwenc");
  EXPECT_EQ(F[13], u"270");
  EXPECT_EQ(F[14], u"30000");
  EXPECT_EQ(F[15], u"1001");
  EXPECT_EQ(F[16], u"160");
  EXPECT_EQ(F[17], u"48000");
  EXPECT_EQ(F[20], u"-q");
  EXPECT_EQ(F[21], u"-preset slow -tune fastdecode");
  EXPECT_EQ(F[22], u"[1279x1080, Quality: 50, HW]");

  // Lossless drops the hardware prefix in custom mode and sets bit 5.
  C.LossLess = true;
  C.LossLessCaption = u"Lossless";
  F = SplitParamStr(GetParamStr(C, Ini.Get()));
  EXPECT_EQ(F[12], u"libx264");
  EXPECT_EQ(F[19], u"99");
  EXPECT_EQ(F[22], u"[1279x1080, Lossless]");

  // Bit rate mode: no quality bit.
  C.LossLess = false;
  C.HWAcc = false;
  C.RateModeBitrate = true;
  C.RateModeText = u"Bitrate";
  C.VidRateText = u"";
  F = SplitParamStr(GetParamStr(C, Ini.Get()));
  EXPECT_EQ(F[13], u"1300");
  EXPECT_EQ(F[19], u"3");
  EXPECT_EQ(F[22], u"[1279x1080, Bitrate: 1300]");

  // Low compression: huffyuv, rate 0, no quality text.
  C.LowCompression = true;
  F = SplitParamStr(GetParamStr(C, Ini.Get()));
  EXPECT_EQ(F[12], u"huffyuv");
  EXPECT_EQ(F[13], u"0");
  EXPECT_EQ(F[19], u"3");
  EXPECT_EQ(F[22], u"[1279x1080, ]");
}

TEST(EncoderParamStrTest, AviRateByFormulaAndPreview) {
  TEncoderParamChoices C = SimpleHD();
  C.OutputType = vot_Avi;
  C.SizeText = u"1280x720";
  C.QualityIndex = 0;  // quality 100 -> 12000 * 1280*720*25 / 23592960
  C.Preview = true;
  C.PreviewLenText = u"";
  C.PreviewFolder = u"/tmp/x/";
  auto Ini = ParamStrIni("[main]\nExt=avi\nCodecV=mpeg4\n");
  const TDynStringArray F = SplitParamStr(GetParamStr(C, Ini.Get()));
  EXPECT_EQ(F[1], u"1");
  EXPECT_EQ(F[2], u"/tmp/x/preview.avi");
  EXPECT_EQ(F[13], u"11719");
  EXPECT_EQ(F[18], u"10");
  EXPECT_EQ(F[19], u"3");
}

TEST(EncoderParamStrTest, MotionBlurValues) {
  TEncoderParamChoices C;
  int32_t Frames = -1, Fade = -1;
  MotionBlurValues(C, nullptr, true, 2, false, u"", u"", Frames, Fade);
  EXPECT_EQ(Frames, 30);
  EXPECT_EQ(Fade, 30);
  MotionBlurValues(C, nullptr, false, 2, false, u"", u"", Frames, Fade);
  EXPECT_EQ(Frames, 0);
  C.Custom = true;
  MotionBlurValues(C, nullptr, true, 0, true, u"7", u"z", Frames, Fade);
  EXPECT_EQ(Frames, 7);
  EXPECT_EQ(Fade, 10);
}

TEST(EncoderParamStrTest, RetargetReplacesFieldsByPosition) {
  // The old project path also occurs inside the output path: only the
  // fields themselves change.
  String S = u"/a/p|0|/a/p/out.mp4|||||||1920|1080|aac|libx264|230|25|1|128|44100|0|67|-crf|-x 1920x1080|"
      u"[1920x1080, High]";
  ReplaceParamsInParamsStr(S, u"/b/q.kivproj", u"/c/q.mp4", 1280, 720);
  EXPECT_EQ(S, u"/b/q.kivproj|0|/c/q.mp4|||||||1280|720|aac|libx264|230|25|1|128|44100|0|67|-crf|-x 1920x1080|"
               u"[1280x720, High]");
  String NoComma = u"/a|0|/o|||||||10|20|||||||||||||[odd]";
  ReplaceParamsInParamsStr(NoComma, u"/b", u"/p", 30, 40);
  EXPECT_EQ(NoComma, u"/b|0|/p|||||||30|40|||||||||||||[odd]");
  String Short = u"/a|0";
  ReplaceParamsInParamsStr(Short, u"/b", u"/p", 30, 40);
  EXPECT_EQ(Short, u"/b|0");
}

TEST(EncoderSettingsTest, TypeNames) {
  EXPECT_EQ(EncoderSettingFileName(vot_HD, false), u"encoder-hd.ini");
  EXPECT_EQ(EncoderSettingFileName(vot_HD, true), u"encoder-av1.ini");
  EXPECT_EQ(EncoderSettingFileName(vot_Avi, true), u"encoder-avi.ini");
  EXPECT_EQ(EncoderSettingFileName(vot_Trim, false), u"encoder-hd.ini");
  EXPECT_EQ(EncoderSettingFileName(vot_Html, false), u"");
  EXPECT_EQ(String(OutputTypeNames(vot_Mobile).Section), u"EncoderOptions_Mobile");
  EXPECT_EQ(String(OutputTypeNames(vot_Trim).ProjectKey), u"");
  EXPECT_EQ(String(OutputTypeNames(vot_Avi).CaptionKey), u"AVIFormCaption");
  EXPECT_EQ(VideoOutputTypeOf(6), vot_Trim);
  EXPECT_EQ(VideoOutputTypeOf(7), vot_HD);
  // A missing file reads as empty.
  EXPECT_EQ(LoadEncoderSettingFile(u"/nonexistent", vot_HD, false)->ReadString(u"main", u"CodecV", u"-"), u"-");
}

TEST(EncoderSettingsTest, ReadWithoutStoredSettingsTakesTheFileDefaults) {
  auto File = LoadEncoderSettingFile(ResourcesDir(), vot_HD, false);
  const int32_t Presets = int32_t(EncoderPresetSizes(File.Get()).size()) + 1;
  const int32_t Rates = int32_t(EncoderMainList(File.Get(), u"FPS").size());
  const TEncoderStoredChoices C = ReadEncoderChoices(nullptr, File.Get(), vot_HD, false, Presets, Rates, Rates, false);
  EXPECT_TRUE(C.PanScan);
  EXPECT_TRUE(C.SizeLock);
  EXPECT_FALSE(C.MotionBlur);
  EXPECT_FALSE(C.ShowCustom);
  EXPECT_EQ(C.QualityIdx, 1);
  EXPECT_EQ(C.FPSIdx, 2);  // "30p" in 24,25,30,...
  EXPECT_EQ(C.Width, u"1920");
  EXPECT_EQ(C.Height, u"1080");
  EXPECT_EQ(C.SampleRate, u"44100");
  EXPECT_EQ(C.MotionBlurFreq, u"10");
}

TEST(EncoderSettingsTest, StoredIndexesOutOfRangeFallBack) {
  auto File = ParamStrIni("[main]\nFPS=24,25,30,50,60\nMotionBlurFreqNorm=1\n[Defaults]\nSzPres=1\nFPS=25\nSz=640\n"
                    "SampleRate=48000\n");
  auto Settings = ParamStrIni("[EncoderOptions_HD]\nFPSIdx=99\nFPSCustIdx=-1\nPresetIndex=7\nQualityIdx=9\n"
                        "SampleRate=22050\nHWAcc=1\n");
  TEncoderStoredChoices C = ReadEncoderChoices(Settings.Get(), File.Get(), vot_HD, false, 3, 5, 5, false);
  EXPECT_EQ(C.FPSIdx, 0);
  EXPECT_EQ(C.FPSCustIdx, 0);
  EXPECT_EQ(C.PresetIndex, 1);
  EXPECT_EQ(C.QualityIdx, 9);  // other indexes are taken as they are
  EXPECT_EQ(C.SampleRate, u"22050");
  EXPECT_FALSE(C.HWAcc);
  EXPECT_EQ(C.MotionBlurFreq, u"1");
  EXPECT_EQ(C.Width, u"640");
  EXPECT_EQ(C.Height, u"");

  // AV1: the stored sample rate is neither read nor written.
  C = ReadEncoderChoices(Settings.Get(), File.Get(), vot_HD, true, 3, 5, 5, false);
  EXPECT_EQ(C.SampleRate, u"48000");
  C.FormatIdx = 1;
  C.SampleRate = u"8000";
  auto Out = MakeRef<TIniFile>();
  WriteEncoderChoices(Out.Get(), vot_HD, true, C);
  EXPECT_EQ(Out->ReadInteger(u"EncoderOptions_HD", u"FormatIdx", -1), 1);
  EXPECT_EQ(Out->ReadString(u"EncoderOptions_HD", u"SampleRate", u"none"), u"none");
  WriteEncoderChoices(Out.Get(), vot_Avi, false, C);
  EXPECT_EQ(Out->ReadString(u"EncoderOptions_Avi", u"SampleRate", u"none"), u"8000");
  EXPECT_EQ(Out->ReadInteger(u"EncoderOptions_Avi", u"FormatIdx", -1), -1);

  // Hosted: the list starts with "Auto", and "Auto" is the default of both
  // choices (the source's own rate); a stored choice stays.
  C = ReadEncoderChoices(nullptr, File.Get(), vot_HD, false, 3, 6, 6, true);
  EXPECT_EQ(C.FPSIdx, 0);
  EXPECT_EQ(C.FPSCustIdx, 0);
  auto Stored = ParamStrIni("[EncoderOptions_HD]\nFPSIdx=2\n");
  EXPECT_EQ(ReadEncoderChoices(Stored.Get(), File.Get(), vot_HD, false, 3, 6, 6, true).FPSIdx, 2);
}

}  // namespace

namespace {

// Relative project and output names become full against the folder given;
// full and empty ones, "?" lists and the other fields stay as they are.
TEST(EncoderParamStrTest, RelativeProjectAndOutputNamesBecomeFull) {
  const struct {
    const char16_t* In;
    const char16_t* Out;
  } Cases[] = {
      {u"p.kiv|0|out.mp4|1|2", u"/work/p.kiv|0|/work/out.mp4|1|2"},
      {u"/abs/p.kiv|0|sub/out.mp4", u"/abs/p.kiv|0|/work/sub/out.mp4"},
      {u"./a/../p.kiv|0|../up.mp4", u"/work/p.kiv|0|/up.mp4"},
      // Up to the root and beyond: the root, never an empty name.
      {u"../..|0|../../../x.mp4", u"/|0|/x.mp4"},
      // One name per file of the encode, and a folder keeps its "/".
      {u"a.kiv?/b.kiv|0|out/|x", u"/work/a.kiv?/b.kiv|0|/work/out/|x"},
      // Only fields 0 and 2 name files.
      {u"|0||rel|-crf 4|[64x48, Normal]", u"|0||rel|-crf 4|[64x48, Normal]"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ParamStrWithFullNames(C.In, u"/work"), String(C.Out)) << WideStringToUTF8(C.In);
}

}  // namespace
