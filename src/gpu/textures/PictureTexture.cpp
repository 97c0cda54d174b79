#include "gpu/textures/PictureTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "gpu/VertexBuffer.h"
#include "gpu/textures/ReductionKernels.h"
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
      Reduce(Bitmap->Pixels8(0), Step, Size.cx, 0, Size.cy);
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
    Reduce(Copy.data(), int64_t(Size.cx) * 4, Size.cx, 0, Size.cy);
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
  return true;
}

bool TPictureTexture::WriteReduced(T3DSurface* Target, const TFloatPoint& Origin, float SX, float SY,
                                   const TRect& Covered, const TRect& Part) {
  if (!Target || Target->GetPixelFormat() != PF_BGRA8) return false;
  TRect Shown;
  if (Opacity == 0 || !FPicture || IsRectEmpty(Covered) || !IntersectRect(Shown, Covered, Part)) return true;
  Place(Origin, SX, SY, Covered);
  FShownReduced = true;
  // Reduced a band of rows at a time on its way to the target, only the
  // rows shown: where the window shows them when the target is a window's
  // back buffer in memory (each band then goes from there), else into a
  // block that stays in the cache.
  const int32_t W = RectWidth(Covered);
  constexpr int32_t BandRows = 32;
  const int32_t From = Shown.Top - Covered.Top;
  int32_t Stride = 0;
  // (The window's rows take the picture's whole width, its clip aside:
  // pixels outside the clip are read back over by the present.)
  uint8_t* Rows = Target->WindowRows({Covered.Left, Shown.Top, Covered.Right, Shown.Bottom}, Stride);
  uint8_t* Out = Rows;
  if (!Rows) {
    Stride = W * 4;
    Out = PictureUploadBlock(size_t(W) * 4 * BandRows).data();
  }
  struct TSink {
    T3DSurface* Target;
    const TRect& Shown;
    int32_t Top, From, Stride;
    const uint8_t* First;
    bool InPlace;
  } Sink{Target, Shown, Covered.Top, From, Stride, Out + size_t(Shown.Left - Covered.Left) * 4, Rows != nullptr};
  const TBandSink Write = [](void* Arg, int32_t Y0, int32_t Y1) {
    const auto& S = *static_cast<TSink*>(Arg);
    const uint8_t* First = S.First + (S.InPlace ? size_t(Y0 - S.From) * size_t(S.Stride) : 0);
    return S.Target->WriteRows({S.Shown.Left, S.Top + Y0, S.Shown.Right, S.Top + Y1}, First, S.Stride);
  };
  return Reduce(Out, Stride, W, From, RectHeight(Shown), BandRows, Write, &Sink, Rows != nullptr);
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

}  // namespace

bool TPictureTexture::Reduce(uint8_t* Out, int64_t Stride, int32_t W, int32_t From, int32_t H, int32_t Rows,
                             TBandSink Band, void* BandArg, bool BandsInPlace) {
  const int32_t PW = FPicture->Width, PH = FPicture->Height, PS = FPicture->PixelSize();
  if (W < 1 || H < 1) return true;
  const TReductionKernels& K = ReductionKernels(CurrentReductionPath());
  // Below half the size along an axis the samples come from the picture
  // halved along it (pairs of pixels averaged), as the device samples its
  // first mip level there: the sampled level.
  const bool HX = FReducedSX < 0.5f && PW > 1, HY = FReducedSY < 0.5f && PH > 1;
  const int32_t NX = HX ? PW / 2 : PW, NY = HY ? PH / 2 : PH;
  // The level's point under each pixel centre.
  const auto ColumnTap = [&](int32_t X) {
    const double P = (FCovered.Left + X + 0.5 - FReducedOrigin.X) / FReducedSX;
    return ReduceTapAt(P * NX / PW - 0.5, NX);
  };
  // The level's pixels in use, from First; the taps grow with X.
  const int32_t First = ColumnTap(0).A, Count = ColumnTap(W - 1).B - First + 1;
  // 32-bit rows of a level of the picture's width are sampled where they
  // lie (mixed or not); others are first made 4-byte pixels of the level,
  // one more (never weighed) for a level of one pixel.
  const bool InPlace = PS == 4 && !HX && Count >= 2;
  FTaps.resize(size_t(W));
  FWeights.resize(4 * size_t(W));
  for (int32_t X = 0; X < W; ++X) {
    // Each output pixel mixes the pixel at its tap and the next one.
    const TReduceTap C = ColumnTap(X);
    int32_t A = C.A - First;
    uint32_t Weight = C.W;
    if (C.B == C.A || Weight == 0) {
      // The pixel at A alone: the next one weighs nothing, or the last
      // pixel in place weighs all as the second of a pair.
      Weight = 0;
      if (A + 1 >= Count && InPlace) {
        A -= 1;
        Weight = 256;
      }
    }
    FTaps[size_t(X)] = A;
    std::fill_n(FWeights.data() + 4 * size_t(X), 4, uint16_t(Weight));
  }
  // The picture's bytes read from each row.
  const int32_t PFirst = HX ? 2 * First : First, PCount = HX ? 2 * Count : Count;
  const size_t Bytes = size_t(PCount) * size_t(PS);
  FMixed.resize(Bytes);
  if (!InPlace) FSampled.resize(4 * (size_t(Count) + 1));
  const auto Line = [&](int32_t R) { return FPicture->Pixels8(R) + size_t(PFirst) * size_t(PS); };
  // Rows of the level: the picture's own, or (halved) the means of row
  // pairs, the last two kept, as the output rows step down the level.
  for (TLevelRow& L : FLevelRows) {
    L.Row = -1;
    if (HY) L.Bytes.resize(Bytes);
  }
  const auto LevelRow = [&](int32_t R, int32_t Keep) -> const uint8_t* {
    if (!HY) return Line(R);
    for (TLevelRow& L : FLevelRows)
      if (L.Row == R) return L.Bytes.data();
    TLevelRow& L = FLevelRows[0].Row == Keep ? FLevelRows[1] : FLevelRows[0];
    K.MeanRows(Line(2 * R), Line(2 * R + 1), L.Bytes.data(), Bytes);
    L.Row = R;
    return L.Bytes.data();
  };
  const uint32_t Alpha = PS == 3 ? 0xFF000000u : 0;
  int32_t BandTop = From;
  for (int32_t Y = From; Y < From + H; ++Y) {
    const double P = (FCovered.Top + Y + 0.5 - FReducedOrigin.Y) / FReducedSY;
    const TReduceTap Row = ReduceTapAt(P * NY / PH - 0.5, NY);
    // The two level rows mixed over the pixels in use; one row alone when
    // the other weighs nothing or is the same.
    const uint8_t* M = nullptr;
    if (Row.W == 0 || Row.A == Row.B) {
      M = LevelRow(Row.A, -1);
    } else {
      const uint8_t* A = LevelRow(Row.A, Row.B);
      const uint8_t* B = LevelRow(Row.B, Row.A);
      K.MixRows(A, B, Row.W, FMixed.data(), Bytes);
      M = FMixed.data();
    }
    const uint8_t* S = M;
    if (HX)
      K.HalvePixels(M, PS, FSampled.data(), Count);
    else if (PS == 3)
      K.WidenPixels(M, FSampled.data(), Count);
    else if (!InPlace)
      std::memcpy(FSampled.data(), M, 4 * size_t(Count));
    if (!InPlace) S = FSampled.data();
    K.MixColumns(S, FTaps.data(), FWeights.data(), Alpha, Out + Stride * (Band && !BandsInPlace ? Y - BandTop : Y - From),
                 W);
    if (Band && (Y + 1 - BandTop == Rows || Y + 1 == From + H)) {
      if (!Band(BandArg, BandTop, Y + 1)) return false;
      BandTop = Y + 1;
    }
  }
  return true;
}
