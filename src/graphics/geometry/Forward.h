#pragma once
// Forward declarations of the float geometry library.

struct TFloatPoint;
struct TFloatSize;
struct TFlatVector;
struct T3DPoint;
struct T3DVector;
struct TFloatRect;
struct TBasis;
struct T3DBasis;
struct TFixed;
struct TFixedPoint;
struct THalfFloat;
