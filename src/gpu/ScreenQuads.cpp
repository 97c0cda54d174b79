// The drawing primitives and perspective routines of the scene screen.
#include <cmath>

#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"
#include "gpu/VertexBuffer.h"

// Solves for the point of the ray where its depth becomes 0. With Eye (0, 0, -100), P (10, 0, 100)
// and Coef 1, Den is 200, K is 0.005 and X comes out as 5: a point twice as far from the eye as
// the screen plane lands at half its offset.
TFloatPoint Dev_ProjectPoint(const T3DPoint& P, const T3DPoint& Eye, double Coef) {
  const double Den = P.Z * Coef - Eye.Z;
  // A point level with the eye in depth has no projection; the fixed large K sends it far off
  // instead of dividing by zero.
  const double K = std::fabs(Den) < 0.000001 ? 1000000.0 : 1 / Den;
  return {float(Eye.X + K * ((double(Eye.X) - P.X) * Eye.Z)), float(Eye.Y + K * ((double(Eye.Y) - P.Y) * Eye.Z))};
}

bool FrontSide(const T3DBasis& Basis, const T3DPoint& Eye) {
  // Projection multiplies the depth of points by DEPTHCOEFF but not the eye's, so the eye's depth
  // is divided by it here to match the unscaled space of Basis.
  const T3DPoint E{Eye.X, Eye.Y, float(Eye.Z / DEPTHCOEFF)};
  return _3DPointToNewBasis(Basis, E).Z < 0;
}

// At scaled depth z the ray lies at Pt.X + Kx * z, Pt.Y + Ky * z; put into the plane equation
// times Coef, this leaves one linear equation for z. With Eye (0, 0, -100), Pt (10, 0), a
// screen-parallel plane at depth 50 and Coef 0.5, Z is 25 and X is 12.5. The Z returned is this
// scaled depth.
T3DPoint Dev_ProjectScreenPointToObjectPlane(const TFloatPoint& Pt, const T3DBasis& Basis, const T3DPoint& Eye,
                                             double Coef) {
  const T3DVector N = VectorProduct(Basis.XAxis, Basis.YAxis);
  const double Nx = N.X * Coef, Ny = N.Y * Coef;
  const double Kx = (double(Pt.X) - Eye.X) / -Eye.Z, Ky = (double(Pt.Y) - Eye.Y) / -Eye.Z;
  double Den = Ky * Ny + Kx * Nx + N.Z;
  // A ray almost parallel to the plane gets a tiny positive divisor, so the depth becomes very
  // large rather than undefined.
  if (std::fabs(Den) < 0.000001) Den = 0.000001;
  const float Z = float((Basis.Origin.Z * N.Z * Coef + (double(Basis.Origin.Y) - Pt.Y) * Ny +
                         (double(Basis.Origin.X) - Pt.X) * Nx) /
                        Den);
  return {float((double(Pt.X) - Eye.X) * (double(Z) - Eye.Z) / -Eye.Z + Eye.X),
          float((double(Pt.Y) - Eye.Y) * (double(Z) - Eye.Z) / -Eye.Z + Eye.Y), Z};
}

TFloatPoint T3DScreen::ProjectPoint(const T3DPoint& P, const T3DPoint& Eye) {
  // Coefficient 1 takes P's depth as it is, without DEPTHCOEFF; the scale and centre then turn
  // scene units into screen positions.
  const TFloatPoint Q = Dev_ProjectPoint(P, Eye, 1.0);
  return {float(Q.X * ScaleX + CenterX), float(Q.Y * ScaleY + CenterY)};
}

// P1, P2 and P3, P4 are opposite edges, as in a triangle strip: the triangles share the diagonal
// P2 to P3 and wind the same way.
void T3DScreen::Draw2Triangles(const TFColorA& C1, const TFColorA& C2, const TFColorA& C3, const TFColorA& C4,
                               const T3DPoint& P1, const T3DPoint& P2, const T3DPoint& P3, const T3DPoint& P4) {
  QuadBuffer->BeginPaint({}, 0);
  try {
    QuadBuffer->AddSlicedTriangle(P1, P2, P3, {}, {}, {}, C1, C2, C3, 0);
    QuadBuffer->AddSlicedTriangle(P2, P4, P3, {}, {}, {}, C2, C4, C3, 0);
  } catch (...) {
    // The batch opened above is closed before the exception travels on, so the buffer is not left
    // in the middle of a paint.
    QuadBuffer->EndPaint();
    throw;
  }
  QuadBuffer->EndPaint();
}

void T3DScreen::FillRects(std::span<const TRect> Rects, std::span<const TFColorA> Colors) {
  QuadBuffer->BeginPaint({}, 0);
  try {
    // Stops at the shorter span, so a rectangle without a colour is not drawn. All rectangles
    // share one paint, which keeps their order and saves draws.
    for (size_t I = 0; I < Rects.size() && I < Colors.size(); ++I) {
      const TRect& R = Rects[I];
      const TFColorA& C = Colors[I];
      const auto L = float(R.Left), T = float(R.Top), Rt = float(R.Right), B = float(R.Bottom);
      QuadBuffer->AddSlicedTriangle({L, T, 0}, {Rt, T, 0}, {L, B, 0}, {}, {}, {}, C, C, C, 0);
      QuadBuffer->AddSlicedTriangle({Rt, T, 0}, {Rt, B, 0}, {L, B, 0}, {}, {}, {}, C, C, C, 0);
    }
  } catch (...) {
    QuadBuffer->EndPaint();
    throw;
  }
  QuadBuffer->EndPaint();
}

namespace {

// O + X * U + Y * V, worked out in double and rounded to float once per coordinate.
T3DPoint PlanePoint(const T3DPoint& O, const T3DVector& X, const T3DVector& Y, double U, double V) {
  return {float(O.X + X.X * U + Y.X * V), float(O.Y + X.Y * U + Y.Y * V), float(O.Z + X.Z * U + Y.Z * V)};
}

// Runs Body between BeginPaint and EndPaint of Buffer with Colored set; the
// flag is cleared also when Body raises.
template <class F>
void ColoredBatch(TVertexBuffer* Buffer, std::span<TCustomTexture* const> Textures, int32_t Count, F Body) {
  // Outside the try on purpose of order: if BeginPaint raises, Colored has not been touched yet
  // and there is nothing to undo.
  Buffer->BeginPaint(Textures, Count);
  Buffer->Colored = true;
  try {
    Body();
    Buffer->EndPaint();
  } catch (...) {
    Buffer->Colored = false;
    throw;
  }
  Buffer->Colored = false;
}

}  // namespace

void T3DScreen::DrawColoredQuad(std::span<TCustomTexture* const> Textures, int32_t Count, const T3DPoint& AOrigin,
                                const TFloatPoint& Center, const T3DVector& XAxis, const T3DVector& YAxis,
                                std::span<const TFloatRect> Rects, const TFColorA& CLB, const TFColorA& CLT,
                                const TFColorA& CRB, const TFColorA& CRT) {
  if (Rects.empty()) return;
  ColoredBatch(QuadBuffer, Textures, Count, [&] {
    // Rects[0] does double duty: it gives the quad's size in the plane and the texture coordinates
    // of stage 0. Center is the point of it that lands on AOrigin, so with Center (50, 50) a left
    // edge of 0 lies 50 XAxis steps before the origin.
    const TFloatRect& R = Rects[0];
    const T3DPoint LB = PlanePoint(AOrigin, XAxis, YAxis, R.Left - Center.X, R.Bottom - Center.Y);
    const T3DPoint LT = PlanePoint(AOrigin, XAxis, YAxis, R.Left - Center.X, R.Top - Center.Y);
    const T3DPoint RB = PlanePoint(AOrigin, XAxis, YAxis, R.Right - Center.X, R.Bottom - Center.Y);
    const T3DPoint RT = PlanePoint(AOrigin, XAxis, YAxis, R.Right - Center.X, R.Top - Center.Y);
    TFloatPoint TLB[8], TLT[8], TRB[8], TRT[8];
    for (int32_t S = 0; S < Count && S < 8 && size_t(S) < Rects.size(); ++S) {
      const TFloatRect& T = Rects[size_t(S)];
      TLB[S] = {T.Left, T.Bottom};
      TLT[S] = {T.Left, T.Top};
      TRB[S] = {T.Right, T.Bottom};
      TRT[S] = {T.Right, T.Top};
    }
    // Both triangles share the diagonal from LT to RB, along which four differing corner colours
    // are blended.
    QuadBuffer->AddSlicedTriangle(LB, LT, RB, TLB, TLT, TRB, CLB, CLT, CRB, Count);
    QuadBuffer->AddSlicedTriangle(RB, LT, RT, TRB, TLT, TRT, CRB, CLT, CRT, Count);
  });
}

void T3DScreen::DrawQuad(TCustomTexture* Texture, const T3DPoint& AOrigin, const TFloatPoint& Center,
                         const T3DVector& XAxis, const T3DVector& YAxis, const TFloatRect& R) {
  if (!Texture || Texture->Opacity == 0) return;
  // White at all corners leaves the texture's opacity, passed as vertex alpha, as the one thing
  // that varies.
  const TFColorA C{255, 255, 255, Texture->Opacity};
  TCustomTexture* const Tex[] = {Texture};
  const TFloatRect Rs[] = {R};
  DrawColoredQuad(Tex, 1, AOrigin, Center, XAxis, YAxis, Rs, C, C, C, C);
}

namespace {

// Compares the squared cosine with 0.99, which needs no square root and treats opposite directions
// as parallel too; the limit is an angle of about 5.7 degrees. (10, 0) and (10, 1) give 10000 /
// 10100, about 0.9901, so true; (10, 2) gives about 0.96, so false. Edges no longer than 0.1 also
// count as parallel, having no dependable direction.
bool IsNearlyParallel(const TFlatVector& A, const TFlatVector& B) {
  const long double LA = (long double)A.X * A.X + (long double)A.Y * A.Y;
  const long double LB = (long double)B.X * B.X + (long double)B.Y * B.Y;
  if (LA <= 0.01L || LB <= 0.01L) return true;
  const long double D = (long double)A.X * B.X + (long double)A.Y * B.Y;
  return D * D / (LA * LB) > 0.99L;
}

TFlatVector Sub(const TFloatPoint& A, const TFloatPoint& B) { return {A.X - B.X, A.Y - B.Y}; }

}  // namespace

void T3DScreen::CalcAntialiaseCoords(TAntialiaseCoords& Coords, const T3DBasis& Basis, const TFloatPoint& Center,
                                     const T3DPoint& Eye, const TFloatRect& R, TAASides Sides) {
  T3DPoint* P = Coords.Points;
  P[5] = PlanePoint(Basis.Origin, Basis.XAxis, Basis.YAxis, R.Left - Center.X, R.Top - Center.Y);
  P[6] = PlanePoint(Basis.Origin, Basis.XAxis, Basis.YAxis, R.Right - Center.X, R.Top - Center.Y);
  P[9] = PlanePoint(Basis.Origin, Basis.XAxis, Basis.YAxis, R.Left - Center.X, R.Bottom - Center.Y);
  P[10] = PlanePoint(Basis.Origin, Basis.XAxis, Basis.YAxis, R.Right - Center.X, R.Bottom - Center.Y);
  const TFloatPoint P5 = Dev_ProjectPoint(P[5], Eye, DEPTHCOEFF), P6 = Dev_ProjectPoint(P[6], Eye, DEPTHCOEFF);
  const TFloatPoint P9 = Dev_ProjectPoint(P[9], Eye, DEPTHCOEFF), P10 = Dev_ProjectPoint(P[10], Eye, DEPTHCOEFF);
  // The edges run once around the quad (9 to 5, 5 to 6, 6 to 10, 10 to 9), so outward is the same
  // side of each. Seen from behind, the projected loop turns the other way, hence the other
  // perpendicular below.
  const TFlatVector EL = Sub(P5, P9), ET = Sub(P6, P5), ER = Sub(P10, P6), EB = Sub(P9, P10);
  // Normals left at zero put the fringe points on the corners themselves. That is how sides not
  // asked for, and quads seen nearly edge-on, get a fringe of no width.
  TFlatVector NL{}, NT{}, NR{}, NB{};
  const bool Degenerate = IsNearlyParallel(EL, ET) || IsNearlyParallel(ER, ET) || IsNearlyParallel(EL, EB) ||
                          IsNearlyParallel(ER, EB);
  if (!Degenerate) {
    const bool Front = FrontSide(Basis, Eye);
    const auto Normal = [&](const TFlatVector& E) {
      return NormalizeMaxCatet(Front ? GetPerpendicularLeft(E) : GetPerpendicularRight(E));
    };
    if (Sides & as_Left) NL = VectorScale(Normal(EL), float(InvScaleX));
    if (Sides & as_Top) NT = VectorScale(Normal(ET), float(InvScaleY));
    if (Sides & as_Right) NR = VectorScale(Normal(ER), float(InvScaleX));
    if (Sides & as_Bottom) NB = VectorScale(Normal(EB), float(InvScaleY));
  }
  const double F = 1 / Eye.Z * DEPTHCOEFF;
  const auto Offset = [&](const T3DPoint& C, const TFlatVector& N) {
    // K is the corner's distance from the eye relative to the screen plane's. Projection divides
    // by the same ratio, so the fringe looks equally wide at any depth: at scaled depth 100 with
    // the eye at -100, K is 2 and the doubled offset projects back to N.
    const double K = 1 - C.Z * F;
    return T3DPoint{float(C.X + N.X * K), float(C.Y + N.Y * K), C.Z};
  };
  P[1] = Offset(P[5], NT);
  P[2] = Offset(P[6], NT);
  P[4] = Offset(P[5], NL);
  P[8] = Offset(P[9], NL);
  P[7] = Offset(P[6], NR);
  P[11] = Offset(P[10], NR);
  P[13] = Offset(P[9], NB);
  P[14] = Offset(P[10], NB);
  // Adds the offsets of both neighbours to the inner corner: (10, 10) with neighbours (10, 9) and
  // (9, 10) gives (9, 9).
  const auto Corner = [&](int Inner, int A, int B) {
    return T3DPoint{P[Inner].X + (P[A].X - P[Inner].X) + (P[B].X - P[Inner].X),
                    P[Inner].Y + (P[A].Y - P[Inner].Y) + (P[B].Y - P[Inner].Y),
                    P[Inner].Z + (P[A].Z - P[Inner].Z) + (P[B].Z - P[Inner].Z)};
  };
  P[0] = Corner(5, 1, 4);
  P[3] = Corner(6, 2, 7);
  P[12] = Corner(9, 8, 13);
  P[15] = Corner(10, 11, 14);
  TFloatPoint* T = Coords.TexPoints;
  T[5] = {R.Left, R.Top};
  T[6] = {R.Right, R.Top};
  T[9] = {R.Left, R.Bottom};
  T[10] = {R.Right, R.Bottom};
  // Fringe points repeat their corner's texture coordinates, so the fringe stretches the edge
  // texels outward instead of sampling beyond R.
  for (int I : {0, 1, 4}) T[I] = T[5];
  for (int I : {2, 3, 7}) T[I] = T[6];
  for (int I : {8, 12, 13}) T[I] = T[9];
  for (int I : {11, 14, 15}) T[I] = T[10];
}

void T3DScreen::DrawAntialiaseCoords(std::span<TCustomTexture* const> Textures, int32_t Count,
                                     const TAntialiaseCoords& Coords, const TFColorA& CLT, const TFColorA& CRT,
                                     const TFColorA& CLB, const TFColorA& CRB, TAASides Sides) {
  if (Count != 0 && Count != 1 && Count != 3 && Count != 6) return;
  TFloatPoint Half[16];
  // Stages 1, 2, 4 and 5 read their textures at halved coordinates, stages 0 and 3 at full ones: a
  // corner at (200, 100) becomes (100, 50).
  for (int I = 0; I < 16; ++I) Half[I] = {Coords.TexPoints[I].X * 0.5f, Coords.TexPoints[I].Y * 0.5f};
  TFColorA Col[16];
  for (int I = 0; I < 16; ++I) {
    const int Row = I / 4, Column = I % 4;
    Col[I] = Row < 2 ? (Column < 2 ? CLT : CRT) : (Column < 2 ? CLB : CRB);
    // The twelve outer points keep their corner's colour but lose its alpha, so the fringe fades
    // out from the quad's edge.
    if (I != 5 && I != 6 && I != 9 && I != 10) Col[I].A = 0;
  }
  const auto Stages = [&](int I, TFloatPoint* Out) {
    const TFloatPoint* Sets[6] = {Coords.TexPoints, Half, Half, Coords.TexPoints, Half, Half};
    for (int32_t S = 0; S < Count; ++S) Out[S] = Sets[S][I];
  };
  ColoredBatch(FringeBuffer, Textures, Count, [&] {
    const auto Tri = [&](int A, int B, int C, const TFColorA& CA, const TFColorA& CB, const TFColorA& CC) {
      TFloatPoint TA[6], TB[6], TC[6];
      Stages(A, TA);
      Stages(B, TB);
      Stages(C, TC);
      FringeBuffer->AddSlicedTriangle(Coords.Points[A], Coords.Points[B], Coords.Points[C], TA, TB, TC, CA, CB, CC,
                                      Count);
    };
    // Takes the corners in order around the cell and splits it along B to D; all calls below go
    // round in the same direction.
    const auto Cell = [&](int A, int B, int C, int D) {
      Tri(A, B, D, Col[A], Col[B], Col[D]);
      Tri(D, B, C, Col[D], Col[B], Col[C]);
    };
    const int N = !!(Sides & as_Left) + !!(Sides & as_Top) + !!(Sides & as_Right) + !!(Sides & as_Bottom);
    if (N == 0) {
      Cell(9, 5, 6, 10);
    } else if (N == 1) {
      // With a single side, its fringe cell is followed by the interior, both listed starting from
      // that side.
      if (Sides & as_Left) Cell(8, 4, 5, 9), Cell(9, 5, 6, 10);
      if (Sides & as_Top) Cell(1, 2, 6, 5), Cell(5, 6, 10, 9);
      if (Sides & as_Right) Cell(7, 11, 10, 6), Cell(6, 10, 9, 5);
      if (Sides & as_Bottom) Cell(14, 13, 9, 10), Cell(10, 9, 5, 6);
    } else {
      const bool L = Sides & as_Left, T = Sides & as_Top, R = Sides & as_Right, B = Sides & as_Bottom;
      // A corner cell is drawn only when both sides meeting there are asked for; the interior
      // triangles are drawn in every case.
      if (L && T) Cell(4, 0, 1, 5);
      if (T) Cell(5, 1, 2, 6);
      if (R && T) Cell(6, 2, 3, 7);
      if (L) Cell(8, 4, 5, 9);
      Tri(9, 5, 10, CLB, CLT, CRB);
      Tri(10, 5, 6, CRB, CLT, CRT);
      if (R) Cell(10, 6, 7, 11);
      if (L && B) Cell(12, 8, 9, 13);
      if (B) Cell(13, 9, 10, 14);
      if (R && B) Cell(14, 10, 11, 15);
    }
  });
}
