#pragma once
// Turns a project's music tree (tracks of music items with cross-fades,
// pauses, fades, volumes and slide links; track options; a sound comment)
// into mix descriptions: one for the music, with the tracks side by side from
// 0, and one for the sound comment together with extra items the caller
// supplies (the sounds of one slide).
//
// Times are whole milliseconds; volumes per mille unless said otherwise.
// A reader belongs to one thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "project/format/GUIDStore.h"

class TRandomGenerator;

class TCompositeParams;
class TCompositeItem;

// One sound placed by the caller into the comment mix.
struct TExtraMusicItem {
  String FileName;
  int32_t TimeLine = 0;
  int32_t BeginTime = 0;
  int32_t Duration = 0;
  float Volume = 1.0f;  // gain fraction
  bool Reverse = false;
};
using TExtraMusicItems = std::vector<TExtraMusicItem>;

// Put in front of an extra item's file name that is read straight from disk,
// not through the show's file accessor ("LoadFromDisk:").
extern String DirectLoadPrefix;

// Samples gain callbacks into a main-volume envelope of a mix.
class TMusicVolumeOptions : public TRefObject {
public:
  // Time in ms (of the interval) and the data given to AddInterval; a gain.
  using TVolumeProc = std::function<double(double Time, TRefObject* Data)>;
  // Records Proc over [Start - Offset, End - Offset]. Data is borrowed.
  void AddInterval(const TVolumeProc& Proc, int32_t Start, int32_t End, int32_t Offset, TRefObject* Data);
  // One main-volume envelope with a point every 100 ms of every interval
  // (while below its end - 1) and one at its end.
  void Format(TCompositeParams* Params) const;

private:
  struct TInterval {
    TVolumeProc Proc;
    int32_t Start, End;
    TRefObject* Data;
  };
  std::vector<TInterval> FIntervals;
};

// The seed of the random music order; the clock by default. Tests replace it.
extern uint32_t (*MusicShuffleSeed)();

class TMusicOptionsReader : public TRefObject {
public:
  // Reads the slide starts and the slides' "LinkedAudio" GUIDs from Ini
  // (nil: no slides, no links).
  explicit TMusicOptionsReader(TIniFile* Ini);

  // Converts Music (a "Music" object or any object holding the tree; nil for
  // the comment mix of the extra items alone). NoRandom keeps random tracks
  // in their order. The result fields below are set.
  void SetOptions(TIniList* Music, const TExtraMusicItems* Extra, bool NoRandom, TMusicVolumeOptions* VolumeOptions);
  // The next random key (1 .. 16776960); the same sequence after every
  // SetOptions of this reader.
  int32_t GetRandom();

  String MusicText;
  int32_t MusicDuration = 0;
  // The music items' file names in the order they were processed.
  std::vector<String> FileList;
  bool Repeat = false;
  int32_t MuteVolume = 100;
  bool Random = false;
  String CommentText;
  int32_t CommentDuration = 0;
  // The longest comment, 0 = no limit.
  int32_t CommentLimit = 0;

private:
  struct TConvert;
  void Gather(TIniList* Object, TConvert& C, const TExtraMusicItems* Extra, bool& CommentSeen);
  void LoadComment(TIniList* Comment, const TExtraMusicItems* Extra);
  int32_t LinkedStart(TIniList* Item) const;
  void ConvertItem(TIniList* Item, TIniList* Next, bool NextLinked, int32_t LinkTime, int32_t EndTime, bool First,
                   TConvert& C);

  int32_t FRandomIndex = 0;
  int32_t FRandomKeys[256] = {};
  TRef<TRandomGenerator> FRandom;
  std::vector<int32_t> FSlideStarts;
  int32_t FSlideCount = 0;
  TGUIDStore FGUIDs;
};

// True when both music objects convert to the same music text (random
// tracks compared in their stored order).
bool IsEqualMusicOptions(TIniList* A, TIniList* B);
