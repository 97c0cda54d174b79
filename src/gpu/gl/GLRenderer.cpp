#include "gpu/gl/GLRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "gpu/DrawDevice.h"
#include "gpu/gl/GLContext.h"
#include "gpu/gl/GLShader.h"
#include "gpu/gl/GLTexture.h"
#include "platform/forms/ViewWrapper.h"

// The vertex every program reads: position (x, y, z, 1), texture points of
// stages 0 and 1, colour (r, g, b, a) in 0..1.
struct TGPUVertex {
  float Position[4];
  float Texpos[4];
  float Color[4];
};
static_assert(sizeof(TGPUVertex) == 48);

namespace {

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

constexpr GLuint UnknownBinding = ~0u;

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
  GLuint CopyFBO = 0;  // the destination of surface copies, made on first use
  // Readbacks through pixel buffer objects: one per read in flight, each
  // with the fence of the pass that drew its texture and what to read,
  // reused once its bytes are taken.
  struct TPackBuffer {
    GLuint Name = 0;
    size_t Size = 0;
    GLsync Fence = nullptr;
    bool Busy = false;
    GLuint Texture = 0;
    GLsizei Width = 0, Rows = 0;
    GLenum Format = 0, Type = 0;
    size_t RowBytes = 0;
  };
  std::vector<TPackBuffer> Packs;
  // The fence of the newest read in flight; another thread's upload waits
  // for it, so that no texture a queued pass still samples is overwritten
  // before the pass ran. Guarded by PackLock.
  std::mutex PackLock;
  GLsync NewestPack = nullptr;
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
  // The matrix the vertex stage holds (the last one uploaded) and the
  // viewport, for draws recorded instead of drawn.
  TMat4 DrawMatrix;
  TRect Viewport;
  float DepthMin = 0, DepthMax = 1;
  bool Culling = false;
  bool Encoding = false;
  // The window's drawable holds the whole picture of the last present (it
  // was shown by rectangle copies, never swapped since), at these sizes:
  // the next present copies only the changed rectangles. Off until the
  // first whole present and for good when the window system has no copy.
  bool WindowRetained = false;
  bool NoRectPresent = false;
  TSize WindowSize, PictureSize;
  // The last present went through the window system's pixel buffer.
  bool PixelRoad = false;
  // Until the next present: the pixel buffer handed out by WindowRows, the
  // bounds of the rows handed out, and the part of them written into the
  // back buffer and not drawn over (WrittenRowsShown).
  uint8_t* RowsBuffer = nullptr;
  TRect RowsOut = EmptyRect, RowsShown = EmptyRect;
  // What the context has bound, so that a draw changes only what differs
  // (the driver revalidates whatever is bound anew, the same object
  // included). UnknownBinding: not known. Texture, sampler and program
  // bindings are forgotten whenever the process deletes such objects: a new
  // one may get a deleted one's name.
  GLuint BoundProgram = UnknownBinding;
  GLuint BoundTex2D[StageCount], BoundTex3D[StageCount], BoundSampler[StageCount];
  GLuint BoundBuffer[BufferBindings];
  int32_t BoundBlend = -1;  // 0 off, 1 + TSrcBlendFactor on
  uint64_t Deletions = 0;
  std::vector<TGPUVertex> Vertices;  // kept for its storage

  TImpl() { Forget(); }
  void Forget() {
    BoundProgram = UnknownBinding;
    std::fill(std::begin(BoundTex2D), std::end(BoundTex2D), UnknownBinding);
    std::fill(std::begin(BoundTex3D), std::end(BoundTex3D), UnknownBinding);
    std::fill(std::begin(BoundSampler), std::end(BoundSampler), UnknownBinding);
    std::fill(std::begin(BoundBuffer), std::end(BoundBuffer), UnknownBinding);
    BoundBlend = -1;
  }
  void CheckDeletions() {
    const uint64_t D = GLObjectDeletions();
    if (D == Deletions) return;
    Deletions = D;
    const uint32_t Blend = uint32_t(BoundBlend);
    std::array<GLuint, BufferBindings> Buffers;
    std::copy(std::begin(BoundBuffer), std::end(BoundBuffer), Buffers.begin());
    Forget();
    // The renderer's own buffers outlive every deletion of other objects.
    std::copy(Buffers.begin(), Buffers.end(), std::begin(BoundBuffer));
    BoundBlend = int32_t(Blend);
  }
  // A stage holds one texture, plane or volume; nil empties it.
  void BindStage(int32_t Stage, const TGLTex* T) {
    const bool Volume = T && T->Volume;
    const GLuint Plane = T && !Volume ? T->Name : 0, Vol = Volume ? T->Name : 0;
    if (BoundTex2D[Stage] == Plane && BoundTex3D[Stage] == Vol) return;
    glActiveTexture(GLenum(GL_TEXTURE0 + Stage));
    if (BoundTex2D[Stage] != Plane) glBindTexture(GL_TEXTURE_2D, Plane);
    if (BoundTex3D[Stage] != Vol) glBindTexture(GL_TEXTURE_3D, Vol);
    BoundTex2D[Stage] = Plane;
    BoundTex3D[Stage] = Vol;
  }
  void BindSampler(int32_t Stage, GLuint Sampler) {
    if (BoundSampler[Stage] == Sampler) return;
    glBindSampler(GLuint(Stage), Sampler);
    BoundSampler[Stage] = Sampler;
  }
  void UseProgram(GLuint Program) {
    if (BoundProgram == Program) return;
    glUseProgram(Program);
    BoundProgram = Program;
  }
  // The shared sampler of Key's settings (made on first use).
  GLuint SamplerFor(const TGLSamplerKey& Key) {
    GLuint& S = Samplers[Key];
    if (!S) S = MakeGLSampler(Key);
    return S;
  }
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
  FImpl->Deletions = GLObjectDeletions();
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
  Context->SetStateLostHook(&TGLRenderer::BindingsLost, this);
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
    if (FImpl->CopyFBO) glDeleteFramebuffers(1, &FImpl->CopyFBO);
    for (TImpl::TPackBuffer& P : FImpl->Packs) {
      if (P.Fence) glDeleteSync(P.Fence);
      glDeleteBuffers(1, &P.Name);
    }
    FImpl->Packs.clear();
    FImpl->NewestPack = nullptr;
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

void TGLRenderer::BindingsLost(void* Renderer) { static_cast<TGLRenderer*>(Renderer)->RestoreBindings(); }

void TGLRenderer::RestoreBindings() {
  // Called with the context current. Encoder state comes back as it was, so
  // a scene may go on after another window's paint; the rest is bound anew
  // by the next draw.
  FImpl->Forget();
  glBindVertexArray(FImpl->VAO);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glFrontFace(Context->HasClipControl() ? GL_CW : GL_CCW);
  if (FImpl->Culling) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  if (!FImpl->Encoding) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FImpl->DrawFBO);
  const TRect& V = FImpl->Viewport;
  glViewport(V.Left, V.Top, V.Right - V.Left, V.Bottom - V.Top);
  glDepthRange(FImpl->DepthMin, FImpl->DepthMax);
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
  FImpl->Viewport = {0, 0, FImpl->TargetSize.cx, FImpl->TargetSize.cy};
  FImpl->DrawMatrix = TMat4();
  glDepthRange(0, 1);
  FImpl->DepthMin = 0;
  FImpl->DepthMax = 1;
  glDisable(GL_CULL_FACE);
  FImpl->Culling = false;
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
  ForgetWindowRows();
  StartEncoder(&BackBuffer, 1);
  return true;
}

bool TGLRenderer::EndScene() {
  FImpl->Encoding = false;
  DisplayRT(BackBuffer);
  return true;
}

bool TGLRenderer::PresentPixels(TRect Part, int32_t W, int32_t H) {
  // The window system's own buffer of the window: the rectangle read into
  // it and put on the window by the window system, without a GL pass (the
  // picture's top row, row 0 of the back buffer, is the window's top row).
  if (!IntersectRect(Part, Part, Rect(0, 0, W, H))) return true;
  int32_t Stride = 0;
  uint8_t* Pixels = Context->WindowPixelBuffer(W, H, Stride);
  if (!Pixels || Stride < 4 * W || Stride % 4) return false;
  // Rows written into this buffer and the back buffer alike are not read
  // back: what lies around them is, in up to four strips.
  TRect Kept = EmptyRect;
  if (Pixels != FImpl->RowsBuffer || !IntersectRect(Kept, FImpl->RowsShown, Part)) Kept = EmptyRect;
  TRect Strips[4];
  CutRect(Part, Kept, Strips);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, Stride / 4);
  for (const TRect& S : Strips) {
    if (IsRectEmpty(S)) continue;
    uint8_t* First = Pixels + size_t(S.Top) * size_t(Stride) + size_t(S.Left) * 4;
    glReadPixels(S.Left, S.Top, RectWidth(S), RectHeight(S), GL_BGRA, GL_UNSIGNED_BYTE, First);
  }
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  ForgetWindowRows();
  if (glGetError() != GL_NO_ERROR) return false;
  if (!Context->PutWindowPixels(Part.Left, Part.Top, RectWidth(Part), RectHeight(Part))) return false;
  ++PixelPresents;
  if (!IsRectEmpty(Kept)) ++WrittenRowPresents;
  return true;
}

uint8_t* TGLRenderer::WindowRows(const TRect& R, int32_t& Stride) {
  // Only while presents go through the pixel buffer and the window, the
  // buffer and the back buffer have one size: the buffer's pixel (x, y) is
  // then the back buffer's.
  if (!FImpl->PixelRoad || !FImpl->WindowRetained || !BackBuffer || !Context) return nullptr;
  const TSize S = FImpl->WindowSize;
  if (BackBuffer->AllocSize != S || FImpl->PictureSize != S || !GLDrawsOnCPU()) return nullptr;
  if (IsRectEmpty(R) || R.Left < 0 || R.Top < 0 || R.Right > S.cx || R.Bottom > S.cy) return nullptr;
  int32_t RS = 0;
  uint8_t* Pixels = Context->WindowPixelBuffer(S.cx, S.cy, RS);
  if (!Pixels || RS < 4 * S.cx || RS % 4) return nullptr;
  if (Pixels != FImpl->RowsBuffer) FImpl->RowsOut = FImpl->RowsShown = EmptyRect;
  FImpl->RowsBuffer = Pixels;
  if (IsRectEmpty(FImpl->RowsOut))
    FImpl->RowsOut = R;
  else
    UnionRect(FImpl->RowsOut, FImpl->RowsOut, R);
  Stride = RS;
  return Pixels + size_t(R.Top) * size_t(RS) + size_t(R.Left) * 4;
}

bool TGLRenderer::ReadWindowRows(const TRect& R) {
  int32_t Stride = 0;
  uint8_t* Rows = WindowRows(R, Stride);
  if (!Rows) return false;
  return ReadTextureRect(BackBuffer, R, GL_BGRA, GL_UNSIGNED_BYTE, 4, Stride / 4, Rows);
}

bool TGLRenderer::CopyRects(TRefObject* Src, TRefObject* Dst, std::span<const TRect> SrcRects,
                            std::span<const TRect> DstRects, int32_t Count) {
  TGLTex* S = TexOf(dynamic_cast<T3DSurface*>(Src));
  TGLTex* D = TexOf(dynamic_cast<T3DSurface*>(Dst));
  if (!S || !D || S == D) return false;
  Count = std::clamp<int32_t>(Count, 0, int32_t(std::min(SrcRects.size(), DstRects.size())));
  Context->MakeCurrent();
  if (!FImpl->CopyFBO) glGenFramebuffers(1, &FImpl->CopyFBO);
  glGetError();
  // Blits obey the scissor box; the drawing state comes back as it was.
  const bool Scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FImpl->ReadFBO);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, S->Name, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FImpl->CopyFBO);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, D->Name, 0);
  const GLenum Buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &Buffer);
  for (int32_t I = 0; I < Count; ++I) {
    const TRect& A = SrcRects[size_t(I)];
    const TRect& B = DstRects[size_t(I)];
    glBlitFramebuffer(A.Left, A.Top, A.Right, A.Bottom, B.Left, B.Top, B.Right, B.Bottom, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  const bool Ok = glGetError() == GL_NO_ERROR;
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FImpl->DrawFBO);
  if (Scissor) glEnable(GL_SCISSOR_TEST);
  D->Rendered = true;
  return Ok;
}

bool TGLRenderer::ReadTextureRect(TGLTex* Tex, const TRect& R, uint32_t Format, uint32_t Type, int32_t Alignment,
                                  int32_t RowLength, void* Dst) {
  Context->MakeCurrent();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FImpl->ReadFBO);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Tex->Name, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, Alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, RowLength);
  glReadPixels(R.Left, R.Top, RectWidth(R), RectHeight(R), Format, Type, Dst);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  return glGetError() == GL_NO_ERROR;
}

void TGLRenderer::WrittenRowsShown(const TRect& R) {
  TRect In;
  if (!FImpl->RowsBuffer || !IntersectRect(In, R, FImpl->RowsOut) || In != R) return;
  TRect& Kept = FImpl->RowsShown;
  const auto Area = [](const TRect& A) { return IsRectEmpty(A) ? 0 : int64_t(RectWidth(A)) * RectHeight(A); };
  if (IsRectEmpty(Kept)) {
    Kept = R;
    return;
  }
  // One rectangle is kept: both when together they make one, else the
  // larger.
  TRect U, I;
  UnionRect(U, Kept, R);
  const int64_t Overlap = IntersectRect(I, Kept, R) ? Area(I) : 0;
  if (Area(U) == Area(Kept) + Area(R) - Overlap)
    Kept = U;
  else if (Area(R) > Area(Kept))
    Kept = R;
}

void TGLRenderer::ForgetWindowRows() {
  FImpl->RowsBuffer = nullptr;
  FImpl->RowsOut = FImpl->RowsShown = EmptyRect;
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
  // The window shows the retained picture now, Part of it just sent.
  const auto Shows = [&] {
    if (Retained) {
      ++PartialPresents;
      LastPartialPresent = Part;
    }
    FImpl->WindowRetained = true;
    FImpl->WindowSize = {W, H};
    FImpl->PictureSize = {SW, SH};
  };
  // A driver that draws on the CPU holds the picture in memory: the window
  // system shows the rectangle read from it without a GL pass (a GPU would
  // stall on the read, and copies on its own).
  if (GLDrawsOnCPU() && (Retained || (SW >= W && SH >= H)) && PresentPixels(Part, W, H)) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    Shows();
    FImpl->PixelRoad = true;
    FImpl->Encoding = false;
    return true;
  }
  FImpl->PixelRoad = false;
  ForgetWindowRows();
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
    Shows();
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
  const int32_t State = OpaqueDrawing || Blend == bf_Bokeh ? 0 : 1 + int32_t(Blend);
  if (State == FImpl->BoundBlend) return;
  FImpl->BoundBlend = State;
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
  for (int32_t I = 0; I < BufferBindings; ++I) {
    const GLuint B = (FImpl->Valid >> I) & 1 ? FImpl->Buffers[I] : FImpl->ZeroBuffer;
    if (FImpl->BoundBuffer[I] == B) continue;
    glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(I), B);
    FImpl->BoundBuffer[I] = B;
  }
}

void TGLRenderer::DrawFlat(TGLOperator* Op, const float* Vertices, int32_t W, int32_t H, TGLTex* Texture) {
  ++DeviceDraws;
  if (!Op) return;
  const GLuint Program = Op->GLShader->MakePipeline(TargetIs64, TargetCount);
  FImpl->CheckDeletions();
  FImpl->UseProgram(Program);
  const uint32_t Size[2] = {uint32_t(W), uint32_t(H)};
  UploadBuffer(1, Size, sizeof(Size));
  BindBuffers(Program);
  if (Texture) {
    FImpl->BindStage(0, Texture);
    FImpl->BindSampler(0, FImpl->OwnLinear);
  }
  ApplyBlend(Op->Shader->Blend);
  glBindVertexArray(FImpl->VAO);
  glBindBuffer(GL_ARRAY_BUFFER, FImpl->VBO);
  glBufferData(GL_ARRAY_BUFFER, 4 * sizeof(TGPUVertex), Vertices, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

bool TGLRenderer::Clear(std::span<const TRect> Rects, int32_t Count, const TFColorA& Color, float, TClearFlags) {
  ++DeviceDraws;
  if (!FImpl->Encoding) return true;
  Context->MakeCurrent();
  const float W = float(ClipRect.Right - ClipRect.Left), H = float(ClipRect.Bottom - ClipRect.Top);
  const float L0 = float(ClipRect.Left), T0 = float(ClipRect.Top);
  const float C[4] = {Color.R / 255.0f, Color.G / 255.0f, Color.B / 255.0f, Color.A / 255.0f};
  if (Color.A == 255) {
    // An opaque colour replaces the pixels: the same ones as the blended
    // quad, without shading them one by one.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(C[0], C[1], C[2], C[3]);
    for (int32_t I = 0; I < Count && size_t(I) < Rects.size(); ++I) {
      TRect R;
      if (!IntersectRect(R, Rects[size_t(I)], ClipRect)) continue;
      glScissor(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
      glClear(GL_COLOR_BUFFER_BIT);
      FImpl->CountClear({R.Right - R.Left, R.Bottom - R.Top});
    }
    glDisable(GL_SCISSOR_TEST);
    return true;
  }
  for (int32_t I = 0; I < Count && size_t(I) < Rects.size(); ++I) {
    const TRect& R = Rects[size_t(I)];
    // Only the part on the target (a hider's bars lie just beyond it).
    if (Capture)
      Capture->AddRect({std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, FImpl->TargetSize.cx),
                        std::min(R.Bottom, FImpl->TargetSize.cy)});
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
  FImpl->Viewport = Rect;
  glDepthRange(MinZ, MaxZ);
  FImpl->DepthMin = MinZ;
  FImpl->DepthMax = MaxZ;
  return true;
}

bool TGLRenderer::DrawPrimitive(std::span<T3DTexture* const> Textures, int32_t TextureCount, T3DVertexList* Vertices,
                                TDrawOperator* Operator) {
  ++DeviceDraws;
  auto* List = dynamic_cast<TGLVertexList*>(Vertices);
  if (!Context || !FImpl->Encoding || !List || TextureCount < 0 || size_t(TextureCount) > Textures.size()) return false;
  for (int32_t I = 0; I < TextureCount; ++I)
    if (!dynamic_cast<TGLTex*>(Textures[size_t(I)])) return false;
  TGLOperator* Op = ForcedOperator ? ForcedOperator : dynamic_cast<TGLOperator*>(Operator);
  if (!Op) return false;
  Context->MakeCurrent();
  if (Capture) {
    ++Capture->Draws;
    CaptureVertices(List->Items, TextureCount > 0);
    if (!Capture->Draw) return true;
  }
  const GLuint Program = Op->GLShader->MakePipeline(TargetIs64, TargetCount);
  FImpl->CheckDeletions();
  const size_t N = List->Items.size();
  std::vector<TGPUVertex>& GPU = FImpl->Vertices;
  GPU.resize(N);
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
    FImpl->BindStage(I, T);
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
      // One sampler object per set of settings: draws of textures sampled
      // alike keep the bound samplers.
      Sampler = FImpl->SamplerFor(FImpl->Stage0);
      break;
  }
  for (int32_t I = 0; I < StageCount; ++I) FImpl->BindSampler(I, Sampler);
  FImpl->UseProgram(Program);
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

void TGLRenderer::CaptureVertices(std::span<const TVertexParams> Items, bool Textured) {
  // The vertex stage's arithmetic: clip position by the column-major matrix,
  // then the viewport, whose first row is the target's first (the stage
  // flips y for that, or clip control does).
  const float* M = FImpl->DrawMatrix.M;
  const TRect& V = FImpl->Viewport;
  const float VW = float(V.Right - V.Left), VH = float(V.Bottom - V.Top);
  for (const TVertexParams& P : Items) {
    const float In[4] = {P.Pos.X, P.Pos.Y, P.Pos.Z, 1};
    float C[4] = {};
    for (int32_t R = 0; R < 4; ++R)
      for (int32_t K = 0; K < 4; ++K) C[R] += M[4 * K + R] * In[K];
    const float U = Textured ? P.Tex[0].X : 0, T = Textured ? P.Tex[0].Y : 0;
    if (!(C[3] > 1e-6f) || !std::isfinite(C[0]) || !std::isfinite(C[1])) {
      // Behind the eye: its triangle may reach anywhere on the target.
      Capture->Add(-1e9f, -1e9f, U, T);
      Capture->Add(1e9f, 1e9f, U, T);
      continue;
    }
    const float X = C[0] / C[3], Y = C[1] / C[3];
    Capture->Add(float(V.Left) + (X + 1) * 0.5f * VW, float(V.Top) + (1 - Y) * 0.5f * VH, U, T);
  }
}

bool TGLRenderer::ClearTargetRect(const TRect& R, const TFColorA& Color) {
  ++DeviceDraws;
  if (!Context || !FImpl->Encoding) return false;
  const TRect C{std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, FImpl->TargetSize.cx),
                std::min(R.Bottom, FImpl->TargetSize.cy)};
  if (C.Right <= C.Left || C.Bottom <= C.Top) return true;
  Context->MakeCurrent();
  // Rows of the target run from its first row up in GL's terms, as the
  // viewport's do.
  glEnable(GL_SCISSOR_TEST);
  glScissor(C.Left, C.Top, C.Right - C.Left, C.Bottom - C.Top);
  glClearColor(Color.R / 255.0f, Color.G / 255.0f, Color.B / 255.0f, Color.A / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  FImpl->CountClear({C.Right - C.Left, C.Bottom - C.Top});
  if (Capture) Capture->AddRect(C);
  return true;
}

bool TGLRenderer::SetTextureOnStage(int32_t Stage, T3DTexture* Texture) {
  if (!Context || Stage < 0 || Stage >= StageCount) return false;
  auto* T = dynamic_cast<TGLTex*>(Texture);
  if (Texture && (!T || !T->Name)) return false;
  Context->MakeCurrent();
  if (T) WaitForUpload(T);
  FImpl->CheckDeletions();
  FImpl->BindStage(Stage, T);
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
    FImpl->DrawMatrix = Matrix;
  }
  return true;
}

bool TGLRenderer::ReverseTrianglesSwitch(bool Reverse) {
  if (!Context) return false;
  Context->MakeCurrent();
  FImpl->Culling = !Reverse;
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
  const TGLTextureFormat F = GLTextureFormat(Tex->TextureType);
  // A bitmap larger than the texture keeps its own row length.
  if (RowLength <= 0) RowLength = W;
  W = std::min(W, Tex->AllocSize.cx);
  H = std::min(H, Tex->AllocSize.cy);
  return ReadTextureRect(Tex, Rect(0, 0, W, H), F.Format, F.Type, 1, RowLength, Dst);
}

bool TGLRenderer::ReadTextureRectFloats(TGLTex* Tex, const TRect& Rect, float* Dst) {
  if (!Context || Tex->Volume || !Dst) return false;
  if (Rect.Left < 0 || Rect.Top < 0 || Rect.Right > Tex->AllocSize.cx || Rect.Bottom > Tex->AllocSize.cy ||
      Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top)
    return false;
  return ReadTextureRect(Tex, Rect, GL_RGBA, GL_FLOAT, 4, 0, Dst);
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
  if (!Dst) return false;
  const int32_t Read = QueueTextureBytes(Tex, Count);
  return Read >= 0 && TakeTextureBytes(Read, Dst, Count);
}

int32_t TGLRenderer::QueueTextureBytes(TGLTex* Tex, size_t Count) {
  if (!Context || !Tex || Tex->Volume) return -1;
  const TGLTextureFormat F = GLTextureFormat(Tex->TextureType);
  const size_t Row = size_t(Tex->AllocSize.cx) * size_t(F.BytesPerPixel);
  if (Row == 0 || Count == 0 || Count > Row * size_t(Tex->AllocSize.cy)) return -1;
  Context->MakeCurrent();
  auto& Packs = FImpl->Packs;
  size_t Index = 0;
  while (Index < Packs.size() && Packs[Index].Busy) ++Index;
  if (Index == Packs.size()) Packs.emplace_back();
  TImpl::TPackBuffer& P = Packs[Index];
  P.Texture = Tex->Name;
  P.Width = Tex->AllocSize.cx;
  P.Rows = GLsizei((Count + Row - 1) / Row);
  P.Format = F.Format;
  P.Type = F.Type;
  P.RowBytes = Row;
  P.Fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!P.Fence) return -1;
  // The pass runs now, on the rasterizer's threads, while the next frame is
  // set up; its pixels are copied out when they are taken (a copy asked for
  // now would wait for the pass on a software rasterizer).
  glFlush();
  P.Busy = true;
  {
    std::lock_guard<std::mutex> Guard(FImpl->PackLock);
    FImpl->NewestPack = P.Fence;
  }
  return int32_t(Index);
}

bool TGLRenderer::TakeTextureBytes(int32_t Read, uint8_t* Dst, size_t Count) {
  if (!Context || Read < 0 || size_t(Read) >= FImpl->Packs.size() || !FImpl->Packs[size_t(Read)].Busy) return false;
  TImpl::TPackBuffer& P = FImpl->Packs[size_t(Read)];
  Context->MakeCurrent();
  const size_t Bytes = P.RowBytes * size_t(P.Rows);
  bool Ok = Count <= Bytes;
  if (P.Fence) {
    // Only what is left of the pass is waited for.
    const GLenum Wait = glClientWaitSync(P.Fence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    Ok = Ok && Wait != GL_WAIT_FAILED;
    std::lock_guard<std::mutex> Guard(FImpl->PackLock);
    if (FImpl->NewestPack == P.Fence) FImpl->NewestPack = nullptr;
    glDeleteSync(std::exchange(P.Fence, nullptr));
  }
  P.Busy = false;
  if (!Dst || Count == 0) return Ok && !Dst;
  if (!Ok || !glIsTexture(P.Texture)) return false;
  if (!P.Name) glGenBuffers(1, &P.Name);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, P.Name);
  if (P.Size < Bytes) {
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(Bytes), nullptr, GL_STREAM_READ);
    P.Size = Bytes;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FImpl->ReadFBO);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, P.Texture, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, P.Width, P.Rows, P.Format, P.Type, nullptr);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  Ok = false;
  if (const void* M = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(Count), GL_MAP_READ_BIT)) {
    std::memcpy(Dst, M, Count);
    Ok = glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return Ok && glGetError() == GL_NO_ERROR;
}

int32_t TGLRenderer::ReadsInFlight() const {
  int32_t N = 0;
  for (const TImpl::TPackBuffer& P : FImpl->Packs) N += P.Busy ? 1 : 0;
  return N;
}

void TGLRenderer::WaitForReadbacks() {
  std::lock_guard<std::mutex> Guard(FImpl->PackLock);
  if (FImpl->NewestPack) glWaitSync(FImpl->NewestPack, 0, GL_TIMEOUT_IGNORED);
}

void TGLRenderer::UploadTexture(TGLTex* Tex, int32_t Level, const TRect& Rect, const TGLTextureFormat& F,
                                const uint8_t* Src, int32_t RowLength) {
  TGLContext* Used = ContextForThisThread();
  if (Used != Context) WaitForReadbacks();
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
  if (Used != Context) WaitForReadbacks();
  BindForUpload(GL_TEXTURE_3D, Tex->Name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage3D(GL_TEXTURE_3D, 0, Box[0], Box[1], Box[2], Box[3] - Box[0], Box[4] - Box[1], Box[5] - Box[2], GL_BGRA,
                  GL_UNSIGNED_BYTE, Src);
  FenceUpload(Used, Tex);
}
