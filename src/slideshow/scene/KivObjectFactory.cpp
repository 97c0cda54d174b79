// The first link of the scene-object factory chain: the object kinds of this
// library. Units that add kinds (view ports, media objects) chain in front
// of it. Kinds without a class here (texts, buttons, rich texts, unknown)
// yield no object; each is reported once.

#include <atomic>

#include "files/Log.h"
#include "slideshow/scene/KivBox.h"
#include "slideshow/scene/KivImage.h"
#include "slideshow/scene/KivObject.h"

namespace {

std::atomic<uint32_t> Reported{0};

TKivObject* MakeKivObject(TKivObjectType ObjectType, TKivObject* Parent, TKivObjectProps* Props) {
  switch (ObjectType) {
    case pot_Frame:
    case pot_Box:
    case pot_Splitter:
      return new TKivBox(Parent, Props);
    case pot_StaticImage:
    case pot_AniImage:
      return new TKivImage(Parent, Props);
    default:
      break;
  }
  const uint32_t Bit = 1u << ObjectType;
  if (ObjectType != pot_Unknown && !(Reported.fetch_or(Bit) & Bit))
    LogOut(u"Slide scene: objects of kind " + IntToStr(ObjectType) + u" are not shown.");
  return nullptr;
}

}  // namespace

TObjFunc ObjFunc = MakeKivObject;
