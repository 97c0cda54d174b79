#include "media/render/KivVideoTransform.h"

#include <utility>

#include "gpu/compositor/DeviceWrapper.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "graphics/core/SysBitmap.h"
#include "ini/IniFile.h"
#include "media/gpu/VideoFrameFactory3D.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/engine/DrawProxy.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/engine/RootItem.h"
#include "slideshow/engine/SlideCache.h"
#include "slideshow/engine/SlideProducer.h"
#include "slideshow/engine/ThirdSlide.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivSlideHost.h"

TKivVideoTransform::TKivVideoTransform(const TFrameRendererOptions& AOptions) : Options(AOptions) {
  FProxy = ALLOCPROXY();
  FFactory = new TVideoFrameFactory3D(FProxy->Wrapper->Drawer->Screen, true);
}

TVideoFrameFactory* TKivVideoTransform::GetFactory() { return FFactory; }

T3DRenderer* TKivVideoTransform::GetRenderer() {
  TDeviceWrapper* W = FProxy ? FProxy->Wrapper : nullptr;
  return W && W->Drawer && W->Drawer->Screen ? W->Drawer->Screen->Renderer : nullptr;
}

TKivSlideHost* TKivVideoTransform::GetHost() { return FCache ? FCache->Producer->Host : nullptr; }

TKIVEffectManager* TKivVideoTransform::GetEffectManager() { return FSource ? FSource->EffectManager : nullptr; }

void TKivVideoTransform::CloseProject() {
  TRefObject::Free(std::exchange(FOverlay, nullptr));
  TRefObject::Free(std::exchange(FCache, nullptr));
  FSource = nullptr;
  TRefObject::Free(std::exchange(FTiming, nullptr));
  TRefObject::Free(std::exchange(FAccessor, nullptr));
  FIni = nullptr;
}

bool TKivVideoTransform::OpenProject(const TFloatRect& Viewport, TIniFile* Ini, bool Fill, const TSize& RenderSize) {
  TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  return OpenProject(Viewport, Accessor.Get(), Ini, false, Fill, RenderSize);
}

bool TKivVideoTransform::OpenProject(const TFloatRect& Viewport, TFileAccessor* Accessor, TIniFile* Ini,
                                     bool SourceFlag, bool Fill, const TSize& RenderSize) {
  CloseProject();
  if (!Ini || !Accessor) return false;
  // The show plays once, whatever the project says.
  Ini->WriteString(u"Main", u"opt_repeat", u"stop");
  FAccessor = TRef<TFileAccessor>::Share(Accessor).Detach();
  FSource = new TKivSource(Accessor, Ini, SourceFlag);
  // Random transitions depend only on the slide: a frame renders the same
  // whenever it is drawn.
  FSource->FixedRandom = true;
  auto* Producer = new TSlideProducer(FSource, true, true, nullptr, {}, [this] { return GetFactory(); });
  FCache = new TSlideCache(Producer, true, 2);
  FTiming = new TTiming;
  Producer->SetTiming(FTiming);
  FRenderSize = RenderSize;
  TRefObject::Free(std::exchange(FView, nullptr));
  FIni = Ini;
  Producer->SetSize(FRenderSize, 100, 100, Fill);
  FOverlay = LoadThirdSlide(Accessor, Ini, TSize{0, 0}, true, false, FProxy->RootItem,
                            Producer->Host ? Producer->Host->GetColorProfile() : nullptr, 0, 0);
  TRootItem* Root = FProxy->RootItem;
  Root->HiderColor = IntToColor(Ini->ReadInteger(u"Main", u"opt_scr_hidercolor", 0));
  Root->UnsharpAmount = float(Ini->ReadFloat(u"Main", u"opt_scr_unsharpamount", 0));
  FMotionBlurFrames = Options.Interlaced ? 0 : Ini->ReadInteger(u"Main", u"opt_motion_blur_frames", 0);
  Root->SetMotionBlurFrames(FMotionBlurFrames);
  Root->MotionBlurFade = Ini->ReadInteger(u"main", u"opt_motion_blur_fade", 0);
  FState = TScreenState();
  FState.ViewRect = Rect(0, 0, FRenderSize.cx, FRenderSize.cy);
  FState.SceneRect = Viewport;
  FState.SceneSize = TFloatSize{FloatRectWidth(Viewport), FloatRectHeight(Viewport)};
  FState.Origin = TFloatPoint{0, 0};
  FSecondChanged = false;
  FLastResult = false;
  Init();
  return true;
}

void TKivVideoTransform::Init() {
  const TRect R = Rect(0, 0, FRenderSize.cx, FRenderSize.cy);
  if (FProxy->NeedInit(R) && FProxy->Init(R, FState))
    FProxy->Wrapper->Init(FRenderSize, Options.Interlaced, Options.MotionBlur, Options.SwapFields, Options.YUVOutput,
                          Options.CorrectRGB);
  FProxy->Wrapper->SetRenderMode(rm_Bitmap);
}

bool TKivVideoTransform::SetTime(double T) {
  if (!FCache) return false;
  FTiming->Time = T;
  (void)FCache->Update(T);
  return FProxy->RootItem->SetParams(FCache->Items, FCache->Count, FOverlay, false);
}

bool TKivVideoTransform::RenderFrame(double T) {
  if (!FCache) return false;
  FTiming->Time = T;
  const bool R = FProxy->Draw(FCache->Items, FCache->Count, FOverlay);
  if (R) ++DrawCount;
  return R;
}

bool TKivVideoTransform::DrawField(double T) {
  try {
    if (RenderFrame(T)) return true;
    Init();
    return RenderFrame(T);
  } catch (...) {
    return false;
  }
}

bool TKivVideoTransform::Render(double T1, double T2, TSysBitmap* Bitmap) {
  if (!FCache || !Bitmap) return false;
  // The picture lands at the top left of Bitmap: a view of the render size,
  // made once per target (the render thread draws into one bitmap).
  if (Bitmap != FViewOf || !FView) {
    TRefObject::Free(std::exchange(FView, nullptr));
    // The view holds the bitmap, so no other bitmap takes its place.
    TRefObject::AddRef(Bitmap);
    FView = new TCropBitmap(Rect(0, 0, FRenderSize.cx, FRenderSize.cy), Bitmap, true);
    FViewOf = Bitmap;
  }
  TDeviceWrapper* W = FProxy->Wrapper;
  auto* W3 = dynamic_cast<T3DWrapper*>(W);
  // A frame kept from a planar read is in no bitmap yet: draw it again.
  if (W3 && W3->PlanarOutput) {
    W3->PlanarOutput = false;
    FLastResult = false;
  }
  W->Bitmap = FView;
  const bool Result = DrawFrame(T1, T2);
  W->Bitmap = nullptr;
  return Result;
}

bool TKivVideoTransform::CanRenderPlanes() const {
  auto* W3 = dynamic_cast<T3DWrapper*>(FProxy->Wrapper);
  return W3 && !Options.Interlaced && !Options.MotionBlur && W3->CanReadPlanes();
}

bool TKivVideoTransform::RenderPlanes(double T, uint8_t* Planes, const TVideoYUVCoding& Coding) {
  if (!FCache || !Planes || !CanRenderPlanes()) return false;
  auto* W = static_cast<T3DWrapper*>(FProxy->Wrapper);
  if (!W->PlanarOutput) {
    // The composed frame of a packed render went through the output program
    // only: compose it again.
    W->PlanarOutput = true;
    FLastResult = false;
  }
  W->Bitmap = nullptr;
  try {
    // An unchanged picture is not drawn again; its composed frame is still
    // in place for the read.
    return DrawFrame(T, 0) && W->ReadPlanes420(Planes, Coding);
  } catch (...) {
    return false;
  }
}

bool TKivVideoTransform::DrawFrame(double T1, double T2) {
  TDeviceWrapper* W = FProxy->Wrapper;
  W->WrapperMode = Options.Interlaced ? 1 : 0;
  bool Result = true;
  try {
    (void)FCache->Update(T1);
    bool Drawn = false;
    const bool First = SetTime(T1) && (FProxy->RootItem->GetModified() || FMotionBlurFrames > 1 || !FLastResult);
    if (First) {
      Result = DrawField(T1);
      Drawn = true;
    }
    bool SecondChanged = false;
    if (Options.Interlaced) SecondChanged = SetTime(T2) && FProxy->RootItem->GetModified();
    if ((First || SecondChanged || FSecondChanged) && Options.Interlaced) {
      if (!Drawn) Result = DrawField(T1);
      W->WrapperMode = 2;
      Result = DrawField(T2) && Result;
    }
    FSecondChanged = SecondChanged;
  } catch (...) {
    Result = false;
  }
  FLastResult = Result;
  return Result;
}

void TKivVideoTransform::Dispose() {
  CloseProject();
  TRefObject::Free(std::exchange(FView, nullptr));
  // Frames the factory keeps for reuse go with it.
  if (FFactory) FFactory->CleanupFreeList(true);
  TRefObject::Free(std::exchange(FFactory, nullptr));
  TRefObject::Free(std::exchange(FProxy, nullptr));
  TFrameRenderer::Dispose();
}

namespace {
TFrameRenderer* AllocTransform(const TFrameRendererOptions& Options) { return new TKivVideoTransform(Options); }
}  // namespace

void InstallProjectRenderer() { AllocFrameRenderer = AllocTransform; }
