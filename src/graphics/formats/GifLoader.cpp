#include "graphics/formats/GifLoader.h"

#include <memory>
#include <string>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "files/Stream.h"
#include "graphics/formats/GifReader.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/ImageLoaders.h"

namespace {

// One frame collected for the atlas.
struct TImgStore {
  TGifImageDescriptor Descriptor;
  TGifGraphicsControlExtension GraphicControl;
  TDirectBitmap* Bitmap;  // the part of the frame inside the logical screen
  TRect Visible;          // where that part lies on the screen
};

// The part of Frame that lies on a W x H screen, so that the frames kept for
// the atlas never hold more than the atlas itself.
TImgStore Collect(TGifReader* Reader, TDirectBitmap* Frame, int32_t W, int32_t H) {
  const TGifImageDescriptor& D = Reader->Descriptor;
  const TRect V = Rect(std::min<int32_t>(D.Left, W), std::min<int32_t>(D.Top, H),
                       std::min<int32_t>(D.Left + Frame->Width, W), std::min<int32_t>(D.Top + Frame->Height, H));
  auto* Part = new TDirectBitmap(V.Right - V.Left, V.Bottom - V.Top, PF_BGRA8);
  Part->AssignPixels(Rect(0, 0, Part->Width, Part->Height), Frame, {V.Left - D.Left, V.Top - D.Top});
  TRefObject::Free(Frame);
  return {D, Reader->GraphicControl, Part, V};
}

struct TAtlas {
  TDirectBitmap* Bitmap = nullptr;
  int32_t Frames = 0;
  int32_t Duration = 0;
  std::string Delays;
};

int32_t FrameDelay(const TGifGraphicsControlExtension& G) {
  return G.Delay ? G.Delay * GifFrameDelayUnit : GifDefaultFrameDelay;
}

// Copies the transparent pixels of row Y of cell I from the same pixels of
// cell From, in columns [X0, X1).
void FillFrom(TDirectBitmap* A, int32_t W, int32_t I, int32_t From, int32_t Y, int32_t X0, int32_t X1) {
  TFColorA* Row = A->Row32(Y);
  TFColorA* Dst = Row + size_t(I) * W;
  const TFColorA* Src = Row + size_t(From) * W;
  for (int32_t X = std::max(X0, 0); X < std::min(X1, W); ++X)
    if (Dst[X].A == 0) Dst[X] = Src[X];
}

TAtlas BuildAtlas(TGifReader* Reader, TStream* Src, TDirectBitmap* First, int32_t W, int32_t H) {
  std::vector<TImgStore> Frames;
  TAtlas Result;
  TDirectBitmap* Frame = First;
  const int64_t Cell = std::max<int64_t>(W, 1) * std::max<int64_t>(H, 1);
  while (Frame) {
    const int32_t Delay = FrameDelay(Reader->GraphicControl);
    Result.Duration += Delay;
    if (!Result.Delays.empty()) Result.Delays += ',';
    Result.Delays += std::to_string(Delay);
    Frames.push_back(Collect(Reader, Frame, W, H));
    Frame = nullptr;
    try {
      Reader->InternalReadNext(Src, Frame);
    } catch (const std::exception&) {
      TRefObject::Free(std::exchange(Frame, nullptr));
    }
    if (Frame && Cell * int64_t(Frames.size() + 1) > GifAtlasLimit) TRefObject::Free(std::exchange(Frame, nullptr));
  }
  const int32_t N = int32_t(Frames.size());
  auto* A = new TDirectBitmap(W * N, H, PF_BGRA8);
  TRect PrevRect{};
  int32_t PrevDisposal = -1, RestoreIndex = -1;
  for (int32_t I = 0; I < N; ++I) {
    const TImgStore& F = Frames[size_t(I)];
    const TGifImageDescriptor& D = F.Descriptor;
    // The frame stays inside its own cell.
    if (F.Bitmap->Width > 0 && F.Bitmap->Height > 0)
      A->AssignPixels(Rect(I * W + F.Visible.Left, F.Visible.Top, I * W + F.Visible.Right, F.Visible.Bottom), F.Bitmap,
                      {0, 0});
    for (int32_t Y = 0; Y < H; ++Y) {
      if ((PrevDisposal == 0 || PrevDisposal == 1) && I > 0) {
        FillFrom(A, W, I, I - 1, Y, 0, W);
      } else if (PrevDisposal == 2 && I > 0) {
        const bool Inside = PrevRect.Right > PrevRect.Left && PrevRect.Bottom > PrevRect.Top && Y >= PrevRect.Top &&
                            Y < PrevRect.Bottom;
        if (!Inside) {
          FillFrom(A, W, I, I - 1, Y, 0, W);
        } else {
          FillFrom(A, W, I, I - 1, Y, 0, std::min<int32_t>(PrevRect.Left, W));
          FillFrom(A, W, I, I - 1, Y, std::max<int32_t>(PrevRect.Right, 0), W);
        }
      } else if (PrevDisposal == 3 && RestoreIndex >= 0) {
        FillFrom(A, W, I, RestoreIndex, Y, 0, W);
      }
    }
    PrevRect = Rect(D.Left, D.Top, D.Left + D.Width, D.Top + D.Height);
    PrevDisposal = (F.GraphicControl.Flags >> 2) & 7;
    if (PrevDisposal == 3) RestoreIndex = I;
  }
  for (TImgStore& F : Frames) TRefObject::Free(F.Bitmap);
  Result.Bitmap = A;
  Result.Frames = N;
  return Result;
}

}  // namespace

TBitmapStore* LoadGifStoreEx(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter,
                             bool Atlas) {
  if (!Src) return nullptr;
  auto* Reader = new TGifReader();
  if (!Reader->InternalCheck(Src)) {
    TRefObject::Free(Reader);
    return nullptr;
  }
  TDirectBitmap* Bitmap = nullptr;
  try {
    Reader->InternalRead(Src, Bitmap);
  } catch (const std::exception&) {
    // The frames read so far make the picture.
  }
  const int32_t W = Reader->Header.ScreenWidth, H = Reader->Header.ScreenHeight;
  TAtlas A;
  const bool MakeAtlas = Atlas && Reader->Animated && Bitmap && IsPictureSizeAllowed(W, H);
  if (MakeAtlas) {
    A = BuildAtlas(Reader, Src, Bitmap, W, H);
    Bitmap = A.Bitmap;
  }
  if (!Bitmap) {
    TRefObject::Free(Reader);
    return nullptr;
  }
  auto* Store = new TWrapperBitmapStore(FN, Bitmap, true, AFilter);
  if (TakeOwnership) TRefObject::Free(Src);
  if (MakeAtlas) {
    auto* Tag = new TTilesTag(Store);
    Tag->FrameCount = A.Frames;
    Tag->Columns = A.Frames;
    Tag->Rows = 1;
    Tag->TileWidth = W;
    Tag->TileHeight = H;
    Tag->Duration = A.Duration;
    Tag->AverageDelay = A.Frames ? A.Duration / A.Frames : 0;
    Tag->DelaysText = Data2ByteString(A.Delays.data(), int32_t(A.Delays.size()));
    Tag->RepCount = Reader->LoopCount;
    TRefObject::Free(Tag);
  }
  TRefObject::Free(Reader);
  return Store;
}

TBitmapStore* LoadGifStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  return LoadGifStoreEx(Src, FN, TakeOwnership, AFilter, false);
}
TBitmapStore* LoadGifFirstFrameStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  return LoadGifStoreEx(Src, FN, TakeOwnership, AFilter, false);
}
TBitmapStore* LoadGifAtlasStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  return LoadGifStoreEx(Src, FN, TakeOwnership, AFilter, true);
}
