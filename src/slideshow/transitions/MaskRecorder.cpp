/*
 * Replays a filter's phase into a list of triangles instead of drawing it. RecordMaskTriangles
 * builds a controller with a single cell over Effect and passes it to GenPhase. The cell's tile
 * cuts each transparency triangle and appends the pieces to the caller's vector, while coloured or
 * mapped triangles only raise a flag that makes the recording fail.
 */
#include "slideshow/transitions/MaskRecorder.h"

#include "base/RefObject.h"
#include "slideshow/transitions/D3DEffecter.h"
#include "slideshow/transitions/EffTile.h"

namespace {

class TMaskRecordController;

// A cell's tile keeping its transparency triangles as the executor's tile
// would draw them.
class TMaskRecordTile : public TEffTile {
public:
  TMaskRecordTile(TEffController* AController, const TRect& R, TPoint AIndex, const TRect& AEffect,
                  std::vector<TMaskTriangle>* AOut, bool* AOther)
      : TEffTile(AController, R, AIndex), Effect(AEffect), Out(AOut), Other(AOther) {}

  TRect Effect;
  std::vector<TMaskTriangle>* Out;
  bool* Other;

  void BeginDraw(bool, bool) override {}
  // The cell is the view port here: cut as the executor's tile cuts.
  void AddTransTriangle(const TPointInfo* Pts) override {
    // A triangle clipped to a rectangle has at most seven corners, which five triangles can cover.
    TD3DTriTile::TTransCorner Cut[5][3];
    const int32_t Count = TD3DTriTile::TransTriangles(Pts, Effect, true, Cut);
    for (int32_t K = 0; K < Count; ++K) {
      TMaskTriangle T;
      for (int I = 0; I < 3; ++I) {
        T.P[I] = Cut[K][I].P;
        T.Alpha[I] = Cut[K][I].Alpha;
      }
      Out->push_back(T);
    }
  }
  void AddColorTriangle(const TPointInfo*, const TFColorA*) override { *Other = true; }
  void AddMapTriangle(const TPointInfo*, const TPointInfo*) override { *Other = true; }
  void AddColorTriangle3D(const T3DPointInfo*, const TFColorA*) override { *Other = true; }
  void AddMapTriangle3D(const TPointInfo*, const T3DPointInfo*) override { *Other = true; }
  void EndDraw() override {}
};

class TMaskRecordController : public TEffController {
public:
  TMaskRecordController(const TRect& AEffect, const TRect& AViewport, std::vector<TMaskTriangle>* AOut)
      : Effect(AEffect), Viewport(AViewport), Out(AOut) {
    // Two boundaries on each axis make exactly one column and one row.
    Init({float(Effect.Left), float(Effect.Right)}, {float(Effect.Top), float(Effect.Bottom)});
  }

  TRect Effect, Viewport;
  std::vector<TMaskTriangle>* Out;
  bool Other = false;

  TEffTile* AllocTile(const TRect& R, TPoint Index) override {
    // The tile writes to the controller's own Other through this pointer, so it must not be used
    // after the controller is gone.
    return new TMaskRecordTile(this, R, Index, Effect, Out, &Other);
  }
  TRect GetViewport() override { return Viewport; }
};

}  // namespace

bool RecordMaskTriangles(TDrawFilter* Filter, const TRect& Effect, const TRect& Viewport,
                         std::vector<TMaskTriangle>& Out) {
  Out.clear();
  if (!Filter) return false;
  auto* C = new TMaskRecordController(Effect, Viewport, &Out);
  bool Ok = false;
  // Any exception becomes a false result, so that control still reaches the release of the
  // controller below.
  try {
    Filter->GenPhase(C);
    Ok = !C->Other;
  } catch (...) {
    Ok = false;
  }
  TRefObject::Free(C);
  // Triangles recorded before the failure are dropped, so the caller never sees a partial mask.
  if (!Ok) Out.clear();
  return Ok;
}
