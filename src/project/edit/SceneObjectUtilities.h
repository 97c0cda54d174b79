#pragma once
// Queries and small repairs over the live objects of a slide (scene-object
// trees): finding objects by identity, GUID or key-frame time, the walk in
// document order, the main text of a caption, the effect-buffer pictures of
// a custom transition, and two slide-level helpers over a slide's store.
// Walks are depth-first, each object before its children; the root itself
// is not one of its descendants.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "project/model/MainObjects.h"

class TKivObject;
class TKivText;
class TRefObject;
class TSlide;

using TOnFindObject = std::function<void(TKivObject* AObject)>;

// Gathers the descendants of a root that a caller's selection holds, in walk
// order.
class TObjectsSorter {
public:
  explicit TObjectsSorter(const std::vector<TKivObject*>& ASelected) : Selected(ASelected) {}

  const std::vector<TKivObject*>& Selected;
  std::vector<TKivObject*> Found;

  void Find(TKivObject* Root);
  void OnFind(TKivObject* AObject);
};

// Obj when it is a descendant of Root, else nil.
TKivObject* FindObject(TKivObject* Obj, TKivObject* Root);
// The last descendant in walk order whose GUID is exactly GUID; with
// SkipButtonText a button's caption is never a match.
TKivObject* FindObjectWithGUID(const String& GUID, TKivObject* Root, bool SkipButtonText);
// OnFind for every descendant, each before its children.
void FindAllObjects(TKivObject* Root, const TOnFindObject& OnFind);
// List in walk order of Root's descendants; entries that are not descendants
// are dropped.
void SortObjects(TKivObject* Root, std::vector<TKivObject*>& List);
// Obj when it is a text flagged as main text, else such a text below it (the
// first one of a level ends that level's walk; a later find replaces an
// earlier one from a deeper level), or nil.
TKivText* FindTextCommentObject(TKivObject* Obj);
// The first object, Obj itself and then its descendants, with a key frame at
// exactly Time; Index is that key frame's index. Nil (Index -1) when none.
TKivObject* FindKeyPointInSlide(TKivObject* Obj, double Time, int32_t& Index);
// Every picture object (exactly an image, not a text or button) at or below
// Obj that shows the transition's effect buffer: fit mode "PlaceInto" when
// Fit, else "Cover"; its host's project size becomes Size and its picture
// name "<width>,<height>".
void SynchronizeFitCoverParamsOfCustomEffect(TKivObject* Obj, bool Fit, const TSize& Size);
// New GUIDs for the slide's objects and no linked audio.
void UniqueSlide(TSlide* Slide);
// The main pictures and videos of the slide, through RecScanForMainImage.
void FindMainImage(TRefObject* Sender, TSlide* Slide, const TOnFindIniObject& OnFind);
