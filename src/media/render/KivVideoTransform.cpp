#include "media/render/KivVideoTransform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gpu/compositor/DeviceWrapper.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/Drawer3D.h"
#include "graphics/core/SysBitmap.h"
#include "ini/IniFile.h"
#include "media/clips/KivVideo.h"
#include "media/encode/RenderPool.h"
#include "media/ffmpeg/FFPictureRef.h"
#include "media/ffmpeg/FieldComb.h"
#include "media/ffmpeg/FieldDeinterlacer.h"
#include "media/ffmpeg/FrameConversion.h"
#include "media/sources/VideoFrameExtractor.h"
#include "media/gpu/VideoFrameFactory3D.h"
#include "media/render/OverlayBlend.h"
#include "media/render/PlanesMix.h"
#include "media/render/PlanesMask.h"
#include "media/render/PlanesMove.h"
#include "project/format/ValueCodecs.h"
#include "slideshow/engine/DrawProxy.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/engine/RootItem.h"
#include "slideshow/engine/SlideCache.h"
#include "slideshow/engine/SlideProducer.h"
#include "slideshow/engine/ThirdSlide.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

// Drawn at all: in its visible interval, not hidden, facing the camera and
// not transparent.
bool DirectObjectShown(TKivObject* O) {
  return O->InVisibleInterval && !O->HiddenByAncestor && O->IsVisibleSide() && O->GetOpacity() != 0;
}

// The shown objects under O (O itself not counted); Last the last one met.
void CountShownObjects(TKivObject* O, int32_t& Count, TKivObject*& Last) {
  for (int32_t I = 0; I < O->GetCount(); ++I) {
    TKivObject* C = O->GetItem(I);
    if (!C) continue;
    if (DirectObjectShown(C)) {
      ++Count;
      Last = C;
    }
    CountShownObjects(C, Count, Last);
  }
}

// Whether the object's four corners, projected through the slide's camera,
// are the slide's four corners (each one once), within Tolerance.
bool CoversSlide(TKivObject* O, const TFloatSize& Slide, float Tolerance) {
  TFloatPoint P[4];
  O->GetARoundBoxFlat(0, P, 3);
  const TFloatPoint Corners[4] = {{0, 0}, {Slide.cx, 0}, {Slide.cx, Slide.cy}, {0, Slide.cy}};
  int32_t Met = 0;
  for (const TFloatPoint& Q : P) {
    bool Found = false;
    for (int32_t C = 0; C < 4 && !Found; ++C)
      if (!(Met & (1 << C)) && std::fabs(Q.X - Corners[C].X) <= Tolerance &&
          std::fabs(Q.Y - Corners[C].Y) <= Tolerance) {
        Met |= 1 << C;
        Found = true;
      }
    if (!Found) return false;
  }
  return Met == 15;
}

// Whether the overlay draws anything: a logo or another picture, a box or
// a dialog.
bool OverlayDraws(const TThirdSlide* Overlay) {
  if (!Overlay) return false;
  if (!Overlay->Dialogs.empty() || !Overlay->Boxes.empty()) return true;
  return std::any_of(Overlay->Images.begin(), Overlay->Images.end(), [](const TBmpData& B) { return B.Image != nullptr; });
}

// Whether a slide drawn alone (Drawn, its RGBA float pixels) covers the
// whole frame of Size with opaque pixels.
bool CoversFrameOpaque(const TRect& Drawn, const TFramePixels& Pixels, const TSize& Size) {
  if (Drawn != Rect(0, 0, Size.cx, Size.cy) || Pixels.size() != size_t(Size.cx) * size_t(Size.cy) * 4) return false;
  for (size_t I = 3; I < Pixels.size(); I += 4)
    if (!(Pixels[I] >= 254.5f / 255)) return false;
  return true;
}

}  // namespace

TKivVideoTransform::TKivVideoTransform(const TFrameRendererOptions& AOptions) : Options(AOptions) {
  FProxy = ALLOCPROXY();
  FFactory = new TVideoFrameFactory3D(FProxy->Wrapper->Drawer->Screen, true);
  // A covering clip of a planar frame may leave its drawing to the output
  // pass (the wrapper outlives the factory).
  if (auto* W3 = dynamic_cast<T3DWrapper*>(FProxy->Wrapper)) FFactory->Deferred = &W3->Deferred;
  // Frames of the direct road come from the decoded pictures themselves, and
  // every output keeps them: a frame filled on its extractor's thread writes
  // its textures as it is filled, and a clip's first frames are filled
  // before the first drawn frame makes the device, so they would be drawn
  // empty (the first fields of interlaced or blurred output). A kept picture
  // fills the textures when the frame is first drawn, on the drawing thread.
  FFactory->KeepPictures = true;
}

TVideoFrameFactory* TKivVideoTransform::GetFactory() { return FFactory; }

T3DRenderer* TKivVideoTransform::GetRenderer() {
  TDeviceWrapper* W = FProxy ? FProxy->Wrapper : nullptr;
  return W && W->Drawer && W->Drawer->Screen ? W->Drawer->Screen->Renderer : nullptr;
}

TKivSlideHost* TKivVideoTransform::GetHost() { return FCache ? FCache->Producer->Host : nullptr; }

TKIVEffectManager* TKivVideoTransform::GetEffectManager() { return FSource ? FSource->EffectManager : nullptr; }

void TKivVideoTransform::CloseProject() {
  ForgetSlidePlanes();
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
  // Played once, the show never reaches a second pass: its last slide
  // preloads nothing after it (a copy of the first slide would open every
  // clip of that slide a second time, decoders and all).
  if (FSource->RepMode != TRepMode::rm_Repeat && FSource->SlidesCount > 0) FCache->LastIndex = FSource->SlidesCount - 1;
  FTiming = new TTiming;
  Producer->SetTiming(FTiming);
  FRenderSize = RenderSize;
  FViewport = Viewport;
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
  // The device is (re)made before the next frame that is drawn, not here: a
  // conversion whose frames all take the direct road never starts the GPU.
  FDeviceStale = true;
  // A device made again holds no composed frame of the last read.
  FRepeatable = -1;
  ForgetSlidePlanes();
  if (FDeviceMade) EnsureDevice();
}

void TKivVideoTransform::EnsureDevice() {
  if (!FDeviceStale) return;
  FDeviceStale = false;
  FDeviceMade = true;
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
  EnsureDevice();
  FTiming->Time = T;
  // A clip that covers the output opaquely hides its slide's background:
  // that full-frame fill is left out of this draw (the flag lasts one draw).
  TDirectFrameState S;
  TKivVideo* Video = GatherDirectState(S);
  TKivSlide* Slide = Video && VideoHidesBackground(S) ? Video->GetSlide() : nullptr;
  if (Slide) Slide->BackgroundHidden = true;
  // Such a clip of a planar frame, coded with the output's matrix and drawn
  // by a plain program (no field of its own), is coded straight into the
  // planes; the others are composed as before.
  if (auto* W3 = dynamic_cast<T3DWrapper*>(FProxy->Wrapper)) {
    TFrameSource* Source = Slide ? Video->GetSource() : nullptr;
    W3->FuseCoveringVideo = Source && W3->PlanarOutput && !S.Deinterlaced &&
                            Source->Params.Coding.Matrix == FPlanarMatrix;
    W3->FuseMatrix = FPlanarMatrix;
  }
  bool R = false;
  try {
    R = FProxy->Draw(FCache->Items, FCache->Count, FOverlay);
  } catch (...) {
    if (Slide) Slide->BackgroundHidden = false;
    throw;
  }
  if (Slide) Slide->BackgroundHidden = false;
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
  // A packed frame is no planar read to repeat, and ends the mixing of
  // kept slide planes as well.
  FRepeatable = -1;
  ForgetSlidePlanes();
  const bool Result = DrawFrame(T1, T2);
  W->Bitmap = nullptr;
  return Result;
}

bool TKivVideoTransform::CanRenderPlanes() const {
  auto* W3 = dynamic_cast<T3DWrapper*>(FProxy->Wrapper);
  // Before the device is made the options decide: the offscreen targets
  // read planes for every output that is neither interlaced nor blurred.
  return W3 && !Options.Interlaced && !Options.MotionBlur && (!FDeviceMade || W3->CanReadPlanes());
}

bool TKivVideoTransform::RenderPlanes(double T, uint8_t* Planes, const TVideoYUVCoding& Coding) {
  if (!Planes) return false;
  const int32_t Read = QueuePlanes(T, Coding);
  return Read >= 0 && TakePlanes(Read, Planes);
}

bool TKivVideoTransform::TakePlanes(int32_t Number, uint8_t* Planes) {
  const auto It = std::find_if(FQueued.begin(), FQueued.end(),
                               [Number](const TQueuedPlanes& Q) { return Q.Number == Number; });
  if (It == FQueued.end()) return false;
  const TQueuedPlanes Q = *It;
  FQueued.erase(It);
  const size_t Bytes = Planes420Bytes(FRenderSize);
  if (Q.MoveIn && Q.Mask) {
    // A wipe of two still slides: MoveIn's frame alone through the mask
    // over MoveOut's.
    return Planes && Q.MoveOut && MaskPlanes(*Q.MoveOut, *Q.MoveIn, Q.Mask->Triangles, FMaskScratch, Planes);
  }
  if (Q.MoveIn) {
    // A push or a slide of two still slides: their frames alone moved.
    return Planes && Q.MoveOut && MovePlanes(*Q.MoveOut, Q.OffsetOut, *Q.MoveIn, Q.OffsetIn, Planes);
  }
  if (Q.Out) {
    // A dissolve of two still slides: their planes alone, mixed.
    if (!Planes || !Q.In || Q.Out->size() != Bytes || Q.In->size() != Bytes) return false;
    if (Q.Alpha == 255)
      std::copy(Q.In->begin(), Q.In->end(), Planes);
    else
      MixPlanes(Q.Out->data(), Q.In->data(), Q.Alpha, Planes, Bytes);
    return true;
  }
  if (Q.Read < 0) {
    // An unchanged frame: the planes of the read it repeats, taken before it.
    if (!Planes || FKeptOf != Q.Source || FKeptPlanes.size() != Bytes) return false;
    std::copy(FKeptPlanes.begin(), FKeptPlanes.end(), Planes);
    return true;
  }
  auto* W = dynamic_cast<T3DWrapper*>(FProxy->Wrapper);
  bool Ok = false;
  try {
    Ok = W && W->TakePlanes420(Q.Read, Planes);
  } catch (...) {
    Ok = false;
  }
  if (!Ok || !Planes) return false;
  if (Q.Keep) Q.Keep->assign(Planes, Planes + Bytes);
  // Kept while a frame queued or still to come may repeat them (a read
  // drawn ahead of its successor's change is not copied).
  const bool Repeated = Q.Number == FRepeatable || std::any_of(FQueued.begin(), FQueued.end(), [&Q](const TQueuedPlanes& R) {
                          return R.Read < 0 && R.Source == Q.Number;
                        });
  if (Repeated) {
    FKeptPlanes.assign(Planes, Planes + Bytes);
    FKeptOf = Q.Number;
  }
  return true;
}

int32_t TKivVideoTransform::MaxPlanesInFlight() const {
  return CanRenderPlanes() ? T3DWrapper::MaxPlanesInFlight : 0;
}

int32_t TKivVideoTransform::QueuePlanes(double T, const TVideoYUVCoding& Coding) {
  if (!FCache || !CanRenderPlanes()) return -1;
  auto* W = static_cast<T3DWrapper*>(FProxy->Wrapper);
  if (!W->PlanarOutput || Coding.Matrix != FPlanarMatrix) {
    // The composed frame of a packed render went through the output program
    // only, and a fused frame is coded for one matrix: compose it again.
    W->PlanarOutput = true;
    FPlanarMatrix = Coding.Matrix;
    FLastResult = false;
  }
  W->Bitmap = nullptr;
  const int32_t Number = FQueueNumber = (FQueueNumber + 1) & 0x7FFFFFFF;
  try {
    if (QueueMix(T, Coding, Number)) return Number;
    if (!DrawFrame(T, 0) || !CanRenderPlanes()) {
      FRepeatable = -1;
      return -1;
    }
    // An unchanged picture is neither drawn nor read again: the frame is
    // the planes of the last read, when that read was of the composed frame
    // as it still stands (no other road's frame since) by the same coding.
    if (!FFrameDrawn && FRepeatable >= 0 && Coding == FRepeatableCoding) {
      FQueued.push_back(QueuedPlanes(Number, -1, FRepeatable));
      ++RepeatCount;
      return Number;
    }
    const int32_t Read = W->QueuePlanes420(Coding);
    if (Read < 0) {
      FRepeatable = -1;
      return -1;
    }
    FQueued.push_back(QueuedPlanes(Number, Read, -1));
    FRepeatable = Number;
    FRepeatableCoding = Coding;
    // The frame of one slide alone: its planes are kept for a dissolve out
    // of it while it stays as it is.
    const TRootItem* Root = FProxy->RootItem;
    if (!Root->Filter && Root->Items.size() == 2 && Root->Items[0]) {
      FAlone = TSlidePlanes{Root->Items[0], std::make_shared<std::vector<uint8_t>>(), Coding};
      FQueued.back().Keep = FAlone.Planes;
    }
    return Number;
  } catch (...) {
    FRepeatable = -1;
    return -1;
  }
}

void TKivVideoTransform::ForgetSlidePlanes() {
  FAlone = FIncoming = TSlidePlanes();
  FIncomingDrawn = nullptr;
  FMoving[0] = FMoving[1] = TMovableSlide();
  FMovingDrawn[0] = FMovingDrawn[1] = nullptr;
}

void TKivVideoTransform::ForgetChangedSlides() {
  const std::vector<TDrawItem*>& Items = FProxy->RootItem->Items;
  const bool TopChanged = !Items.empty() && Items.back() && Items.back()->GetModified();
  for (TSlidePlanes* P : {&FAlone, &FIncoming}) {
    if (!P->Slide) continue;
    const bool Shown = Items.size() >= 2 && std::find(Items.begin(), Items.end() - 1, P->Slide) != Items.end() - 1;
    if (TopChanged || !Shown || P->Slide->GetModified()) *P = TSlidePlanes();
  }
  for (TMovableSlide& M : FMoving) {
    if (!M.Slide) continue;
    const bool Shown = Items.size() >= 2 && std::find(Items.begin(), Items.end() - 1, M.Slide) != Items.end() - 1;
    if (TopChanged || !Shown || M.Slide->GetModified()) M = TMovableSlide();
  }
}

bool TKivVideoTransform::QueueMix(double T, const TVideoYUVCoding& Coding, int32_t Number) {
  if (!SetTime(T)) return false;
  ForgetChangedSlides();
  TRootItem* Root = FProxy->RootItem;
  TDeviceWrapper* W = FProxy->Wrapper;
  if (FDeviceStale || FMotionBlurFrames > 1 || !W->Drawer) return false;
  const std::vector<TDrawItem*>& Items = Root->Items;
  auto Queue = [&](const TPlanesBuffer& Out, const TPlanesBuffer& In, uint8_t Alpha) {
    TQueuedPlanes Q = QueuedPlanes(Number, -1, -1);
    Q.Alpha = Alpha;
    Q.Out = Out;
    Q.In = In;
    FQueued.push_back(std::move(Q));
    // Nothing was drawn for this frame: the composed frame is no read of it.
    FRepeatable = -1;
  };
  if (!Root->Filter && Items.size() == 2 && Items[0]) {
    // A slide alone: after its dissolve in, its planes drawn alone are the
    // frame's; later, while no read stands to repeat, those kept.
    if (FIncoming.Slide == Items[0] && FIncoming.Planes && FIncoming.Coding == Coding)
      FAlone = std::exchange(FIncoming, TSlidePlanes());
    if (FRepeatable >= 0 || FAlone.Slide != Items[0] || !FAlone.Planes || !(FAlone.Coding == Coding)) return false;
    Queue(FAlone.Planes, FAlone.Planes, 255);
    ++RepeatCount;
    return true;
  }
  if (QueueMove(T, Coding, Number)) return true;
  // The outgoing slide's planes come from its frame alone read before.
  if (!FAlone.Slide || !(FAlone.Coding == Coding) || Items.size() != 3 || Items[0] != FAlone.Slide) return false;
  uint8_t Alpha = 0;
  if (!Root->IsDissolve(W->Drawer, Alpha)) return false;
  // The incoming slide is drawn alone when it first shows, and again once it
  // stands still after a change.
  if ((FIncoming.Slide != Items[1] || !(FIncoming.Coding == Coding)) &&
      ((FIncomingDrawn == Items[1] && Items[1]->GetModified()) || !DrawIncomingAlone(T, Coding)))
    return false;
  // A slide that lets what lies under it show is drawn in every frame.
  if (!FIncoming.Planes) return false;
  Queue(FAlone.Planes, FIncoming.Planes, Alpha);
  ++MixCount;
  return true;
}

bool TKivVideoTransform::DrawIncomingAlone(double T, const TVideoYUVCoding& Coding) {
  auto* W3 = dynamic_cast<T3DWrapper*>(FProxy->Wrapper);
  TRootItem* Root = FProxy->RootItem;
  if (!W3) return false;
  TDrawItem* In = FIncomingDrawn = Root->Items[1];
  auto Planes = std::make_shared<std::vector<uint8_t>>(Planes420Bytes(FRenderSize));
  bool Ok = false;
  Root->ShowAlone(1);
  Root->ScreenState = FProxy->ScreenState;
  W3->FuseCoveringVideo = false;
  W3->WrapperMode = 0;
  bool Opaque = false;
  try {
    Ok = W3->Draw(Root);
    if (Ok) ++DrawCount;
    // Read at once: the frame's own planes are mixed from these.
    const int32_t Read = Ok ? W3->QueuePlanes420(Coding) : -1;
    Ok = Read >= 0 && W3->TakePlanes420(Read, Planes->data());
    // The mix holds where the slide alone hides what lies under it, in the
    // dissolve the outgoing slide: drawn over transparency, every pixel of
    // the frame must be opaque.
    TRect Drawn;
    TFramePixels Pixels;
    Opaque = Ok && W3->DrawAlone(Root, Drawn, Pixels) && CoversFrameOpaque(Drawn, Pixels, FRenderSize);
  } catch (...) {
    Ok = false;
  }
  // The composed frame is now the incoming slide alone; a failed draw leaves
  // it unknown, so the next frame is drawn whatever changed.
  FLastResult = Ok;
  FRepeatable = -1;
  (void)SetTime(T);
  if (!Ok) return false;
  // A slide that is not opaque is remembered without planes: its frames are
  // drawn while it shows unchanged.
  FIncoming = TSlidePlanes{In, Opaque ? std::move(Planes) : nullptr, Coding};
  return true;
}

bool TKivVideoTransform::QueueMove(double T, const TVideoYUVCoding& Coding, int32_t Number) {
  TRootItem* Root = FProxy->RootItem;
  const std::vector<TDrawItem*>& Items = Root->Items;
  if (Items.size() != 3) return false;
  TSlideShift Shift;
  auto Mask = std::make_shared<TSlideMask>();
  const bool Moves = Root->IsShift(FProxy->Wrapper->Drawer, Shift);
  // A wipe, a shape, a clock hand or a broom: one slide through the
  // transition's triangles over the other as it stands.
  if (!Moves && (!Root->IsMask(FProxy->Wrapper->Drawer, *Mask) || !MaskTrianglesFit(Mask->Triangles))) return false;
  // As for a dissolve, the outgoing slide was read alone before, with no
  // other road's frame since.
  if (FAlone.Slide != Items[0]) return false;
  // The item over the slides stands while they move: it must draw nothing.
  if (Items[2] && (Items[2] != FOverlay || OverlayDraws(FOverlay))) return false;
  // The slides alone fill the frame: the view port is the whole output.
  const TRect& V = Root->ScreenState.ViewRect;
  if (V.Left != 0 || V.Top != 0 || V.Right != FRenderSize.cx || V.Bottom != FRenderSize.cy) return false;
  const TFloatPoint OffsetOut = Shift.MovesA ? Shift.A : TFloatPoint{};
  if (Moves && !MovedPlanesCover(FRenderSize, OffsetOut, Shift.B)) return false;
  // Each slide is drawn alone when it first shows in the transition, and
  // again once it stands still after a change.
  for (int32_t I = 0; I < 2; ++I) {
    TMovableSlide& M = FMoving[I];
    if (M.Slide == Items[size_t(I)] && M.Coding == Coding) continue;
    if ((FMovingDrawn[I] == Items[size_t(I)] && Items[size_t(I)]->GetModified()) || !DrawMovableAlone(I, T, Coding))
      return false;
  }
  // A slide that lets what lies under it show is drawn in every frame.
  if (!FMoving[0].Planes || !FMoving[1].Planes) return false;
  TQueuedPlanes Q = QueuedPlanes(Number, -1, -1);
  Q.MoveOut = FMoving[0].Planes;
  Q.MoveIn = FMoving[1].Planes;
  if (Moves) {
    Q.OffsetOut = OffsetOut;
    Q.OffsetIn = Shift.B;
    ++MoveCount;
  } else {
    if (Mask->MasksA) std::swap(Q.MoveOut, Q.MoveIn);
    Q.Mask = std::move(Mask);
    ++MaskCount;
  }
  FQueued.push_back(std::move(Q));
  // Nothing was drawn for this frame: the composed frame is no read of it.
  FRepeatable = -1;
  return true;
}

bool TKivVideoTransform::DrawMovableAlone(int32_t Index, double T, const TVideoYUVCoding& Coding) {
  auto* W3 = dynamic_cast<T3DWrapper*>(FProxy->Wrapper);
  TRootItem* Root = FProxy->RootItem;
  if (!W3) return false;
  TDrawItem* Slide = FMovingDrawn[Index] = Root->Items[size_t(Index)];
  bool Ok = false;
  auto Planes = std::make_shared<TMovablePlanes>();
  bool Opaque = false;
  Root->ShowAlone(Index);
  Root->ScreenState = FProxy->ScreenState;
  W3->FuseCoveringVideo = false;
  W3->WrapperMode = 0;
  try {
    // Drawn over transparency: the slide moved hides what lies under it
    // only where every pixel of its frame alone is opaque.
    TRect Drawn;
    TFramePixels Pixels;
    Ok = W3->DrawAlone(Root, Drawn, Pixels);
    if (Ok) ++DrawCount;
    Opaque = Ok && CoversFrameOpaque(Drawn, Pixels, FRenderSize);
    Opaque = Opaque && MakeMovablePlanes(Pixels.data(), Pixels.size(), FRenderSize, Coding, *Planes);
  } catch (...) {
    Ok = false;
  }
  // The target drawn into is not the composed frame's, but the frame's
  // items were drawn: the next frame is drawn whatever changed.
  FLastResult = false;
  FRepeatable = -1;
  (void)SetTime(T);
  if (!Ok) return false;
  if (Opaque && Index == 1) {
    // The incoming slide's frames alone after the transition are these
    // planes in place, as after a dissolve.
    auto Alone = std::make_shared<std::vector<uint8_t>>(Planes420Bytes(FRenderSize));
    if (MovePlanes(*Planes, {}, *Planes, {}, Alone->data())) {
      FIncoming = TSlidePlanes{Slide, std::move(Alone), Coding};
      FIncomingDrawn = Slide;
    }
  }
  FMoving[Index] = TMovableSlide{Slide, Opaque ? std::move(Planes) : nullptr, Coding};
  return true;
}

TKivVideo* TKivVideoTransform::GatherDirectState(TDirectFrameState& S) {
  S = TDirectFrameState();
  TRootItem* Root = FProxy->RootItem;
  S.InTransition = Root->InTransition || Root->Filter != nullptr;
  S.MotionBlurFrames = FMotionBlurFrames;
  S.Sharpened = Root->UnsharpAmount > 0;
  S.Interlaced = Options.Interlaced;
  S.OverlayVisible = OverlayDraws(FOverlay);
  TKivSlide* Slide = nullptr;
  S.VisibleSlides = 0;
  for (TDrawItem* Item : Root->Items)
    if (auto* Sl = dynamic_cast<TKivSlide*>(Item)) {
      ++S.VisibleSlides;
      Slide = Sl;
    }
  if (S.VisibleSlides != 1) return nullptr;
  int32_t Count = 0;
  TKivObject* Shown = nullptr;
  CountShownObjects(Slide, Count, Shown);
  S.VisibleObjects = Count;
  auto* Video = dynamic_cast<TKivVideo*>(Shown);
  S.IsVideo = Video != nullptr && Count == 1;
  if (!S.IsVideo) return nullptr;
  TVideoFrameExtractor* E = Video->GetExtractor();
  TFrameSource* Source = Video->GetSource();
  if (!E || !Source || Video->Timing.Duration <= 0) {
    S.IsVideo = false;
    return nullptr;
  }
  // The clip and every object above it up to the slide, whole.
  S.Opacity = Source->Params.HasAlpha ? 0 : 100;
  bool Filtered = Video->ChromaEnable || Source->Params.ColorSpace == vcs_BT2020;
  for (TKivObject* O = Video; O; O = O->Parent) {
    S.Opacity = std::min(S.Opacity, double(O->GetOpacity()));
    Filtered = Filtered || O->ColorFilterActive() || O->GetBlur() > 0 || (O != Slide && O->ShadowEnabled);
    if (O == Slide) break;
  }
  S.Graded = Filtered;
  const TSize Orig = Video->GetOrigSize();
  const TFloatRect& C = Video->CropRect;
  S.Cropped = Video->BorderParams.EnableBorder || C.Left != 0 || C.Top != 0 || C.Right != float(Orig.cx) ||
              C.Bottom != float(Orig.cy);
  // The slide fills the rendered picture (same shape, no viewport of its
  // own), and the clip fills the slide to within an output pixel: a source
  // whose shape differs from the output's only by the rounding of an odd
  // size leaves less than a pixel of bars, and is scaled to fill as the
  // video programs scale it.
  const TFloatSize SS = Slide->Size;
  const bool SlideFills = SS.cx > 0 && SS.cy > 0 && FRenderSize.cx > 0 && FRenderSize.cy > 0 &&
                          std::fabs(SS.cx * float(FRenderSize.cy) - SS.cy * float(FRenderSize.cx)) <=
                              0.001f * SS.cx * float(FRenderSize.cy) &&
                          FViewport.Left == 0 && FViewport.Top == 0 &&
                          FViewport.Right == float(FRenderSize.cx) && FViewport.Bottom == float(FRenderSize.cy);
  S.CoversOutput = SlideFills && CoversSlide(Video, SS, 0.99f * SS.cx / float(FRenderSize.cx));
  const TDeinterlaceType Resolved = ResolveDeinterlaceType(Video->DeinterlaceType, Source->Params);
  S.Deinterlaced = Resolved != tdt_Wave;
  S.Rotation = Video->GetRotation();
  return Video;
}

TDirectFrameState TKivVideoTransform::DirectStateAt(double T) {
  TDirectFrameState S;
  S.VisibleSlides = 0;
  if (!FCache) return S;
  (void)FCache->Update(T);
  if (!SetTime(T)) return S;
  (void)GatherDirectState(S);
  return S;
}

TKivVideo* TKivVideoTransform::ScaleDirect(double T, uint8_t* Planes, const TVideoYUVCoding& Coding, bool Overlays) {
  if (!FCache || !Planes || Coding.FullRange || Options.Interlaced) return nullptr;
  (void)FCache->Update(T);
  if (!SetTime(T)) return nullptr;
  TDirectFrameState S;
  TKivVideo* Video = GatherDirectState(S);
  if (!Video || (Overlays && !S.OverlayVisible)) return nullptr;
  if (Overlays) S.OverlayVisible = false;
  // An interlaced clip is deinterlaced picture by picture: one whose fields
  // show no comb is scaled whole, as a progressive clip's picture is, and
  // one that combs has the field the drawn road would show made whole
  // first.
  const bool Deinterlaced = std::exchange(S.Deinterlaced, false);
  if (DirectFrameRefusal(S) != dfr_None) return nullptr;
  // The clip's extractor to the frame of T, as a draw would put it.
  Video->InternalDraw(nullptr);
  TVideoFrameExtractor* E = Video->GetExtractor();
  if (!E || E->CurrentFrames.empty()) return nullptr;
  S.FrameBlend = E->Interp && E->CurrentFrames.size() >= 2 && E->Lerp > 0;
  if (DirectFrameRefusal(S) != dfr_None) return nullptr;
  TVideoFrame* F = E->GetFrame(0);
  auto* Ref = F ? dynamic_cast<TFFPictureRef*>(F->Picture) : nullptr;
  if (!Ref || !Ref->Picture()) return nullptr;
  const AVFrame* Picture = Ref->Picture();
  if (Deinterlaced && PictureCombed(F, Ref)) {
    TFrameSource* Source = Video->GetSource();
    const TDeinterlaceType Resolved = ResolveDeinterlaceType(Video->DeinterlaceType, Source->Params);
    if (!FDeinterlacer) FDeinterlacer = new TFieldDeinterlacer;
    Picture = FDeinterlacer->Deinterlace(Ref->Picture(), Ref->Format(), DrawsSecondField(Resolved, E->Lerp) ? 1 : 0);
    if (!Picture) return nullptr;
  }
  if (!FScaler) FScaler = new TFFPlanarScaler;
  const TPlanarPicture Out = PlanarPictureOver(Planes, FRenderSize);
  // A turned clip is scaled to the output's size before the turn, then
  // every plane is turned on its own grid.
  const int32_t Turn = (S.Rotation % 360 + 360) % 360;
  if (Turn == 0)
    return FScaler->Scale(Picture, Ref->Format(), Out.Plane, Out.Stride, Out.Width, Out.Height, Coding.Matrix)
               ? Video
               : nullptr;
  const TSize Upright = Turn == 180 ? FRenderSize : TSize{FRenderSize.cy, FRenderSize.cx};
  FTurnPlanes.resize(size_t(TRenderPool::SlotBytes(Upright)));
  const TPlanarPicture Scaled = PlanarPictureOver(FTurnPlanes.data(), Upright);
  if (!FScaler->Scale(Picture, Ref->Format(), Scaled.Plane, Scaled.Stride, Scaled.Width, Scaled.Height,
                      Coding.Matrix))
    return nullptr;
  TurnPicture(Scaled, Out, Turn);
  return Video;
}

bool TKivVideoTransform::PictureCombed(TVideoFrame* F, TFFPictureRef* Ref) {
  // Measured once per decoded picture: a frame repeated or drawn again
  // keeps its answer.
  if (F->Serial != FCombSerial) {
    FCombed = PictureFieldsCombed(Ref->Picture(), Ref->Format());
    FCombSerial = F->Serial;
  }
  return FCombed;
}

bool TKivVideoTransform::RenderDirect(double T, uint8_t* Planes, const TVideoYUVCoding& Coding) {
  try {
    if (!ScaleDirect(T, Planes, Coding, false)) return false;
  } catch (...) {
    // The drawing road tells the failure.
    FLastResult = false;
    return false;
  }
  // The next drawn frame is composed again: the last composed one is older.
  FLastResult = false;
  FRepeatable = -1;
  ++DirectCount;
  return true;
}

bool TKivVideoTransform::RenderOverlaid(double T, uint8_t* Planes, const TVideoYUVCoding& Coding) {
  auto* W3 = dynamic_cast<T3DWrapper*>(FProxy->Wrapper);
  if (!W3 || !FOverlay || !CanRenderPlanes()) return false;
  try {
    if (!ScaleDirect(T, Planes, Coding, true)) return false;
    // The planes hold the picture now: a failure below is the drawing road's
    // to tell, and its frame overwrites them.
    FLastResult = false;
    FRepeatable = -1;
    EnsureDevice();
    TRect Drawn;
    if (!W3->CanReadPlanes() || !W3->DrawAlone(FOverlay, Drawn, FOverlayPixels)) return false;
    if (Drawn.Right > Drawn.Left)
      BlendOverlay420(Planes, FRenderSize, Drawn, FOverlayPixels.data(), OverlayCoding(Coding));
  } catch (...) {
    FLastResult = false;
    return false;
  }
  ++OverlaidCount;
  return true;
}

bool TKivVideoTransform::DrawFrame(double T1, double T2) {
  TDeviceWrapper* W = FProxy->Wrapper;
  W->WrapperMode = Options.Interlaced ? 1 : 0;
  bool Result = true;
  FFrameDrawn = false;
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
      Drawn = true;
    }
    FSecondChanged = SecondChanged;
    FFrameDrawn = Drawn;
  } catch (...) {
    Result = false;
    FFrameDrawn = true;
  }
  FLastResult = Result;
  return Result;
}

void TKivVideoTransform::Dispose() {
  CloseProject();
  TRefObject::Free(std::exchange(FView, nullptr));
  TRefObject::Free(std::exchange(FScaler, nullptr));
  TRefObject::Free(std::exchange(FDeinterlacer, nullptr));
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
