#pragma once
// The project builder: turns source videos and an output preset into a
// slideshow project held in memory. Every source becomes a slide copied from
// the preset's first template slide; the source goes into the slide's main
// video objects, the preset's keys write the chosen property values, its
// synchronisation items copy fields between objects, every slide gets the
// transition "quick" and a show time from its main video object, and [Main]
// comes from the template with the output size and a suggested output name.

#include <cstdint>

#include "app/core/ReasonText.h"
#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TStringList;
class TKIVVideoPreset;
struct TVideoParams;

// A source that yields neither a picture size nor a duration (missing,
// unreadable, not a video): building a project of it would hand the encoder
// a 1 ms, 0 x 0 show. Its reason names the source (see SourceRefusal).
class EVideoSourceError : public EReasonError {
public:
  using EReasonError::EReasonError;
};

inline constexpr const char16_t* CJX_SYNCID_VIDEOTRACK = u"VideoParams";
inline constexpr const char16_t* CJX_SYNCID_COLORCORRECTION = u"ColorCorrection";

// The probe the builder asks for a source's picture size, rotation and
// duration: the media layer's GetVideoFileParams unless a caller installs
// another (tests probe through the FFmpeg decoder directly).
extern TVideoParams (*ProbeVideoFile)(const String& FileName);

// Why a source cannot be converted: "is a folder", "does not exist", "the
// file has no picture" (it holds only sound) or "the video file cannot be
// read"; empty when its probe finds a picture. SourceRefusalReason says it
// also in the program's language.
String SourceRefusal(const String& FileName);
TReasonText SourceRefusalReason(const String& FileName);

// True when it changed Dst.
using TSyncFunction = bool (*)(TIniList* Dst, TIniList* Src);

class TVideoConvertBuilder : public TRefObject {
public:
  // Copies the strings and their objects; an entry's object, when it is a
  // preset, is that source's own preset (not owned).
  explicit TVideoConvertBuilder(TStringList* AFiles);

  TStringList* Files = nullptr;  // owned

  // A new project (owned by the caller) of sources StartIndex ..
  // StartIndex + Count - 1, clipped; nil when there are no sources. Preset
  // applies to sources without their own. Raises EVideoSourceError
  // ("<file>: <SourceRefusal>") for a source that cannot be probed.
  TIniFile* GetKivIni(TKIVVideoPreset* Preset, int32_t StartIndex, int32_t Count);
  // The show time of a filled slide in ms, at least 1: of the source's
  // pictures, or of Length ms of it.
  static int32_t GetVideoTime(const TVideoParams& Params, TIniList* Slide);
  static int32_t GetVideoTime(int32_t Length, TIniList* Slide);
  // How long a source plays in ms: its pictures, or its sound when that runs
  // on past the last picture (not for a source cut short), within the bounds
  // SoundPastPictures sets.
  static int32_t SourceLength(const String& FileName, const TVideoParams& Params);

protected:
  void Dispose() override;
};

// The last picture is held while the sound runs on past it, counted from
// the sound's first sample: a sound that starts more than MaxSoundGapMs after
// the last picture is left out, and the hold ends MaxSoundHoldMs after it.
inline constexpr double MaxSoundGapMs = 60 * 1000.0;
inline constexpr double MaxSoundHoldMs = 60 * 60 * 1000.0;
// Sound that ends at most this much after the last picture is the sound
// coding's padding (AAC's first and last frames in Matroska or MPEG-TS, up
// to 2048 samples: 46 ms at 44.1 kHz) and ends with the pictures; more is
// sound, and the last picture is held under it (a variable-rate clip's last
// picture 67 ms before its sound ends).
inline constexpr double SoundPaddingMs = 50.0;
struct TSoundPastPictures {
  int32_t Length = 0;  // ms the source plays
  TReasonText Note;    // what of the sound was left out, or empty
};
// Pictures: the pictures' length in ms; Heard: the sound's end in ms (its
// first sample at LeadMs); the length the source plays and what is cut.
TSoundPastPictures SoundPastPictures(int32_t Pictures, double Heard, double LeadMs);
// The note of SoundPastPictures for the source FileName, or empty.
TReasonText SoundCutNote(const String& FileName);

// Puts FileName into every main video object in List and below it (an image
// becomes a video first); with Duration > 0 also their "Duration".
void ReplaceMainVideo(TIniList* List, const String& FileName, int32_t Duration);

// Registers or replaces the function of Name (case counts); false only when
// registering raised.
bool RegisterSyncFunction(const String& Name, TSyncFunction Func);
TSyncFunction FindSyncFunction(const String& Name);
// Registers "VideoParams" and "ColorCorrection". Called once at start-up.
void InstallSyncFunctions();

// Copies the "Filter" blocks of Src, each under a new "id", to the front of
// Dst in their order.
bool SyncColorCorrection(TIniList* Dst, TIniList* Src);
