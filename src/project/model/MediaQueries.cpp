/*
 * Answers questions about a project's INI tree and makes small repairs in it, working directly on
 * the tree passed in. Object searches either step through direct children of one type with
 * FindIniObjectByType, each hit being the start for the next, or descend whole subtrees with
 * WalkIniObjects, whose callback ends the walk by returning true. Callbacks that must reach every
 * object therefore return false. Slide objects are tied to clip records by comparing "ClipGUID"
 * values, and the sound checks read playback settings through that link. Functions that take the
 * whole file find the sections themselves and pass them to the list-level helpers.
 */
#include "project/model/MediaQueries.h"

#include <algorithm>

#include "app/core/FileTypes.h"
#include "base/BasicTypes.h"
#include "base/CaseFolding.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"

namespace {

bool IsVideoOrAudio(const TIniItem* O) { return IsIniObjectType(O, u"Video") || IsIniObjectType(O, u"Audio"); }

// A missing key matches nothing, not even an empty Text; a key that is present but empty does
// match an empty Text.
bool ValueEqualsFold(TIniList* Object, const String& Key, const String& Text) {
  TIniItem* I = Object->FindIdent(Key);
  return I && CompareFold(I->GetValue(), Text);
}

// The n-th "VideoClip" child (from 0), or nil.
TIniObject* ClipWithIndex(TIniList* Clips, int32_t Index) {
  // N counts clips only, so other children between them do not shift the index. A negative Index
  // equals no count and ends in nil.
  int32_t N = 0;
  for (TIniObject* O = FindIniObjectByType(Clips, u"VideoClip", nullptr); O;
       O = FindIniObjectByType(Clips, u"VideoClip", O))
    if (N++ == Index) return O;
  return nullptr;
}

// The first match in child order wins, so of two clips with the same caption or GUID the later one
// cannot be reached this way.
TIniObject* ClipByKey(TIniList* Clips, const String& Key, const String& Value) {
  for (TIniObject* O = FindIniObjectByType(Clips, u"VideoClip", nullptr); O;
       O = FindIniObjectByType(Clips, u"VideoClip", O))
    if (ValueEqualsFold(O, Key, Value)) return O;
  return nullptr;
}

// The key holds exactly "1".
bool IsExactlyOne(TIniList* List, const String& Key) { return TIniItem::ToBool(TIniList::FindIdent(List, Key), false); }

// Image formats that the video decoder reads.
constexpr const char16_t* CVideoDecodedImageExts = u"tif tiff webp avif heic heif psd";

// The walk stops at the first object that would be heard, and the result is whether it stopped.
// Key points are searched too.
bool HoldsAudibleVideo(TIniList* List, TIniList* Clips) {
  return WalkIniObjects(List, false, [Clips](TIniObject* O) {
    if (!IsVideoOrAudio(O)) return false;
    if (CompareFold(ExtractFileExt(TIniList::GetString(O, u"FileName", String())), u".gif")) return false;
    // Mute, speed and speed curve come from the clip record when the object's GUID leads to one.
    // Without a GUID, or when no clip has it, the object's own keys decide.
    TIniList* Source = O;
    const String ClipGUID = O->GetString(u"ClipGUID", String());
    if (!ClipGUID.empty())
      if (TIniObject* Clip = FindVideoClipByGUID(Clips, ClipGUID)) Source = Clip;
    // The speed must equal 1.0 exactly: a stored 0.5 or 1.01 counts as silent, while a missing key
    // defaults to 1.0 and counts as audible.
    return !IsExactlyOne(Source, u"Mute") && TIniItem::ToFloat(Source->FindIdent(u"FPSMultiplier"), 1.0) == 1.0 &&
           !IsExactlyOne(Source, u"UseSpeeds");
  });
}

}  // namespace

// ---- clip records ----

TIniObject* FindVideoClipByGUID(TIniList* Clips, const String& GUID) { return ClipByKey(Clips, u"ClipGUID", GUID); }

TIniObject* FindVideoClipByName(TIniList* Clips, const String& Caption) {
  return ClipByKey(Clips, u"ClipCaption", Caption);
}

String ReadGUIDAndNameOfClipWithIndex(TIniList* Clips, int32_t Index, String& GUID) {
  // Cleared first, so that a GUID left over from an earlier call cannot pass for the result when
  // the index has no clip.
  GUID.clear();
  TIniObject* Clip = ClipWithIndex(Clips, Index);
  if (!Clip) return String();
  GUID = Clip->GetString(u"ClipGUID", String());
  return Clip->GetString(u"ClipCaption", String());
}

// Counts in the same order as ClipWithIndex, so the result can be passed to
// ReadGUIDAndNameOfClipWithIndex as long as no clip is added or removed in between.
int32_t FindClipIndexByGUID(TIniList* Clips, const String& GUID) {
  int32_t N = 0;
  for (TIniObject* O = FindIniObjectByType(Clips, u"VideoClip", nullptr); O;
       O = FindIniObjectByType(Clips, u"VideoClip", O), ++N)
    if (ValueEqualsFold(O, u"ClipGUID", GUID)) return N;
  return -1;
}

// Cycle 3 and ident "abc" give "3:abc".
String AddCycleNumberToClipIdent(const String& Ident, int32_t Cycle) { return IntToStr(Cycle) + u":" + Ident; }

String RemoveCycleNumberFromClipIdent(const String& Ident) {
  // Cuts at the first colon, so an ident that contains colons itself survives the round trip:
  // "3:a:b" gives back "a:b".
  const size_t C = Ident.find(u':');
  return C == String::npos ? String() : Ident.substr(C + 1);
}

bool FindVideoRecByGUID(TIniList* List, const String& GUID, bool Images) {
  return WalkIniObjects(List, true, [&](TIniObject* O) {
    // A video or audio object is decided here and does not reach the image test. One without a
    // "ClipGUID" key matches only when GUID is empty.
    if (IsVideoOrAudio(O)) return GUID.empty() || ValueEqualsFold(O, u"ClipGUID", GUID);
    return Images && IsIniObjectType(O, u"Image") &&
           CheckExtList(O->GetString(u"ImageName", String()), CVideoDecodedImageExts) >= 0;
  });
}

double FindStartTimeOfFirstSlideWhereClipGUIDIsIsed(TIniFile* Ini, const String& GUID) {
  if (!Ini || !Ini->FindSection(u"Main")) return -1.0;
  TIniSection* Times = Ini->FindSection(u"Times");
  if (!Times) return -1.0;
  // The slide count comes from [Times], so a missing count means no slide is looked at and the
  // result is -1.0.
  const int32_t N = TIniItem::ToInt(Times->FindIdent(u"opt_slidescount"), 0);
  for (int32_t K = 1; K <= N; ++K) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", K);
    // A missing slide section is passed over rather than ending the search, unlike in the loops
    // that count slides until the first gap.
    if (!Slide || !FindVideoRecByGUID(Slide, GUID, false)) continue;
    // Entry K - 1 holds the end of the slide before: a clip first used on slide 3 starts at
    // "opt_synchpos" number 2. Slide 1 has no such entry and starts at 0.0.
    return K == 1 ? 0.0 : TIniItem::ToFloat(Times->FindIdentNum(u"opt_synchpos", K - 1), 0.0);
  }
  return -1.0;
}

void RecMuteVideoObjects(TIniList* List) {
  WalkIniObjects(List, true, [](TIniObject* O) {
    if (IsVideoOrAudio(O)) O->SetString(u"Mute", u"1");
    return false;
  });
}

// ---- structure ----

TIniObject* FindEffectObject(TIniList* List, bool Create) {
  if (!List) return nullptr;
  if (TIniObject* E = FindIniObjectByType(List, u"AnEffect", nullptr)) return E;
  if (!Create) return nullptr;
  TIniObject* E = new TIniObject(List, u"TheEffect", u"AnEffect");
  E->SetString(u"ref", u"default");
  E->SetString(u"stdidx", u"0");
  return E;
}

TIniObject* FindMusicObject(TIniList* List) { return FindIniObjectByType(List, u"Music", nullptr); }

TIniSection* FindSlideWithGUID(TIniFile* Ini, const String& GUID) {
  return Ini ? Ini->FindSection(u"effect_" + GUID) : nullptr;
}

TIniObject* FindFirstVideoRec(TIniList* List) {
  TIniObject* Found = nullptr;
  WalkIniObjects(List, false, [&](TIniObject* O) {
    // Found is also the stop signal: the walk goes on while it is nil, so later videos cannot
    // overwrite the first.
    if (IsIniObjectType(O, u"Video")) Found = O;
    return Found != nullptr;
  });
  return Found;
}

String FirstVideoFN(TIniFile* Ini) {
  if (!Ini) return String();
  for (int32_t N = 1;; ++N) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", N);
    // Slides are numbered from 1 without gaps; the first missing number ends the search.
    if (!Slide) return String();
    // Only the first video of each slide is asked. If its name is empty the search moves on to the
    // next slide, even when a second video here has one.
    const String FN = TIniList::GetString(FindFirstVideoRec(Slide), u"FileName", String());
    if (!FN.empty()) return FN;
  }
}

bool FindRunSlideshowAction(TIniList* List) {
  static const TByteString Run = StringToByteString(u"runpresentation");
  return WalkIniObjects(List, true, [](TIniObject* O) {
    TIniItem* Action = O->FindIdent(u"Action");
    // 15 is the length of "runpresentation". The length test comes first so that shorter data is
    // not compared, and text after the prefix is ignored.
    return Action && Action->Data.GetLen() >= 15 && Run.CompareFoldCase(Action->Data, 0, 15) == 0;
  });
}

// ---- whole-project queries ----

int32_t RestoreAudioGuids(TIniFile* Ini) {
  TIniObject* Music = Ini ? FindMusicObject(Ini->FindSection(u"Main")) : nullptr;
  int32_t Given = 0;
  WalkIniObjects(Music, false, [&](TIniObject* O) {
    // GetIdent supplies the key when it is missing, so objects without a "GUID" and those with an
    // empty one take the same path. Existing GUIDs stay as they are.
    TIniItem* G = O->GetIdent(u"GUID");
    if (G->Data.IsEmpty()) {
      G->SetValue(GUID2Str(CreateGUID()));
      ++Given;
    }
    return false;
  });
  return Given;
}

// Existing GUIDs are overwritten as well. Only the "GUID" key changes, so anything that refers to
// an object by its old GUID no longer finds it.
void UniqueObjectsID(TIniList* List) {
  WalkIniObjects(List, true, [](TIniObject* O) {
    O->SetString(u"GUID", GUID2Str(CreateGUID()));
    return false;
  });
}

TStringList* FindVideoFilesToStabilize(TIniFile* Ini, std::vector<double>& Starts, std::vector<double>& Ends,
                                       std::vector<int32_t>& Strengths) {
  // Created before Ini is tested, so a nil project gives an empty list, not nil.
  TStringList* Files = new TStringList();
  Starts.clear();
  Ends.clear();
  Strengths.clear();
  for (int32_t N = 1; Ini; ++N) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", N);
    if (!Slide) break;
    WalkIniObjects(Slide, false, [&](TIniObject* O) {
      if (!IsIniObjectType(O, u"Video") || !IsExactlyOne(O, u"DoStabilize")) return false;
      Files->Add(O->GetString(u"FileName", String()));
      const double Start = TIniItem::ToFloat(O->FindIdent(u"StartVideoTime"), 0.0);
      Starts.push_back(Start);
      Strengths.push_back(TIniItem::ToInt(O->FindIdent(u"StabilizeStrength"), 0));
      Ends.push_back(Start + TIniItem::ToFloat(O->FindIdent(u"Duration"), 0.0));
      return false;
    });
  }
  return Files;
}

bool IsNotMuteMusicInProject(TIniFile* Ini) {
  TIniObject* Music = Ini ? FindMusicObject(Ini->FindSection(u"Main")) : nullptr;
  for (TIniObject* Track = FindIniObjectByType(Music, u"TMusicTrack", nullptr); Track;
       Track = FindIniObjectByType(Music, u"TMusicTrack", Track)) {
    // A muted track is skipped with all its items, whatever their volume.
    if (IsExactlyOne(Track, u"IsMute")) continue;
    for (TIniObject* Item = FindIniObjectByType(Track, u"TMusicItem", nullptr); Item;
         Item = FindIniObjectByType(Track, u"TMusicItem", Item)) {
      // The defaults differ: an item without "Volume" plays at 100, while one without "Duration"
      // counts as 0 long and is not heard.
      if (FileExists(Item->GetString(u"FileName", String())) && TIniItem::ToInt(Item->FindIdent(u"Duration"), 0) > 0 &&
          TIniItem::ToInt(Item->FindIdent(u"Volume"), 100) > 0)
        return true;
    }
  }
  return false;
}

bool IsNotMuteVideoInProject(TIniFile* Ini) {
  if (!Ini) return false;
  TIniSection* Clips = Ini->FindSection(u"Tracks");
  for (int32_t N = 1;; ++N) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", N);
    if (!Slide) break;
    if (HoldsAudibleVideo(Slide, Clips)) return true;
  }
  // Custom effects can bring sound of their own. Each "custom" child of the effect container lists
  // its slides in keys starting with "slide_", whose values are the GUIDs that name the "effect_"
  // sections.
  TIniObject* Effect = FindEffectObject(Ini->FindSection(u"Main"), false);
  for (TIniObject* Custom = FindIniObjectByType(Effect, u"custom", nullptr); Custom;
       Custom = FindIniObjectByType(Effect, u"custom", Custom)) {
    for (int32_t I = 0; I < Custom->GetCount(); ++I) {
      TIniItem* Item = Custom->GetItem(I);
      if (!Item->IsIdent() || !Item->GetName().starts_with(u"slide_")) continue;
      TIniSection* EffectSlide = FindSlideWithGUID(Ini, Item->GetValue());
      if (EffectSlide && HoldsAudibleVideo(EffectSlide, Clips)) return true;
    }
  }
  return false;
}

// ---- stored option lists ----

TByteString NameList2Idx(const TByteString& Value, const std::vector<TByteString>& Names, int32_t Count) {
  if (Value.IsEmpty()) return Value;
  // Count is limited to the names there are: 5 with three names searches three, and a negative
  // Count searches none.
  const int32_t N = Count < 0 ? 0 : std::min(Count, int32_t(Names.size()));
  for (int32_t I = 0; I < N; ++I)
    if (Names[size_t(I)] == Value) return IntToByteString(I);
  return TByteString();
}

TByteString Idx2NameList(const TByteString& Value, const std::vector<TByteString>& Names, int32_t Count) {
  if (Names.empty()) return Value;
  const int32_t N = Count < 0 ? 0 : std::min(Count, int32_t(Names.size()));
  // Text that is no number reads as 0 and so gives the first name, as does index 7 among three
  // names. Names is not empty at this point, so entry 0 exists even when Count is 0.
  int32_t I = Value.ToIntDef(0);
  if (I < 0 || I >= N) I = 0;
  return Names[size_t(I)];
}
