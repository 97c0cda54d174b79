#include "gpu/textures/PictureTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "gpu/VertexBuffer.h"
#include "graphics/core/PixelFormat.h"

namespace {

// Bytes from row Y to row Y + 1 when every row lies that far from the one
// before (negative for bottom-up memory), declared or seen through the row
// table; 0 when they do not, or for fewer than two rows.
int64_t EvenRowStep(const TSysBitmap* B) {
  if (B->Height < 2) return 0;
  const int64_t Row = int64_t(B->Width) * B->PixelSize();
  const auto At = [&](int32_t Y) { return int64_t(reinterpret_cast<uintptr_t>(B->Pixels8(Y))); };
  const int64_t Step = At(1) - At(0);
  if (Step < Row && -Step < Row) return 0;
  if (B->Stride != 0) return B->Stride == Step ? Step : 0;
  for (int32_t Y = 2; Y < B->Height; ++Y)
    if (At(Y) - At(Y - 1) != Step) return 0;
  return Step;
}

// The block the rows made for an upload (widened or reduced) are written
// into, kept for the next picture of the painting thread: a new block of a
// picture's size costs the system's page faults every time.
std::vector<uint8_t>& PictureUploadBlock(size_t Bytes) {
  thread_local std::vector<uint8_t> Block;
  if (Block.size() < Bytes) Block.resize(Bytes);
  return Block;
}

bool IsWholeFormat(const TPixelFormat* F) { return F == PF_BGRA8 || F == PF_PREMULBGRA8 || F == PF_BGR8; }

// Restores the quad buffer's program choice however the draw ends.
class TPlainBatch {
public:
  TPlainBatch(TVertexBuffer* Q, bool Plain) : FQ(Q) { FQ->Plain = Plain; }
  ~TPlainBatch() { FQ->Plain = false; }
  TPlainBatch(const TPlainBatch&) = delete;
  TPlainBatch& operator=(const TPlainBatch&) = delete;

private:
  TVertexBuffer* FQ;
};

}  // namespace

TPictureTexture::TPictureTexture(T3DScreen* AScreen) : TCustomTexture(AScreen) { TextureType = tt_Picture; }

void TPictureTexture::Dispose() {
  TRefObject::Free(std::exchange(FPicture, nullptr));
  TCustomTexture::Dispose();
}

bool TPictureTexture::Suits(TSysBitmap* Bitmap, T3DScreen* Screen) {
  if (!Bitmap || !IsWholeFormat(Bitmap->PixelFormat) || Bitmap->Width < 1 || Bitmap->Height < 2) return false;
  const int32_t Max = Screen && Screen->Renderer ? Screen->Renderer->MaxTextureSize : 0;
  if (Bitmap->Width > Max || Bitmap->Height > Max) return false;
  return EvenRowStep(Bitmap) != 0;
}

void TPictureTexture::SetPicture(TSysBitmap* Bitmap) {
  if (Bitmap) AddRef(Bitmap);
  TRefObject::Free(std::exchange(FPicture, Bitmap));
  FFlipped = Bitmap && EvenRowStep(Bitmap) < 0;
  FReduced = false;
  FRowsMade = false;
  SetExactSize(Bitmap ? TSize{Bitmap->Width, Bitmap->Height} : TSize{0, 0});
  Uploaded = false;
}

TFloatPoint TPictureTexture::TexPos(float X, float Y) const {
  const float U = float(X * InvTexWidth), V = float(Y * InvTexHeight);
  return {U, FFlipped && !FReduced ? 1.0f - V : V};
}

void TPictureTexture::DoUpdateTexture(TSysBitmap* Bitmap) {
  if (!FPicture) return;
  if (FReduced) {
    const int32_t Step = Bitmap->DownStride(0, Size.cy);
    if (Step && Bitmap->PixelSize() == 4 && Bitmap->Width >= Size.cx && Bitmap->Height >= Size.cy)
      Reduce(Bitmap->Pixels8(0), Step, Size.cx, Size.cy);
    return;
  }
  const int32_t H = std::min(Bitmap->Height, FPicture->Height), W = std::min(Bitmap->Width, FPicture->Width);
  for (int32_t Y = 0; Y < H; ++Y) {
    const int32_t From = FFlipped ? FPicture->Height - 1 - Y : Y;
    Bitmap->AssignPixels(Rect(0, Y, W, Y + 1), FPicture, {0, From}, 0);
  }
}

void TPictureTexture::PerformUpdateTexture() {
  if (Uploaded || !Texture) return;
  Uploaded = true;
  if (Texture->GetLevelsCount() == 1 && WriteRowsDirect()) return;
  Uploaded = false;
  TCustomTexture::PerformUpdateTexture();
}

bool TPictureTexture::WriteRowsDirect() {
  if (!FPicture || TextureType != tt_Picture) return false;
  T3DSurface* S = Texture->GetSurface(0);
  if (!S || S->GetPixelFormat() != PF_BGRA8) return false;
  if (FReduced) {
    std::vector<uint8_t>& Copy = PictureUploadBlock(size_t(Size.cx) * size_t(Size.cy) * 4);
    Reduce(Copy.data(), int64_t(Size.cx) * 4, Size.cx, Size.cy);
    return S->WriteRows(Rect(0, 0, Size.cx, Size.cy), Copy.data(), Size.cx * 4);
  }
  const int64_t Step = EvenRowStep(FPicture);
  const int32_t W = FPicture->Width, H = FPicture->Height;
  if (!Step || W != Size.cx || H != Size.cy) return false;
  // The row lowest in memory comes first.
  const uint8_t* First = FPicture->Pixels8(Step < 0 ? H - 1 : 0);
  const int64_t Stride = Step < 0 ? -Step : Step;
  if (FPicture->PixelFormat != PF_BGR8) return S->WriteRows(Rect(0, 0, W, H), First, int32_t(Stride));
  // Opaque 24-bit rows: widened once into a block the upload takes whole.
  std::vector<uint8_t>& Wide = PictureUploadBlock(size_t(W) * size_t(H) * 4);
  uint8_t* Out = Wide.data();
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint8_t* In = First + Stride * Y;
    for (int32_t X = 0; X < W; ++X, In += 3, Out += 4) {
      Out[0] = In[0];
      Out[1] = In[1];
      Out[2] = In[2];
      Out[3] = 255;
    }
  }
  return S->WriteRows(Rect(0, 0, W, H), Wide.data(), W * 4);
}

void TPictureTexture::DrawQuad(const TFloatPoint& Origin, const TFlatVector& VX, const TFlatVector& VY, bool Plain) {
  if (Opacity == 0 || !FPicture || !Screen || !Screen->GetInited()) return;
  FShownReduced = false;
  if (FReduced) {
    // The whole picture again.
    FReduced = false;
    SetExactSize({FPicture->Width, FPicture->Height});
    Uploaded = false;
  }
  const float W = float(Size.cx), H = float(Size.cy);
  const auto Corner = [&](float X, float Y) {
    return T3DPoint{Origin.X + VX.X * X + VY.X * Y, Origin.Y + VX.Y * X + VY.Y * Y, 0};
  };
  const T3DPoint LT = Corner(0, 0), RT = Corner(W, 0), LB = Corner(0, H), RB = Corner(W, H);
  const TFColorA K{255, 255, 255, Opacity};
  TVertexBuffer* Q = Screen->QuadBuffer;
  TCustomTexture* Self = this;
  TPlainBatch Batch(Q, Plain);
  Q->BeginPaint({&Self, 1}, 1);
  Q->AddTriangle3D2(LB, LT, RB, TexPos(0, H), TexPos(0, 0), TexPos(W, H), K, K, K, 0);
  Q->AddTriangle3D2(RB, LT, RT, TexPos(W, H), TexPos(0, 0), TexPos(W, 0), K, K, K, 0);
  Q->EndPaint();
}

bool TPictureTexture::Place(const TFloatPoint& Origin, float SX, float SY, const TRect& Covered) {
  if (FReducedOrigin.X == Origin.X && FReducedOrigin.Y == Origin.Y && FReducedSX == SX && FReducedSY == SY &&
      FCovered == Covered)
    return false;
  FReducedOrigin = Origin;
  FReducedSX = SX;
  FReducedSY = SY;
  FCovered = Covered;
  FReduced = false;
  FRowsMade = false;
  return true;
}

bool TPictureTexture::WriteReduced(T3DSurface* Target, const TFloatPoint& Origin, float SX, float SY,
                                   const TRect& Covered, const TRect& Part) {
  if (!Target || Target->GetPixelFormat() != PF_BGRA8) return false;
  TRect Shown;
  if (Opacity == 0 || !FPicture || IsRectEmpty(Covered) || !IntersectRect(Shown, Covered, Part)) return true;
  Place(Origin, SX, SY, Covered);
  FShownReduced = true;
  const int32_t W = RectWidth(Covered), H = RectHeight(Covered);
  if (!FRowsMade) {
    FReducedRows.resize(size_t(W) * size_t(H) * 4);
    Reduce(FReducedRows.data(), int64_t(W) * 4, W, H);
    FRowsMade = true;
  }
  const uint8_t* First =
      FReducedRows.data() + (size_t(Shown.Top - Covered.Top) * size_t(W) + size_t(Shown.Left - Covered.Left)) * 4;
  return Target->WriteRows(Shown, First, W * 4);
}

bool TPictureTexture::ReducesOnCPU(const TFlatVector& VX, const TFlatVector& VY) {
  return VX.Y == 0 && VY.X == 0 && VX.X >= 0.25f && VX.X < 1 && VY.Y >= 0.25f && VY.Y < 1;
}

void TPictureTexture::DrawReduced(const TFloatPoint& Origin, float SX, float SY, const TRect& Covered) {
  if (Opacity == 0 || !FPicture || !Screen || !Screen->GetInited() || IsRectEmpty(Covered)) return;
  FShownReduced = true;
  if (Place(Origin, SX, SY, Covered) || !FReduced) {
    FReduced = true;
    SetExactSize({RectWidth(Covered), RectHeight(Covered)});
    Uploaded = false;
  }
  const float L = float(Covered.Left), T = float(Covered.Top), R = float(Covered.Right), B = float(Covered.Bottom);
  const TFColorA K{255, 255, 255, Opacity};
  TVertexBuffer* Q = Screen->QuadBuffer;
  TCustomTexture* Self = this;
  // Texel centres on pixel centres: nearest sampling reads each texel once.
  NearestFilter = true;
  TPlainBatch Batch(Q, true);
  Q->BeginPaint({&Self, 1}, 1);
  Q->AddTriangle3D2({L, B, 0}, {L, T, 0}, {R, B, 0}, {0, 1}, {0, 0}, {1, 1}, K, K, K, 0);
  Q->AddTriangle3D2({R, B, 0}, {L, T, 0}, {R, T, 0}, {1, 1}, {0, 0}, {1, 0}, K, K, K, 0);
  Q->EndPaint();
}

namespace {

// A picture coordinate's two neighbouring pixels (clamped to the picture, as
// edge clamping samples) and the weight of the second, 0 to 256.
struct TReduceTap {
  int32_t A, B;
  uint32_t W;
};

TReduceTap ReduceTapAt(double P, int32_t Count) {
  double F = std::floor(P);
  int32_t W = int32_t(std::lround((P - F) * 256));
  if (W == 256) {
    W = 0;
    F += 1;
  }
  const auto I = int32_t(F);
  return {std::clamp(I, 0, Count - 1), std::clamp(I + 1, 0, Count - 1), uint32_t(W)};
}

// B, G, R, A of a 32-bit pixel in four 16-bit lanes, and back.
uint64_t SpreadPixel(uint32_t P) {
  uint64_t X = P;
  X = (X | (X << 16)) & 0x0000FFFF0000FFFFull;
  return (X | (X << 8)) & 0x00FF00FF00FF00FFull;
}

uint32_t GatherPixel(uint64_t X) {
  X = (X | (X >> 8)) & 0x0000FFFF0000FFFFull;
  return uint32_t(X | (X >> 16));
}

// A + (B - A) * W / 256 per lane, rounded; no lane exceeds 16 bits on the way.
uint64_t MixLanes(uint64_t A, uint64_t B, uint32_t W) {
  return ((A * (256 - W) + B * W + 0x0080008000800080ull) >> 8) & 0x00FF00FF00FF00FFull;
}

// One row mixed from rows A and B, byte by byte: A + (B - A) * WB / 256,
// rounded (WB 0 to 256). Paired, A and B are first the rounded means of
// rows A and A2 and of rows B and B2.
template <bool Paired>
void MixRows(const uint8_t* A, const uint8_t* A2, const uint8_t* B, const uint8_t* B2, uint32_t WB, uint8_t* M,
             size_t Bytes) {
  const uint32_t WA = 256 - WB;
  size_t I = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step in 16-bit lanes: 255 * 256 + 128 still fits.
  const __m128i Zero = _mm_setzero_si128(), Round = _mm_set1_epi16(128);
  const __m128i VA = _mm_set1_epi16(short(WA)), VB = _mm_set1_epi16(short(WB));
  const auto Half = [&](__m128i X, __m128i Y) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(X, VA), _mm_mullo_epi16(Y, VB)), Round), 8);
  };
  const auto Load = [&](const uint8_t* P, const uint8_t* P2) {
    const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
    if constexpr (!Paired) return X;
    return _mm_avg_epu8(X, _mm_loadu_si128(reinterpret_cast<const __m128i*>(P2 + I)));
  };
  for (; I + 16 <= Bytes; I += 16) {
    const __m128i X = Load(A, A2), Y = Load(B, B2);
    const __m128i Lo = Half(_mm_unpacklo_epi8(X, Zero), _mm_unpacklo_epi8(Y, Zero));
    const __m128i Hi = Half(_mm_unpackhi_epi8(X, Zero), _mm_unpackhi_epi8(Y, Zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(M + I), _mm_packus_epi16(Lo, Hi));
  }
#endif
  const auto Byte = [&](const uint8_t* P, const uint8_t* P2) {
    if constexpr (!Paired) return uint32_t(P[I]);
    return uint32_t(P[I] + P2[I] + 1) / 2;
  };
  for (; I < Bytes; ++I) M[I] = uint8_t((Byte(A, A2) * WA + Byte(B, B2) * WB + 128) >> 8);
}

// The output row from a mixed row M: each pixel X between its column's two
// taps (byte offsets into M; with Pair, each tap the rounded mean of the
// pixel there and the one Pair bytes on), Alpha ORed in.
template <bool Paired>
void ReduceColumns(const uint8_t* M, const std::vector<TReduceTap>& Columns, const std::vector<uint16_t>& Weights,
                   int32_t Pair, uint32_t Alpha, uint8_t* D) {
  const auto Pixel = [&](int32_t Offset) {
    uint32_t P;
    std::memcpy(&P, M + Offset, 4);
    return P;
  };
  const auto W = int32_t(Columns.size());
  int32_t X = 0;
#if defined(__SSE2__)
  // Four pixels a step, each channel in a 16-bit lane.
  const __m128i Zero = _mm_setzero_si128(), Round = _mm_set1_epi16(128), Full = _mm_set1_epi16(256);
  const __m128i Alphas = _mm_set1_epi32(int(Alpha));
  const auto Gather = [&](int32_t O0, int32_t O1, int32_t O2, int32_t O3) {
    const __m128i T = _mm_set_epi32(int(Pixel(O3)), int(Pixel(O2)), int(Pixel(O1)), int(Pixel(O0)));
    if constexpr (!Paired) return T;
    const __m128i U = _mm_set_epi32(int(Pixel(O3 + Pair)), int(Pixel(O2 + Pair)), int(Pixel(O1 + Pair)),
                                    int(Pixel(O0 + Pair)));
    return _mm_avg_epu8(T, U);
  };
  const auto Mix = [&](__m128i A, __m128i B, __m128i WB) {
    const __m128i Sum = _mm_add_epi16(_mm_mullo_epi16(A, _mm_sub_epi16(Full, WB)), _mm_mullo_epi16(B, WB));
    return _mm_srli_epi16(_mm_add_epi16(Sum, Round), 8);
  };
  for (; X + 4 <= W; X += 4, D += 16) {
    const TReduceTap* C = Columns.data() + X;
    const __m128i A = Gather(C[0].A, C[1].A, C[2].A, C[3].A), B = Gather(C[0].B, C[1].B, C[2].B, C[3].B);
    const __m128i W01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Weights.data() + 4 * size_t(X)));
    const __m128i W23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Weights.data() + 4 * size_t(X) + 8));
    const __m128i Lo = Mix(_mm_unpacklo_epi8(A, Zero), _mm_unpacklo_epi8(B, Zero), W01);
    const __m128i Hi = Mix(_mm_unpackhi_epi8(A, Zero), _mm_unpackhi_epi8(B, Zero), W23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D), _mm_or_si128(_mm_packus_epi16(Lo, Hi), Alphas));
  }
#endif
  const auto Tap = [&](int32_t O) {
    // The rounded mean of a pair, lane by lane.
    if constexpr (!Paired) return SpreadPixel(Pixel(O));
    return uint64_t(((SpreadPixel(Pixel(O)) + SpreadPixel(Pixel(O + Pair)) + 0x0001000100010001ull) >> 1) &
                    0x00FF00FF00FF00FFull);
  };
  for (; X < W; ++X, D += 4) {
    const TReduceTap& C = Columns[size_t(X)];
    const uint32_t P = GatherPixel(MixLanes(Tap(C.A), Tap(C.B), C.W)) | Alpha;
    std::memcpy(D, &P, 4);
  }
}

}  // namespace

void TPictureTexture::Reduce(uint8_t* Out, int64_t Stride, int32_t W, int32_t H) {
  const int32_t PW = FPicture->Width, PH = FPicture->Height, PS = FPicture->PixelSize();
  if (W < 1 || H < 1) return;
  // Below half the size along an axis the samples come from the picture
  // halved along it (pairs of pixels averaged), as the device samples its
  // first mip level there.
  const bool HX = FReducedSX < 0.5f && PW > 1, HY = FReducedSY < 0.5f && PH > 1;
  const int32_t NX = HX ? PW / 2 : PW, NY = HY ? PH / 2 : PH;
  // The point under each pixel centre in the sampled level; columns as the
  // byte offsets into the mixed row of the (first) picture pixel of a tap.
  std::vector<TReduceTap> Columns(static_cast<size_t>(W));
  for (int32_t X = 0; X < W; ++X) {
    const double P = (FCovered.Left + X + 0.5 - FReducedOrigin.X) / FReducedSX;
    TReduceTap& C = Columns[size_t(X)];
    C = ReduceTapAt(P * NX / PW - 0.5, NX);
    if (HX) {
      C.A *= 2;
      C.B *= 2;
    }
  }
  const int32_t First = Columns.front().A, Last = Columns.back().B + (HX ? 1 : 0);
  for (TReduceTap& C : Columns) {
    C.A = (C.A - First) * PS;
    C.B = (C.B - First) * PS;
  }
  const size_t Bytes = size_t(Last - First + 1) * size_t(PS);
  FMixed.resize(Bytes + 4);  // a 24-bit pixel is read as four bytes
  std::vector<uint16_t> Weights(4 * size_t(W));
  for (size_t X = 0; X < size_t(W); ++X)
    std::fill_n(Weights.data() + 4 * X, 4, uint16_t(Columns[X].W));
  const uint32_t Alpha = PS == 3 ? 0xFF000000u : 0;
  const int32_t Pair = HX ? PS : 0;
  const auto Line = [&](int32_t R) { return FPicture->Pixels8(R) + size_t(First) * size_t(PS); };
  for (int32_t Y = 0; Y < H; ++Y) {
    const double P = (FCovered.Top + Y + 0.5 - FReducedOrigin.Y) / FReducedSY;
    const TReduceTap Row = ReduceTapAt(P * NY / PH - 0.5, NY);
    // The two rows (or pairs of rows) mixed over the columns in use; a
    // 32-bit row that needs no mixing is read where it lies.
    const uint8_t* M = FMixed.data();
    if (!HY && Row.W == 0 && PS == 4)
      M = Line(Row.A);
    else if (!HY)
      MixRows<false>(Line(Row.A), nullptr, Line(Row.B), nullptr, Row.W, FMixed.data(), Bytes);
    else
      MixRows<true>(Line(2 * Row.A), Line(2 * Row.A + 1), Line(2 * Row.B), Line(2 * Row.B + 1), Row.W, FMixed.data(),
                    Bytes);
    uint8_t* D = Out + Stride * Y;
    if (HX)
      ReduceColumns<true>(M, Columns, Weights, Pair, Alpha, D);
    else
      ReduceColumns<false>(M, Columns, Weights, Pair, Alpha, D);
  }
}
