/*
 * Filters draw into a grid whose tiles write down the calls instead of rendering them. The
 * controller gives its tiles pointers to one shared log and shared lists, so calls from different
 * cells stay in drawing order. The log takes a letter per call, while the lists keep the geometry
 * or colours a test may want to measure. RasterAlpha then turns the flat transparency triangles
 * into one value per pixel. Nothing is emptied between frames, so a test that reuses a controller
 * clears what it wants to count afresh.
 */
#pragma once
// A tile grid that records what filters hand its tiles, and a CPU
// rasteriser turning recorded transparency triangles into an alpha map.

#include <cmath>
#include <string>
#include <vector>

#include "graphics/core/ColorTypes.h"
#include "slideshow/transitions/EffTile.h"

struct TRecTri {
  TPointInfo P[3];
  TPointInfo Dst[3];  // mapped triangles only
  // Tells moved picture triangles from transparency ones, which share the list; RasterAlpha skips
  // the moved ones.
  bool Mapped = false;
};

// A mapped 3-D triangle: flat source points, placed 3-D targets.
struct TRec3DTri {
  TPointInfo Src[3];
  T3DPointInfo Dst[3];
};

// The pointers are borrowed and must outlive the drawing. Log and Tris are used without a test,
// while the two 3-D lists may stay null.
class TRecTile : public TEffTile {
public:
  using TEffTile::TEffTile;
  std::string* Log = nullptr;
  std::vector<TRecTri>* Tris = nullptr;
  std::vector<TRec3DTri>* Tris3D = nullptr;
  std::vector<TFColorA>* Colors3D = nullptr;
  // Cell (1, 0) opened with both options logs "B10tc". The indices are written without a
  // separator, so the entries are unambiguous only below ten cells each way.
  void BeginDraw(bool Textured, bool Colored) override {
    *Log += "B" + std::to_string(Index.X) + std::to_string(Index.Y) + (Textured ? "t" : "") + (Colored ? "c" : "");
  }
  void AddTransTriangle(const TPointInfo* Pts) override {
    *Log += "T";
    Tris->push_back({{Pts[0], Pts[1], Pts[2]}, {}, false});
  }
  void AddColorTriangle(const TPointInfo*, const TFColorA*) override { *Log += "C"; }
  void AddMapTriangle(const TPointInfo* Src, const TPointInfo* Dst) override {
    *Log += "M";
    Tris->push_back({{Src[0], Src[1], Src[2]}, {Dst[0], Dst[1], Dst[2]}, true});
  }
  // Only the three vertex colours are kept; the positions are dropped.
  void AddColorTriangle3D(const T3DPointInfo*, const TFColorA* Colors) override {
    *Log += "C";
    if (Colors3D) Colors3D->insert(Colors3D->end(), Colors, Colors + 3);
  }
  void AddMapTriangle3D(const TPointInfo* Src, const T3DPointInfo* Dst) override {
    *Log += "M";
    if (Tris3D) Tris3D->push_back({{Src[0], Src[1], Src[2]}, {Dst[0], Dst[1], Dst[2]}});
  }
  void EndDraw() override { *Log += "E"; }
};

class TRecController : public TEffController {
public:
  std::string Log;
  std::vector<TRecTri> Tris;
  std::vector<TRec3DTri> Tris3D;
  std::vector<TFColorA> Colors3D;
  TRect Viewport;
  // The tiles point at members of this controller, so they must not outlive it. Clearing a list or
  // the log between frames leaves these pointers valid.
  TEffTile* AllocTile(const TRect& R, TPoint Index) override {
    auto* T = new TRecTile(this, R, Index);
    T->Log = &Log;
    T->Tris = &Tris;
    T->Tris3D = &Tris3D;
    T->Colors3D = &Colors3D;
    return T;
  }
  TRect GetViewport() override { return Viewport; }
};

// The alpha of pixel centres covered by the recorded transparency
// triangles, values interpolated barycentrically; later triangles win
// (they do not overlap in a filter's output). -1 where none covers.
inline std::vector<float> RasterAlpha(const std::vector<TRecTri>& Tris, int W, int H) {
  std::vector<float> A(size_t(W * H), -1);
  for (const TRecTri& T : Tris) {
    if (T.Mapped) continue;
    const TPointInfo *P0 = &T.P[0], *P1 = &T.P[1], *P2 = &T.P[2];
    const double D = (double(P1->Point.X) - P0->Point.X) * (double(P2->Point.Y) - P0->Point.Y) -
                     (double(P2->Point.X) - P0->Point.X) * (double(P1->Point.Y) - P0->Point.Y);
    // D is twice the signed area and the divisor below, so triangles without area are passed over.
    // Its sign cancels in the division, and either winding works.
    if (std::abs(D) < 1e-9) continue;
    const int X0 = std::max(0, int(std::floor(std::min({P0->Point.X, P1->Point.X, P2->Point.X}))));
    const int X1 = std::min(W - 1, int(std::ceil(std::max({P0->Point.X, P1->Point.X, P2->Point.X}))));
    const int Y0 = std::max(0, int(std::floor(std::min({P0->Point.Y, P1->Point.Y, P2->Point.Y}))));
    const int Y1 = std::min(H - 1, int(std::ceil(std::max({P0->Point.Y, P1->Point.Y, P2->Point.Y}))));
    for (int Y = Y0; Y <= Y1; ++Y)
      for (int X = X0; X <= X1; ++X) {
        const double Px = X + 0.5, Py = Y + 0.5;
        const double L1 = ((Px - P0->Point.X) * (P2->Point.Y - P0->Point.Y) - (P2->Point.X - P0->Point.X) * (Py - P0->Point.Y)) / D;
        const double L2 = ((P1->Point.X - P0->Point.X) * (Py - P0->Point.Y) - (Px - P0->Point.X) * (P1->Point.Y - P0->Point.Y)) / D;
        const double L0 = 1 - L1 - L2;
        // The small tolerance keeps a pixel centre lying on a shared edge from being missed by
        // both neighbours through rounding.
        if (L0 < -1e-9 || L1 < -1e-9 || L2 < -1e-9) continue;
        A[size_t(Y * W + X)] = float(L0 * P0->Value + L1 * P1->Value + L2 * P2->Value);
      }
  }
  return A;
}
