#pragma once
// The slides of an editable project and its time line. A slide's position
// is the sum of the durations of the slides before it; the editing
// operations keep durations, positions, selections, linked audio and the
// undo consistent. "Saved positions" (SavePositions) are the time-line
// points: the start of every slide and the end of the show, which
// RestorePositions gives back to the slides after they were moved.
//
// Out-of-range indexes raise nothing: GetItem answers nil and operations
// that need slides or a selection answer false or -1. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "project/edit/Forward.h"
#include "project/edit/Slide.h"

class TList;

// Audio items linked to deleted slides are deleted, not only unlinked.
extern bool DeleteLinkedAudioWidthSlide;

class TSlides : public TRefObject {
public:
  explicit TSlides(TKivProject* AProject);

  TKivProject* Project;
  std::vector<int32_t> Positions;  // saved positions: one per slide, then the end

  std::function<void(TSlides* List)> OnClear;
  std::function<void(TSlides* List)> OnDeleted;
  std::function<void(TSlides* List, int32_t Index, bool Flag)> OnInserted;
  std::function<void(TSlides* List, int32_t NewIndex, int32_t Count)> OnMoved;
  std::function<void(TSlides* List, int32_t Index)> OnDeleteSlide;
  std::function<bool(TSlides* List)> OnRestorePositions;
  std::function<void(int32_t Index, bool Selected)> OnSelect;

  int32_t GetCount() const { return int32_t(FItems.size()); }
  TSlide* GetItem(int32_t I) const;
  // Inserts at the end (taken over); answers the index.
  int32_t AddSlide(TSlide* Slide);
  // A new slide at the end.
  TSlide* Add(TSlideCreateMode Mode = SlideCreateNormal);
  // Takes the slide over and puts it at I.
  void InsertSlide(int32_t I, TSlide* Slide);
  // Take slide I out and answer it (the caller frees it); nil outside the
  // list. Cut gives its time to the slide before it (not for the first or
  // the last), so the following slides keep their positions.
  TSlide* Remove(int32_t I);
  TSlide* Cut(int32_t I);
  void RecreateSlide(int32_t I);
  // Takes slide I out without freeing it (the caller owns it).
  TSlide* DeleteDialog(int32_t I);
  void Clear(bool NoNotify, bool UnlinkAudio);
  bool DeleteSelected(bool CutMode, bool RemoveEmpty);
  bool CutSelected() { return DeleteSelected(true, true); }
  bool UnlinkSelected();

  int32_t GetSelList(std::vector<bool>& Bits);
  int32_t GetSelListEx(std::vector<int32_t>& Indexes);
  int32_t GetSelCount() const;
  int32_t GetItemIndex() const;
  void SetItemIndex(int32_t I, bool Select);
  void SetCurPos(int32_t Position, bool Flag);
  int32_t GetCurPos() const { return FCurPos; }
  bool SelectAll(bool Select);
  int32_t FirstSelectedIndex() const;
  int32_t LastSelectedIndex() const;
  bool FindSelRange(int32_t& First, int32_t& Last) const;
  int32_t CalcMoveIndToShiftSelected(bool Forward) const;

  // 0 for I < 0; the slide's start; the total time past the last slide.
  int32_t GetPosition(int32_t I);
  // The transition into slide I; past the last slide the first slide's
  // when the show repeats and NoWrap is off.
  int32_t EffectDuration(int32_t I, bool NoWrap);
  int32_t DefaultTime();
  int32_t FullDefaultTime();
  void UpdateIndexes(int32_t From, int32_t To);
  void Reset_FPositions(int32_t From);
  void SavePositions();
  void RestorePositions(bool Force);

  int32_t InsertSlideAtPos(int32_t T, TSlide* Slide);
  int32_t SetPositionEx(TSlide* Slide, int32_t T);
  int32_t SetPosition(int32_t I, int32_t T) { return SetPositionEx(GetItem(I), T); }
  int32_t SplitSlideAtPos(int32_t T, TSlide* Slide, bool Flag);
  // Takes the slides of Source over (Source is left empty).
  bool InsertSlides(std::vector<TSlide*>& Source, int32_t Index, bool Restore, bool Flag);
  bool InsertSlidesAtPos(std::vector<TSlide*>& Source, int32_t T);
  bool MoveSelected(int32_t& Index);
  bool RandomizeSlides();

  int32_t FindPoint(int32_t T);
  int32_t FindPointInPosCache(int32_t T) const;
  int32_t InsertPoint(int32_t T);
  bool DeletePointsSelected();
  bool ArrangePoints(bool All, int32_t Length);
  bool ShiftPoints(int32_t Delta);
  void SetTimes(int32_t Ms);
  int32_t FindFreePos(int32_t T);
  bool ImportPositions(const String& FileName);

  // A new track list (the caller frees it) with the slides' starts and links.
  TTrackListAuto* GetTrackList();
  void AssignTrackList(TTrackListAuto* List);
  bool AssignLinkedAudioFromPreviousSelected(TTrackListAuto* Source, const std::vector<int32_t>& Previous,
                                             int32_t Count, bool RemoveEmpty);
  bool GetSlideSoundComment(int32_t Index, String& File, int32_t& Duration);
  bool GetSlideSoundCommentID(int32_t Index, String& File, int32_t& Duration, String& ID);
  bool SetSlideSoundComment(int32_t Index, const String& File, int32_t Duration, bool Reset, bool Notify);
  bool UnlinkInt(const int32_t* Indexes, int32_t Count, bool ClearLinks, bool Delete, bool RemoveEmpty);

  // Selection bookkeeping of TSlide::SetSelected.
  void SelectedChanged(bool Selected) { FSelCount += Selected ? 1 : -1; }

protected:
  void Dispose() override;
  virtual void DoSetItemIndex(int32_t /*NewIndex*/, int32_t /*OldIndex*/) {}

private:
  TSlide* TakeOut(int32_t I);
  std::vector<TSlide*> FItems;  // owned
  int32_t FSelCount = 0;
  int32_t FItemIndex = 0;
  int32_t FCurPos = 0;
  bool FCurPosFlag = false;
};
