/*
 * Routes the creation and lookup of clip objects through three global hooks. Each new handler
 * answers for its own kind of object and passes the rest to the handler it displaced, held in the
 * Prev pointers, so the handlers form a chain.
 */
#include "media/clips/ClipObjectsStartup.h"

#include <typeinfo>

#include "media/clips/KivAudio.h"
#include "media/clips/KivVideo.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivImage.h"

namespace {

TObjFunc PrevObjFunc = nullptr;
TFindMainObjectFunc PrevFindMainObject = nullptr;
TFindMainObjectWithIndexFunc PrevFindMainObjectWithIndex = nullptr;

TKivObject* MakeClipObject(TKivObjectType ObjectType, TKivObject* Parent, TKivObjectProps* Props) {
  if (ObjectType == pot_Video) return new TKivVideo(Parent, Props);
  if (ObjectType == pot_Audio) return new TKivAudio(Parent, Props);
  return PrevObjFunc ? PrevObjFunc(ObjectType, Parent, Props) : nullptr;
}

// Exactly a video clip (not a class derived from it) that is a main object.
TKivVideo* AsMainVideo(TKivObject* Obj) {
  // The null test comes first because typeid on a dereferenced null pointer throws.
  if (!Obj || typeid(*Obj) != typeid(TKivVideo)) return nullptr;
  auto* V = static_cast<TKivVideo*>(Obj);
  return V->ImageIndex != NOIMAGEINDEX ? V : nullptr;
}

TKivObject* Answer(TKivVideo* V, String& Name, TSize& Size) {
  Name = V->GetFileName();
  Size = V->GetOrigSize();
  return V;
}

TKivObject* FindMainVideo(TKivObject* Obj, String& Name, TSize& Size) {
  if (TKivVideo* V = AsMainVideo(Obj)) return Answer(V, Name, Size);
  return PrevFindMainObject ? PrevFindMainObject(Obj, Name, Size) : nullptr;
}

TKivObject* FindMainVideoWithIndex(TKivObject* Obj, int32_t Index, String& Name, TSize& Size) {
  TKivVideo* V = AsMainVideo(Obj);
  // A video with another index is passed down the chain like a foreign object.
  if (V && V->ImageIndex == Index) return Answer(V, Name, Size);
  return PrevFindMainObjectWithIndex ? PrevFindMainObjectWithIndex(Obj, Index, Name, Size) : nullptr;
}

}  // namespace

void InstallClipObjects() {
  // A second installation would store each handler as its own predecessor, and an object type it
  // does not answer for would then recurse without end.
  if (ObjFunc == MakeClipObject) return;
  PrevObjFunc = ObjFunc;
  ObjFunc = MakeClipObject;
  PrevFindMainObject = FINDMAINOBJECT;
  FINDMAINOBJECT = FindMainVideo;
  PrevFindMainObjectWithIndex = FINDMAINOBJECTWITHINDEX;
  FINDMAINOBJECTWITHINDEX = FindMainVideoWithIndex;
}
