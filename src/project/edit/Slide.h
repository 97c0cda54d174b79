#pragma once
// One slide of an editable project: an option store over its [SlideN]
// section with its duration, its place in the list and its selection.
//
// Paths with an empty section reach the slide's own section. Besides the
// stored keys the store exchanges "Pers_EndAction" as the index of its
// stored name (CSlideEndActionVariants), "SlideID" with the picture's name
// standing in for an empty value, "bcolorStyle" stored as the style plus 1,
// and the computed section "virt": "duration" (the duration as the user
// sees it) and "audiofn" (the file of the slide's sound comment).
// Main thread only.

#include <cstdint>

#include "base/ByteString.h"
#include "base/Types.h"
#include "ini/options/OptionsStore.h"
#include "project/edit/Forward.h"

class TIniList;
class TIniObject;
class TTrackFileList;
struct TBaseSlideTimes;

// 0: a normal new slide; other values leave out the program's keyframe
// scaling setting while the defaults are written.
using TSlideCreateMode = int32_t;
inline constexpr TSlideCreateMode SlideCreateNormal = 0;

// The cached position of a slide not yet computed.
inline constexpr int32_t SlidePosNotComputed = int32_t(0x80000001u);

class TSlide : public TItemOptionsStore {
public:
  // A new owned empty section with the slide defaults. Project is not
  // stored: the slide belongs to a list once inserted.
  explicit TSlide(TKivProject* Project, TSlideCreateMode Mode = SlideCreateNormal);

  TSlides* Owner = nullptr;  // nil while in no list
  int32_t Time = 0;          // duration, ms; changed through SetTime (it keeps the position caches)
  int32_t FPosition = SlidePosNotComputed;
  int32_t Index = 0;
  bool Selected = false;
  int32_t CommentDuration = 0;  // of the sound comment last read through "virt"/"audiofn"
  // Recorded when a slide without a duration first gets one.
  int32_t FirstTime = 0;
  int32_t FirstFullTime = 0;
  int32_t FirstEffectTime = 0;
  int32_t WorkPos = -1;  // new start while points shift; -1: not moving
  bool UndoChanged = false;
  TByteString UndoID;

  TByteString GetDataInt(const String& Section, const String& Key) override;
  void SetDataInt(const String& Section, const String& Key, const TByteString& Value) override;

  TIniList* GetStore() const { return IniItem; }
  // Installs a section the slide does not own (an owned one is freed).
  void SetStore(TIniList* Store);

  bool GetKFSD();
  void SetKFSD(bool V);
  int32_t GetScaleMode();
  void SetScaleMode(int32_t V);
  String GetLinkedAudio();
  void SetLinkedAudio(const String& V);
  TByteString GetStyleOptions();
  void SetStyleOptions(const TByteString& V);
  int32_t GetFullTime();
  void SetFullTime(int32_t V);
  TBaseSlideTimes GetScaleTimes();
  void SetScaleTimes(const TBaseSlideTimes& V);
  // The raw "SlideID" key.
  String GetSlideName();
  void SetSlideName(const String& V);

  // The root object of the section, made when missing.
  TIniObject* NewObjects();
  // The slide's transition object, made when missing.
  TIniObject* Effects();
  TKivProject* GetProject() const;
  // The file of the slide's main object; empty without one.
  String GetPicture();
  // Removes the key of the path's third field (the whole text when it has
  // fewer than three).
  void DeleteIdent(const String& Path);
  // "N. " (Number + 1) for Number >= 0, then the name or the picture's
  // file name without folder and extension.
  String GetCaption(int32_t Number);

  // The start on the time line (cached while in a list).
  int32_t GetPosition();
  int32_t GetPositionFromTimes();
  void SetTime(int32_t Ms) { SetTimeEx(Ms); }
  void SetTimeEx(int32_t Ms);
  // TimeAndNextEffect when the program shows full durations, else Time.
  int32_t GetSlideDuration();
  // Sets the duration from the user's value (at least 1); true when it changed.
  bool SetSlideDuration(int32_t Ms);
  // The time of the transition into this slide; 0 without project.
  int32_t GetEffectTime();
  int32_t EffectDuration() { return GetEffectTime(); }
  // Time plus the next transition (with wrap); 0 without list.
  int32_t TimeAndNextEffect();
  // False above 100000 ms or when unchanged; else sets the transition time.
  bool SetSmartEffectDuration(int32_t Ms);
  bool SetEffectDuration(int32_t Ms, bool Notify);
  double GetEffectSmoothLine();
  bool GetQuickTransition();

  void SetSelected(bool Value);
  // Whether the file of that item contains the slide's linked-audio text.
  bool LinkedAudioFilter(TTrackFileList* Track, int32_t Item);
  int32_t GetTrackIndex() const { return Index; }

protected:
  void Dispose() override;

private:
  bool FOwnsStore = false;
};
