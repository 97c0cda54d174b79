#pragma once
// The renderer of the OpenGL back end.
//
// Every frame is drawn into a back-buffer texture. BeginScene, SetRenderTarget
// and BindRenderTargets start what Metal calls a new encoder: the viewport
// becomes the whole target and the matrix and the uploaded constants are
// forgotten, so callers set them again. Framebuffers render top-down (clip
// control upper-left, or a flip in the shared vertex stage); a window gets the
// opposite flip when the back buffer is shown.
//
// Clear draws a blended FLATCOLOR quad; only switching to an alpha render
// target without Keep really clears it.

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/Renderer3D.h"
#include "gpu/VectorMath.h"

class TGLContext;
class TGLTex;
class TGLOperator;
struct TGLTextureFormat;

class TGLVertexList : public T3DVertexList {
public:
  T3DPrimitiveType PrimitiveType = pt_TriangleList;
  std::vector<TVertexParams> Items;

  bool SetRenderUsage(int32_t Start, int32_t PrimitiveCount, T3DPrimitiveType Type) override;
  bool SetItems(int32_t Index, std::span<const TVertexParams> A, int32_t Start, int32_t Count) override;
};

class TGLRenderer : public T3DRenderer {
public:
  explicit TGLRenderer(TDrawDevice* Device);

  TRect ClipRect;
  TDrawDevice* DrawDevice = nullptr;
  TGLContext* Context = nullptr;  // owned
  TMat4 Matrix;
  T3DSurface* CurrentTarget = nullptr;
  bool TargetIs64 = false;
  int32_t TargetCount = 1;
  TGLOperator* ForcedOperator = nullptr;
  TGLTex* BackBuffer = nullptr;  // owned
  TGLOperator* FlatTextureOperator = nullptr;
  TGLOperator* FlatColorOperator = nullptr;
  // Presents that showed only the changed rectangle of a window (the rest
  // of the window kept what the last present showed), and the last such
  // rectangle, in picture coordinates.
  int64_t PartialPresents = 0;
  TRect LastPartialPresent;
  // Presents the window system put from its pixel buffer, without GL, and
  // those of them that showed rows written there (WindowRows) unread.
  int64_t PixelPresents = 0, WrittenRowPresents = 0;

  bool GetSwapBuffers() override { return false; }
  void ReInit() override {}
  bool BeginScene() override;
  bool EndScene() override;
  bool Present(std::span<const TRect> Rects, std::span<const TRect> DirtyRects, int32_t Param) override;
  bool Clear(std::span<const TRect> Rects, int32_t Count, const TFColorA& Color, float Z, TClearFlags Flags) override;
  bool BugFixNvidiaInvisibleTriangle() override { return false; }
  bool SetRenderTarget(T3DSurface* Surface, bool Keep) override;
  bool BindRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count) override;
  T3DSurface* GetRenderTarget() override;
  bool GetBackBuffer(T3DSurface*& Surface) override;
  bool SetClipCube(const TRect& Rect, float MinZ, float MaxZ) override;
  bool DrawPrimitive(std::span<T3DTexture* const> Textures, int32_t TextureCount, T3DVertexList* Vertices,
                     TDrawOperator* Operator) override;
  bool SetTextureOnStage(int32_t Stage, T3DTexture* Texture) override;
  T3DTexture* CreateTexture(TTextureType TexType, const TSize& Size, const TSize& AllocSize, bool MipMaps) override;
  T3DTexture* CreateVolumeTexture(int32_t Width, int32_t Height, int32_t Depth) override;
  T3DVertexList* CreateVertexList(int32_t VertexCount, TVertexFormat Format, int32_t Param) override;
  // Src and Dst are render-target surfaces of this renderer; each source
  // rectangle goes to the destination rectangle of the same index (nearest
  // texels, no scaling when the sizes match). False when a surface is not a
  // texture of this back end or GL reports an error.
  bool CopyRects(TRefObject* Src, TRefObject* Dst, std::span<const TRect> SrcRects, std::span<const TRect> DstRects,
                 int32_t Count) override;
  bool SetMatrix(TMatrixType Kind, const TTransformMatrix& M) override;
  bool ReverseTrianglesSwitch(bool Reverse) override;
  TFloatPoint GetScreenPixelCenter() override { return {0, 0}; }
  bool SetShader(TDrawOperator* Operator) override;
  bool SetShaderConstantF(int32_t Index, std::span<const float> Values, int32_t Count, bool VertexStage) override;

  // The top-left W x H of level 0 of Tex, top row first, in its own texel
  // layout. Runs on this renderer's context.
  // Rows of Dst lie RowLength texels apart; 0: W.
  void StartPixelCount() override;
  int64_t PixelCount() override;
  bool ClearTargetRect(const TRect& R, const TFColorA& Color) override;
  void WrittenRowsShown(const TRect& R) override;
  // The back buffer's T3DSurface::WindowRows: the window system's pixel
  // buffer while presents go through it at the back buffer's size.
  uint8_t* WindowRows(const TRect& R, int32_t& Stride);
  // R of the back buffer read into those rows.
  bool ReadWindowRows(const TRect& R);
  bool ReadTexture(TGLTex* Tex, int32_t W, int32_t H, uint8_t* Dst, int32_t RowLength = 0);
  // Rect of Tex's level 0 as RGBA floats, its first row first, rows tightly
  // packed; false when Rect is empty or leaves the texture.
  bool ReadTextureRectFloats(TGLTex* Tex, const TRect& Rect, float* Dst);
  // The first Count bytes of Tex's level 0 (rows of its allocated width, no
  // padding) through a pixel buffer object kept for the renderer's life and
  // grown only when a larger read comes: QueueTextureBytes then
  // TakeTextureBytes.
  bool ReadTextureBytes(TGLTex* Tex, uint8_t* Dst, size_t Count);
  // Fences what was drawn into Tex so far, sends it to the rasterizer and
  // answers the read's number (-1 when it cannot). Drawing goes on while
  // the pass runs; each queued read is taken once, while Tex lives and
  // before anything else is drawn into it.
  int32_t QueueTextureBytes(TGLTex* Tex, size_t Count);
  // Waits for read Read's fence and copies Tex's first Count bytes into Dst
  // through a pixel buffer object of the read's own; a nil Dst only ends
  // the read. The buffer serves a later read.
  bool TakeTextureBytes(int32_t Read, uint8_t* Dst, size_t Count);
  // Reads queued and not taken.
  int32_t ReadsInFlight() const;
  // Rows of Src lie RowLength texels apart; 0: Rect's width.
  void UploadTexture(TGLTex* Tex, int32_t Level, const TRect& Rect, const TGLTextureFormat& F, const uint8_t* Src,
                     int32_t RowLength = 0);
  void UploadVolume(TGLTex* Tex, const int32_t Box[6], const uint8_t* Src);

protected:
  void Dispose() override;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  void Init();
  // Binds again what the renderer keeps bound on its context, after another
  // renderer drew with the same context (the windows share one).
  void RestoreBindings();
  static void BindingsLost(void* Renderer);
  // Binds the targets as a new encoder (see the class comment).
  void StartEncoder(TGLTex* const* Targets, int32_t Count);
  void DisplayRT(TGLTex* Tex);
  // Shows Part of the back buffer through the window system's pixel buffer;
  // false when it has none (the GL copy then shows it).
  bool PresentPixels(TRect Part, int32_t W, int32_t H);
  // Rect of Tex's level 0 into Dst (rows RowLength texels apart, 0: the
  // rectangle's width), through the read framebuffer.
  bool ReadTextureRect(TGLTex* Tex, const TRect& Rect, uint32_t Format, uint32_t Type, int32_t Alignment,
                       int32_t RowLength, void* Dst);
  void ForgetWindowRows();
  // Adds the vertices' target pixels and stage-0 coordinates to Capture.
  void CaptureVertices(std::span<const TVertexParams> Items, bool Textured);
  void DrawFlat(TGLOperator* Op, const float* Vertices, int32_t W, int32_t H, TGLTex* Texture);
  void ApplyBlend(TSrcBlendFactor Blend);
  void BindBuffers(uint32_t Program);
  void UploadBuffer(int32_t Binding, const void* Data, size_t Bytes);
  // The renderer's context on its own thread; on any other thread that
  // thread's upload context (see TGLContext::UploadContext).
  TGLContext* ContextForThisThread();
  // After an upload on another context: a fence the next draw waits on.
  void FenceUpload(TGLContext* Used, TGLTex* Tex);
  void WaitForUpload(TGLTex* Tex);
  // Makes this thread's context wait for the newest queued read (and so for
  // every pass drawn before it) before it writes a texture.
  void WaitForReadbacks();
};
