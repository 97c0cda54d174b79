#pragma once
// The knowledge of project format versions: the factory installed in
// AllocConverter and TKivConverter1, which turns a project of an older format
// into the current one in a single pass. [Main] "MinorVersion" is read once;
// every rung whose bound lies above it then runs in a fixed order, and the
// last step stamps the current format.

#include <cstdint>

#include "base/BasicTypes.h"
#include "project/convert/KivConverter.h"

inline constexpr int32_t CurrentMinorVersion = 34;
inline constexpr int32_t CurrentProgramVersion = 1100;  // writes CurrentMinorVersion
inline constexpr int32_t NewerProgramVersion = 1101;

// The program version that wrote a format, 0 for a format not recognised.
int32_t ProgramVersionOfMinorVersion(int32_t MinorVersion);

class TKivConverter1 : public TKivConverter {
public:
  TKivConverter1(TStream* AStream, const String& AFileName, int32_t Version);

  bool FixedSizeFound = false;
  String ButtonsPath;
  String ModsPath;
  TIniFile* ConvertedIni = nullptr;  // owned
  String ProjectFolder;
  int32_t EffectInTime = 0;
  int32_t EffectOutTime = 0;
  int32_t SlideDuration = 0;

  // Always true; converts once and writes the same tree on later calls.
  bool ConvertTo(TStream* Dest) override;
  // Runs the ladder on the tree in place.
  void ConvertF(TIniFile* Ini);

protected:
  void Dispose() override;
};

TKivConverter* AllocKivConverter1(TStream* Source, const String& FileName, const TExtraParamsCallBack& Callback);
// Installs AllocKivConverter1 in AllocConverter, keeping the previous value
// for the streams it declines. Called once at start-up; repeated calls do
// nothing.
void InstallKivConverter1();

// The largest size of the ratio (width / height) inside Screen.
TSize FitRatioInScreen(TSize Screen, float Ratio);
// The screen size the old full-screen formats are fitted to; headless
// processes answer 1920 x 1080. The window layer may replace it.
extern TSize (*GetScreenSizeFunc)();
