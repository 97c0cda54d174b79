/*
 * Colour filters that change 4-byte pixels in place, and the parameter lists that describe them.
 * Each Init_ turns the settings in Src into coefficients, which Generate then applies through
 * ForEachPixel, so Init_ has to run first. The linear and levels filters treat each channel alone
 * and also repeat row 0 below the processed rows. Colourisation and HSL work on whole pixels and
 * report ft_Cube unless disabled.
 */
#include "slideshow/filters/ColorFilters.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "base/BasicTypes.h"
#include "base/Localization.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/SysBitmap.h"
#include "ini/IniFile.h"
#include "slideshow/filters/HSLInt.h"

namespace {

struct TParamDef {
  const char16_t* Key;
  const char16_t* Caption;  // default caption; the key when nil
  TFilterParamTyp Typ;
  double Min, Max, Def;
};

// A parameter list shared by all filters of a class: built on first use and
// again after the language changed (the translator's answer for an empty
// request differs from the one seen when it was built).
class TSharedParams {
public:
  const TFilterParamInfoArray& Get(std::initializer_list<TParamDef> Defs) {
    std::lock_guard<std::mutex> G(FLock);
    const String Stamp = Lang(String(), String(), String());
    // FBuilt is needed as well: a first stamp that is empty would equal the initial FStamp and
    // leave the list unbuilt.
    if (!FBuilt || Stamp != FStamp) {
      FList.clear();
      for (const TParamDef& D : Defs) {
        TFilterParamInfo I;
        I.Name = StringToByteString(D.Key);
        const String Cap = D.Caption ? D.Caption : D.Key;
        // The translation key is built from the default caption, not the parameter name: "Bright"
        // is looked up as the prefix plus "Brightness".
        I.Caption = Lang(DEFFILTERLNGSECTION, String(DEFFILTEROPTLNGPREFIX) + Cap, Cap);
        I.Typ = D.Typ;
        I.MinValue = D.Min;
        I.MaxValue = D.Max;
        I.DefValue = D.Def;
        FList.push_back(std::move(I));
      }
      FStamp = Stamp;
      FBuilt = true;
    }
    return FList;
  }

private:
  std::mutex FLock;
  TFilterParamInfoArray FList;
  String FStamp;
  bool FBuilt = false;
};

// Clamping comes last, so 250 with limits -100 and 100 gives 100, and a default outside the limits
// would be clamped too.
int32_t ReadInt(TIniList* Src, const char16_t* Key, int32_t Min, int32_t Max, int32_t Def) {
  return MinMax(TIniItem::ToInt(TIniList::FindIdent(Src, Key), Def), Min, Max);
}

// Only 4-byte pixels are worked on.
void ClipSize(const TSysBitmap* Bmp, int32_t& W, int32_t& H) {
  if (!Bmp || !Bmp->PixelFormat || Bmp->PixelSize() != 4) {
    // A zero size makes the callers' loops run no times, so other pixel formats stay untouched.
    W = H = 0;
    return;
  }
  if (W > Bmp->Width) W = Bmp->Width;
  if (H > Bmp->Height) H = Bmp->Height;
}

// Flat tables are read from row 0 only; the rows below repeat it.
void CopyRow0Down(const TSysBitmap* Bmp, int32_t H) {
  // Starting at the largest value makes ClipSize answer the bitmap's full size, while H is the
  // number of rows already processed.
  int32_t W = INT32_MAX, Rows = INT32_MAX;
  ClipSize(Bmp, W, Rows);
  // With H below 1 no row was processed, and the loop would start at row 0 or at a negative row.
  if (Rows < 1 || H < 1) return;
  for (int32_t Y = H; Y < Rows; ++Y) std::memcpy(Bmp->Pixels8(Y), Bmp->Pixels8(0), size_t(W) * 4);
}

template <class Fn>
void ForEachPixel(const TSysBitmap* Bmp, int32_t W, int32_t H, const Fn& F) {
  ClipSize(Bmp, W, H);
  for (int32_t Y = 0; Y < H; ++Y) {
    uint8_t* P = Bmp->Pixels8(Y);
    for (int32_t X = 0; X < W; ++X, P += 4) {
      F(P);
      // Set after the callback, so the result is opaque whatever F stores in the fourth byte.
      P[3] = 255;
    }
  }
}

uint8_t Limit255(int32_t V) { return uint8_t(V > 255 ? 255 : V < 0 ? 0 : V); }

}  // namespace

// ---- Linear family -----------------------------------------------------------

void TLinearGenerator::Generate(TSysBitmap* Bmp, int32_t W, int32_t H) {
  ForEachPixel(Bmp, W, H, [&](uint8_t* P) {
    for (int32_t C = 0; C < 3; ++C) {
      const float V = float(P[C]) * K[C] + D[C];
      // The limits are tested before the cast, which truncates: 101 * 1.5 = 151.5 is stored as
      // 151.
      P[C] = V >= 255.0f ? 255 : V <= 0.0f ? 0 : uint8_t(int32_t(V));
    }
  });
  CopyRow0Down(Bmp, H);
}

bool TLinearGenerator::Init_() {
  const float Kv = float(TIniItem::ToFloat(TIniList::FindIdent(Src, u"k"), 1.0));
  const float Dv = float(TIniItem::ToFloat(TIniList::FindIdent(Src, u"d"), 0.0));
  for (int32_t C = 0; C < 3; ++C) {
    K[C] = Kv;
    // "d" is a fraction of full scale: 0.5 adds 127.5 to a channel.
    D[C] = Dv * 255;
  }
  return true;
}

bool TInvertColor::Init_() {
  for (int32_t C = 0; C < 3; ++C) {
    K[C] = -1;
    D[C] = 255;
  }
  return true;
}

bool TBrightContrastGenerator::Init_() {
  const long double B = ReadInt(Src, u"Bright", -100, 100, 0) / 255.0L;
  const int32_t Contrast = ReadInt(Src, u"Contrast", -100, 100, 0);
  // The angle runs from 0 at contrast 100 to a right angle at -100. Contrast 0 gives 45 degrees,
  // whose cotangent is a slope of 1; contrast 50 gives about 2.41.
  const float A = float((100 - Contrast) * 3.14159265358979323846L * 0.0025L);
  long double Kx;
  if (std::fabs(A) > 0.001f) {
    Kx = 1.0L / std::tan(static_cast<long double>(A));
    // At contrast -100 rounding to float can push the angle just past the right angle, making the
    // cotangent slightly negative.
    if (Kx < 0) Kx = 0;
    if (Kx > 10000) Kx = 10000;
  } else {
    // Near contrast 100 the tangent approaches zero, so a fixed steep slope replaces the division.
    Kx = 10000;
  }
  for (int32_t C = 0; C < 3; ++C) {
    K[C] = float(Kx);
    // The second term keeps mid-grey in place: with slope 2.41 and no brightness the offset is
    // about -180, and 127.5 maps to itself. Brightness is scaled by the slope too.
    D[C] = float((B * Kx + (1 - Kx) * 0.5L) * 255);
  }
  return true;
}

const TFilterParamInfoArray& TBrightContrastGenerator::GetParamsInfo() {
  static TSharedParams Shared;
  return Shared.Get({{u"Bright", u"Brightness", fpt_Int, -100, 100, 0}, {u"Contrast", nullptr, fpt_Int, -100, 100, 0}});
}

// ---- Levels ------------------------------------------------------------------

bool TLevelsGenerator::Init_() {
  const int32_t Min = ReadInt(Src, u"Min", 0, 255, 0);
  const int32_t Med = ReadInt(Src, u"Med", -100, 100, 0);
  const int32_t Max = ReadInt(Src, u"Max", 0, 255, 255);
  InMin = uint8_t(Min);
  // Equal limits would divide by zero. Scale 1 makes a step instead: values up to Min become 0,
  // values above it 255.
  const double S = Max == Min ? 1.0 : 1.0 / (Max - Min);
  // Med 0 gives exponent 1, 50 gives 1/3 (brighter) and -50 gives 3 (darker); -100 would divide by
  // zero.
  double G = Med == -100 ? 10.0 : double(100 - Med) / double(100 + Med);
  // Med 100 yields exponent 0, which pow would turn into full brightness even for black; the lower
  // limit of 0.1 prevents that.
  G = double(float(MinMax(G, 0.1, 10.0)));
  for (int32_t C = 0; C < 3; ++C) {
    Scale[C] = S;
    Gamma[C] = G;
    OutRange[C][0] = 0;
    OutRange[C][1] = 255;
  }
  return true;
}

void TLevelsGenerator::Generate(TSysBitmap* Bmp, int32_t W, int32_t H) {
  ForEachPixel(Bmp, W, H, [&](uint8_t* P) {
    for (int32_t C = 0; C < 3; ++C) {
      const double Lo = OutRange[C][0], Hi = OutRange[C][1];
      const double T = MinMax(double(P[C] - InMin), 0.0, 255.0) * Scale[C];
      double V = Lo;
      // T is negative only when Max is below Min; such values keep Lo, as pow of a negative base
      // with a fractional exponent is not a number. Min 50, Max 150 and Med 0 take 100 to T = 0.5
      // and so to 127.
      if (T >= 0) V = MinMax(std::pow(T, Gamma[C]) * (Hi - Lo) + Lo, Lo, Hi);
      P[C] = uint8_t(int32_t(V));
    }
  });
  CopyRow0Down(Bmp, H);
}

const TFilterParamInfoArray& TLevelsGenerator::GetParamsInfo() {
  static TSharedParams Shared;
  return Shared.Get({{u"Min", nullptr, fpt_Int, 0, 255, 0},
                     {u"Med", nullptr, fpt_Int, -100, 100, 0},
                     {u"Max", nullptr, fpt_Int, 0, 255, 255}});
}

// ---- Colourisation -----------------------------------------------------------

bool TColorizationGenerator::Init_() {
  Amount = float(ReadInt(Src, u"Amount", 0, 100, 100) * 0.01);
  const TFColorA C = ByteStrToFColorA(TIniItem::GetData(TIniList::FindIdent(Src, u"Color")));
  // Stored in the order of the pixel bytes, blue first, so Generate can use one index for both.
  Color[0] = C.B;
  Color[1] = C.G;
  Color[2] = C.R;
  return true;
}

int32_t TColorizationGenerator::AmountFixed() const {
  // Full strength is 256 rather than 255, so that dividing by 256 in Blend reaches the target
  // exactly.
  return MinMax(int32_t(std::nearbyint(double(Amount) * 256)), 0, 256);
}

int32_t TColorizationGenerator::Blend(int32_t V, int32_t C, int32_t Lum, int32_t Amt) const {
  // Luminance 128 gives the colour itself. Brighter pixels can exceed 255, which Generate limits
  // after blending.
  const int32_t Target = C * Lum / 128;
  return V + (Target - V) * Amt / 256;
}

int32_t TColorMultiply::Blend(int32_t V, int32_t C, int32_t, int32_t Amt) const {
  const int32_t M = C * V / 256;
  // The difference is normally negative, and floor rounds it down where integer division would
  // round towards zero: -150 / 256 lowers V by 1 instead of leaving it.
  return V + int32_t(std::floor(double((M - V) * Amt) / 256));
}

int32_t TDoubleColorMultiply::Blend(int32_t V, int32_t C, int32_t, int32_t Amt) const {
  int32_t M = C * V / 128;
  // Capped before blending: V = 200 and C = 255 give 398, cut to 255, so half strength yields 227.
  if (M > 255) M = 255;
  return V + (M - V) * Amt / 256;
}

void TColorizationGenerator::Generate(TSysBitmap* Bmp, int32_t W, int32_t H) {
  const int32_t Amt = AmountFixed();
  ForEachPixel(Bmp, W, H, [&](uint8_t* P) {
    // The weights add up to 65536, so white gives exactly 255. Computed before the loop because
    // the loop overwrites the channels it reads.
    const int32_t Lum = (P[2] * 13933 + P[1] * 46871 + P[0] * 4732) >> 16;
    for (int32_t C = 0; C < 3; ++C) P[C] = Limit255(Blend(P[C], Color[C], Lum, Amt));
  });
}

TFilterType TColorizationGenerator::GetTypeInt() { return Disabled ? GetFilterType(Next) : ft_Cube; }

const TFilterParamInfoArray& TColorizationGenerator::GetParamsInfo() {
  static TSharedParams Shared;
  return Shared.Get({{u"Color", nullptr, fpt_Color, 0, 100, 0}, {u"Amount", nullptr, fpt_Int, 0, 100, 100}});
}

String TColorizationGenerator::GetCaption() {
  const String Preset = TIniItem::GetValue(TIniList::FindIdent(Src, u"Preset"));
  if (Preset.empty()) return Caption;
  return Caption + u": " + Lang(u"ColorCorrect", Preset, Preset);
}

int32_t TColorizationGenerator::SetParam(int32_t Index, const String& Value) {
  if (TObjectFilter::SetParam(Index, Value) < 1) return 0;
  // A changed parameter no longer matches the preset, so its name must leave the caption built by
  // GetCaption.
  DeleteIniKey(Src, u"Preset");
  return 2;
}

// ---- HSL ---------------------------------------------------------------------

bool THSLGenerator::Init_() {
  // A full circle is 256 steps: 90 degrees becomes 64.
  HueShift = int32_t(std::nearbyint(ReadInt(Src, u"Hue", -180, 180, 0) / 360.0 * 256));
  SatShift = int32_t(std::nearbyint(ReadInt(Src, u"Saturation", -100, 100, 0) * 2.56));
  LightShift = int32_t(std::nearbyint(ReadInt(Src, u"Lightness", -100, 100, 0) * 2.56));
  return true;
}

void THSLGenerator::Generate(TSysBitmap* Bmp, int32_t W, int32_t H) {
  // The sign stays outside pow, which has no real result for a negative base here. Saturation 50
  // gives F of about 0.35 and a factor M of about 2.07; -100 gives 0, and 0 gives 1.
  const long double F = SatShift >= 0 ? std::pow(SatShift / 256.0L, 1.5L) : -std::pow(-SatShift / 256.0L, 1.5L);
  const float M = float(std::pow(1 + F, 2.4L));
  ForEachPixel(Bmp, W, H, [&](uint8_t* P) { ShiftPixelHSL(P, HueShift, double(M), 0, LightShift); });
}

TFilterType THSLGenerator::GetTypeInt() { return Disabled ? GetFilterType(Next) : ft_Cube; }

const TFilterParamInfoArray& THSLGenerator::GetParamsInfo() {
  static TSharedParams Shared;
  // Init_ clamps to the same limits by itself, so a changed range has to be changed in both
  // places.
  return Shared.Get({{u"Hue", nullptr, fpt_Int, -180, 180, 0},
                     {u"Saturation", nullptr, fpt_Int, -100, 100, 0},
                     {u"Lightness", nullptr, fpt_Int, -100, 100, 0}});
}
