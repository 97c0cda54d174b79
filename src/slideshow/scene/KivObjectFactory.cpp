// The first link of the scene-object factory chain: the object kinds of this
// library (boxes, view ports with their stencils and contents). Units that
// add kinds (media objects) chain in front of it. Kinds without a class here
// (rich texts, unknown) yield no object; each is reported once.

#include <atomic>

#include "files/Log.h"
#include "slideshow/scene/KivBox.h"
#include "slideshow/scene/KivButton.h"
#include "slideshow/scene/KivImage.h"
#include "slideshow/scene/KivObject.h"
#include "slideshow/scene/KivText.h"
#include "slideshow/scene/KivViewPort.h"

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
    case pot_Text:
      return new TKivText(Parent, Props);
    case pot_Button:
      return new TKivButton(Parent, Props);
    case pot_MaskRoot:
      return new TKivViewPort(Parent, Props);
    case pot_MaskStencil:
      return new TKivMaskStencil(Parent, Props);
    case pot_MaskContent:
      return new TKivMaskContent(Parent, Props);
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
