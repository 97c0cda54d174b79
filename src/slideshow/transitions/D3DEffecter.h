#pragma once
// The GPU executor of transitions. Per filtered frame the compositor lends
// it a cell (InitCells), has it render one slide into the cell
// (GetEffectController) and runs the filter's GenPhase on the returned tile
// grid; the grid has one cell, the effect rectangle, whose tile turns the
// filter's triangles into one vertex-buffer draw sampling the cell, over
// whatever the compositor has drawn on its current target. The cell comes
// from a pool of the executor's own sized to the frame, so no render target
// is made per frame. The cell is exactly the frame's size: a power-of-two
// cell (2048 x 1024 for 1280 x 720) would clear more than twice the
// frame's pixels on every frame.

#include <cstdint>
#include <vector>

#include "gpu/compositor/TransitionFilters.h"
#include "slideshow/transitions/EffTile.h"

class TCustomTexture;
class TVertexBuffer;

// One piece of a texture region copied through the copy buffer.
struct TCopyPiece {
  TRect Src, Buf, Dst;
};

class TD3DEffecter : public TCustomD3DEffecter {
public:
  // The slide cells of two-buffer filters come from ATargetPool (not owned).
  TD3DEffecter(T3DScreen* AScreen, TRenderTargetManager* ATargetPool);

  TRenderTargetManager* CellPool;  // owned
  TVertexBuffer* TexturedBuffer;   // owned
  TVertexBuffer* PlainBuffer;      // owned
  TD3DTriController* Controller;   // owned
  TRenderTargetTexture* CopyBuffer = nullptr;  // owned, 256 x 256, made on first copy
  bool Swapped = false;

  // The effect rectangle: the cell pool's size and the grid's one cell.
  void Init(const TRect& R) override;
  // With Two the two working buffers from the compositor's pool, else the
  // slide cell from the executor's own.
  void InitCells(bool Two) override;
  void ClearCells() override;
  // Renders the slide into the cell (cleared to opaque black) with the
  // effect rectangle's top-left at the cell's origin, OnDraw clipped to the
  // visible part; with Expand repeats the last column and row of that part
  // outward. Nil when the cell has no device texture.
  TEffController* GetEffectController(const TOnDrawScreen& OnDraw, bool Expand) override;

  void Swap() { Swapped = !Swapped; }
  // Cell 0 for 0, cell 1 for 1, else nil.
  TCustomTexture* GetBuffer(int32_t I);
  // Renders into the current working buffer cleared to transparent, the
  // clip rectangle's top-left at its origin, without replication.
  void DrawToBuffer(const TOnDrawScreen& OnDraw);

  // The textured buffer (sampling cell 0) or the plain one, begun.
  TVertexBuffer* LockVertex(int32_t X, int32_t Y, bool Textured);
  // Draws what the buffer collected.
  void UnlockVertex(TVertexBuffer* Buffer);

  // Repeats the last column and the last row of R in Tex one pixel outward
  // where the texture is larger than R.
  void ExpandIfNeed(TCustomTexture* Tex, const TRect& R);
  // Copies the W x H region at (X, Y) of Tex to (DstX, DstY) of Tex through
  // the copy buffer.
  void CopyRect(TCustomTexture* Tex, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t DstX, int32_t DstY);
  // The pieces of such a copy in batches, one batch per pair of device copies:
  // rows of at most 256 pixels cut into pieces of at most 256, packed into the
  // 256 x 256 buffer (wide pieces stacked downward, tall ones sideways), a
  // batch ended when a piece does not fit or at 20 pieces.
  static std::vector<std::vector<TCopyPiece>> PlanCopy(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t DstX,
                                                       int32_t DstY);

protected:
  void Dispose() override;
};

class TD3DTriController : public TEffController {
public:
  explicit TD3DTriController(TD3DEffecter* AEffecter) : Effecter(AEffecter) {}
  TD3DEffecter* Effecter;  // not owned
  TEffTile* AllocTile(const TRect& R, TPoint Index) override;
  TRect GetViewport() override;
};

class TD3DTriTile : public TEffTile {
public:
  TD3DTriTile(TD3DTriController* AController, const TRect& R, TPoint AIndex)
      : TEffTile(AController, R, AIndex), Effecter(AController->Effecter) {}

  TD3DEffecter* Effecter;                 // not owned
  TVertexBuffer* VertexBuffer = nullptr;  // locked between BeginDraw and EndDraw

  void BeginDraw(bool Textured, bool Colored) override;
  void AddTransTriangle(const TPointInfo* Pts) override;
  void AddColorTriangle(const TPointInfo* Pts, const TFColorA* Colors) override;
  void AddMapTriangle(const TPointInfo* Src, const TPointInfo* Dst) override;
  void AddColorTriangle3D(const T3DPointInfo* Pts, const TFColorA* Colors) override;
  void AddMapTriangle3D(const TPointInfo* Src, const T3DPointInfo* Dst) override;
  void EndDraw() override;

  // A point exactly on the left or top edge of Effect pulled 2 pixels out,
  // so that the frame's first column and row are covered.
  static TFloatPoint EdgePoint(const TFloatPoint& P, const TRect& Effect);
  // A vertex value as a colour byte: clamped to 0..255 (not finite: 0).
  static uint8_t ValueByte(float V);

  // A corner of a transparency triangle as the device is given it.
  struct TTransCorner {
    TFloatPoint P;
    uint8_t Alpha = 0;
  };
  // The triangles the device is given for the transparency triangle Pts over
  // Effect: corners on its left or top edge pulled out (EdgePoint), values
  // as bytes. With Cut, a triangle reaching outside Effect is cut to Effect
  // a quarter pixel in (which keeps every pixel centre) and its part inside
  // given as a fan, the new corners' bytes interpolated along the edges: a
  // device cuts such a triangle at the frame's edges itself, in its own
  // arithmetic, which moves the long edges of a clock's hand or a broom by a
  // hair and turns a pixel here and there. Returns the count (at most 5).
  static int32_t TransTriangles(const TPointInfo* Pts, const TRect& Effect, bool Cut, TTransCorner (&Out)[5][3]);
};
