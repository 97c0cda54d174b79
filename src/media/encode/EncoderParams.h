#pragma once
// The reader of the encoder parameter string: fills the settings of one
// encoding job from the 23 "|"-separated fields. A numeric field is a whole
// signed 32-bit decimal (leading blanks and a sign allowed, nothing after
// the digits, fewer than 256 characters); one that is not takes the field's
// default. Fields the string does not reach keep their initial values.

#include <cstdint>

#include "base/Types.h"

struct TEncoderJobSettings {
  String ProjectFile;  // field 0 (the whole "?"-list until split)
  int32_t OutputType = 0;
  String OutputFile;   // field 2
  int32_t PageWidth = 0;   // field 3 for output types other than 3
  int32_t PageHeight = 0;  // field 4
  String Texts[6];         // fields 3 to 8 as texts (3 and 4 only for output type 3)
  int32_t Width = 0;
  int32_t Height = 0;
  String AudioCodec;
  String VideoCodec;
  int32_t VideoRate = 0;  // kbit/s, or quality x 10 with the quality flag
  int32_t FrameRateNum = 0;
  int32_t FrameRateDen = 0;
  int32_t AudioRate = 0;
  int32_t SampleRate = 0;
  int32_t PreviewLen = 0;
  int32_t Flags = 0;
  String QualityPrefix;
  String VideoOptions;
  String Description;
};

// Gives the frame rate of the project named by ProjectText for fields 14
// and 15 that are not numbers; 1/1 when it has no readable video.
using TProjectFrameRate = void (*)(const String& ProjectText, int32_t& Num, int32_t& Den);

// The project's first video probed (the installed default of the reader).
void ProjectFirstVideoFrameRate(const String& ProjectText, int32_t& Num, int32_t& Den);

// A whole decimal within 32 bits as described above.
[[nodiscard]] bool ParamNumber(const String& Field, int32_t& Value);

// Reads S into Settings; FrameRate nil uses ProjectFirstVideoFrameRate.
void ReadEncoderParams(const String& S, TEncoderJobSettings& Settings, TProjectFrameRate FrameRate = nullptr);

// Why S cannot describe an encode, or empty when every field it holds
// parses as its kind: a number field (empty ones take their defaults), the
// output type (0 to 6), a frame rate (a number or "auto"), a codec name (no
// blank), the quality prefix (one option name, or an option text holding
// "%quality%") and the extra options (an option string whose every value
// follows an option name, its quotes closed). The reason names the field,
// its number and its text. A job refuses such a string before it starts: a
// stray value would otherwise be passed on silently (a "-crf 4" prefix
// makes the quality option "-crf 4 23", which the encoder drops).
[[nodiscard]] String EncoderParamsFault(const String& S);

// Field 0 or 2 cut at every "?" (an empty text gives an empty list).
TDynStringArray SplitParamList(const String& Text);
