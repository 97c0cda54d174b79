/*
 * Makes blurred shadows of pictures, boxes and glyphs and works out where to draw them.
 * GetShadowBox and GetShadowImg write the parameters as a text and ask the accessor for the image
 * of that name; TShadowGenerator paints an unblurred canvas and passes it to its producer. Large
 * shapes are halved by WorkScale before the blur, and drawing repeats that calculation to scale
 * the result up again, so both sides must start from the same size and borders. UID stands for the
 * parameter values, so it is reset after they change.
 */
#include "slideshow/imagery/ShadowGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "gpu/compositor/Drawer3D.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/ops/BitmapOps.h"
#include "slideshow/files/FileAccessor.h"

namespace {


// Padded pictures (canvas plus blur border) stay within four times the
// working area and twice the working side.
bool WithinBlurLimits(double W, double H, double Size, int32_t N) {
  // The blur border on one side, in canvas pixels: Size = 20 with N = 2 gives 11 * 2.5 = 27.5,
  // rounded up to 28.
  const double B = std::ceil((Size / N + 1.0) * 2.5);
  // A border that is not a number would pass every size comparison, so it is refused first.
  if (!std::isfinite(B) || B > SHADOWWORKSIDE) return false;
  const double PW = W + 2 * B, PH = H + 2 * B;
  return PW <= 2 * SHADOWWORKSIDE && PH <= 2 * SHADOWWORKSIDE && PW * PH <= 4 * SHADOWWORKPIXELS;
}

int32_t RoundHalfEven(double V) { return int32_t(std::nearbyint(V)); }

double CropW(const TShadowParams& P) { return double(P.CropRect.Right) - P.CropRect.Left; }
double CropH(const TShadowParams& P) { return double(P.CropRect.Bottom) - P.CropRect.Top; }

bool IsBoxName(const String& Name) { return Name == SHADOWBOXNAME; }

T3DVector Scaled(const T3DVector& V, double K) { return {float(V.X * K), float(V.Y * K), float(V.Z * K)}; }

T3DVector Normalised(const T3DVector& V) {
  const double L = std::sqrt(double(V.X) * V.X + double(V.Y) * V.Y + double(V.Z) * V.Z);
  // A zero vector is returned unchanged, which avoids a division by zero.
  return L > 0 ? Scaled(V, 1.0 / L) : V;
}

// Copies Crop into Target 1:1 (Level 0) or halved Level times.
bool CopyReduced(TSysBitmap* Crop, TSysBitmap* Target, int32_t Level) {
  if (Level == 0) {
    Target->AssignPixels({0, 0, Target->Width, Target->Height}, Crop, {0, 0}, 0);
    return true;
  }
  TRef<TSysBitmap> Cur = TRef<TSysBitmap>::Share(Crop);
  // Only the levels between are allocated here. The last halving writes straight into Target,
  // whose size the caller has already chosen.
  for (int32_t I = 1; I < Level; ++I) {
    TRef<TSysBitmap> Next = TRef<TSysBitmap>::Adopt(
        AllocSysBitmap(std::max(1, Crop->Width >> I), std::max(1, Crop->Height >> I), PF_BGRA8));
    if (!Next || !Bmp32_MakeMipLevel(Cur.Get(), Next.Get())) return false;
    Cur = Next;
  }
  return Bmp32_MakeMipLevel(Cur.Get(), Target);
}

}  // namespace

// Changes W and H in place to the size of the reduced canvas. Two halvings turn 4000 x 2000 into
// 1000 x 500, with N grown fourfold and Level raised by 2. When the size is refused, Ok is false
// and the other results must not be used.
TWorkScale WorkScale(double& W, double& H) {
  TWorkScale R;
  if (!std::isfinite(W) || !std::isfinite(H)) {
    R.Ok = false;
    return R;
  }
  // Sizes beyond 2^30 times the limits are refused rather than halved.
  auto Halve = [&] {
    if (R.Level >= 30) return R.Ok = false;
    W /= 2;
    H /= 2;
    R.N *= 2;
    ++R.Level;
    return true;
  };
  while (W * H > SHADOWWORKPIXELS)
    if (!Halve()) return R;
  // A long, thin strip can meet the area limit and still have a side that is too long.
  while (W > SHADOWWORKSIDE || H > SHADOWWORKSIDE)
    if (!Halve()) return R;
  return R;
}

// Scales the box to an area of about 40000, that of 200 x 200, so that boxes of similar
// proportions can share one shadow image. A 400 x 400 box without borders has K = 0.5 and its
// right edge moves from 400 to 200.
void NormalizeBoxParams(TShadowParams& P) {
  const double W = CropW(P) + 2.0 * P.BorderOffs.X, H = CropH(P) + 2.0 * P.BorderOffs.Y;
  const double K = std::sqrt(40000.0 / (W * H));
  // An empty box makes K infinite, and its values then stay as they are.
  if (std::isfinite(K)) {
    P.CropRect.Right = float(std::nearbyint(P.CropRect.Right * K));
    P.CropRect.Bottom = float(std::nearbyint(P.CropRect.Bottom * K));
    P.BorderOffs.X = float(std::nearbyint(P.BorderOffs.X * K));
    P.BorderOffs.Y = float(std::nearbyint(P.BorderOffs.Y * K));
  }
  P.ResetUID();
}

bool FillGradient(TSysBitmap* Canvas, const TShadowParams& P, TRefObject* Sender) {
  const int32_t W = Canvas->Width, H = Canvas->Height;
  const int32_t A1 = P.Alpha1, Delta = int32_t(P.Alpha2) - int32_t(P.Alpha1);
  // Directions after d_Center leave the canvas as it was and count as success.
  if (P.Dir > d_Center) return true;
  for (int32_t R = H - 1; R >= 0; --R) {
    TFColorA* Row = Canvas->Pixels32(R);
    for (int32_t X = 0; X < W; ++X) {
      int32_t D = 0, Den = 1;
      // D is the distance from the side or corner where Alpha1 applies and stays below Den, so the
      // alpha does not quite reach Alpha2. With d_Left, W = 4, Alpha1 = 0 and Alpha2 = 200 the
      // columns get 0, 50, 100 and 150. d_Center takes the default, an even Alpha1.
      switch (P.Dir) {
        case d_TopLeft: D = R + X, Den = W + H; break;
        case d_TopRight: D = R + (W - 1 - X), Den = W + H; break;
        case d_BottomRight: D = (H - 1 - R) + (W - 1 - X), Den = W + H; break;
        case d_BottomLeft: D = (H - 1 - R) + X, Den = W + H; break;
        case d_Bottom: D = H - 1 - R, Den = H; break;
        case d_Top: D = R, Den = H; break;
        case d_Left: D = X, Den = W; break;
        case d_Right: D = W - 1 - X, Den = W; break;
        default: D = 0, Den = 1; break;
      }
      Row[X] = TFColorA{0, 0, 0, uint8_t(A1 + D * Delta / Den)};
    }
    if (LoadCallBack && !LoadCallBack(Sender)) return false;
  }
  return true;
}

// Uses the X and Y parts only: lengths of 5 and 20 give 10.
double GeometricMean(const T3DVector& V1, const T3DVector& V2) {
  const float L1 = std::sqrt(V1.X * V1.X + V1.Y * V1.Y), L2 = std::sqrt(V2.X * V2.X + V2.Y * V2.Y);
  return double(std::sqrt(L1 * L2));
}

T3DPoint ApplyAngleAndDistance(bool Is3D, const T3DPoint& P, const T3DVector& V1, const T3DVector& V2, float Angle,
                               float Distance, float Scale) {
  const double A = Angle * std::numbers::pi / 180;
  // Distance is a percentage of the mean vector length. With a mean of 10, Distance = 50 and Scale
  // = 1, the shadow moves by 5.
  const double D = GeometricMean(V1, V2) * (double(Distance) * Scale) * 0.01;
  if (!Is3D) return {float(P.X + std::cos(A) * D), float(P.Y + std::sin(A) * D), P.Z};
  // In 3D the offset follows the picture's own two directions, so the shadow stays in the plane
  // they span; the flat case above uses the X and Y axes instead.
  const T3DVector U = Scaled(Normalised(V1), std::cos(A) * D), V = Scaled(Normalised(V2), std::sin(A) * D);
  return {P.X + U.X + V.X, P.Y + U.Y + V.Y, P.Z + U.Z + V.Z};
}

// ---- TShadow ------------------------------------------------------------------------------

void TShadow::Dispose() {
  TRefObject::Free(std::exchange(Image, nullptr));
  // These pointers are borrowed from the TShadowList tagged to the image, which frees them itself,
  // so they are only dropped here.
  SubShadows.clear();
  TRefObject::Dispose();
}

// Takes over the settings but keeps this shadow's ImageName; GetShadowBox and GetShadowImg set the
// name they need afterwards.
void TShadow::CopyParams(const TShadowParams& P) {
  const String Name = Params.ImageName, UID = Params.UID, BoxUID = Params.BoxUID;
  Params = P;
  Params.ImageName = Name;
  Params.UID = UID;
  Params.BoxUID = BoxUID;
  Params.ResetUID();
}

// A box is compared by its normalised form. The identifier of that form is stored in P.BoxUID, so
// later calls need not work it out again, and it stands in for P.UID only during the comparison.
bool TShadow::IsEqualParams(TShadowParams& P) {
  if (!IsBox) return IsEqualShadowParams(P, Params);
  if (P.BoxUID.empty() || P.UID.empty()) {
    if (P.UID.empty()) ShadowParamsToString(P);
    TShadowParams N = P;
    NormalizeBoxParams(N);
    P.BoxUID = ShadowIdentifier(N);
  }
  const String Saved = std::exchange(P.UID, P.BoxUID);
  const bool R = IsEqualShadowParams(P, Params);
  P.UID = Saved;
  return R;
}

void TShadow::DrawShadow(T3DDrawer* Drawer, const TFColor& Color, const T3DPoint& P, const TFlatVector& Tex,
                         const T3DVector& V1, const T3DVector& V2, float Angle, float Distance, float Opacity) {
  if (!Drawer || !Image || !(Opacity > 0)) return;
  TBitmapExtParams Options = DEFBITMAPEXTPARAMS;
  Options.Opacity = Opacity;
  Options.ApplyColor = true;
  Options.Color = Color;
  // One pixel of mip level MipIndex covers 2^MipIndex pixels of the full picture.
  const double M = std::ldexp(1.0, std::clamp(Params.MipIndex, 0, 30));
  double W = CropW(Params) + 2.0 * Params.BorderOffs.X, H = CropH(Params) + 2.0 * Params.BorderOffs.Y;
  T3DVector A1 = V1, A2 = V2;
  // For a box the vectors span its whole edges and are cut down to one unit of the normalised
  // size. This must come before WorkScale, which overwrites W and H.
  if (IsBox) {
    if (!(W > 0) || !(H > 0)) return;
    A1 = Scaled(A1, 1.0 / W);
    A2 = Scaled(A2, 1.0 / H);
  }
  T3DPoint Q = ApplyAngleAndDistance(Params.Is3D, P, A1, A2, Angle, Distance, DistScale);
  const TWorkScale S = WorkScale(W, H);
  if (!S.Ok) return;
  // The blur makes the image larger than the canvas, so the origin moves back by half the excess.
  // An image 240 wide for a canvas of 200, with S.N and M both 1, starts 20 units earlier.
  const double KX = S.N * ((Image->Width() - W) * 0.5) * M, KY = S.N * ((Image->Height() - H) * 0.5) * M;
  Q = {float(Q.X - KX * A1.X - KY * A2.X), float(Q.Y - KX * A1.Y - KY * A2.Y), float(Q.Z - KX * A1.Z - KY * A2.Z)};
  const double K = S.N * M;
  const TFloatPoint T{float(Tex.X / S.N / M), float(Tex.Y / S.N / M)};
  Drawer->DrawImage(Image, Q, T, Scaled(A1, K), Scaled(A2, K), Options);
}

// Uses the same scale and half excess as DrawShadow, but returns them for the caller to apply.
// With S.N = 1 and M = 2, a glyph 100 wide with an image of 120 gets an X offset of 20.
TGlyphAndShadow TShadow::GetGlyphShadow(const TSize& Size) const {
  TGlyphAndShadow G;
  const double M = std::ldexp(1.0, std::clamp(Params.MipIndex, 0, 30));
  double W = Size.cx, H = Size.cy;
  const TWorkScale S = WorkScale(W, H);
  G.Image = Image;
  G.Scale = float(S.N * M);
  if (Image)
    G.Offset = {float(S.N * ((Image->Width() - W) * 0.5) * M), float(S.N * ((Image->Height() - H) * 0.5) * M)};
  return G;
}

void TShadow::Preload(T3DDrawer* Drawer) {
  if (Image && Drawer) Drawer->PreloadImage(Image, DEFBITMAPEXTPARAMS);
}

void TShadowList::Dispose() {
  // The list owns its shadows, so they live only as long as the image store that carries it as a
  // tag.
  for (TShadow* S : Items) TRefObject::Free(S);
  Items.clear();
  TRefObject::Dispose();
}

// ---- Requests through the accessor ----------------------------------------------------------

TShadow* GetShadowBox(const TShadowParams& Params, TFileAccessor* Accessor) {
  auto* S = new TShadow;
  S->CopyParams(Params);
  NormalizeBoxParams(S->Params);
  S->Params.ImageName = SHADOWBOXNAME;
  const float Size = S->Params.Size;
  // Adapts the blur size to the normalised box for the request only; a crop of 200 x 200 asks for
  // half of Size. The original value is put back below, so later comparisons see the size the
  // caller gave.
  S->Params.Size = float(std::sqrt(CropW(S->Params) * CropH(S->Params)) * Size / 400);
  S->Params.ResetUID();
  if (Accessor) S->Image = Accessor->GetImage(ShadowParamsToString(S->Params));
  S->Params.Size = Size;
  S->Params.ResetUID();
  S->IsBox = true;
  return S;
}

TShadow* GetShadowImg(TImage* Image, const String& Name, const TShadowParams& Params, TFileAccessor* Accessor,
                      float Scale) {
  auto* S = new TShadow;
  S->CopyParams(Params);
  const TPixelFormat* PF = Image ? Image->Params.PixelFormat : nullptr;
  const bool HasAlpha = PF && PF->HasAlpha;
  // A picture without alpha has a plain rectangular outline, so it uses the box shadow, as do
  // unnamed and animated ones.
  S->Params.ImageName = !HasAlpha || Name.empty() || Params.Animated ? String(SHADOWBOXNAME) : Name;
  const float Size = S->Params.Size;
  S->Params.Size = Size * Scale;
  S->Params.ResetUID();
  if (Accessor) S->Image = Accessor->GetImage(ShadowParamsToString(S->Params));
  if (S->Image && S->Image->Store)
    if (auto* L = S->Image->Store->FindTag<TShadowList>()) S->SubShadows = L->Items;
  S->Params.Size = Size;
  S->Params.ResetUID();
  return S;
}

// ---- TShadowGenerator -----------------------------------------------------------------------

TShadowGenerator::TShadowGenerator(TShadowProgress Progress) : Producer(new TShadowProducer(std::move(Progress))) {}

void TShadowGenerator::Dispose() {
  TRefObject::Free(std::exchange(Producer, nullptr));
  TRefObject::Dispose();
}

TImage* TShadowGenerator::Blur(TSysBitmap* Canvas, TShadowParams& Params, int32_t N) {
  TRef<TImage> Wrapped = TRef<TImage>::Adopt(ALLOCIMAGEFROMBITMAP(Canvas, false, ShadowParamsToString(Params)));
  if (!Wrapped) return nullptr;
  // The canvas is N times smaller than the shape, so the blur shrinks with it. The producer is
  // shared between calls, so its settings are written anew before each one.
  Producer->Size = Params.Size / N;
  Producer->Color = {255, 255, 255, 255};
  Producer->GetSpread().SetSpreadIndex(Params.Spread);
  return Producer->GenerateShadow(Wrapped.Get());
}

TImage* TShadowGenerator::CreateShadow(TShadowParams Params, TFileAccessor* Accessor) {
  double W = CropW(Params) + 2.0 * Params.BorderOffs.X, H = CropH(Params) + 2.0 * Params.BorderOffs.Y;
  const TWorkScale S = WorkScale(W, H);
  // A refused scale gives a size of 0, which the next check turns into nil.
  const int32_t CW = S.Ok ? RoundHalfEven(W) : 0, CH = S.Ok ? RoundHalfEven(H) : 0;
  if (CW < 1 || CH < 1 || !WithinBlurLimits(CW, CH, Params.Size, S.N)) return nullptr;
  TRef<TSysBitmap> Canvas = TRef<TSysBitmap>::Adopt(AllocSysBitmap(CW, CH, PF_BGRA8));
  if (!Canvas) return nullptr;
  Canvas->FillRect({0, 0, CW, CH}, TFColorA{0, 0, 0, Params.BorderAlpha});
  // W and H are already reduced, so only the borders are divided by N. A total width of 600 with a
  // border of 20 and N = 2 gives W = 300 and an inner part from 10 to 290.
  const TRect Inner{RoundHalfEven(Params.BorderOffs.X / S.N), RoundHalfEven(Params.BorderOffs.Y / S.N),
                    RoundHalfEven(W - Params.BorderOffs.X / S.N), RoundHalfEven(H - Params.BorderOffs.Y / S.N)};
  if (!IsBoxName(Params.ImageName)) {
    if (!Accessor) return nullptr;
    TRef<TImage> Src = TRef<TImage>::Adopt(Accessor->GetImage(Params.ImageName));
    auto* Level = Src && Src->Store ? dynamic_cast<TSysBitmap*>(Src->Store->GetBitmap(
                                          std::max(0, Params.MipIndex), PF_BGRA8, TSysBitmap::Class()))
                                    : nullptr;
    if (!Level) return nullptr;
    const TRect R{RoundHalfEven(Params.CropRect.Left), RoundHalfEven(Params.CropRect.Top),
                  RoundHalfEven(Params.CropRect.Right), RoundHalfEven(Params.CropRect.Bottom)};
    TRef<TSysBitmap> Crop = TRef<TSysBitmap>::Adopt(new TCropBitmap(R, Level, false));
    if (Crop->Width < 1 || Crop->Height < 1) return nullptr;
    // CopyReduced fills its whole target. With a border the picture therefore needs a bitmap of
    // its own, which is then placed inside; without one it goes straight into the canvas.
    const bool Separate = Params.BorderOffs.X > 0 || Params.BorderOffs.Y > 0;
    TRef<TSysBitmap> Target =
        Separate ? TRef<TSysBitmap>::Adopt(AllocSysBitmap(std::max(1, RoundHalfEven(CropW(Params) / S.N)),
                                                          std::max(1, RoundHalfEven(CropH(Params) / S.N)), PF_BGRA8))
                 : Canvas;
    if (!Target || !CopyReduced(Crop.Get(), Target.Get(), S.Level)) return nullptr;
    if (Separate) Canvas->AssignPixels(Inner, Target.Get(), {0, 0}, 0);
  } else if (Params.Alpha1 < 255 || Params.Alpha2 < 255) {
    // The gradient covers the whole canvas, so it also replaces the border alpha filled in above.
    if (!FillGradient(Canvas.Get(), Params, this)) return nullptr;
  } else {
    Canvas->FillRect(Inner, TFColorA{0, 0, 0, 255});
  }
  return Blur(Canvas.Get(), Params, S.N);
}

TImage* TShadowGenerator::CreateShadowList(TShadowParams Params, const std::vector<TImage*>& Glyphs) {
  TRef<TShadowList> List = MakeRef<TShadowList>();
  for (TImage* G : Glyphs) {
    // One unusable glyph fails the whole list, which keeps the items in step with Glyphs by index.
    // List then releases the shadows already made.
    if (!G || !G->Store) return nullptr;
    double W = G->Width(), H = G->Height();
    const TWorkScale S = WorkScale(W, H);
    const int32_t CW = RoundHalfEven(W), CH = RoundHalfEven(H);
    if (CW < 1 || CH < 1 || !WithinBlurLimits(CW, CH, Params.Size, S.N)) return nullptr;
    auto* Level = dynamic_cast<TSysBitmap*>(
        G->Store->GetBitmap(std::max(0, Params.MipIndex), PF_BGRA8, TSysBitmap::Class()));
    TRef<TSysBitmap> Canvas = TRef<TSysBitmap>::Adopt(AllocSysBitmap(CW, CH, PF_BGRA8));
    if (!Level || !Canvas) return nullptr;
    Canvas->FillRect({0, 0, CW, CH}, TFColorA{0, 0, 0, Params.BorderAlpha});
    if (!CopyReduced(Level, Canvas.Get(), S.Level)) return nullptr;
    TImage* Shadow = Blur(Canvas.Get(), Params, S.N);
    if (!Shadow) return nullptr;
    auto* Item = new TShadow;
    Item->CopyParams(Params);
    // The item takes over the reference that Blur returned, and TShadow::Dispose releases it.
    Item->Image = Shadow;
    List->Items.push_back(Item);
  }
  // A small transparent picture serves only as a carrier: the glyph shadows hang on its store as a
  // tag, where GetShadowImg looks for them.
  TRef<TSysBitmap> Carrier = TRef<TSysBitmap>::Adopt(AllocSysBitmap(16, 16, PF_BGRA8));
  if (!Carrier) return nullptr;
  Carrier->FillRect({0, 0, 16, 16}, TFColorA{0, 0, 0, 0});
  TImage* R = ALLOCIMAGEFROMBITMAP(Carrier.Detach(), true, ShadowParamsToString(Params));
  // The list is detached only once there is a store to take it; otherwise List frees it on return.
  if (R && R->Store) R->Store->AddTag(List.Detach());
  return R;
}
