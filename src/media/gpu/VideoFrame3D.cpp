#include "media/gpu/VideoFrame3D.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Shader.h"
#include "gpu/Texture3D.h"
#include "gpu/textures/ColorGradeTexture.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/gpu/DeferredVideo.h"
#include "media/gpu/VideoFrameFactory3D.h"
#include "media/gpu/YUV3D.h"

using VideoFrameUtils::TVec4;
using VideoFrameUtils::VertexAlpha;
using VideoFrameUtils::ds_Progressive;

TVideoFrame3D::TVideoFrame3D(TVideoSource* Source, T3DScreen* AScreen, bool DeferTextures)
    : TVideoFrame(Source), Screen(AScreen) {
  YUV = new T3DYUV(Screen, Params.Size.cx, Params.Size.cy, Params.HasAlpha, false, DeferTextures);
}

void TVideoFrame3D::Dispose() {
  TRefObject::Free(std::exchange(YUV, nullptr));
  TRefObject::Free(std::exchange(FStaged, nullptr));
  TVideoFrame::Dispose();
}

void TVideoFrame3D::UpdateImage(TVideoSource* Source) {
  FUploadPending = Picture && Picture->Holds();
  if (FUploadPending || !Source || !YUV) return;
  if (YUV->IsRGBA) {
    if (!FStaged) FStaged = AllocSysBitmap(YUV->Width, YUV->Height, PF_BGRA8);
    FUploadPending = FStaged && Source->GetFrameRGB(FStaged);
    return;
  }
  Source->GetFrameYUV(YUV);
}

void TVideoFrame3D::EnsureUploaded() {
  if (!FUploadPending) return;
  FUploadPending = false;
  if (FStaged && !(Picture && Picture->Holds())) {
    if (!YUV) return;
    if (TSysBitmap* Plane = YUV->LockTexture(fc_alpha)) {
      Plane->AssignPixels(Rect(0, 0, FStaged->Width, FStaged->Height), FStaged, {0, 0});
      YUV->UnLockTexture(fc_alpha, Plane);
    }
    return;
  }
  if (!Picture) return;
  if (YUV) (void)Picture->CopyTo(YUV);
  // Drawn once, drawn from the textures after: the decoder has its buffers
  // back (a frame without its picture is drawn, never sent on directly).
  Picture->Release();
}

namespace {

bool IsEmpty(const TFloatRect& R) { return !(R.Right > R.Left) || !(R.Bottom > R.Top); }

TFloatRect Halved(const TFloatRect& R) { return {R.Left * 0.5f, R.Top * 0.5f, R.Right * 0.5f, R.Bottom * 0.5f}; }

void SetProgram(T3DRenderer* R, TShader* Program) { R->SetShader(Program ? Program->GetOperator() : nullptr); }

void SetConstant(T3DRenderer* R, int32_t Index, const TVec4& V) { R->SetShaderConstantF(Index, V, 4, false); }

// Two lookup tables on stages L and L + 1. They sample with the state of the
// planes on stage 0: interpolated between the cells, and clamped, so colours
// beyond 0..1 read the end cells.
void SetTables(T3DRenderer* R, int32_t L, TCustomColoringTexture* T1, TCustomColoringTexture* T2) {
  T3DTexture* Tex[2] = {T1 ? T1->GetTexture() : nullptr, T2 ? T2->GetTexture() : nullptr};
  for (int32_t I = 0; I < 2; ++I) R->SetTextureOnStage(L + I, Tex[I]);
}

void ClearTables(T3DRenderer* R, int32_t L) {
  R->SetTextureOnStage(L, nullptr);
  R->SetTextureOnStage(L + 1, nullptr);
}

// One quad of up to six textures, through the antialiased fringe when Coords
// is given: stage 0 and 3 at Rect, the others at its half.
void DrawPlanes(T3DScreen* Screen, std::span<TCustomTexture* const> Textures, const T3DPoint& Origin,
                const TFloatPoint& Centre, const T3DVector& X, const T3DVector& Y, const TFloatRect& Rect,
                const TFColorA& Colour, const TAntialiaseCoords* Coords) {
  const int32_t Count = int32_t(Textures.size());
  if (Coords) {
    Screen->DrawAntialiaseCoords(Textures, Count, *Coords, Colour, Colour, Colour, Colour, ALLSIDES);
    return;
  }
  const TFloatRect Half = Halved(Rect);
  const TFloatRect Rects[6] = {Rect, Half, Half, Rect, Half, Half};
  Screen->DrawColoredQuad(Textures, Count, Origin, Centre, X, Y, std::span(Rects, size_t(Count)), Colour, Colour,
                          Colour, Colour);
}

}  // namespace

void TVideoFrame3D::DrawEx(TVideoFrame3D* Next, const T3DPoint& Origin, const TFloatPoint& Centre,
                           const T3DVector& X, const T3DVector& Y, const VideoFrameUtils::TVideoExtParams& Params) {
  T3DRenderer* R = Screen ? Screen->Renderer : nullptr;
  if (!R || !YUV || !Factory || !Screen->GetInited()) return;
  EnsureUploaded();
  if (Next) Next->EnsureUploaded();
  const TFColorA Colour{255, 255, 255, VertexAlpha(Params.Opacity)};
  // An empty source rectangle draws the whole frame.
  const TFloatRect Rect =
      IsEmpty(Params.SrcRect) ? TFloatRect{0, 0, float(YUV->Width), float(YUV->Height)} : Params.SrcRect;
  TAntialiaseCoords Coords;
  const TAntialiaseCoords* AA = nullptr;
  if (Params.Antialiased) {
    const TRect& V = Screen->ViewRect;
    const T3DPoint Eye{float((V.Left + V.Right) * 0.5), float((V.Top + V.Bottom) * 0.5), float(-(V.Bottom - V.Top))};
    T3DBasis Basis;
    _3DInitBasis(Basis, Origin, X, Y, VectorProduct(X, Y));
    Screen->CalcAntialiaseCoords(Coords, Basis, Centre, Eye, Rect, ALLSIDES);
    AA = &Coords;
  }
  const TColorGradeParams& Grade = Params.Grade;
  const float Factor = Grade.Factor;

  if (YUV->TexRGBA) {
    TCustomTexture* const Tex[] = {YUV->TexRGBA};
    TShader* Program = Grade.Type == cgt_Cube ? Factory->ShGrading
                       : Grade.Type == cgt_Linear ? Factory->ShGradeLinear
                                                  : nullptr;
    if (!Program || !Grade.Table1 || !Grade.Table2) {
      DrawPlanes(Screen, Tex, Origin, Centre, X, Y, Rect, Colour, AA);
      return;
    }
    SetProgram(R, Program);
    SetTables(R, 1, Grade.Table1, Grade.Table2);
    SetConstant(R, 0, {Factor, 0, 0, 0});
    DrawPlanes(Screen, Tex, Origin, Centre, X, Y, Rect, Colour, AA);
    SetProgram(R, nullptr);
    ClearTables(R, 1);
    return;
  }
  if (YUV->TexGray) {
    TCustomTexture* const Tex[] = {YUV->TexGray};
    DrawPlanes(Screen, Tex, Origin, Centre, X, Y, Rect, Colour, AA);
    return;
  }
  if (!YUV->TexY || !YUV->TexU || !YUV->TexV) return;

  // The program; a program the factory did not make (no full set) falls back
  // to the plain progressive one.
  const bool Blend = Next && Next->YUV && Next->YUV->TexY && Next->YUV->TexU && Next->YUV->TexV && Factory->ShVideo2;
  const bool Keyed = !Blend && Params.Chroma.Enabled && Factory->ShChromaKey;
  const bool Deinterlaced = !Blend && !Keyed && Params.Stage != ds_Progressive && Factory->ShDeinter;
  TShader* Program = Factory->ShVideo;
  TVec4 C1{Factor, 0, 0, 0};
  int32_t L = 3;
  if (Blend) {
    Program = Factory->ShVideo2;
    C1 = {Factor, float(std::clamp(Params.Interp, 0.0, 1.0)), 0, 0};
    L = 6;
  } else if (Keyed) {
    Program = Factory->ShChromaKey;
    const float D = Params.Chroma.Delta;
    C1 = {Factor, 0, D, D > 0 ? 1 / D : 0};
  } else if (Deinterlaced) {
    Program = Factory->ShDeinter;
    // The picture's own rows: the planes' allocations may be taller.
    C1 = {Factor, float(YUV->Height), 0, 0};
  }
  // The programs always read two cube tables; a grade without them (or with
  // the flat tables of a per-channel grade, which a cube stage cannot read)
  // is drawn through the identity.
  const bool Cubes = Grade.Type != cgt_Linear && Grade.Table1;
  TCustomColoringTexture* T1 = Cubes ? Grade.Table1 : Factory->IdentityGrade;
  TCustomColoringTexture* T2 = Cubes && Grade.Table2 ? Grade.Table2 : T1;
  // A plain frame without a grade skips the two identity lookups.
  const bool Plain = !Cubes && Program == Factory->ShVideo && Factory->ShVideoPlain;
  if (Plain) Program = Factory->ShVideoPlain;
  // An opaque frame over the whole target replaces what lies below: no
  // blend reads the target, and its edges lie on the target's.
  if (Plain && Params.Opaque && Colour.A == 255 && Factory->ShVideoOpaque) {
    Program = Factory->ShVideoOpaque;
    AA = nullptr;
    if (Defer(Origin, Centre, X, Y, Rect, Colour)) return;
  }
  SetProgram(R, Program);
  if (!Plain) SetTables(R, L, T1, T2);
  // The planes' own matrix and range, as the source that filled them knows them.
  const TVideoYUVCoding Coding = TVideoFrame::Params.Coding;
  SetConstant(R, 0, VideoFrameUtils::VideoCoefficients(Coding));
  SetConstant(R, 1, C1);
  SetConstant(R, 3, VideoFrameUtils::LumaConstant(Coding));
  if (Deinterlaced) SetConstant(R, 2, VideoFrameUtils::DeinterlaceConstant(YUV->TexY->TexHeight, Params.Stage));
  if (Keyed) {
    const T3DPoint K = VideoFrameUtils::RGBKey2YUVKey(Params.Chroma.Key);
    SetConstant(R, 2, {K.X, K.Y, K.Z, 0});
  }
  TCustomTexture* Tex[6] = {YUV->TexY, YUV->TexU, YUV->TexV};
  int32_t Count = 3;
  if (Blend) {
    Tex[3] = Next->YUV->TexY;
    Tex[4] = Next->YUV->TexU;
    Tex[5] = Next->YUV->TexV;
    Count = 6;
  }
  DrawPlanes(Screen, std::span(Tex, size_t(Count)), Origin, Centre, X, Y, Rect, Colour, AA);
  SetProgram(R, nullptr);
  if (!Plain) ClearTables(R, L);
}

bool TVideoFrame3D::Defer(const T3DPoint& Origin, const TFloatPoint& Centre, const T3DVector& X, const T3DVector& Y,
                          const TFloatRect& Rect, const TFColorA& Colour) {
  TDeferredVideo* D = Factory ? Factory->Deferred : nullptr;
  T3DRenderer* R = Screen->Renderer;
  const TVideoYUVCoding Coding = TVideoFrame::Params.Coding;
  if (!D || !D->Wanted || D->Taken || Coding.Matrix != D->OutputMatrix) return false;
  // The quad the frame would draw, recorded and not drawn: where it lands
  // and how it samples the planes.
  TDrawCapture Capture;
  Capture.Draw = false;
  TDrawCapture* const Kept = std::exchange(R->Capture, &Capture);
  try {
    TCustomTexture* const Tex[] = {YUV->TexY, YUV->TexU, YUV->TexV};
    DrawPlanes(Screen, Tex, Origin, Centre, X, Y, Rect, Colour, nullptr);
  } catch (...) {
    R->Capture = Kept;
    throw;
  }
  R->Capture = Kept;
  if (!CoveringMap(Capture, D->Target, D->Map)) return false;
  const VideoFrameUtils::TVec4 C = VideoFrameUtils::VideoCoefficients(Coding), L = VideoFrameUtils::LumaConstant(Coding);
  for (int32_t I = 0; I < 4; ++I) D->Coefficients[I] = C[size_t(I)];
  D->Luma[0] = L[0];
  D->Luma[1] = L[1];
  D->Take(YUV->TexY, YUV->TexU, YUV->TexV);
  return true;
}

void TVideoFrame3D::Draw(const T3DPoint& Origin, const TFloatPoint& Centre, const T3DVector& X, const T3DVector& Y,
                         float Opacity, const TFloatRect& SrcRect) {
  T3DRenderer* R = Screen ? Screen->Renderer : nullptr;
  if (!R || !YUV || !Factory || YUV->TexRGBA || !Screen->GetInited()) return;
  EnsureUploaded();
  const TFColorA Colour{255, 255, 255, Opacity < 1 ? uint8_t(std::clamp(std::nearbyint(Opacity * 255.0f), 0.0f, 255.0f))
                                                   : uint8_t(255)};
  const TFloatRect Rect = IsEmpty(SrcRect) ? TFloatRect{0, 0, float(YUV->Width), float(YUV->Height)} : SrcRect;
  if (YUV->TexGray) {
    TCustomTexture* const Tex[] = {YUV->TexGray};
    DrawPlanes(Screen, Tex, Origin, Centre, X, Y, Rect, Colour, nullptr);
    return;
  }
  if (!YUV->TexY || !YUV->TexU || !YUV->TexV) return;
  SetProgram(R, Factory->ShVideo);
  Factory->PrepareDefaultGrades();
  SetTables(R, 3, Factory->DefGrade1, Factory->DefGrade2);
  SetConstant(R, 0, VideoFrameUtils::VideoCoefficients(Params.Coding));
  SetConstant(R, 1, {0, 0, 0, 0});
  SetConstant(R, 3, VideoFrameUtils::LumaConstant(Params.Coding));
  TCustomTexture* const Tex[] = {YUV->TexY, YUV->TexU, YUV->TexV};
  DrawPlanes(Screen, Tex, Origin, Centre, X, Y, Rect, Colour, nullptr);
  SetProgram(R, nullptr);
  ClearTables(R, 3);
}
