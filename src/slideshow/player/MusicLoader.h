#pragma once
// The music player never opens audio itself: it describes each piece of
// sound it will need a few seconds ahead as a `TKivChannel` and hands it to
// the loader thread, which opens the audio channel through the preview audio
// player, trims the channel's end to the file's real length and hands it
// back. Audio channels are created and freed on the loader thread only; the
// last reference to a channel is dropped there (event 3).
//
// Events (the object is always a TChannelContainer): 1 player -> loader,
// open; 2 loader -> player, loaded (or failed); 3 player -> loader, release.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "ini/Forward.h"
#include "slideshow/player/KivThreads.h"

class TChannel;
class TMusicPlayer;
class TFileAccessor;

inline constexpr uint32_t MusicEventOpen = 1;
inline constexpr uint32_t MusicEventLoaded = 2;
inline constexpr uint32_t MusicEventRelease = 3;

class TKivChannel : public TRefObject {
public:
  explicit TKivChannel(TChannelOperator* Operator) : Operator(Operator) {}
  // Ready and not playing: queued in the operator to start this cycle.
  void Play();
  // Playing: taken out of the operator, or the audio channel stopped.
  void Stop();

  TChannelOperator* Operator;
  TChannel* AudioChannel = nullptr;  // owned
  bool AudioStopped = false;
  std::atomic<int32_t> Id{0};  // -1 cancels the request
  bool Ready = false;
  bool Playing = false;
  String FileName;
  int32_t StartPos = 0;
  double StartTime = 0;
  double EndTime = 0;

protected:
  void Dispose() override;
};

// The channels asked to play since the last Process, in order.
class TChannelOperator : public TRefObject {
public:
  // Starts every queued channel that has audio; clears the list.
  void Process();
  void Add(TKivChannel* C) { Items.push_back(C); }
  bool Remove(TKivChannel* C);
  std::vector<TKivChannel*> Items;  // not owned
};

class TChannelContainer : public TRefObject {
public:
  // Adds a reference to Channel.
  explicit TChannelContainer(TKivChannel* Channel);
  TKivChannel* Channel;

protected:
  void Dispose() override;
};

class TMusicLoader : public TKivThread {
public:
  // The audio player (may be nil) reads its files through the accessor.
  TMusicLoader(TFileAccessor* FileAccessor, TMusicPlayer* AudioPlayer, TThreadEventList* ReplyList);
  bool StartLoad() { return Start(); }
  void StopLoad() { Stop(); }
  // The file accessor's stream of a name; "LoadFromDisk:" names are read
  // straight from disk. A new reference or nil.
  TStream* DoGetStream(TRefObject* Sender, const String& FileName);
  void ReturnChannel(TKivChannel* Channel);

protected:
  void MainLoop() override;
  void DoPerformEvent(uint32_t EventID, TRefObject* Data, bool& Cancel) override;

private:
  TFileAccessor* FFileAccessor;
  TMusicPlayer* FAudioPlayer;
  TThreadEventList* FReplyList;
};

// Called before the player creates the audio player; nothing to prepare.
void InitMusicParams(TFileAccessor* FileAccessor, TIniFile* Ini);
