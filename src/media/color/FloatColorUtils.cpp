/*
 * Turns pixel bytes into float colours, applies a transform and packs the result back. The
 * converter classes supply Encode and Decode, and their line methods run unpack, transform and
 * pack over the pixels in place. The Y'CbCr row decoders skip the virtual calls and add up table
 * entries that were computed with the shared converters' Decode. The HLG and PQ corrections treat
 * each byte alone: to linear light, then through one common compression. Shared converters and
 * tables are built once, on first use.
 */
#include "media/color/FloatColorUtils.h"

#include <cmath>

#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

namespace {

constexpr double Inv255 = 1.0 / 255;
constexpr double Inv219 = 1.0 / 219;
constexpr double Inv224 = 1.0 / 224;

// Nearest integer (halves to even, the processor's default), clamped; NaN 0.
uint8_t PackByte(float V) {
  if (!(V == V)) return 0;
  const float R = std::nearbyint(V);
  if (R <= 0) return 0;
  if (R >= 255) return 255;
  return uint8_t(R);
}

// Powers and exponentials in extended precision, stored back as Singles.
float Pow(float Base, float Exp) { return float(std::pow(static_cast<long double>(Base), static_cast<long double>(Exp))); }

TFloatColor UnpackFull(const uint8_t* B) {
  return {float(B[0] * Inv255), float(B[1] * Inv255), float(B[2] * Inv255)};
}
TFloatColor UnpackLimited(const uint8_t* B) {
  // Nothing is clamped: 16 and 235 give luma 0 and 1, 16 and 240 give chroma -0.5 and 0.5, and
  // luma byte 0 gives about -0.073.
  return {float((B[0] - 16) * Inv219), float((B[1] - 128) * Inv224), float((B[2] - 128) * Inv224)};
}
void Store(uint8_t* B, const TFColor& C) {
  B[0] = C.B;
  B[1] = C.G;
  B[2] = C.R;
}

// Steps 3 to 5 of both HDR corrections: compress linear light L into SDR.
uint8_t CompressToByte(float L) {
  // Maps 0 to 0, 1/3 to 0.5 and 1 to 1; light above 1 gives more than 1 and ends at 255 below.
  const float LC = 2 * L / (1 + L);
  const float V = Pow(LC, float(1 / 2.4)) * 255;
  if (!(V > 0)) return 0;
  if (V >= 255) return 255;
  return uint8_t(std::nearbyint(V));
}

// The two branches meet at X = 0.5: 0.25 / 3 and (0.7153 + 0.2847) / 12 are both about 0.0833. X =
// 1 gives 1.
float HLGInverse(float X) {
  constexpr float A = 0.17883277f, B = 0.28466892f, C = 0.55991073f;
  if (X <= 0.5f) return X * X / 3;
  return (float(std::exp(static_cast<long double>((X - C) / A))) + B) / 12;
}

// P below C1 would make the numerator negative, and a negative base has no real fractional power,
// hence the early 0. For X up to 1 the divisor stays at 0.1640625 or more; at X = 1 numerator and
// divisor are equal and the result is 1.
float PQLinear(float X) {
  constexpr float InvM2 = 0.012683313f, InvM1 = 6.2773948f;
  constexpr float C1 = 0.8359375f, C2 = 18.8515625f, C3 = 18.6875f;
  if (X <= 0) return 0;
  const float P = Pow(X, InvM2);
  if (P <= C1) return 0;
  return Pow((P - C1) / (C2 - C3 * P), InvM1);
}

TYUVPixelConverter* YUVConverters[3] = {};
FloatColorUtils::TPixelConverter* GammaConverters[2] = {};

}  // namespace

TFColor TFloatColor::ToFColor() const { return {PackByte(C0 * 255), PackByte(C1 * 255), PackByte(C2 * 255)}; }

TFColor TFloatColor::ToFColorYUV() const {
  return {PackByte(C0 * 219 + 16), PackByte(C1 * 224 + 128), PackByte(C2 * 224 + 128)};
}

TFloatColor FColorToFloatColor(const TFColor& C) { return UnpackFull(C.Bytes()); }
TFloatColor FColorToFloatColorYUV(const TFColor& C) { return UnpackLimited(C.Bytes()); }

namespace FloatColorUtils {

// The line methods below do not call PixelPack or PixelUnpack: a subclass with another byte layout
// has to override both sets, as TYUVPixelConverter does.
TFColor TPixelConverter::PixelPack(const TFloatColor& C) const { return C.ToFColor(); }
TFloatColor TPixelConverter::PixelUnpack(const TFColor& C) const { return FColorToFloatColor(C); }

void TPixelConverter::FColorsDecode(std::span<TFColor> Line, int32_t Start, int32_t Count) const {
  for (int32_t I = Start; I < Start + Count; ++I) {
    uint8_t* B = Line[size_t(I)].Bytes();
    Store(B, Decode(UnpackFull(B)).ToFColor());
  }
}

void TPixelConverter::FColorsADecode(std::span<TFColorA> Line, int32_t Start, int32_t Count) const {
  for (int32_t I = Start; I < Start + Count; ++I) {
    uint8_t* B = Line[size_t(I)].Bytes();
    Store(B, Decode(UnpackFull(B)).ToFColor());
  }
}

void TPixelConverter::FColorsAEncode(std::span<TFColorA> Line, int32_t Start, int32_t Count) const {
  for (int32_t I = Start; I < Start + Count; ++I) {
    uint8_t* B = Line[size_t(I)].Bytes();
    Store(B, Encode(UnpackFull(B)).ToFColor());
  }
}

void TPixelConverter::BMP32Encode(TSysBitmap* Bitmap) const {
  if (!Bitmap || Bitmap->PixelFormat->BitsPerPixel != 32) return;
  for (int32_t Y = 0; Y < Bitmap->Height; ++Y)
    FColorsAEncode(std::span(Bitmap->Pixels32(Y), size_t(Bitmap->Width)), 0, Bitmap->Width);
}

void TPixelConverter::BMP32Decode(TSysBitmap* Bitmap) const {
  if (!Bitmap || Bitmap->PixelFormat->BitsPerPixel != 32) return;
  for (int32_t Y = 0; Y < Bitmap->Height; ++Y)
    FColorsADecode(std::span(Bitmap->Pixels32(Y), size_t(Bitmap->Width)), 0, Bitmap->Width);
}

}  // namespace FloatColorUtils

// Blue's weight comes first. Green gets the rest, so the three sum to 1; neither weight may be 1,
// nor their sum, since the reciprocals would divide by zero. For 0.114 and 0.299: green 0.587,
// FCb2 1.772, FCr2 1.402, FGv about 0.714, FGu about 0.344.
TYUVPixelConverter::TYUVPixelConverter(float Kb, float Kr)
    : FKr(Kr), FKg(1 - Kr - Kb), FKb(Kb), FCb2(2 * (1 - Kb)), FCr2(2 * (1 - Kr)) {
  FInvCb = 1 / FCb2;
  FInvCr = 1 / FCr2;
  FGv = float(double(FKr) * FCr2 * (1.0 / FKg));
  FGu = float(double(FKb) * FCb2 * (1.0 / FKg));
}

// C holds blue, green, red. Pure blue (1, 0, 0) with the BT.601 weights gives Y 0.114 and U (1 -
// 0.114) / 1.772 = 0.5, the end of the chroma range.
TFloatColor TYUVPixelConverter::Encode(const TFloatColor& C) const {
  const float Y = FKb * C.C0 + FKg * C.C1 + FKr * C.C2;
  return {Y, (C.C0 - Y) * FInvCb, (C.C2 - Y) * FInvCr};
}

// Inverts Encode: blue and red come straight from their differences, green from what the weighted
// sum leaves. The V term is subtracted before the U term, an order the table decoders repeat to
// get the same rounding. Results may leave 0..1 and are clamped in packing.
TFloatColor TYUVPixelConverter::Decode(const TFloatColor& C) const {
  return {C.C0 + FCb2 * C.C1, C.C0 - FGv * C.C2 - FGu * C.C1, C.C0 + FCr2 * C.C2};
}

TFColor TYUVPixelConverter::PixelPack(const TFloatColor& C) const { return C.ToFColorYUV(); }
TFloatColor TYUVPixelConverter::PixelUnpack(const TFColor& C) const { return FColorToFloatColorYUV(C); }

void TYUVPixelConverter::FColorsDecode(std::span<TFColor> Line, int32_t Start, int32_t Count) const {
  for (int32_t I = Start; I < Start + Count; ++I) {
    uint8_t* B = Line[size_t(I)].Bytes();
    Store(B, Decode(UnpackLimited(B)).ToFColor());
  }
}

void TYUVPixelConverter::FColorsADecode(std::span<TFColorA> Line, int32_t Start, int32_t Count) const {
  for (int32_t I = Start; I < Start + Count; ++I) {
    uint8_t* B = Line[size_t(I)].Bytes();
    Store(B, Decode(UnpackLimited(B)).ToFColor());
  }
}

void TYUVPixelConverter::FColorsAEncode(std::span<TFColorA> Line, int32_t Start, int32_t Count) const {
  for (int32_t I = Start; I < Start + Count; ++I) {
    uint8_t* B = Line[size_t(I)].Bytes();
    Store(B, Encode(UnpackFull(B)).ToFColorYUV());
  }
}

namespace {
float SRGBEncode(float X) {
  if (!(X >= 0)) return -SRGBEncode(-X);
  if (X <= 0.0031308f) return 12.92f * X;
  return 1.055f * Pow(X, float(1 / 2.4)) - 0.055f;
}
float SRGBDecode(float X) {
  if (X <= 0.04045f) return X * float(1 / 12.92);
  return Pow((X + 0.055f) * float(1 / 1.055), 2.4f);
}
}  // namespace

TFloatColor TGamma24Converter::Encode(const TFloatColor& C) const {
  return {SRGBEncode(C.C0), SRGBEncode(C.C1), SRGBEncode(C.C2)};
}
TFloatColor TGamma24Converter::Decode(const TFloatColor& C) const {
  return {SRGBDecode(C.C0), SRGBDecode(C.C1), SRGBDecode(C.C2)};
}

TGammaConverter::TGammaConverter(float G) : FGamma(G), FInvGamma(1 / G) {}

TFloatColor TGammaConverter::Encode(const TFloatColor& C) const {
  return {Pow(C.C0, FInvGamma), Pow(C.C1, FInvGamma), Pow(C.C2, FInvGamma)};
}
TFloatColor TGammaConverter::Decode(const TFloatColor& C) const {
  return {Pow(C.C0, FGamma), Pow(C.C1, FGamma), Pow(C.C2, FGamma)};
}

// The shared converters are made on first use and live for the process; the
// first callers are decoding threads started after the program's set-up.
TFloatColor UnpackYUV(const uint8_t* B, bool FullRange) {
  if (!FullRange) return UnpackLimited(B);
  return {float(B[0] * Inv255), float((B[1] - 128) * Inv255), float((B[2] - 128) * Inv255)};
}

namespace {

// The terms of a converter's decode for every byte value, so that a pixel
// costs three sums: the same float operations in the same order as
// Decode(UnpackYUV(...)), hence the same bytes.
struct TYUVDecodeTable {
  float Y[256];
  float BlueU[256];   // added to Y for blue
  float GreenV[256];  // taken from Y for green, first
  float GreenU[256];  // then this
  float RedV[256];    // added to Y for red
};

TYUVDecodeTable MakeYUVDecodeTable(TYUVColorSpace Space, bool FullRange) {
  const TYUVPixelConverter* Conv = GetYUVConverter(Space);
  TYUVDecodeTable T;
  for (int I = 0; I < 256; ++I) {
    const uint8_t B[3] = {uint8_t(I), uint8_t(I), uint8_t(I)};
    const TFloatColor F = UnpackYUV(B, FullRange);
    T.Y[I] = F.C0;
    // With the other inputs zero each product comes out alone and exact.
    const TFloatColor OfU = Conv->Decode({0, F.C1, 0});
    const TFloatColor OfV = Conv->Decode({0, 0, F.C2});
    T.BlueU[I] = OfU.C0;
    // Decode yields the green terms negated; the sign is turned here because the pixel loops
    // subtract them.
    T.GreenU[I] = -OfU.C1;
    T.GreenV[I] = -OfV.C1;
    T.RedV[I] = OfV.C2;
  }
  return T;
}

// All six tables are built in the first call, with other threads waiting on the static's
// initialisation, and are never freed, so the returned reference stays valid. Space indexes the
// array directly and has to be one of the three enum values.
const TYUVDecodeTable& YUVDecodeTable(TYUVColorSpace Space, bool FullRange) {
  static const auto Tables = [] {
    auto* All = new TYUVDecodeTable[3][2];
    for (int S = 0; S < 3; ++S)
      for (int R = 0; R < 2; ++R) All[S][R] = MakeYUVDecodeTable(TYUVColorSpace(S), R != 0);
    return All;
  }();
  return Tables[Space][FullRange ? 1 : 0];
}

// PackByte(V x 255) for the finite values of a decode (well inside 2^22):
// adding and taking away 1.5 x 2^23 rounds to the nearest integer, halves to
// even, as nearbyint does in the default rounding mode, without its call.
inline uint8_t PackDecoded(float V) {
  // Floats from 2^23 to 2^24 lie 1 apart, so the addition itself rounds: 127.5 becomes 12583040
  // and comes back as 128. Compiler options that let float sums be reordered could cancel the
  // constant and lose the rounding.
  const float R = (V * 255 + 12582912.0f) - 12582912.0f;
  if (R <= 0) return 0;
  if (R >= 255) return 255;
  return uint8_t(R);
}

template <class TPixel>
void DecodeYUVPixels(std::span<TPixel> Line, TYUVColorSpace Space, bool FullRange) {
  const TYUVDecodeTable& T = YUVDecodeTable(Space, FullRange);
  for (TPixel& P : Line) {
    uint8_t* B = P.Bytes();
    const float Y = T.Y[B[0]];
    const uint8_t U = B[1], V = B[2];
    B[0] = PackDecoded(Y + T.BlueU[U]);
    B[1] = PackDecoded(Y - T.GreenV[V] - T.GreenU[U]);
    B[2] = PackDecoded(Y + T.RedV[V]);
  }
}

}  // namespace

void DecodeYUVLine(std::span<TFColor> Line, TYUVColorSpace Space, bool FullRange) {
  DecodeYUVPixels(Line, Space, FullRange);
}

void DecodeYUVLine(std::span<TFColorA> Line, TYUVColorSpace Space, bool FullRange) {
  DecodeYUVPixels(Line, Space, FullRange);
}

// Out.size() sets the width: Y must hold that many bytes, U and V half as many rounded up. Five
// pixels read chroma entries 0, 0, 1, 1, 2.
void DecodeYUVRow(const uint8_t* Y, const uint8_t* U, const uint8_t* V, std::span<TFColorA> Out,
                  TYUVColorSpace Space, bool FullRange) {
  const TYUVDecodeTable& T = YUVDecodeTable(Space, FullRange);
  const size_t N = Out.size();
  for (size_t X = 0; X < N; ++X) {
    const float L = T.Y[Y[X]];
    const uint8_t Cb = U[X / 2], Cr = V[X / 2];
    uint8_t* B = Out[X].Bytes();
    B[0] = PackDecoded(L + T.BlueU[Cb]);
    B[1] = PackDecoded(L - T.GreenV[Cr] - T.GreenU[Cb]);
    B[2] = PackDecoded(L + T.RedV[Cr]);
    B[3] = 255;
  }
}

TYUVPixelConverter* GetYUVConverter(TYUVColorSpace Space) {
  static const bool Made = [] {
    YUVConverters[bt_601] = new TYUVPixelConverter(0.114f, 0.299f);
    YUVConverters[bt_709] = new TYUVPixelConverter(0.0722f, 0.2126f);
    YUVConverters[bt_2020] = new TYUVPixelConverter(0.0593f, 0.2627f);
    for (auto* C : YUVConverters) KeepForProcessLife(C);
    return true;
  }();
  (void)Made;
  return YUVConverters[Space];
}

FloatColorUtils::TPixelConverter* GetGammaConverter(bool SRGB) {
  static const bool Made = [] {
    GammaConverters[0] = new TGammaConverter(2.2f);
    GammaConverters[1] = new TGamma24Converter();
    for (auto* C : GammaConverters) KeepForProcessLife(C);
    return true;
  }();
  (void)Made;
  return GammaConverters[SRGB ? 1 : 0];
}

// Byte 128 is 0.50196 coded and about 0.0840 linear; the compression makes that 0.1550, and the
// 1/2.4 power 0.4598, so 117 is stored.
TFColor HLG_Correction(const TFColor& C) {
  TFColor R;
  for (int I = 0; I < 3; ++I) R.Bytes()[I] = CompressToByte(HLGInverse(float(C.Bytes()[I] * Inv255)));
  return R;
}

void HLG_Correction_Line(std::span<TFColor> Line, int32_t Count) {
  for (int32_t I = 0; I < Count; ++I) Line[size_t(I)] = HLG_Correction(Line[size_t(I)]);
}

// Scale acts on linear light, so a value whose product with Scale reaches 1 is stored as 255: with
// Scale 3, linear 1/3 is already full.
TFColor PQ_Correction(const TFColor& C, float Scale) {
  TFColor R;
  for (int I = 0; I < 3; ++I) R.Bytes()[I] = CompressToByte(PQLinear(float(C.Bytes()[I] * Inv255)) * Scale);
  return R;
}

void PQ_Correction_Line(std::span<TFColor> Line, int32_t Count, float Scale) {
  for (int32_t I = 0; I < Count; ++I) Line[size_t(I)] = PQ_Correction(Line[size_t(I)], Scale);
}
