#pragma once
// Scalar Bezier arithmetic shared by keyframe smoothing and curve
// interpolation. The control values are Singles as stored in scene data; the
// parameter and the result are Doubles so that a curve evaluated many times
// per frame keeps its precision.

// The cubic Bezier polynomial (1-t)^3*P0 + 3(1-t)^2*t*P1 + 3(1-t)*t^2*P2 +
// t^3*P3, evaluated as P3*t^3 + (P2*v*t + (P1*v + P0*u)*u)*u with u = 1 - t
// and v = 3t. Any t is accepted; outside 0..1 the polynomial extrapolates.
double CubicSplineOpt(float P0, float P1, float P2, float P3, double T);

// The quadratic Bezier P0 + 2t(P1 - P0) + t^2(P0 - 2P1 + P2) in extended
// precision.
long double SquareSpline(long double P0, long double P1, long double P2, long double T);
// The same with P0 - 2P1 + P2 and P0 - P1 formed in single precision.
double SquareSplineOpt(float P0, float P1, float P2, long double T);
// The cubic Bezier (((1-t)P0 + 3tP1)(1-t) + 3t^2 P2)(1-t) + t^3 P3 in
// extended precision.
long double CubicSpline(long double P0, long double P1, long double P2, long double P3, long double T);
// Replace P1..P3 (Left) or P0..P2 (Right) by the control values of the part
// of the curve for parameters 0..T or T..1 (de Casteljau, in double).
void CalcCubicSplinLeft(float& P0, float& P1, float& P2, float& P3, double T);
void CalcCubicSplinRight(float& P0, float& P1, float& P2, float& P3, double T);
// The inner control values of the cubic that passes through P0, P1, P2 and P3
// at t = 0, 1/3, 2/3 and 1.
void ConvertCubicPoints(double P0, double P1, double P2, double P3, double& C1, double& C2);
// The control value of the quadratic from P0 to P2 that passes through P1 at
// T; P0 (T below 0.5) or P2 when T is within 1e-7 of 0 or 1.
double ConvertSquarePoints(double P0, double P1, double P2, double T);
