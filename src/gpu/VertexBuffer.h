#pragma once
// Coloured, textured triangles of a scene screen, drawn in batches with one of
// the screen's base programs. One-stage and untextured batches are flushed
// at BatchSize triangles; multi-stage batches grow instead.

#include <cstdint>
#include <span>
#include <vector>

#include "gpu/Device3DTypes.h"
#include "gpu/Object3D.h"

class TVertexBuffer : public T3DObject {
public:
  explicit TVertexBuffer(T3DScreen* Screen);

  T3DVertexList* Vertices = nullptr;  // owned
  int32_t Capacity = 0;
  int32_t BatchSize = 0;
  int32_t Count = 0;
  std::vector<TCustomTexture*> Textures;
  int32_t StageCount = 0;
  std::vector<TVertexParams> Items;
  bool UseTextureAlpha = true;
  bool Colored = false;
  // While set, EndPaint keeps the batch, and a BeginPaint with the same
  // textures (Colored clear) adds to it: runs of quads of one texture go to the
  // device in one draw. Flush draws what is kept (the caller clears Hold
  // and flushes before anything else draws).
  bool Hold = false;
  // The next batch's one texture is drawn as it is, vertex colour and alpha
  // unused (an opaque picture at full opacity): the screen's plain program,
  // which software rasterizers run on their fast path. The caller resets it.
  bool Plain = false;

  void Clear3DObjects() override;
  void SetCount(int32_t Triangles, int32_t Stages);
  void BeginPaint(std::span<TCustomTexture* const> ATextures, int32_t Stages);
  void AddTriangle3D2(const T3DPoint& A, const T3DPoint& B, const T3DPoint& C, const TFloatPoint& TA,
                      const TFloatPoint& TB, const TFloatPoint& TC, const TFColorA& ColA, const TFColorA& ColB,
                      const TFColorA& ColC, int32_t Stage);
  void AppendTriangle(const T3DPoint& A, const T3DPoint& B, const T3DPoint& C, const TFloatPoint& TA,
                      const TFloatPoint& TB, const TFloatPoint& TC, const TFColorA& ColA, const TFColorA& ColB,
                      const TFColorA& ColC, int32_t Stage);
  // TA, TB, TC hold one point per stage.
  void AddSlicedTriangle(const T3DPoint& A, const T3DPoint& B, const T3DPoint& C, std::span<const TFloatPoint> TA,
                         std::span<const TFloatPoint> TB, std::span<const TFloatPoint> TC, const TFColorA& ColA,
                         const TFColorA& ColB, const TFColorA& ColC, int32_t Stages);
  // Draws the pending batch (keeps it while Hold is set).
  void EndPaint();
  // Draws the pending batch.
  void Flush();

private:
  void EnsureRoom();
};
