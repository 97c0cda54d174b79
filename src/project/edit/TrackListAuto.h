#pragma once
// The soundtrack of a project with slides: a track list whose items may be
// linked to slides. The links live in the slides ("LinkedAudio": the GUID
// texts of the slide's items one after another) and in a GUID store that
// maps each linked item to its slide; an item linked to a slide is placed
// relative to that slide's start.

#include <cstdint>
#include <vector>

#include "project/edit/TrackList.h"
#include "project/format/GUIDStore.h"

class TTrackListAuto : public TTrackList {
public:
  TTrackListAuto();

  TGUIDStore GUIDStore;
  std::vector<int32_t> Positions;  // start time of each slide
  std::vector<String> LinkedAudio;  // per slide
  int32_t SlideCount = 0;
  bool Modified = false;  // a link changed

  void SetSlideCount(int32_t N);
  void SetPositions(std::vector<int32_t> APositions, int32_t N);
  // Enters the GUIDs at the start of GUIDs for the slide; false for an empty text.
  bool AddLinkedAudio(int32_t Slide, const String& GUIDs);
  bool DoGetLinkedInfo(const String& ID, int32_t& Index, int32_t& SlidePos);
  // Walk the items linked to Slide (Item and Track of the one found).
  bool FindFirstLinked(int32_t& Item, int32_t& Track, int32_t Slide);
  bool FindNextLinked(int32_t& Item, int32_t& Track, int32_t Slide);
  // Deletes or unlinks every linked item; tracks left empty go. Returns the
  // number of items.
  int32_t UnlinkAll(bool Delete);
  int32_t UnlinkSlides(const int32_t* Slides, int32_t Count, bool Delete, bool RemoveEmpty);
  // A new GUID for the item, also in its slide's links; returns its LinkIndex.
  int32_t UpdateItemGUID(int32_t Track, int32_t Index);
  // Appends a copy of Item linked to Slide; returns its index.
  int32_t AddLinkedFile(int32_t Track, int32_t Slide, const TTrackFile& Item, bool NewID, bool Reorder);
  // Moves the item's link to Slide, or removes it for -1.
  bool SetLink(int32_t Track, int32_t Index, int32_t Slide);

private:
  void RemoveLinkText(int32_t Slide, const String& ID);
  int32_t UnlinkWhere(const std::vector<bool>& Slides, bool Delete, bool RemoveEmpty);
};
