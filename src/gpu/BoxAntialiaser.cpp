/*
 * Draws a parallelogram by handing the screen a plain white picture, uploaded once in the
 * constructor, together with edge coordinates worked out anew for each draw, so that only the
 * corner colours show.
 */
#include "gpu/BoxAntialiaser.h"

#include "graphics/core/PixelFormat.h"

void TBoxAntiTexture::DoUpdateTexture(TSysBitmap* Target) {
  if (Bitmap) Target->AssignPixels(Rect(0, 0, Target->Width, Target->Height), Bitmap, {0, 0}, 0);
}

TBoxAntialiaser::TBoxAntialiaser(T3DScreen* Screen) {
  Bitmap = AllocSysBitmap(256, 256, PF_BGRA8);
  Bitmap->FillRect(Rect(0, 0, 256, 256), TFColorA{255, 255, 255, 255});
  Texture = new TBoxAntiTexture(Screen);
  Texture->SetSize({256, 256});
  Texture->Bitmap = Bitmap;
  // Bitmap must be set before this call, because the upload runs once and DoUpdateTexture writes
  // nothing without a picture.
  Texture->GetTexture();
}

void TBoxAntialiaser::Dispose() {
  TRefObject::Free(std::exchange(Texture, nullptr));
  TRefObject::Free(std::exchange(Bitmap, nullptr));
  TRefObject::Dispose();
}

void TBoxAntialiaser::Draw(const T3DPoint& Origin, const T3DPoint& Eye, const T3DVector& XAxis,
                           const T3DVector& YAxis, const TFColorA& CLT, const TFColorA& CRT, const TFColorA& CLB,
                           const TFColorA& CRB, TAASides Sides) {
  T3DScreen* S = Texture->Screen;
  if (!S) return;
  // One unit of the basis is one picture pixel: an XAxis of length 512 gives steps of 2, so the
  // 256 x 256 rectangle below spans the whole parallelogram.
  const T3DVector X = _3DVectorScale(XAxis, float(1.0 / Bitmap->Width));
  const T3DVector Y = _3DVectorScale(YAxis, float(1.0 / Bitmap->Height));
  T3DBasis Basis;
  _3DInitBasis(Basis, Origin, X, Y, VectorProduct(X, Y));
  TAntialiaseCoords Coords;
  S->CalcAntialiaseCoords(Coords, Basis, {0, 0}, Eye, {0, 0, 256, 256}, Sides);
  TCustomTexture* const Tex[] = {Texture};
  S->DrawAntialiaseCoords(Tex, 1, Coords, CLT, CRT, CLB, CRB, ALLSIDES);
}
