#pragma once
// Flat-coloured parallelograms in 3-D space with per-corner colours and
// antialiased edges: the fringe grid of the scene screen textured with a
// plain white texture.

#include "base/RefObject.h"
#include "gpu/CustomTexture.h"
#include "gpu/Screen3D.h"

class TBoxAntiTexture : public TCustomTexture {
public:
  using TCustomTexture::TCustomTexture;
  TSysBitmap* Bitmap = nullptr;  // the antialiaser's, not owned
  void DoUpdateTexture(TSysBitmap* Target) override;
};

class TBoxAntialiaser : public TRefObject {
public:
  // Makes the white 256 x 256 picture and uploads it at once.
  explicit TBoxAntialiaser(T3DScreen* Screen);

  TSysBitmap* Bitmap = nullptr;        // owned
  TBoxAntiTexture* Texture = nullptr;  // owned

  // The parallelogram Origin, Origin + XAxis, Origin + YAxis, Origin + XAxis +
  // YAxis; fringes only on Sides.
  void Draw(const T3DPoint& Origin, const T3DPoint& Eye, const T3DVector& XAxis, const T3DVector& YAxis,
            const TFColorA& CLT, const TFColorA& CRT, const TFColorA& CLB, const TFColorA& CRB, TAASides Sides);

protected:
  void Dispose() override;
};
