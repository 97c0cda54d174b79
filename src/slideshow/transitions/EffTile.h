#pragma once
// The surface a transition draws on: a grid of cells (TEffController) whose
// cells are tiles (TEffTile) taking triangles, and a grid-wide tile
// (TMultiTile) that takes transparency triangles anywhere and cuts them into
// the cells. A draw filter asks the controller for tiles and hands them
// triangles; what a tile does with them is its subclass's business (the GPU
// executor draws them), so filters never know what they draw into.
//
// Every triangle is three points (arrays of exactly three entries).

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/Forward.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/transitions/Forward.h"

// A point with one value: the vertex alpha (0 transparent .. 255 opaque) of
// transparency triangles, the brightness (0 black .. 255 full) of the source
// points of mapped triangles.
struct TPointInfo {
  TFloatPoint Point;
  float Value = 0;
};

inline TPointInfo FloatPointEx(float X, float Y, float Value) { return {{X, Y}, Value}; }

struct T3DPointInfo {
  T3DPoint Point;
  float Value = 0;
};

class TEffTile : public TRefObject {
public:
  TEffTile(TEffController* AController, const TRect& ARect, TPoint AIndex)
      : Controller(AController), Rect(ARect), Index(AIndex) {}

  TEffController* Controller;  // not owned
  TRect Rect;                  // the cell in pixels
  TPoint Index;                // column and row; (0, 0) for the grid-wide tile

  // Starts collecting: Textured triangles sample the slide image, Colored
  // ones also multiply it by their vertex colours.
  virtual void BeginDraw(bool Textured, bool Colored) = 0;
  // The slide image at its own place, each vertex's alpha in its value.
  virtual void AddTransTriangle(const TPointInfo* Pts) = 0;
  // Untextured, one colour per vertex.
  virtual void AddColorTriangle(const TPointInfo* Pts, const TFColorA* Colors) = 0;
  // The image region with corners Src (image pixels, values = brightness)
  // drawn onto the screen corners Dst.
  virtual void AddMapTriangle(const TPointInfo* Src, const TPointInfo* Dst) = 0;
  virtual void AddColorTriangle3D(const T3DPointInfo* Pts, const TFColorA* Colors) = 0;
  virtual void AddMapTriangle3D(const TPointInfo* Src, const T3DPointInfo* Dst) = 0;
  // Draws what was collected.
  virtual void EndDraw() = 0;
};

class TEffController : public TRefObject {
public:
  TMultiTile* MultiTile = nullptr;  // owned, made on first request
  std::vector<float> XCoords, YCoords;
  int32_t CountX = 0, CountY = 0;
  std::vector<std::vector<TEffTile*>> Tiles;  // owned, [column][row], nil until requested

  // A grid on the column lines X and the row lines Y (ascending); frees the
  // tiles of the grid before.
  void Init(const std::vector<float>& X, const std::vector<float>& Y);
  // Frees every tile and the grid-wide tile; the grid stays.
  void Clear();
  // The tile of column X, row Y (within the grid), made on first request.
  TEffTile* GetTile(int32_t X, int32_t Y);
  // The grid's rectangle; NullRect without a cell.
  TRect GetBounds() const;
  TEffTile* GetMultiTile();

  // A new tile of the cell R at Index.
  virtual TEffTile* AllocTile(const TRect& R, TPoint Index) = 0;
  // The visible rectangle of the target.
  virtual TRect GetViewport() = 0;

protected:
  void Dispose() override;
};

// Takes transparency triangles anywhere in the grid and hands each cell's
// tile its pieces as fans; colour and mapped triangles are dropped.
class TMultiTile : public TEffTile {
public:
  explicit TMultiTile(TEffController* AController);

  TEffController* Owner;
  T2DSeparator* Separator;  // owned, on the controller's grid lines

  void BeginDraw(bool Textured, bool Colored) override;
  void AddTransTriangle(const TPointInfo* Pts) override;
  void AddColorTriangle(const TPointInfo*, const TFColorA*) override {}
  void AddMapTriangle(const TPointInfo*, const TPointInfo*) override {}
  void AddColorTriangle3D(const T3DPointInfo*, const TFColorA*) override {}
  void AddMapTriangle3D(const TPointInfo*, const T3DPointInfo*) override {}
  // Opens and closes every cell's tile (also an empty one), textured and
  // not coloured, with the cell's pieces in between.
  void EndDraw() override;

protected:
  void Dispose() override;
};
