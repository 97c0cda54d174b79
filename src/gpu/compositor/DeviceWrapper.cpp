#include "gpu/compositor/DeviceWrapper.h"

#include <algorithm>
#include <array>
#include <utility>

#include "gpu/DevShader.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "gpu/textures/RenderTargetPool.h"

void TDeviceWrapper::Init(const TSize& Size, bool Interlace, bool Blur, bool SwapFields, bool, bool) {
  OutputSize = Size;
  Option1 = Interlace;
  Option2 = Blur;
  Option3 = SwapFields;
}

void TDeviceWrapper::SetRenderMode(TRenderMode Mode) {
  if (Drawer) Drawer->RenderMode = Mode;
}

void TDeviceWrapper::Dispose() {
  TRefObject::Free(std::exchange(Drawer, nullptr));
  TRefObject::Dispose();
}

TOutputProgram ChooseOutputProgram(bool Interlace, bool Blur, bool YUVOutput, bool CorrectRGB) {
  if (Interlace && Blur) return {YUVOutput ? "INTERLACEBLURSHADER" : "INTERLACEBLURNOYUV", 3};
  if (Interlace) return {YUVOutput ? "INTERLACESHADER" : "INTERLACENOYUV", 2};
  if (Blur) return {YUVOutput ? "BLURSHADER" : "BLURNOYUV", 3};
  if (CorrectRGB) return {YUVOutput ? "CORRECTRGB" : "CORRECTRGBNOYUV", 0};
  return {YUVOutput ? "RGB2YUV" : "EMPTYSHADER", 0};
}

TOutputConstants OutputConstants(const TSize& TexSize, const TSize& Size) {
  const float W = float(TexSize.cx), H = float(TexSize.cy);
  return {{W, H}, {1 / W, 1 / H}, {(Size.cx - 1) / W, (Size.cy - 1) / H}};
}

size_t Planes420Bytes(const TSize& Size) {
  if (Size.cx <= 0 || Size.cy <= 0) return 0;
  const size_t Chroma = size_t((Size.cx + 1) / 2) * size_t((Size.cy + 1) / 2);
  return size_t(Size.cx) * size_t(Size.cy) + 2 * Chroma;
}

TSize Planes420TargetSize(const TSize& Size) {
  const size_t Bytes = Planes420Bytes(Size);
  if (Bytes == 0) return {0, 0};
  const size_t Row = size_t((Size.cx + 3) / 4) * 4;
  return {(Size.cx + 3) / 4, int32_t((Bytes + Row - 1) / Row)};
}

TPlanarConstants PlanarConstants(const TSize& Size, const TVideoYUVCoding& Coding) {
  float Kr = 0.2126f, Kb = 0.0722f;
  if (Coding.Matrix == vm_BT601) {
    Kr = 0.299f;
    Kb = 0.114f;
  } else if (Coding.Matrix == vm_BT2020) {
    Kr = 0.2627f;
    Kb = 0.0593f;
  }
  TPlanarConstants C{};
  C.U0[0] = float(Size.cx);
  C.U0[1] = float(Size.cy);
  C.U0[2] = float((Size.cx + 1) / 2);
  C.U0[3] = float((Size.cy + 1) / 2);
  C.U1[0] = Kr;
  C.U1[1] = Kb;
  C.U1[2] = Coding.FullRange ? 1.0f : 219.0f / 255;
  C.U1[3] = Coding.FullRange ? 0.0f : 16.0f / 255;
  C.U2[0] = Coding.FullRange ? 1.0f : 224.0f / 255;
  C.U2[1] = 128.0f / 255;
  C.U2[2] = float(Planes420TargetSize(Size).cx);
  return C;
}

TOverlayCoding OverlayCoding(const TVideoYUVCoding& Coding) {
  const TPlanarConstants C = PlanarConstants(TSize{2, 2}, Coding);
  const float Kr = C.U1[0], Kb = C.U1[1], Kg = 1 - Kr - Kb, YS = C.U1[2], CS = C.U2[0];
  const float SB = CS / (2 - 2 * Kb), SR = CS / (2 - 2 * Kr);
  return {{{Kr * YS, Kg * YS, Kb * YS}, {-Kr * SB, -Kg * SB, (1 - Kb) * SB}, {(1 - Kr) * SR, -Kg * SR, -Kb * SR}},
          {C.U1[3], C.U2[1], C.U2[1]}};
}

T3DWrapper::T3DWrapper() {
  OwnScreen = new T3DScreen;
  Drawer = new T3DDrawer(OwnScreen);
}

void T3DWrapper::UpdateDevice(TDrawDevice* Device) {
  OwnScreen->AssignDevice(Device);
  Drawer->Init();
}

bool T3DWrapper::CanUseShader() { return Drawer->CanUseShader() == sha_Ok; }

void T3DWrapper::Init(const TSize& Size, bool Interlace, bool Blur, bool SwapFields, bool YUVOutput,
                      bool CorrectRGB) {
  TDeviceWrapper::Init(Size, Interlace, Blur, SwapFields, YUVOutput, CorrectRGB);
  if (!CanUseShader()) return;
  TRefObject::Free(std::exchange(FirstTarget, nullptr));
  DropPlanes420();
  for (TPlanarRead& P : PlanarReads) TRefObject::Free(std::exchange(P.Target, nullptr));
  TRefObject::Free(std::exchange(OverlayTarget, nullptr));
  Deferred.Release();
  FusedFrame = ComposedInOverlay = false;
  ClearedFirst = ClearedSecond = nullptr;
  // The frame is drawn and read whole: its targets have the output's own
  // size, not the next power of two. They hold half floats: a video's
  // Y'CbCr outside the RGB cube (saturated colours coded with another
  // matrix than the one read) keeps its colour until the output program
  // codes it again, instead of being clipped to the cube.
  FirstTarget = new TRenderTargetTexture(OwnScreen, Size, tt_RTFloat);
  Ready = FirstTarget->GetTexture() != nullptr;
  if (!Ready) return;
  TRefObject::Free(std::exchange(SecondTarget, nullptr));
  if (Interlace) SecondTarget = new TRenderTargetTexture(OwnScreen, Size, tt_RTFloat);
  const TOutputProgram P = ChooseOutputProgram(Interlace, Blur, YUVOutput, CorrectRGB);
  CreateShader(P.Name, P.ConstCount);
}

bool T3DWrapper::CreateShader(const char* Source, int32_t ConstCount) {
  TRefObject::Free(std::exchange(DrawOperator, nullptr));
  // The output replaces the target: a blend would mix in what the device's
  // surface held before (the previous frame).
  DrawOperator = T3DRenderer::CreateDrawOperator(OwnScreen->Renderer, Data2ByteString(Source), bf_Bokeh, ConstCount);
  return true;
}

bool T3DWrapper::Draw(TDrawItem* Item) {
  if (Drawer->RenderMode == rm_Screen) {
    Drawer->DrawItem(Item, ScreenState);
    return true;
  }
  if (!Ready) return false;
  if (PlanarOutput && FuseCoveringVideo && WrapperMode == 0 && CanFuse() && DrawFused(Item)) return true;
  FusedFrame = ComposedInOverlay = false;
  TRenderTargetTexture* Field = WrapperMode == 2 ? SecondTarget : FirstTarget;
  T3DTexture* T = Field ? Field->GetTexture() : nullptr;
  if (!T) return false;
  OwnScreen->BeginScene();
  try {
    OwnScreen->SetRenderTarget(T, 0, 0, false);
    try {
      // A new texture holds whatever its memory held: black before its first
      // frame, since a slide hidden under its clip draws no background and
      // blending reads what lies below.
      T3DTexture*& Cleared = Field == SecondTarget ? ClearedSecond : ClearedFirst;
      if (Cleared != T) {
        OwnScreen->Clear(CLA_BLACK, false);
        Cleared = T;
      }
      Drawer->DrawItem(Item, ScreenState);
    } catch (...) {
      OwnScreen->SetRenderTarget(nullptr, 0, 0, false);
      throw;
    }
    OwnScreen->SetRenderTarget(nullptr, 0, 0, false);
  } catch (...) {
    OwnScreen->EndScene(false);
    throw;
  }
  OwnScreen->EndScene(false);
  if (WrapperMode == 1) return true;
  // The planar read converts the composed frame itself.
  if (PlanarOutput && CanReadPlanes()) return true;
  const TRect& SR = Drawer->Screen->ScreenRect;
  const TSize Size{SR.Right - SR.Left, SR.Bottom - SR.Top};
  const bool Result = Option1 && !Option3 ? ImplementShader(SecondTarget, FirstTarget, Size)
                                          : ImplementShader(FirstTarget, SecondTarget, Size);
  if (Result && Bitmap) return Drawer->GetBuffer(Bitmap);
  return Result;
}

bool T3DWrapper::DrawOverTransparency(TDrawItem* Item) {
  T3DRenderer* R = OwnScreen->Renderer;
  if (!R) return false;
  if (!OverlayTarget) {
    OverlayTarget = new TRenderTargetTexture(OwnScreen, OutputSize, tt_RTFloat);
    // A new texture holds whatever its memory held.
    OverlayDrawn = {0, 0, OutputSize.cx, OutputSize.cy};
  }
  T3DTexture* T = OverlayTarget->GetTexture();
  if (!T) return false;
  // Where this draw lands, so that the next one clears only that.
  TDrawCapture Drawn;
  bool Cleared = false;
  OwnScreen->BeginScene();
  try {
    OwnScreen->SetRenderTarget(T, 0, 0, false);
    try {
      Cleared = R->ClearTargetRect(OverlayDrawn, TFColorA{0, 0, 0, 0});
      R->Capture = &Drawn;
      Drawer->DrawItem(Item, ScreenState);
      R->Capture = nullptr;
    } catch (...) {
      R->Capture = nullptr;
      OwnScreen->SetRenderTarget(nullptr, 0, 0, false);
      throw;
    }
    OwnScreen->SetRenderTarget(nullptr, 0, 0, false);
  } catch (...) {
    OwnScreen->EndScene(false);
    OverlayDrawn = {0, 0, OutputSize.cx, OutputSize.cy};
    throw;
  }
  OwnScreen->EndScene(false);
  // A margin of a pixel for the rasterizer's rounding at the edges.
  OverlayDrawn = Drawn.PixelBounds(OutputSize, 1);
  if (!Cleared) {
    // The old drawing is still there: all of it goes next time.
    OverlayDrawn = {0, 0, OutputSize.cx, OutputSize.cy};
    return false;
  }
  return true;
}

bool T3DWrapper::DrawFused(TDrawItem* Item) {
  Deferred.Release();
  Deferred.Wanted = true;
  Deferred.OutputMatrix = FuseMatrix;
  Deferred.Target = OutputSize;
  bool Drawn = false;
  try {
    Drawn = DrawOverTransparency(Item);
  } catch (...) {
    Deferred.Wanted = false;
    Deferred.Release();
    throw;
  }
  Deferred.Wanted = false;
  if (!Drawn) {
    // Drawn again the usual way.
    Deferred.Release();
    return false;
  }
  // A frame whose video was drawn after all lies whole in the target: the
  // covering video replaced every pixel (everything else there was
  // transparent), so it is the frame the usual way composes.
  FusedFrame = Deferred.Taken;
  ComposedInOverlay = !FusedFrame;
  if (FusedFrame) ++FusedFrames;
  return true;
}

bool T3DWrapper::DrawAlone(TDrawItem* Item, TRect& Drawn, TFramePixels& Pixels) {
  Drawn = TRect{0, 0, 0, 0};
  if (!Ready || !Item || WrapperMode != 0) return false;
  Deferred.Release();
  // What the target holds is no composed frame any more.
  FusedFrame = ComposedInOverlay = false;
  if (!DrawOverTransparency(Item)) return false;
  if (OverlayDrawn.Right <= OverlayDrawn.Left || OverlayDrawn.Bottom <= OverlayDrawn.Top) {
    Pixels.clear();
    return true;
  }
  Drawn = OverlayDrawn;
  Pixels.resize(size_t(Drawn.Right - Drawn.Left) * size_t(Drawn.Bottom - Drawn.Top) * 4);
  T3DSurface* Surface = OverlayTarget->GetTexture()->GetSurface(0);
  return Surface && Surface->ReadRectFloats(Drawn, Pixels.data());
}

bool T3DWrapper::ImplementShader(TRenderTargetTexture* First, TRenderTargetTexture* Second, const TSize& Size) {
  T3DScreen* S = Drawer->Screen;
  T3DRenderer* R = S->Renderer;
  if (!R || !DrawOperator || !First) return false;
  // The scene comes first: starting one resets what the renderer holds for
  // its buffers.
  S->BeginScene();
  bool Ok = R->SetShader(DrawOperator);
  // Each pair goes out as a whole four-float buffer.
  const TOutputConstants C = OutputConstants({First->TexWidth, First->TexHeight}, Size);
  for (int32_t I = 0; I < 3 && Ok; ++I) {
    const float* P = I == 0 ? C.U0 : I == 1 ? C.U1 : C.U2;
    const float V[4] = {P[0], P[1], 0, 0};
    Ok = R->SetShaderConstantF(I, V, 4, false);
  }
  if (Ok) {
    // One scene unit is one output pixel.
    TScreenState State;
    State.ViewRect = TRect{0, 0, Size.cx, Size.cy};
    State.SceneRect = {0, 0, float(Size.cx), float(Size.cy)};
    State.SceneSize = {float(Size.cx), float(Size.cy)};
    S->SetScreenState(State);
    const TFloatRect Rect{0, 0, float(Size.cx), float(Size.cy)};
    if (!Second) {
      S->DrawQuad(First, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, Rect);
    } else {
      TCustomTexture* const Tex[] = {First, Second};
      const TFloatRect Rs[] = {Rect, Rect};
      S->DrawColoredQuad(Tex, 2, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, Rs, CLA_WHITE, CLA_WHITE,
                         CLA_WHITE, CLA_WHITE);
    }
  }
  S->EndScene(false);
  return R->SetShader(nullptr) && Ok;
}

T3DWrapper::TPlanarRead* T3DWrapper::FreePlanarRead() {
  const TSize TS = Planes420TargetSize(OutputSize);
  for (TPlanarRead& P : PlanarReads) {
    if (P.Read >= 0) continue;
    if (!P.Target || !(P.Target->Size == TS)) {
      TRefObject::Free(std::exchange(P.Target, nullptr));
      P.Target = new TRenderTargetTexture(OwnScreen, TS, false, false, false, true);
    }
    return P.Target->GetTexture() ? &P : nullptr;
  }
  return nullptr;
}

bool T3DWrapper::ReadPlanes420(uint8_t* Dest, const TVideoYUVCoding& Coding) {
  if (!Dest) return false;
  const int32_t Read = QueuePlanes420(Coding);
  return Read >= 0 && TakePlanes420(Read, Dest);
}

bool T3DWrapper::TakePlanes420(int32_t Read, uint8_t* Dest) {
  if (Read < 0) return false;
  TPlanarRead& P = PlanarReads[Read % MaxPlanesInFlight];
  if (P.Read < 0 || !P.Target || P.Serial != Read / MaxPlanesInFlight) return false;
  T3DSurface* Surface = P.Target->GetTexture() ? P.Target->GetTexture()->GetSurface(0) : nullptr;
  const bool Ok = Surface && Surface->TakeReadBytes(P.Read, Dest, Dest ? P.Bytes : 0);
  P.Read = -1;
  return Ok && Dest;
}

void T3DWrapper::DropPlanes420() {
  for (const TPlanarRead& P : PlanarReads)
    if (P.Read >= 0) (void)TakePlanes420(P.Serial * MaxPlanesInFlight + int32_t(&P - PlanarReads), nullptr);
}

int32_t T3DWrapper::PlanesInFlight() const {
  int32_t N = 0;
  for (const TPlanarRead& P : PlanarReads) N += P.Read >= 0 ? 1 : 0;
  return N;
}

namespace {

// Runs Draws (the conversion's programs and quads, over a scene of one unit
// a texel) into Target, the planar target of a picture of Size, and starts
// the transfer of the picture's planes into a pixel buffer object: the
// read's number, -1 when drawing or the transfer failed.
template <class F>
int32_t DrawIntoPlanes(T3DScreen* S, T3DTexture* Target, const TSize& Size, F Draws) {
  T3DRenderer* R = S->Renderer;
  const TSize TS = Planes420TargetSize(Size);
  S->BeginScene();
  bool Ok = true;
  try {
    S->SetRenderTarget(Target, 0, 0, false);
    TScreenState State;
    State.ViewRect = TRect{0, 0, TS.cx, TS.cy};
    State.SceneRect = {0, 0, float(TS.cx), float(TS.cy)};
    State.SceneSize = {float(TS.cx), float(TS.cy)};
    S->SetScreenState(State);
    // Constants after the target: a new target forgets them.
    Ok = Draws(TS);
    Ok = R->SetShader(nullptr) && Ok;
    S->SetRenderTarget(nullptr, 0, 0, false);
  } catch (...) {
    R->SetShader(nullptr);
    S->EndScene(false);
    throw;
  }
  S->EndScene(false);
  if (!Ok) return -1;
  T3DSurface* Surface = Target->GetSurface(0);
  return Surface ? Surface->QueueReadBytes(Planes420Bytes(Size)) : -1;
}

}  // namespace

int32_t T3DWrapper::QueuePlanes420(const TVideoYUVCoding& Coding) {
  if (!CanReadPlanes()) return -1;
  TPlanarRead* Slot = FreePlanarRead();
  if (!Slot) return -1;
  const int32_t Queued = FusedFrame ? QueueFused(*Slot, Coding) : QueueComposed(*Slot, Coding);
  if (Queued < 0) return -1;
  Slot->Read = Queued;
  Slot->Bytes = Planes420Bytes(OutputSize);
  // The number tells the queue too, so a number whose read was dropped (a
  // device set up again) never takes a later frame's planes.
  ReadSerial = (ReadSerial + 1) & 0xFFFFFF;
  Slot->Serial = ReadSerial;
  return int32_t(ReadSerial * MaxPlanesInFlight + (Slot - PlanarReads));
}

int32_t T3DWrapper::QueueComposed(TPlanarRead& Slot, const TVideoYUVCoding& Coding) {
  TRenderTargetTexture* Composed = ComposedInOverlay ? OverlayTarget : FirstTarget;
  const TSize Size = OutputSize;
  const TSize TS = Planes420TargetSize(Size);
  if (!Composed || TS.cx <= 0 || TS.cy <= 0 || Size.cx > Composed->TexWidth || Size.cy > Composed->TexHeight)
    return -1;
  T3DRenderer* R = OwnScreen->Renderer;
  if (!R) return -1;
  // A width that is a multiple of eight lays the luma rows on the target's
  // rows and keeps each texel's bytes in one row of one plane: the luma and
  // the chroma rows are then drawn apart, each by a program that finds its
  // place once a texel.
  const bool Banded = Size.cx % 8 == 0;
  const char* const Names[2] = {"PLANAR420Y", "PLANAR420C"};
  for (int32_t I = 0; Banded && I < 2; ++I) {
    if (!PlanarBandOps[I])
      PlanarBandOps[I] = T3DRenderer::CreateDrawOperator(R, Data2ByteString(Names[I]), bf_Bokeh, 3);
    if (!PlanarBandOps[I]) return -1;
  }
  if (!Banded && !PlanarOperator)
    PlanarOperator = T3DRenderer::CreateDrawOperator(R, Data2ByteString("PLANAR420"), bf_Bokeh, 3);
  if (!Banded && !PlanarOperator) return -1;
  return DrawIntoPlanes(OwnScreen, Slot.Target->GetTexture(), Size, [&](const TSize& T) {
    const TPlanarConstants C = PlanarConstants(Size, Coding);
    const struct {
      TDrawOperator* Op;
      int32_t Top, Bottom;
    } Bands[2] = {{Banded ? PlanarBandOps[0] : PlanarOperator, 0, Banded ? Size.cy : T.cy},
                  {PlanarBandOps[1], Size.cy, Banded ? T.cy : 0}};
    for (const auto& B : Bands) {
      if (B.Bottom <= B.Top) continue;
      if (!R->SetShader(B.Op) || !R->SetShaderConstantF(0, C.U0, 4, false) ||
          !R->SetShaderConstantF(1, C.U1, 4, false) || !R->SetShaderConstantF(2, C.U2, 4, false))
        return false;
      OwnScreen->DrawQuad(Composed, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY,
                          TFloatRect{0, float(B.Top), float(T.cx), float(B.Bottom)});
    }
    return true;
  });
}

int32_t T3DWrapper::QueueFused(TPlanarRead& Slot, const TVideoYUVCoding& Coding) {
  if (!CanFuse() || !Deferred.Taken || !OverlayTarget || Coding.Matrix != FuseMatrix) return -1;
  T3DScreen* S = OwnScreen;
  T3DRenderer* R = S->Renderer;
  if (!R) return -1;
  const char* const Names[4] = {"PLANARVIDEOY", "PLANARVIDEOC", "PLANARVIDEOY0", "PLANARVIDEOC0"};
  for (int32_t I = 0; I < 4; ++I) {
    if (!FusedOps[I]) FusedOps[I] = T3DRenderer::CreateDrawOperator(R, Data2ByteString(Names[I]), bf_Bokeh, 5);
    if (!FusedOps[I]) return -1;
  }
  T3DTexture* Target = Slot.Target->GetTexture();
  const TSize Size = OutputSize, TS = Planes420TargetSize(Size);
  const int64_t Luma = int64_t(Size.cx) * Size.cy, Chroma = int64_t((Size.cx + 1) / 2) * ((Size.cy + 1) / 2);
  const TPlanarConstants C = PlanarConstants(Size, Coding);
  const float YS = C.U1[2];
  const TOverlayCoding O3 = OverlayCoding(Coding);
  const float* Map = Deferred.Map;
  // One draw a plane, over the rows of the target that hold it: Y, Cb, Cr.
  struct TPlaneDraw {
    bool Chroma;
    TCustomTexture* Plane;
    int64_t First, Bytes;
    std::array<float, 4> Weights;
    float Sample[2];
  };
  const float Half = 0.50196f;  // the video programs' chroma zero
  const float SB = C.U2[0] / (2 - 2 * C.U1[1]), SR = C.U2[0] / (2 - 2 * C.U1[0]);
  const float* Q = Deferred.Coefficients;
  const auto W = [&O3](int32_t P) {
    return std::array<float, 4>{O3.Rgb[P][0], O3.Rgb[P][1], O3.Rgb[P][2], O3.Offset[P]};
  };
  const TPlaneDraw Draws[3] = {
      {false, Deferred.Planes[0], 0, Luma, W(0), {YS * Deferred.Luma[0], -YS * Deferred.Luma[0] * Deferred.Luma[1]}},
      {true, Deferred.Planes[1], Luma, Chroma, W(1), {Q[3] * SB, -Half * Q[3] * SB}},
      {true, Deferred.Planes[2], Luma + Chroma, Chroma, W(2), {Q[0] * SR, -Half * Q[0] * SR}},
  };
  const int64_t RowBytes = int64_t(TS.cx) * 4;
  const TRect& O = OverlayDrawn;
  const bool Overlay = O.Right > O.Left && O.Bottom > O.Top;
  return DrawIntoPlanes(S, Target, Size, [&](const TSize&) {
    for (const TPlaneDraw& D : Draws) {
      const float U0[4] = {C.U0[0], C.U0[1], C.U0[2], C.U0[3]};
      const float U1[4] = {Map[0], Map[1], Map[2], float(TS.cx)};
      const float U2[4] = {Map[3], Map[4], Map[5], float(D.First)};
      const float U4[4] = {D.Sample[0], D.Sample[1], 0, 0};
      // The target's rows of the plane, and among them those of the plane's
      // rows the overlay reaches (a chroma row takes two picture rows).
      const int64_t PlaneTop = D.First / RowBytes, PlaneBottom = (D.First + D.Bytes + RowBytes - 1) / RowBytes;
      const int64_t Width = D.Chroma ? (Size.cx + 1) / 2 : Size.cx;
      const int64_t R0 = D.Chroma ? O.Top / 2 : O.Top, R1 = D.Chroma ? (O.Bottom + 1) / 2 : O.Bottom;
      const int64_t OverTop = Overlay ? std::clamp((D.First + R0 * Width) / RowBytes, PlaneTop, PlaneBottom) : PlaneTop;
      const int64_t OverBottom =
          Overlay ? std::clamp((D.First + R1 * Width + RowBytes - 1) / RowBytes, OverTop, PlaneBottom) : PlaneTop;
      const struct {
        int64_t Top, Bottom;
        bool Over;
      } Bands[3] = {{PlaneTop, OverTop, false}, {OverTop, OverBottom, true}, {OverBottom, PlaneBottom, false}};
      for (const auto& P : Bands) {
        if (P.Bottom <= P.Top) continue;
        if (!R->SetShader(FusedOps[(P.Over ? 0 : 2) + (D.Chroma ? 1 : 0)]) ||
            !R->SetShaderConstantF(0, U0, 4, false) || !R->SetShaderConstantF(1, U1, 4, false) ||
            !R->SetShaderConstantF(2, U2, 4, false) || !R->SetShaderConstantF(3, D.Weights, 4, false) ||
            !R->SetShaderConstantF(4, U4, 4, false))
          return false;
        TCustomTexture* const Tex[] = {OverlayTarget, D.Plane};
        const TFloatRect Rect{0, float(P.Top), float(TS.cx), float(P.Bottom)};
        const TFloatRect Rs[] = {Rect, Rect};
        S->DrawColoredQuad(Tex, 2, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, Rs, CLA_WHITE, CLA_WHITE,
                           CLA_WHITE, CLA_WHITE);
      }
    }
    return true;
  });
}

void T3DWrapper::Dispose() {
  Deferred.Release();
  for (TDrawOperator*& Op : FusedOps) TRefObject::Free(std::exchange(Op, nullptr));
  TRefObject::Free(std::exchange(OverlayTarget, nullptr));
  DropPlanes420();
  for (TPlanarRead& P : PlanarReads) TRefObject::Free(std::exchange(P.Target, nullptr));
  TRefObject::Free(std::exchange(PlanarOperator, nullptr));
  for (TDrawOperator*& Op : PlanarBandOps) TRefObject::Free(std::exchange(Op, nullptr));
  TRefObject::Free(std::exchange(DrawOperator, nullptr));
  TRefObject::Free(std::exchange(FirstTarget, nullptr));
  TRefObject::Free(std::exchange(SecondTarget, nullptr));
  TRefObject::Free(std::exchange(Drawer, nullptr));
  TRefObject::Free(std::exchange(OwnScreen, nullptr));
  TDeviceWrapper::Dispose();
}
