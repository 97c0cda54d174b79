/*
 * Holds a decoded video frame as plain bitmaps and turns it into a BGRA or BGR picture on the CPU.
 * The constructor makes either one colour plane or three one-byte planes, with views in Textures
 * that own them and that LockTexture hands out. GetBmp reads the planes, converts them to colour
 * at frame size, scales, applies the BT.2020 conversion and drops alpha, in that order. Rotation
 * is only recorded here; the picture comes out unturned.
 */
#include "media/previews/DirectYUVImage.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/color/ColorProfile.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/ops/BilinearResize.h"
#include "media/color/FloatColorUtils.h"

// The C++ remainder keeps the sign, hence the second step: -450 leaves -90, and adding 360 gives
// 270.
int32_t NormalizeRotation(int32_t Angle) { return ((Angle % 360) + 360) % 360; }

TSize FitPictureLimits(const TSize& Size) {
  const int64_t W = std::max(1, Size.cx), H = std::max(1, Size.cy);
  if (IsPictureSizeAllowed(W, H)) return {int32_t(W), int32_t(H)};
  double Scale = std::min({1.0, double(MaxPictureSide) / double(W), double(MaxPictureSide) / double(H)});
  // Both sides take the scale, so the area shrinks with its square and the root is needed: four
  // times the allowed pixels gives 0.5.
  Scale = std::min(Scale, std::sqrt(double(std::min(MAX_IMAGE_PIXELS, ImagePixelBudget())) / (double(W) * double(H))));
  TSize R{int32_t(std::max<int64_t>(1, int64_t(std::floor(double(W) * Scale)))),
          int32_t(std::max<int64_t>(1, int64_t(std::floor(double(H) * Scale))))};
  // Rounding may leave the area a pixel row over the cap.
  while (!IsPictureSizeAllowed(R.cx, R.cy)) {
    if (R.cx >= R.cy) --R.cx;
    else --R.cy;
  }
  return R;
}

TSize VideoDisplaySize(const TVideoParams& Params, bool Turned) {
  TSize S = Params.Size;
  // A named aspect goes by the height and wins over PixelAspect: 576 rows give a width of 768 for
  // 4:3 and 1024 for 16:9.
  if (Params.Aspect == tva_43)
    S.cx = int32_t(int64_t(S.cy) * 4 / 3);
  else if (Params.Aspect == tva_169)
    S.cx = int32_t(int64_t(S.cy) * 16 / 9);
  else if (Params.PixelAspect > 0 && std::fabs(Params.PixelAspect - 1) > 1e-6) {
    // Players show pixel aspects from 1/8 to 8; anything past them is a
    // damaged or hostile stream, not a picture to stretch that far.
    const double Aspect = std::clamp(Params.PixelAspect, MinPixelAspect, MaxPixelAspect);
    // Capped so that the width fits 32 bits before FitPictureLimits brings it down.
    S.cx = int32_t(std::clamp<double>(std::lround(S.cx * Aspect), 1, 1 << 30));
  }
  S = FitPictureLimits(S);
  const int32_t R = NormalizeRotation(Params.Rotation);
  if (Turned && (R == 90 || R == 270)) std::swap(S.cx, S.cy);
  return S;
}

TDirectYUVImage::TDirectYUVImage(const TVideoParams& Params) : TYUVImage(Params.Size.cx, Params.Size.cy) {
  Rotation = NormalizeRotation(Params.Rotation);
  DisplaySize = VideoDisplaySize(Params, false);
  IsRGBA = Params.HasAlpha;
  Coding = Params.Coding;
  const int32_t W = std::max(0, Width), H = std::max(0, Height);
  if (IsRGBA) {
    Planes[0] = new TDirectBitmap(W, H, PF_BGRA8);
  } else {
    Planes[0] = new TDirectBitmap(W, H, PF_ALPHA8);
    // Rounded up so that an odd last column or row has its chroma sample: 5 x 3 gives 3 x 2.
    Planes[1] = new TDirectBitmap((W + 1) / 2, (H + 1) / 2, PF_ALPHA8);
    Planes[2] = new TDirectBitmap((W + 1) / 2, (H + 1) / 2, PF_ALPHA8);
  }
  for (int I = 0; I < 3; ++I)
    if (Planes[I]) Textures[I] = new TSysDirectWrapper(Planes[I], true);
}

void TDirectYUVImage::Dispose() {
  for (auto*& T : Textures) TRefObject::Free(std::exchange(T, nullptr));
  TYUVImage::Dispose();
}

TSysBitmap* TDirectYUVImage::LockTexture(TFrameComponent Component) {
  if (IsRGBA && Component == fc_alpha) return Textures[0];
  return Component <= fc_v ? Textures[Component] : nullptr;
}

bool TDirectYUVImage::UnLockTexture(TFrameComponent Component, TSysBitmap* Bitmap) {
  // No lock is counted; the result only tells whether Bitmap is the component's texture.
  return Bitmap && LockTexture(Component) == Bitmap;
}

namespace {
// Pixels a band of the YUV to BGRA conversion is worth a thread for, and
// the most bands.
constexpr int64_t YUVBandPixels = 256 * 1024;
constexpr int32_t YUVMaxBands = 8;

TYUVColorSpace MatrixSpace(TVideoMatrix M) {
  return M == vm_BT601 ? bt_601 : M == vm_BT2020 ? bt_2020 : bt_709;
}
}  // namespace

TDirectBitmap* TDirectYUVImage::GetBmp(bool Alpha, TVideoColorSpace ColorSpace, const TSize& Size) {
  if (Width < 1 || Height < 1 || !Planes[0]) return nullptr;
  const TSize Target = Size.cx > 0 && Size.cy > 0 ? Size : DisplaySize;
  TDirectBitmap* Bmp;
  if (IsRGBA) {
    Bmp = new TDirectBitmap(Width, Height, PF_BGRA8);
    // A copy, since the colour transform below works on Bmp and the plane must stay as decoded.
    Bmp->Assign(Planes[0]);
  } else {
    // Every pixel is written below: the picture skips the zero fill.
    Bmp = new TDirectBitmap(Width, Height, PF_BGRA8, TDirectBitmap::TUnfilled{});
    const TYUVColorSpace Space = MatrixSpace(Coding.Matrix);
    const auto Rows = [&](int32_t Y0, int32_t Y1) {
      for (int32_t Y = Y0; Y < Y1; ++Y)
        DecodeYUVRow(Planes[0]->Row8(Y), Planes[1]->Row8(Y / 2), Planes[2]->Row8(Y / 2),
                     std::span<TFColorA>(Bmp->Row32(Y), size_t(Width)), Space, Coding.FullRange);
    };
    // A full-size frame is millions of pixels and the preview waits for
    // them: large pictures are converted in bands of rows on several
    // threads (each row is independent of the others).
    const int64_t Pixels = int64_t(Width) * Height;
    // 1280 x 720 is 921600 pixels, which makes 3 bands if the machine reports at least 3 threads.
    // The lower bound of 1 also covers hardware_concurrency returning 0.
    const int32_t Bands = int32_t(std::clamp<int64_t>(
        std::min<int64_t>(Pixels / YUVBandPixels, int64_t(std::thread::hardware_concurrency())), 1, YUVMaxBands));
    if (Bands <= 1) {
      Rows(0, Height);
    } else {
      std::vector<std::thread> Workers;
      Workers.reserve(size_t(Bands - 1));
      const auto BandStart = [&](int32_t B) { return int32_t(int64_t(Height) * B / Bands); };
      try {
        for (int32_t B = 1; B < Bands; ++B) Workers.emplace_back(Rows, BandStart(B), BandStart(B + 1));
      } catch (const std::system_error&) {
        // No thread to be had: the rest of the rows are done here.
        const int32_t Done = int32_t(Workers.size());
        // Worker B has band B, and band 0 is left to this thread. If the second of three workers
        // cannot start, Done is 1 and the rows from band 2 on are converted here.
        Rows(BandStart(Done + 1), Height);
      }
      Rows(0, BandStart(1));
      // Joined before Bmp is read and before the locals that Rows captures go away; destroying a
      // joinable thread would end the program.
      for (std::thread& W : Workers) W.join();
    }
  }
  if (Target.cx != Width || Target.cy != Height) {
    auto* Scaled = new TDirectBitmap(Target.cx, Target.cy, PF_BGRA8);
    BilinearResize32(DirectBitmap2BitmapParams(Scaled), DirectBitmap2BitmapParams(Bmp));
    TRefObject::Free(std::exchange(Bmp, Scaled));
  }
  if (ColorSpace == vcs_BT2020) {
    if (TColorTransform* T = GetColorTransform(BT2020_G24, SRGB)) {
      // The view does not own Bmp, so it can go while the converted picture stays.
      TRef<TSysDirectWrapper> View = TRef<TSysDirectWrapper>::Adopt(new TSysDirectWrapper(Bmp, false));
      T->ApplyProfile(View.Get());
      T->Free();
    }
  }
  if (!Alpha) {
    auto* Colour = new TDirectBitmap(Bmp->Width, Bmp->Height, PF_BGR8);
    Colour->Assign(Bmp);
    TRefObject::Free(std::exchange(Bmp, Colour));
  }
  return Bmp;
}
