/*
 * Holds a mix as a list of items, each with its own volume envelopes, and moves it to and from
 * marked INI text. SetParamStr lets JoinCompositeParams merge concatenated texts into one numbered
 * tree, then loads items until one fails; GetParamStr writes the same sections back. An envelope
 * has two forms: the points, which are stored, and the segments that Format derives from them.
 * Format must therefore run again after points or duration change and before SetVolume or
 * GetDelta, which look gains up in the segments.
 */
#include "media/audio/CompositeParams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/StrUtils.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"
#include "media/audio/WavTypes.h"

namespace {

const String MarkerText(CompositeMarker, CompositeMarkerLen);

// Nested names keep the sections apart: point 2 of envelope 1 of item 0 is stored in "Vol_0_1_2".
String VolSection(const String& Name, int32_t J) { return u"Vol_" + Name + u"_" + IntToStr(J); }

// A decimal integer, or 0 when the text does not parse.
int32_t IntOrZero(const String& S) { return StrToIntDef(S, 0); }

}  // namespace

bool IsCompositeName(const String& Name) { return Name.size() >= MarkerText.size() && Name.starts_with(MarkerText); }

// ---- TVolumeItem, TVolumeParams ----

void TVolumeItem::Assign(const TVolumeItem* Source) {
  Time = Source->Time;
  Volume = Source->Volume;
}

void TVolumeParams::Clear() { FPoints.clear(); }

// The cached index is reset with the segments, since it refers to a place among them.
void TVolumeParams::Clear2() {
  FSegments.clear();
  FCurrentSegment = 0;
}

void TVolumeParams::AddPoint(int32_t Time, int32_t Volume) { FPoints.push_back(MakeRef<TVolumeItem>(Time, Volume)); }

int32_t TVolumeParams::GetFirstVolume() const { return FPoints.empty() ? 1000 : FPoints.front()->Volume; }

// A Scale of 1000 turns per mille into plain gains, so a volume of 500 comes out as 0.5.
std::vector<TFloatPoint> TVolumeParams::GetVolumePointList(int32_t Scale) const {
  const double Factor = Scale >= 2 ? 1.0 / Scale : 1.0;
  std::vector<TFloatPoint> R;
  R.reserve(FPoints.size());
  for (const TRef<TVolumeItem>& P : FPoints) R.push_back({float(P->Time), float(P->Volume * Factor)});
  return R;
}

bool TVolumeParams::LoadFromIni(TIniFile* Ini, const String& Name) {
  Clear();
  for (int32_t J = 0;; ++J) {
    TIniSection* Section = Ini->FindSection(VolSection(Name, J));
    if (!Section) break;
    const int32_t Time = TIniItem::ToInt(Section->FindIdent(u"0"), -1);
    const int32_t Volume = TIniItem::ToInt(Section->FindIdent(u"1"), -1);
    // Only the volume decides where the list ends; a point whose time reads as -1 is still added.
    if (Volume < 0) break;
    AddPoint(Time, Volume);
  }
  return true;
}

void TVolumeParams::SaveToIni(TIniFile* Ini, const String& Name) const {
  for (int32_t J = 0; J < GetCount(); ++J) {
    const String Section = VolSection(Name, J);
    Ini->WriteInteger(Section, u"0", FPoints[size_t(J)]->Time);
    Ini->WriteInteger(Section, u"1", FPoints[size_t(J)]->Volume);
  }
}

void TVolumeParams::Format(int32_t Duration) {
  Clear2();
  struct TPt {
    int32_t Time, Volume;
  };
  std::vector<TPt> Pts;
  for (const TRef<TVolumeItem>& P : FPoints) Pts.push_back({P->Time, P->Volume});
  if (Pts.empty()) return;
  // Repeating the last volume at Duration holds the gain to the end of the item.
  Pts.push_back({Duration, Pts.back().Volume});
  std::vector<size_t> Order(Pts.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  // The sort must be stable: the loop below keeps the last of several points with equal times,
  // which is then the one added last.
  std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Pts[A].Time < Pts[B].Time; });
  std::vector<size_t> Kept;
  for (size_t I = 0; I < Order.size(); ++I) {
    // Of two neighbours with equal times the earlier goes.
    if (I + 1 < Order.size() && Pts[Order[I]].Time == Pts[Order[I + 1]].Time) continue;
    Kept.push_back(Order[I]);
  }
  double PrevVolume = GetFirstVolume();
  int64_t PrevByte = 0;
  for (size_t K = 0; K < Kept.size(); ++K) {
    const TPt& P = Pts[Kept[K]];
    TRef<TVolumeItem2> S = MakeRef<TVolumeItem2>();
    // Positions advance by 4 for each byte of 44100 Hz 16-bit stereo, and Delta is the gain change
    // per 4 of them. A ramp from 0 to 1000 over the first second ends at BytePos 705600 with a
    // Delta of 1000 / (705600 * 250) = 1/176400.
    S->BytePos = (int64_t(P.Time) * 176400 / 1000) * 4;
    if (S->BytePos != PrevByte) {
      S->Delta = (P.Volume - PrevVolume) / (double(S->BytePos - PrevByte) * 250.0);
      S->Flat = P.Volume == PrevVolume;
    } else {
      S->Delta = 0;
      S->Flat = true;
    }
    S->Volume = P.Volume / 1000.0;
    S->Last = K + 1 == Kept.size();
    PrevVolume = P.Volume;
    PrevByte = S->BytePos;
    FSegments.push_back(std::move(S));
  }
}

void TVolumeParams::SetAVolume(double Volume) {
  CurrentVolume = Volume;
  // A gain within 1% of 1.0 counts as unity, and GetVolume then leaves the envelope out of its
  // product.
  Unity = Volume > 0.99 && Volume < 1.01;
}

// Returns the first segment that ends after Position, or the segment count when Position is at or
// past the last end. The search walks either way from the previous hit, so steady forward reading
// takes few steps. The clamps keep the cached index in range when the list is empty or Position
// lies past the end.
int32_t TVolumeParams::FindSegment(int64_t Position) {
  const int32_t N = int32_t(FSegments.size());
  int32_t I = std::clamp(FCurrentSegment, 0, std::max(N - 1, 0));
  while (I > 0 && FSegments[size_t(I - 1)]->BytePos > Position) --I;
  while (I < N && FSegments[size_t(I)]->BytePos <= Position) ++I;
  FCurrentSegment = std::min(I, std::max(N - 1, 0));
  return I;
}

double TVolumeParams::GetDelta(int64_t Position, bool& Last, bool& Flat) {
  if (Position < 0) {
    // Ahead of the start this also sets the current gain, so that GetVolume sees the value the
    // envelope begins with.
    SetAVolume(GetFirstVolume() / 1000.0);
    FCurrentSegment = 0;
    Flat = true;
    return 0;
  }
  if (FSegments.empty()) {
    Flat = true;
    return 0;
  }
  const int32_t I = FindSegment(Position);
  if (I >= int32_t(FSegments.size())) {
    Last = true;
    Flat = true;
    return 0;
  }
  Flat = Flat && FSegments[size_t(I)]->Flat;
  return FSegments[size_t(I)]->Delta;
}

void TVolumeParams::SetVolume(int64_t Position) {
  if (FSegments.empty()) return;
  const int32_t I = FindSegment(Position);
  if (I >= int32_t(FSegments.size())) {
    // Past the last point its gain holds.
    SetAVolume(FSegments.back()->Volume);
    return;
  }
  const TVolumeItem2* S = FSegments[size_t(I)].Get();
  // Works back from the gain at the segment's end. On a ramp from 0 to 1000 over the first second,
  // Position 352800 gives 1.0 - 352800 / 176400 * 0.25 = 0.5.
  SetAVolume(S->Volume - double(S->BytePos - Position) * S->Delta * 0.25);
}

// ---- TVolumeParamsList ----

void TVolumeParamsList::Clear() { FItems.clear(); }

TVolumeParams* TVolumeParamsList::Add() {
  FItems.push_back(MakeRef<TVolumeParams>());
  return FItems.back().Get();
}

bool TVolumeParamsList::LoadFromIni(TIniFile* Ini, const String& Section) {
  Clear();
  const int32_t Count = Ini->ReadInteger(Section, u"FadeCount", 0);
  if (Count < 0 || Count > 1000000) return false;
  for (int32_t I = 0; I < Count; ++I) Add()->LoadFromIni(Ini, Section + u"_" + IntToStr(I));
  return true;
}

void TVolumeParamsList::SaveToIni(TIniFile* Ini, const String& Section) {
  // Automatic fades must go before the count is written: saved ones would load as ordinary
  // envelopes, and the next Format would add another fade on top.
  DeleteTempItems();
  Ini->WriteInteger(Section, u"FadeCount", GetCount());
  for (int32_t I = 0; I < GetCount(); ++I) FItems[size_t(I)]->SaveToIni(Ini, Section + u"_" + IntToStr(I));
}

void TVolumeParamsList::DeleteTempItems() {
  std::erase_if(FItems, [](const TRef<TVolumeParams>& P) { return P->Temporary; });
}

void TVolumeParamsList::Format(int32_t Duration) {
  // Removing the fade of an earlier call keeps repeated calls from stacking fades.
  DeleteTempItems();
  for (TRef<TVolumeParams>& P : FItems) P->Format(Duration);
  if (FAutoFade) {
    // Below 20 ms the two inner points cross, and the sort in the envelope's own Format puts them
    // in order: for 15 ms the gain is 0 at 0, 1 at 5 and 10, and 0 at 15. The new envelope needs
    // its own Format call because the loop above ran before it was added.
    TVolumeParams* F = Add();
    F->Temporary = true;
    F->AddPoint(0, 0);
    F->AddPoint(10, 1000);
    F->AddPoint(Duration - 10, 1000);
    F->AddPoint(Duration, 0);
    F->Format(Duration);
  }
}

double TVolumeParamsList::GetDelta(int64_t Position, bool& Unity) {
  double Sum = 0;
  bool Flat = true;
  for (TRef<TVolumeParams>& P : FItems) {
    bool Last = false;
    Sum += P->GetDelta(Position, Last, Flat);
  }
  Unity = Flat && Unity;
  return Sum;
}

double TVolumeParamsList::GetVolume(bool& Unity) const {
  double V = 1.0;
  Unity = true;
  for (const TRef<TVolumeParams>& P : FItems)
    if (!P->Unity) {
      V *= P->CurrentVolume;
      Unity = false;
    }
  return V;
}

void TVolumeParamsList::SetVolume(int64_t Position) {
  for (TRef<TVolumeParams>& P : FItems) P->SetVolume(Position);
}

// ---- TCompositeItem ----

TCompositeItem::TCompositeItem() : FVolumeLists(MakeRef<TVolumeParamsList>(true)) {}

TVolumeParams* TCompositeItem::AddVolumeParams() { return FVolumeLists->Add(); }

// Duration must be set before the call, because the points are cut off against it.
void TCompositeItem::AddStringVolumeParams(const String& Text, int32_t Offset) {
  TVolumeParams* Env = nullptr;
  int32_t LastTime = -1;
  bool HavePrev = false, Reached = false;
  int32_t PrevTime = 0, PrevVolume = 0;
  size_t Pos = 0;
  while (Pos <= Text.size() && !Reached) {
    size_t Comma = Text.find(u',', Pos);
    if (Comma == String::npos) Comma = Text.size();
    const String Pair = Text.substr(Pos, Comma - Pos);
    Pos = Comma + 1;
    const size_t Colon = Pair.find(u':');
    if (Colon == String::npos) continue;
    const int32_t Sample = IntOrZero(Pair.substr(0, Colon));
    const int32_t Gain = IntOrZero(Pair.substr(Colon + 1));
    int32_t Time = int32_t(std::nearbyint(double(Sample) / 44100.0 * 1000.0));
    // A gain of 32768 becomes 500 per mille, just as sample 22050 above becomes 500 ms.
    const int32_t Volume = int32_t(std::nearbyint(double(Gain) / 65536.0 * 1000.0));
    // Different samples can round to the same millisecond, so times are pushed apart to keep them
    // strictly rising: samples 0 and 20 become 0 and 1 ms. This happens before Offset is taken
    // off, as LastTime holds times without it.
    if (Time <= LastTime) Time = LastTime + 1;
    LastTime = Time;
    Time -= Offset;
    if (!Env) Env = AddVolumeParams();
    if (Time < Duration) {
      Env->AddPoint(Time, Volume);
      HavePrev = true;
      PrevTime = Time;
      PrevVolume = Volume;
      continue;
    }
    // The first point at or after the duration becomes one at the duration.
    int32_t V = Volume;
    // Takes the gain where the line to this point crosses the duration: from 1000 at 800 ms to 0
    // at 1200 ms, a duration of 1000 gives 1000 - 1000 * 200 / 400 = 500. Without an earlier
    // point, this point's own volume stands.
    if (HavePrev) {
      if (Time > PrevTime)
        V = int32_t(std::nearbyint(PrevVolume + double(Volume - PrevVolume) * (Duration - PrevTime) / (Time - PrevTime)));
      else
        V = PrevVolume;
    }
    Env->AddPoint(Duration, V);
    Reached = true;
  }
}

bool TCompositeItem::LoadFromIni(TIniFile* Ini, int32_t Index) {
  const String Section = IntToStr(Index);
  FileName = Ini->ReadString(Section, u"FileName", u"");
  // The loops that read items stop at the first failure, so items must be numbered from 0 without
  // gaps.
  if (FileName.empty()) return false;
  TimeLine = Ini->ReadInteger(Section, u"TimeLine", 0);
  BeginTime = Ini->ReadInteger(Section, u"BeginTime", 0);
  Duration = Ini->ReadInteger(Section, u"Duration", 0);
  Reverse = Ini->ReadBool(Section, u"Reverse", false);
  return FVolumeLists->LoadFromIni(Ini, Section);
}

void TCompositeItem::SaveToIni(TIniFile* Ini, int32_t Index, int32_t TimeOffset) {
  const String Section = IntToStr(Index);
  Ini->WriteString(Section, u"FileName", FileName);
  Ini->WriteInteger(Section, u"TimeLine", TimeLine + TimeOffset);
  Ini->WriteInteger(Section, u"BeginTime", BeginTime);
  Ini->WriteInteger(Section, u"Duration", Duration);
  if (Reverse) {
    Ini->WriteString(Section, u"Reverse", u"1");
  } else if (TIniSection* S = Ini->FindSection(Section)) {
    // A Reverse key already in the tree has to go, or the item would load as reversed.
    if (TIniItem* R = S->FindIdent(u"Reverse")) {
      R->Remove();
      R->Free();
    }
  }
  FVolumeLists->SaveToIni(Ini, Section);
}

// ---- TCompositeParams ----

void TCompositeParams::Dispose() {
  Clear();
  TRefObject::Dispose();
}

TCompositeItem* TCompositeParams::AllocCompositeItem() { return new TCompositeItem(); }

TCompositeItem* TCompositeParams::Add(const String& FileName, int32_t TimeLine) {
  TRef<TCompositeItem> Item = TRef<TCompositeItem>::Adopt(AllocCompositeItem());
  Item->FileName = FileName;
  Item->TimeLine = TimeLine;
  FItems.push_back(std::move(Item));
  return FItems.back().Get();
}

TVolumeParams* TCompositeParams::AddVolumeParams() {
  if (!FMainVolume) FMainVolume = MakeRef<TVolumeParamsList>(false);
  return FMainVolume->Add();
}

// Compares addresses only, so an unknown pointer changes nothing.
void TCompositeParams::DeleteItem(TCompositeItem* Item) {
  auto It = std::find_if(FItems.begin(), FItems.end(), [&](const TRef<TCompositeItem>& I) { return I.Get() == Item; });
  if (It != FItems.end()) FItems.erase(It);
}

// Duration keeps its value.
void TCompositeParams::Clear() {
  FItems.clear();
  FMainVolume.Reset();
}

String TCompositeParams::GetParamStr() {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->WriteInteger(u"Main", u"Duration", Duration);
  for (int32_t I = 0; I < GetCount(); ++I) FItems[size_t(I)]->SaveToIni(Ini.Get(), I, 0);
  if (FMainVolume && FMainVolume->GetCount() > 0) FMainVolume->SaveToIni(Ini.Get(), u"MainVolume");
  TByteString Value;
  try {
    if (!Ini->SaveToValueString(Value)) return String();
  } catch (const Exception&) {
    return String();
  }
  return MarkerText + Value.ToString();
}

TIniFile* JoinCompositeParams(const String& Text) {
  TRef<TIniFile> Result = MakeRef<TIniFile>();
  int32_t Counter = 0;
  int64_t Offset = 0;
  String Rest = Text;
  while (IsCompositeName(Rest)) {
    // Each pass removes at least the marker, so the loop ends. Rest is then cut to start at the
    // next marker or to be empty, which lets a block that does not load be skipped without adding
    // items or time.
    Rest.erase(0, MarkerText.size());
    // The next description starts at the next marker that does not begin a
    // value: a nested description stands as "FileName=<marker>...".
    size_t Next = Rest.find(MarkerText);
    while (Next != String::npos && Next > 0 && Rest[Next - 1] == u'=') Next = Rest.find(MarkerText, Next + 1);
    const String Block = Rest.substr(0, Next);
    Rest.erase(0, Next == String::npos ? Rest.size() : Next);
    TRef<TIniFile> Part = MakeRef<TIniFile>();
    if (!Part->LoadFromValueString(StringToByteString(Block))) continue;
    for (int32_t I = 0;; ++I) {
      TRef<TCompositeItem> Item = MakeRef<TCompositeItem>();
      if (!Item->LoadFromIni(Part.Get(), I)) break;
      // Loading and saving through an item moves all its sections to the next free number. With
      // parts of 5000 and 3000 ms, an item at 200 in the second part lands at 5200, and the total
      // becomes 8000.
      Item->SaveToIni(Result.Get(), Counter++, int32_t(Offset));
    }
    Offset += Part->ReadInteger(u"Main", u"Duration", 0);
    Result->WriteInteger(u"Main", u"Duration", int32_t(std::clamp<int64_t>(Offset, INT32_MIN, INT32_MAX)));
    if (Part->FindSection(u"MainVolume")) {
      TRef<TVolumeParamsList> Main = MakeRef<TVolumeParamsList>(false);
      if (Main->LoadFromIni(Part.Get(), u"MainVolume")) Main->SaveToIni(Result.Get(), u"MainVolume");
    }
  }
  return Result.Detach();
}

bool TCompositeParams::SetParamStr(const String& Text) {
  Clear();
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(JoinCompositeParams(Text));
  Duration = Ini->ReadInteger(u"Main", u"Duration", 0);
  for (int32_t I = 0;; ++I) {
    TRef<TCompositeItem> Item = TRef<TCompositeItem>::Adopt(AllocCompositeItem());
    // The item that fails to load is released with its reference and ends the list.
    if (!Item->LoadFromIni(Ini.Get(), I)) break;
    FItems.push_back(std::move(Item));
  }
  if (Ini->FindSection(u"MainVolume")) {
    // A main volume that fails to load stays as an empty list, which GetParamStr does not write;
    // the call can still succeed.
    FMainVolume = MakeRef<TVolumeParamsList>(false);
    (void)FMainVolume->LoadFromIni(Ini.Get(), u"MainVolume");
  }
  return Duration > 0 && GetCount() > 0;
}

void TCompositeParams::GetMediaInfo(TMediaInfo& Info) const {
  Info = TMediaInfo();
  Info.MediaType = mtComposite;
  Info.Duration = uint32_t(Duration);
  // The default format is reported whatever formats the items' files have.
  Info.Wave.WaveFormat = DefWaveFormat;
}

void TCompositeParams::Log() const {
  if (FItems.empty()) return;
  std::printf("CompositeParams: %d\n", GetCount());
  for (int32_t I = 0; I < GetCount(); ++I) {
    const TCompositeItem* It = FItems[size_t(I)].Get();
    std::printf("item%d (%d,  %d)  %s\n", I + 1, It->TimeLine, It->BeginTime, StringToSysPath(It->FileName).c_str());
  }
  std::fflush(stdout);
}
