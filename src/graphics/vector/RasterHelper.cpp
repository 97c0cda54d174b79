#include "graphics/vector/RasterHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "graphics/core/Bitmap.h"
#include "graphics/geometry/SplineDrawHelper.h"
#include "graphics/vector/GlyphMaskCache.h"
#include "graphics/vector/LinearGradient.h"
#include "graphics/vector/Outline.h"
#include "graphics/vector/Rasterizer.h"

namespace {
constexpr float RasterCoordLimit = 67108864.0f;  // 2^26

float ClampRasterCoord(float C) {
  if (std::isnan(C)) return 0;
  if (C > RasterCoordLimit) return RasterCoordLimit;
  if (C < -RasterCoordLimit) return -RasterCoordLimit;
  return C;
}
TFloatPoint ClampRasterPoint(const TFloatPoint& P) { return {ClampRasterCoord(P.X), ClampRasterCoord(P.Y)}; }
}  // namespace

TRasterHelper::TRasterHelper() {
  Rasterizer = new TRasterizer();
  Outline = new TOutline();
  Outline->OnScanLine = [this](TOutline* Sender, int32_t Y, int32_t X1, int32_t X2, const uint16_t* Coverage) {
    DoScanLine(Sender, Y, X1, X2, Coverage);
  };
  ResetTransform();
}

void TRasterHelper::Dispose() {
  ReleaseOwnBitmap();
  TRefObject::Free(Outline);
  Outline = nullptr;
  TRefObject::Free(Rasterizer);
  Rasterizer = nullptr;
  TRefObject::Dispose();
}

void TRasterHelper::ReleaseOwnBitmap() {
  if (FOwnsBitmap) TRefObject::Free(Bitmap);
  FOwnsBitmap = false;
  Bitmap = nullptr;
}

void TRasterHelper::BeginPaint(int32_t W, int32_t H) { BeginPaintEx(W, H, Transparent(Color)); }

void TRasterHelper::BeginPaintEx(int32_t W, int32_t H, const TFColorA& Fill) {
  if (W < 1 || H < 1) return;
  ReleaseOwnBitmap();
  // Every pixel is filled at once: no zeroing first.
  Bitmap = new TDirectBitmap(W, H, PF_BGRA8, TDirectBitmap::TUnfilled{});
  Bitmap->FillRect(Rect(0, 0, W, H), Fill);
  FOwnsBitmap = true;
}

void TRasterHelper::BeginPaintTo(TDirectBitmap* ABitmap) {
  ReleaseOwnBitmap();
  if (ABitmap && ABitmap->PixelFormat && ABitmap->PixelFormat->BytesPerPixel == 4) Bitmap = ABitmap;
}

TDirectBitmap* TRasterHelper::EndPaint() {
  TDirectBitmap* B = Bitmap;
  Bitmap = nullptr;
  FOwnsBitmap = false;
  return B;
}

void TRasterHelper::ResetTransform() {
  FTransformKind = tk_None;
  FTransform = nullptr;
}

void TRasterHelper::SetMatrixTransform(const TMatrix& M) {
  TransformMatrix = M;
  FTransformKind = tk_Matrix;
}

void TRasterHelper::AddMatrixTransform(const TMatrix& M) {
  if (FTransformKind != tk_Matrix) SetMatrixTransform(UnitMatrix);
  TransformMatrix = MulMatrix(TransformMatrix, M);
}

void TRasterHelper::SetTransform(const TTransformFunc& F) {
  FTransform = F;
  FTransformKind = F ? tk_Func : tk_None;
}

TFloatPoint TRasterHelper::Prepare(const TFloatPoint& P) const {
  switch (FTransformKind) {
    case tk_Matrix:
      return ClampRasterPoint(MatrixPt(TransformMatrix, P.X, P.Y));
    case tk_Func:
      return ClampRasterPoint(FTransform(P));
    default:
      return ClampRasterPoint(P);
  }
}

void TRasterHelper::StrokeStart(const TFloatPoint& P) {
  FlushContour();
  FContourCount = 0;
  StrokePoint(P);
}

void TRasterHelper::StrokePoint(const TFloatPoint& P) {
  if (size_t(FContourCount) >= FContour.size()) FContour.resize(FContour.empty() ? 64 : FContour.size() * 2);
  FContour[size_t(FContourCount++)] = P;
}

void TRasterHelper::FlushContour() {
  const int32_t N = FContourCount;
  FContourCount = 0;
  if (N < 2 || !(LineWidth > 0.0001f)) return;
  const float H = LineWidth * 0.5f;
  for (int32_t Pass = 0; Pass < 2; ++Pass) {
    for (int32_t S = 0; S + 1 < N; ++S) {
      const TFloatPoint A = FContour[size_t(Pass == 0 ? S : N - 1 - S)];
      const TFloatPoint B = FContour[size_t(Pass == 0 ? S + 1 : N - 2 - S)];
      const TFlatVector Nv = NormalizeFlatVectorEx({B.Y - A.Y, A.X - B.X}, H);
      const TFloatPoint PA = ClampRasterPoint(FloatPointMove(A, Nv));
      const TFloatPoint PB = ClampRasterPoint(FloatPointMove(B, Nv));
      if (S == 0 && (Pass == 0 || StrokeMode == 1))
        Outline->StartPoint(PA);
      else
        Outline->AddPoint(PA);
      Outline->AddPoint(PB);
    }
  }
}

bool TRasterHelper::AddPath(const TPath& Path, bool EvenOdd) {
  if (!Bitmap) return false;
  Outline->Reset();
  const bool Stroking = StrokeMode > 0;
  if (Stroking && LineWidth < 0.0001f) return true;
  const int32_t W = ClipRect.Right < Bitmap->Width ? ClipRect.Right : Bitmap->Width;
  const int32_t H = ClipRect.Bottom < Bitmap->Height ? ClipRect.Bottom : Bitmap->Height;
  // Curve pieces beyond this box are passed as chords (see DrawClipped).
  const float Margin = 2.0f + (Stroking ? LineWidth : 0.0f);
  const TFloatRect Keep{-Margin, -Margin, float(W) + Margin, float(H) + Margin};
  if (!BuildOutline(Path, EvenOdd, Keep)) return false;
  if (W > 0 && H > 0) Rasterize(W, H);
  return true;
}

void TRasterHelper::Rasterize(int32_t W, int32_t H) {
  // A mask being captured keeps its runs whole.
  const bool Spans = WholeSpans && !FCapture;
  if (bool(Outline->OnSpan) != Spans) {
    if (Spans)
      Outline->OnSpan = [this](TOutline*, int32_t Y, int32_t X1, int32_t X2, uint32_t Coverage) {
        BlendSpan(Y, X1, X2, Coverage);
      };
    else
      Outline->OnSpan = nullptr;
  }
  Rasterizer->RasterizeOutline(Outline, W, H);
}

bool TRasterHelper::BuildOutline(const TPath& Path, bool EvenOdd, const TFloatRect& Keep) {
  Outline->Reset();
  const bool Stroking = StrokeMode > 0;
  T2DSplineDrawHelper Flat;
  Flat.InitDef(2.0f);
  if (Stroking) {
    FContourCount = 0;
    Outline->EvenOdd = false;
    Flat.AddPointProc = [this](const TFloatPoint& P) { StrokePoint(P); };
  } else {
    Outline->EvenOdd = EvenOdd;
    Flat.AddPointProc = [this](const TFloatPoint& P) { Outline->AddPoint(P); };
  }
  auto StartAction = [&](const TFloatPoint& P) {
    if (Stroking)
      StrokeStart(P);
    else
      Outline->StartPoint(P);
  };
  auto PointAction = [&](const TFloatPoint& P) {
    if (Stroking)
      StrokePoint(P);
    else
      Outline->AddPoint(P);
  };

  // A malformed path draws nothing of itself.
  auto Fail = [this]() {
    FContourCount = 0;
    Outline->Reset();
    return false;
  };
  TFloatPoint Cur{0, 0};
  bool MoveRequired = true;
  const int32_t Count = Path.Count < int32_t(Path.Items.size()) ? Path.Count : int32_t(Path.Items.size());
  for (int32_t I = 0; I < Count; ++I) {
    const TPathItem& It = Path.Items[size_t(I)];
    if (MoveRequired && It.Kind != pk_Move) return Fail();
    MoveRequired = false;
    TFloatPoint P = Cur;
    if (It.Kind != pk_Close) P = Prepare(It.Pt);
    switch (It.Kind) {
      case pk_Move:
        StartAction(P);
        break;
      case pk_Line:
        PointAction(P);
        break;
      case pk_Quad:
      case pk_Cubic: {
        // The one or two items after the first are the curve's remaining
        // points whatever their own kind.
        const int32_t Extra = It.Kind == pk_Quad ? 1 : 2;
        if (Count - I < Extra + 1) return Fail();
        Flat.Params.Count = Extra + 2;
        Flat.Params.Points[0] = Cur;
        Flat.Params.Points[1] = P;
        for (int32_t E = 0; E < Extra; ++E) Flat.Params.Points[2 + E] = Prepare(Path.Items[size_t(++I)].Pt);
        Flat.DrawClipped(Keep);
        P = Flat.Params.Points[Extra + 1];
        break;
      }
      case pk_Close:
        MoveRequired = true;
        break;
      default:
        break;
    }
    Cur = P;
  }
  if (Stroking) FlushContour();
  return true;
}

namespace {
// Glyph outlines drawn from masks: at most this many pixels either way, and
// coordinates below 2^22, where a float holds at least a bit below the half
// pixel.
constexpr float MaskMaxSide = 512.0f;
constexpr float MaskCoordLimit = 4194304.0f;  // 2^22

// Along one axis, from the glyph's transformed extent Lo..Hi and its
// offset: the fraction of the offset and the exponent shared by every
// coordinate, or the whole offset where the coordinates spread over two
// ranges (or reach 0 or below).
void PlaceOnAxis(float Lo, float Hi, float Offset, float Whole, float& Place, int32_t& Range) {
  int32_t ELo = 0, EHi = 0;
  if (Lo >= 1.0f) {
    std::frexp(Lo, &ELo);
    std::frexp(Hi, &EHi);
    if (ELo == EHi) {
      Place = Offset - Whole;
      Range = ELo;
      return;
    }
  }
  Place = Offset;
  Range = GlyphMaskExactPlace;
}
}  // namespace

std::shared_ptr<TCoverageMask> TRasterHelper::RasterizeMask(const TPath& Path, const TFloatRect& Box, const TPoint& Base) {
  // The outline is flattened where it is drawn and moved by whole pixels in
  // fixed point: exactly the edges a fill there has, in a frame that begins
  // a pixel before the box. Nothing inside the box is chorded.
  const int32_t OX = int32_t(std::floor(Box.Left)) - 1, OY = int32_t(std::floor(Box.Top)) - 1;
  const int32_t W = int32_t(std::ceil(Box.Right)) - OX + 2, H = int32_t(std::ceil(Box.Bottom)) - OY + 2;
  const TFloatRect Keep{Box.Left - 4, Box.Top - 4, Box.Right + 4, Box.Bottom + 4};
  if (!BuildOutline(Path, false, Keep)) return nullptr;
  auto Mask = std::make_shared<TCoverageMask>();
  if (!Outline->IsClosed()) {
    // Closed and sorted before the move (a move keeps the order).
    Outline->SortItems();
    const int32_t SX = OX * 16, SY = OY * 16;
    for (int32_t I = 0; I < Outline->Count; ++I) {
      Outline->Items[size_t(I)].Pt.X -= SX;
      Outline->Items[size_t(I)].Pt.Y -= SY;
    }
    struct TCaptureScope {
      TRasterHelper* H;
      ~TCaptureScope() { H->FCapture = nullptr; }
    } Scope{this};
    FCapture = Mask.get();
    FCaptureOrigin = {OX - Base.X, OY - Base.Y};
    Rasterize(W, H);
  }
  Mask->Runs.shrink_to_fit();
  Mask->Coverage.shrink_to_fit();
  return Mask;
}

bool TRasterHelper::FillPathAt(const TPath& Path, float Scale, const TFloatPoint& Offset, TGlyphMaskCache* Cache) {
  if (!Bitmap) return false;
  SetMatrixTransform(Matrix(Scale, 0, 0, Scale, Offset.X, Offset.Y));
  if (StrokeMode != 0 || !(std::fabs(Offset.X) < MaskCoordLimit) || !(std::fabs(Offset.Y) < MaskCoordLimit))
    return AddPath(Path, false);
  // The box of the control points holds the curves and every point the
  // flattening makes.
  const int32_t Count = std::max(0, std::min(Path.Count, int32_t(Path.Items.size())));
  TFloatRect Box{MaskCoordLimit, MaskCoordLimit, -MaskCoordLimit, -MaskCoordLimit};
  for (int32_t I = 0; I < Count; ++I) {
    const TPathItem& It = Path.Items[size_t(I)];
    if (It.Kind == pk_Close) continue;
    const TFloatPoint P = MatrixPt(TransformMatrix, It.Pt.X, It.Pt.Y);
    // Also false for NaN.
    if (!(std::fabs(P.X) < MaskCoordLimit && std::fabs(P.Y) < MaskCoordLimit)) return AddPath(Path, false);
    Box.Left = std::min(Box.Left, P.X);
    Box.Top = std::min(Box.Top, P.Y);
    Box.Right = std::max(Box.Right, P.X);
    Box.Bottom = std::max(Box.Bottom, P.Y);
  }
  if (Box.Right < Box.Left || Box.Right - Box.Left > MaskMaxSide || Box.Bottom - Box.Top > MaskMaxSide)
    return AddPath(Path, false);
  const float WX = std::floor(Offset.X), WY = std::floor(Offset.Y);
  TGlyphMaskKey Key{Path.Items.data(), Count, Scale, 0, 0, 0, 0, false};
  PlaceOnAxis(Box.Left, Box.Right, Offset.X, WX, Key.PlaceX, Key.RangeX);
  PlaceOnAxis(Box.Top, Box.Bottom, Offset.Y, WY, Key.PlaceY, Key.RangeY);
  const TPoint Base{int32_t(WX), int32_t(WY)};
  std::shared_ptr<const TCoverageMask> Mask;
  if (Cache) Mask = Cache->Find(Key);
  if (!Mask) {
    Mask = RasterizeMask(Path, Box, Base);
    if (!Mask) return false;
    if (Cache) Cache->Add(Key, Mask);
  }
  BlendMask(*Mask, Base.X, Base.Y);
  return true;
}

void TRasterHelper::BlendMask(const TCoverageMask& Mask, int32_t DX, int32_t DY) {
  const uint16_t* Cov = Mask.Coverage.data();
  for (const TCoverageMask::TRun& R : Mask.Runs) BlendRun(R.Y + DY, R.X1 + DX, R.X2 + DX, Cov + R.Offset);
}

bool TRasterHelper::AddContour(const TPath& Path, float Width, bool Closed) {
  LineWidth = Width;
  StrokeMode = Closed ? 1 : 2;
  bool R = false;
  try {
    R = AddPath(Path, false);
  } catch (...) {
    StrokeMode = 0;
    throw;
  }
  StrokeMode = 0;
  return R;
}

void TRasterHelper::AddPoligon(const TFloatPoint* Points, int32_t Count, bool EvenOdd) {
  if (Count <= 1 || !Bitmap || !Points) return;
  Outline->Reset();
  Outline->EvenOdd = EvenOdd;
  Outline->StartPoint(Prepare(Points[0]));
  for (int32_t I = 1; I < Count; ++I) Outline->AddPoint(Prepare(Points[I]));
  Rasterize(Bitmap->Width, Bitmap->Height);
}

void TRasterHelper::AddLine(const TFloatPoint& P1, const TFloatPoint& P2, float Width, bool Square) {
  if (!Bitmap) return;
  auto Map = [this](const TFloatPoint& P) {
    switch (FTransformKind) {
      case tk_Matrix:
        return MatrixPt(TransformMatrix, P.X, P.Y);
      case tk_Func:
        return FTransform(P);
      default:
        return P;
    }
  };
  const TFloatPoint A = Map(P1);
  const TFloatPoint B = Map(P2);
  TFlatVector D = GetFlatVector(A, B);
  const TFlatVector N = NormalizeFlatVectorEx(GetPerpendicularRight(D), Width * 0.5f);
  TFloatPoint P = FloatPointMove(A, N);
  TFloatPoint Q = {A.X - N.X, A.Y - N.Y};
  if (Square) {
    const TFlatVector E = NormalizeFlatVectorEx(D, -Width * 0.5f);
    P = FloatPointMove(P, E);
    Q = FloatPointMove(Q, E);
    D = {D.X - 2 * E.X, D.Y - 2 * E.Y};
  }
  Outline->Reset();
  Outline->StartPoint(ClampRasterPoint(Q));
  Outline->AddPoint(ClampRasterPoint(FloatPointMove(Q, D)));
  Outline->AddPoint(ClampRasterPoint(FloatPointMove(P, D)));
  Outline->AddPoint(ClampRasterPoint(P));
  Rasterize(Bitmap->Width, Bitmap->Height);
}

void TRasterHelper::AddCircle(const TFloatRect& R) {
  const float CX = (R.Left + R.Right) * 0.5f;
  const float CY = (R.Top + R.Bottom) * 0.5f;
  TPath Path;
  ::AddCircle(Path, CX, CY, CX - R.Left, CY - R.Top);
  AddPath(Path, false);
}

namespace {

// Solid over N pixels of a row at coverages 0 to 256, one pixel at a time:
// a fully covered pixel takes an opaque colour as it is, others blend the
// colour with its alpha scaled by the coverage.
void BlendSolidScalar(TFColorA* Row, const uint16_t* Coverage, int32_t N, const TFColorA& Solid) {
  if (Solid.A == 255) {
    for (int32_t X = 0; X < N; ++X) {
      const uint32_t C = Coverage[X];
      if (C >= 256) {
        Row[X] = Solid;
      } else if (C != 0) {
        TFColorA Src = Solid;
        Src.A = uint8_t((255 * C) >> 8);
        DrawFColorAToFColorA(Row[X], Src);
      }
    }
    return;
  }
  for (int32_t X = 0; X < N; ++X) {
    const uint32_t C = Coverage[X];
    if (C == 0) continue;
    TFColorA Src = Solid;
    if (C != 256) Src.A = uint8_t((Src.A * C) >> 8);
    DrawFColorAToFColorA(Row[X], Src);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels of BlendSolidScalar at once, every case of the straight-alpha
// blend computed and the pixel's own chosen, bit for bit: SA holds the
// four source alphas (the colour's alpha scaled by the coverage) as 32-bit
// lanes. The division of the general case
// is a float division: 65536 / Out for Out up to 256 is never within an ulp
// of the next integer, so truncating it gives the integer quotient.
__attribute__((target("sse4.1"))) inline void BlendSolid4(TFColorA* P, __m128i SA, const TFColorA& Solid) {
  const __m128i Byte = _mm_set1_epi32(0xFF);
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Full = _mm_set1_epi32(255);
  const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
  const __m128i DA = _mm_srli_epi32(D, 24);
  const __m128i Src = _mm_or_si128(_mm_set1_epi32(int32_t(uint32_t(Solid.B) | uint32_t(Solid.G) << 8 |
                                                           uint32_t(Solid.R) << 16)),
                                   _mm_slli_epi32(SA, 24));
  const __m128i Keep = _mm_cmpeq_epi32(SA, Zero);
  const __m128i Take = _mm_or_si128(_mm_cmpeq_epi32(SA, Full), _mm_cmpeq_epi32(DA, Zero));
  const __m128i OverOpaque = _mm_cmpeq_epi32(DA, Full);
  const int Simple = _mm_movemask_epi8(_mm_or_si128(Keep, Take));
  __m128i R;
  if (Simple == 0xFFFF) {
    // The usual case: a clear canvas, or full coverage of an opaque colour.
    R = Src;
  } else {
    const uint8_t SC[3] = {Solid.B, Solid.G, Solid.R};
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(Keep, Take), OverOpaque)) == 0xFFFF) {
      // Over opaque pixels: D + SA (S - D) / 256, alpha kept.
      R = _mm_set1_epi32(int32_t(0xFF000000u));
      for (int Ch = 0; Ch < 3; ++Ch) {
        const __m128i Dc = _mm_and_si128(_mm_srli_epi32(D, 8 * Ch), Byte);
        const __m128i L =
            _mm_add_epi32(Dc, _mm_srai_epi32(_mm_mullo_epi32(SA, _mm_sub_epi32(_mm_set1_epi32(SC[Ch]), Dc)), 8));
        R = _mm_or_si128(R, _mm_slli_epi32(_mm_and_si128(L, Byte), 8 * Ch));
      }
    } else {
      // Otherwise: Out = DA + SA - SA DA / 256, each channel
      // ((S - D DA / 256) SA + D DA) (65536 / Out) / 65536.
      const __m128i Out = _mm_sub_epi32(_mm_add_epi32(DA, SA), _mm_srli_epi32(_mm_mullo_epi32(SA, DA), 8));
      const __m128i K = _mm_cvttps_epi32(
          _mm_div_ps(_mm_set1_ps(65536.0f), _mm_cvtepi32_ps(_mm_max_epi32(Out, _mm_set1_epi32(1)))));
      __m128i Lerp = _mm_set1_epi32(int32_t(0xFF000000u));
      __m128i General = _mm_slli_epi32(_mm_min_epi32(Out, Full), 24);
      for (int Ch = 0; Ch < 3; ++Ch) {
        const __m128i Dc = _mm_and_si128(_mm_srli_epi32(D, 8 * Ch), Byte);
        const __m128i S = _mm_set1_epi32(SC[Ch]);
        const __m128i L = _mm_add_epi32(Dc, _mm_srai_epi32(_mm_mullo_epi32(SA, _mm_sub_epi32(S, Dc)), 8));
        Lerp = _mm_or_si128(Lerp, _mm_slli_epi32(_mm_and_si128(L, Byte), 8 * Ch));
        const __m128i T = _mm_mullo_epi32(Dc, DA);
        const __m128i V = _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(S, _mm_srai_epi32(T, 8)), SA), T);
        const __m128i G = _mm_srli_epi32(_mm_mullo_epi32(V, K), 16);
        General = _mm_or_si128(General, _mm_slli_epi32(_mm_and_si128(G, Byte), 8 * Ch));
      }
      R = _mm_blendv_epi8(General, Lerp, OverOpaque);
    }
    R = _mm_blendv_epi8(R, Src, Take);
  }
  R = _mm_blendv_epi8(R, D, Keep);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(P), R);
}

// BlendSolidScalar eight pixels at a time: rows of no coverage are skipped,
// fully covered ones of an opaque colour filled, the rest blended four by
// four; pixels left over and coverages above 256 go one by one.
__attribute__((target("sse4.1"))) void BlendSolidSSE41(TFColorA* Row, const uint16_t* Coverage, int32_t N,
                                                     const TFColorA& Solid) {
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Top = _mm_set1_epi16(256);
  const __m128i SolidPixels = _mm_set1_epi32(int32_t(uint32_t(Solid.B) | uint32_t(Solid.G) << 8 |
                                                     uint32_t(Solid.R) << 16 | uint32_t(Solid.A) << 24));
  const __m128i Alpha = _mm_set1_epi16(Solid.A);
  const bool Opaque = Solid.A == 255;
  int32_t X = 0;
  for (; X + 8 <= N; X += 8) {
    const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Coverage + X));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(C, Zero)) == 0xFFFF) continue;
    const bool AllFull = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_min_epu16(C, Top), Top)) == 0xFFFF;
    if (Opaque && AllFull) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + X), SolidPixels);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Row + X + 4), SolidPixels);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_max_epu16(C, Top), Top)) != 0xFFFF) {
      BlendSolidScalar(Row + X, Coverage + X, 8, Solid);
      continue;
    }
    // Alpha times coverage stays below 65536: eight at once in 16 bits.
    const __m128i SA = _mm_srli_epi16(_mm_mullo_epi16(C, Alpha), 8);
    BlendSolid4(Row + X, _mm_cvtepu16_epi32(SA), Solid);
    BlendSolid4(Row + X + 4, _mm_cvtepu16_epi32(_mm_srli_si128(SA, 8)), Solid);
  }
  if (X < N) BlendSolidScalar(Row + X, Coverage + X, N - X, Solid);
}
#endif

}  // namespace

void TRasterHelper::BlendSolidRow(TFColorA* Row, const uint16_t* Coverage, int32_t N, const TFColorA& Solid) {
  if (N <= 0 || Solid.A == 0) return;
#if defined(__x86_64__) || defined(__i386__)
  static const bool HasSSE41 = __builtin_cpu_supports("sse4.1");
  if (HasSSE41) {
    BlendSolidSSE41(Row, Coverage, N, Solid);
    return;
  }
#endif
  BlendSolidScalar(Row, Coverage, N, Solid);
}

void TRasterHelper::DoScanLine(TOutline*, int32_t Y, int32_t X1, int32_t X2, const uint16_t* Coverage) {
  if (FCapture) {
    FCapture->AddRun(Y + FCaptureOrigin.Y, X1 + FCaptureOrigin.X, X2 + FCaptureOrigin.X, Coverage + X1);
    return;
  }
  BlendRun(Y, X1, X2, Coverage + X1);
}

void TRasterHelper::BlendRun(int32_t Y, int32_t X1, int32_t X2, const uint16_t* Coverage) {
  if (!Bitmap || Y < ClipRect.Top || Y < 0 || Y >= Bitmap->Height || Y >= ClipRect.Bottom) return;
  const int32_t Left = ClipRect.Left > 0 ? ClipRect.Left : 0;
  if (X1 < Left) {
    Coverage += Left - X1;
    X1 = Left;
  }
  if (X2 >= Bitmap->Width) X2 = Bitmap->Width - 1;
  if (X2 >= ClipRect.Right) X2 = ClipRect.Right - 1;
  if (X2 < X1) return;
  TFColorA* Row = Bitmap->Row32(Y);
  if (Gradient) {
    // The row's colours in one pass, then blended where covered.
    if (GradientRow.size() < size_t(X2 - X1 + 1)) GradientRow.resize(size_t(X2 - X1 + 1));
    Gradient->GetRowColors(Y, X1, X2, GradientRow.data());
    for (int32_t X = X1; X <= X2; ++X) {
      const uint32_t C = Coverage[X - X1];
      if (C == 0) continue;
      TFColorA Src = GradientRow[size_t(X - X1)];
      if (C != 256) Src.A = uint8_t((Src.A * C) >> 8);
      DrawFColorAToFColorA(Row[X], Src);
    }
    return;
  }
  BlendSolidRow(Row + X1, Coverage, X2 - X1 + 1, Color);
}

namespace {
// Src (its alpha already scaled by the coverage) over N pixels, each as
// DrawFColorAToFColorA does it.
void BlendSolidSpan(TFColorA* Dst, int32_t N, const TFColorA& Src) {
  const int32_t SA = Src.A;
  if (SA == 0) return;
  if (SA == 255) {
    uint32_t V;
    std::memcpy(&V, &Src, 4);
    std::fill_n(reinterpret_cast<uint32_t*>(Dst), N, V);
    return;
  }
  int32_t X = 0;
#if defined(__SSE2__)
  // Four opaque pixels at a time: D + ((SA x (S - D)) >> 8) per channel is
  // ((256 - SA) x D + SA x S) >> 8, which stays within 16 bits; the alpha
  // lane gives (256 - SA) x 255 + SA x 255 >> 8 = 255, as it stays.
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Inv = _mm_set1_epi16(int16_t(256 - SA));
  const __m128i Add = _mm_set_epi16(int16_t(SA * 255), int16_t(SA * Src.R), int16_t(SA * Src.G), int16_t(SA * Src.B),
                                    int16_t(SA * 255), int16_t(SA * Src.R), int16_t(SA * Src.G), int16_t(SA * Src.B));
  const __m128i AlphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
  for (; X + 4 <= N; X += 4) {
    __m128i* P = reinterpret_cast<__m128i*>(Dst + X);
    const __m128i D = _mm_loadu_si128(P);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(D, AlphaMask), AlphaMask)) != 0xFFFF) {
      for (int32_t K = 0; K < 4; ++K) DrawFColorAToFColorA(Dst[X + K], Src);
      continue;
    }
    const __m128i Lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(D, Zero), Inv), Add), 8);
    const __m128i Hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(D, Zero), Inv), Add), 8);
    _mm_storeu_si128(P, _mm_packus_epi16(Lo, Hi));
  }
#endif
  for (; X < N; ++X) DrawFColorAToFColorA(Dst[X], Src);
}

TFColorA SpanColor(TFColorA C, uint32_t Coverage) {
  C.A = uint8_t((C.A * Coverage) >> 8);
  return C;
}
}  // namespace

void TRasterHelper::BlendSpan(int32_t Y, int32_t X1, int32_t X2, uint32_t Coverage) {
  if (!Bitmap || Y < ClipRect.Top || Y < 0 || Y >= Bitmap->Height || Y >= ClipRect.Bottom || Coverage == 0) return;
  if (Coverage > 256) Coverage = 256;
  const int32_t Left = ClipRect.Left > 0 ? ClipRect.Left : 0;
  if (X1 < Left) X1 = Left;
  if (X2 >= Bitmap->Width) X2 = Bitmap->Width - 1;
  if (X2 >= ClipRect.Right) X2 = ClipRect.Right - 1;
  if (X2 < X1) return;
  TFColorA* Row = Bitmap->Row32(Y) + X1;
  const int32_t N = X2 - X1 + 1;
  if (!Gradient) return BlendSolidSpan(Row, N, SpanColor(Color, Coverage));
  if (Gradient->IsAlongY()) return BlendSolidSpan(Row, N, SpanColor(Gradient->GetRowColor(Y), Coverage));
  if (GradientRow.size() < size_t(N)) GradientRow.resize(size_t(N));
  TFColorA* Colors = GradientRow.data();
  Gradient->GetRowColors(Y, X1, X2, Colors);
  if (Coverage == 256) {
    for (int32_t X = 0; X < N; ++X)
      if (Colors[X].A == 255)
        Row[X] = Colors[X];
      else
        DrawFColorAToFColorA(Row[X], Colors[X]);
    return;
  }
  for (int32_t X = 0; X < N; ++X) DrawFColorAToFColorA(Row[X], SpanColor(Colors[X], Coverage));
}
