/*
 * Draws the fading shadow picture pixel by pixel and puts it on a layered window around a popup.
 * Opacity grows from the edge inward along one curve, worked out once per column and scaled row by
 * row near the top and bottom. The caller owns the returned form.
 */
#include "platform/formservices/PopupShadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "platform/forms/QzForm.h"

namespace {

// The fade curve: t^2 / 128 up to 128, mirrored above.
int32_t ShadowEase(double T) {
  // 64 gives 32 and 191 gives 223: slow at both ends, steep in the middle.
  const double V = T <= 128 ? T * T / 128 : 255 - (255 - T) * (255 - T) / 128;
  return int32_t(std::nearbyint(V));
}

constexpr int32_t ShadowAlpha = 64;

}  // namespace

TSysBitmap* MakeShadowBitmap(int32_t W, int32_t H, int32_t Border) {
  if (W <= 0 || H <= 0) return nullptr;
  TSysBitmap* B = AllocSysBitmap(W, H, PF_BGRA8);
  if (!B) return nullptr;
  auto Put = [B](int32_t X, int32_t Y, int32_t A) { B->Pixels32(Y)[X] = TFColorA{0, 0, 0, uint8_t(A)}; };
  if (Border < 1) {
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) Put(X, Y, 255);
    return B;
  }
  const double Step = 1.0 / Border;
  // Limited to half the size, so opposite borders never overlap in a small picture.
  const int32_t BX = std::min(Border, W / 2), BY = std::min(Border, H / 2);
  std::vector<int32_t> Profile(size_t(W), 255);
  for (int32_t X = 0; X < BX; ++X) {
    const int32_t A = ShadowEase(X * 255 * Step);
    Profile[size_t(X)] = A;
    Profile[size_t(W - 1 - X)] = A;
  }
  for (int32_t Y = 0; Y < BY; ++Y) {
    const int32_t F = ShadowEase(Y * 256 * Step);
    for (int32_t X = 0; X < W; ++X) {
      // The two fades multiply in the corners: with Border 8, column 4 has 127 and row 4 has 128,
      // giving 63.
      const int32_t A = Profile[size_t(X)] * F / 256;
      Put(X, Y, A);
      Put(X, H - 1 - Y, A);
    }
  }
  for (int32_t Y = BY; Y < H - BY; ++Y)
    for (int32_t X = 0; X < BX; ++X) {
      Put(X, Y, Profile[size_t(X)]);
      Put(W - 1 - X, Y, Profile[size_t(W - 1 - X)]);
    }
  return B;
}

TQzForm* MakePopupShadow(const TRect& PopupBounds) {
  const TRect R = ExpandRect(PopupBounds, PopupShadowWidth, PopupShadowWidth);
  if (!GetFormControllerAllocator()) return nullptr;
  auto* F = new TQzForm;
  F->SetFormStyle(fsClear);
  F->SetBoundsRect(R);
  // If no picture can be made, the form is still returned, without one.
  if (TSysBitmap* B = MakeShadowBitmap(RectWidth(R), RectHeight(R), PopupShadowWidth)) {
    F->Controller->SetLayeredBitmap(B, ShadowAlpha);
    B->Free();
  }
  return F;
}
