/*
 * Shares rendered images by size: GetView finds or makes a view, the view asks its generator for
 * the image when first needed, and the last release takes the view out of its bucket. The chains
 * hold uncounted pointers, so each side must unlink from the other: a dying view calls RemoveView,
 * and a dying generator clears Generator in the views still chained.
 */
#include "toolkit/core/StageGenerator.h"

#include <array>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "platform/forms/DrawSurface.h"

namespace {

int32_t BucketOf(int32_t W, int32_t H) {
  return int32_t((uint32_t(W) + uint32_t(H)) % uint32_t(TStageGenerator::BucketCount));
}

}  // namespace

TStageView* TStageGenerator::AllocView(int32_t Width, int32_t Height) {
  auto* V = new TStageView;
  V->Bounds = {0, 0, Width, Height};
  return V;
}

TStageView* TStageGenerator::GetView(int32_t Width, int32_t Height) {
  Width = Max(Width, 0);
  Height = Max(Height, 0);
  const int32_t B = BucketOf(Width, Height);
  // Both dimensions are compared because different sizes share a bucket: 100 x 28 and 28 x 100
  // both land in bucket 0.
  for (TStageView* V = Buckets[B]; V; V = V->Next)
    if (V->Width == Width && V->Height == Height) {
      V->_AddRef();
      return V;
    }
  TStageView* V = AllocView(Width, Height);
  V->Generator = this;
  V->Width = Width;
  V->Height = Height;
  V->Next = Buckets[B];
  Buckets[B] = V;
  return V;
}

bool TStageGenerator::RemoveView(TStageView* View) {
  if (!View) return false;
  // P points at the link itself, so the head of the chain and a later view are unlinked the same
  // way.
  TStageView** P = &Buckets[BucketOf(View->Width, View->Height)];
  for (; *P; P = &(*P)->Next)
    if (*P == View) {
      *P = View->Next;
      View->Next = nullptr;
      return true;
    }
  return false;
}

void TStageGenerator::Dispose() {
  for (TStageView*& Head : Buckets) {
    for (TStageView* V = Head; V;) {
      TStageView* N = V->Next;
      V->Generator = nullptr;
      V->Next = nullptr;
      V = N;
    }
    Head = nullptr;
  }
  TRefObject::Dispose();
}

TImage* TStageView::NeedImage() {
  if (!FImageAsked && Generator) {
    // Set before the request, so a size without an image is asked for once and not again at each
    // draw.
    FImageAsked = true;
    Image = Generator->GetImage(Width, Height);
  }
  return Image;
}

void TStageView::DrawTo(TDrawSurface* Surface, int32_t X, int32_t Y, const TRect& Clip) {
  if (TImage* I = NeedImage()) Surface->DrawImage(I, Clip, X - Bounds.Left, Y - Bounds.Top);
}

bool TStageView::HitTest(TStageView* View, int32_t X, int32_t Y) {
  if (!View || !PtInRect(View->Bounds, X, Y)) return false;
  if (View->Opaque) return true;
  TImage* I = View->NeedImage();
  if (!I) return false;
  const int32_t PX = X - View->Bounds.Left, PY = Y - View->Bounds.Top;
  if (PX >= I->Width() || PY >= I->Height()) return false;
  TBitmap* B = I->GetOriginalBitmap();
  if (!B) return false;
  if (!B->PixelFormat || !B->PixelFormat->HasAlpha) return true;
  std::array<TFColorA, 1> Px{};
  B->GetPixels32(Px, 0, PX, PY, 1);
  return Px[0].A > 127;
}

void TStageView::Dispose() {
  if (Generator) Generator->RemoveView(this);
  Generator = nullptr;
  FreeImage(Image);
  TRefObject::Dispose();
}

void SurfaceDrawBox(TDrawSurface* Surface, const TRect& R, const TRect& Clip, int32_t FrameW, int32_t FrameH,
                    const TFColorA& Color) {
  if (!IsIntersectRect(R, Clip)) return;
  // The side strips stop short of the corners: in a 100 x 50 box with a 2 pixel frame they run
  // from 2 to 48, so no pixel is filled twice.
  const TRect Strips[4] = {
      {R.Left, R.Top, R.Right, R.Top + FrameH},
      {R.Left, R.Top + FrameH, R.Left + FrameW, R.Bottom - FrameH},
      {R.Right - FrameW, R.Top + FrameH, R.Right, R.Bottom - FrameH},
      {R.Left, R.Bottom - FrameH, R.Right, R.Bottom},
  };
  for (const TRect& S : Strips) {
    TRect C;
    if (IntersectRect(C, S, Clip)) Surface->FillRect(C, Color);
  }
}
