/*
 * Turns option indexes and texts into the numbers an encode needs, and works out output file
 * names. The functions keep no state; most read section "main" of the setting file passed in and
 * use built-in defaults when it is nil or lacks a key. Index2Quality yields a value on the 0 to
 * 100 scale that Qual2VidRate accepts.
 */
#include "app/core/EncoderValues.h"

#include <cmath>

#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "app/core/NumberText.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"
#include "ini/IniFile.h"

namespace {

constexpr const char16_t* ValuesMainSection = u"main";

int32_t ReadMain(TIniFile* Ini, const char16_t* Key, int32_t Default) {
  return Ini ? Ini->ReadInteger(ValuesMainSection, Key, Default) : Default;
}

// An empty excluded text never occurs (a plain find of "" would say it does).
bool Contains(const String& Text, const String& Excluded) {
  return !Excluded.empty() && Text.find(Excluded) != String::npos;
}

String OutExt(TIniFile* Ini) { return Ini ? Ini->ReadString(ValuesMainSection, u"Ext", u"") : String(); }

String WithoutExt(const String& Name) { return ChangeFileExt(Name, u""); }

}  // namespace

String VendorPrefix() { return u"Mac_"; }

void DivStringByX(const String& Text, String& WidthText, String& HeightText) {
  const String Part = Text.substr(0, Text.find(u' '));
  const size_t X = Part.find(u'x');
  // A text such as "Auto" becomes the width with an empty height, which Strings2Wh then reads as
  // 1920 and 1080.
  if (X == String::npos) {
    WidthText = Part;
    HeightText.clear();
  } else {
    WidthText = Part.substr(0, X);
    HeightText = Part.substr(X + 1);
  }
}

void Strings2Wh(const String& WidthText, const String& HeightText, int32_t& Width, int32_t& Height) {
  // Each side falls back by itself: "1280" with an empty height gives 1280 by 1080.
  if (!TextToInt32(WidthText, Width)) Width = 1920;
  if (!TextToInt32(HeightText, Height)) Height = 1080;
}

void FPSToNumDenum(int32_t Fps, int32_t& Num, int32_t& Den) {
  // 24000/1001 is about 23.976, whereas 25 stays exact as 2500/100.
  switch (Fps) {
    case 24: Num = 24000; Den = 1001; break;
    case 30: Num = 30000; Den = 1001; break;
    case 60: Num = 60000; Den = 1001; break;
    default: Num = Fps * 100; Den = 100; break;
  }
}

int32_t Index2Quality(TIniFile* Ini, int32_t Index) {
  if (Index == 0) return ReadMain(Ini, u"QualityVidHigh", 100);
  if (Index == 1) return ReadMain(Ini, u"QualityVidMedium", 71);
  return ReadMain(Ini, u"QualityVidLow", 43);
}

int32_t Index2AudRate(TIniFile* Ini, int32_t Index) {
  if (Index == 0) return ReadMain(Ini, u"QualityAudHigh", 256);
  if (Index == 1) return ReadMain(Ini, u"QualityAudMedium", 192);
  return ReadMain(Ini, u"QualityAudLow", 128);
}

int32_t Index2MotionBlurFreq(TIniFile* Ini, int32_t Index) {
  return Index == 2 ? ReadMain(Ini, u"MotionBlurFreqHigh", 30) : ReadMain(Ini, u"MotionBlurFreqNorm", 10);
}

int32_t Index2MotionBlurDecay(TIniFile* Ini, int32_t Index) {
  return Index == 2 ? ReadMain(Ini, u"MotionBlurDecayHigh", 30) : ReadMain(Ini, u"MotionBlurDecayNorm", 10);
}

int32_t Qual2VidRate(TIniFile* Ini, bool ByFormula, const String& Prefix, int32_t Quality, int32_t Width,
                     int32_t Height, int32_t Fps, int32_t& Flags) {
  if (ByFormula) {
    const double Q = Quality;
    // Two straight lines that meet at Quality 50: K is 2000 at 0, 6000 at 50 and 12000 at 100.
    const double K = Quality < 50 ? Q / 50 * 4000 + 2000 : (Q - 50) / 50 * 6000 + 6000;
    // Starts from a double because the product would overflow int32_t. 1280x720 at 30 with Quality
    // 100 gives 14062.5, which nearbyint in the default rounding mode takes to the even 14062.
    return int32_t(std::nearbyint(double(Fps) * Height * Width * K / 23592960.0));
  }
  // The bit is only added, so the caller must initialise Flags; the formula branch leaves them
  // alone.
  Flags |= QualityValueFlag;
  int32_t Low = 34, High = 20;
  if (Ini) {
    const TCommaList L = Ini->ReadCommaList(ValuesMainSection, Prefix + u"QualityRange");
    Low = L.ToInt(0, 34);
    High = L.ToInt(1, 20);
  }
  // Low belongs to Quality 0 and High to 100. With 34 and 20, Quality 71 gives 71 * -14 * 0.1 =
  // -99.4, cut toward zero to -99; adding 340 makes 241, meaning 24.1.
  return int32_t(std::trunc(double(Quality) * (High - Low) * 0.1)) + Low * 10;
}

bool ValidateOutFN(TIniFile* Ini, const String& ExcludedText, String& FileName) {
  // Both tests come before the extension is replaced, so on false the name is unchanged.
  if (!FolderExists(ExtractFilePath(FileName, false)) || Contains(FileName, ExcludedText)) return false;
  FileName = ChangeFileExt(FileName, OutExt(Ini));
  return true;
}

String GetDefaultOutFN(const String& OutFolder, const String& SourceFile, const String& ExcludedText,
                       TIniFile* Ini, bool Converted) {
  const String SourceName = WithoutExt(ExtractFileName(SourceFile));
  String Base;
  // OutFolder comes first when usable. Otherwise a source in the temporary folder goes to
  // Documents, and any other stays beside its source.
  if (FolderExists(OutFolder) && !Contains(OutFolder, ExcludedText))
    Base = OutFolder + SourceName;
  else if (SourceFile.starts_with(GetTempFolder(true, false)))
    Base = GetUserFolder(uft_Documents, true) + SourceName;
  else
    Base = WithoutExt(SourceFile);
  const String Ext = OutExt(Ini);
  String Candidate = Converted ? Base + u".converted." + Ext : Base + u"." + Ext;
  // The first candidate has no number, so counting starts at 2: "clip.mp4", then "clip (2).mp4",
  // or "clip.converted (2).mp4" when converted.
  for (int32_t N = 2; FileExists(Candidate); ++N)
    Candidate = (Converted ? Base + u".converted" : Base) + u" (" + IntToStr(N) + u")." + Ext;
  return Candidate;
}
