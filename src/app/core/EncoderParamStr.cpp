/*
 * Builds and edits the encoder's parameter string, a row of fields separated by "|" and known by
 * position alone. GetParamStr makes it from the choices in the dialog and the encoder settings,
 * while ParamStrWithFullNames and ReplaceParamsInParamsStr split it, change certain fields and
 * join it again. The field positions are shared knowledge: a field added or moved in GetParamStr
 * must be followed in both of the others. MotionBlurValues works apart from the string and returns
 * its two numbers directly.
 */
#include "app/core/EncoderParamStr.h"

#include <cmath>

#include "app/core/EncoderValues.h"
#include "app/core/NumberText.h"
#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "ini/IniFile.h"

namespace {

constexpr const char16_t* MainSection = u"main";

// A null settings file is allowed and yields the default.
String ReadMain(TIniFile* Ini, const String& Key, const String& Default) {
  return Ini ? Ini->ReadString(MainSection, Key, Default) : Default;
}

int32_t IntOr(const String& Text, int32_t Default) {
  int32_t V = 0;
  return TextToInt32(Text, V) ? V : Default;
}

// A frame-rate choice's text ("25p", "100p", "8p"): its leading number.
int32_t ChoiceFps(const String& Text) {
  // "25p" gives 25 and "29.97p" gives 29, as reading stops at the first character that is not a
  // digit. A text without leading digits gives 30.
  size_t Digits = 0;
  while (Digits < Text.size() && Text[Digits] >= u'0' && Text[Digits] <= u'9') ++Digits;
  return IntOr(Text.substr(0, Digits), 30);
}

String JoinFields(const TDynStringArray& Fields) {
  String S;
  for (size_t I = 0; I < Fields.size(); ++I) {
    if (I) S += u'|';
    S += Fields[I];
  }
  return S;
}

}  // namespace

String HTML5PageFile(const String& Output) { return ChangeFileExt(Output, u"html"); }

// Reads the same key that GetParamStr requires for hardware encoding, so a true result means that
// its codec check will pass.
bool HardwareEncoderConfigured(TIniFile* SettingFile) {
  return !ReadMain(SettingFile, VendorPrefix() + u"CodecV", u"").empty();
}

// Empty fields are kept, since positions carry the meaning: "a||b" gives three fields. An empty
// text gives one empty field, so the result has at least one.
TDynStringArray SplitParamStr(const String& S) {
  TDynStringArray Fields;
  size_t Start = 0;
  for (;;) {
    const size_t Bar = S.find(u'|', Start);
    Fields.push_back(S.substr(Start, Bar == String::npos ? String::npos : Bar - Start));
    if (Bar == String::npos) return Fields;
    Start = Bar + 1;
  }
}

String ParamStrWithFullNames(const String& S, const String& Folder) {
  const auto Full = [&](const String& Name) {
    // An empty name stays empty; expanding it would turn a field left blank into the folder
    // itself.
    if (Name.empty() || IsFullUnixPath(Name)) return Name;
    String R = ExpandRelativePath(Folder, Name);
    // A name that climbs to the root is the root, never an empty name.
    if (R.empty()) R = u"/";
    // A closing "/" marks a folder, and the expanded name must keep it.
    if (Name.back() == u'/') R = AddPathDelimiter(R);
    return R;
  };
  TDynStringArray Fields = SplitParamStr(S);
  String R;
  for (size_t I = 0; I < Fields.size(); ++I) {
    if (I > 0) R += u'|';
    // Field 0 is the project file and field 2 the output; the others pass through unchanged.
    if (I != 0 && I != 2) {
      R += Fields[I];
      continue;
    }
    // One name, or several joined by "?" (one per file of the encode).
    size_t Start = 0;
    for (;;) {
      const size_t Q = Fields[I].find(u'?', Start);
      R += Full(Fields[I].substr(Start, Q == String::npos ? String::npos : Q - Start));
      if (Q == String::npos) break;
      R += u'?';
      Start = Q + 1;
    }
  }
  return R;
}

String GetParamStr(const TEncoderParamChoices& C, TIniFile* SettingFile) {
  int32_t Flags = SettingFile == nullptr || SettingFile->ReadBool(MainSection, u"CorrRGB", true) ? epf_CorrectRGB : 0;
  if (C.PanScan) Flags |= epf_FillFrame;
  const bool AutoFps = C.Hosted && C.FPSIndex == 0;
  // AV1 rules out hardware encoding, and so does lossless, but the lossless choice counts only in
  // custom mode. With LossLess set and Custom off, hardware stays in use.
  const bool HW = C.HWAcc && !C.AV1 && (!C.LossLess || !C.Custom);
  const String Prefix = HW ? VendorPrefix() : String();

  String VideoCodec = ReadMain(SettingFile, Prefix + u"CodecV", u"");
  // A missing codec is accepted for custom low compression because that branch sets its own codec
  // further down.
  if (VideoCodec.empty() && !(C.Custom && C.LowCompression))
    throw EEncoderParamError(HW ? u"Hardware encoding is not available: no hardware video encoder is set up (\"" +
                                      Prefix + u"CodecV\" is missing from the encoder settings)"
                                : u"No video encoder is set up for this format (\"CodecV\" is missing from the "
                                  u"encoder settings)");
  const String AudioCodec = ReadMain(SettingFile, u"CodecA", u"");
  String Extra = ReadMain(SettingFile, u"VidCmdLine", u"");
  const String QualityPrefix = ReadMain(SettingFile, Prefix + u"QualityPrefix", u"-crf");
  if (C.FastDec && C.FastDecPossible && C.Custom)
    Extra = Extra.empty() ? String(u"-tune fastdecode") : Extra + u" -tune fastdecode";

  int32_t Width = 1920, Height = 1080, Num = 0, Den = 0, VideoRate = 0;
  // With the automatic frame rate no rate is known here; a quality-driven
  // rate by formula then assumes 30.
  int32_t Fps = 30;
  String QualityText, AudioRate, SampleRate;
  // Trimming keeps the exact fraction in the string and uses a rounded Fps for the rate formula:
  // 30000/1001 gives 30. With the automatic rate Num and Den stay 0 and are not written.
  auto TakeFps = [&](const String& ChoiceText) {
    if (AutoFps) return;
    if (C.OutputType == vot_Trim) {
      Num = C.TrimNum;
      Den = C.TrimDen;
      if (Den > 0) Fps = int32_t(std::lround(double(Num) / Den));
    } else {
      Fps = ChoiceFps(ChoiceText);
      FPSToNumDenum(Fps, Num, Den);
    }
  };
  // Width, Height, Fps and Flags are captured by reference, so they must have their final values
  // before this is called. Hence both branches below settle the size and call TakeFps first.
  auto RateOfQuality = [&](int32_t Quality) {
    return Qual2VidRate(SettingFile, C.OutputType == vot_Avi, Prefix, Quality, Width, Height, Fps, Flags);
  };

  if (!C.Custom) {
    if (C.Hosted || C.SizeIndex == 0) {
      Width = C.AutoWidth;
      Height = C.AutoHeight;
    } else {
      String W, H;
      DivStringByX(C.SizeText, W, H);
      Strings2Wh(W, H, Width, Height);
    }
    TakeFps(C.FPSText);
    VideoRate = RateOfQuality(Index2Quality(SettingFile, C.QualityIndex));
    AudioRate = IntToStr(Index2AudRate(SettingFile, C.QualityIndex));
    SampleRate = SettingFile ? SettingFile->ReadString(u"Defaults", u"SampleRate", u"") : String();
    QualityText = C.QualityText;
  } else {
    Strings2Wh(C.WidthText, C.HeightText, Width, Height);
    TakeFps(C.CustomFPSText);
    if (C.LowCompression) {
      VideoRate = 0;
      VideoCodec = u"huffyuv";
    } else {
      // Set before RateOfQuality runs, because the flags are passed to the rate calculation.
      if (C.OutputType == vot_HD && C.LossLess && !C.AV1) Flags |= epf_Lossless;
      if (C.RateModeBitrate) {
        VideoRate = IntOr(C.VidRateText, 1300);
        QualityText = C.RateModeText + u": " + IntToStr(VideoRate);
      } else {
        const int32_t Quality = IntOr(C.QualityEditText, 50);
        QualityText = C.RateModeText + u": " + IntToStr(Quality);
        VideoRate = RateOfQuality(Quality);
      }
      // Replaces just the text shown in the description; the rate worked out above still goes into
      // the string.
      if (C.LossLess && !C.AV1) QualityText = C.LossLessCaption;
    }
    AudioRate = C.AudRateText;
    SampleRate = C.SampleRateText;
  }

  String Output = C.OutputFile;
  int32_t PreviewLen = 0;
  if (C.Preview) {
    PreviewLen = IntOr(C.PreviewLenText, 10);
    // The folder is joined as it stands, so PreviewFolder must already end with its delimiter.
    Output = C.PreviewFolder + u"preview." + ReadMain(SettingFile, u"Ext", u"mp4");
  }

  const String Description = u"[" + IntToStr(Width) + u"x" + IntToStr(Height) + u", " + QualityText +
                             (HW ? u", HW" : u"") + u"]";
  // The automatic rate still fills two fields, which keeps the positions after it unchanged.
  const String FrameRate = AutoFps ? String(u"auto|auto") : IntToStr(Num) + u"|" + IntToStr(Den);
  // The seven bars after Output leave fields 3 to 8 empty and put Width at 9 and Height at 10.
  // Counting on, the two frame-rate fields are 14 and 15, the flags 19 and the description 22.
  const String S = C.ProjectFile + u"|" + IntToStr(C.OutputType) + u"|" + Output + u"|||||||" + IntToStr(Width) +
                   u"|" + IntToStr(Height) + u"|" + AudioCodec + u"|" + VideoCodec + u"|" + IntToStr(VideoRate) +
                   u"|" + FrameRate + u"|" + AudioRate + u"|" + SampleRate + u"|" + IntToStr(PreviewLen) + u"|" +
                   IntToStr(Flags) + u"|" + QualityPrefix + u"|" + Extra + u"|" + Description;
  if (Log) Log->Str(u"paramsstr=" + S);
  return S;
}

// Both results start at 0 and stay so when blur is not allowed or not chosen. Preset mode looks at
// the index, where 0 means none, and custom mode at the box; unreadable custom texts count as 10.
void MotionBlurValues(const TEncoderParamChoices& C, TIniFile* SettingFile, bool MotionBlurAllowed,
                      int32_t MotionBlurIndex, bool MotionBlurBox, const String& FreqText, const String& DecayText,
                      int32_t& Frames, int32_t& Fade) {
  Frames = 0;
  Fade = 0;
  if (!MotionBlurAllowed) return;
  if (!C.Custom && MotionBlurIndex > 0) {
    Frames = Index2MotionBlurFreq(SettingFile, MotionBlurIndex);
    Fade = Index2MotionBlurDecay(SettingFile, MotionBlurIndex);
  } else if (C.Custom && MotionBlurBox) {
    Frames = IntOr(FreqText, 10);
    Fade = IntOr(DecayText, 10);
  }
}

void ReplaceParamsInParamsStr(String& S, const String& ProjectFile, const String& OutputFile, int32_t Width,
                              int32_t Height) {
  // Fields are replaced where they stand: replacing their old texts wherever
  // they occur would also change other fields that happen to hold them (a
  // project path inside the output folder, a size inside a description).
  TDynStringArray Fields = SplitParamStr(S);
  auto Set = [&](size_t Index, const String& Value) {
    // A position beyond the end is ignored, so a short string is not lengthened.
    if (Index < Fields.size()) Fields[Index] = Value;
  };
  Set(0, ProjectFile);
  Set(2, OutputFile);
  Set(9, IntToStr(Width));
  Set(10, IntToStr(Height));
  if (Fields.size() > 22) {
    // Only the size before the first comma is replaced: "[1920x1080, High, HW]" set to 1280 by 720
    // becomes "[1280x720, High, HW]". A description without a comma is left alone.
    const size_t Comma = Fields[22].find(u',');
    if (Comma != String::npos)
      Fields[22] = u"[" + IntToStr(Width) + u"x" + IntToStr(Height) + Fields[22].substr(Comma);
  }
  S = JoinFields(Fields);
}
