#pragma once
// Scalar Bezier arithmetic shared by keyframe smoothing and curve
// interpolation. The control values are Singles as stored in scene data; the
// parameter and the result are Doubles so that a curve evaluated many times
// per frame keeps its precision.

// The cubic Bezier polynomial (1-t)^3*P0 + 3(1-t)^2*t*P1 + 3(1-t)*t^2*P2 +
// t^3*P3, evaluated as P3*t^3 + (P2*v*t + (P1*v + P0*u)*u)*u with u = 1 - t
// and v = 3t. Any t is accepted; outside 0..1 the polynomial extrapolates.
double CubicSplineOpt(float P0, float P1, float P2, float P3, double T);
