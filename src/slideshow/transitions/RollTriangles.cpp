/*
 * Computes the geometry of a page rolled onto a cylinder. Generator stores the roll-line position
 * and walks the flat page from its start edge, cutting it into strips that Emit passes to
 * OnTriangle as lit triangles marked front or back. Map, bound by the constructor to one of four
 * mappings, moves flat points to their rolled places using the same Pos, Radius and MaxAngle.
 * Those fields must therefore stay unchanged between generating and mapping a frame.
 */
#include "slideshow/transitions/RollTriangles.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double RollPi = 3.14159265358979323846;
constexpr double RollTiny = 1 / 3.4e38;

double RollSgn(double V) { return V > 0 ? 1 : V < 0 ? -1 : 0; }

}  // namespace

TRoller3::TRoller3(float Left, float Top, float Right, float Bottom, int32_t Direction, bool AIs3D,
                   float ADepthScale) {
  static const float Dirs[8][2] = {{1, 0},
                                   {-1, 0},
                                   {0, -1},
                                   {0, 1},
                                   {0.70710677f, 0.70710677f},
                                   {0.70710677f, -0.70710677f},
                                   {-0.70710677f, 0.70710677f},
                                   {-0.70710677f, -0.70710677f}};
  if (Direction >= 1 && Direction <= 8) {
    DirX = Dirs[Direction - 1][0];
    DirY = Dirs[Direction - 1][1];
  }
  // A zero component counts as positive, so a roll to the left or right still gets StartY at the
  // top and StopY at the bottom.
  StartX = DirX >= 0 ? Left : Right;
  StopX = DirX >= 0 ? Right : Left;
  StartY = DirY >= 0 ? Top : Bottom;
  StopY = DirY >= 0 ? Bottom : Top;
  Width = Right - Left;
  Height = Bottom - Top;
  DepthScale = ADepthScale;
  // The back-side test divides the page height by the depth scale.
  Is3D = AIs3D && std::isfinite(ADepthScale) && ADepthScale != 0;
  // The mapping is bound once; changing Is3D or the direction later would leave Map on the old
  // one.
  if (IsDiag())
    Mapping = Is3D ? &TRoller3::MapingDiag3D : &TRoller3::MapingDiag;
  else
    Mapping = Is3D ? &TRoller3::MapingNotDiag3D : &TRoller3::MapingNotDiag;
}

void TRoller3::GetPositionInterval(float& AStart, float& AStop) const {
  // A flat roll does not reach beyond Pos plus one radius, so starting a radius early puts it
  // wholly outside the start edge. In 3-D a quarter arc is needed, because TurnAboutStart then
  // turns the page by pi / 2. For radius 50 the two distances are 50 and about 78.5.
  const double F = Is3D ? RollPi / 2 : 1;
  if (IsDiag()) {
    // Diagonal positions are x coordinates on the 45-degree line through the stop corner. The
    // start corner projects to StartX - Sx * (Height - Width) / 2, and dividing by sqrt(2)
    // converts a distance along the diagonal to x.
    AStart = float(StartX - RollSgn(DirX) * ((double(Height) - Width) / 2 + Radius * F / std::sqrt(2.0)));
    AStop = StopX;
  } else if (DirY == 0) {
    AStart = float(StartX - RollSgn(DirX) * Radius * F);
    AStop = StopX;
  } else {
    AStart = float(StartY - RollSgn(DirY) * Radius * F);
    AStop = StopY;
  }
}

void TRoller3::EnumBlocks(const std::function<void(int32_t, int32_t)>& Proc, int32_t Cols, int32_t Rows) const {
  for (int32_t I = 0; I < Cols; ++I) {
    const int32_t C = DirX >= 0 ? I : Cols - 1 - I;
    for (int32_t J = 0; J < Rows; ++J) Proc(C, DirY >= 0 ? J : Rows - 1 - J);
  }
}

bool TRoller3::Wrap(double D, double B0, double S, double& V, double& Z) const {
  const double R = Radius;
  double A = R != 0 ? D / R : 0;
  // Covers points before the roll line, a zero radius and NaN; V and Z stay untouched, and the
  // mappings return the point as it was.
  if (!(A > 0)) return false;
  A = std::min(A, double(MaxAngle));
  // Past the largest angle the page leaves the cylinder along its tangent. With radius 50,
  // MaxAngle pi and D 200, the arc uses 157.1 and the remaining 42.9 run back from the roll line,
  // at depth -100 for a depth scale of 1.
  V = B0 + S * (R * std::sin(A) - (D - A * R) * std::cos(RollPi - A));
  Z = DepthScale * -R * (1 - std::cos(A));
  return true;
}

// With radius 50 and S0 78.54 the extra turn is pi / 2: a point 50 ahead of the start edge at
// depth -50 has angle pi / 4, goes to 3 pi / 4 and ends 50 behind the edge at the same depth. The
// depth scale is divided out first so that the turn keeps true distances.
void TRoller3::TurnAboutStart(double Start, double S, double S0, double& V, double& Z) const {
  if (!(S0 > 0) || Z == 0) return;
  // The rolled point in polar form about the start edge, its angle measured
  // from the roll direction towards the viewer: with it the turn starts
  // where the plain wrap ends, and the roll turns on over the start edge
  // instead of jumping behind the page.
  const double E = S != 0 ? (Start - V) / S : 0, ZZ = Z / DepthScale;
  const double Phi = std::abs(E) < RollTiny ? (ZZ <= 0 ? RollPi / 2 : -RollPi / 2) : std::atan2(-ZZ, -E);
  const double Rho = std::sqrt(ZZ * ZZ + E * E), T = Phi + S0 / Radius;
  V = Start + S * Rho * std::cos(T);
  Z = -Rho * std::sin(T) * DepthScale;
}

T3DPoint TRoller3::MapingNotDiag(const TFloatPoint& P) const {
  const bool Hor = DirY == 0;
  const double Pp = Hor ? P.X : P.Y, S = Hor ? DirX : DirY;
  double V = 0, Z = 0;
  if (!Wrap((Pp - Pos) * S, Pos, S, V, Z)) return {P.X, P.Y, 0};
  return Hor ? T3DPoint{float(V), P.Y, 0} : T3DPoint{P.X, float(V), 0};
}

T3DPoint TRoller3::MapingNotDiag3D(const TFloatPoint& P) const {
  const bool Hor = DirY == 0;
  const double Pp = Hor ? P.X : P.Y, S = Hor ? DirX : DirY, Start = Hor ? StartX : StartY;
  // Once the roll line lies before the start edge there is no page left at it, so the wrap is
  // anchored at the edge and the excess S0 becomes a turn.
  const double S0 = (Start - Pos) * S, B0 = S0 <= 0 ? double(Pos) : Start;
  double V = 0, Z = 0;
  if (!Wrap((Pp - B0) * S, B0, S, V, Z)) return {P.X, P.Y, 0};
  TurnAboutStart(Start, S, S0, V, Z);
  return Hor ? T3DPoint{float(V), P.Y, float(Z)} : T3DPoint{P.X, float(V), float(Z)};
}

// Splits the point into C along the roll and W across it, wraps C alone and recombines them. On an
// 800 x 600 page rolling from the top left, (500, 400) gives Ax 300, Ay 200, C 550 and W 50; an
// unmoved V of 550 leads back to (500, 400).
T3DPoint TRoller3::MapingDiag(const TFloatPoint& P) const {
  const double Sx = RollSgn(DirX), Sy = RollSgn(DirY);
  const double Ax = std::abs(double(P.X) - StopX), Ay = std::abs(double(P.Y) - StopY);
  const double C = StopX - Sx * (Ax + Ay) / 2, W = (Ax - Ay) / 2;
  double V = 0, Z = 0;
  // Dividing by DirX turns an x difference into distance along the diagonal, 70.7 into 100; Wrap
  // multiplies by it again.
  if (!Wrap((C - Pos) / DirX, Pos, DirX, V, Z)) return {P.X, P.Y, 0};
  return {float(V - Sx * W), float(Sy * W + StopY - std::abs(StopX - V) * Sy), 0};
}

T3DPoint TRoller3::MapingDiag3D(const TFloatPoint& P) const {
  const double Sx = RollSgn(DirX), Sy = RollSgn(DirY);
  const double Ax = std::abs(double(P.X) - StopX), Ay = std::abs(double(P.Y) - StopY);
  const double C = StopX - Sx * (Ax + Ay) / 2, W = (Ax - Ay) / 2;
  // The start corner in the coordinate of Pos: 100 for an 800 x 600 page rolling from the top
  // left.
  const double Start = StartX - (double(Height) - Width) * Sx / 2;
  const double S0 = (Start - Pos) / DirX, B0 = S0 <= 0 ? double(Pos) : Start;
  double V = 0, Z = 0;
  if (!Wrap((C - B0) / DirX, B0, DirX, V, Z)) return {P.X, P.Y, 0};
  // E = (Start - V) / DirX here: TurnAboutStart divides by its S.
  TurnAboutStart(Start, DirX, S0, V, Z);
  return {float(V - Sx * W), float(Sy * W + StopY - std::abs(StopX - V) * Sy), float(Z)};
}

// Substituting u = tan(t / 2) gives (2A - B)u^2 + 2Cu + B = 0. For A 50, B 75, C -50 the roots are
// 3 and 1, the angles about 2.50 and pi / 2, and the smaller is returned.
float TRoller3::SolveRollAngle(float A, float B, float C) {
  const double Disc = double(C) * C - (double(A) - B / 2.0) * 2 * B;
  if (!(Disc >= 0)) return float(RollPi / 2);
  const double Den = 2.0 * A - B, Sq = std::sqrt(Disc);
  double Best = 2 * RollPi;
  for (const double Num : {-C + Sq, -C - Sq}) {
    double T;
    if (Den == 0) {
      T = Num == 0 ? RollPi / 2 : RollPi;  // an infinite root
    } else {
      const double R = Num / Den;
      // Equals 2 atan(R) for positive roots and 2 pi more than that for negative ones, which keeps
      // the angle between 0 and 2 pi.
      T = std::abs(R) < RollTiny ? RollPi / 2 : RollPi - 2 * std::atan(1 / R);
    }
    Best = std::min(Best, T);
  }
  return float(Best);
}

// Brightest where the page is parallel to the screen, darkest where it stands upright: with limits
// 255 and 50, angle 0 gives 255, pi / 3 gives 152.5 and pi / 2 gives 50. The clamp lights the part
// before the roll line like angle 0.
float TRoller3::Light(double Angle) const {
  const double A = std::clamp(Angle, 0.0, double(MaxAngle));
  return float(std::abs(std::cos(A)) * (double(LightMax) - LightMin) + LightMin);
}

void TRoller3::CountPoint(TFloatPointV& A, TFloatPointV& B, float Position) const {
  const float L = Radius != 0 ? Light((double(Position) - Pos) * Sign / Radius) : LightMax;
  if (DirY == 0) {
    A = {Position, StartY, L};
    B = {Position, StopY, L};
  } else {
    A = {StartX, Position, L};
    B = {StopX, Position, L};
  }
}

// Finds where the 45-degree strip line meets the page border. On an 800 x 600 page from the top
// left, position 350 is past DiagMidY 300 but not DiagMidX 400, so A is (100, 600) on the bottom
// edge and B is (700, 0) on the top edge.
void TRoller3::CountDiagPoint(TFloatPointV& A, TFloatPointV& B, float Position) const {
  const double P = Position, Sx = RollSgn(DirX), Sy = RollSgn(DirY);
  const float L = Radius != 0 ? Light((P - DiagPos) / DirX / Radius) : LightMax;
  if ((P - DiagMidY) * DirX <= 0)
    A = {StartX, float(StartY + 2 * std::abs(P - StartX) * Sy), L};
  else
    A = {float(StartX + 2 * std::abs(P - DiagMidY) * Sx), StopY, L};
  if ((P - DiagMidX) * DirX >= 0)
    B = {StopX, float(StartY + 2 * std::abs(P - DiagMidX) * Sy), L};
  else
    B = {float(StartX + 2 * std::abs(P - StartX) * Sx), StartY, L};
}

// A and B are the near edge of a strip, C and D the far one. First picks the corner order so that
// the flat triangles wind the same way for each roll direction.
void TRoller3::Emit(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C, const TFloatPointV& D,
                    bool First, bool Back) const {
  if (!OnTriangle) return;
  if (First) {
    OnTriangle(A, C, B, Back);
    OnTriangle(C, D, B, Back);
  } else {
    OnTriangle(A, B, C, Back);
    OnTriangle(C, B, D, Back);
  }
}

void TRoller3::Generator(float Position) {
  Pos = Position;
  MaxAngle = std::min(MaxAngle, float(1.5 * RollPi));
  Step = std::max(Step, 1);
  if (!(Radius > 0) || (DirX == 0 && DirY == 0)) return;
  if (IsDiag())
    GenerateDiag();
  else
    Generate();
}

void TRoller3::Generate() {
  const bool Hor = DirY == 0;
  const double A0 = Hor ? StartX : StartY, A1 = Hor ? StopX : StopY;
  Sign = Hor ? DirX : DirY;
  const double Sg = Sign, R = Radius;
  const bool First = DirY < 0 || DirX > 0;
  double ThV = RollPi / 2;
  if (Is3D) {
    const double D0 = (A0 - Pos) * Sg, T0 = D0 / R;
    const double Qx = D0 > 0 ? A0 - Sg * R * std::sin(T0) : double(Pos), Qy = D0 > 0 ? R * std::cos(T0) : R;
    // In 3-D the back starts to show where the cylinder's tangent passes through a viewpoint above
    // the middle of the page, at height |Height| / DepthScale. Seen flat, that is simply pi / 2.
    ThV = SolveRollAngle(float(R), float(std::abs(Height) / DepthScale + R - Qy), float((Qx - (A0 + A1) / 2) * Sg));
  }
  const double PA = Sg * R * MaxAngle + Pos, PV = Sg * R * ThV + Pos;
  TFloatPointV A, B, C, D;
  CountPoint(A, B, float(A0));
  for (double P = A0; (P - A1) * Sg < 0;) {
    // Narrow strips are needed on the curl alone. Rolling right from 0 with Pos 375, radius 50,
    // Step 5 and MaxAngle pi, strips are 50 wide up to 350, then 5 wide, and 50 again beyond PA at
    // about 532.
    const double St = ((50 * Sg + P - Pos) * Sg < 0 || (P - PA) * Sg > 0) ? 50 * Sg : Step * Sg;
    const bool Back = (P - PV) * Sg >= 0;
    double N = P + St;
    // Ending a strip exactly on PV keeps it from mixing front and back, and makes the Back test
    // true for the next one.
    if ((P - PV) * Sg < 0 && (N - PV) * Sg > 0)
      N = PV;
    else if ((N - A1) * Sg > 0)
      N = A1;
    CountPoint(C, D, float(N));
    Emit(A, B, C, D, First, Back);
    // The far edge is reused as the next near edge, so neighbouring strips share their points
    // without a gap.
    A = C;
    B = D;
    P = N;
  }
}

void TRoller3::GenerateDiag() {
  const double Sx = RollSgn(DirX), R = Radius, Dx = DirX;
  const double M0 = std::min(Width, Height), M1 = std::max(Width, Height);
  // At K1 and K2 one end of the strip line passes a page corner, and End is the far corner. For
  // 800 x 600 from 0 they are 300, 400 and 700.
  const double K1 = StartX + Sx * M0 / 2, K2 = StartX + Sx * M1 / 2, End = K1 + K2 - StartX;
  DiagMidX = float(StartX + Sx * Width / 2);
  DiagMidY = float(StartX + Sx * Height / 2);
  DiagPos = float(Pos - (std::abs(double(Width)) - std::abs(double(Height))) * Sx / 2);
  double ThV = RollPi / 2;
  if (Is3D) {
    const double A0 = StartX - (double(Height) - Width) * Sx / 2, D0 = (A0 - Pos) / Dx, T0 = D0 / R;
    const double Qx = D0 > 0 ? (A0 + StartX) / 2 - std::sin(T0) * Dx * R : double(DiagPos);
    const double Qy = D0 > 0 ? R * std::cos(T0) : R;
    ThV = SolveRollAngle(float(R), float(std::abs(Height) / DepthScale + R - Qy), float((Qx - DiagMidX) / Dx));
  }
  const double PA = Dx * R * MaxAngle + DiagPos, PV = Dx * R * ThV + DiagPos;
  const bool First = DirX * DirY <= 0;
  // Strict on both sides: a strip already starting or ending on K needs no cut there.
  const auto Crosses = [Dx](double P, double N, double K) { return (P - K) * Dx < 0 && (N - K) * Dx > 0; };
  TFloatPointV A, B, C, D;
  CountDiagPoint(A, B, StartX);
  for (double P = StartX; (P - End) * Dx < 0;) {
    const double St = ((50 * Sx + P - DiagPos) * Dx < 0 || (P - PA) * Dx > 0) ? 50 * Sx : Step * Sx;
    const bool Back = (P - PV) * Dx >= 0;
    double N = P + St;
    // Without breaks at K1 and K2 a strip's straight sides would cut off the page corner between
    // its two edges.
    if (Crosses(P, N, K1))
      N = K1;
    else if (Crosses(P, N, K2))
      N = K2;
    else if (Crosses(P, N, PV))
      N = PV;
    else if ((N - End) * Dx > 0)
      N = End;
    CountDiagPoint(C, D, float(N));
    Emit(A, B, C, D, First, Back);
    A = C;
    B = D;
    P = N;
  }
}
