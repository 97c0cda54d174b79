#pragma once
// Lists a show's sound as tracks on the show's time line: the project's
// music laid out from the first slide to the end of the show (repeated when
// the music repeats, the last copy cut at the end), and the sounds of each
// slide (sound comment, audio objects, the sound of video clips) from the
// slide's start. A track's file name is a mix description.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TKIVEffectManager;

enum TKivAudioTrackType : uint8_t { patMusic, patSound };

// Tells the user (UserNotice: the log, and the console of a command-line
// encode) that a sound file of the project is missing or cannot be played,
// once per file: the output's soundtrack is silent where it would play.
void NoticeSoundFileLost(const String& FileName);
// The same for every music file of Ini that is missing or cannot be played:
// for a show whose only music is lost, which then has no soundtrack to
// build (where the files would be met).
void NoticeLostMusicFiles(TIniFile* Ini);

struct TKivAudioTrack {
  String FileName;  // a file or a mix description
  int32_t TimeLine = 0;  // ms in the show
  int32_t Duration = 0;
  TKivAudioTrackType TrackType = patMusic;
};

struct TCustomPlayList {
  std::vector<TKivAudioTrack> Entries;
  bool Repeat = false;
};

class TKivAudioParser : public TRefObject {
public:
  // Stores the project (borrowed) and the effect manager (borrowed, may be
  // nil) and reads the slide count and the show length.
  void Init(TIniFile* Ini, TKIVEffectManager* EffectManager);
  // "Times" "opt_slidescount".
  int32_t GetSlidesCount() const;
  // Builds the tracks once after Init; a non-nil Ini replaces the stored one.
  void GetMusicList(TIniFile* Ini);

  void Clear() { FTracks.clear(); }
  int32_t Count() const { return int32_t(FTracks.size()); }
  const TKivAudioTrack& GetItem(int32_t I) const { return FTracks[size_t(I)]; }
  void Add(const String& FileName, int32_t TimeLine, int32_t Duration, TKivAudioTrackType Type);

  // Names every music file that is missing or cannot be played (MIDI) in
  // the log; true when all are fine. The rest of the sound stays.
  bool CheckMusicFilesExists();
  // The file exists and is not MIDI (".mid", ".rmi", ".kar").
  static bool CheckForMusicExist(const String& FileName);
  void GetMainPlaylist(TCustomPlayList& PlayList);
  void InitSyncedMusic(const TCustomPlayList& PlayList);
  // The sounds of every slide as comment mixes.
  void AddSlideSounds();
  // The music duration of the project's music object (0 without one).
  static int32_t GetMainMusicDuration(TIniFile* Ini);

  int32_t GetShowLength() const { return FShowLength; }
  bool IsMissing() const { return FMissing; }
  bool FullyPlaySound() const { return FFullyPlaySound; }

private:
  std::vector<TKivAudioTrack> FTracks;
  int32_t FShowLength = 0;
  TIniFile* FIni = nullptr;
  TKIVEffectManager* FEffectManager = nullptr;
  int32_t FSlideCount = 0;
  bool FFullyPlaySound = false;
  bool FMissing = false;
  bool FNeedParse = false;
};
