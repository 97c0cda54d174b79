#include "slideshow/engine/KivSource.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/CaseFolding.h"
#include "app/core/ShowFileNames.h"
#include "base/Random.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/model/MainObjects.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/engine/SlideRandom.h"

TKivSource::TKivSource(TFileAccessor* AFileAccessor, TIniFile* AIni, bool AOwnsIni, TRandomGenerator* AGenerator)
    : Ini(AIni), OwnsIni(AOwnsIni), FileAccessor(AFileAccessor), RandomGenerator(AGenerator) {
  MainSection = Ini->FindSection(u"Main");
  TimesSection = Ini->FindSection(u"Times");
  EffectManager = new TKIVEffectManager(new TIniEffectManagerData(Ini));

  // The program never runs as a screen saver on this platform; the keys are
  // still written as a player of the project expects them.
  if (IsScreenSaver) {
    Ini->WriteBool(u"Main", u"opt_ssaver", true);
    Ini->WriteBool(u"Main", u"opt_fcp", false);
    Ini->WriteBool(u"Main", u"opt_hidecursor", true);
    Ini->WriteBool(u"Main", u"opt_scr_full", true);
    Ini->WriteString(u"Main", u"opt_repeat", u"repeat");
  } else {
    Ini->WriteBool(u"Main", u"opt_ssaver", false);
  }
  MainSection = Ini->FindSection(u"Main");

  PauseWhenInactive = Ini->ReadBool(u"Main", u"opt_pausewheninactive", true);
  const String Rep = FoldCase(Ini->ReadString(u"Main", u"opt_repeat", u"repeat"));
  RepMode = Rep == u"close" ? TRepMode::rm_Exit : Rep == u"stop" ? TRepMode::rm_Stop : TRepMode::rm_Repeat;
  SlidesCount = ReadSlidesCount(Ini);
  HiderColor = uint32_t(Ini->ReadInteger(u"Main", u"opt_scr_hidercolor", 0)) & 0xFFFFFF;
  UnsharpAmount = float(Ini->ReadFloat(u"Main", u"opt_scr_unsharpamount", 0));
  MotionBlurFrames = Ini->ReadInteger(u"Main", u"opt_motion_blur_frames", 0);
  MotionBlurFade = Ini->ReadInteger(u"Main", u"opt_motion_blur_fade", 0);
  Slides.resize(std::size_t(SlidesCount));
  ReadGlobalEff();
  PreloadTimes();
}

void TKivSource::Dispose() {
  ClearRandomPool();
  TRefObject::Free(RandomGenerator);
  RandomGenerator = nullptr;
  TRefObject::Free(EffectManager);
  EffectManager = nullptr;
  if (OwnsIni) TRefObject::Free(Ini);
  Ini = nullptr;
  if (OwnsFileAccessor) TRefObject::Free(FileAccessor);
  FileAccessor = nullptr;
  TRefObject::Dispose();
}

double TKivSource::GetEffectTime(int32_t Index) {
  if (SlidesCount <= 0) return 0;
  if (RepMode != TRepMode::rm_Repeat && Index >= SlidesCount) return 0;
  // A transition that draws nothing reserves no time: the slide comes at
  // its start, not after the outgoing one has stood still for it.
  if (!ResolvesToEffect(Index % SlidesCount)) return 0;
  return EffectManager->GetEffectTimeEx(0, Index % SlidesCount);
}

void TKivSource::PreloadTimes() {
  double Prev = 0;
  PassDuration = 0;
  for (int32_t I = 0; I < SlidesCount; ++I) {
    const double E = Ini->ReadInteger(u"Times", u"opt_synchpos" + IntToStr(I + 1), 0);
    TSlideTimes& T = Slides[std::size_t(I)].Times;
    T.StartTime = Prev;
    T.EndTime = E;
    T.EffectTime = GetEffectTime(I);
    T.NextEffectTime = GetEffectTime(I + 1);
    if (E - Prev < T.EffectTime) T.EffectTime = E - Prev;
    PassDuration = E;
    Slides[std::size_t(I)].SlideName = ReadSlideName(I);
    Prev = E;
  }
}

String TKivSource::ReadSlideName(int32_t Index) {
  TIniSection* S = GetSlideSection(Ini, Index);
  if (!S) return {};
  const String Name = GetSlideSectionName(Ini, Index);
  String Id = Ini->ReadString(Name, u"slideid", u"");
  if (!Id.empty()) return Id;
  // Without a name of its own the slide is named after its picture, or else
  // after the file of its main object with the lowest index.
  String Picture = Ini->ReadString(Name, u"Picture", u"");
  if (Picture.empty()) Picture = GetFNOfObjectWithMinIndex(S, Ini->FindSection(u"Tracks"));
  if (Picture.empty()) return {};
  return ChangeFileExt(ExtractFN4Presentation(Picture), u"");
}

int32_t TKivSource::GetSlideTimesWithRep(int32_t Index, TSlideTimes& Times) {
  if (Index == -1) {
    Times = {LeadInStartTime, 0, 0, SlidesCount > 0 ? Slides[0].Times.EffectTime : 0};
    return -1;
  }
  if (Index < -1) {
    Times = {BeforeLeadInStartTime, LeadInStartTime, 0, 0};
    return -1;
  }
  // An empty show has no pass to repeat: every index lies at time 0.
  if (SlidesCount <= 0) {
    Times = {};
    return 0;
  }
  const int32_t Pass = Index / SlidesCount;
  Times = Slides[std::size_t(Index - Pass * SlidesCount)].Times;
  if (Pass > 0 && PassDuration > 0) {
    IncTime(Times.StartTime, Pass * PassDuration);
    IncTime(Times.EndTime, Pass * PassDuration);
  }
  return Pass;
}

int32_t TKivSource::GetSlideIndex(double T) {
  // The lead-in reaches from its start to time 0 and wins at 0; everything
  // before it belongs to the slides before the lead-in.
  if (T < LeadInStartTime) return -2;
  if (T <= 0) return -1;
  TSlideTimes Times;
  if (SlidesCount <= 0) return -1;
  // Start one pass early so the earlier slide wins at a pass boundary; a
  // show whose pass has no length searches its first pass only.
  int32_t First = 0;
  if (PassDuration > 0) {
    const double Passes = std::floor(T / PassDuration);
    if (Passes > 1) First = int32_t(std::min<double>(Passes - 1, INT32_MAX / SlidesCount - 2)) * SlidesCount;
  }
  const int32_t Last = First + 2 * SlidesCount;
  for (int32_t I = First; I <= Last; ++I)
    if (GetSlideTimesWithRep(I, Times); Times.StartTime <= T && T <= Times.EndTime) return I;
  return SlidesCount - 1;
}

void TKivSource::GetVisibleInterval(double T, int32_t& Cursor, int32_t& First, int32_t& Last) {
  const double R = std::round(T);
  auto FullEnd = [this](int32_t I) {
    TSlideTimes Times;
    GetSlideTimesWithRep(I, Times);
    return std::round(Times.FullEndTime());
  };
  if (Cursor < -2) Cursor = -2;
  // Without a time line (no slides, or a pass of no length) the search would
  // never end; the show then has nothing to show past its lead-in.
  if (SlidesCount <= 0 || PassDuration <= 0) {
    First = Last = (R <= LeadInStartTime ? -2 : -1);
    Cursor = First;
    return;
  }
  while (Cursor > -2 && FullEnd(Cursor - 1) > R) --Cursor;
  while (FullEnd(Cursor) < R && Cursor < INT32_MAX - 1) ++Cursor;
  First = Last = Cursor;
  TSlideTimes Next;
  GetSlideTimesWithRep(Cursor + 1, Next);
  if (std::round(Next.StartTime) <= R && R <= std::round(Next.FullEndTime())) Last = Cursor + 1;
}

bool TKivSource::IsSlideRepStop(int32_t Index, double& Value) {
  Value = 0;
  const String Action = FoldCase(Ini->ReadString(GetSlideSectionName(Ini, Index), u"Pers_EndAction", u""));
  int32_t Code;
  if (Action == u"timer") Code = 0;
  else if (Action == u"pause") Code = 1;
  else if (Action == u"loop") Code = 2;
  else Code = Ini->ReadBool(u"Main", u"opt_manualshow", false) ? 1 : -1;
  if (Code == 2 && Index >= 0 && Index < SlidesCount) {
    const TSlideTimes& T = Slides[std::size_t(Index)].Times;
    Value = T.EndTime - T.StartTime - T.EffectTime;
  }
  return Code == 1 || Code == 2;
}

bool TKivSource::IsItemRunAction(int32_t Index, String& FileName) {
  const String Section = GetSlideSectionName(Ini, Index);
  if (!Ini->ReadBool(Section, u"Pers_RunApp", false)) return false;
  FileName = Ini->ReadString(Section, u"RunAppFN", u"");
  return !FileName.empty();
}
