#pragma once
// A renderer draws into one device; T3DVertexList holds the vertices of one
// draw call.
//
// Frame order: BeginScene, then target, matrix, viewport, shader and draw
// calls, EndScene, Present. Textures, vertex lists and operators may be made
// at any time. A renderer is driven from one thread.

#include <cstdint>
#include <span>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Forward.h"

// What draws put into a target, as the renderer's owner wants to know it
// (see T3DRenderer::Capture): the target-pixel bounds of every vertex (and
// of every clear), and the first vertices in target pixels (x right, y down
// from the target's first row) with their stage-0 texture coordinates.
struct TDrawCapture {
  // Draws go on as usual (only their bounds are wanted); when false they
  // are recorded and not drawn.
  bool Draw = true;
  int32_t Vertices = 0;  // recorded over all draws
  int32_t Draws = 0;     // vertex-list draws seen
  float Pixel[4][2] = {};
  float Tex[4][2] = {};
  // Left, top, right, bottom; empty (left above right) until a draw.
  float Bounds[4] = {1, 1, 0, 0};
  // Adds one vertex at target pixel (X, Y) with its coordinates (U, V).
  void Add(float X, float Y, float U, float V);
  // Adds a target rectangle (a clear).
  void AddRect(const TRect& R);
  // The bounds as whole pixels, grown by Margin and kept within Size;
  // empty when nothing was drawn.
  TRect PixelBounds(const TSize& Size, int32_t Margin) const;
};

class T3DRenderer : public TRefObject {
public:
  // Appends itself to Device's renderers.
  explicit T3DRenderer(TDrawDevice* Device);

  TDrawDevice* Device = nullptr;  // nil once the device is gone
  TRenderState RenderState = rs_Ok;
  TRenderError LastError = re_OK;
  // While set, draws replace the target's pixels instead of blending over
  // them: for sources known to be opaque, where both give the same pixels
  // and a software rasterizer is spared reading the target.
  bool OpaqueDrawing = false;
  // Draws and clears sent to the device so far (back ends that count).
  uint64_t DeviceDraws = 0;
  // The largest side of a 2-D texture the device makes; 0 while unknown.
  int32_t MaxTextureSize = 0;
  // Set by the owner of the renderer (the scene screen) to its release
  // routine; a back end that loses its device asks through it.
  TDestroyRequest OnDestroyRequest;
  // While set (not owned), every draw and clear adds to it; with its Draw
  // off, draws are recorded in it and not made. Back ends that cannot
  // record leave it untouched.
  TDrawCapture* Capture = nullptr;

  // Compiles Source into a shader and answers its operator for this renderer
  // (new reference), nil without an engine or operator. Nil-safe.
  static TDrawOperator* CreateDrawOperator(T3DRenderer* Renderer, const TByteString& Source, TSrcBlendFactor Blend,
                                           int32_t Param);

  // Measurement: counts the pixels drawn from now on (every fragment a draw
  // shades and every pixel a clear covers), from zero.
  virtual void StartPixelCount() {}
  // The pixels drawn since StartPixelCount (waits for the device); -1 when
  // the back end cannot count or no count was started.
  virtual int64_t PixelCount() { return -1; }
  // Sets every pixel of Rect (target pixels, rows top first) of the current
  // target to Color, alpha included and without blending; false when the
  // back end cannot.
  virtual bool ClearTargetRect(const TRect&, const TFColorA&) { return false; }
  // Rect of the back buffer was written from the window's own rows
  // (T3DSurface::WindowRows) and nothing has drawn over it since: the next
  // present shows those rows as they are instead of reading them back.
  virtual void WrittenRowsShown(const TRect&) {}

  virtual bool GetSwapBuffers() { return true; }
  virtual void ReInit() = 0;
  virtual bool BeginScene() = 0;
  virtual bool EndScene() = 0;
  virtual bool Present(std::span<const TRect> Rects, std::span<const TRect> DirtyRects, int32_t Param) = 0;
  virtual bool Clear(std::span<const TRect> Rects, int32_t Count, const TFColorA& Color, float Z, TClearFlags Flags) = 0;
  virtual bool BugFixNvidiaInvisibleTriangle() = 0;
  // Nil returns drawing to the back buffer.
  virtual bool SetRenderTarget(T3DSurface* Surface, bool Keep) = 0;
  virtual bool BindRenderTargets(std::span<T3DSurface* const> Surfaces, int32_t Count) = 0;
  virtual T3DSurface* GetRenderTarget() = 0;
  virtual bool GetBackBuffer(T3DSurface*& Surface) = 0;
  // The viewport in target pixels and its depth range.
  virtual bool SetClipCube(const TRect& Rect, float MinZ, float MaxZ) = 0;
  virtual bool DrawPrimitive(std::span<T3DTexture* const> Textures, int32_t TextureCount, T3DVertexList* Vertices,
                             TDrawOperator* Operator) = 0;
  virtual bool SetTextureOnStage(int32_t Stage, T3DTexture* Texture) = 0;
  // Size is the size the texture is used at, AllocSize the one it is
  // allocated with (new reference, nil when none is made).
  virtual T3DTexture* CreateTexture(TTextureType TexType, const TSize& Size, const TSize& AllocSize, bool MipMaps) = 0;
  virtual T3DTexture* CreateVolumeTexture(int32_t Width, int32_t Height, int32_t Depth) = 0;
  virtual T3DVertexList* CreateVertexList(int32_t VertexCount, TVertexFormat Format, int32_t Param) = 0;
  virtual bool CopyRects(TRefObject* Src, TRefObject* Dst, std::span<const TRect> SrcRects,
                         std::span<const TRect> DstRects, int32_t Count) = 0;
  virtual bool SetMatrix(TMatrixType Kind, const TTransformMatrix& M) = 0;
  // True draws triangles of both windings.
  virtual bool ReverseTrianglesSwitch(bool Reverse) = 0;
  // Offset added to pixel coordinates to hit pixel centres.
  virtual TFloatPoint GetScreenPixelCenter() = 0;
  // Overrides the operator of every draw; nil removes the override.
  virtual bool SetShader(TDrawOperator* Operator) = 0;
  // Uploads constants to buffer Index of the vertex or the fragment stage.
  virtual bool SetShaderConstantF(int32_t Index, std::span<const float> Values, int32_t Count, bool VertexStage) = 0;

protected:
  void Dispose() override;
};

class T3DVertexList : public TRefObject {
public:
  TDestroyRequest OnDestroyRequest;

  virtual bool SetRenderUsage(int32_t Start, int32_t PrimitiveCount, T3DPrimitiveType PrimitiveType) = 0;
  virtual bool SetItems(int32_t Index, std::span<const TVertexParams> Items, int32_t Start, int32_t Count) = 0;
};
