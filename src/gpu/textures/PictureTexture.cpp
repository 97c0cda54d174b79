#include "gpu/textures/PictureTexture.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
  SetExactSize(Bitmap ? TSize{Bitmap->Width, Bitmap->Height} : TSize{0, 0});
  Uploaded = false;
}

TFloatPoint TPictureTexture::TexPos(float X, float Y) const {
  const float U = float(X * InvTexWidth), V = float(Y * InvTexHeight);
  return {U, FFlipped ? 1.0f - V : V};
}

void TPictureTexture::DoUpdateTexture(TSysBitmap* Bitmap) {
  if (!FPicture) return;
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
  const int64_t Step = EvenRowStep(FPicture);
  const int32_t W = FPicture->Width, H = FPicture->Height;
  if (!Step || W != Size.cx || H != Size.cy) return false;
  // The row lowest in memory comes first.
  const uint8_t* First = FPicture->Pixels8(Step < 0 ? H - 1 : 0);
  const int64_t Stride = Step < 0 ? -Step : Step;
  if (FPicture->PixelFormat != PF_BGR8) return S->WriteRows(Rect(0, 0, W, H), First, int32_t(Stride));
  // Opaque 24-bit rows: widened once into a block the upload takes whole.
  FWide.resize(size_t(W) * size_t(H) * 4);
  uint8_t* Out = FWide.data();
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint8_t* In = First + Stride * Y;
    for (int32_t X = 0; X < W; ++X, In += 3, Out += 4) {
      Out[0] = In[0];
      Out[1] = In[1];
      Out[2] = In[2];
      Out[3] = 255;
    }
  }
  return S->WriteRows(Rect(0, 0, W, H), FWide.data(), W * 4);
}

void TPictureTexture::DrawQuad(const TFloatPoint& Origin, const TFlatVector& VX, const TFlatVector& VY, bool Plain) {
  if (Opacity == 0 || !FPicture || !Screen || !Screen->GetInited()) return;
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
