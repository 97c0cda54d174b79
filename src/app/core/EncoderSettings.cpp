/*
 * Ties each output type to its shipped setting file and its section of the user's settings, and
 * moves the encoder choices between that section and TEncoderStoredChoices. OutputTypeNames is the
 * table behind loading, reading and writing; an empty name there means there is nothing to load or
 * store. Reading prefers the stored value, then usually the setting file's "Defaults", then a
 * literal. WriteEncoderChoices uses the same keys, so the two functions must change together.
 * ParamStrOutputExt goes the other way, from a finished parameter string back to the setting file
 * that fits it.
 */
#include "app/core/EncoderSettings.h"

#include <utility>

#include "base/BasicTypes.h"
#include "base/ByteStringList.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"

namespace {

constexpr const char16_t* SettingsMainSection = u"main";
constexpr const char16_t* DefaultsSection = u"Defaults";

// The texts are empty rather than null because callers build a String from them and
// ParamStrOutputExt reads the first character of AV1File.
const TOutputTypeNames NoNames = {u"", u"", u"", u"", u""};

// Indexed directly by the ordinal, so the rows must stay in the order vot_HD, vot_Avi, vot_Mobile.
const TOutputTypeNames TypeNames[] = {
    {u"encoder-hd.ini", u"encoder-av1.ini", u"EncoderOptions_HD", u"HDFormCaption", u"opt_vidmp4fn"},
    {u"encoder-avi.ini", u"", u"EncoderOptions_Avi", u"AVIFormCaption", u"opt_vidavifn"},
    {u"encoder-mobile.ini", u"", u"EncoderOptions_Mobile", u"MobileFormCaption", u"opt_vidmobilefn"},
};
// Kept apart because vot_Trim does not follow vot_Mobile in the enumeration. It uses the HD
// setting file but has a section of its own, so storing its choices leaves the HD ones alone.
const TOutputTypeNames TrimNames = {u"encoder-hd.ini", u"", u"EncoderOptions_Trim", u"TrimFormCaption", u""};

String ReadDefault(TIniFile* SettingFile, const String& Key) {
  return SettingFile ? SettingFile->ReadString(DefaultsSection, Key, u"") : String();
}

int32_t ReadDefaultInt(TIniFile* SettingFile, const String& Key, int32_t Default) {
  return SettingFile ? SettingFile->ReadInteger(DefaultsSection, Key, Default) : Default;
}

bool ReadDefaultBool(TIniFile* SettingFile, const String& Key, bool Default) {
  return SettingFile ? SettingFile->ReadBool(DefaultsSection, Key, Default) : Default;
}

// Motion-blur starting values: [main] value, values below 2 become 1.
String MotionBlurStart(TIniFile* SettingFile, const char16_t* Key) {
  // These starting values come from "main", not from "Defaults"; without a file or key the value
  // is 10.
  const int32_t V = SettingFile ? SettingFile->ReadInteger(SettingsMainSection, Key, 10) : 10;
  return IntToStr(V < 2 ? 1 : V);
}

// The test for negative values matters: DefaultFPS in ReadEncoderChoices is -1 when no rate
// matched.
bool InList(int32_t Index, int32_t Count) { return Index >= 0 && Index < Count; }

}  // namespace

TVideoOutputType VideoOutputTypeOf(int32_t Ordinal) {
  // Relies on the enumerators being contiguous from vot_HD to vot_Trim: 6 gives vot_Trim, while 7
  // and -1 give vot_HD.
  return Ordinal >= vot_HD && Ordinal <= vot_Trim ? TVideoOutputType(Ordinal) : vot_HD;
}

const TOutputTypeNames& OutputTypeNames(TVideoOutputType Type) {
  if (Type == vot_Trim) return TrimNames;
  if (Type >= vot_HD && Type <= vot_Mobile) return TypeNames[Type];
  return NoNames;
}

String EncoderSettingFileName(TVideoOutputType Type, bool AV1) {
  const TOutputTypeNames& Names = OutputTypeNames(Type);
  // AV1 counts for vot_HD alone, so the flag set with another type still gives that type's
  // ordinary file, not its empty AV1 name.
  return String(Type == vot_HD && AV1 ? Names.AV1File : Names.SettingFile);
}

TRef<TIniFile> LoadEncoderSettingFile(const String& Folder, TVideoOutputType Type, bool AV1) {
  auto Ini = MakeRef<TIniFile>();
  const String Name = EncoderSettingFileName(Type, AV1);
  // Types without a file skip the load and keep the new, empty INI. Clear drops whatever a failed
  // load may have left, so callers do not meet half-read keys.
  if (!Name.empty() && !Ini->LoadFromFile(AddPathDelimiter(Folder) + Name)) Ini->Clear();
  return Ini;
}

String ParamStrOutputExt(const String& SettingFolder, const String& ParamStr) {
  const TCommaList Fields = StringToCommaList(ParamStr, '|');
  const TVideoOutputType Type = VideoOutputTypeOf(Fields.ToInt(1, vot_HD));
  const String Codec = Fields.GetItem(12);
  // Gives "CodecV" and "Ext" of one setting file, loading it anew on each call.
  auto ExtOf = [&](bool AV1) {
    TRef<TIniFile> Ini = LoadEncoderSettingFile(SettingFolder, Type, AV1);
    return std::pair(Ini->ReadString(SettingsMainSection, u"CodecV", u""),
                     Ini->ReadString(SettingsMainSection, u"Ext", u""));
  };
  String Ext;
  // The AV1 file is opened only for a type that has one. Without the test for an empty Codec, an
  // AV1 file lacking "CodecV" would match an empty field 12. No match, or a match without "Ext",
  // falls through to the ordinary file.
  if (*OutputTypeNames(Type).AV1File)
    if (auto [AV1Codec, AV1Ext] = ExtOf(true); !Codec.empty() && Codec == AV1Codec) Ext = AV1Ext;
  if (Ext.empty()) Ext = ExtOf(false).second;
  return Ext.empty() ? String(u"mp4") : Ext;
}

TDynStringArray EncoderPresetSizes(TIniFile* SettingFile) {
  TDynStringArray Sizes;
  TIniSection* Main = SettingFile ? SettingFile->FindSection(SettingsMainSection) : nullptr;
  if (!Main) return Sizes;
  // The name matches in any letter case. A Preset without "Sz" still adds an empty text, so the
  // sizes after it keep the positions a stored PresetIndex counts on.
  for (TIniObject* Object = Main->FindFirstObject(); Object; Object = TIniList::FindNextObject(Object))
    if (Object->GetData().CompareStringFoldCase(u"Preset") == 0) Sizes.push_back(Object->GetString(u"Sz", u""));
  return Sizes;
}

TDynStringArray EncoderMainList(TIniFile* SettingFile, const String& Key) {
  TDynStringArray Items;
  if (!SettingFile) return Items;
  const TCommaList List = SettingFile->ReadCommaList(SettingsMainSection, Key);
  for (int32_t I = 0; I < List.GetCount(); ++I) Items.push_back(List.GetItem(I));
  return Items;
}

TEncoderStoredChoices ReadEncoderChoices(TIniFile* Settings, TIniFile* SettingFile, TVideoOutputType Type,
                                         bool AV1, int32_t PresetCount, int32_t FPSCount, int32_t FPSCustCount,
                                         bool Hosted) {
  TEncoderStoredChoices C;
  const String Section = OutputTypeNames(Type).Section;
  auto S = [&](const char16_t* Key, const String& Default) {
    return Settings && !Section.empty() ? Settings->ReadString(Section, Key, Default) : Default;
  };
  auto I = [&](const char16_t* Key, int32_t Default) {
    return Settings && !Section.empty() ? Settings->ReadInteger(Section, Key, Default) : Default;
  };
  auto B = [&](const char16_t* Key, bool Default) {
    return Settings && !Section.empty() ? Settings->ReadBool(Section, Key, Default) : Default;
  };

  C.PreviewLen = S(u"PreviewLen", ReadDefault(SettingFile, u"Preview"));
  const int32_t SzPres = ReadDefaultInt(SettingFile, u"SzPres", 0);
  C.PresetIndex = I(u"PresetIndex", SzPres);
  // A stored index can outlive its list when the presets change; it then goes back to the setting
  // file's choice.
  if (!InList(C.PresetIndex, PresetCount)) C.PresetIndex = SzPres;
  C.QualityIdx = I(u"QualityIdx", ReadDefaultInt(SettingFile, u"QualityCombo", 0));

  // The default frame rate is the item equal to "Defaults" "FPS" + "p" of the
  // offered list; hosted, the list starts with "Auto" and the default is it:
  // a converted video keeps its own rate (and every frame) unless the user
  // chooses another.
  int32_t DefaultFPS = -1;
  // The key "FPS" holds one rate in "Defaults" and the offered list in "main". A list of 24,30,60
  // with the default 30 gives index 1. The texts must be equal, so "30.0" would find nothing, and
  // no match leaves -1, which the InList tests turn into 0.
  const String FPSText = ReadDefault(SettingFile, u"FPS");
  const TDynStringArray Rates = EncoderMainList(SettingFile, u"FPS");
  for (size_t N = 0; N < Rates.size() && !Hosted; ++N)
    if (Rates[N] + u"p" == FPSText + u"p" && !FPSText.empty()) {
      DefaultFPS = int32_t(N);
      break;
    }
  if (Hosted) DefaultFPS = 0;
  C.FPSIdx = I(u"FPSIdx", DefaultFPS);
  if (!InList(C.FPSIdx, FPSCount)) C.FPSIdx = 0;

  C.LowCompIdx = I(u"LowCompIdx", ReadDefaultInt(SettingFile, u"LowCompCombo", 0));
  C.MotionBlurIdx = I(u"MotionBlurIdx", ReadDefaultInt(SettingFile, u"MotionBlurCombo", 0));
  C.MotionBlur = B(u"MotionBlur", ReadDefaultBool(SettingFile, u"MotionBlur", false));
  C.PanScan = B(u"PanScan", ReadDefaultBool(SettingFile, u"PanScan", true));
  C.SizeLock = B(u"SizeLock", ReadDefaultBool(SettingFile, u"SizeLock", true));
  // Shares DefaultFPS with the simple list but is checked against its own list length.
  C.FPSCustIdx = I(u"FPSCustIdx", DefaultFPS);
  if (!InList(C.FPSCustIdx, FPSCustCount)) C.FPSCustIdx = 0;
  C.ModeIdx = I(u"ModeIdx", ReadDefaultInt(SettingFile, u"Mode", 0));
  C.Quality = S(u"Quality", ReadDefault(SettingFile, u"Quality"));
  C.VidRate = S(u"VidRate", ReadDefault(SettingFile, u"Vidrate"));
  C.LossLess = B(u"LossLess", ReadDefaultBool(SettingFile, u"LossLess", false));
  C.FastDec = B(u"FastDec", false);
  C.MotionBlurFreq = S(u"MotionBlurFreq", MotionBlurStart(SettingFile, u"MotionBlurFreqNorm"));
  C.MotionBlurDecay = S(u"MotionBlurDecay", MotionBlurStart(SettingFile, u"MotionBlurDecayNorm"));
  C.AudRate = S(u"AudRate", ReadDefault(SettingFile, u"AudRate"));
  C.ShowCustom = B(u"ShowCustom", false);

  const String Sz = ReadDefault(SettingFile, u"Sz");
  // "1280x720" gives X = 4, so Width defaults to "1280" and Height to "720". Without an "x" the
  // whole text goes to Width, as substr accepts npos as a length, and Height defaults to empty.
  const size_t X = Sz.find(u'x');
  C.Width = S(u"Width", Sz.substr(0, X));
  C.Height = S(u"Height", X == String::npos ? String() : Sz.substr(X + 1));

  const String DefaultRate = ReadDefault(SettingFile, u"SampleRate");
  // Both formats of vot_HD share one section. With AV1 the stored rate is passed over here and
  // left untouched by WriteEncoderChoices, so the choice made for the other format survives.
  C.SampleRate = AV1 ? DefaultRate : S(u"SampleRate", DefaultRate);
  C.HWAcc = false;
  C.FormatIdx = I(u"FormatIdx", 0);
  return C;
}

void WriteEncoderChoices(TIniFile* Settings, TVideoOutputType Type, bool AV1, const TEncoderStoredChoices& C) {
  const String Section = OutputTypeNames(Type).Section;
  if (!Settings || Section.empty()) return;
  Settings->WriteBool(Section, u"SizeLock", C.SizeLock);
  Settings->WriteInteger(Section, u"PresetIndex", C.PresetIndex);
  Settings->WriteInteger(Section, u"QualityIdx", C.QualityIdx);
  Settings->WriteInteger(Section, u"LowCompIdx", C.LowCompIdx);
  Settings->WriteInteger(Section, u"MotionBlurIdx", C.MotionBlurIdx);
  Settings->WriteInteger(Section, u"FPSIdx", C.FPSIdx);
  Settings->WriteInteger(Section, u"ModeIdx", C.ModeIdx);
  Settings->WriteInteger(Section, u"FPSCustIdx", C.FPSCustIdx);
  Settings->WriteBool(Section, u"ShowCustom", C.ShowCustom);
  Settings->WriteString(Section, u"Width", C.Width);
  Settings->WriteString(Section, u"Height", C.Height);
  Settings->WriteString(Section, u"Quality", C.Quality);
  Settings->WriteString(Section, u"VidRate", C.VidRate);
  Settings->WriteString(Section, u"AudRate", C.AudRate);
  if (!AV1) Settings->WriteString(Section, u"SampleRate", C.SampleRate);
  Settings->WriteBool(Section, u"PanScan", C.PanScan);
  Settings->WriteString(Section, u"PreviewLen", C.PreviewLen);
  Settings->WriteBool(Section, u"LossLess", C.LossLess);
  Settings->WriteBool(Section, u"HWAcc", C.HWAcc);
  Settings->WriteBool(Section, u"FastDec", C.FastDec);
  Settings->WriteBool(Section, u"MotionBlur", C.MotionBlur);
  Settings->WriteString(Section, u"MotionBlurFreq", C.MotionBlurFreq);
  Settings->WriteString(Section, u"MotionBlurDecay", C.MotionBlurDecay);
  // Other types do not store the key, so reading them normally ends at the default 0.
  if (Type == vot_HD) Settings->WriteInteger(Section, u"FormatIdx", C.FormatIdx);
}
