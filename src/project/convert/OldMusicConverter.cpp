/*
 * Builds nested "Music" objects out of the flat, numbered music keys of [Main] and of the slides.
 * File names are resolved to their present path, filtered by type and given a length, stored or
 * measured, before they become items of a track. The old keys stay in the tree, and a section that
 * already has a "Music" object is skipped, so a second run adds nothing to it. Counts stored in
 * the project are limited by the numbered keys and sections that exist, which keeps a damaged
 * count from driving long loops.
 */
#include "project/convert/OldMusicConverter.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/BasicTypes.h"
#include "base/StrUtils.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "media/audio/AudioFactories.h"
#include "project/format/PathFinder.h"

namespace {

bool IsUsableMusicName(const String& Name) {
  if (Name.empty() || Name == u"@") return false;
  // The extension is lowered first, so ".MID" is refused like ".mid".
  const String Ext = WideLowerCase(ExtractFileExt(Name));
  return Ext != u".mid" && Ext != u".kar" && Ext != u".rmi";
}

// Only a regular file is opened: an old project naming a FIFO, a device or a
// folder would block the conversion or read without end.
int32_t MeasuredDuration(const String& FileName) {
  struct stat St;
  // stat follows symbolic links, so a link to a regular file is still measured.
  if (stat(StringToSysPath(FileName).c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return 0;
  return GetMusicFileDuration(FileName);
}

// Holds references only, so it must not outlive the two strings it was built from.
struct TMusicPaths {
  const String& ProjectFile;
  const String& RecordedFolder;
  String Recover(const String& Name) const {
    return Name.empty() ? Name : RecoverResourceFilePath(Name, ProjectFile, RecordedFolder);
  }
};

void AddMusicItem(TIniList* Track, int32_t I, const String& FileName, int32_t Length) {
  auto* Item = new TIniObject(Track, u"Item" + IntToStr(I), u"TMusicItem");
  Item->SetString(u"FileName", FileName);
  Item->GetIdent(u"StartTime")->SetInt(0);
  Item->GetIdent(u"Duration")->SetInt(Length);
}

// The file is opened only when the stored length is missing or below 1.
int32_t LengthOf(TIniItem* Stored, const String& FileName) {
  const int32_t L = TIniItem::ToInt(Stored, 0);
  return L < 1 ? MeasuredDuration(FileName) : L;
}

// Number N of a name Prefix + digits, or 0.
int32_t NumberAfter(const String& Name, const String& Prefix) {
  // At most ten digits are accepted, which keeps N far inside 64 bits. "opt_music12" gives 12,
  // while "opt_music_count" fails at the underscore and gives 0.
  if (Name.size() <= Prefix.size() || Name.size() - Prefix.size() > 10) return 0;
  if (WideLowerCase(Name.substr(0, Prefix.size())) != WideLowerCase(Prefix)) return 0;
  int64_t N = 0;
  for (size_t I = Prefix.size(); I < Name.size(); ++I) {
    if (Name[I] < u'0' || Name[I] > u'9') return 0;
    N = N * 10 + (Name[I] - u'0');
  }
  // INT32_MAX itself is refused so that the callers can add 1 without overflow.
  return N > 0 && N < INT32_MAX ? int32_t(N) : 0;
}

}  // namespace

// Returns one past the highest number, not a count: keys 1 and 5 give 6. Without a numbered key,
// or without a list, the result is 1, so callers that number from 1 subtract 1 and get 0.
int32_t NumberedKeyEnd(TIniList* List, const String& Prefix) {
  int32_t Max = 0;
  for (int32_t I = 0; List && I < List->GetCount(); ++I) {
    TIniItem* Item = List->GetItem(I);
    if (Item->IsIdent()) Max = std::max(Max, NumberAfter(Item->GetName(), Prefix));
  }
  return Max + 1;
}

int32_t HeldNumberedCount(TIniList* List, const String& Prefix, int32_t Count, int32_t First) {
  if (!List) return 0;
  // The list's own size is the third limit because a single key with a huge number would lift the
  // second. A negative count becomes 0.
  return std::max(0, std::min({Count, NumberedKeyEnd(List, Prefix) - First, List->GetCount()}));
}

int32_t NumberedSectionEnd(TIniFile* Ini, const String& Prefix) {
  int32_t Max = 0;
  for (int32_t I = 0; I < TObjectList::GetCount(Ini->Sections); ++I)
    Max = std::max(Max, NumberAfter(Ini->Sections->GetItem(I)->GetName(), Prefix));
  return Max + 1;
}

void ConvertOldMusicToCompositeMusic(TIniFile* Ini, const String& ProjectFile, const String& RecordedFolder) {
  TIniSection* Main = Ini ? Ini->FindSection(u"Main") : nullptr;
  if (!Main) return;
  const TMusicPaths Paths{ProjectFile, RecordedFolder};
  const bool Random = TIniItem::ToBool(Main->FindIdent(u"opt_rndmusic"), false);
  const bool Repeat = TIniItem::ToBool(Main->FindIdent(u"opt_repeatmusic"), false);
  if (!Main->FindObjectEx(u"Music", u"Music")) {
    // The count names no more files than [Main] holds keys for.
    const int32_t Count = std::min(TIniItem::ToInt(Main->FindIdent(u"opt_music_count"), 0),
                                   NumberedKeyEnd(Main, u"opt_music") - 1);
    // Created even when there are no files, because the repeat setting below needs a place.
    auto* Music = new TIniObject(Main, u"Music", u"Music");
    if (Count > 0) {
      auto* Track = new TIniObject(Music, u"Track1", u"TMusicTrack");
      Track->GetIdent(u"IsRandom")->SetBool(Random);
      for (int32_t I = 1; I <= Count; ++I) {
        const String Name = Paths.Recover(TIniItem::GetValue(Main->FindIdentNum(u"opt_music", I)));
        if (IsUsableMusicName(Name)) AddMusicItem(Track, I, Name, LengthOf(Main->FindIdentNum(u"opt_lengthlist", I), Name));
      }
    }
    auto* Options = new TIniObject(Music, u"MusicOptions", u"TMusicOptions");
    Options->GetIdent(u"IsRepeat")->SetBool(Repeat);
  }

  // Formats before 26 keep the slide count in [Main]; [Times] holds it from
  // then on.
  TIniItem* SlideCount = TIniList::FindIdent(Ini->FindSection(u"Times"), u"opt_slidescount");
  if (!SlideCount) SlideCount = Main->FindIdent(u"opt_slidescount");
  const int32_t Slides = std::min(TIniItem::ToInt(SlideCount, 0),
                                  NumberedSectionEnd(Ini, u"Slide") - 1);
  for (int32_t N = 1; N <= Slides; ++N) {
    TIniSection* Slide = Ini->FindSectionNum(u"Slide", N);
    if (!Slide || Slide->FindObjectEx(u"Music", u"Music")) continue;
    const int32_t Count = std::min(TIniItem::ToInt(Slide->FindIdent(u"MusicCount"), 0),
                                   NumberedKeyEnd(Slide, u"SubMusic") - 1);
    // The unlimited count decides whether the slide gets a track; the limited one drives the loop,
    // so a track may stay empty.
    const int32_t StoredCount = TIniItem::ToInt(Slide->FindIdent(u"MusicCount"), 0);
    String Sound = TIniItem::GetValue(Slide->FindIdent(u"Sound"));
    // "error" in any case and "@" stand for no sound, and they are cleared before the path is
    // resolved.
    if (WideLowerCase(Sound) == u"error" || Sound == u"@") Sound.clear();
    Sound = Paths.Recover(Sound);
    const bool HasSound = IsUsableMusicName(Sound);
    if (StoredCount < 1 && !HasSound) continue;
    auto* Music = new TIniObject(Slide, u"Music", u"Music");
    if (StoredCount > 0) {
      auto* Track = new TIniObject(Music, u"Track1", u"TMusicTrack");
      Track->GetIdent(u"IsRandom")->SetBool(false);
      for (int32_t I = 1; I <= Count; ++I) {
        const String Name = Paths.Recover(TIniItem::GetValue(Slide->FindIdentNum(u"SubMusic", I)));
        if (IsUsableMusicName(Name))
          AddMusicItem(Track, I, Name, LengthOf(Slide->FindIdentNum(u"SubMusicLength", I), Name));
      }
    }
    if (HasSound) {
      auto* Comment = new TIniObject(Music, u"SoundComment", u"TSoundComment");
      Comment->SetString(u"FileName", Sound);
      Comment->GetIdent(u"StartTime")->SetInt(0);
      // The sound's length is stored under the number of the slide, not under an item number.
      Comment->GetIdent(u"Duration")->SetInt(LengthOf(Slide->FindIdentNum(u"SoundLength", N), Sound));
    }
    auto* Options = new TIniObject(Music, u"MusicOptions", u"TMusicOptions");
    Options->GetIdent(u"IsRepeat")->SetBool(false);
  }
}
