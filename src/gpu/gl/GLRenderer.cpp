#include "gpu/gl/GLRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "gpu/DrawDevice.h"
#include "gpu/gl/GLContext.h"
#include "gpu/gl/GLShader.h"
#include "gpu/gl/GLTexture.h"
#include "platform/forms/ViewWrapper.h"

namespace {

// The vertex every program reads: position (x, y, z, 1), texture points of
// stages 0 and 1, colour (r, g, b, a) in 0..1.
struct TGPUVertex {
  float Position[4];
  float Texpos[4];
  float Color[4];
};
static_assert(sizeof(TGPUVertex) == 48);

constexpr int32_t BufferBindings = 32;  // vertex stage 0..15, fragment stage 16..31

// Texture stages of the device: the units programs sample (texture N is unit
// N). Every draw gives each of them the sampler state of stage 0.
constexpr int32_t StageCount = 16;

// Textures are made and filled on a unit no program samples, so that doing
// so never changes what a stage has bound.
GLenum UploadUnit() {
  static const GLenum Unit = [] {
    GLint N = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &N);
    return GLenum(GL_TEXTURE0 + std::max<GLint>(N - 1, StageCount));
  }();
  return Unit;
}

void BindForUpload(GLenum Target, GLuint Name) {
  glActiveTexture(UploadUnit());
  glBindTexture(Target, Name);
}

// A stage holds one texture, plane or volume; nil empties it.
void BindStage(int32_t Stage, const TGLTex* T) {
  glActiveTexture(GLenum(GL_TEXTURE0 + Stage));
  const bool Volume = T && T->Volume;
  glBindTexture(GL_TEXTURE_2D, T && !Volume ? T->Name : 0);
  glBindTexture(GL_TEXTURE_3D, Volume ? T->Name : 0);
}

GLenum PrimitiveOf(T3DPrimitiveType T) {
  switch (T) {
    case pt_PointList: return GL_POINTS;
    case pt_LineList: return GL_LINES;
    case pt_LineStrip: return GL_LINE_STRIP;
    case pt_TriangleStrip: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLES;
  }
}

TGLTex* TexOf(T3DSurface* S) {
  auto* GS = dynamic_cast<TGLSurface*>(S);
  return GS ? GS->Tex : nullptr;
}

bool IsAlphaTarget(TTextureType T) { return T == tt_AlphaRenderTarget || T == tt_AlphaRenderTargetTransparent; }

}  // namespace

struct TGLRenderer::TImpl {
  GLuint VAO = 0, VBO = 0, DrawFBO = 0, ReadFBO = 0;
  GLuint PackBuffer = 0;  // readbacks through a pixel buffer object
  size_t PackBufferSize = 0;
  // Pixel counting: an occlusion query running while counting, the
  // fragments of finished queries and the pixels of clears.
  GLuint CountQuery = 0;
  bool Counting = false;
  int64_t Counted = 0;
  void CountClear(const TSize& S) {
    if (Counting) Counted += int64_t(S.cx) * S.cy;
  }
  GLuint Buffers[BufferBindings] = {};
  uint32_t Valid = 0;  // bit per binding: uploaded since the encoder began
  GLuint ZeroBuffer = 0;
  GLuint OwnLinear = 0, OwnLinearMip = 0;
  // The sampling settings of the texture last bound on stage 0, and the
  // samplers made for such settings when no draw texture is on stage 0.
  TGLSamplerKey Stage0;
  std::map<TGLSamplerKey, GLuint> Samplers;
  TSize TargetSize;
  bool Encoding = false;
  // The window's drawable holds the whole picture of the last present (it
  // was shown by rectangle copies, never swapped since), at these sizes:
  // the next present copies only the changed rectangles. Off until the
  // first whole present and for good when the window system has no copy.
  bool WindowRetained = false;
  bool NoRectPresent = false;
  TSize WindowSize, PictureSize;
};

// ---- Vertex lists --------------------------------------------------------------------

bool TGLVertexList::SetRenderUsage(int32_t, int32_t, T3DPrimitiveType Type) {
  PrimitiveType = Type;
  return true;
}

bool TGLVertexList::SetItems(int32_t, std::span<const TVertexParams> A, int32_t Start, int32_t Count) {
  if (Start < 0 || Count < 0 || size_t(Start) + size_t(Count) > A.size()) return false;
  Items.assign(A.begin() + Start, A.begin() + Start + Count);
  return true;
}

// ---- Renderer ------------------------------------------------------------------------

TGLRenderer::TGLRenderer(TDrawDevice* ADevice) : T3DRenderer(ADevice), DrawDevice(ADevice), FImpl(new TImpl) {
  try {
    Init();
  } catch (...) {
    // Not a renderer after all: leave the device's list before the memory
    // goes.
    if (Device && Device->Renderers) Device->Renderers->Remove(this);
    TRefObject::Free(std::exchange(FlatTextureOperator, nullptr));
    TRefObject::Free(std::exchange(FlatColorOperator, nullptr));
    delete std::exchange(Context, nullptr);
    throw;
  }
}

void TGLRenderer::Init() {
  TViewWrapper* Window = DrawDevice ? GetViewWrapper(DrawDevice->Handle) : nullptr;
  Context = new TGLContext(Window ? Window->NativeWindow : nullptr);
  Context->MakeCurrent();
  glGenVertexArrays(1, &FImpl->VAO);
  glBindVertexArray(FImpl->VAO);
  glGenBuffers(1, &FImpl->VBO);
  glBindBuffer(GL_ARRAY_BUFFER, FImpl->VBO);
  for (GLuint I = 0; I < 3; ++I) {
    glEnableVertexAttribArray(I);
    glVertexAttribPointer(I, 4, GL_FLOAT, GL_FALSE, sizeof(TGPUVertex),
                          reinterpret_cast<const void*>(uintptr_t(I * 16)));
  }
  glGenFramebuffers(1, &FImpl->DrawFBO);
  glGenFramebuffers(1, &FImpl->ReadFBO);
  glGenBuffers(BufferBindings, FImpl->Buffers);
  glGenBuffers(1, &FImpl->ZeroBuffer);
  const std::vector<uint8_t> Zeros(1024, 0);
  glBindBuffer(GL_UNIFORM_BUFFER, FImpl->ZeroBuffer);
  glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(Zeros.size()), Zeros.data(), GL_STATIC_DRAW);
  glGenSamplers(1, &FImpl->OwnLinear);
  glSamplerParameteri(FImpl->OwnLinear, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(FImpl->OwnLinear, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(FImpl->OwnLinear, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(FImpl->OwnLinear, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenSamplers(1, &FImpl->OwnLinearMip);
  glSamplerParameteri(FImpl->OwnLinearMip, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(FImpl->OwnLinearMip, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(FImpl->OwnLinearMip, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(FImpl->OwnLinearMip, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  GLint MaxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxSize);
  MaxTextureSize = MaxSize;
  // Front faces run clockwise on the picture (y down); in GL's winding terms
  // that is clockwise under clip control and counter-clockwise with the y
  // flip of the vertex stage.
  glFrontFace(Context->HasClipControl() ? GL_CW : GL_CCW);
  FlatTextureOperator =
      static_cast<TGLOperator*>(CreateDrawOperator(this, Data2ByteString("FLATTEXTURE"), bf_Alpha, 1));
  FlatColorOperator = static_cast<TGLOperator*>(CreateDrawOperator(this, Data2ByteString("FLATCOLOR"), bf_Alpha, 1));
}

void TGLRenderer::Dispose() {
  // Shared objects can go from any context; the per-context ones only while
  // this context can be made current here (else they go with the context).
  TRefObject::Free(std::exchange(BackBuffer, nullptr));
  TRefObject::Free(std::exchange(FlatTextureOperator, nullptr));
  TRefObject::Free(std::exchange(FlatColorOperator, nullptr));
  if (Context && Context->TryMakeCurrent()) {
    glDeleteVertexArrays(1, &FImpl->VAO);
    glDeleteBuffers(1, &FImpl->VBO);
    glDeleteFramebuffers(1, &FImpl->DrawFBO);
    glDeleteFramebuffers(1, &FImpl->ReadFBO);
    if (FImpl->PackBuffer) glDeleteBuffers(1, &FImpl->PackBuffer);
    if (FImpl->Counting) glEndQuery(GL_SAMPLES_PASSED);
    if (FImpl->CountQuery) glDeleteQueries(1, &FImpl->CountQuery);
    glDeleteBuffers(BufferBindings, FImpl->Buffers);
    glDeleteBuffers(1, &FImpl->ZeroBuffer);
    glDeleteSamplers(1, &FImpl->OwnLinear);
    glDeleteSamplers(1, &FImpl->OwnLinearMip);
    for (const auto& [Key, Name] : FImpl->Samplers) glDeleteSamplers(1, &Name);
  }
  delete std::exchange(Context, nullptr);
  T3DRenderer::Dispose();
}

void TGLRenderer::StartEncoder(TGLTex* const* Targets, int32_t Count) {
  Context->MakeCurrent();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FImpl->DrawFBO);
  GLenum Buffers[8];
  const int32_t N = std::clamp(Count, 0, 8);
  for (int32_t I = 0; I < 8; ++I) {
    TGLTex* T = I < N ? Targets[I] : nullptr;
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + I), GL_TEXTURE_2D, T ? T->Name : 0, 0);
    Buffers[I] = T ? GLenum(GL_COLOR_ATTACHMENT0 + I) : GL_NONE;
  }
  glDrawBuffers(std::max(N, 1), Buffers);
  FImpl->TargetSize = N > 0 && Targets[0] ? Targets[0]->AllocSize : TSize{0, 0};
  glViewport(0, 0, FImpl->TargetSize.cx, FImpl->TargetSize.cy);
  glDepthRange(0, 1);
  glDisable(GL_CULL_FACE);
  FImpl->Valid = 0;
  Matrix = TMat4();
  FImpl->Encoding = true;
}

bool TGLRenderer::BeginScene() {
  Context->MakeCurrent();
  // Names released on threads without a context go at the next frame, not
  // only when some thread switches contexts.
  DeletePendingGLObjects();
  TSize S = DrawDevice && Device ? DrawDevice->GetSize() : TSize{0, 0};
  if (S.cx <= 0 || S.cy <= 0) S = {64, 64};
  if (!BackBuffer || BackBuffer->AllocSize != S) {
    TRefObject::Free(std::exchange(BackBuffer, nullptr));
    BackBuffer = static_cast<TGLTex*>(CreateTexture(tt_RenderTarget, S, S, false));
  }
  TargetIs64 = false;
  TargetCount = 1;
  StartEncoder(&BackBuffer, 1);
  return true;
}

bool TGLRenderer::EndScene() {
  FImpl->Encoding = false;
  DisplayRT(BackBuffer);
  return true;
}

void TGLRenderer::DisplayRT(TGLTex* Tex) {
  if (!Context || !Tex) return;
  Tex->Rendered = true;
  // The back buffer is the window's retained picture: a partial update draws
  // into it and Present shows it; nothing reaches the window before that.
  glFlush();
}

bool TGLRenderer::Present(std::span<const TRect> Rects, std::span<const TRect>, int32_t) {
  if (!Context || !Context->HasView()) return true;
  if (!BackBuffer) return false;
  int32_t W = 0, H = 0;
  if (!Context->BindWindowDrawable(W, H)) return false;
  const int32_t SW = BackBuffer->AllocSize.cx, SH = BackBuffer->AllocSize.cy;
  // While the drawable still holds the last present's picture at the same
  // sizes, only the changed rectangles go to it; otherwise the whole
  // retained picture does, flipped because windows are bottom-up, and the
  // pixels of the window outside the picture turn white.
  const bool Retained = FImpl->WindowRetained && FImpl->WindowSize == TSize{W, H} &&
                        FImpl->PictureSize == TSize{SW, SH};
  TRect Part = Rect(0, 0, SW, SH);
  if (Retained) {
    TRect U = EmptyRect;
    for (const TRect& R : Rects) {
      TRect C;
      if (!IntersectRect(C, R, Rect(0, 0, std::min(SW, W), std::min(SH, H)))) continue;
      if (IsRectEmpty(U))
        U = C;
      else
        UnionRect(U, U, C);
    }
    if (IsRectEmpty(U)) return true;
    Part = U;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FImpl->ReadFBO);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, BackBuffer->Name, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  glDisable(GL_SCISSOR_TEST);
  if (!Retained && (SW < W || SH < H)) {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Picture row 0 (its top) lands on the drawable's top row, H - 1.
  glBlitFramebuffer(Part.Left, Part.Top, Part.Right, Part.Bottom, Part.Left, H - Part.Top, Part.Right, H - Part.Bottom,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  const TRect Shown = Retained ? Part : Rect(0, 0, W, H);
  if (!FImpl->NoRectPresent && Context->PresentWindowRect(Shown.Left, H - Shown.Bottom, Shown.Right - Shown.Left,
                                                          Shown.Bottom - Shown.Top)) {
    if (Retained) {
      ++PartialPresents;
      LastPartialPresent = Part;
    }
    FImpl->WindowRetained = true;
    FImpl->WindowSize = {W, H};
    FImpl->PictureSize = {SW, SH};
  } else {
    // No rectangle copy: the back buffer is undefined after the swap, so
    // every present sends the whole picture.
    FImpl->NoRectPresent = true;
    FImpl->WindowRetained = false;
    Context->SwapWindow();
  }
  // The next encoder binds its own framebuffer again.
  FImpl->Encoding = false;
  return true;
}

void TGLRenderer::ApplyBlend(TSrcBlendFactor Blend) {
  if (OpaqueDrawing) {
    glDisable(GL_BLEND);
    return;
  }
  switch (Blend) {
    case bf_Alpha:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case bf_One:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case bf_Bokeh: glDisable(GL_BLEND); break;
  }
}

void TGLRenderer::UploadBuffer(int32_t Binding, const void* Data, size_t Bytes) {
  glBindBuffer(GL_UNIFORM_BUFFER, FImpl->Buffers[Binding]);
  // std140 blocks are read in 16-byte steps: pad the upload.
  std::vector<uint8_t> Padded((Bytes + 15) / 16 * 16 + 16, 0);
  std::memcpy(Padded.data(), Data, Bytes);
  glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(Padded.size()), Padded.data(), GL_STREAM_DRAW);
  FImpl->Valid |= 1u << Binding;
}

void TGLRenderer::BindBuffers(uint32_t) {
  for (int32_t I = 0; I < BufferBindings; ++I)
    glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(I), (FImpl->Valid >> I) & 1 ? FImpl->Buffers[I] : FImpl->ZeroBuffer);
}

void TGLRenderer::DrawFlat(TGLOperator* Op, const float* Vertices, int32_t W, int32_t H, TGLTex* Texture) {
  if (!Op) return;
  const GLuint Program = Op->GLShader->MakePipeline(TargetIs64, TargetCount);
  glUseProgram(Program);
  const uint32_t Size[2] = {uint32_t(W), uint32_t(H)};
  UploadBuffer(1, Size, sizeof(Size));
  BindBuffers(Program);
  if (Texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Texture->Name);
    glBindSampler(0, FImpl->OwnLinear);
  }
  ApplyBlend(Op->Shader->Blend);
  glBindVertexArray(FImpl->VAO);
  glBindBuffer(GL_ARRAY_BUFFER, FImpl->VBO);
  glBufferData(GL_ARRAY_BUFFER, 4 * sizeof(TGPUVertex), Vertices, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

bool TGLRenderer::Clear(std::span<const TRect> Rects, int32_t Count, const TFColorA& Color, float, TClearFlags) {
  if (!FImpl->Encoding) return true;
  Context->MakeCurrent();
  const float W = float(ClipRect.Right - ClipRect.Left), H = float(ClipRect.Bottom - ClipRect.Top);
  const float L0 = float(ClipRect.Left), T0 = float(ClipRect.Top);
  const float C[4] = {Color.R / 255.0f, Color.G / 255.0f, Color.B / 255.0f, Color.A / 255.0f};
  for (int32_t I = 0; I < Count && size_t(I) < Rects.size(); ++I) {
    const TRect& R = Rects[size_t(I)];
    // Flat positions run upward from the viewport's centre: the rectangle's
    // top row lies H/2 - (Top - T0) above it.
    const float X0 = R.Left - L0 - W / 2, X1 = R.Right - L0 - W / 2;
    const float Y0 = H / 2 - (R.Top - T0), Y1 = H / 2 - (R.Bottom - T0);
    const float V[4][12] = {{X0, Y0, 0, 1, 0, 0, 0, 0, C[0], C[1], C[2], C[3]},
                            {X0, Y1, 0, 1, 0, 1, 0, 0, C[0], C[1], C[2], C[3]},
                            {X1, Y0, 0, 1, 1, 0, 0, 0, C[0], C[1], C[2], C[3]},
                            {X1, Y1, 0, 1, 1, 1, 0, 0, C[0], C[1], C[2], C[3]}};
    DrawFlat(FlatColorOperator, &V[0][0], int32_t(W), int32_t(H), nullptr);
  }
  return true;
}

bool TGLRenderer::SetRenderTarget(T3DSurface* Surface, bool Keep) {
  Context->MakeCurrent();
  if (TGLTex* Tex = TexOf(Surface)) {
    Tex->Rendered = true;
    TargetIs64 = Tex->TextureType == tt_RT64bit;
    TargetCount = 1;
    StartEncoder(&Tex, 1);
    if (!Keep && IsAlphaTarget(Tex->TextureType)) {
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0, 0, 0, Tex->TextureType == tt_AlphaRenderTargetTransparent ? 0.0f : 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      FImpl->CountClear(Tex->AllocSize);
    }
    CurrentTarget = Surface;
    return true;
  }
  TargetIs64 = false;
  TargetCount = 1;
  StartEncoder(&BackBuffer, 1);
  CurrentTarget = nullptr;
  return true;
}

bool TGLRenderer::BindRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count) {
  Context->MakeCurrent();
  Count = std::clamp<int32_t>(Count, 0, int32_t(std::min<size_t>(Surfaces.size(), 8)));
  TGLTex* Texes[8] = {};
  for (int32_t I = 0; I < Count; ++I) {
    Texes[I] = TexOf(Surfaces[size_t(I)]);
    GLFatal(!Texes[I], "failed to bind RT");
    Texes[I]->Rendered = true;
  }
  TargetCount = Count;
  CurrentTarget = Count > 0 ? Surfaces[0] : nullptr;
  TargetIs64 = false;
  StartEncoder(Texes, Count);
  for (int32_t I = 0; I < Count; ++I)
    if (IsAlphaTarget(Texes[I]->TextureType)) {
      const float C[4] = {0, 0, 0, Texes[I]->TextureType == tt_AlphaRenderTargetTransparent ? 0.0f : 1.0f};
      glClearBufferfv(GL_COLOR, I, C);
      FImpl->CountClear(Texes[I]->AllocSize);
    }
  return true;
}

T3DSurface* TGLRenderer::GetRenderTarget() {
  if (CurrentTarget) return CurrentTarget;
  return BackBuffer ? BackBuffer->GetSurface(0) : nullptr;
}

bool TGLRenderer::GetBackBuffer(T3DSurface*& Surface) {
  if (!BackBuffer) return false;
  Surface = BackBuffer->GetSurface(0);
  return true;
}

bool TGLRenderer::SetClipCube(const TRect& Rect, float MinZ, float MaxZ) {
  ClipRect = Rect;
  if (!FImpl->Encoding) return true;
  Context->MakeCurrent();
  glViewport(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
  glDepthRange(MinZ, MaxZ);
  return true;
}

bool TGLRenderer::DrawPrimitive(std::span<T3DTexture* const> Textures, int32_t TextureCount, T3DVertexList* Vertices,
                                TDrawOperator* Operator) {
  auto* List = dynamic_cast<TGLVertexList*>(Vertices);
  if (!Context || !FImpl->Encoding || !List || TextureCount < 0 || size_t(TextureCount) > Textures.size()) return false;
  for (int32_t I = 0; I < TextureCount; ++I)
    if (!dynamic_cast<TGLTex*>(Textures[size_t(I)])) return false;
  TGLOperator* Op = ForcedOperator ? ForcedOperator : dynamic_cast<TGLOperator*>(Operator);
  if (!Op) return false;
  Context->MakeCurrent();
  const GLuint Program = Op->GLShader->MakePipeline(TargetIs64, TargetCount);
  const size_t N = List->Items.size();
  std::vector<TGPUVertex> GPU(N);
  for (size_t I = 0; I < N; ++I) {
    const TVertexParams& P = List->Items[I];
    const bool Tex = TextureCount > 0;
    GPU[I] = {{P.Pos.X, P.Pos.Y, P.Pos.Z, 1},
              {Tex ? P.Tex[0].X : 0, Tex ? P.Tex[0].Y : 0, Tex ? P.Tex[1].X : 0, Tex ? P.Tex[1].Y : 0},
              {P.Color.R / 255.0f, P.Color.G / 255.0f, P.Color.B / 255.0f, P.Color.A / 255.0f}};
  }
  for (int32_t I = 0; I < TextureCount; ++I) {
    auto* T = static_cast<TGLTex*>(Textures[size_t(I)]);
    WaitForUpload(T);
    BindStage(I, T);
  }
  if (TextureCount > 0) FImpl->Stage0 = static_cast<TGLTex*>(Textures[0])->SamplerKey();
  // Programs without their own sampler sample every stage, those bound apart
  // from the draw's textures included, with the state of the texture on
  // stage 0.
  GLuint Sampler = 0;
  switch (Op->GLShader->OwnSampler()) {
    case TGLOwnSampler::Linear: Sampler = FImpl->OwnLinear; break;
    case TGLOwnSampler::LinearMip: Sampler = FImpl->OwnLinearMip; break;
    case TGLOwnSampler::None:
      if (TextureCount > 0) {
        Sampler = static_cast<TGLTex*>(Textures[0])->GetSamplerState();
      } else {
        GLuint& S = FImpl->Samplers[FImpl->Stage0];
        if (!S) S = MakeGLSampler(FImpl->Stage0);
        Sampler = S;
      }
      break;
  }
  for (int32_t I = 0; I < StageCount; ++I) glBindSampler(GLuint(I), Sampler);
  glUseProgram(Program);
  BindBuffers(Program);
  ApplyBlend(Op->Shader->Blend);
  if (List->PrimitiveType != pt_TriangleFan && N > 0) {
    glBindVertexArray(FImpl->VAO);
    glBindBuffer(GL_ARRAY_BUFFER, FImpl->VBO);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(N * sizeof(TGPUVertex)), GPU.data(), GL_STREAM_DRAW);
    glDrawArrays(PrimitiveOf(List->PrimitiveType), 0, GLsizei(N));
  }
  return true;
}

bool TGLRenderer::SetTextureOnStage(int32_t Stage, T3DTexture* Texture) {
  if (!Context || Stage < 0 || Stage >= StageCount) return false;
  auto* T = dynamic_cast<TGLTex*>(Texture);
  if (Texture && (!T || !T->Name)) return false;
  Context->MakeCurrent();
  if (T) WaitForUpload(T);
  BindStage(Stage, T);
  if (T && Stage == 0) FImpl->Stage0 = T->SamplerKey();
  // Nil empties the stage but answers False, as the device's contract has it
  // (True means a texture is bound).
  return T != nullptr;
}

TGLContext* TGLRenderer::ContextForThisThread() {
  if (Context->IsOwnedByThisThread()) {
    Context->MakeCurrent();
    return Context;
  }
  return TGLContext::UploadContext();
}

void TGLRenderer::FenceUpload(TGLContext* Used, TGLTex* Tex) {
  if (Used == Context) return;
  ReleaseGLSync(std::exchange(Tex->UploadFence, nullptr));
  Tex->UploadFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
}

void TGLRenderer::WaitForUpload(TGLTex* Tex) {
  if (!Tex->UploadFence) return;
  glWaitSync(static_cast<GLsync>(Tex->UploadFence), 0, GL_TIMEOUT_IGNORED);
  glDeleteSync(static_cast<GLsync>(std::exchange(Tex->UploadFence, nullptr)));
}

T3DTexture* TGLRenderer::CreateTexture(TTextureType TexType, const TSize& Size, const TSize& AllocSize, bool MipMaps) {
  if (!Context) return nullptr;
  TGLContext* Used = ContextForThisThread();
  const TGLTextureFormat F = GLTextureFormat(TexType);
  int32_t Levels = 1;
  if (MipMaps) {
    const int32_t M = std::max(1, std::min(AllocSize.cx, AllocSize.cy));
    Levels = std::min(9, int32_t(std::floor(std::log2(double(M)))) + 1);
  }
  GLuint Name = TakeIdleGLTexture(F.Internal, AllocSize, Levels);
  if (Name) {
    BindForUpload(GL_TEXTURE_2D, Name);
  } else {
    glGenTextures(1, &Name);
    BindForUpload(GL_TEXTURE_2D, Name);
    while (glGetError() != GL_NO_ERROR) {
    }
    for (int32_t L = 0; L < Levels; ++L)
      glTexImage2D(GL_TEXTURE_2D, L, GLint(F.Internal), std::max(1, AllocSize.cx >> L), std::max(1, AllocSize.cy >> L),
                   0, F.Format, F.Type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, Levels - 1);
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &Name);
      LastError = re_OutOfMemory;
      GLFatal(true, "gltexture: glTexImage2D failed");
    }
  }
  auto* T = new TGLTex(this, TexType, Size, AllocSize, Name, Levels, false, 1);
  T->Reusable = true;
  T->SetMipLevelsUsage(MipMaps);
  FenceUpload(Used, T);
  return T;
}

T3DTexture* TGLRenderer::CreateVolumeTexture(int32_t Width, int32_t Height, int32_t Depth) {
  if (!Context) return nullptr;
  TGLContext* Used = ContextForThisThread();
  GLuint Name = 0;
  glGenTextures(1, &Name);
  BindForUpload(GL_TEXTURE_3D, Name);
  while (glGetError() != GL_NO_ERROR) {
  }
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, Width, Height, Depth, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &Name);
    GLFatal(true, "Volumetexture: glTexImage3D failed");
  }
  auto* T = new TGLTex(this, tt_Volume, {Width, Height * Depth}, {Width, Height * Depth}, Name, 1, true, Depth);
  FenceUpload(Used, T);
  return T;
}

T3DVertexList* TGLRenderer::CreateVertexList(int32_t, TVertexFormat, int32_t) { return new TGLVertexList; }

bool TGLRenderer::SetMatrix(TMatrixType Kind, const TTransformMatrix& M) {
  TMat4 T;
  std::memcpy(T.M, M.M, sizeof(T.M));
  if (Kind == mt_World)
    Matrix = T;
  else
    Matrix = T * Matrix;
  if (Kind == mt_Projection && FImpl->Encoding) {
    Context->MakeCurrent();
    UploadBuffer(2, Matrix.M, sizeof(Matrix.M));
  }
  return true;
}

bool TGLRenderer::ReverseTrianglesSwitch(bool Reverse) {
  if (!Context) return false;
  Context->MakeCurrent();
  if (Reverse)
    glDisable(GL_CULL_FACE);
  else {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
  return true;
}

bool TGLRenderer::SetShader(TDrawOperator* Operator) {
  ForcedOperator = dynamic_cast<TGLOperator*>(Operator);
  return true;
}

bool TGLRenderer::SetShaderConstantF(int32_t Index, std::span<const float> Values, int32_t, bool VertexStage) {
  if (!Context || Index < 0 || Index >= 16) return false;
  Context->MakeCurrent();
  UploadBuffer(VertexStage ? Index : 16 + Index, Values.data(), Values.size() * sizeof(float));
  return true;
}

bool TGLRenderer::ReadTexture(TGLTex* Tex, int32_t W, int32_t H, uint8_t* Dst, int32_t RowLength) {
  if (!Context || Tex->Volume) return false;
  Context->MakeCurrent();
  const TGLTextureFormat F = GLTextureFormat(Tex->TextureType);
  // A bitmap larger than the texture keeps its own row length.
  if (RowLength <= 0) RowLength = W;
  W = std::min(W, Tex->AllocSize.cx);
  H = std::min(H, Tex->AllocSize.cy);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FImpl->ReadFBO);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Tex->Name, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, RowLength);
  glReadPixels(0, 0, W, H, F.Format, F.Type, Dst);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  return glGetError() == GL_NO_ERROR;
}

void TGLRenderer::StartPixelCount() {
  if (!Context) return;
  Context->MakeCurrent();
  if (!FImpl->CountQuery) glGenQueries(1, &FImpl->CountQuery);
  if (FImpl->Counting) glEndQuery(GL_SAMPLES_PASSED);
  FImpl->Counted = 0;
  FImpl->Counting = true;
  glBeginQuery(GL_SAMPLES_PASSED, FImpl->CountQuery);
}

int64_t TGLRenderer::PixelCount() {
  if (!Context || !FImpl->Counting) return -1;
  Context->MakeCurrent();
  glEndQuery(GL_SAMPLES_PASSED);
  GLint64 N = 0;
  glGetQueryObjecti64v(FImpl->CountQuery, GL_QUERY_RESULT, &N);
  FImpl->Counted += N;
  // Counting goes on.
  glBeginQuery(GL_SAMPLES_PASSED, FImpl->CountQuery);
  return FImpl->Counted;
}

bool TGLRenderer::ReadTextureBytes(TGLTex* Tex, uint8_t* Dst, size_t Count) {
  if (!Context || !Tex || Tex->Volume || !Dst) return false;
  const TGLTextureFormat F = GLTextureFormat(Tex->TextureType);
  const size_t Row = size_t(Tex->AllocSize.cx) * size_t(F.BytesPerPixel);
  if (Row == 0 || Count == 0 || Count > Row * size_t(Tex->AllocSize.cy)) return false;
  Context->MakeCurrent();
  const auto Rows = GLsizei((Count + Row - 1) / Row);
  const size_t Bytes = Row * size_t(Rows);
  if (!FImpl->PackBuffer) glGenBuffers(1, &FImpl->PackBuffer);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, FImpl->PackBuffer);
  if (FImpl->PackBufferSize < Bytes) {
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(Bytes), nullptr, GL_STREAM_READ);
    FImpl->PackBufferSize = Bytes;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FImpl->ReadFBO);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Tex->Name, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, Tex->AllocSize.cx, Rows, F.Format, F.Type, nullptr);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  bool Ok = false;
  if (const void* P = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(Count), GL_MAP_READ_BIT)) {
    std::memcpy(Dst, P, Count);
    Ok = glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return Ok && glGetError() == GL_NO_ERROR;
}

void TGLRenderer::UploadTexture(TGLTex* Tex, int32_t Level, const TRect& Rect, const TGLTextureFormat& F,
                                const uint8_t* Src, int32_t RowLength) {
  TGLContext* Used = ContextForThisThread();
  BindForUpload(GL_TEXTURE_2D, Tex->Name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, RowLength);
  glTexSubImage2D(GL_TEXTURE_2D, Level, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, F.Format,
                  F.Type, Src);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  FenceUpload(Used, Tex);
}

void TGLRenderer::UploadVolume(TGLTex* Tex, const int32_t Box[6], const uint8_t* Src) {
  TGLContext* Used = ContextForThisThread();
  BindForUpload(GL_TEXTURE_3D, Tex->Name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage3D(GL_TEXTURE_3D, 0, Box[0], Box[1], Box[2], Box[3] - Box[0], Box[4] - Box[1], Box[5] - Box[2], GL_BGRA,
                  GL_UNSIGNED_BYTE, Src);
  FenceUpload(Used, Tex);
}
