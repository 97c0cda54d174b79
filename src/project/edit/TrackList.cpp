/*
 * Keeps the audio tracks of a project and converts them between the ini form and absolute times.
 * In storage an item knows only its gap to, or overlap with, the end of the item before it;
 * ReadTrack loads these values and UpdatePositionsInt walks the track with a running position to
 * compute Position. Write does the reverse from Position and Duration. For items linked to a
 * slide, the OnGetLinkedInfo callback supplies the position to measure from. Editing operations
 * find items by ID, since indexes change when items are inserted or sorted.
 */
#include "project/edit/TrackList.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/BasicTypes.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"

namespace {

// Times of stored projects are 32-bit; sums of hostile values saturate.
int32_t TrackSat(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

int32_t TrackInt(TIniList* O, const String& Key, int32_t Default) {
  return TIniItem::ToInt(O->FindIdent(Key), Default);
}

void TrackSetInt(TIniList* O, const String& Key, int32_t Value) { O->SetString(Key, IntToStr(Value)); }

}  // namespace

// ---- TTrackFile ----

bool TTrackFile::InRange(double A, double B) const {
  // Both ends count as inside: an item at 1000 lasting 500 is in range for A = 1500 and for B =
  // 1000. A NaN on either side answers false.
  return !std::isnan(A) && B >= Position && A <= double(Position) + Duration;
}

// Fades, volume, link and ID of the target stay as they were.
void TTrackFile::AssignBase(const TTrackFileBase& Source) {
  FileName = Source.FileName;
  Position = Source.Position;
  Duration = Source.Duration;
  StartTime = Source.StartTime;
}

// The ID is left out, so the target keeps its own identity. CrossMode, Cross and Pause are not
// copied either.
void TTrackFile::Assign(const TTrackFile& Source) {
  FileName = Source.FileName;
  Position = Source.Position;
  Duration = Source.Duration;
  StartTime = Source.StartTime;
  FadeIn = Source.FadeIn;
  FadeOut = Source.FadeOut;
  Volume = Source.Volume;
  VolumeParams = Source.VolumeParams;
  LinkIndex = Source.LinkIndex;
}

// ---- TTrackFileList ----

void TTrackFileList::Grow() {
  // Items.size() is the capacity and Count the number in use; slots from Count on are spare.
  // Growing may move the storage, so references to items must be taken after Add or Insert, not
  // before.
  if (Count < int32_t(Items.size())) return;
  Items.resize(Items.empty() ? 8 : Items.size() * 2);
}

int32_t TTrackFileList::Add() {
  Grow();
  // The slot is reset before use, and a LinkIndex of -1 marks the item as not linked to a slide.
  Items[size_t(Count)] = TTrackFile();
  Items[size_t(Count)].LinkIndex = -1;
  return Count++;
}

bool TTrackFileList::Insert(int32_t Index) {
  // Index may equal Count, which appends.
  if (Index < 0 || Index > Count) return false;
  Grow();
  // Moves from the back because source and target overlap; Grow has made sure that slot Count
  // exists.
  std::move_backward(Items.begin() + Index, Items.begin() + Count, Items.begin() + Count + 1);
  Items[size_t(Index)] = TTrackFile();
  ++Count;
  return true;
}

void TTrackFileList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count) return;
  std::move(Items.begin() + Index + 1, Items.begin() + Count, Items.begin() + Index);
  --Count;
  // The slot that fell out of use is blanked so that it does not hold on to the last item's
  // strings.
  Items[size_t(Count)] = TTrackFile();
}

// Sorts by Position and answers whether anything had to move. The sort is not stable: with
// positions 2000, 2000, 1000 the first item is swapped to the end, behind its equal.
bool TTrackFileList::Reorder() {
  bool Needed = false;
  for (int32_t I = 1; I < Count && !Needed; ++I) Needed = Items[size_t(I)].Position < Items[size_t(I - 1)].Position;
  if (!Needed) return false;
  for (int32_t I = 0; I < Count; ++I)
    for (int32_t J = I + 1; J < Count; ++J)
      if (Items[size_t(J)].Position < Items[size_t(I)].Position) std::swap(Items[size_t(I)], Items[size_t(J)]);
  return true;
}

void TTrackFileList::UpdateID(int32_t Index) {
  if (Index >= 0 && Index < Count) Items[size_t(Index)].ID = NewGUIDText();
}

// Copies the attributes of the track itself, its ID included; items, Count and Length are
// untouched.
void TTrackFileList::AssignParams(const TTrackFileList* Source) {
  IsComment = Source->IsComment;
  ID = Source->ID;
  FileName = Source->FileName;
  IsMute = Source->IsMute;
  Locked = Source->Locked;
}

// ---- TTrackList ----

TTrackList::TTrackList(TOnGetLinkedInfo AOnGetLinkedInfo) : OnGetLinkedInfo(std::move(AOnGetLinkedInfo)) {}

void TTrackList::Dispose() {
  FTracks.clear();
  TRefObject::Dispose();
}

TTrackFileList* TTrackList::GetTrack(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? FTracks[size_t(Index)].Get() : nullptr;
}

TTrackFileList* TTrackList::AddTrack(int32_t Index) {
  // An index outside the list is moved to the nearest end instead of failing. The list owns the
  // new track, and the caller gets a plain pointer.
  Index = std::clamp(Index, 0, GetCount());
  auto Track = MakeRef<TTrackFileList>();
  TTrackFileList* Result = Track.Get();
  FTracks.insert(FTracks.begin() + Index, std::move(Track));
  return Result;
}

void TTrackList::DeleteTrack(int32_t Index) {
  if (Index >= 0 && Index < GetCount()) FTracks.erase(FTracks.begin() + Index);
}

void TTrackList::Clear() { FTracks.clear(); }

int32_t TTrackList::IndexOf(const TTrackFileList* Track) const {
  for (int32_t I = 0; I < GetCount(); ++I)
    if (FTracks[size_t(I)].Get() == Track) return I;
  return -1;
}

String TTrackList::GetItemID(int32_t Track, int32_t Item) const {
  TTrackFileList* T = GetTrack(Track);
  return T && Item >= 0 && Item < T->Count ? T->Items[size_t(Item)].ID : String();
}

bool TTrackList::FindItem(const String& ID, int32_t& Track, int32_t& Item) const {
  Track = -1;
  Item = -1;
  // Items stored without a GUID have an empty ID, so an empty search must not match them.
  if (ID.empty()) return false;
  for (int32_t T = 0; T < GetCount(); ++T) {
    TTrackFileList* L = FTracks[size_t(T)].Get();
    for (int32_t I = 0; I < L->Count; ++I)
      if (L->Items[size_t(I)].ID == ID) {
        Track = T;
        Item = I;
        return true;
      }
  }
  return false;
}

bool TTrackList::GetItemTimeRange(const String& ID, int32_t& Start, int32_t& End) const {
  int32_t T, I;
  if (!FindItem(ID, T, I)) return false;
  const TTrackFile& F = GetTrack(T)->Items[size_t(I)];
  Start = F.Position;
  // End is the first moment after the item. When the ID is unknown, Start and End are not written.
  End = TrackSat(int64_t(F.Position) + F.Duration);
  return true;
}

bool TTrackList::CloneItem(String& ID) {
  int32_t T, I;
  if (!FindItem(ID, T, I)) return false;
  const TTrackFile Source = GetTrack(T)->Items[size_t(I)];
  TTrackFileList* Track = AddTrack(T + 1);
  Track->ID = NewGUIDText();
  TTrackFile& F = (*Track)[Track->Add()];
  // Copies the whole record, ID and link included, so both are replaced right after. The clone
  // keeps its Position but sits on a new track below the source, and the caller's ID then names
  // the clone.
  F = Source;
  F.ID = NewGUIDText();
  F.LinkIndex = -1;
  ID = F.ID;
  return true;
}

bool TTrackList::CutItem(String& ID, int32_t Pos, bool Relative) {
  int32_t T, I;
  if (!FindItem(ID, T, I)) return false;
  TTrackFileList* Track = GetTrack(T);
  // With Relative set, Pos is a time-line position and the item's start is subtracted; otherwise
  // it is already an offset. For an item at 5000, Pos 6000 gives a Cut of 1000.
  const int64_t Cut = Relative ? int64_t(Pos) - Track->Items[size_t(I)].Position : Pos;
  // Both parts must keep a length of at least 1.
  if (Cut < 1 || Cut >= Track->Items[size_t(I)].Duration) return false;
  // Must precede the two references below, as it can move the storage.
  Track->Insert(I + 1);
  TTrackFile& First = (*Track)[I];
  TTrackFile& Second = (*Track)[I + 1];
  Second = First;
  Second.ID = NewGUIDText();
  Second.LinkIndex = -1;
  Second.FadeIn = 0;
  // Cutting an item with Position 5000, StartTime 200 and Duration 3000 at 1000 gives a second
  // part with 6000, 1200 and 2000. First.Duration is shortened only after the second part has been
  // computed from it.
  Second.Position = TrackSat(First.Position + Cut);
  Second.StartTime = TrackSat(First.StartTime + Cut);
  Second.Duration = int32_t(First.Duration - Cut);
  First.Duration = int32_t(Cut);
  First.FadeOut = 0;
  ID = Second.ID;
  return true;
}

void TTrackList::AddAudioToNewTrack(String& ID, int32_t Index, const TTrackFileBase& Base) {
  TTrackFileList* Track = AddTrack(Index);
  Track->ID = NewGUIDText();
  TTrackFile& F = (*Track)[Track->Add()];
  F.AssignBase(Base);
  F.ID = NewGUIDText();
  F.Volume = 100;
  F.LinkIndex = -1;
  ID = F.ID;
}

// Answers true only when a comment track already existed. A track created here is handed out in
// Track with the answer false, and goes to index 0, which shifts the others by one.
bool TTrackList::GetCommentTrack(TTrackFileList*& Track, bool Create) {
  for (auto& T : FTracks)
    if (T->IsComment) {
      Track = T.Get();
      return true;
    }
  Track = nullptr;
  if (Create) {
    Track = AddTrack(0);
    Track->IsComment = true;
  }
  return false;
}

void TTrackList::SetTrackIsComment(TTrackFileList* Track, bool Value) {
  if (!Track) return;
  // At most one track may be the comment track, so the flag is first taken from all of them.
  if (Value)
    for (auto& T : FTracks) T->IsComment = false;
  Track->IsComment = Value;
}

int32_t TTrackList::RemoveEmptyTracks(TRemoveEmptyMode Mode) {
  if (Mode == rem_Never) return 0;
  int32_t Removed = 0;
  // Runs backwards so that erasing does not shift tracks still to be checked. With item counts 2,
  // 0, 3, 0, 0, rem_Last stops at the 3 and removes two tracks; the full pass removes three.
  for (int32_t I = GetCount() - 1; I >= 0; --I) {
    if (FTracks[size_t(I)]->Count > 0) {
      if (Mode == rem_Last) break;
      continue;
    }
    FTracks.erase(FTracks.begin() + I);
    ++Removed;
  }
  return Removed;
}

bool TTrackList::Read(TIniList* Object, bool Append) {
  if (!Append) {
    Clear();
    MaxLength = 0;
    MuteVolume = 100;
    IsRepeat = false;
    HasLinked = false;
  }
  // Nothing to read counts as success; without Append the list has been emptied by now.
  if (!Object) return true;
  bool Result = true;
  bool CommentSeen = false;
  for (auto& T : FTracks) CommentSeen = CommentSeen || T->IsComment;
  int32_t N = 0;
  for (TIniObject* O = Object->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (IsIniObjectType(O, u"TMusicTrack")) {
      // When appending, the first stored track continues the first existing one, the second the
      // second, and so on; surplus tracks are added at the end.
      TTrackFileList* Track = N < GetCount() ? GetTrack(N) : AddTrack(GetCount());
      ++N;
      const bool WasComment = Track->IsComment;
      if (!ReadTrack(O, Track)) Result = false;
      if (Track->IsComment && !WasComment) {
        // A further comment track is kept as an ordinary track.
        if (CommentSeen)
          Track->IsComment = false;
        else
          CommentSeen = true;
      }
      if (Track->LinkedCount > 0) HasLinked = true;
      MaxLength = std::max(MaxLength, Track->Length);
    } else if (IsIniObjectType(O, u"TMusicOptions") && !Append) {
      IsRepeat = TrackInt(O, u"IsRepeat", 0) > 0;
      // MuteVolume counts only together with IsMute; without it the volume is 100. Write therefore
      // stores both keys.
      MuteVolume = TrackInt(O, u"IsMute", 0) != 0 ? TrackInt(O, u"MuteVolume", 0) : 100;
    } else {
      // Unknown objects are skipped and reported through the result, but reading goes on.
      Result = false;
    }
  }
  return Result;
}

bool TTrackList::ReadTrack(TIniList* Object, TTrackFileList* Track) {
  Track->IsComment = Object->GetName() == u"Comments";
  Track->FileName = TIniItem::GetValue(Object->FindIdent(u"FileName"));
  Track->IsMute = TIniItem::ToBool(Object->FindIdent(u"IsMute"), false);
  Track->Locked = TIniItem::ToBool(Object->FindIdent(u"Locked"), false);
  bool Result = true;
  // Items already on the track keep their positions; only those from this index on are placed.
  const int32_t From = Track->Count;
  for (TIniObject* O = Object->FindFirstObject(); O; O = TIniList::FindNextObject(O)) {
    if (!IsIniObjectType(O, u"TMusicItem")) {
      Result = false;
      continue;
    }
    TTrackFile& F = (*Track)[Track->Add()];
    F.ID = TIniItem::GetValue(O->FindIdent(u"GUID"));
    F.FileName = TIniItem::GetValue(O->FindIdent(u"FileName"));
    F.CrossMode = TrackInt(O, u"CrossMode", 0);
    F.Cross = TrackInt(O, u"Cross", 0);
    F.Pause = TrackInt(O, u"Pause", 0);
    F.Duration = TrackInt(O, u"Duration", 0);
    F.StartTime = TrackInt(O, u"StartTime", 0);
    F.FadeIn = TrackInt(O, u"FadeIn", 0);
    F.FadeOut = TrackInt(O, u"FadeOut", 0);
    F.Volume = TrackInt(O, u"Volume", 100);
    F.VolumeParams = TIniItem::GetValue(O->FindIdent(u"VolumeParams"));
    F.LinkIndex = -1;
    if (F.FileName.empty()) Result = false;
  }
  // Has to run before Reorder, because Cross and Pause refer to the preceding item in stored
  // order.
  UpdatePositionsInt(Track, From);
  Track->Reorder();
  return Result;
}

// Pos comes in as the end of the previous item and goes out as the end of this one. If the
// callback knows the item, the slide's position replaces it; otherwise the link is dropped.
void TTrackList::UpdateItemPos(TTrackFile& Item, int32_t& Pos, TTrackFileList* Track) {
  int32_t SlidePos = 0;
  if (OnGetLinkedInfo && OnGetLinkedInfo(Item.ID, Item.LinkIndex, SlidePos)) {
    Pos = SlidePos;
    ++Track->LinkedCount;
  } else {
    Item.LinkIndex = -1;
  }
  // With Pos at 5000, a Pause of 700 in mode 1 starts the item at 5700, while a Cross of 700 in
  // another mode starts it at 4300, never below 0.
  if (Item.CrossMode == 1)
    Item.Position = TrackSat(int64_t(Pos) + Item.Pause);
  else
    Item.Position = TrackSat(std::max<int64_t>(int64_t(Pos) - Item.Cross, 0));
  Pos = TrackSat(int64_t(Item.Position) + Item.Duration);
}

void TTrackList::UpdatePositionsInt(TTrackFileList* Track, int32_t From) {
  if (From <= 0) Track->LinkedCount = 0;
  // Continues at the current Length, so a full recalculation needs Length set to 0 first, as
  // UpdateTrackPositions does.
  int32_t Pos = Track->Length;
  for (int32_t I = std::max(From, 0); I < Track->Count; ++I) UpdateItemPos((*Track)[I], Pos, Track);
  Track->Length = Pos;
}

void TTrackList::UpdateTrackPositions(TTrackFileList* Track) {
  if (!Track) return;
  Track->Length = 0;
  UpdatePositionsInt(Track, 0);
  Track->Reorder();
}

void TTrackList::Write(TIniList* Object, const TItemFilter& Filter) {
  Object->Clear();
  if (IsRepeat || MuteVolume != 100) {
    auto* O = new TIniObject(Object, u"Options", u"TMusicOptions");
    if (IsRepeat) O->SetString(u"IsRepeat", u"1");
    if (MuteVolume != 100) {
      O->SetString(u"IsMute", u"1");
      TrackSetInt(O, u"MuteVolume", MuteVolume);
    }
  }
  for (int32_t T = 0; T < GetCount(); ++T) {
    TTrackFileList* Track = GetTrack(T);
    // The name "Comments" is what ReadTrack recognizes the comment track by.
    auto* O = new TIniObject(Object, Track->IsComment ? String(u"Comments") : u"Track" + IntToStr(T), u"TMusicTrack");
    if (!Track->FileName.empty()) O->SetString(u"FileName", Track->FileName);
    if (Track->IsMute) O->SetString(u"IsMute", u"1");
    if (Track->Locked) O->SetString(u"Locked", u"1");
    int32_t Pos = 0;
    int32_t Written = 0;
    for (int32_t I = 0; I < Track->Count; ++I) {
      // A filtered item does not advance Pos, so the next gap is measured from the last item
      // written.
      if (Filter && !Filter(Track, I)) continue;
      const TTrackFile& F = Track->Items[size_t(I)];
      auto* Item = new TIniObject(O, u"Item" + IntToStr(Written++), u"TMusicItem");
      Item->SetString(u"GUID", F.ID);
      Item->SetString(u"FileName", F.FileName);
      int32_t Index = 0, SlidePos = 0;
      // Mirrors UpdateItemPos: a linked item is measured from its slide. Index is a local so that
      // writing leaves LinkIndex alone.
      if (F.LinkIndex >= 0 && OnGetLinkedInfo && OnGetLinkedInfo(F.ID, Index, SlidePos)) Pos = SlidePos;
      // If the previous item ends at 4000, a start at 4500 is stored as Pause 500 and one at 3800
      // as Cross 200. An exact fit needs no key.
      if (F.Position > Pos) {
        Item->SetString(u"CrossMode", u"1");
        TrackSetInt(Item, u"Pause", TrackSat(int64_t(F.Position) - Pos));
      } else if (F.Position < Pos) {
        TrackSetInt(Item, u"Cross", TrackSat(int64_t(Pos) - F.Position));
      }
      // Values equal to the defaults used in ReadTrack are omitted, hence 100 for Volume and 0 for
      // the others.
      if (F.Duration != 0) TrackSetInt(Item, u"Duration", F.Duration);
      if (F.StartTime != 0) TrackSetInt(Item, u"StartTime", F.StartTime);
      if (F.FadeIn != 0) TrackSetInt(Item, u"FadeIn", F.FadeIn);
      if (F.FadeOut != 0) TrackSetInt(Item, u"FadeOut", F.FadeOut);
      if (F.Volume != 100) TrackSetInt(Item, u"Volume", F.Volume);
      if (!F.VolumeParams.empty()) Item->SetString(u"VolumeParams", F.VolumeParams);
      Pos = TrackSat(int64_t(F.Position) + F.Duration);
    }
  }
}

// ---- free functions ----

String NewGUIDText() { return GUID2Str(CreateGUID()); }

// Gives the music items in the tree new GUIDs, replacing the old ones, and answers them joined
// without a separator in visiting order. The text is empty when there are none.
String UniqueMusic(TIniList* Object) {
  String Result;
  if (!Object) return Result;
  if (Object->IsA(ic_Object) && IsIniObjectType(Object, u"TMusicItem")) {
    const String G = NewGUIDText();
    Object->SetString(u"GUID", G);
    Result += G;
  }
  for (TIniObject* O = Object->FindFirstObject(); O; O = TIniList::FindNextObject(O)) Result += UniqueMusic(O);
  return Result;
}

// Works per UTF-16 unit, so the length is kept: "aé1" with '?' becomes "A?1", and a surrogate pair
// yields two replacements.
std::string UpperAsciiText(const String& Text, char Replacement) {
  std::string Result(Text.size(), Replacement);
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C < 128) Result[I] = char(C >= u'a' && C <= u'z' ? C - 32 : C);
  }
  return Result;
}
