#pragma once
// A show rendered as the encoder renders it, for tests that compare other
// pictures of the show with the encoder's: show source, slide producer and
// cache, clock, overlay and draw proxy into an offscreen frame on the GPU
// back end.

#include <functional>
#include <string>
#include <utility>

#include "SlideIniUtil.h"
#include "base/Monitor.h"
#include "base/Threads.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/DrawProxy.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/RootItem.h"
#include "slideshow/engine/SlideCache.h"
#include "slideshow/engine/SlideProducer.h"
#include "slideshow/engine/ThirdSlide.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivSlideHost.h"

// The show of Text rendered as the encoder renders it, into frames of
// Size; the design (virtual screen) is the show's "opt_scr_width" x
// "opt_scr_height".
class TShowProxyRenderer {
public:
  // MakeFactory, when given, makes the video frame factory of the show's
  // clips once the proxy's device exists.
  using TMakeFactory = std::function<TVideoFrameFactory*(TShowProxyRenderer& Renderer)>;
  TShowProxyRenderer(const std::string& Text, const TSize& ASize, TMakeFactory AMakeFactory = {})
      : Size(ASize), MakeFactory(std::move(AMakeFactory)), ActivitiesBefore(ActivityCount()) {
    Ini = IniFromText(Text);
    Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    auto* Source = new TKivSource(Accessor.Get(), Ini.Get(), false);
    Source->FixedRandom = true;
    // As the encoder: the producer makes the show's slide host.
    auto* Producer = new TSlideProducer(Source, true, true, nullptr, {}, [this]() -> TVideoFrameFactory* {
      if (!Factory && MakeFactory) Factory = MakeFactory(*this);
      return Factory;
    });
    Producer->SetTiming(Clock.Get());
    Producer->SetSize(Size, 100, 100, false);
    Cache = TRef<TSlideCache>::Adopt(new TSlideCache(Producer, true, 2));
    Proxy = TRef<TDrawProxy>::Adopt(ALLOCPROXY());
    Overlay = TRef<TThirdSlide>::Adopt(LoadThirdSlide(Accessor.Get(), Ini.Get(), {0, 0}, true, false,
                                                      Proxy->RootItem, Producer->Host->GetColorProfile(), 0, 0));
    Proxy->RootItem->HiderColor = IntToColor(Ini->ReadInteger(u"Main", u"opt_scr_hidercolor", 0));
    const TRect V = Producer->GetViewPortRect();
    State.ViewRect = {0, 0, Size.cx, Size.cy};
    State.SceneRect = {float(V.Left), float(V.Top), float(V.Right), float(V.Bottom)};
    State.SceneSize = {float(RectWidth(V)), float(RectHeight(V))};
    Frame = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Size, PF_BGRA8));
  }
  // The slides (and the clips' extractors drawing on the proxy's screen) go
  // before the proxy and its screen.
  ~TShowProxyRenderer() {
    Proxy->Wrapper->Bitmap = nullptr;
    Cache = nullptr;
    Overlay = nullptr;
    // A clip's extractor ends its activity a moment later.
    for (int I = 0; I < 300 && Factory && ActivityCount() > ActivitiesBefore; ++I) Sleep(10);
  }

  // Draws the frame of T; false when nothing was drawn.
  bool Render(double T) {
    const TRect R{0, 0, Size.cx, Size.cy};
    if (Proxy->NeedInit(R)) {
      if (!Proxy->Init(R, State)) return false;
      Proxy->Wrapper->Init(Size, false, false, false, false, false);
    }
    Proxy->Wrapper->SetRenderMode(rm_Bitmap);
    Proxy->Wrapper->Bitmap = Frame.Get();
    Clock->Time = T;
    Cache->Update(T);
    return Proxy->Draw(Cache->Items, Cache->Count, Overlay.Get());
  }
  TFColorA At(int32_t X, int32_t Y) const { return Frame->Pixels32(Y)[X]; }

  TSize Size;
  TMakeFactory MakeFactory;
  TVideoFrameFactory* Factory = nullptr;  // made by MakeFactory, owned by its maker
  int32_t ActivitiesBefore;               // the threads running before the show opened
  TRef<TIniFile> Ini;
  TRef<TFileAccessor> Accessor;
  TRef<TTiming> Clock = MakeRef<TTiming>();
  TRef<TSlideCache> Cache;
  TRef<TDrawProxy> Proxy;
  TRef<TThirdSlide> Overlay;
  TScreenState State;
  TRef<TSysBitmap> Frame;
};

