/*
 * Turns a music object tree into two mix descriptions, one for the music and one for the sound
 * comment with its extra items. SetOptions drives the work: Gather flattens the tree into a list,
 * random tracks are shuffled within it, links to slides fix start and end times, and ConvertItem
 * places item after item while a shared TConvert carries the running position. Tracks play side by
 * side, each from position 0, so the longest sets the duration. The constructor loads the slide
 * starts that links need; a reader made without a project ignores links.
 */
#include "media/soundtrack/MusicOptionsReader.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "base/BasicTypes.h"
#include "base/Random.h"
#include "base/SysString.h"
#include "ini/IniFile.h"
#include "media/audio/CompositeParams.h"
#include "project/format/IniQueries.h"

String DirectLoadPrefix = u"LoadFromDisk:";

namespace {

uint32_t ClockSeed() {
  return uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFFFFu);
}

int32_t Int(TIniList* O, const String& Key, int32_t Default) { return TIniItem::ToInt(O->FindIdent(Key), Default); }
bool Bool(TIniList* O, const String& Key, bool Default) { return TIniItem::ToBool(O->FindIdent(Key), Default); }
String Str(TIniList* O, const String& Key) { return TIniItem::GetValue(O->FindIdent(Key)); }

// Fade-in, fade-out and volume of an item or a comment as one envelope.
void AddFadeEnvelope(TCompositeItem* Item, int32_t FadeIn, int32_t FadeOut, int32_t Volume, int32_t Duration) {
  if (FadeIn < 1 && FadeOut < 1 && Volume == 1000) return;
  TVolumeParams* E = Item->AddVolumeParams();
  // Volumes are in thousandths. Fade-in 500, fade-out 1000, volume 800 and duration 5000 give the
  // points 0:0, 500:800, 4000:800 and 5000:0.
  if (FadeIn >= 1) {
    E->AddPoint(0, 0);
    E->AddPoint(FadeIn, Volume);
  }
  if (FadeOut >= 1) {
    E->AddPoint(Duration - FadeOut, Volume);
    E->AddPoint(Duration, 0);
  }
  // Without fades there are no points yet, so a flat line carries the volume.
  if (Volume != 1000 && E->GetCount() == 0) {
    E->AddPoint(0, Volume);
    E->AddPoint(Duration, Volume);
  }
}

}  // namespace

// Called at the start of each SetOptions. Pointing it at a function with a fixed result makes a
// new reader's shuffle repeatable.
uint32_t (*MusicShuffleSeed)() = ClockSeed;

// ---- TMusicVolumeOptions ----

void TMusicVolumeOptions::AddInterval(const TVolumeProc& Proc, int32_t Start, int32_t End, int32_t Offset,
                                      TRefObject* Data) {
  // Times are kept relative to Offset, and Proc is later asked with these shifted times: Start
  // 5000 with Offset 2000 is sampled from 3000.
  FIntervals.push_back({Proc, Start - Offset, End - Offset, Data});
}

void TMusicVolumeOptions::Format(TCompositeParams* Params) const {
  TVolumeParams* E = Params->AddVolumeParams();
  for (const TInterval& I : FIntervals) {
    // One point each 100 ms, stopping short of the end so that the closing point is not doubled: 0
    // to 250 gives 0, 100, 200 and 250.
    for (int32_t T = I.Start; T < I.End - 1; T += 100)
      E->AddPoint(T, int32_t(std::nearbyint(I.Proc(T, I.Data) * 1000)));
    E->AddPoint(I.End, int32_t(std::nearbyint(I.Proc(I.End, I.Data) * 1000)));
  }
}

// ---- TMusicOptionsReader ----

struct TMusicOptionsReader::TConvert {
  // Where the next item of the current track goes; back to 0 for each track.
  int32_t Position = 0;
  TRef<TCompositeParams> Params;
  // End of the current track so far. While it is 0, the next item counts as the track's first.
  int32_t TrackEnd = 0;
  int32_t LongestTrack = 0;
  std::vector<TIniList*> List;  // nil = track separator
  bool Repeat = false;
  int32_t MuteVolume = 100;
};

TMusicOptionsReader::TMusicOptionsReader(TIniFile* Ini)
    : FRandom(TRef<TRandomGenerator>::Adopt(AllocRandomGenerator(false))) {
  if (!Ini) return;
  // Every slide has its end in [Times]: a count beyond the keys there is a
  // damaged project, and is not allowed to size the tables.
  TIniSection* Times = Ini->FindSection(u"Times");
  FSlideCount = std::clamp(Ini->ReadInteger(u"Times", u"opt_slidescount", 0), 0, Times ? Times->GetCount() : 0);
  FSlideStarts.assign(size_t(std::max(FSlideCount, 1)), 0);
  int32_t Largest = 0;
  // Entry N holds the end of slide N, which is the start of slide N + 1. The running maximum keeps
  // starts from going backwards: ends of 3000, 2000 and 5000 give the starts 0, 3000, 3000 and
  // 5000.
  for (int32_t N = 1; N < FSlideCount; ++N) {
    Largest = std::max(Largest, Ini->ReadInteger(u"Times", u"opt_synchpos" + IntToStr(N), 0));
    FSlideStarts[size_t(N)] = Largest;
  }
  // Slide N is filed under N - 1, the index of its start in FSlideStarts.
  for (int32_t N = 1; N <= FSlideCount; ++N)
    FGUIDs.ParseGUIDString(N - 1, Ini->ReadString(u"Slide" + IntToStr(N), u"LinkedAudio", u""));
}

int32_t TMusicOptionsReader::GetRandom() {
  // Keys are kept across SetOptions calls, which reset only the index, so one reader repeats its
  // shuffle despite the new seed. Zero marks an empty slot, hence the + 1 on each drawn key. After
  // 256 draws the keys come round again.
  int32_t& Slot = FRandomKeys[FRandomIndex % 256];
  if (Slot == 0) Slot = FRandom->Random(16776960) + 1;
  ++FRandomIndex;
  return Slot;
}

void TMusicOptionsReader::Gather(TIniList* Object, TConvert& C, const TExtraMusicItems* Extra, bool& CommentSeen) {
  for (TIniObject* O = Object->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (IsIniObjectType(O, u"TMusicTrack")) {
      // Skipping a muted track also skips everything inside it.
      if (Bool(O, u"IsMute", false)) continue;
      // The track goes in ahead of its items, so that SetOptions can find where it begins and turn
      // the entry into a separator.
      C.List.push_back(O);
      Gather(O, C, Extra, CommentSeen);
    } else if (IsIniObjectType(O, u"TMusicItem")) {
      C.List.push_back(O);
    } else if (IsIniObjectType(O, u"TMusicOptions")) {
      C.Repeat = Bool(O, u"IsRepeat", false);
      C.MuteVolume = Bool(O, u"IsMute", false) ? Int(O, u"MuteVolume", 100) : 100;
    } else if (IsIniObjectType(O, u"TSoundComment")) {
      // Each comment writes the result anew, so the last one in the tree wins.
      LoadComment(O, Extra);
      CommentSeen = true;
    }
  }
}

int32_t TMusicOptionsReader::LinkedStart(TIniList* Item) const {
  const String GUID = Str(Item, u"GUID");
  // -1 means not linked, or linked to a slide that is not known.
  if (GUID.empty()) return -1;
  const int32_t S = FGUIDs.Find(GUID, -1);
  if (S < 0 || S >= int32_t(FSlideStarts.size())) return -1;
  int32_t T = FSlideStarts[size_t(S)];
  // Mode 0 starts early by the crossfade, mode 1 late by the pause. For a slide at 8000, Cross
  // 1500 gives 6500 and Pause 500 gives 8500.
  const int32_t Mode = Int(Item, u"CrossMode", 0);
  if (Mode == 0)
    T = std::max(T - std::max(Int(Item, u"Cross", 0), 0), 0);
  else if (Mode == 1)
    T += std::max(Int(Item, u"Pause", 0), 0);
  return T;
}

void TMusicOptionsReader::ConvertItem(TIniList* Item, TIniList* Next, bool NextLinked, int32_t LinkTime,
                                      int32_t EndTime, bool First, TConvert& C) {
  const String FileName = Str(Item, u"FileName");
  const int32_t StartTime = Int(Item, u"StartTime", 0);
  int32_t Duration = Int(Item, u"Duration", 0);
  int32_t Mode = Int(Item, u"CrossMode", 0);
  int32_t Cross = Int(Item, u"Cross", 0);
  int32_t Pause = Int(Item, u"Pause", 0);
  const int32_t FadeIn = Int(Item, u"FadeIn", 0);
  const int32_t FadeOut = Int(Item, u"FadeOut", 0);
  const int32_t Volume = Int(Item, u"Volume", 100) * 10;
  // A linked item jumps to its own time. LinkedStart has already counted its crossfade or pause,
  // so both are cleared here or they would apply twice.
  if (LinkTime >= 0) {
    C.Position = C.TrackEnd = LinkTime;
    Mode = Cross = Pause = 0;
  }
  const int32_t Start = Mode == 0 ? C.Position - std::max(Cross, 0)
                        : Mode == 1 ? C.Position + std::max(Pause, 0)
                                    : C.Position;
  // Cuts an item that would run into a later linked one: start 6000, duration 5000 and end 9000
  // leave 3000. The sum is 64-bit because a large duration could overflow 32 bits.
  if (int64_t(Start) + Duration > EndTime) Duration = std::max(EndTime - Start, 0);
  if (Mode == 1 && Pause >= 1) {
    C.Position += Pause;
    C.TrackEnd += Pause;
  }
  TCompositeItem* It = C.Params->Add(FileName, C.Position);
  It->BeginTime = StartTime;
  It->Duration = Duration;
  AddFadeEnvelope(It, FadeIn, FadeOut, Volume, Duration);
  TVolumeParams* CrossEnv = nullptr;
  if (Mode == 0 && Cross >= 1) {
    CrossEnv = It->AddVolumeParams();
    CrossEnv->AddPoint(0, 0);
    CrossEnv->AddPoint(Cross, 1000);
    // The item moves back to overlap its predecessor; a track's first item has none and only fades
    // in. At position 10000 with Cross 2000 and duration 5000, it starts at 8000 and the next
    // position is 13000.
    if (!First) {
      C.Position -= Cross;
      C.TrackEnd -= Cross;
      It->TimeLine = std::max(It->TimeLine - Cross, 0);
    }
  }
  // The other half of the crossfade: this item fades out while the next fades in. With duration
  // 5000 and a next Cross of 2000 it falls from 3000 to 5000. A linked successor starts at its own
  // time, so no fade is made for it.
  if (Next && !NextLinked && Int(Next, u"CrossMode", 0) == 0) {
    const int32_t NextCross = Int(Next, u"Cross", 0);
    if (NextCross > 0) {
      if (!CrossEnv) CrossEnv = It->AddVolumeParams();
      CrossEnv->AddPoint(Duration - NextCross, 1000);
      CrossEnv->AddPoint(Duration, 0);
    }
  }
  It->AddStringVolumeParams(Str(Item, u"VolumeParams"), StartTime);
  C.Position += Duration;
  C.TrackEnd += Duration;
  FileList.push_back(FileName);
  // A silent item is dropped only now, after its time has been counted, so the items behind it
  // keep their places and its file stays in FileList.
  if (Volume == 0) C.Params->DeleteItem(It);
}

void TMusicOptionsReader::LoadComment(TIniList* Comment, const TExtraMusicItems* Extra) {
  TRef<TCompositeParams> P = MakeRef<TCompositeParams>();
  int32_t Length = 0;
  if (Comment) {
    String FileName = Str(Comment, u"FileName");
    // The name "error" stands for no file; the comment's length still counts.
    if (WideLowerCase(FileName) == u"error") FileName.clear();
    const int32_t Pause = std::max(Int(Comment, u"Pause", 0), 0);
    const int32_t Duration = Int(Comment, u"Duration", 0);
    const int32_t StartTime = Int(Comment, u"StartTime", 0);
    Length = Duration + Pause;
    // A limit of 0 or less is no limit. Pause 1000 and duration 5000 under a limit of 4000 give
    // 4000.
    if (CommentLimit > 0 && Pause + Duration > CommentLimit) Length = CommentLimit;
    // An item without a file would end the list of items when the text is read.
    if (!FileName.empty()) {
      TCompositeItem* It = P->Add(FileName, Pause);
      It->BeginTime = StartTime;
      It->Duration = Length;
      AddFadeEnvelope(It, Int(Comment, u"FadeIn", 0), Int(Comment, u"FadeOut", 0), Int(Comment, u"Volume", 100) * 10,
                      Length);
      It->AddStringVolumeParams(Str(Comment, u"VolumeParams"), StartTime);
    }
  }
  if (Extra)
    for (const TExtraMusicItem& E : *Extra) {
      if (E.FileName.empty()) continue;
      TCompositeItem* It = P->Add(E.FileName, E.TimeLine);
      It->BeginTime = E.BeginTime;
      It->Duration = E.Duration;
      It->Reverse = E.Reverse;
      // Full volume needs no envelope; 0.5 becomes a flat line at 500.
      if (E.Volume != 1.0f) {
        const int32_t V = int32_t(std::nearbyint(double(E.Volume) * 1000));
        TVolumeParams* Env = It->AddVolumeParams();
        Env->AddPoint(0, V);
        Env->AddPoint(E.Duration, V);
      }
      // The mix lasts until the latest end among the comment and the extra items.
      Length = std::max(Length, E.TimeLine + E.Duration);
    }
  P->Duration = Length;
  CommentText = P->GetParamStr();
  CommentDuration = Length;
}

// Music may be nil: the comment mix is still built from Extra, while the music text stays empty
// and its duration 0.
void TMusicOptionsReader::SetOptions(TIniList* Music, const TExtraMusicItems* Extra, bool NoRandom,
                                     TMusicVolumeOptions* VolumeOptions) {
  FRandomIndex = 0;
  FRandom->SetSeed(MusicShuffleSeed());
  FileList.clear();
  MusicText.clear();
  MusicDuration = 0;
  Random = false;
  TConvert C;
  C.Params = MakeRef<TCompositeParams>();
  bool CommentSeen = false;
  if (Music) Gather(Music, C, Extra, CommentSeen);
  // The comment mix of the extra items alone when the tree has no comment.
  if (!CommentSeen) LoadComment(nullptr, Extra);
  if (!Music) return;

  // Tracks become separators; a random track's entries are shuffled.
  std::vector<TIniList*>& L = C.List;
  for (size_t I = 0; I < L.size(); ++I) {
    if (!IsIniObjectType(L[I], u"TMusicTrack")) continue;
    const bool Shuffle = Bool(L[I], u"IsRandom", false);
    Random = Shuffle;
    L[I] = nullptr;
    if (!Shuffle || NoRandom) continue;
    size_t End = I + 1;
    while (End < L.size() && !IsIniObjectType(L[End], u"TMusicTrack")) ++End;
    std::vector<std::pair<int32_t, TIniList*>> Keyed;
    // Each entry gets a random key and the track is sorted by key. The stable sort keeps entries
    // with equal keys in their old order.
    for (size_t J = I + 1; J < End; ++J) Keyed.emplace_back(GetRandom(), L[J]);
    std::stable_sort(Keyed.begin(), Keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    for (size_t J = I + 1; J < End; ++J) L[J] = Keyed[J - I - 1].second;
  }
  // Drops doubled separators and one at the end, as empty tracks leave them: nil, nil, A, nil, B,
  // nil becomes nil, A, nil, B.
  std::vector<TIniList*> Packed;
  for (TIniList* E : L)
    if (E || Packed.empty() || Packed.back()) Packed.push_back(E);
  if (!Packed.empty() && !Packed.back()) Packed.pop_back();
  L.swap(Packed);

  // -1 is not linked, INT32_MAX is no cut.
  std::vector<int32_t> LinkTimes(L.size(), -1), EndTimes(L.size(), INT32_MAX);
  for (size_t I = 0; I < L.size();) {
    // A new track begins: the finished one is measured first, then the position returns to 0.
    if (I == 0 || !L[I]) {
      C.Position = 0;
      C.LongestTrack = std::max(C.LongestTrack, C.TrackEnd);
      C.TrackEnd = 0;
      if (!L[I]) {
        ++I;
        continue;
      }
    }
    size_t End = I;
    while (End < L.size() && L[End]) ++End;
    // Links are resolved for the whole track before any item is converted, because a linked item
    // limits the items ahead of it.
    for (size_t J = I; J < End; ++J) {
      LinkTimes[J] = LinkedStart(L[J]);
      if (LinkTimes[J] >= 0)
        for (size_t K = I; K < J; ++K) EndTimes[K] = std::min(EndTimes[K], LinkTimes[J]);
    }
    for (size_t J = I; J < End; ++J) {
      // Nil at a separator as well, so an item does not fade out into another track.
      TIniList* Next = J + 1 < L.size() ? L[J + 1] : nullptr;
      ConvertItem(L[J], Next, Next && LinkTimes[J + 1] >= 0, LinkTimes[J], EndTimes[J], C.TrackEnd == 0, C);
    }
    I = End;
  }
  // No separator follows the last track, so it is measured here.
  C.LongestTrack = std::max(C.LongestTrack, C.TrackEnd);
  C.Params->Duration = C.LongestTrack;
  // Has to come before GetParamStr, or the volume envelope would be missing from the text.
  if (VolumeOptions) VolumeOptions->Format(C.Params.Get());
  MusicText = C.Params->GetParamStr();
  MusicDuration = C.Params->Duration;
  Repeat = C.Repeat;
  MuteVolume = C.MuteVolume;
}

// Only the music mix is compared; repeat, mute volume and sound comment take no part. Without a
// project, links to slides do not shift items either.
bool IsEqualMusicOptions(TIniList* A, TIniList* B) {
  TRef<TMusicOptionsReader> RA = MakeRef<TMusicOptionsReader>(nullptr);
  TRef<TMusicOptionsReader> RB = MakeRef<TMusicOptionsReader>(nullptr);
  // Without the shuffle, or equal options of random tracks would compare
  // unequal by chance.
  RA->SetOptions(A, nullptr, true, nullptr);
  RB->SetOptions(B, nullptr, true, nullptr);
  return RA->MusicText == RB->MusicText;
}
