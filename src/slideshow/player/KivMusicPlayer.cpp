/*
 * Schedules a show's sound on a thread of its own and provides the clock that the show follows.
 * Each turn of the main loop handles queued requests, reads the show time, creates play items for
 * the next five seconds and lets the live items start or stop their channels. An item asks the
 * loader for a channel, the loader's answer comes back through the player's queue, and the item
 * with the same id marks it ready. Seeks and pauses from outside travel through that queue too,
 * while the clock values are shared under Lock. The loader must be started before the player's
 * thread.
 */
#include "slideshow/player/KivMusicPlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "files/Log.h"
#include "media/playback/MusicPlayer.h"
#include "media/playback/PlaybackClock.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/files/FileAccessor.h"

namespace {

constexpr double LookAhead = 5000;
constexpr uint32_t EventEnable = 10;
constexpr uint32_t EventDisable = 11;
constexpr uint32_t EventSetTime = 12;
// Bounds the walks in FindMusicIndex, which could otherwise run on without end over repeated
// slides that have no length.
constexpr int32_t MaxIndexSteps = 1000000;

int32_t RoundHalfEven(double V) { return int32_t(std::nearbyint(V)); }

}  // namespace

// ---- TPlayItem ------------------------------------------------------------------------

TPlayItem::TPlayItem(TKivMusicPlayer* APlayer) : Player(APlayer), Id(APlayer->GetID()) {
  Player->Items.push_back(this);
}

void TPlayItem::Stop(bool) { Stopped = true; }

// Taking the item out of Items is essential: FreeItems frees the last entry until the list is
// empty and would not end otherwise.
void TPlayItem::Dispose() {
  Stop(true);
  auto& L = Player->Items;
  auto It = std::find(L.begin(), L.end(), this);
  if (It != L.end()) L.erase(It);
  TRefObject::Dispose();
}

// ---- TPlaySequence --------------------------------------------------------------------

TPlaySequence::TPlaySequence(TKivMusicPlayer* APlayer, TPlayList* List, bool SyncMode, bool Shuffle)
    : TPlayItem(APlayer), PlayList(List), FreeRunning(!SyncMode) {
  if (Shuffle) {
    PlayList = new TPlayList(List->Repeat);
    PlayList->AssignRandom(List, List->Repeat ? 7 : 1);
    OwnsPlayList = true;
  }
  Ready = PlayList->Count == 0;
}

void TPlaySequence::Dispose() {
  Stop(true);
  if (Player->CurSequence == this) Player->CurSequence = nullptr;
  TPlayItem::Dispose();
  if (OwnsPlayList) TRefObject::Free(PlayList);
  PlayList = nullptr;
}

void TPlaySequence::StopChannels() {
  for (TKivChannel* C : Channels) {
    // A channel that is not playing may still be with the loader. With its id set to -1, no item
    // claims it when MusicEventLoaded arrives later.
    if (C->Playing)
      C->Stop();
    else
      C->Id = -1;
    Player->ReleaseChannel(C);
  }
  Channels.clear();
}

// A seek calls Stop(false), which a free-running sequence ignores so that its music plays on;
// Stop(true) ends both kinds.
void TPlaySequence::Stop(bool Final) {
  if (Stopped || (FreeRunning && !Final)) return;
  Stopped = true;
  Log->Str(u"Finally sequence stop ");
  StopChannels();
}

void TPlaySequence::AddChannel(TKivChannel* Channel) {
  Channel->Ready = true;
  Ready = std::all_of(Channels.begin(), Channels.end(), [](TKivChannel* C) { return C->Ready; });
}

// Late is how far the item has already run, and it shifts file position and start alike. An item
// at 10000 with duration 8000 and file offset 2000, met at 13000, has Late 3000: it reads from
// 5000, starts at 13000 and still ends at 18000.
void TPlaySequence::Preload(const TMusicItemInfo& Item, double Late) {
  if (Late > Item.Duration) return;
  auto* C = new TKivChannel(Player->ChannelOperator);
  C->Id = Id;
  C->FileName = Item.FileName;
  C->StartPos = int32_t(Item.FileOffset + Late);
  C->StartTime = Item.StartTime + Late;
  C->EndTime = Item.StartTime + Item.Duration;
  Channels.push_back(C);
  Ready = false;
  Log->Num(u"Preload ", C->StartTime);
  Player->ReqChannel(C);
}

void TPlaySequence::SynchInt(double Own) {
  int32_t Last;
  if (PlayList->Repeat) {
    if (PlayList->Count == 0) return;
    Last = INT_MAX;
  } else {
    if (Own >= PlayList->TotalTime) {
      Stop(true);
      return;
    }
    Last = PlayList->Count;
  }
  // NextItem keeps its place between calls, so an item is requested once. With items of 10000 ms
  // and Own = 12000, the first is over and is stepped past, the second is preloaded with Late
  // 2000, and the third, at 20000, is not before 17000 and waits.
  while (NextItem < Last) {
    const TMusicItemInfo Item = PlayList->GetItemRep(NextItem);
    if (Item.StartTime >= Own + LookAhead) break;
    if (Own < Item.StartTime + Item.Duration) Preload(Item, std::max(0.0, Own - Item.StartTime));
    ++NextItem;
  }
  if (!Started) return;
  for (size_t I = 0; I < Channels.size();) {
    TKivChannel* C = Channels[I];
    if (Own >= C->EndTime) {
      Channels.erase(Channels.begin() + std::ptrdiff_t(I));
      if (C->Playing)
        C->Stop();
      else
        C->Id = -1;
      Player->ReleaseChannel(C);
      continue;
    }
    if (C->Ready && !C->Playing && Own >= C->StartTime) {
      Log->Num(u"Start Channel: ", C->StartTime);
      C->Play();
    }
    ++I;
  }
}

// A synchronised sequence follows the show time and returns to the not started state on a pause. A
// free-running one, once started, counts from the clock reading taken at its start, so pauses and
// seeks do not move it. Before the start time only channels are requested.
void TPlaySequence::Synch(double Time, bool Playing) {
  if (Stopped) return;
  if (Started) {
    if (!Playing && !FreeRunning) {
      for (TKivChannel* C : Channels) C->Stop();
      Started = false;
    }
    if (Started) {
      if (FreeRunning)
        SynchInt(Player->GetPersistTime() - StartPersistTime + Offset);
      else
        SynchExt(Time);
    }
    return;
  }
  if (Time >= StartTime) {
    if (Playing) {
      if (FreeRunning) StartPersistTime = Player->GetPersistTime();
      Started = true;
      Log->Num(u"Sequence started at abs Time ", Time);
    }
    if (FreeRunning)
      SynchInt(Offset);
    else
      SynchExt(Time);
    if (Stopped) return;
    if (Playing || !FreeRunning) {
      if (Player->CurSequence != this) {
        // Stop(true) makes even a free-running sequence give way to its successor.
        if (Player->CurSequence) Player->CurSequence->Stop(true);
        Player->CurSequence = this;
      }
    }
    return;
  }
  SynchInt(Offset);
}

// ---- TPlayComment ---------------------------------------------------------------------

void TPlayComment::Preload(const String& FileName, int32_t StartPos, double StartTime, double EndTime) {
  Channel = new TKivChannel(Player->ChannelOperator);
  Channel->Id = Id;
  Channel->FileName = FileName;
  Channel->StartPos = StartPos;
  Channel->StartTime = StartTime;
  Channel->EndTime = EndTime;
  Log->Num(u"New Comment begin ", StartTime);
  Player->ReqChannel(Channel);
}

void TPlayComment::AddChannel(TKivChannel* C) {
  C->Ready = true;
  Ready = true;
}

void TPlayComment::Stop(bool) {
  Stopped = true;
  if (!Channel) return;
  if (Channel->Playing)
    Channel->Stop();
  else
    Channel->Id = -1;
  TKivChannel* C = Channel;
  Channel = nullptr;
  Player->ReleaseChannel(C);
}

void TPlayComment::Synch(double Time, bool Playing) {
  if (Stopped || !Ready || !Channel) return;
  if (Time >= Channel->EndTime - 10) {
    Stop(true);
  } else if (Channel->Playing) {
    if (!Playing && StopOnPause) Channel->Stop();
  } else if (Playing && Time >= Channel->StartTime) {
    Channel->Play();
    Player->CurComment = this;
  }
}

void TPlayComment::Dispose() {
  if (Player->CurComment == this) Player->CurComment = nullptr;
  TPlayItem::Dispose();
}

// ---- TKivMusicPlayer ------------------------------------------------------------------

TKivMusicPlayer::TKivMusicPlayer(TKivSource* ASource, bool AOwnsSource)
    : Source(ASource), OwnsSource(AOwnsSource), Lock(new TSafeCriticalSection()) {
  FileAccessor = Source->FileAccessor ? Source->FileAccessor->Duplicate() : nullptr;
  MusicSource = new TKivMusicSource(Source);
  SyncMode = MusicSource->SyncMode;
  InitMusicParams(FileAccessor, Source->Ini);
  if (MusicAlloc) {
    AudioPlayer = MusicAlloc();
    // A device that did not open is dropped; a null AudioPlayer then makes GetPersistTime use the
    // tick.
    if (AudioPlayer && !AudioPlayer->GetIsOpen()) {
      AudioPlayer->Free();
      AudioPlayer = nullptr;
    }
  }
  Loader = new TMusicLoader(FileAccessor, AudioPlayer, GetQueue());
  ChannelOperator = new TChannelOperator();
  CurSequence = new TPlaySequence(this, MusicSource->PlayList, SyncMode, false);
  CurSequence->StartTime = 0;
  // Must come last: the items it schedules need the music source, the loader and the channel
  // operator.
  SetTimeInt(0, false);
}

void TKivMusicPlayer::FreeItems() {
  while (!Items.empty()) Items.back()->Free();
}

void TKivMusicPlayer::Dispose() {
  try {
    Stop();
  } catch (...) {
  }
  TKivThread::Dispose();
  try {
    // Items go before the loader, because releasing their channels posts to the loader's queue.
    FreeItems();
  } catch (...) {
  }
  TRefObject::Free(Loader);
  Loader = nullptr;
  TRefObject::Free(MusicSource);
  MusicSource = nullptr;
  TRefObject::Free(FileAccessor);
  FileAccessor = nullptr;
  TRefObject::Free(ChannelOperator);
  ChannelOperator = nullptr;
  TRefObject::Free(Lock);
  Lock = nullptr;
  if (OwnsSource) TRefObject::Free(Source);
  Source = nullptr;
}

bool TKivMusicPlayer::Start() {
  Loader->StartLoad();
  return TKivThread::Start();
}

void TKivMusicPlayer::Stop() {
  if (Loader) Loader->StopLoad();
  TKivThread::Stop();
  FreeItems();
  if (AudioPlayer) {
    Sleep(15);
    AudioPlayer->Free();
    AudioPlayer = nullptr;
    Sleep(15);
  }
}

double TKivMusicPlayer::GetPersistTime() {
  std::lock_guard G(*Lock);
  return AudioPlayer ? AudioPlayer->GetTime() : double(PlaybackTick());
}

// TimeBase has two meanings: while playing it is the clock reading that belongs to show time 0,
// while paused it is the show time itself. Clock 50000 with base 48000 gives 2000. GetPersistTime
// takes Lock again here, so the lock must allow re-entry by its owner.
double TKivMusicPlayer::GetCurTime() {
  std::lock_guard G(*Lock);
  const double T = Playing ? GetPersistTime() - TimeBase : TimeBase;
  return std::min(T, ThreadBarrier);
}

float TKivMusicPlayer::GetVolume() { return AudioPlayer ? AudioPlayer->GetVolume() : 0.0f; }

void TKivMusicPlayer::SetVolume(float Volume) {
  if (AudioPlayer) AudioPlayer->SetVolume(Volume);
}

double TKivMusicPlayer::GetDXTime() { return AudioPlayer ? GetPersistTime() : 0.0; }

int32_t TKivMusicPlayer::GetCurSlide() { return FindMusicIndex(GetCurTime()); }

void TKivMusicPlayer::SetSlideIndex(int32_t Index) {
  double Start = 0;
  GetSlideMusic(Index, Start);
  SetTime(Start);
}

// Both branches turn the show time back by Delta, since a larger TimeBase means an earlier time
// while playing but a later one while paused.
void TKivMusicPlayer::ReversTimeIndirect(double Delta) {
  std::lock_guard G(*Lock);
  if (Playing)
    TimeBase += Delta;
  else
    TimeBase -= Delta;
}

void TKivMusicPlayer::SetEnabled(bool Enable) {
  if (Enable == EnabledRequest) return;
  EnabledRequest = Enable;
  GetQueue()->Post(Enable ? EventEnable : EventDisable, nullptr);
}

// A negative Time or ABarrier leaves that value as it is. A seek ends in the paused state, so
// EnabledRequest is reset as well; otherwise the next SetEnabled(true) could look like a repeat
// and be ignored.
void TKivMusicPlayer::SetTimeEx(double Time, double ABarrier) {
  if (Time >= 0) EnabledRequest = false;
  Ready = false;
  if (ABarrier >= 0) Barrier = ABarrier;
  auto Data = MakeRef<TTimeData>();
  Data->Time = Time;
  Data->Barrier = ABarrier;
  Log->Num(u"Set Time ", Time);
  GetQueue()->Send(EventSetTime, Data.Get());
}

int32_t TKivMusicPlayer::GetID() {
  const int32_t R = NextId;
  NextId = NextId == INT32_MAX ? 0 : NextId + 1;
  return R;
}

void TKivMusicPlayer::ReqChannel(TKivChannel* Channel) {
  Loader->GetQueue()->Post(MusicEventOpen, new TChannelContainer(Channel));
}

void TKivMusicPlayer::ReleaseChannel(TKivChannel* Channel) {
  // The container is made before the Free, so that it keeps the channel alive while the release
  // message waits.
  auto* Box = new TChannelContainer(Channel);
  Channel->Free();
  Loader->GetQueue()->Post(MusicEventRelease, Box);
}

// Walks from CurIndex to the slide with StartTime <= Time < EndTime, counting on through repeats.
// With slides of 4000 ms and CurIndex 2 (8000 to 12000), time 13000 gives 3 and 5000 gives 1. No
// slides, or a time before the first one, gives -1.
int32_t TKivMusicPlayer::FindMusicIndex(double Time) {
  int32_t I = std::max(CurIndex, 0);
  if (Source->SlidesCount <= 0) return -1;
  TSlideTimes T;
  Source->GetSlideTimesWithRep(I, T);
  if (Time < T.StartTime) {
    for (int32_t Step = 0; Step < MaxIndexSteps && T.StartTime > Time; ++Step) {
      if (--I < 0) return -1;
      Source->GetSlideTimesWithRep(I, T);
    }
    return I;
  }
  for (int32_t Step = 0; Step < MaxIndexSteps && Time >= T.EndTime; ++Step) {
    ++I;
    Source->GetSlideTimesWithRep(I, T);
  }
  return I;
}

// An index past the last slide means a later pass: with 10 slides, index 23 is slide 3 of pass 2,
// and two show lengths are added to its start.
TSlideMusicInfo* TKivMusicPlayer::GetSlideMusic(int32_t Index, double& Start) {
  Start = 0;
  const int32_t N = MusicSource->GetSlideCount();
  if (Index < 0 || N == 0) return nullptr;
  const int32_t Pass = Index >= N ? Index / N : 0;
  TSlideMusicInfo* R = MusicSource->GetSlideInfo(Index - Pass * N);
  Start = Pass * MusicSource->GetShowTime() + R->Times.StartTime;
  return R;
}

void TKivMusicPlayer::SetTimeInt(double Time, bool StopOthers) {
  {
    std::lock_guard G(*Lock);
    Playing = false;
    TimeBase = Time;
  }
  if (StopOthers) {
    const std::vector<TPlayItem*> Live = Items;
    for (TPlayItem* I : Live) I->Stop(false);
  }
  ScanHorizon = Time + LookAhead;
  ScanTimeInterval(Time, ScanHorizon, true);
}

// The same subtraction converts TimeBase both ways. Paused at 2000 with the clock at 50000, it
// becomes 48000; pausing again at clock 53000 gives 5000. The early return matters, because a
// second conversion would turn the value back into its other meaning.
void TKivMusicPlayer::SetEnabledInt(bool Enable) {
  std::lock_guard G(*Lock);
  if (Playing == Enable) return;
  TimeBase = GetPersistTime() - TimeBase;
  Playing = Enable;
}

void TKivMusicPlayer::ScanTimeInterval(double From, double To, bool Initial) {
  if (!MusicSource->Enabled) return;
  const double ShowTime = MusicSource->GetShowTime();
  if (SyncMode && MusicSource->PlayList->Count > 0 && ShowTime > 0) {
    // The first scan includes the pass that contains From, later ones only passes beginning after
    // it. With a show of 60000, a later scan from 58000 to 63000 gives First = 1 and Last = 1, the
    // pass at 60000.
    const int32_t First = int32_t(From / ShowTime) + (Initial ? 0 : 1);
    const int32_t Last = Source->RepMode == TRepMode::rm_Repeat ? int32_t(To / ShowTime) : 0;
    for (int32_t P = First; P <= Last; ++P) {
      auto* S = new TPlaySequence(this, MusicSource->PlayList, SyncMode, false);
      const double T = P * ShowTime;
      if (T <= From) {
        S->Offset = From - T;
        S->StartTime = From;
      } else {
        S->StartTime = T;
      }
    }
  }
  const int32_t N = MusicSource->GetSlideCount();
  if (N == 0) return;
  const int32_t J = FindMusicIndex(From);
  CurIndex = std::max(J, 0);
  // After a seek the search starts up to one whole pass back, to find sounds of earlier slides
  // that are still running at From.
  const int32_t First = Initial ? std::max(0, J - N) : J + 1;
  // A show that does not repeat has no next pass: the sound of its first
  // slides is never scheduled past its end (it would start there and play
  // until the show's stop reached the device, a burst of the clip's start).
  const int32_t Last = Source->RepMode == TRepMode::rm_Repeat ? FindMusicIndex(To) : std::min(FindMusicIndex(To), N - 1);
  for (int32_t K = std::max(First, 0); K <= Last; ++K) {
    double S = 0;
    TSlideMusicInfo* R = GetSlideMusic(K, S);
    if (!R || R->FileName.empty()) continue;
    double Late = 0;
    // A sound at 4000 lasting 9000, met at From = 10000, has Late 6000: it starts at 10000 and
    // still ends at 13000.
    if (From > S) {
      Late = From - S;
      S = From;
    }
    if (Late < R->Duration) {
      auto* C = new TPlayComment(this, true);
      C->Preload(R->FileName, RoundHalfEven(R->FileOffset + Late), S, S + R->Duration - Late);
    }
  }
}

void TKivMusicPlayer::DoPerformEvent(uint32_t EventID, TRefObject* Data, bool& Cancel) {
  Cancel = true;
  switch (EventID) {
    case MusicEventLoaded: {
      auto* Box = dynamic_cast<TChannelContainer*>(Data);
      if (!Box || !Box->Channel) return;
      Log->Str(u"Receive Channel: ");
      for (TPlayItem* I : Items)
        if (I->Id == Box->Channel->Id.load()) {
          I->AddChannel(Box->Channel);
          break;
        }
      return;
    }
    case EventEnable:
      SetEnabledInt(true);
      return;
    case EventDisable:
      SetEnabledInt(false);
      return;
    case EventSetTime: {
      auto* D = dynamic_cast<TTimeData*>(Data);
      if (!D) return;
      if (D->Barrier >= 0) {
        std::lock_guard G(*Lock);
        ThreadBarrier = D->Barrier;
      }
      if (D->Time >= 0) SetTimeInt(D->Time, true);
      return;
    }
    default:
      return;
  }
}

void TKivMusicPlayer::MainLoop() {
  GetQueue()->ProcessEvents();
  double T = GetCurTime();
  // Keeps the time 1 ms short of the barrier, so an item starting exactly there does not begin: a
  // barrier of 60000 allows 59999 at most.
  if (T >= ThreadBarrier - 1.0) T = ThreadBarrier - 1.0;
  if (Playing) {
    ScanTimeInterval(ScanHorizon, T + LookAhead, false);
    ScanHorizon = T + LookAhead;
  }
  // Stopping and freeing are separate passes over copies. One item's Synch may stop another, whose
  // pointer in Live must stay valid, and Free removes entries from Items.
  const std::vector<TPlayItem*> Live = Items;
  for (TPlayItem* I : Live)
    if (!I->Stopped) I->Synch(T, Playing);
  ChannelOperator->Process();
  const std::vector<TPlayItem*> After = Items;
  for (TPlayItem* I : After)
    if (I->Stopped) I->Free();
  // While paused, readiness waits until the items have their channels; with no items it is true at
  // once.
  Ready = Playing || std::all_of(Items.begin(), Items.end(), [](TPlayItem* I) { return I->Ready; });
  Sleep(5);
}
