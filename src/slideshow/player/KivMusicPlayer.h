#pragma once
// The show's music in the preview, in step with the show's time. A worker
// thread with its own clock, which runs on the audio player's clock (or the
// millisecond tick without audio output); the engine reads it to know which
// frame to draw, sets it when the user seeks and moves a barrier it may not
// pass while slides still load. Inside, the music is a set of play items:
// sequences (play lists laid out on the time line) and comments (one sound
// per slide), each asking the loader thread for its channels up to 5 s
// ahead and starting and stopping them as the clock passes their times.
//
// Threads: the engine calls SetEnabled, SetTimeEx, GetCurTime, volumes;
// the player thread owns the play items; the loader owns audio channels.
// Playing and TimeBase change only under the lock. SetTimeEx waits until the
// player thread handled it, so it may only be called while that thread runs.

#include <cstdint>
#include <vector>

#include "base/Threads.h"
#include "slideshow/player/KivMusicSource.h"
#include "slideshow/player/KivThreads.h"
#include "slideshow/player/MusicLoader.h"

class TKivSource;
class TFileAccessor;
class TMusicPlayer;

inline constexpr double MusicNoTime = -2147483647.0;

class TTimeData : public TRefObject {
public:
  double Time = MusicNoTime;
  double Barrier = MusicNoTime;
};

class TPlayItem : public TRefObject {
public:
  // Joins the player's items with a new id.
  explicit TPlayItem(TKivMusicPlayer* Player);
  virtual void Stop(bool Final);
  virtual void AddChannel(TKivChannel* Channel) = 0;
  virtual void Synch(double Time, bool Playing) = 0;

  TKivMusicPlayer* Player;
  int32_t Id;
  bool Ready = false;
  bool Stopped = false;

protected:
  void Dispose() override;
};

class TPlaySequence : public TPlayItem {
public:
  TPlaySequence(TKivMusicPlayer* Player, TPlayList* List, bool SyncMode, bool Shuffle);
  void Stop(bool Final) override;
  void AddChannel(TKivChannel* Channel) override;
  void Synch(double Time, bool Playing) override;

  std::vector<TKivChannel*> Channels;  // one reference each
  TPlayList* PlayList;
  bool OwnsPlayList = false;
  int32_t NextItem = 0;
  bool Started = false;
  bool FreeRunning;
  double StartPersistTime = 0;
  double StartTime = 0;
  double Offset = 0;

protected:
  void Dispose() override;

private:
  void SynchExt(double Time) { SynchInt(Time - StartTime + Offset); }
  void SynchInt(double Own);
  void Preload(const TMusicItemInfo& Item, double Late);
  void StopChannels();
};

class TPlayComment : public TPlayItem {
public:
  TPlayComment(TKivMusicPlayer* Player, bool StopOnPause) : TPlayItem(Player), StopOnPause(StopOnPause) {}
  void Preload(const String& FileName, int32_t StartPos, double StartTime, double EndTime);
  void Stop(bool Final) override;
  void AddChannel(TKivChannel* Channel) override;
  void Synch(double Time, bool Playing) override;

  TKivChannel* Channel = nullptr;  // one reference
  bool StopOnPause;

protected:
  void Dispose() override;
};

class TKivMusicPlayer : public TKivThread {
public:
  // Takes Source over when OwnsSource.
  TKivMusicPlayer(TKivSource* Source, bool OwnsSource);

  // Starts the loader, then the player thread.
  bool Start() override;
  // Stops the loader, then the player; frees the play items and the audio
  // player.
  void Stop() override;

  void SetEnabled(bool Enable);
  void SetTimeEx(double Time, double Barrier);
  void SetTime(double Time) { SetTimeEx(Time, MusicNoTime); }
  void SetBarier(double Barrier) { SetTimeEx(MusicNoTime, Barrier); }
  double GetCurTime();
  float GetVolume();
  void SetVolume(float Volume);
  int32_t GetCurSlide();
  void SetSlideIndex(int32_t Index);
  void ReversTimeIndirect(double Delta);
  double GetDXTime();
  // The audio player's clock, or the tick without audio output.
  double GetPersistTime();

  // Used by the play items (player thread).
  int32_t GetID();
  void ReqChannel(TKivChannel* Channel);
  void ReleaseChannel(TKivChannel* Channel);
  int32_t FindMusicIndex(double Time);
  TSlideMusicInfo* GetSlideMusic(int32_t Index, double& Start);

  TKivSource* Source;
  bool OwnsSource;
  TFileAccessor* FileAccessor = nullptr;
  TKivMusicSource* MusicSource = nullptr;
  TMusicPlayer* AudioPlayer = nullptr;
  int32_t NextId = 0;
  TMusicLoader* Loader = nullptr;
  TChannelOperator* ChannelOperator = nullptr;
  std::vector<TPlayItem*> Items;
  TPlaySequence* CurSequence = nullptr;
  TPlayComment* CurComment = nullptr;
  int32_t CurIndex = 0;
  bool EnabledRequest = false;
  bool Playing = false;
  TSafeCriticalSection* Lock;
  double TimeBase = 0;
  double ScanHorizon = 0;
  std::atomic<bool> Ready{false};
  double ThreadBarrier = 2147483647.0;
  bool SyncMode = false;
  std::atomic<double> Barrier{MusicNoTime};

protected:
  void MainLoop() override;
  void DoPerformEvent(uint32_t EventID, TRefObject* Data, bool& Cancel) override;
  void Dispose() override;

private:
  void SetTimeInt(double Time, bool StopOthers);
  void SetEnabledInt(bool Enable);
  void ScanTimeInterval(double From, double To, bool Initial);
  void FreeItems();
};
