#pragma once
// What the preview's music player plays for a show: one play list (the
// show's music as one mix description with its length), one record per slide
// with its sound comment (a second mix description, its length limited to
// the span it may play), and the flags that decide how music follows the
// show. Read once at creation; read-only afterwards, no audio touched.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/player/Forward.h"

class TKivSource;
class TRandomGenerator;

struct TMusicItemInfo {
  String FileName;        // a file or a mix description
  double StartTime = 0;   // ms on the list's own time line
  double FileOffset = 0;  // ms into the file
  double Duration = 0;    // ms
};

class TPlayList : public TRefObject {
public:
  explicit TPlayList(bool Repeat) : Repeat(Repeat) {}
  void Clear() { Count = 0; }
  int32_t AddItemInfo(const TMusicItemInfo& Info);
  // Appends end to end.
  void Add(const String& FileName, double Duration);
  void Assign(const TPlayList* Other);
  // Passes shuffled copies of Other end to end (below 1 counts as 1).
  void AssignRandom(const TPlayList* Other, int32_t Passes, TRandomGenerator* Generator = nullptr);
  // Item Index of the endlessly repeated list.
  TMusicItemInfo GetItemRep(int32_t Index) const;
  int32_t Capacity() const { return int32_t(Items.size()); }

  std::vector<TMusicItemInfo> Items;  // its size is the capacity
  int32_t Count = 0;
  double TotalTime = 0;
  bool Repeat;
};

class TSlideMusicInfo : public TRefObject {
public:
  TSlideTimes Times;
  int32_t NextSlide = 0;
  String FileName;  // the comment's mix text; empty without one
  double FileOffset = 0;
  double Duration = 0;
};

// When false the preview never shuffles the show's music tracks.
extern bool EnableRandomMusic;

class TKivMusicSource : public TRefObject {
public:
  // Reads everything at once. Source is borrowed and must outlive this.
  explicit TKivMusicSource(TKivSource* Source);

  int32_t GetSlideCount() const { return int32_t(Slides.size()); }
  TSlideMusicInfo* GetSlideInfo(int32_t Index) const { return Slides[size_t(Index)]; }
  double GetShowTime() const;
  // The older per-slide keys "Sound" and "SoundLength" instead of the music
  // reader when UseReader is false.
  void PreloadSlides(bool UseReader);
  // Appends the older show keys "opt_music<i>" with "opt_lengthlist<i>".
  void PreloadMusic();

  TKivSource* Source;
  TIniFile* Ini;
  std::vector<TSlideMusicInfo*> Slides;  // owned
  TPlayList* PlayList;                   // owned
  bool Enabled = false;
  bool SyncMode = false;
  bool RepeatMusic = false;
  bool LimitSoundToSlide = false;
  bool DisableRandom = false;

protected:
  void Dispose() override;
};
