/*
 * Draws masks and normal maps from a few numbers, and turns those numbers into a text and back.
 * CreateMask checks the size, allocates a 24-bit bitmap, hands it to the Fill method of the type
 * and wraps the result in an image named by the same parameters. The grey shapes get their pixels
 * through MaskColor, the lens and the waves through NormalPixel, the plasma from TSimplex. The
 * Fill methods call RowDone after a drawn row and give up when it returns false, which makes
 * CreateMask return nil.
 */
#include "slideshow/imagery/MaskGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/BasicTypes.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "project/model/SlideObjectBuilders.h"
#include "slideshow/imagery/IdentFields.h"

namespace {

constexpr double MaskPi = std::numbers::pi;
constexpr size_t MaskPrefixLength = 13;  // "PresetedMask:"
const TFColor Flat{255, 128, 128};       // blue, green, red

uint8_t Grey(int32_t V) { return uint8_t(V); }

TFColor GreyPixel(uint8_t G) { return {G, G, G}; }

// A unit normal (normalised here) as a pixel.
TFColor NormalPixel(double X, double Y, double Z) {
  const double L = std::sqrt(X * X + Y * Y + Z * Z);
  // A zero vector has no direction, and the negated test also catches a length that is not a
  // number; both become the flat pixel instead of a division by zero.
  if (!(L > 0)) return Flat;
  X /= L, Y /= L, Z /= L;
  auto Enc = [](double V, int32_t Mul, int32_t Add) {
    return uint8_t(int32_t(std::nearbyint(Mul * V)) + Add);  // modulo 256
  };
  return {Enc(Z, 255, 0), Enc(Y, 127, 128), Enc(X, 127, 128)};
}

String MaskField(const String& S) {
  size_t I = 0;
  while (I < S.size() && (S[I] == u' ' || S[I] == u'\t')) ++I;
  return S.substr(I);
}

// Blanks before a field are skipped.
float MaskReal(const String& S) { return IdentFloat(MaskField(S)); }
int32_t MaskInt(const String& S, int32_t Default) { return IdentInt(MaskField(S), Default); }

// The simplex noise of the plasma: the shuffled permutation of a seed.
class TSimplex {
public:
  // Shuffles 0 to 255 from the top down, swapping each entry with a random one at or below it.
  // Seed 0 makes the first random number 49297 / 233280 = 0.211, so entry 255 swaps with entry 54.
  // The same seed gives the same table and so the same picture.
  explicit TSimplex(int64_t Seed) : FSeed(Seed) {
    std::array<int32_t, 256> P;
    for (int32_t I = 0; I < 256; ++I) P[size_t(I)] = I;
    for (int32_t I = 255; I >= 1; --I) {
      const int32_t J = std::min(I, int32_t(std::floor(Random() * (I + 1))));
      std::swap(P[size_t(I)], P[size_t(J)]);
    }
    // The permutation is repeated so that Noise can add two table values without masking again:
    // its largest index is 255 + 1 + 255 = 511.
    for (int32_t I = 0; I < 768; ++I) FPerm[size_t(I)] = P[size_t(I & 255)];
  }

  // Skews the point onto a grid of squares, each split into two triangles, and sums the
  // contributions of the three corners of the triangle that holds the point.
  double Noise(double XIn, double YIn) const {
    static const int32_t Grad[12][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0},
                                        {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0, 1}, {0, -1}};
    // Both constants are rounded to float before use; taking them in full double precision would
    // slightly change the noise values.
    const double F2 = double(float(0.5 * (std::sqrt(3.0) - 1.0)));
    const double G2 = double(float((3.0 - std::sqrt(3.0)) / 6.0));
    const double S = (XIn + YIn) * F2;
    const double I = std::floor(XIn + S), J = std::floor(YIn + S);
    const double T = (I + J) * G2;
    const double X0 = XIn - (I - T), Y0 = YIn - (J - T);
    // The middle corner depends on which triangle of the cell holds the point: one step in X when
    // X0 is larger, otherwise one step in Y.
    const int32_t I1 = X0 > Y0 ? 1 : 0, J1 = X0 > Y0 ? 0 : 1;
    const double X1 = X0 - I1 + G2, Y1 = Y0 - J1 + G2;
    const double X2 = X0 - 1.0 + 2.0 * G2, Y2 = Y0 - 1.0 + 2.0 * G2;
    const int32_t II = int32_t(int64_t(I) & 255), JJ = int32_t(int64_t(J) & 255);
    const int32_t G0 = FPerm[size_t(II + FPerm[size_t(JJ)])] % 12;
    const int32_t G1 = FPerm[size_t(II + I1 + FPerm[size_t(JJ + J1)])] % 12;
    const int32_t Gr2 = FPerm[size_t(II + 1 + FPerm[size_t(JJ + 1)])] % 12;
    auto Corner = [&](int32_t G, double X, double Y) {
      // A corner has no influence beyond a squared distance of 0.5. The fourth power below lets it
      // fade out smoothly, so no seams show between triangles.
      double C = 0.5 - X * X - Y * Y;
      if (C < 0) return 0.0;
      C *= C;
      return C * C * (Grad[G][0] * X + Grad[G][1] * Y);
    };
    return 70.0 * (Corner(G0, X0, Y0) + Corner(G1, X1, Y1) + Corner(Gr2, X2, Y2));
  }

private:
  // Changes only while the constructor shuffles; afterwards Noise reads FPerm alone.
  int64_t FSeed;
  std::array<int32_t, 768> FPerm{};

  double Random() {
    // The modulus keeps a seed that is not negative in 0 to 233279, so the result is at least 0
    // and below 1.
    FSeed = (FSeed * 9301 + 49297) % 233280;
    return double(FSeed) / 233280.0;
  }
};

}  // namespace

bool IsNormalMask(TMaskType T) { return T == mt_NormalLense || T == mt_Wave || T == mt_CircleWaves; }
bool IsWaveMask(TMaskType T) { return T == mt_Wave || T == mt_CircleWaves || T == mt_PlasmaWaves; }

String MaskType2Name(TMaskType T) {
  switch (T) {
    case mt_Rect: return u"Rect";
    case mt_Circle: return u"Circle";
    case mt_NormalLense: return u"Lens";
    case mt_Wave: return u"Wave";
    case mt_CircleWaves: return u"CircleWaves";
    case mt_PlasmaWaves: return u"PlasmaWaves";
  }
  return u"Unknown";
}

// The order of the fields must match the case numbers in StringToMaskParams, or a mask would not
// be read back as it was written.
String MaskParamsToString(const TMaskParams& P) {
  auto F = [](float V) { return FloatToStr(double(V), 16); };
  return u"PresetedMask:" + IntToStr(P.Size.cx) + u":" + IntToStr(P.Size.cy) + u":" + IntToStr(int32_t(P.MaskType)) +
         u":" + F(P.Value1) + u":" + F(P.Value2) + u":" + F(P.Value3) + u":" + F(P.Angle) + u":" +
         (P.Flag ? u"1" : u"0") + u":" + IntToStr(P.Direction);
}

void StringToMaskParams(const String& Text, TMaskParams& P) {
  const std::vector<String> Fields = SplitIdentFields(Text, MaskPrefixLength, 0);
  // Fields after the ninth are ignored.
  for (size_t I = 0; I < Fields.size() && I < 9; ++I) {
    const String& V = Fields[I];
    switch (I) {
      case 0: P.Size.cx = MaskInt(V, 512); break;
      case 1: P.Size.cy = MaskInt(V, 512); break;
      case 2: {
        const int32_t K = MaskInt(V, 0);
        // Numbers outside 1 to 5 become a rectangle, so a 7 in the text cannot put a value outside
        // the enumeration into MaskType.
        P.MaskType = K >= 1 && K <= 5 ? TMaskType(K) : mt_Rect;
        break;
      }
      case 3: P.Value1 = MaskReal(V); break;
      case 4: P.Value2 = MaskReal(V); break;
      case 5: P.Value3 = MaskReal(V); break;
      case 6: P.Angle = MaskReal(V); break;
      // Only the exact text "1" sets the flag; other text clears it.
      case 7: P.Flag = V == u"1"; break;
      case 8: P.Direction = MaskInt(V, 0); break;
      default: break;
    }
  }
}

void InstallPresetMaskNames() {
  PRESETMASKTYPEREADER = [](const String& MaskText, int32_t& Type, String& TypeName) {
    // Starts from the default parameters, so a text without a type field is reported as a
    // rectangle.
    TMaskParams P;
    StringToMaskParams(MaskText, P);
    Type = int32_t(P.MaskType);
    TypeName = MaskType2Name(P.MaskType);
    return true;
  };
}

// Compares only the values that the type's Fill method reads. Two circles that differ just in
// Value2 are therefore equal here, although MaskParamsToString gives them different texts.
bool IsEqualMaskParams(const TMaskParams& A, const TMaskParams& B) {
  if (A.MaskType != B.MaskType || A.Size.cx != B.Size.cx || A.Size.cy != B.Size.cy) return false;
  const TMaskType T = A.MaskType;
  if (T != mt_Wave && T != mt_CircleWaves && A.Value1 != B.Value1) return false;
  if (T != mt_Circle && T != mt_NormalLense && A.Value2 != B.Value2) return false;
  if (IsWaveMask(T) && A.Value3 != B.Value3) return false;
  if (T == mt_Wave && (A.Angle != B.Angle || A.Flag != B.Flag || A.Direction != B.Direction)) return false;
  return true;
}

// The soft band lies inside the edge, from L - F to L, and follows two joined parabolas. With D =
// 90, L = 100 and F = 40, T is 0.75, E is 1 - 2 * 0.0625 = 0.875 and the grey is 255 - 223 = 32.
uint8_t MaskColor(double D, double L, double F) {
  if (!(F > 0)) return D <= L ? 255 : 0;
  if (D < L - F) return 255;
  if (D > L) return 0;
  const double T = (D - L + F) / F;
  const double E = T < 0.5 ? 2 * T * T : 1 - 2 * (1 - T) * (1 - T);
  return Grey(255 - int32_t(std::nearbyint(255 * E)));
}

// ---- TMaskGenerator ---------------------------------------------------------------------------

bool TMaskGenerator::RowDone() {
  // Stays false when no hook is set, so such a run cannot be cancelled.
  bool Cancel = false;
  if (OnProgress) OnProgress(this, Cancel);
  return !Cancel;
}

TImage* TMaskGenerator::CreateMask(const TMaskParams& P) {
  const int32_t W = P.Size.cx, H = P.Size.cy;
  // The product is taken in 64 bits, and the check comes before the allocation, so that a huge
  // size from a text costs no memory.
  if (W < 1 || H < 1 || W > MASKMAXSIDE || H > MASKMAXSIDE || int64_t(W) * H > MASKMAXPIXELS) return nullptr;
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF_BGR8));
  if (!B) return nullptr;
  bool Done = true;
  switch (P.MaskType) {
    case mt_Rect: Done = FillRect(B.Get(), P); break;
    case mt_Circle: Done = FillCircle(B.Get(), P); break;
    case mt_NormalLense: Done = FillLens(B.Get(), P); break;
    case mt_Wave: Done = FillWave(B.Get(), P); break;
    case mt_CircleWaves: Done = FillCircleWaves(B.Get(), P); break;
    case mt_PlasmaWaves: Done = FillPlasma(B.Get(), P); break;
    default: B->FillRect({0, 0, W, H}, TFColorA{0, 0, 0, 255}); break;
  }
  if (!Done) return nullptr;
  // The bitmap's reference is detached here and goes to the image; on the earlier returns B still
  // holds it and releases it.
  return ALLOCIMAGEFROMBITMAP(B.Detach(), true, MaskParamsToString(P));
}

// Splits the picture into three by three bands with corners of radius R. The corners use the
// distance to their arc centre, the sides the distance to the middle line, and the centre is
// white. For 200 x 100 with Value2 = 50 and Value1 = 40, M is 50, R is 25 and the soft band is 25
// * 0.4 + 1 = 11 wide.
bool TMaskGenerator::FillRect(TSysBitmap* B, const TMaskParams& P) {
  const int32_t W = B->Width, H = B->Height;
  const double CX = (W - 1) / 2.0, CY = (H - 1) / 2.0;
  const int32_t M = std::min(H / 2, W / 2);
  const double RV = std::trunc(M * double(P.Value2) / 100);
  // Limiting R to half the shorter side keeps opposite bands from overlapping. With R = 0 there
  // are no outer bands and the whole picture is white.
  const int32_t R = int32_t(std::clamp(RV, 0.0, double(M)));
  const double F = R * double(P.Value1) / 100 + 1;
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColor* Row = B->Pixels24(Y);
    const int32_t VBand = Y < R ? 0 : Y >= H - R ? 2 : 1;
    for (int32_t X = 0; X < W; ++X) {
      const int32_t HBand = X < R ? 0 : X >= W - R ? 2 : 1;
      uint8_t G = 255;
      if (VBand != 1 && HBand != 1) {
        const double KX = HBand == 0 ? R : W - R - 1, KY = VBand == 0 ? R : H - R - 1;
        G = MaskColor(std::hypot(X - KX, Y - KY), R, F);
      } else if (VBand != 1) {
        G = MaskColor(std::abs(Y - CY), CY, F);
      } else if (HBand != 1) {
        G = MaskColor(std::abs(X - CX), CX, F);
      }
      Row[X] = GreyPixel(G);
    }
    if (!RowDone()) return false;
  }
  return true;
}

bool TMaskGenerator::FillCircle(TSysBitmap* B, const TMaskParams& P) {
  const int32_t W = B->Width, H = B->Height;
  const double CX = (W - 1) / 2.0, CY = (H - 1) / 2.0;
  const double F = std::min(H / 2, W / 2) * double(P.Value1) / 100;
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColor* Row = B->Pixels24(Y);
    // Stretches the row distance to the width, so that a circle test against CX draws an ellipse.
    // At 200 x 100 row 0 is 49.5 rows from the centre and counts as 99, just inside CX = 99.5.
    const double DY = (Y - CY) * W / H;
    for (int32_t X = 0; X < W; ++X) Row[X] = GreyPixel(MaskColor(std::sqrt(DY * DY + (X - CX) * (X - CX)), CX, F));
    if (!RowDone()) return false;
  }
  return true;
}

bool TMaskGenerator::FillLens(TSysBitmap* B, const TMaskParams& P) {
  const int32_t W = B->Width, H = B->Height;
  // A larger strength shortens the Z part and so tilts the normals more: 200 gives K = 0.5. A
  // strength that rounds to 0 or less counts as 100.
  const double K = std::nearbyint(double(P.Value1)) > 0 ? 100.0 / P.Value1 : 1.0;
  const double CX = W / 2.0, CY = H / 2.0;
  const double R = std::min(CX, CY) - 2, R2 = R * R;
  // The sphere reaches towards the picture's corners, so it is wider than the lens circle and the
  // normals are not yet horizontal at the rim. In a square picture with K = 1 they lean by about
  // 45 degrees there.
  const double Q = (CX - 2) * (CX - 2) + (CY - 2) * (CY - 2);
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColor* Row = B->Pixels24(Y);
    for (int32_t X = 0; X < W; ++X) {
      const double DX = CX - X, DY = CY - Y, S = DX * DX + DY * DY;
      Row[X] = S < R2 ? NormalPixel(DX, DY, std::sqrt(std::max(0.0, Q - S)) * K) : Flat;
    }
    if (!RowDone()) return false;
  }
  // The binomial 3 x 3 average of every inner pixel, read from a copy.
  if (W < 3 || H < 3) return true;
  // Averaging in place would mix pixels that are already smoothed into their right and lower
  // neighbours.
  std::vector<TFColor> Copy(size_t(W) * size_t(H));
  for (int32_t Y = 0; Y < H; ++Y) std::copy(B->Pixels24(Y), B->Pixels24(Y) + W, Copy.begin() + ptrdiff_t(Y) * W);
  static const int32_t Wt[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  for (int32_t Y = 1; Y < H - 1; ++Y)
    for (int32_t X = 1; X < W - 1; ++X) {
      int32_t SB = 0, SG = 0, SR = 0;
      for (int32_t J = -1; J <= 1; ++J)
        for (int32_t I = -1; I <= 1; ++I) {
          const TFColor& C = Copy[size_t(Y + J) * size_t(W) + size_t(X + I)];
          const int32_t Wi = Wt[J + 1][I + 1];
          SB += Wi * C.B, SG += Wi * C.G, SR += Wi * C.R;
        }
      // The nine weights add up to 16. The outermost rows and columns keep their unsmoothed
      // values, as they lack neighbours.
      B->Pixels24(Y)[X] = {uint8_t(SB / 16), uint8_t(SG / 16), uint8_t(SR / 16)};
    }
  return true;
}

bool TMaskGenerator::FillWave(TSysBitmap* B, const TMaskParams& P) {
  const int32_t W = B->Width, H = B->Height;
  const double Theta = 2 * MaskPi * P.Angle / 360;
  const int32_t D = P.Direction >= 0 && P.Direction <= 3 ? P.Direction : 0;
  const double Phi = D * MaskPi / 2;
  // Value2 counts the waves across the side they travel along: the height for directions 1 and 3,
  // otherwise the width.
  const double K = 2 * MaskPi * P.Value2 / (D == 1 || D == 3 ? H : W);
  // The offset of 25 percent is a quarter turn, so at Value3 = 0 the cosine starts at its zero
  // crossing.
  const double Ph = 2 * MaskPi * (double(P.Value3) + 25) * 0.01;
  // Subtracting the cosine of the start phase makes the slope at pixel (0, 0) exactly zero,
  // whatever the phase.
  const double C0 = P.Flag ? std::cos(Ph) : 0;
  const double CP = std::cos(Phi), SP = std::sin(Phi), CT = std::cos(Theta), ST = std::sin(Theta);
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColor* Row = B->Pixels24(Y);
    for (int32_t X = 0; X < W; ++X) {
      const double A = (X * CP + Y * SP) * K + Ph;
      const double S = (std::cos(A) - C0) * 0.5;
      // Theta turns only the direction in which the normals lean; the direction of travel comes
      // from Phi.
      Row[X] = NormalPixel(S * CT, S * ST, 1);
    }
    if (!RowDone()) return false;
  }
  return true;
}

bool TMaskGenerator::FillCircleWaves(TSysBitmap* B, const TMaskParams& P) {
  const int32_t W = B->Width, H = B->Height;
  const double M = std::min(H / 2, W / 2);
  const double K = M > 0 ? 2 * MaskPi * P.Value2 / M : 0;
  const double Ph = 2 * MaskPi * (double(P.Value3) + 25) * 0.01;
  const double CX = W / 2.0, CY = H / 2.0;
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColor* Row = B->Pixels24(Y);
    for (int32_t X = 0; X < W; ++X) {
      const double DX = CX - X, DY = CY - Y, D = std::sqrt(DX * DX + DY * DY);
      // The centre must be caught before the divisions by D below. When a side is 1 pixel, M is 0
      // and this test takes every pixel, so D / M is not reached either.
      if (D > M || D == 0) {
        Row[X] = Flat;
        continue;
      }
      const double Q = D / M;
      // The amplitude fades with the fourth power of the radius: 0.9375 of it is left halfway out
      // and nothing at the rim, where the rings meet the flat surround without a step.
      const double S = -(1 - Q * Q * Q * Q) * std::cos(D * K + Ph);
      Row[X] = NormalPixel(S * DX / D, S * DY / D, 1);
    }
    if (!RowDone()) return false;
  }
  return true;
}

bool TMaskGenerator::FillPlasma(TSysBitmap* B, const TMaskParams& P) {
  const int32_t W = B->Width, H = B->Height;
  // The seed is taken into the generator's range, so that a negative one
  // cannot make the shuffle leave the table.
  const double SeedV = std::nearbyint(double(P.Value3) * 100);
  // A seed value of -1 becomes 233279. The clamp comes first because a huge value could not be
  // converted to an integer.
  const int64_t Seed = int64_t(std::fmod(std::fmod(std::clamp(SeedV, -1e15, 1e15), 233280.0) + 233280.0, 233280.0));
  const double Scale = std::max(1.0, double(P.Value2) * 4);
  // The exponent sets the contrast: Value1 = 0 gives 0.5, which brightens the middle tones, 20
  // gives 1, which leaves them alone, and 100 or more gives 3, which darkens them.
  const double G = std::clamp(double(P.Value1) / 40 + 0.5, 0.5, 3.0);
  const TSimplex N(Seed);
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColor* Row = B->Pixels24(Y);
    for (int32_t X = 0; X < W; ++X) {
      const double V = std::clamp(std::pow((N.Noise(X / Scale, Y / Scale) + 1) * 0.5, G), 0.0, 1.0);
      Row[X] = GreyPixel(uint8_t(std::nearbyint(255 * V)));
    }
    if (!RowDone()) return false;
  }
  return true;
}
