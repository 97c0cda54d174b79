/*
 * Blurs a picture's alpha by shrinking it and stretching it back to the padded size, then paints a
 * colour through the resulting mask. GenerateShadow sets the size and runs Draw; Draw leaves its
 * result in ShadowMask, which GenerateShadow reads while the drop shadow still owns it. Reduced
 * and ShadowMask last until the next Draw or Dispose, so a pointer taken from them must not be
 * kept beyond that. The progress hook can cancel either stage, and the bitmaps made so far are
 * then released.
 */
#include "slideshow/imagery/DropShadow.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/Resample.h"

namespace {

// The curve read at 4096 evenly spaced inputs by linear interpolation.
std::vector<uint8_t> CurveTable(const TCurvesData& C) {
  std::vector<uint8_t> T(4096);
  const float Down = 255.0f / 4095.0f, Up = 4095.0f / 255.0f;
  for (int32_t I = 0; I < 4095; ++I) {
    const double X = I * double(Down);
    const int32_t J = int32_t(X);
    const int32_t K = std::min(J + 1, 255);
    // The weights are distances in table steps, about 16.06 per curve entry: I = 8 lies at X =
    // 0.498 and mixes entries 0 and 1 almost equally.
    const double V = ((K * double(Up) - I) * C.Data[size_t(J)] + (I - J * double(Up)) * C.Data[size_t(K)]) * Down;
    T[size_t(I)] = uint8_t(std::clamp(std::nearbyint(V), 0.0, 255.0));
  }
  // At this input both neighbours could be entry 255 with both weights zero, so the end point is
  // copied instead of interpolated.
  T[4095] = C.Data[255];
  return T;
}

}  // namespace

// ---- TDropShadow ------------------------------------------------------------------------

TDropShadow::TDropShadow(TShadowProgress Progress) : OnProgress(std::move(Progress)) {
  Curves.SetDefault();
}

void TDropShadow::Dispose() {
  TRefObject::Free(std::exchange(Reduced, nullptr));
  TRefObject::Free(std::exchange(ShadowMask, nullptr));
  TRefObject::Dispose();
}

int32_t TDropShadow::Border() const {
  // Size 2 is stored as 3 and gives ceil(7.5) = 8 pixels; a stored factor of zero or less counts
  // as 1 and gives 3.
  const double S = FSize > 0 ? FSize : 1.0;
  return int32_t(std::ceil(S * 2.5));
}

bool TDropShadow::Draw(TSysBitmap* Source) {
  TRefObject::Free(std::exchange(Reduced, nullptr));
  TRefObject::Free(std::exchange(ShadowMask, nullptr));
  // A non-finite size must stop here, because Border converts it to an integer.
  if (!Source || !std::isfinite(FSize)) return false;
  const double S = FSize > 0 ? FSize : 1.0;
  const int32_t B = Border();
  const int32_t PW = Source->Width + 2 * B, PH = Source->Height + 2 * B;
  TRef<TSysBitmap> Padded = TRef<TSysBitmap>::Adopt(AllocSysBitmap(PW, PH, PF_ALPHA8));
  if (!Padded) return false;
  // The border, and every pixel of a source with another pixel size, keeps this zero alpha.
  Padded->FillRect({0, 0, PW, PH}, TFColorA{0, 0, 0, 0});
  const int32_t PS = Source->PixelFormat ? Source->PixelFormat->BytesPerPixel : 0;
  bool Cancel = false;
  for (int32_t Y = 0; Y < Source->Height; ++Y) {
    uint8_t* D = Padded->Pixels8(Y + B) + B;
    const uint8_t* Src = Source->Pixels8(Y);
    if (PS == 1)
      std::copy(Src, Src + Source->Width, D);
    else if (PS == 4)
      for (int32_t X = 0; X < Source->Width; ++X) D[X] = Src[X * 4 + 3];
    if (OnProgress) OnProgress(this, Cancel);
    if (Cancel) return false;
  }
  // With size 2 a source 100 pixels wide is padded to 116 and reduced to nearbyint(38.67) + 1 =
  // 40.
  Reduced = AllocSysBitmap(int32_t(std::nearbyint(PW / S)) + 1, int32_t(std::nearbyint(PH / S)) + 1, PF_ALPHA8);
  ShadowMask = AllocSysBitmap(PW, PH, PF_ALPHA8);
  if (!Reduced || !ShadowMask) return false;
  // Cancelling through the hook shows as a false Stretch; so does a refusal.
  auto Fail = [this] {
    TRefObject::Free(std::exchange(Reduced, nullptr));
    TRefObject::Free(std::exchange(ShadowMask, nullptr));
    return false;
  };
  if (!Stretch(Padded.Get(), Reduced, SplineFilter, this, {}, OnProgress, 2.0f, float(1.0 / S))) return Fail();
  Padded.Reset();
  std::vector<uint8_t> Table;
  // Spread index 0 leaves the table empty, which is also what the reducing pass hands to Stretch.
  if (Curves.SpreadIndex != 0) {
    Curves.GetData();
    Table = CurveTable(Curves);
  }
  if (!Stretch(Reduced, ShadowMask, SplineFilter, this, Table, OnProgress, 2.0f, float(S))) return Fail();
  return true;
}

// ---- TShadowProducer --------------------------------------------------------------------

TShadowProducer::TShadowProducer(TShadowProgress Progress)
    : DropShadow(new TDropShadow(Progress)), OnProgress(std::move(Progress)) {}

void TShadowProducer::Dispose() {
  TRefObject::Free(std::exchange(DropShadow, nullptr));
  TRefObject::Dispose();
}

TImage* TShadowProducer::GenerateShadow(TImage* Image) {
  if (!Image || !Image->Store) return nullptr;
  auto* Src = dynamic_cast<TSysBitmap*>(Image->Store->GetBitmap(0, PF_BGRA8, TSysBitmap::Class()));
  if (!Src) return nullptr;
  DropShadow->SetSize(Size);
  if (!DropShadow->Draw(Src)) return nullptr;
  TSysBitmap* Mask = DropShadow->ShadowMask;
  TRef<TSysBitmap> Out = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Mask->Width, Mask->Height, PF_BGRA8));
  if (!Out) return nullptr;
  bool Cancel = false;
  for (int32_t Y = 0; Y < Mask->Height; ++Y) {
    const uint8_t* M = Mask->Pixels8(Y);
    TFColorA* D = Out->Pixels32(Y);
    for (int32_t X = 0; X < Mask->Width; ++X) {
      const int32_t A = M[X];
      D[X] = Color;
      // Only alpha is scaled, the colour channels are not premultiplied: Color.A 191 under mask
      // 128 gives 24448 / 255 = 95. A full mask keeps Color.A as it is.
      if (A != 255) D[X].A = uint8_t(Color.A * A / 255);
    }
    if (OnProgress) OnProgress(this, Cancel);
    if (Cancel) return nullptr;
  }
  // Detach hands the reference over, so Out no longer releases the bitmap on return.
  return ALLOCIMAGEFROMBITMAP(Out.Detach(), true, Image->Params.FileName);
}

// ---- TDropShadowWrapper -----------------------------------------------------------------

TDropShadowWrapper::TDropShadowWrapper(TShadowProgress Progress) : DropShadow(new TDropShadow(std::move(Progress))) {}

void TDropShadowWrapper::Dispose() {
  TRefObject::Free(std::exchange(DropShadow, nullptr));
  TRefObject::Dispose();
}

void TDropShadowWrapper::SetDefault() {
  Color = {0, 0, 0, 191};
  Angle = 45.0;
  Distance = 5.0;
  DropShadow->SetSize(2.0);
  DropShadow->Curves.SetDefault();
}

// Copies settings only: the masks and the progress hook of Source stay behind.
void TDropShadowWrapper::Assign(const TDropShadowWrapper* Source) {
  if (!Source) {
    SetDefault();
    return;
  }
  Color = Source->Color;
  Angle = Source->Angle;
  Distance = Source->Distance;
  DropShadow->SetSize(Source->DropShadow->GetSize());
  DropShadow->Curves.Assign(Source->DropShadow->Curves);
}
