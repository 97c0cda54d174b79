#pragma once
// The in-memory soundtrack of a project: tracks of audio items placed on the
// show's time line (with cross-fades or pauses, fades and a volume), the
// soundtrack options (repeat, mute volume), one optional comment track, and
// the links of items to slides (a linked item is placed relative to the start
// of its slide). Read from and written to the project's "Music" object.
//
// Times are milliseconds. An item's Position is computed from the items
// before it on its track (or from its slide's start when linked) and never
// stored: the stored form keeps the overlap ("Cross") or the gap ("Pause").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "project/edit/Forward.h"

// What placing a new audio item needs.
struct TTrackFileBase {
  String FileName;
  int32_t Position = 0;
  int32_t Duration = 0;
  int32_t StartTime = 0;
};

// One audio item. A value-initialised record is the blank one that clears
// array slots (LinkIndex 0).
struct TTrackFile {
  String ID;  // braced GUID text
  String FileName;
  int32_t Position = 0;
  int32_t Duration = 0;
  int32_t StartTime = 0;
  int32_t FadeIn = 0;
  int32_t FadeOut = 0;
  int32_t Volume = 0;
  String VolumeParams;  // kept and written as read
  int32_t LinkIndex = 0;  // slide index, -1 when not linked
  int32_t CrossMode = 0;  // 0: overlaps what precedes it by Cross; 1: follows after Pause
  int32_t Cross = 0;
  int32_t Pause = 0;

  // True when [A, B] touches the item's time range.
  bool InRange(double A, double B) const;
  void AssignBase(const TTrackFileBase& Source);
  // Copies FileName to LinkIndex; ID, CrossMode, Cross and Pause stay.
  void Assign(const TTrackFile& Source);
};

enum TRemoveEmptyMode { rem_Always, rem_Last, rem_Never };

// Answers whether the item with that GUID is linked and, when it is, its
// slide index and the slide's start time.
using TOnGetLinkedInfo = std::function<bool(const String& ID, int32_t& Index, int32_t& SlidePos)>;

// One track: an ordered list of items.
class TTrackFileList : public TRefObject {
public:
  std::vector<TTrackFile> Items;  // capacity; Count are in use
  int32_t Count = 0;
  bool IsComment = false;
  String ID;  // the track's GUID text; not stored in the project
  String FileName;
  bool IsMute = false;
  bool Locked = false;
  int32_t Length = 0;  // end of the last item while positions are computed
  int32_t LinkedCount = 0;

  TTrackFile& operator[](int32_t Index) { return Items[size_t(Index)]; }
  // Appends a slot (LinkIndex -1); returns its index.
  int32_t Add();
  // False unless 0 <= Index <= Count; the new slot is blank.
  bool Insert(int32_t Index);
  // Ignored out of range.
  void Delete(int32_t Index);
  // Sorts the items by Position when one starts before the one preceding it
  // (items of equal position keep their order); true when it had to.
  bool Reorder();
  void UpdateID(int32_t Index);
  // Copies the flags, ID and file name, not the items.
  void AssignParams(const TTrackFileList* Source);

private:
  void Grow();
};

// Returns whether an item of the track is written.
using TItemFilter = std::function<bool(TTrackFileList* Track, int32_t Index)>;

class TTrackList : public TRefObject {
public:
  explicit TTrackList(TOnGetLinkedInfo OnGetLinkedInfo);

  TOnGetLinkedInfo OnGetLinkedInfo;  // asked by every position computation
  int32_t MaxLength = 0;             // the longest track seen while reading
  int32_t MuteVolume = 100;          // percent
  bool IsRepeat = false;
  bool HasLinked = false;

  int32_t GetCount() const { return int32_t(FTracks.size()); }
  // Borrowed; nil out of range.
  TTrackFileList* GetTrack(int32_t Index) const;
  // A new empty track at Index limited to 0 .. count; borrowed.
  TTrackFileList* AddTrack(int32_t Index);
  void DeleteTrack(int32_t Index);
  void Clear();
  int32_t IndexOf(const TTrackFileList* Track) const;

  // Empty when either index is out of range.
  String GetItemID(int32_t Track, int32_t Item) const;
  // The first item with exactly that ID; false for an empty ID.
  bool FindItem(const String& ID, int32_t& Track, int32_t& Item) const;
  bool GetItemTimeRange(const String& ID, int32_t& Start, int32_t& End) const;
  // A copy of the item, not linked, on a new track after the item's track;
  // ID becomes the copy's GUID.
  bool CloneItem(String& ID);
  // Splits the item at Pos (from the item's start when Relative) when the
  // point lies strictly inside it; ID becomes the second part's GUID.
  bool CutItem(String& ID, int32_t Pos, bool Relative);
  // A new track at Index with one item from Base; ID becomes its GUID.
  void AddAudioToNewTrack(String& ID, int32_t Index, const TTrackFileBase& Base);
  // True with the first comment track; otherwise, with Create, a new comment
  // track placed first (result false), else nil.
  bool GetCommentTrack(TTrackFileList*& Track, bool Create);
  void SetTrackIsComment(TTrackFileList* Track, bool Value);
  // Frees tracks without items from the last one down (rem_Last stops at the
  // first one with items); returns how many went.
  int32_t RemoveEmptyTracks(TRemoveEmptyMode Mode);

  // Reads the "Music" object (without Append everything is replaced). False
  // when some child object is of another kind or an item has no file name;
  // everything else is read.
  bool Read(TIniList* Object, bool Append);
  // Clears the object and writes the soundtrack into it (compact form); with
  // a Filter only the items it accepts.
  void Write(TIniList* Object, const TItemFilter& Filter = nullptr);
  void UpdateTrackPositions(TTrackFileList* Track);

protected:
  void Dispose() override;
  bool ReadTrack(TIniList* Object, TTrackFileList* Track);
  void UpdatePositionsInt(TTrackFileList* Track, int32_t From);
  void UpdateItemPos(TTrackFile& Item, int32_t& Pos, TTrackFileList* Track);

private:
  std::vector<TRef<TTrackFileList>> FTracks;
};

// A new braced GUID text.
String NewGUIDText();
// Gives every "TMusicItem" object at or below Object a new "GUID"; returns
// the new texts one after another (Object first, then depth first).
String UniqueMusic(TIniList* Object);
// Characters below 128 in upper case, every other one replaced.
std::string UpperAsciiText(const String& Text, char Replacement);
