#pragma once
// Encoder option values: the quality, audio and motion-blur indices of the
// encoder options turned into numbers from the encoder settings INI of the
// output type (section "main"), sizes from their texts, frame rates as
// rationals, the video rate or quality value, and output file names.

#include <cstdint>

#include "base/Types.h"

class TIniFile;

// Prefix of platform-specific keys of the encoder settings: "Mac_".
String VendorPrefix();

// "1280x720 HD" gives "1280" and "720": the part before the first blank,
// divided at the first lower-case 'x' (no 'x': all width, empty height).
void DivStringByX(const String& Text, String& WidthText, String& HeightText);
// Decimal integers; a text that is not one gives 1920 (width) or 1080 (height).
void Strings2Wh(const String& WidthText, const String& HeightText, int32_t& Width, int32_t& Height);
// 24, 30 and 60 as the NTSC rates (24000/1001, ...); others Fps*100 / 100.
void FPSToNumDenum(int32_t Fps, int32_t& Num, int32_t& Den);

// [main] values for index 0, 1 and other (motion blur: 2 and other).
int32_t Index2Quality(TIniFile* Ini, int32_t Index);
int32_t Index2AudRate(TIniFile* Ini, int32_t Index);
int32_t Index2MotionBlurFreq(TIniFile* Ini, int32_t Index);
int32_t Index2MotionBlurDecay(TIniFile* Ini, int32_t Index);

// Flag bit that Qual2VidRate sets for a quality-driven codec.
inline constexpr int32_t QualityValueFlag = 64;

// ByFormula: a bit rate in kbit/s from the picture size and Quality (0..100).
// Otherwise: sets QualityValueFlag in Flags and gives a quality value in
// tenths within [main] Prefix + "QualityRange" (low,high; default 34,20).
int32_t Qual2VidRate(TIniFile* Ini, bool ByFormula, const String& Prefix, int32_t Quality, int32_t Width,
                     int32_t Height, int32_t Fps, int32_t& Flags);

// True when FileName's folder exists and ExcludedText (when not empty) does
// not occur in it; its extension is then replaced by [main] "Ext".
[[nodiscard]] bool ValidateOutFN(TIniFile* Ini, const String& ExcludedText, String& FileName);
// A free output file name for SourceFile in OutFolder (a folder ending in
// '/'), numbered " (2)", " (3)", ... while the name exists.
String GetDefaultOutFN(const String& OutFolder, const String& SourceFile, const String& ExcludedText,
                       TIniFile* Ini, bool Converted);
