/*
 * Builds paths by appending items to a growing array, measures them, and supplies the matrix
 * arithmetic for mapping points. The shape builders all go through AddPathItem, so they extend
 * whatever the path already holds and several shapes can share one path. Each figure they write
 * begins with a move and returns to its starting point by itself, without a close item.
 */
#include "graphics/vector/Path.h"

int32_t AllocPathItem(TPath& Path) {
  if (Path.Items.empty()) {
    Path.Items.assign(16, TPathItem{});
    Path.Count = 1;
    return 0;
  }
  if (Path.Count <= 0) {
    Path.Items.assign(16, TPathItem{});
    Path.Count = 0;
  } else if (size_t(Path.Count) >= Path.Items.size()) {
    // Growing may move the items, so callers should hold on to the index and not to a reference.
    Path.Items.resize(size_t(Path.Count) * 2);
  }
  return Path.Count++;
}

int32_t AddPathItem(TPath& Path, float X, float Y, int32_t Kind) {
  const int32_t I = AllocPathItem(Path);
  Path.Items[size_t(I)] = {{X, Y}, Kind};
  return I;
}

TFloatRect GetPathAroundBox(const TPath& Path) {
  int32_t I = 0;
  while (I < Path.Count && Path.Items[size_t(I)].Kind == pk_Close) ++I;
  if (I >= Path.Count) return NullFloatRect;
  const TFloatPoint P0 = Path.Items[size_t(I)].Pt;
  TFloatRect R{P0.X, P0.Y, P0.X, P0.Y};
  // A move does not end the box, so figures that follow without a close item in between are
  // included. Control points may lie outside their curve, which can make the box larger than the
  // drawn shape.
  for (++I; I < Path.Count && Path.Items[size_t(I)].Kind != pk_Close; ++I) {
    const TFloatPoint P = Path.Items[size_t(I)].Pt;
    if (P.X < R.Left) R.Left = P.X;
    if (P.Y < R.Top) R.Top = P.Y;
    if (P.X > R.Right) R.Right = P.X;
    if (P.Y > R.Bottom) R.Bottom = P.Y;
  }
  return R;
}

TMatrix Matrix(float A, float B, float C, float D, float TX, float TY) { return {{A, B, 0, C, D, 0, TX, TY, 1}}; }
TMatrix Translate(float DX, float DY) { return {{1, 0, 0, 0, 1, 0, DX, DY, 1}}; }
TMatrix Scale(float SX, float SY) { return {{SX, 0, 0, 0, SY, 0, 0, 0, 1}}; }

// The order matters: for x = 6, Translate(-5, 0) x Scale(2, 2) gives (6 - 5) * 2 = 2, while
// Scale(2, 2) x Translate(-5, 0) gives 6 * 2 - 5 = 7.
TMatrix MulMatrix(const TMatrix& M1, const TMatrix& M2) {
  TMatrix R;
  for (int32_t Row = 0; Row < 3; ++Row)
    for (int32_t Col = 0; Col < 3; ++Col)
      R[Row * 3 + Col] =
          M1[Row * 3] * M2[Col] + M1[Row * 3 + 1] * M2[3 + Col] + M1[Row * 3 + 2] * M2[6 + Col];
  return R;
}

// Leaves out the third column and any division by it, so M must be affine, with 0, 0, 1 in that
// column.
TFloatPoint MatrixPt(const TMatrix& M, float X, float Y) {
  return {M[0] * X + M[3] * Y + M[6], M[1] * X + M[4] * Y + M[7]};
}

void AddRect(TPath& Path, float X, float Y, float W, float H) {
  AddPathItem(Path, X, Y, pk_Move);
  AddPathItem(Path, X + W, Y, pk_Line);
  AddPathItem(Path, X + W, Y + H, pk_Line);
  AddPathItem(Path, X, Y + H, pk_Line);
  AddPathItem(Path, X, Y, pk_Line);
}

void AddRectEx(TPath& Path, const TFloatRect& R) { AddRect(Path, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

void AddFrame(TPath& Path, float X, float Y, float W, float H, float D) {
  AddPathItem(Path, X - D, Y - D, pk_Move);
  AddPathItem(Path, X + W + D, Y - D, pk_Line);
  AddPathItem(Path, X + W + D, Y + H + D, pk_Line);
  AddPathItem(Path, X - D, Y + H + D, pk_Line);
  AddPathItem(Path, X - D, Y - D, pk_Line);
  // The inner figure goes down first where the outer one goes right, which reverses its winding.
  // With X = 10, W = 100 and D = 2, the outer edges are at 8 and 112 and the inner ones at 12 and
  // 108. D should stay below half of W and H, or the inner figure turns over.
  AddPathItem(Path, X + D, Y + D, pk_Move);
  AddPathItem(Path, X + D, Y + H - D, pk_Line);
  AddPathItem(Path, X + W - D, Y + H - D, pk_Line);
  AddPathItem(Path, X + W - D, Y + D, pk_Line);
  AddPathItem(Path, X + D, Y + D, pk_Line);
}

void AddCircle(TPath& Path, float CX, float CY, float RX, float RY) {
  // Close to 4/3 * (sqrt(2) - 1), the usual control distance for a quarter circle made of one
  // cubic curve. A radius of 100 puts the control points 55.2 from the axis points.
  constexpr float K = 0.552f;
  const float KX = K * RX;
  const float KY = K * RY;
  AddPathItem(Path, CX + RX, CY, pk_Move);
  const TFloatPoint Arcs[12] = {{CX + RX, CY + KY}, {CX + KX, CY + RY}, {CX, CY + RY},
                                {CX - KX, CY + RY}, {CX - RX, CY + KY}, {CX - RX, CY},
                                {CX - RX, CY - KY}, {CX - KX, CY - RY}, {CX, CY - RY},
                                {CX + KX, CY - RY}, {CX + RX, CY - KY}, {CX + RX, CY}};
  // I % 3 counts through each arc and gives the kinds 3, 2, 1. The 2 does not start a quadratic
  // curve, since readers go by the 3 before it.
  for (int32_t I = 0; I < 12; ++I) AddPathItem(Path, Arcs[I].X, Arcs[I].Y, pk_Cubic - I % 3);
}

void AddRoundedBox(TPath& Path, float X, float Y, float W, float H, float R) {
  AddPathItem(Path, X + R, Y, pk_Move);
  AddPathItem(Path, X + W - R, Y, pk_Line);
  // The rectangle's corner is the control point, which bulges a little beyond a true arc: the
  // curve's middle lies about 1.06 R from the arc's centre. R should not exceed half of W or H, or
  // the straight edges run backwards.
  AddPathItem(Path, X + W, Y, pk_Quad);
  AddPathItem(Path, X + W, Y + R, pk_Quad);
  AddPathItem(Path, X + W, Y + H - R, pk_Line);
  AddPathItem(Path, X + W, Y + H, pk_Quad);
  AddPathItem(Path, X + W - R, Y + H, pk_Quad);
  AddPathItem(Path, X + R, Y + H, pk_Line);
  AddPathItem(Path, X, Y + H, pk_Quad);
  AddPathItem(Path, X, Y + H - R, pk_Quad);
  AddPathItem(Path, X, Y + R, pk_Line);
  AddPathItem(Path, X, Y, pk_Quad);
  AddPathItem(Path, X + R, Y, pk_Quad);
}

void AddRoundedBox2(TPath& Path, float X, float Y, float W, float H, float R) {
  // Distance of the control points from the rectangle's corner, 1 - 0.552 of the radius as in
  // AddCircle. R = 10 gives 4.48, which is 5.52 from where the arc begins.
  const float Q = 0.448f * R;
  AddPathItem(Path, X + R, Y, pk_Move);
  AddPathItem(Path, X + W - R, Y, pk_Line);
  AddPathItem(Path, X + W - Q, Y, pk_Cubic);
  AddPathItem(Path, X + W, Y + Q, pk_Cubic);
  AddPathItem(Path, X + W, Y + R, pk_Cubic);
  AddPathItem(Path, X + W, Y + H - R, pk_Line);
  AddPathItem(Path, X + W, Y + H - Q, pk_Cubic);
  AddPathItem(Path, X + W - Q, Y + H, pk_Cubic);
  AddPathItem(Path, X + W - R, Y + H, pk_Cubic);
  AddPathItem(Path, X + R, Y + H, pk_Line);
  AddPathItem(Path, X + Q, Y + H, pk_Cubic);
  AddPathItem(Path, X, Y + H - Q, pk_Cubic);
  AddPathItem(Path, X, Y + H - R, pk_Cubic);
  AddPathItem(Path, X, Y + R, pk_Line);
  AddPathItem(Path, X, Y + Q, pk_Cubic);
  AddPathItem(Path, X + Q, Y, pk_Cubic);
  AddPathItem(Path, X + R, Y, pk_Cubic);
}
