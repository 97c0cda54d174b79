/*
 * Turns the show's INI settings and slide times into play data for the music player. The
 * constructor works in a fixed order: play list, flags, slide records, then the decision whether
 * music still repeats. That order matters, as the slide walk reads LimitSoundToSlide and the
 * repeat decision needs the list's total length. Slide times are copied from the show source, so
 * they must be set before this object is created.
 */
#include "slideshow/player/KivMusicSource.h"

#include <cmath>

#include "base/StrUtils.h"
#include "ini/IniFile.h"
#include "media/soundtrack/MusicOptionsReader.h"
#include "media/soundtrack/SlideExtraMusic.h"
#include "project/model/MediaQueries.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/SlideRandom.h"

// Read once in the TKivMusicSource constructor, so a change affects only sources created later.
bool EnableRandomMusic = false;

namespace {

// Halves to even, as the comment limits are taken.
int32_t RoundEven(double V) { return int32_t(std::nearbyint(V)); }

}  // namespace

// ---- TPlayList ------------------------------------------------------------------------

int32_t TPlayList::AddItemInfo(const TMusicItemInfo& Info) {
  // Items.size() is the capacity and Count the used part, so entries from Count on are stale.
  // Capacity grows 1, 8, 16, 32.
  if (Count + 1 > Capacity()) {
    size_t Cap = Capacity() == 0 ? 1 : Capacity() == 1 ? 8 : size_t(Capacity()) * 2;
    while (Cap < size_t(Count) + 1) Cap *= 2;
    Items.resize(Cap);
  }
  const int32_t I = Count++;
  Items[size_t(I)] = Info;
  // The maximum is taken because items may overlap or arrive out of order; the total is the latest
  // end, not the sum of durations.
  TotalTime = std::max(TotalTime, Info.StartTime + Info.Duration);
  return I;
}

void TPlayList::Add(const String& FileName, double Duration) {
  TMusicItemInfo Info;
  Info.FileName = FileName;
  Info.StartTime = TotalTime;
  Info.Duration = Duration;
  AddItemInfo(Info);
}

// Start times are copied as they stand and Repeat is left alone. Other must be a different list,
// since Clear would empty it before the copy.
void TPlayList::Assign(const TPlayList* Other) {
  Clear();
  for (int32_t I = 0; I < Other->Count; ++I) AddItemInfo(Other->Items[size_t(I)]);
}

void TPlayList::AssignRandom(const TPlayList* Other, int32_t Passes, TRandomGenerator* Generator) {
  Clear();
  if (Passes < 1) Passes = 1;
  std::vector<TSlidePair> Order(size_t(Other->Count));
  for (int32_t I = 0; I < Other->Count; ++I) Order[size_t(I)].Index = I;
  for (int32_t P = 0; P < Passes; ++P) {
    if (!Order.empty()) RandomizePairsList(Order.data(), int32_t(Order.size()), Generator);
    // Order is not reset between passes, so each pass shuffles the previous result. Only name and
    // duration are taken over; Add lays out new start times.
    for (const TSlidePair& S : Order) {
      const TMusicItemInfo& It = Other->Items[size_t(S.Index)];
      Add(It.FileName, It.Duration);
    }
  }
}

TMusicItemInfo TPlayList::GetItemRep(int32_t Index) const {
  if (Count == 0 || Index < 0) return {};
  // With 3 items and a TotalTime of 60000, index 7 is item 1 in pass 2, so its start moves by
  // 120000. An empty list or negative index gives a blank item of zero duration.
  const int32_t Pass = Index >= Count ? Index / Count : 0;
  TMusicItemInfo R = Items[size_t(Index % Count)];
  if (Pass > 0) R.StartTime += Pass * TotalTime;
  return R;
}

// ---- TKivMusicSource ------------------------------------------------------------------

TKivMusicSource::TKivMusicSource(TKivSource* ASource)
    : Source(ASource), Ini(ASource->Ini), PlayList(new TPlayList(false)) {
  TIniObject* Music = Ini ? FindMusicObject(Ini->FindSection(u"Main")) : nullptr;
  // A disabled source keeps an empty play list and no slide records, so GetSlideCount is 0.
  if (Music && Music->GetBool(u"music_disable", false)) {
    Enabled = false;
    return;
  }
  Enabled = true;
  DisableRandom = EnableRandomMusic ? Ini->ReadBool(u"main", u"opt_disablemusicrandom", false) : true;
  {
    TRef<TMusicOptionsReader> R = MakeRef<TMusicOptionsReader>(Ini);
    R->SetOptions(Music, nullptr, DisableRandom, nullptr);
    if (R->MusicDuration > 0) PlayList->Add(R->MusicText, R->MusicDuration);
    RepeatMusic = R->Repeat;
    PlayList->Repeat = RepeatMusic;
  }
  SyncMode = Ini->ReadBool(u"main", u"opt_syncmode", false);
  LimitSoundToSlide = !Ini->ReadBool(u"main", u"opt_fullyplaysound", false);
  PreloadSlides(true);
  // In synchronised mode the music starts again with every pass: music that
  // ends within 200 ms of the show's end is not repeated.
  if (SyncMode && RepeatMusic && PlayList->TotalTime + 200 > GetShowTime()) {
    RepeatMusic = false;
    PlayList->Repeat = false;
  }
}

void TKivMusicSource::Dispose() {
  for (TSlideMusicInfo* S : Slides) S->Free();
  Slides.clear();
  TRefObject::Free(PlayList);
  PlayList = nullptr;
  TRefObject::Dispose();
}

double TKivMusicSource::GetShowTime() const {
  return Source->SlidesCount > 0 ? Source->Slides[size_t(Source->SlidesCount - 1)].Times.EndTime : 0;
}

void TKivMusicSource::PreloadSlides(bool UseReader) {
  const int32_t N = Source->SlidesCount;
  TRef<TMusicOptionsReader> Reader = MakeRef<TMusicOptionsReader>(nullptr);
  for (int32_t I = 1; I <= N; ++I) {
    auto* Info = new TSlideMusicInfo();
    // The record is stored before any early continue, so slides without sound keep their place and
    // the index matches the slide number.
    Slides.push_back(Info);
    Info->Times = Source->Slides[size_t(I - 1)].Times;
    Info->NextSlide = I < N ? I : 0;
    TIniSection* Section = GetSlideSection(Ini, I - 1);
    if (!UseReader) {
      String Sound = TIniList::GetString(Section, u"Sound", String());
      if (Sound == u"@") Sound.clear();
      double Len = StrToIntDef(TIniList::GetString(Section, u"SoundLength", u"-1"), -1);
      // A 9000 ms sound on a slide running from 4000 to 10000 is cut to 6000. A missing or
      // unreadable length stays -1 and leaves the record silent.
      if (LimitSoundToSlide) Len = std::min(Len, Info->Times.EndTime - Info->Times.StartTime);
      if (!Sound.empty() && Len > 0) {
        Info->FileName = Sound;
        Info->Duration = Len;
      }
      continue;
    }
    TIniObject* Music = FindMusicObject(Section);
    TExtraMusicItems Extra;
    if (Section) Slide2ExtraMusic_(Extra, Ini, Source->EffectManager, Section, 0, I);
    if (!Music && Extra.empty()) continue;
    TSlideTimes Window = Info->Times;
    if (!LimitSoundToSlide) {
      Window = Source->Slides[size_t(N - 1)].Times;
      for (int32_t K = I + 1; K <= N; ++K) {
        TIniObject* M = FindMusicObject(GetSlideSection(Ini, K - 1));
        TIniObject* Comment = M ? M->FindObjectByType(u"TSoundComment") : nullptr;
        if (Comment && !Comment->GetString(u"FileName", String()).empty()) {
          // K counts from 1, so K - 2 is the slide just before the next comment. If slide 2 has a
          // sound and slide 5 the next one, the window ends with slide 4; without a later comment
          // it ends with the show.
          Window = Source->Slides[size_t(K - 2)].Times;
          break;
        }
      }
    }
    // One reader serves all slides, so the limit is set for this slide before SetOptions computes
    // the comment.
    Reader->CommentLimit = RoundEven(Window.EndTime - Info->Times.StartTime);
    Reader->SetOptions(Music, &Extra, false, nullptr);
    if (Reader->CommentDuration > 0) {
      Info->FileName = Reader->CommentText;
      Info->FileOffset = 0;
      Info->Duration = Reader->CommentDuration;
    }
  }
}

void TKivMusicSource::PreloadMusic() {
  const int32_t N = Ini->ReadInteger(u"main", u"opt_music_count", 0);
  for (int32_t I = 1; I <= N; ++I)
    PlayList->Add(Ini->ReadString(u"main", u"opt_music" + IntToStr(I), String()),
                  Ini->ReadInteger(u"main", u"opt_lengthlist" + IntToStr(I), 0));
}
