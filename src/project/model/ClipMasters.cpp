/*
 * Keeps clip records and the slide objects that play them consistent, and copies or retargets
 * clips. The first two operations each build a fresh TClipMasterStores, which indexes the clips of
 * the tracks and then walks the slides, noting for each clip its first user and first marked
 * master. CorrectMasterVideoIniData writes that result into the clips, and DeleteUnusedClips
 * trusts the written "MasterID", so the order of the two matters. The remaining functions work
 * directly on the trees they are given; the conversion pair acts on a video's clip when it has
 * one, else on the video.
 */
#include "project/model/ClipMasters.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "base/BasicTypes.h"
#include "base/StringList.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/model/MediaQueries.h"
#include "project/model/ObjectFilesScanner.h"

namespace {

// One clip record with what the slide walk learns about it. Clip points into the project's tree,
// which keeps ownership until DeleteUnusedClips removes the record.
struct TMasterClipItem {
  TIniObject* Clip = nullptr;
  String FirstUser;  // GUID of the first object found playing the clip
  String Master;     // GUID of the first such object marked "Master"
};

struct TMasterObjItem {
  TIniObject* Object = nullptr;
  int32_t SlideIndex = 0;
};

// The clips of [Tracks] and the video and audio objects of the slides, for
// one call.
class TClipMasterStores {
public:
  // The two maps below store positions in these vectors, not pointers, because the vectors may
  // move their entries while growing.
  std::vector<TMasterClipItem> Clips;
  std::vector<TMasterObjItem> Objects;

  // Clips are read before slides because Walk looks each object's clip up. Without tracks or clips
  // the slides are not read at all, and both operations then have nothing to loop over.
  void Fill(const TGetProjSectionCallback& GetSection) {
    TIniList* Tracks = GetSection(u"Tracks");
    if (!Tracks) return;
    for (int32_t I = 0; I < Tracks->GetCount(); ++I) {
      TIniItem* Item = Tracks->GetItem(I);
      if (!Item->IsA(ic_Object) || !IsIniObjectType(Item, u"VideoClip")) continue;
      TIniObject* Clip = static_cast<TIniObject*>(Item);
      // The size before push_back is the position the new entry will get. If two records share a
      // GUID, the later one takes the index and the earlier one gets no users.
      ClipIndex[Clip->GetString(u"ClipGUID", String())] = Clips.size();
      TMasterClipItem Entry;
      Entry.Clip = Clip;
      Clips.push_back(std::move(Entry));
    }
    if (Clips.empty()) return;
    for (int32_t K = 1;; ++K) {
      TIniList* Slide = GetSection(u"Slide" + IntToStr(K));
      if (!Slide) break;
      // Section numbers start at 1 and stored slide indexes at 0, so "Slide3" is walked as index
      // 2.
      Walk(Slide, K - 1);
    }
  }

  // The returned pointer stays valid only while Clips does not grow; Fill has added all clips
  // before Walk calls this.
  TMasterClipItem* FindClip(const String& GUID) {
    auto Found = ClipIndex.find(GUID);
    return Found == ClipIndex.end() ? nullptr : &Clips[Found->second];
  }
  TMasterObjItem* FindObject(const String& GUID) {
    auto Found = ObjectIndex.find(GUID);
    return Found == ObjectIndex.end() ? nullptr : &Objects[Found->second];
  }

private:
  // Depth first, an object before its children, so with slides taken in order the "first" user is
  // the first in slide order.
  void Walk(TIniList* List, int32_t SlideIndex) {
    for (int32_t I = 0; I < List->GetCount(); ++I) {
      TIniItem* Item = List->GetItem(I);
      if (!Item->IsA(ic_Object) || IsIniObjectType(Item, u"KeyPoint")) continue;
      TIniObject* O = static_cast<TIniObject*>(Item);
      if (IsIniObjectType(O, u"Video") || IsIniObjectType(O, u"Audio")) {
        const String GUID = O->GetString(u"GUID", String());
        if (TMasterClipItem* Clip = FindClip(O->GetString(u"ClipGUID", String()))) {
          // The emptiness checks keep the first hit: a second object marked as master does not
          // replace the one already noted.
          if (Clip->Master.empty() && O->GetString(u"Master", String()) == u"1") Clip->Master = GUID;
          if (Clip->FirstUser.empty()) Clip->FirstUser = GUID;
        }
        ObjectIndex[GUID] = Objects.size();
        Objects.push_back(TMasterObjItem{O, SlideIndex});
      }
      Walk(O, SlideIndex);
    }
  }

  std::unordered_map<String, size_t> ClipIndex;
  std::unordered_map<String, size_t> ObjectIndex;
};

TByteString ClipRawValue(TIniList* O, const char16_t* Key) { return TIniItem::GetData(O->FindIdent(Key)); }

}  // namespace

bool CorrectMasterVideoIniData(const TGetProjSectionCallback& GetSection) {
  TClipMasterStores Stores;
  Stores.Fill(GetSection);
  bool Changed = false;
  for (TMasterClipItem& C : Stores.Clips) {
    TMasterObjItem* Found = nullptr;
    if (!C.Master.empty()) {
      C.Clip->SetString(u"MasterID", C.Master);
      Found = Stores.FindObject(C.Master);
      Changed = true;
    } else {
      // No marked master: the stored one is kept if it still exists and its clip GUID matches byte
      // for byte. An object that has since been given another clip is rejected on the next line.
      Found = Stores.FindObject(C.Clip->GetString(u"MasterID", String()));
      if (Found && !(ClipRawValue(Found->Object, u"ClipGUID") == ClipRawValue(C.Clip, u"ClipGUID"))) Found = nullptr;
      if (!Found && !C.FirstUser.empty()) {
        C.Clip->SetString(u"MasterID", C.FirstUser);
        Found = Stores.FindObject(C.FirstUser);
        Changed = true;
      }
    }
    // A clip that nobody plays keeps its old "MasterID", which DeleteUnusedClips will then find
    // invalid.
    if (!Found) continue;
    // The comparison must come before the write below, which would hide the difference. A missing
    // key reads as 0, the first slide.
    if (!Changed && TIniItem::ToInt(C.Clip->FindIdent(u"StartSlideIdx"), 0) != Found->SlideIndex) Changed = true;
    C.Clip->GetIdent(u"StartSlideIdx")->SetInt(Found->SlideIndex);
  }
  return Changed;
}

bool DeleteUnusedClips(const TGetProjSectionCallback& GetSection) {
  TClipMasterStores Stores;
  Stores.Fill(GetSection);
  bool Deleted = false;
  for (TMasterClipItem& C : Stores.Clips) {
    const TMasterObjItem* Master = Stores.FindObject(C.Clip->GetString(u"MasterID", String()));
    const TByteString ClipGUID = ClipRawValue(C.Clip, u"ClipGUID");
    if (Master && !ClipGUID.IsEmpty() && ClipGUID == ClipRawValue(Master->Object, u"ClipGUID")) continue;
    // The record is detached from its list before it is freed. The loop runs over the store's own
    // vector, so removing a record does not shift the clips still to be checked.
    C.Clip->Remove();
    C.Clip->Free();
    Deleted = true;
  }
  return Deleted;
}

void CollectVideoClipsUsedInSubtree(TIniList* List, TIniList* Clips, TIniList* Target) {
  if (!List || !Target) return;
  WalkIniObjects(List, true, [&](TIniObject* O) {
    if (IsIniObjectType(O, u"Video") || IsIniObjectType(O, u"Audio")) {
      const String GUID = O->GetString(u"ClipGUID", String());
      // An object without a clip, or with a GUID that Clips does not know, adds nothing. Target
      // receives a duplicate, so the record in Clips stays in place.
      if (!GUID.empty())
        if (TIniObject* Clip = FindVideoClipByGUID(Clips, GUID)) Target->Add(Clip->Dup());
    }
    return false;
  });
}

void AddClipsToExistingProject(TIniList* Source, TIniList* Target) {
  if (!Source || !Target) return;
  for (int32_t I = 0; I < Source->GetCount(); ++I) {
    TIniItem* Item = Source->GetItem(I);
    if (!Item->IsA(ic_Object)) continue;
    TIniObject* O = static_cast<TIniObject*>(Item);
    const TByteString GUID = ClipRawValue(O, u"ClipGUID");
    bool Present = false;
    // Target is searched again for each source object, including copies just added. A source that
    // holds the same clip twice, as CollectVideoClipsUsedInSubtree can produce, therefore adds it
    // once.
    for (int32_t J = 0; J < Target->GetCount() && !Present; ++J) {
      TIniItem* T = Target->GetItem(J);
      Present = T->IsA(ic_Object) && ClipRawValue(static_cast<TIniList*>(T), u"ClipGUID").CompareFoldCase(GUID) == 0;
    }
    if (!Present) Target->Add(O->Dup());
  }
}

namespace {

// A video's clip when its "ClipGUID" names one, else the video itself.
TIniObject* ClipOrVideoOf(TIniObject* Video, TIniList* Clips, bool& IsClip) {
  const String GUID = Video->GetString(u"ClipGUID", String());
  TIniObject* Clip = GUID.empty() ? nullptr : FindVideoClipByGUID(Clips, GUID);
  IsClip = Clip != nullptr;
  return Clip ? Clip : Video;
}

bool ReplaceConvertedIn(TIniList* List, TIniList* Clips, const String& OldName, const String& NewName, bool Force,
               bool& ClipChanged) {
  bool Changed = false;
  for (int32_t I = 0; I < List->GetCount(); ++I) {
    TIniItem* Item = List->GetItem(I);
    if (!Item->IsA(ic_Object) || IsIniObjectType(Item, u"KeyPoint")) continue;
    TIniObject* O = static_cast<TIniObject*>(Item);
    if (IsIniObjectType(O, u"Video")) {
      bool IsClip = false;
      TIniObject* Target = ClipOrVideoOf(O, Clips, IsClip);
      // When two videos share a clip, the first one renames it; the second then no longer finds
      // OldName there and changes nothing, provided the two names differ.
      if (Target->GetString(u"FileName", String()) == OldName &&
          (Force || Target->GetString(u"WaitForConvert", String()) == u"1")) {
        Target->SetString(u"FileName", NewName);
        Target->SetString(u"WaitForConvert", u"0");
        // Only a name derived from the old file follows the new one; any other name is kept.
        if (Target->GetName() == FileNameToIniSafeName(OldName)) Target->SetName(FileNameToIniSafeName(NewName));
        if (IsClip) ClipChanged = true;
        Changed = true;
        continue;
      }
    }
    // The recursive call is the condition itself, so it runs even when Changed is already true and
    // later subtrees are not skipped.
    if (ReplaceConvertedIn(O, Clips, OldName, NewName, Force, ClipChanged)) Changed = true;
  }
  return Changed;
}

}  // namespace

void MarkVideosForConvert(TIniList* List, TIniList* Clips, TStringList* GUIDs) {
  if (!List || !GUIDs) return;
  WalkIniObjects(List, true, [&](TIniObject* O) {
    if (!IsIniObjectType(O, u"Video")) return false;
    bool IsClip = false;
    TIniObject* Target = ClipOrVideoOf(O, Clips, IsClip);
    // The GUID looked up belongs to the object that gets the mark: the clip's own for a clip, the
    // video's otherwise.
    const String GUID = Target->GetString(IsClip ? u"ClipGUID" : u"GUID", String());
    if (GUIDs->IndexOf(GUID) != -1) Target->SetString(u"WaitForConvert", u"1");
    return false;
  });
}

bool ReplaceConvertedVideo(TIniList* List, TIniList* Clips, const String& OldName, const String& NewName, bool Force,
                           bool& ClipChanged) {
  // Reset before the null check, so the caller gets a defined value even when List is null.
  ClipChanged = false;
  return List && ReplaceConvertedIn(List, Clips, OldName, NewName, Force, ClipChanged);
}
