#pragma once
// Show music test helpers: a music player whose channels only record what
// is done to them, on the playback test clock.

#include <mutex>
#include <string>
#include <vector>

#include "base/UTF8.h"
#include "media/playback/MusicPlayer.h"
#include "media/playback/PlaybackClock.h"

namespace show_music_test {

// What the channels were told, in order: "create <file> <pos>", "play
// <file>", "stop <file> <pos>"; files shortened to the first known name in
// them ("a.wav", "talk.wav"...) so mix descriptions read plainly.
struct TShowMusicLog {
  std::mutex M;
  std::vector<std::string> Lines;
  void Add(const std::string& S) {
    std::lock_guard G(M);
    Lines.push_back(S);
  }
  std::vector<std::string> Get() {
    std::lock_guard G(M);
    return Lines;
  }
  bool Has(const std::string& S) {
    for (const auto& L : Get())
      if (L == S) return true;
    return false;
  }
  int Count(const std::string& Prefix) {
    int N = 0;
    for (const auto& L : Get()) N += L.rfind(Prefix, 0) == 0;
    return N;
  }
};

inline TShowMusicLog& ShowLog() {
  static TShowMusicLog L;
  return L;
}

inline std::string ShortName(const String& Name) {
  const std::string S = StringToSysPath(Name);
  for (const char* K : {"talk.wav", "a.wav", "b.wav", "long.wav"})
    if (S.find(K) != std::string::npos) return K;
  return S;
}

inline std::atomic<uint32_t> ShowNow{0};

class TRecordingChannel : public TChannel {
public:
  TRecordingChannel(TMusicPlayer* Owner, const String& Name, int32_t Pos, int32_t Duration)
      : FOwner(Owner), FName(Name), FPos(Pos), FDuration(Duration) {
    ShowLog().Add("create " + ShortName(Name) + " " + std::to_string(Pos));
  }
  TMusicPlayer* GetOwner() override { return FOwner; }
  String GetFileName() override { return FName; }
  float GetVolume() override { return 1; }
  void SetVolume(float) override {}
  int32_t GetDuration() override { return FDuration; }
  int32_t GetPosition() override { return FPlaying ? FPos + int32_t(ShowNow - FStarted) : FPos; }
  void SetPosition(int32_t Ms) override { FPos = Ms; }
  bool Play(int32_t) override {
    if (FPlaying) return false;
    FPlaying = true;
    FStarted = ShowNow;
    ShowLog().Add("play " + ShortName(FName));
    return true;
  }
  bool Stop(int32_t) override {
    if (!FPlaying) return false;
    FPos = GetPosition();
    FPlaying = false;
    ShowLog().Add("stop " + ShortName(FName) + " " + std::to_string(FPos));
    return true;
  }
  bool IsPlayed() override { return FPlaying; }

private:
  TMusicPlayer* FOwner;
  String FName;
  int32_t FPos;
  int32_t FDuration;
  bool FPlaying = false;
  uint32_t FStarted = 0;
};

// Files named "talk.wav" last 3000 ms, "long.wav" 8000 ms, the rest 100 s.
class TRecordingMusicPlayer : public TMusicPlayer {
public:
  bool GetIsOpen() override { return true; }
  double GetTime() override { return double(ShowNow.load()); }
  TChannel* CreateChannel(const String& FileName, int32_t StartPos) override {
    const std::string N = ShortName(FileName);
    const int32_t D = N == "talk.wav" ? 3000 : N == "long.wav" ? 8000 : 100000;
    return new TRecordingChannel(this, FileName, StartPos, D);
  }
};

inline TMusicPlayer* AllocRecordingMusicPlayer() { return new TRecordingMusicPlayer(); }

}  // namespace show_music_test
