#pragma once
// Paths and 3x3 matrices: the one vector shape format of the system.
//
// A path is a flat list of items, each a point and a kind, describing one or
// more figures of straight lines and quadratic and cubic Bezier curves in a
// y-down system. Only the kind of a curve's first item decides: the one or two
// items after a kind 2 or kind 3 item are its remaining points whatever their
// own kind. A well-formed path starts with a move; a close item must be
// followed by a move. Readers take paths by value, writers by reference.

#include <cstdint>
#include <vector>

#include "graphics/geometry/FloatTypes.h"

enum TPathItemKind : int32_t {
  pk_Move = 0,   // starts a figure; filled figures close back to it
  pk_Line = 1,   // a line to the point; also the end point of written curves
  pk_Quad = 2,   // quadratic control point; the next item is the end point
  pk_Cubic = 3,  // first cubic control point; then the second and the end
  pk_Close = 9,  // ends the figure; the point is unused
};

struct TPathItem {
  TFloatPoint Pt;
  int32_t Kind = 0;
};
static_assert(sizeof(TPathItem) == 12);

using TPathItemArray = std::vector<TPathItem>;

struct TPath {
  TPathItemArray Items;  // the length is the capacity; only Count items belong to the path
  int32_t Count = 0;
};

// Reserves one item and returns its index (the old Count). An empty array
// becomes 16 items long and index 0 is returned whatever Count held; with
// Count 0 and an array left over, the array is re-created with 16 zeroed
// items; when Count reaches the length, the length doubles.
int32_t AllocPathItem(TPath& Path);
int32_t AddPathItem(TPath& Path, float X, float Y, int32_t Kind);
// The box of the item points (control points included) of the first figure:
// leading close items are skipped and the box stops at the next close item.
// NullFloatRect when the path holds nothing but close items.
TFloatRect GetPathAroundBox(const TPath& Path);

// Row-major (a, b, 0, c, d, 0, tx, ty, 1); a point is a row vector multiplied
// by the matrix: (a x + c y + tx, b x + d y + ty).
struct TMatrix {
  float M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float operator[](int32_t I) const { return M[I]; }
  float& operator[](int32_t I) { return M[I]; }
};

inline constexpr TMatrix UnitMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

TMatrix Matrix(float A, float B, float C, float D, float TX, float TY);
TMatrix Translate(float DX, float DY);
TMatrix Scale(float SX, float SY);
// M1 x M2: mapping through the product maps through M1 and then M2.
TMatrix MulMatrix(const TMatrix& M1, const TMatrix& M2);
TFloatPoint MatrixPt(const TMatrix& M, float X, float Y);

// Shape builders; nothing is validated (negative sizes mirror the figure).
void AddRect(TPath& Path, float X, float Y, float W, float H);
void AddRectEx(TPath& Path, const TFloatRect& R);
// A ring 2 D thick centred on the rectangle's edges: an outer figure and an
// inner one running the other way, so either fill rule leaves the inside empty.
void AddFrame(TPath& Path, float X, float Y, float W, float H, float D);
// An ellipse as four cubic quarter arcs (13 items, kinds 3, 2, 1 per arc).
void AddCircle(TPath& Path, float CX, float CY, float RX, float RY);
// A rectangle with quadratic corners of radius R (13 items).
void AddRoundedBox(TPath& Path, float X, float Y, float W, float H, float R);
// The same outline with cubic corners (17 items).
void AddRoundedBox2(TPath& Path, float X, float Y, float W, float H, float R);
