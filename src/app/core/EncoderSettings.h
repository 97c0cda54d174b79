#pragma once
// Encoder settings of the output types: which shipped setting file
// ("encoder-*.ini") and which section of the user's "EncoderSettings.ini"
// belong to a type, and the last choices of the encoder options read from
// and written to that section with the setting file's "Defaults" as the
// fallback.
//
// A setting file's section "main" describes the encoder (codecs, option
// names, offered lists, quality tables); its section "Defaults" gives the
// starting choices. A missing or unreadable setting file reads as an empty
// INI, so every key takes its default.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"

class TIniFile;

enum TVideoOutputType : int32_t {
  vot_HD,
  vot_Avi,
  vot_Mobile,
  vot_Youtube,
  vot_Html,
  vot_BluRay,
  vot_Trim,
};

// The output type of an ordinal, vot_HD for one out of range.
TVideoOutputType VideoOutputTypeOf(int32_t Ordinal);

// Names tied to an output type; empty texts for types without settings.
struct TOutputTypeNames {
  const char16_t* SettingFile;  // "encoder-hd.ini", ...
  const char16_t* AV1File;      // the file used whenever the format is AV1
  const char16_t* Section;      // section of "EncoderSettings.ini"
  const char16_t* CaptionKey;   // window caption key in "VideoOutput"
  const char16_t* ProjectKey;   // project [Main] key of the last output name
};
const TOutputTypeNames& OutputTypeNames(TVideoOutputType Type);

// The setting file of Type: the AV1 file for vot_HD with the AV1 format.
String EncoderSettingFileName(TVideoOutputType Type, bool AV1);
// Loads the setting file from Folder (with or without a trailing '/'); a
// missing or unreadable file gives an empty INI. Returns a new reference.
TRef<TIniFile> LoadEncoderSettingFile(const String& Folder, TVideoOutputType Type, bool AV1);

// The extension, without its dot, of the files an encoder parameter string
// writes: "Ext" of the setting file of its output type (field 1) whose video
// encoder it names (field 12), the AV1 file's for an AV1 encoder; "mp4" when
// no setting file tells. Every output a task names for that string ends so,
// the container matching what the encoders put in it.
String ParamStrOutputExt(const String& SettingFolder, const String& ParamStr);

// The size choices offered after "Auto": the "Sz" values of the "Preset"
// objects of section "main", in file order.
TDynStringArray EncoderPresetSizes(TIniFile* SettingFile);
// The items of a comma list of section "main" ("FPS", "AudRate", "SampleRate").
TDynStringArray EncoderMainList(TIniFile* SettingFile, const String& Key);

// The remembered choices of the encoder options of one output type.
struct TEncoderStoredChoices {
  String PreviewLen;
  int32_t PresetIndex = 0;
  int32_t QualityIdx = 0;
  int32_t FPSIdx = 0;
  int32_t LowCompIdx = 0;
  int32_t MotionBlurIdx = 0;
  bool MotionBlur = false;
  bool PanScan = true;
  bool SizeLock = true;
  int32_t FPSCustIdx = 0;
  int32_t ModeIdx = 0;
  String Quality;
  String VidRate;
  bool LossLess = false;
  bool FastDec = false;
  String MotionBlurFreq;
  String MotionBlurDecay;
  String AudRate;
  bool ShowCustom = false;
  String Width;
  String Height;
  String SampleRate;
  bool HWAcc = false;  // never read: the hardware box starts unticked
  int32_t FormatIdx = 0;
};

// Reads the section of Type from Settings ("EncoderSettings.ini"; nil reads
// as empty) with the defaults of SettingFile (nil reads as empty).
// PresetCount, FPSCount and FPSCustCount are the lengths of the lists the
// stored indexes point into (the size list counts its "Auto" item). Hosted,
// the frame-rate lists start with "Auto", which is their default.
TEncoderStoredChoices ReadEncoderChoices(TIniFile* Settings, TIniFile* SettingFile, TVideoOutputType Type,
                                         bool AV1, int32_t PresetCount, int32_t FPSCount, int32_t FPSCustCount,
                                         bool Hosted);
// Writes Choices into the section of Type (nothing for types without one).
void WriteEncoderChoices(TIniFile* Settings, TVideoOutputType Type, bool AV1, const TEncoderStoredChoices& Choices);
