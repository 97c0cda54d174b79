/*
 * Turns a slide object's clip description into a playable frame source, and answers the clip's
 * timing and naming questions from the same description. Every public call resolves the object
 * again, so an edit to its ClipGUID or to the shared clip is seen at the next call. No state is
 * held here: the source and the speed map live in variables of the caller, passed by reference.
 */
#include "media/sources/KivVideoSource.h"

#include <algorithm>
#include <string>
#include <utility>

#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"
#include "media/sources/ReverseSource.h"
#include "media/sources/SpeedHelper.h"
#include "media/sources/SpeedVideoSource.h"
#include "project/model/MediaQueries.h"
#include "slideshow/files/FileAccessor.h"

namespace {

// A nil list is passed on as a missing item, so these three readers need no check by the caller
// and fall back to their defaults.
bool Flag(TIniList* D, const char16_t* Key) { return TIniItem::ToBool(D ? D->Find(Key) : nullptr, false); }
int32_t Int(TIniList* D, const char16_t* Key, int32_t Default) {
  return TIniItem::ToInt(D ? D->Find(Key) : nullptr, Default);
}
double Float(TIniList* D, const char16_t* Key) { return TIniItem::ToFloat(D ? D->Find(Key) : nullptr, 0); }

// The opened and wrapped source of description D (a new reference), or nil.
TFrameSource* OpenClip(TFileAccessor* Accessor, TIniList* D, const TVideoExtParams& Options) {
  String Name = TIniList::GetString(D, u"FileName", String());
  if (!Accessor) Accessor = RealFileAccessor;
  if (!Accessor || Name.empty()) return nullptr;
  Accessor->FindDirectFile(Name);
  TStream* Stream = Flag(D, u"LoadFromDisk") ? Accessor->GetStreamDirect(Name) : Accessor->GetStream(Name);
  if (!Stream) return nullptr;
  TFrameSource* Src = OpenVideoEx(Stream, true, Name, Options);
  if (!Src) return nullptr;
  // The speed wrapper is tested first and returns, so a description with both flags set is not
  // given the reverse wrapper here.
  if (Flag(D, u"UseSpeeds")) {
    auto* Sped = new TSpeedVideoSource(Src);
    Sped->SetIni(D);
    return Sped;
  }
  if (Flag(D, u"Reverse")) {
    auto* Reversed = new TReverseSource(Src);
    const double Start = Float(D, u"StartVideoTime");
    // SetTrim takes an end, not a length: a start of 2000 and a duration of 3000 give 2000 to
    // 5000, and playing time 2000 then shows source time 5000.
    Reversed->SetTrim(Start, Start + Float(D, u"Duration"));
    return Reversed;
  }
  return Src;
}

// The speed map of the resolved description, made or reloaded.
TSpeedHelper* SpeedOf(TSpeedHelper*& Speed, TIniList* Obj, TIniList* Tracks) {
  // Reloaded even for an unchanged curve, because the helper holds a plain pointer to the list and
  // reads the start, duration and multiplier from it on demand.
  TIniList* D = ResolveKivVideoClip(Obj, Tracks);
  if (!Speed)
    Speed = new TSpeedHelper(D);
  else
    Speed->Load(D);
  return Speed;
}

}  // namespace

TIniList* ResolveKivVideoClip(TIniList* Obj, TIniList* Tracks) {
  const String GUID = TIniList::GetString(Obj, u"ClipGUID", String());
  if (!GUID.empty())
    if (TIniObject* Clip = FindVideoClipByGUID(Tracks, GUID)) return Clip;
  return Obj;
}

bool GetKivObjectVideoSource(TFrameSource*& Source, TFileAccessor* Accessor, TIniList* Obj, TIniList* Tracks,
                             bool UseHWDecoder, bool UseThreads) {
  TIniList* D = ResolveKivVideoClip(Obj, Tracks);
  const bool UseSpeeds = Flag(D, u"UseSpeeds");
  auto* Sped = dynamic_cast<TSpeedVideoSource*>(Source);
  // Holds for a speed source with the flag on and for another source with it off. The latter is
  // left untouched, so new open options take effect only once the caller passes a nil Source.
  if (Source && UseSpeeds == (Sped != nullptr)) {
    // Only the curve may have changed.
    if (Sped) return Sped->SetIni(D);
    return false;
  }
  // The caller's variable is nil before the new file is opened, so a failed open leaves nil there
  // and no dangling reference.
  TRefObject::Free(std::exchange(Source, nullptr));
  TVideoExtParams Options = DefVideoExtParams;
  Options.UseHWDecoder = UseHWDecoder;
  Options.UseThreads = UseThreads;
  Options.Stabilize = Flag(D, u"DoStabilize");
  Options.StabilizeStrength = Int(D, u"StabilizeStrength", 10);
  Options.Denoise = Flag(D, u"DoDenoise");
  Options.DenoiseStrength = Int(D, u"DenoiseStrength", 0);
  Options.Zoom = Int(D, u"FFZoom", 0);
  Source = OpenClip(Accessor, D, Options);
  return true;
}

double GetKivObjectVideoSourceStartTime(TSpeedHelper*& Speed, TIniList* Obj, TIniList* Tracks) {
  return SpeedOf(Speed, Obj, Tracks)->GetStartVideoTime();
}

double GetKivObjectVideoSourceDuration(TSpeedHelper*& Speed, TIniList* Obj, TIniList* Tracks) {
  return SpeedOf(Speed, Obj, Tracks)->GetDuration();
}

double GetKivObjectVideoSourceFPS(TSpeedHelper*& Speed, TIniList* Obj, TIniList* Tracks) {
  return SpeedOf(Speed, Obj, Tracks)->GetFPSMult();
}

double GetKivObjectVideoSourceOffset(TSpeedHelper*& Speed, TIniList* Obj, TIniList* Tracks) {
  return SpeedOf(Speed, Obj, Tracks)->GetStartKivTime();
}

String GetKivVideoID(TIniList* Obj, TIniList* Tracks) {
  String Name = TIniList::GetString(ResolveKivVideoClip(Obj, Tracks), u"FileName", String());
  // For example "a/b.gif" becomes "fig.b/a". Objects that share a clip get the same identity,
  // since the name comes from the resolved description.
  std::reverse(Name.begin(), Name.end());
  return Name;
}

String GetKivVideoCaption(TIniList* Obj, TIniList* Tracks, bool FullName) {
  const String Name = TIniList::GetString(ResolveKivVideoClip(Obj, Tracks), u"FileName", String());
  if (FullName) return Name;
  const String Bare = ChangeFileExt(ExtractFileName(Name), String());
  String Caption = Bare;
  for (int32_t N = 2; FindVideoClipByName(Tracks, Caption); ++N) {
    const std::string Digits = std::to_string(N);
    // Built from Bare each time, so a taken "trip" leads to "trip (2)" and then "trip (3)",
    // without suffixes piling up. Digits are ASCII, so widening them one by one is exact.
    Caption = Bare + u" (" + String(Digits.begin(), Digits.end()) + u")";
  }
  return Caption;
}
