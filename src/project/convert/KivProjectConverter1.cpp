/*
 * Chooses a converter for a project stream from the minor version in its main section, and
 * upgrades old projects to the current format. Installation puts this allocator in front of the
 * one already registered, which still receives streams without a positive minor version. The
 * converter loads the tree once, lets the ladder edit it in place and keeps it, so a repeated
 * conversion only saves it again.
 */
#include "project/convert/KivProjectConverter1.h"

#include <cmath>

#include "base/MD5.h"
#include "base/StrUtils.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"
#include "ini/ReadIniValue.h"
#include "project/convert/KivConverterSteps.h"
#include "project/format/PathFinder.h"

namespace {

TAllocConverterFunc PrevAllocConverter = nullptr;
bool Installed = false;

TSize HeadlessScreenSize() { return TSize{1920, 1080}; }

const String MainSection = u"main";

}  // namespace

TSize (*GetScreenSizeFunc)() = &HeadlessScreenSize;

int32_t ProgramVersionOfMinorVersion(int32_t MV) {
  static constexpr int32_t Table[] = {700, 750, 752, 799, 800};  // 17 .. 21
  if (MV <= 0) return 0;
  if (MV <= 9) return 448;
  switch (MV) {
    case 10: return 500;
    case 11: return 558;
    case 12: return 559;
    case 13: return 560;
    case 14: return 570;
    case 15: return 600;
    case 16: return 650;
    default: break;
  }
  // The table starts at 17, so 19 reads index 2 and gives 752; from 22 on a fixed offset applies,
  // so 22 gives 889 and 33 gives 900.
  if (MV <= 21) return Table[MV - 17];
  if (MV <= 33) return MV + 867;
  if (MV == CurrentMinorVersion) return CurrentProgramVersion;
  return NewerProgramVersion;
}

TKivConverter* AllocKivConverter1(TStream* Source, const String& FileName, const TExtraParamsCallBack& Callback) {
  String Text;
  ReadIniValue(Text, Source, MainSection, u"MinorVersion", u"0");
  // Reading the version uses the same stream, so it is rewound before a converter takes it over.
  Source->SetPosition(0);
  const int32_t MV = StrToIntDef(Text, 0);
  const int32_t Version = ProgramVersionOfMinorVersion(MV);
  // A missing or non-numeric version also ends up here, because both defaults are 0.
  if (Version == 0)
    return PrevAllocConverter ? PrevAllocConverter(Source, FileName, Callback) : nullptr;
  if (Version == NewerProgramVersion) return new TNewerVersionConverter(Source, FileName, Version);
  auto* C = new TKivConverter1(Source, FileName, Version);
  C->OnExtraParams = Callback;
  return C;
}

void InstallKivConverter1() {
  // A second pass would store this allocator as its own predecessor, and a version 0 stream would
  // then recurse without end.
  if (Installed) return;
  Installed = true;
  PrevAllocConverter = AllocConverter;
  AllocConverter = &AllocKivConverter1;
}

TSize FitRatioInScreen(TSize Screen, float Ratio) {
  // Products and quotients in single precision, rounded half to even.
  if (double(Ratio) < double(Screen.cx) / double(Screen.cy)) {
    const float W = float(Screen.cy) * Ratio;
    return TSize{int32_t(std::nearbyint(W)), Screen.cy};
  }
  const float H = float(Screen.cx) / Ratio;
  return TSize{Screen.cx, int32_t(std::nearbyint(H))};
}

TKivConverter1::TKivConverter1(TStream* AStream, const String& AFileName, int32_t Version)
    : TKivConverter(AStream, AFileName, Version) {
  ToVersion = CurrentProgramVersion;
}

void TKivConverter1::Dispose() {
  TRefObject::Free(ConvertedIni);
  ConvertedIni = nullptr;
  TKivConverter::Dispose();
}

bool TKivConverter1::ConvertTo(TStream* Dest) {
  if (FromVersion == ToVersion) {
    Dest->Assign(Stream);
    return true;
  }
  if (!ConvertedIni) {
    ConvertedIni = new TIniFile();
    // A project that does not parse (objects nested too deep) converts to
    // nothing rather than to an empty show.
    const bool Loaded = ConvertedIni->LoadFromStream(Stream);
    Stream->SetPosition(0);
    if (!Loaded) {
      // Clearing the field lets a later call parse again instead of saving a half-loaded tree.
      TRefObject::Free(std::exchange(ConvertedIni, nullptr));
      return false;
    }
    ConvertF(ConvertedIni);
  }
  static_cast<void>(ConvertedIni->SaveToStream(Dest, true));
  return true;
}

void TKivConverter1::ConvertF(TIniFile* Ini) {
  if (FromVersion >= ToVersion) return;
  // The steps that find the project's files share one bound of folder
  // entries read.
  TCaseBlindProject Lookups(FileName);
  // Lookups isn't passed on, but must stay in scope until Run returns for the shared bound to
  // hold.
  TKivLadder Ladder(this, Ini);
  Ladder.Run();
}
