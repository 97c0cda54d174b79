/*
 * Repairs, rebuilds and tests alpha channels row by row, and mixes byte runs. The Need and Is
 * tests tell a caller whether a repair applies, and the IsGray found by NeedCorrectBGRA8Mask is
 * meant to go into CorrectBGRA8Mask. Both ways of recovering alpha from a black and a white
 * composite share RecoverAlpha and differ in the step they pass for each pixel. Where progress is
 * reported, a stop leaves the rows done so far changed, and the repairs still return true.
 */
#include "graphics/ops/AlphaUtils.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/core/SysPixelFormat.h"
#include "graphics/ops/OpsCommon.h"

namespace {
bool CutRect(TSysBitmap* Bmp, const TRect& R, TRect& C) { return IntersectRect(C, R, Rect(0, 0, Bmp->Width, Bmp->Height)); }

// Channels up to 2 apart still count as grey, which allows for small rounding differences.
inline bool IsGreyPixel(int32_t B, int32_t G, int32_t R) {
  return std::abs(R - G) < 3 && std::abs(R - B) < 3 && std::abs(G - B) < 3;
}

// Alpha from the largest channel (at least 1); white for a grey mask, else
// each colour scaled up by 255 / alpha.
inline TFColorA MaskPixel(uint8_t B, uint8_t G, uint8_t R, bool Grey) {
  // For blue 50, green 100, red 200 the alpha is 200 and the colours become 63, 127, 255. The
  // minimum of 1 keeps a black pixel from dividing by 0.
  int32_t A = std::max({B, G, R});
  if (A < 2) A = 1;
  if (Grey) return {255, 255, 255, uint8_t(A)};
  return {uint8_t(B * 255 / A), uint8_t(G * 255 / A), uint8_t(R * 255 / A), uint8_t(A)};
}
}  // namespace


// ---- Fill and tests ---------------------------------------------------------------

bool Bmp32_FillAlpha(TSysBitmap* Bmp, const TRect& R, uint8_t Alpha) {
  if (!HasPixelSize(Bmp, 4)) return false;
  TRect C;
  // A rectangle wholly outside the bitmap is a success with nothing to do.
  if (!CutRect(Bmp, R, C)) return true;
  TProgressSteps P(Bmp, RectHeight(C));
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) {
    if (!P.Next()) return true;
    TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = C.Left; X < C.Right; ++X) Row[X].A = Alpha;
  }
  return true;
}

// Looks for a single non-zero alpha before writing anything; one is enough to leave the whole area
// as it is. A stop during the search also returns true with no pixel changed.
bool Bmp32_CorrectAlphaRect(TSysBitmap* Bmp, const TRect& R) {
  if (!HasPixelSize(Bmp, 4)) return false;
  TRect C;
  if (!CutRect(Bmp, R, C)) return true;
  TProgressSteps P(Bmp, RectHeight(C));
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) {
    if (!P.Next()) return true;
    const TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = C.Left; X < C.Right; ++X)
      if (Row[X].A) return true;
  }
  return Bmp32_FillAlpha(Bmp, C, 255);
}

bool Bmp32_CorrectAlpha(TSysBitmap* Bmp) {
  if (!HasPixelSize(Bmp, 4)) return false;
  return Bmp32_CorrectAlphaRect(Bmp, Rect(0, 0, Bmp->Width, Bmp->Height));
}

bool IsOpaqueBitmap(TSysBitmap* Bmp) {
  if (!Bmp || !Bmp->PixelFormat) return false;
  if (!Bmp->PixelFormat->HasAlpha) return true;
  if (Bmp->PixelSize() == 4) {
    for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
      const TFColorA* Row = Bmp->Pixels32(Y);
      for (int32_t X = 0; X < Bmp->Width; ++X)
        if (Row[X].A != 255) return false;
    }
    return true;
  }
  // Other layouts: read each row as straight 32-bit pixels.
  if (Bmp->PixelSize() > 8) return false;
  // Each row is converted into one reused buffer, so the bitmap itself is not changed.
  TConvertOperator* C = GetConvertOperator(PF_BGRA8, Bmp->PixelFormat);
  std::vector<TFColorA> Row(size_t(Bmp->Width));
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    C->CopyPixels(reinterpret_cast<uint8_t*>(Row.data()), Bmp->Pixels8(Y), Bmp->Width);
    for (const TFColorA& P : Row)
      if (P.A != 255) return false;
  }
  return true;
}

bool RestoreAlphaChannelByRGB(TSysBitmap* Bmp) {
  if (!HasPixelSize(Bmp, 4)) return false;
  TProgressSteps P(Bmp, Bmp->Height);
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    if (!P.Next()) return true;
    TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = 0; X < Bmp->Width; ++X) {
      TFColorA& C = Row[X];
      // Alpha is taken before the colours are lightened, as it depends on their old values.
      C.A = std::max({C.B, C.G, C.R});
      const int64_t D1 = std::abs(C.B - C.G), D2 = std::abs(C.R - C.G), D3 = std::abs(C.B - C.R);
      if (D1 + D2 == 0) {
        C.B = C.G = C.R = 255;
        continue;
      }
      // K is largest when the channels lie close together, and 16581375 is 255 cubed. For blue
      // 200, green 200, red 100 the differences are 0, 100, 100, so each channel moves about 37%
      // of its way to 255, giving 220, 220, 157. The products can pass 32 bits, hence int64_t.
      const int64_t K = (255 - D1) * (255 - D2) * (255 - D3);
      C.B = uint8_t(C.B + ((255 - C.B) * K) / 16581375);
      C.G = uint8_t(C.G + ((255 - C.G) * K) / 16581375);
      C.R = uint8_t(C.R + ((255 - C.R) * K) / 16581375);
    }
  }
  P.Done();
  return true;
}

bool BGR8Mask_To_BGRA8Mask(TSysBitmap* Src, TSysBitmap* Dst) {
  if (!HasPixelSize(Src, 3) || !HasPixelSize(Dst, 4) || Src->GetSize() != Dst->GetSize()) return false;
  // The grey test and the conversion each take half of the progress range. The test ends at the
  // first coloured pixel, so the second pass may start below one half; the last report still gives
  // 1.
  const float Step = Dst->Height ? 0.5f / float(Dst->Height) : 0;
  float Progress = 0;
  bool Grey = true;
  for (int32_t Y = 0; Y < Src->Height && Grey; ++Y, Progress += Step) {
    if (!Src->DoProgress(Progress)) return true;
    const TFColor* Row = Src->Pixels24(Y);
    for (int32_t X = 0; X < Src->Width && Grey; ++X) Grey = IsGreyPixel(Row[X].B, Row[X].G, Row[X].R);
  }
  // Conversion waits for the full grey test, because Grey decides the colour of every pixel in the
  // mask.
  for (int32_t Y = 0; Y < Src->Height; ++Y, Progress += Step) {
    if (!Src->DoProgress(Progress)) return true;
    const TFColor* S = Src->Pixels24(Y);
    TFColorA* D = Dst->Pixels32(Y);
    for (int32_t X = 0; X < Src->Width; ++X) D[X] = MaskPixel(S[X].B, S[X].G, S[X].R, Grey);
  }
  Src->DoProgress(1.0f);
  return true;
}

// A mixture of 0 and 255 clears both flags and gives false at the end. IsGray covers the whole
// bitmap only when the result is true, since a partial alpha or a stop ends the scan early.
bool NeedCorrectBGRA8Mask(TSysBitmap* Bmp, bool& IsGray) {
  IsGray = true;
  if (!HasPixelSize(Bmp, 4)) return false;
  bool AllZero = true, AllOpaque = true;
  TProgressSteps P(Bmp, Bmp->Height);
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    if (!P.Next()) return false;
    const TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = 0; X < Bmp->Width; ++X) {
      const TFColorA& C = Row[X];
      if (C.A != 0 && C.A != 255) return false;
      AllZero = AllZero && C.A == 0;
      AllOpaque = AllOpaque && C.A == 255;
      if (IsGray) IsGray = IsGreyPixel(C.B, C.G, C.R);
    }
  }
  return AllZero || AllOpaque;
}

// The old alpha is ignored and overwritten, so this suits only bitmaps whose alpha carries no
// information.
bool CorrectBGRA8Mask(TSysBitmap* Bmp, bool IsGray) {
  if (!HasPixelSize(Bmp, 4)) return false;
  TProgressSteps P(Bmp, Bmp->Height);
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    if (!P.Next()) return true;
    TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = 0; X < Bmp->Width; ++X) Row[X] = MaskPixel(Row[X].B, Row[X].G, Row[X].R, IsGray);
  }
  P.Done();
  return true;
}

bool NeedEmulateIgnoreColorMaskBug(TSysBitmap* Bmp) {
  if (!HasPixelSize(Bmp, 4)) return false;
  bool Have = false;
  TFColorA First;
  TProgressSteps P(Bmp, Bmp->Height);
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    if (!P.Next()) return false;
    const TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = 0; X < Bmp->Width; ++X) {
      // Invisible pixels may have any colour without affecting the answer.
      if (Row[X].A == 0) continue;
      if (!Have) {
        First = Row[X];
        Have = true;
      } else if (!IsEqualColors(First, Row[X])) {
        return false;
      }
    }
  }
  return true;
}

bool EmulateIgnoreColorMaskBug(TSysBitmap* Bmp) {
  if (!HasPixelSize(Bmp, 4)) return false;
  TProgressSteps P(Bmp, Bmp->Height);
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    if (!P.Next()) return true;
    TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = 0; X < Bmp->Width; ++X) Row[X].B = Row[X].G = Row[X].R = 255;
  }
  P.Done();
  return true;
}

// ---- Alpha recovery --------------------------------------------------------------------

namespace {
template <class F>
bool RecoverAlpha(TSysBitmap* Dst, TSysBitmap* Src, int32_t W, int32_t H, F Pixel) {
  // The block must fit inside both bitmaps; this is settled before the first pixel is written.
  if (!HasPixelSize(Dst, 4) || !HasPixelSize(Src, 3) || W < 0 || H < 0 || W > Dst->Width || H > Dst->Height ||
      W > Src->Width || H > Src->Height)
    return false;
  for (int32_t Y = 0; Y < H; ++Y) {
    TFColorA* D = Dst->Pixels32(Y);
    const TFColor* S = Src->Pixels24(Y);
    for (int32_t X = 0; X < W; ++X) {
      // Over black a channel is c * a, over white it is that plus 255 - a, so black + 255 - white
      // gives the alpha. Black 64 and white 191 give 128. The largest of the three is used, so A
      // is never below a colour in D; it can exceed 255 when black is brighter than white, and the
      // callbacks treat that as opaque.
      const int32_t A = std::max({D[X].B + 255 - S[X].B, D[X].G + 255 - S[X].G, D[X].R + 255 - S[X].R});
      Pixel(D[X], A);
    }
  }
  return true;
}

inline void Straighten(TFColorA& C, int32_t A) {
  // Uses the table instead of a division: colour 64 at alpha 128 has K = 510 and becomes 127. The
  // result fits a byte as long as the colour is not above A, which holds for premultiplied pixels.
  const int32_t K = DivTable[size_t(A)];
  C.B = uint8_t((C.B * K) / 256);
  C.G = uint8_t((C.G * K) / 256);
  C.R = uint8_t((C.R * K) / 256);
}
}  // namespace

bool RestoreAlpha(TSysBitmap* Dst, TSysBitmap* Src, int32_t W, int32_t H, const TFColorA& Transparent) {
  return RecoverAlpha(Dst, Src, W, H, [&Transparent](TFColorA& C, int32_t A) {
    if (A >= 255) {
      C.A = 255;
    } else if (A >= 1) {
      // The colours in Dst are premultiplied already, being composited over black, so dividing by
      // the alpha makes them straight.
      Straighten(C, A);
      C.A = uint8_t(A);
    } else {
      C = Transparent;
    }
  });
}

bool RestoreAlpha(TSysBitmap* Dst, TSysBitmap* Src, const TFColorA& Transparent) {
  // Dst's size is read while the arguments are built, ahead of the checks in RecoverAlpha, so a
  // null Dst has to be caught here.
  return Dst && RestoreAlpha(Dst, Src, Dst->Width, Dst->Height, Transparent);
}

bool RestoreAlphaPremul(TSysBitmap* Dst, TSysBitmap* Src, int32_t W, int32_t H) {
  return RecoverAlpha(Dst, Src, W, H, [](TFColorA& C, int32_t A) {
    if (A >= 255)
      C.A = 255;
    else if (A >= 1)
      C.A = uint8_t(A);
    else
      C = CLA_TRANSPARENT;
  });
}

bool RestoreAlphaPremul(TSysBitmap* Dst, TSysBitmap* Src) {
  return Dst && RestoreAlphaPremul(Dst, Src, Dst->Width, Dst->Height);
}

bool RestorePremulAlpha(TSysBitmap* Bmp, const TFColorA& Transparent) {
  if (!HasPixelSize(Bmp, 4)) return false;
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = 0; X < Bmp->Width; ++X) {
      if (Row[X].A == 0)
        Row[X] = Transparent;
      else if (Row[X].A < 255)
        Straighten(Row[X], Row[X].A);
    }
  }
  return true;
}

bool IsAlphaEnabled(TSysBitmap* Bmp, bool& AllZero) {
  AllZero = true;
  if (!HasPixelSize(Bmp, 4)) return false;
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    const TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = 0; X < Bmp->Width; ++X) {
      // Value() takes all four bytes together. A pixel with colour but no alpha clears AllZero and
      // the search goes on, so false with AllZero false means colours without any alpha.
      if (Row[X].Value() == 0) continue;
      AllZero = false;
      if (Row[X].A) return true;
    }
  }
  return false;
}

bool IsPremulCorrected(TSysBitmap* Bmp, const TFColorA& Transparent) {
  bool AllZero;
  const bool R = IsAlphaEnabled(Bmp, AllZero);
  // The pixel size is tested again because IsAlphaEnabled also leaves AllZero true for a bitmap it
  // refuses, which would otherwise lead to the fill.
  if (!HasPixelSize(Bmp, 4) || (!R && !AllZero)) return false;
  if (AllZero)
    Bmp->FillRect(Rect(0, 0, Bmp->Width, Bmp->Height), Transparent);
  else
    RestorePremulAlpha(Bmp, Transparent);
  return true;
}

// ---- Byte mixing ----------------------------------------------------------------------------

void MixBytesAlphaDefault(uint8_t* Dst, const uint8_t* A, const uint8_t* B, int32_t Count, int32_t Alpha) {
  const int64_t K = Alpha;
  int32_t I = 0;
  // Bytes 0 and 2 of each word are mixed in one product and bytes 1 and 3, shifted down, in
  // another. The 64-bit type holds negative differences and products past 32 bits. For bytes 200
  // and 100 with Alpha 64, the formula gives 100 + 64 * 100 / 256 = 125. Both words are loaded
  // before the store, so Dst may be the same buffer as A or B.
  for (; I + 4 <= Count; I += 4) {
    uint32_t WA, WB;
    std::memcpy(&WA, A + I, 4);
    std::memcpy(&WB, B + I, 4);
    const int64_t Lo = WB & 0x00FF00FFu;
    const int64_t LoLanes = ((K * (int64_t(WA & 0x00FF00FFu) - Lo)) / 256 + Lo) & 0x00FF00FF;
    const int64_t Hi = (WB & 0xFF00FF00u) >> 8;
    const int64_t HiLanes = ((((K * (int64_t((WA & 0xFF00FF00u) >> 8) - Hi)) / 256 + Hi) & 0x00FF00FF) << 8);
    const uint32_t W = uint32_t(HiLanes | LoLanes);
    std::memcpy(Dst + I, &W, 4);
  }
  // The last one to three bytes, when Count is not a multiple of 4, are mixed singly.
  for (; I < Count; ++I) Dst[I] = uint8_t(B[I] + (Alpha * (A[I] - B[I])) / 256);
}

TMixBytesAlphaProc MixBytesAlpha = &MixBytesAlphaDefault;
