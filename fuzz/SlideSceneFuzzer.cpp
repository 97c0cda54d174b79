// libFuzzer target: a slide as project text (its [Main], [Slide] and
// [Times] sections) loaded into a scene tree with its times, background,
// boxes and click actions, set to a few times, hit tested and placed.
//
// Loading, placement and the visible size pass must neither crash nor hang
// on any text; an action never reads past its text, and a hit test answers
// an object of the tree or nothing.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivAction.h"
#include "slideshow/scene/KivSlide.h"

namespace {

bool InTree(TKivObject* Root, TKivObject* Obj) {
  if (Root == Obj) return true;
  for (int32_t I = 0; I < Root->GetCount(); ++I)
    if (InTree(Root->GetItem(I), Obj)) return true;
  return false;
}

void CheckActions(TKivObject* Obj) {
  const TKivActionInfo A = String2ActionInfo(Obj->Action);
  FUZZ_CHECK(A.Kind <= tpa_ChangePrinter);
  FUZZ_CHECK(A.TextArg.size() <= Obj->Action.size());
  for (int32_t I = 0; I < Obj->GetCount(); ++I) CheckActions(Obj->GetItem(I));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(Data, int32_t(Size)));
  const TRef<TKivSlide> Slide = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 1, nullptr));
  Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 1, false,
                 250, 500);
  Slide->SetSize({320, 180});
  Slide->VisSizeUpdate({320, 180});
  CheckActions(Slide.Get());
  for (double T : {-10.0, 0.0, 250.0, 1999.5, 4000.0}) {
    Slide->SetTime(T + Slide->BeginTime, false, true);
    TFloatPoint Local;
    for (const TFloatPoint P : {TFloatPoint{160, 90}, TFloatPoint{0, 0}, TFloatPoint{319, 179}}) {
      TKivObject* Hit = Slide->HitTestEx(P.X, P.Y, Local, TKivSlide::ExtHitTest);
      FUZZ_CHECK(!Hit || InTree(Slide.Get(), Hit));
    }
    Slide->DrawTo(nullptr);
  }
  return 0;
}
