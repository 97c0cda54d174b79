#pragma once
// The encoder parameter string: one line of 23 fields joined by "|" that
// describes one encode (project, output type and file, size, codecs, rates,
// preview length, flag bits, quality option, extra options, description).
// GetParamStr builds it from the choices of the encoder options and the
// output type's setting file; ReplaceParamsInParamsStr re-targets a stored
// string at another project and output. No field may hold "|": nothing is
// escaped.

#include <cstdint>

#include "app/core/EncoderSettings.h"
#include "base/Exception.h"
#include "base/Types.h"

// A parameter string that cannot be made (no video encoder for the choices).
VC_DECLARE_EXCEPTION(EEncoderParamError, Exception);

class TIniFile;

// Flag bits of field 19.
inline constexpr int32_t epf_CorrectRGB = 1;
inline constexpr int32_t epf_FillFrame = 2;
inline constexpr int32_t epf_MotionBlur = 4;
inline constexpr int32_t epf_SwapFields = 8;
inline constexpr int32_t epf_Interlaced = 16;
inline constexpr int32_t epf_Lossless = 32;
inline constexpr int32_t epf_QualityMode = 64;
inline constexpr int32_t epf_HtmlControls = 128;
inline constexpr int32_t epf_HtmlAutoPlay = 256;
inline constexpr int32_t epf_HtmlLoop = 512;
inline constexpr int32_t epf_NoHWNotice = 1024;

// The choices of the encoder options as the string needs them: item indexes
// and texts of the choices, edit texts, boxes and the dialog's state.
struct TEncoderParamChoices {
  TVideoOutputType OutputType = vot_HD;
  bool AV1 = false;     // format AV1 (vot_HD only)
  bool Hosted = false;  // opened by the converter window
  bool Custom = false;  // custom settings shown
  bool HWAcc = false;   // hardware-encoding box
  bool PanScan = true;
  bool LossLess = false;
  String LossLessCaption;
  bool FastDec = false;
  bool FastDecPossible = false;
  bool LowCompression = false;  // codec mode on low compression

  // Simple mode.
  int32_t SizeIndex = 0;
  String SizeText;
  int32_t AutoWidth = 1920;  // the automatic resolution
  int32_t AutoHeight = 1080;
  int32_t QualityIndex = 0;
  String QualityText;
  int32_t FPSIndex = 0;  // frame-rate choice ("Auto" is item 0 when hosted)
  String FPSText;

  // Custom mode.
  String WidthText;
  String HeightText;
  String CustomFPSText;
  bool RateModeBitrate = false;  // rate mode on its last item
  String RateModeText;
  String VidRateText;
  String QualityEditText;
  String AudRateText;
  String SampleRateText;

  // vot_Trim: the source video's frame rate.
  int32_t TrimNum = 0;
  int32_t TrimDen = 0;

  String ProjectFile;
  // The output name already checked and completed by the dialog (see
  // ValidateOutFN and GetDefaultOutFN); a folder with a trailing '/' when the
  // dialog serves several files.
  String OutputFile;
  // A preview encodes PreviewLenText seconds into PreviewFolder (a new
  // temporary folder with a trailing '/') + "preview." + [main] "Ext".
  bool Preview = false;
  String PreviewLenText;
  String PreviewFolder;
};

// The web page an HTML5 job (vot_Html) writes beside its video Output: its
// name with the extension "html".
String HTML5PageFile(const String& Output);

// The fields of a parameter string, split at every "|" (empty ones kept).
TDynStringArray SplitParamStr(const String& S);
// S with every relative name of its project (field 0) and output (field 2)
// lists made full against Folder: a string typed on a command line names
// files relative to where the command was given, not to the folder the
// program works in. Full names, empty ones and the other fields stay as
// they are (a trailing "/" too).
String ParamStrWithFullNames(const String& S, const String& Folder);

// The parameter string of Choices with SettingFile (nil reads as empty);
// logs it as "paramsstr=" + the string. Raises EEncoderParamError, saying
// which key is missing, when the choices name no video encoder (hardware
// encoding with no hardware encoder in the setting file): such a string
// would only fail later, in the encoder.
String GetParamStr(const TEncoderParamChoices& Choices, TIniFile* SettingFile);
// Whether SettingFile names a hardware video encoder (the vendor-prefixed
// "CodecV" of its "main" section); none does on this platform.
bool HardwareEncoderConfigured(TIniFile* SettingFile);

// The motion-blur values the choices put into the project's [Main]
// "opt_motion_blur_frames" and "opt_motion_blur_fade" (both 0 without motion
// blur); MotionBlurAllowed, MotionBlurIndex, MotionBlur and the two edits are
// the dialog's.
void MotionBlurValues(const TEncoderParamChoices& Choices, TIniFile* SettingFile, bool MotionBlurAllowed,
                      int32_t MotionBlurIndex, bool MotionBlurBox, const String& FreqText, const String& DecayText,
                      int32_t& Frames, int32_t& Fade);

// Rewrites S for one encode: the texts of field 0, of field 2 and of fields 9
// and 10 (with their "|") are replaced wherever they occur, matching case;
// field 22 becomes "[" Width "x" Height followed by its old text from the
// first ","; a description without "," stays.
void ReplaceParamsInParamsStr(String& S, const String& ProjectFile, const String& OutputFile, int32_t Width,
                              int32_t Height);
