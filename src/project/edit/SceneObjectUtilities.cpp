/*
 * Answers questions about a slide's live object tree and makes a few changes to it. FindAllObjects
 * is the shared walk: the identity search, the GUID search and the sorter differ just in the
 * callback they pass. Searches that must stop early or treat levels differently have their own
 * recursion in the unnamed namespace, behind public functions that check for nil. The slide-level
 * functions at the end work on the slide's INI objects instead of live ones.
 */
#include "project/edit/SceneObjectUtilities.h"

#include <algorithm>
#include <typeinfo>

#include "ini/IniFile.h"
#include "project/edit/Slide.h"
#include "project/model/MediaQueries.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivImage.h"
#include "slideshow/scene/KivSlideHost.h"
#include "slideshow/scene/KivText.h"

namespace {

// A button's caption (its first child text) when asked to skip those.
bool SceneIsSkippedText(TKivObject* Obj, bool SkipButtonText) {
  if (!SkipButtonText) return false;
  auto* Text = dynamic_cast<TKivText*>(Obj);
  return Text && Text->InButton();
}

TKivText* SceneMainText(TKivObject* Obj) {
  auto* Text = dynamic_cast<TKivText*>(Obj);
  return Text && Text->IsMainText() ? Text : nullptr;
}

TKivText* SceneTextCommentBelow(TKivObject* Obj) {
  TKivText* Result = nullptr;
  for (int32_t I = 0; I < Obj->GetCount(); ++I) {
    TKivObject* Child = Obj->GetItem(I);
    if (TKivText* T = SceneMainText(Child)) return T;
    // A find from deeper down is kept but the loop goes on, so a main text among the later direct
    // children still wins over it.
    if (TKivText* T = SceneTextCommentBelow(Child)) Result = T;
  }
  return Result;
}

int32_t SceneKeyFrameAt(TKivObject* Obj, double Time) {
  if (!Obj->Props) return -1;
  const TKivKeyFrameList& Frames = Obj->Props->KeyFrames;
  // Times are compared exactly, without tolerance, so callers must pass a time taken from a key
  // frame and not a recomputed one.
  for (int32_t I = 0; I < Frames.Count; ++I)
    if (const TKivKeyFrame* Kf = Frames.GetItem(I); Kf && Kf->Time == Time) return I;
  return -1;
}

TKivObject* SceneFindKeyPoint(TKivObject* Obj, double Time, int32_t& Index) {
  Index = SceneKeyFrameAt(Obj, Time);
  if (Index >= 0) return Obj;
  for (int32_t I = 0; I < Obj->GetCount(); ++I)
    if (TKivObject* Found = SceneFindKeyPoint(Obj->GetItem(I), Time, Index)) return Found;
  // Each recursive call overwrites Index, so it is set back to -1 once all children have failed.
  Index = -1;
  return nullptr;
}

void SceneSyncFitCover(TKivObject* Obj, bool Fit, const TSize& Size) {
  // The exact type test keeps out classes derived from TKivImage, which a dynamic_cast would let
  // through.
  if (typeid(*Obj) == typeid(TKivImage)) {
    auto* Image = static_cast<TKivImage*>(Obj);
    if (Image->EffectBufferIndex != 0) {
      Image->FitMode = Fit ? fm_PlaceInto : fm_Cover;
      if (TKivSlideHost* Host = Image->GetHost()) Host->ProjectScreenSize = Size;
      // A size of 1920 by 1080 gives the name "1920,1080".
      Image->SetImageName(IntToStr(Size.cx) + u"," + IntToStr(Size.cy));
    }
  }
  for (int32_t I = 0; I < Obj->GetCount(); ++I) SceneSyncFitCover(Obj->GetItem(I), Fit, Size);
}

}  // namespace

void TObjectsSorter::Find(TKivObject* Root) {
  Found.clear();
  FindAllObjects(Root, [this](TKivObject* O) { OnFind(O); });
}

void TObjectsSorter::OnFind(TKivObject* AObject) {
  // Found follows the walk and not the selection, so an object listed twice in Selected is still
  // added once.
  if (std::find(Selected.begin(), Selected.end(), AObject) != Selected.end()) Found.push_back(AObject);
}

TKivObject* FindObject(TKivObject* Obj, TKivObject* Root) {
  if (!Obj || !Root) return nullptr;
  TKivObject* Result = nullptr;
  // The callback cannot end the walk, so the whole tree is visited even after a match.
  FindAllObjects(Root, [&](TKivObject* O) {
    if (O == Obj) Result = O;
  });
  return Result;
}

TKivObject* FindObjectWithGUID(const String& GUID, TKivObject* Root, bool SkipButtonText) {
  TKivObject* Result = nullptr;
  FindAllObjects(Root, [&](TKivObject* O) {
    if (O->GetGUID() == GUID && !SceneIsSkippedText(O, SkipButtonText)) Result = O;
  });
  return Result;
}

void FindAllObjects(TKivObject* Root, const TOnFindObject& OnFind) {
  if (!Root || !OnFind) return;
  for (int32_t I = 0; I < Root->GetCount(); ++I) {
    TKivObject* Child = Root->GetItem(I);
    OnFind(Child);
    FindAllObjects(Child, OnFind);
  }
}

void SortObjects(TKivObject* Root, std::vector<TKivObject*>& List) {
  // Sorter refers to List itself, so List must stay unchanged until Find has returned; only then
  // is it replaced.
  TObjectsSorter Sorter(List);
  Sorter.Find(Root);
  List = std::move(Sorter.Found);
}

TKivText* FindTextCommentObject(TKivObject* Obj) {
  if (!Obj) return nullptr;
  if (TKivText* T = SceneMainText(Obj)) return T;
  return SceneTextCommentBelow(Obj);
}

TKivObject* FindKeyPointInSlide(TKivObject* Obj, double Time, int32_t& Index) {
  Index = -1;
  return Obj ? SceneFindKeyPoint(Obj, Time, Index) : nullptr;
}

void SynchronizeFitCoverParamsOfCustomEffect(TKivObject* Obj, bool Fit, const TSize& Size) {
  if (Obj) SceneSyncFitCover(Obj, Fit, Size);
}

void UniqueSlide(TSlide* Slide) {
  if (!Slide) return;
  UniqueObjectsID(Slide->NewObjects());
  Slide->SetLinkedAudio(String());
}

void FindMainImage(TRefObject* Sender, TSlide* Slide, const TOnFindIniObject& OnFind) {
  if (Slide) RecScanForMainImage(Sender, Slide->NewObjects(), OnFind);
}
