#include "graphics/formats/GifLoader.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "files/Stream.h"
#include "graphics/formats/GifReader.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/ImageLoaders.h"

namespace {

// One image of the file, cut to the logical screen.
struct TImgStore {
  TGifImageDescriptor Descriptor;
  TGifGraphicsControlExtension GraphicControl;
  bool OwnControl;        // a graphic control extension came before it
  TDirectBitmap* Bitmap;  // the part of the image inside the logical screen
  TRect Visible;          // where that part lies on the screen
};

// The frame just read (the part of it on the screen the reader kept), with
// where it lies on the screen.
TImgStore Collect(TGifReader* Reader, TDirectBitmap* Frame) {
  const TGifImageDescriptor& D = Reader->Descriptor;
  const TRect& K = Reader->Kept;
  const TRect V = Rect(D.Left + K.Left, D.Top + K.Top, D.Left + K.Left + Frame->Width, D.Top + K.Top + Frame->Height);
  return {D, Reader->GraphicControl, Reader->GraphicControlSeen, Frame, V};
}

// Image I drawn over Screen (W pixels a row) where it is not transparent.
void DrawImage(const TImgStore& I, TFColorA* Screen, int32_t W) {
  for (int32_t Y = 0; Y < I.Bitmap->Height; ++Y) {
    const TFColorA* S = I.Bitmap->Row32(Y);
    TFColorA* D = Screen + size_t(I.Visible.Top + Y) * size_t(W) + size_t(I.Visible.Left);
    for (int32_t X = 0; X < I.Bitmap->Width; ++X)
      if (S[X].A) D[X] = S[X];
  }
}

struct TAtlas {
  TDirectBitmap* Bitmap = nullptr;
  int32_t Frames = 0;
  int32_t Duration = 0;
  std::string Delays;
};

// Composes the images on a screen the way players show them and keeps a
// picture of the screen for every frame:
// - every image is a frame; one without a graphic control extension has
//   no delay and no disposal;
// - a frame is shown for the delay of its extension, then its disposal
//   applies: 2 clears the image's rectangle, 3 puts the screen back as it
//   was before the image was drawn;
// - a frame of delay 0 is not kept on its own: what it leaves on the screen
//   shows in the next frame. When every frame has delay 0 (players then use
//   a default), each is kept with the default delay, and a last frame of
//   delay 0 is kept as well.
class TFrameComposer {
public:
  TFrameComposer(int32_t W, int32_t H) : FW(W), FH(H), FScreen(size_t(W) * size_t(H)) {}
  ~TFrameComposer() {
    for (TFrameCell& C : FCells) TRefObject::Free(C.Bitmap);
  }

  // Adds an image; false when the frame it ends would pass the atlas limit
  // (reading stops then).
  bool Add(const TImgStore& I) {
    if (FImages > 0 && !EndFrame()) return false;
    FDelay = I.OwnControl ? I.GraphicControl.Delay : 0;
    FDisposals.clear();
    FHasSaved = false;
    ++FImages;
    const int32_t Disposal = I.OwnControl ? (I.GraphicControl.Flags >> 2) & 7 : 0;
    if (Disposal == 3 && !FHasSaved) {
      FSaved = FScreen;
      FHasSaved = true;
    }
    DrawImage(I, FScreen.data(), FW);
    FDisposals.push_back({Disposal, I.Visible});
    return true;
  }

  // Ends the last frame and lays the frames kept out in one row of cells.
  TAtlas Finish() {
    TAtlas A;
    if (FImages > 0) EndFrame(true);
    if (FCells.empty()) return A;
    const int32_t N = int32_t(FCells.size());
    A.Bitmap = new TDirectBitmap(FW * N, FH, PF_BGRA8);
    for (int32_t I = 0; I < N; ++I) {
      TFrameCell& C = FCells[size_t(I)];
      A.Bitmap->AssignPixels(Rect(I * FW, 0, I * FW + FW, FH), C.Bitmap, {0, 0});
      const int32_t Delay = C.Delay ? C.Delay * GifFrameDelayUnit : GifDefaultFrameDelay;
      A.Duration += Delay;
      if (!A.Delays.empty()) A.Delays += ',';
      A.Delays += std::to_string(Delay);
    }
    A.Frames = N;
    return A;
  }

private:
  struct TFrameCell {
    TDirectBitmap* Bitmap;
    int32_t Delay;  // GIF units
  };
  struct TDisposal {
    int32_t Method;
    TRect Rect;
  };

  // Keeps the screen as a frame, then applies the frame's disposals; false
  // when one more cell would pass the atlas limit.
  bool EndFrame(bool Last = false) {
    if (FDelay > 0) {
      FSeenDelay = true;
      // Frames of delay 0 before this one show in it.
      while (!FCells.empty() && FCells.back().Delay == 0) {
        TRefObject::Free(FCells.back().Bitmap);
        FCells.pop_back();
      }
    } else if (Last && FSeenDelay && !FCells.empty()) {
      // A last frame of delay 0 after real frames: the zero-delay frames
      // before it show in it.
      while (!FCells.empty() && FCells.back().Delay == 0) {
        TRefObject::Free(FCells.back().Bitmap);
        FCells.pop_back();
      }
    }
    if (int64_t(FW) * FH * int64_t(FCells.size() + 1) > GifAtlasLimit) return false;
    auto* B = new TDirectBitmap(FW, FH, PF_BGRA8);
    for (int32_t Y = 0; Y < FH; ++Y)
      std::memcpy(B->Row32(Y), FScreen.data() + size_t(Y) * size_t(FW), size_t(FW) * sizeof(TFColorA));
    FCells.push_back({B, FDelay});
    for (const TDisposal& D : FDisposals) {
      if (D.Method == 2)
        for (int32_t Y = D.Rect.Top; Y < D.Rect.Bottom; ++Y)
          std::fill_n(FScreen.data() + size_t(Y) * size_t(FW) + size_t(D.Rect.Left), D.Rect.Right - D.Rect.Left,
                      TFColorA{});
      else if (D.Method == 3 && FHasSaved)
        FScreen = FSaved;
    }
    FDisposals.clear();
    FHasSaved = false;
    return true;
  }

  int32_t FW, FH;
  std::vector<TFColorA> FScreen;  // the logical screen, transparent at first
  std::vector<TFColorA> FSaved;   // the screen before the frame's first disposal-3 image
  bool FHasSaved = false;
  std::vector<TDisposal> FDisposals;  // of the current frame's images, in order
  int32_t FImages = 0;
  int32_t FDelay = 0;  // of the current frame, GIF units
  bool FSeenDelay = false;
  std::vector<TFrameCell> FCells;
};

TAtlas BuildAtlas(TGifReader* Reader, TStream* Src, TDirectBitmap* First, int32_t W, int32_t H) {
  TFrameComposer Composer(W, H);
  TDirectBitmap* Frame = First;
  while (Frame) {
    TImgStore I = Collect(Reader, Frame);
    const bool More = Composer.Add(I);
    TRefObject::Free(I.Bitmap);
    if (!More) break;
    Frame = nullptr;
    try {
      Reader->InternalReadNext(Src, Frame);
    } catch (const std::exception&) {
      TRefObject::Free(std::exchange(Frame, nullptr));
    }
  }
  return Composer.Finish();
}

// The images from First on drawn on the W x H screen (transparent at
// first) in file order; all of them (a tiled GIF: the one picture viewers
// show), or the first alone.
TDirectBitmap* ComposeOnScreen(TGifReader* Reader, TStream* Src, TDirectBitmap* First, int32_t W, int32_t H,
                               bool All) {
  auto* Screen = new TDirectBitmap(W, H, PF_BGRA8);
  Screen->FillRect(Rect(0, 0, W, H), TFColorA{});
  TDirectBitmap* Frame = First;
  while (Frame) {
    TImgStore I = Collect(Reader, Frame);
    DrawImage(I, Screen->Row32(0), W);
    TRefObject::Free(I.Bitmap);
    Frame = nullptr;
    if (!All) break;
    try {
      Reader->InternalReadNext(Src, Frame);
    } catch (const std::exception&) {
      TRefObject::Free(std::exchange(Frame, nullptr));
    }
  }
  return Screen;
}

// The logical screen's size from the header at the stream's position (the
// position is kept); 0 x 0 when it cannot be read.
TSize GifScreenSize(TStream* Src) {
  const int64_t P0 = Src->GetPosition();
  TGIFHeader H{};
  const bool Ok = Src->ReadBuffer(&H, int32_t(sizeof(H))) == int32_t(sizeof(H));
  Src->SetPosition(P0);
  return Ok ? TSize{H.ScreenWidth, H.ScreenHeight} : TSize{};
}

}  // namespace

TBitmapStore* LoadGifStoreEx(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter,
                             bool Atlas) {
  if (!Src) return nullptr;
  // Decided before the reader moves the stream on.
  const bool Tiled = IsTiledGif(Src);
  auto* Reader = new TGifReader();
  if (!Reader->InternalCheck(Src)) {
    TRefObject::Free(Reader);
    return nullptr;
  }
  // A screen larger than the whole atlas may be gives the first frame alone,
  // at its own size; any other picture is the size of the screen (as
  // players show a GIF), and only what lies on the screen is kept of each
  // frame.
  const TSize Screen = GifScreenSize(Src);
  const int32_t W = Screen.cx, H = Screen.cy;
  const bool ScreenFits = IsPictureSizeAllowed(W, H) && int64_t(W) * H <= GifAtlasLimit;
  if (ScreenFits) {
    Reader->ClipToScreenPart = true;
    Reader->ScreenPart = Rect(0, 0, W, H);
  }
  TDirectBitmap* Bitmap = nullptr;
  try {
    Reader->InternalRead(Src, Bitmap);
  } catch (const std::exception&) {
    // The frames read so far make the picture.
  }
  TAtlas A;
  // A tiled GIF is one picture on every road, the atlas's too: one frame
  // whatever layout a project stored for it.
  const bool Compose = Tiled && Bitmap && ScreenFits;
  const bool MakeAtlas = Atlas && !Compose && Reader->Animated && Bitmap && ScreenFits;
  if (MakeAtlas) {
    A = BuildAtlas(Reader, Src, Bitmap, W, H);
    Bitmap = A.Bitmap;
  } else if (Bitmap && ScreenFits) {
    Bitmap = ComposeOnScreen(Reader, Src, Bitmap, W, H, Compose);
  }
  if (Compose && Atlas) {
    A.Frames = 1;
    A.Duration = GifDefaultFrameDelay;
    A.Delays = std::to_string(GifDefaultFrameDelay);
  }
  if (!Bitmap) {
    TRefObject::Free(Reader);
    return nullptr;
  }
  auto* Store = new TWrapperBitmapStore(FN, Bitmap, true, AFilter);
  if (TakeOwnership) TRefObject::Free(Src);
  if (MakeAtlas || (Compose && Atlas)) {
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
