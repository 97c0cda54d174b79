// libFuzzer target: a slide as project text (its [Main], [Slide] and
// [Times] sections) loaded into a scene tree with its times, background,
// boxes, images and click actions, set to a few times, hit tested and
// placed. The slide's host serves every picture file as a small picture, so
// image keys reach their crop, border, sprite and mask code; pseudo names
// go to the host. The same bytes are also read as a show's "ExeGUID".
//
// Loading, placement and the visible size pass must neither crash nor hang
// on any text; an action never reads past its text, a hit test answers an
// object of the tree or nothing, and the ExeGUID key never holds more
// characters than the bytes after its count.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "files/MemoryStream.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivAction.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

class TNoFiles : public TFileSource {
protected:
  TStream* GetStreamInt(const String&) override { return nullptr; }
};

TImage* SmallPicture(const String& Name) {
  TSysBitmap* B = AllocSysBitmap(24, 16, PF_BGRA8);
  if (!B) return nullptr;
  B->FillRect({0, 0, 12, 16}, TFColorA{0, 200, 0, 255});
  B->FillRect({12, 0, 24, 16}, TFColorA{255, 0, 0, 128});
  return ALLOCIMAGEFROMBITMAP(B, true, Name);
}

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
  const TRef<TNoFiles> Source = MakeRef<TNoFiles>();
  const TRef<TCallbackHandle> Pictures =
      TRef<TCallbackHandle>::Adopt(Source->RegisterLoadCallback([](TRefObject*, const String& Name) -> TImage* {
        return PseudoNameKind(Name) == pn_None ? SmallPicture(Name) : nullptr;
      }));
  const TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  const TRef<TKivSlideHost> Host = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(
      Accessor.Get(), false, u"buttons/", [] { return TSize{320, 180}; }, nullptr, nullptr,
      [](int32_t Index) { return SmallPicture(u"resource " + IntToStr(Index)); }));
  const TRef<TKivSlide> Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Host.Get(), 1, nullptr));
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

  const TRef<TMemoryStream> Exe = MakeRef<TMemoryStream>();
  if (Size) Exe->WriteBuffer(Data, int32_t(Size));
  Exe->SetPosition(0);
  const String Key = ReadExeGUID(Exe.Get());
  FUZZ_CHECK(Size >= 4 ? Key.size() <= (Size - 4) / 2 : Key.empty());
  return 0;
}
