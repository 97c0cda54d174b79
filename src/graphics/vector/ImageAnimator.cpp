#include "graphics/vector/ImageAnimator.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"

void TImageAnimator::ClearSlot(TAniItem& Item) {
  if (Item.Image) FreeImage(Item.Image);
  if (Item.OwnsBitmap) TRefObject::Free(Item.Bitmap);
  Item = TAniItem{};
}

void TImageAnimator::Dispose() {
  ClearSlot(Items[0]);
  ClearSlot(Items[1]);
  FreeImage(ResultImage);
  TRefObject::Free(ResultBitmap);
  ResultBitmap = nullptr;
  TRefObject::Dispose();
}

void TImageAnimator::SetImage(int32_t Slot, TImage* Image, const TPoint& Offset, bool TakeOver) {
  if (Slot < 0 || Slot > 1) return;
  TAniItem& It = Items[Slot];
  ClearSlot(It);
  It.Offset = Offset;
  if (!Image || !Image->Store) {
    if (TakeOver && Image) FreeImage(Image);
    return;
  }
  TBitmap* Level0 = Image->Store->GetBitmap(0, PF_BGRA8, TDirectBitmap::Class());
  if (Level0) {
    if (!Image->Params.PixelFormat || !Image->Params.PixelFormat->HasAlpha) {
      auto* Copy = new TDirectBitmap(Level0->Width, Level0->Height, PF_BGRA8);
      Copy->Assign(Level0);
      It.Bitmap = Copy;
      It.OwnsBitmap = true;
    } else {
      It.Bitmap = static_cast<TDirectBitmap*>(Level0);
    }
  }
  if (TakeOver) It.Image = Image;
}

void TImageAnimator::SetPhase(float Phase) {
  if (!Items[0].Bitmap || !Items[1].Bitmap) return;
  TRect U = EmptyRect;
  for (const TAniItem& It : Items) {
    const TRect R = Bounds(It.Offset.X, It.Offset.Y, It.Bitmap->Width, It.Bitmap->Height);
    if (IsRectEmpty(R)) continue;
    if (IsRectEmpty(U))
      U = R;
    else
      UnionRect(U, U, R);
  }
  if (IsRectEmpty(U)) return;
  Origin = U.TopLeft();
  const int32_t W = RectWidth(U), H = RectHeight(U);
  if (!ResultBitmap || ResultBitmap->Width != W || ResultBitmap->Height != H) {
    FreeImage(ResultImage);
    TRefObject::Free(ResultBitmap);
    ResultBitmap = new TDirectBitmap(W, H, PF_BGRA8);
  }

  if (!(Phase >= 0)) Phase = 0;
  if (std::isinf(Phase)) Phase = Cyclic ? 0 : 1;
  if (!Cyclic) {
    if (Phase > 1) Phase = 1;
  } else {
    if (Phase >= 1) Phase -= std::floor(Phase);
    Phase = Phase < 0.5f ? 2 * Phase : 2 - 2 * Phase;
  }
  if (Smooth) {
    float P = Phase * 256;
    P = P < 128 ? P * P / 128 : 256 - (256 - P) * (256 - P) / 128;
    Phase = P / 256;
  }

  FreeImage(ResultImage);
  ResultBitmap->FillRect(Rect(0, 0, W, H), CLA_TRANSPARENT);
  const int32_t Wt = int32_t(std::nearbyint(Phase * 256));
  const int32_t Weights[2] = {256 - Wt, Wt};
  for (int32_t S = 0; S < 2; ++S) {
    const int32_t K = Weights[S];
    if (K <= 0) continue;
    TDirectBitmap* Src = Items[S].Bitmap;
    int32_t X1 = Items[S].Offset.X - Origin.X, Y1 = Items[S].Offset.Y - Origin.Y;
    int32_t CW = Src->Width, CH = Src->Height, X2 = 0, Y2 = 0;
    if (!GetCommonRect(X1, Y1, CW, CH, X2, Y2, ResultBitmap->GetSize(), Src->GetSize())) continue;
    for (int32_t Y = 0; Y < CH; ++Y) {
      TFColorA* D = ResultBitmap->Row32(Y1 + Y) + X1;
      const TFColorA* P = Src->Row32(Y2 + Y) + X2;
      for (int32_t X = 0; X < CW; ++X) {
        D[X].B = uint8_t(D[X].B + ((P[X].B * K) >> 8));
        D[X].G = uint8_t(D[X].G + ((P[X].G * K) >> 8));
        D[X].R = uint8_t(D[X].R + ((P[X].R * K) >> 8));
        D[X].A = uint8_t(D[X].A + ((P[X].A * K) >> 8));
      }
    }
  }
  ResultImage = ALLOCIMAGEFROMBITMAP(ResultBitmap, false, String());
}

TImage* TImageAnimator::GetUniqueImage() {
  if (!ResultBitmap) return nullptr;
  TBitmap* Copy = ConvertBitmap(ResultBitmap, PF_BGRA8, nullptr);
  return Copy ? ALLOCIMAGEFROMBITMAP(Copy, true, String()) : nullptr;
}
