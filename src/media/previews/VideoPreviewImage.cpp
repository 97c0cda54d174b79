#include "media/previews/VideoPreviewImage.h"

#include <algorithm>
#include <utility>

#include "app/core/FileTypes.h"
#include "base/List.h"
#include "files/Stream.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/ops/BitmapOps.h"
#include "media/previews/DirectYUVImage.h"
#include "media/previews/VideoPreviewPerforation.h"

double VideoPreviewTime(double DurationMs) { return std::min(DurationMs * 0.5, 10000.0); }

TVideoPreviewImage::TVideoPreviewImage(const String& FN, TFrameSource* ASource, bool AOwnsSource,
                                       const TLoadFilter& AFilter)
    : TSysBitmapStore(FN, VideoDisplaySize(ASource->Params, true), PF_BGRA8, AFilter),
      Source(ASource),
      ColorSpace(ASource->Params.ColorSpace),
      OwnsSource(AOwnsSource) {}

void TVideoPreviewImage::Dispose() {
  TRefObject::Free(std::exchange(YUV, nullptr));
  TFrameSource* S = std::exchange(Source, nullptr);
  if (OwnsSource) TRefObject::Free(S);
  TSysBitmapStore::Dispose();
}

void TVideoPreviewImage::NeedYUV() {
  std::lock_guard G(FLevelLock);
  if (YUV || !Source) return;
  YUV = new TDirectYUVImage(Source->Params);
  TFrameInfo Info;
  const int32_t Index = Source->GetFrameIndex(VideoPreviewTime(Source->GetDurationInMs()));
  if (Source->DecodeFrameEx(Index, Info)) {
    Source->GetFrameYUV(YUV);
  } else if (!Source->DecodeFrameEx(0, Info)) {
    // The source was opened without decoding a frame: one whose first frame
    // does not decode either holds no picture at all.
    TRefObject::Free(std::exchange(YUV, nullptr));
  }
  TFrameSource* S = std::exchange(Source, nullptr);
  if (OwnsSource) TRefObject::Free(S);
}

namespace {

// Perforation drawn before a quarter turn, so that the strips end up along
// the top and bottom edges: Bitmap is replaced by the perforated copy.
bool PerforateBeforeTurn(TRef<TSysBitmap>& Bitmap) {
  if (!DrawPerforation) return false;
  TBitmap* Done = DrawPerforation(Bitmap.Get(), false);
  if (!Done) return false;
  Bitmap = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(Done->Width, Done->Height, PF_BGRA8));
  Bitmap->Assign(Done);
  Done->Free();
  return true;
}

}  // namespace

TMipLevelResult TVideoPreviewImage::GetOriginal(int32_t Level) {
  if (Level < 0 || Level > 30) return {};
  NeedYUV();
  if (!YUV) return {};
  // Every level is made from the frame straight at its own size (the
  // halved display size), never through the full display size first.
  TSize Size = YUV->DisplaySize;
  for (int32_t I = 0; I < Level; ++I) Size = {(Size.cx + 1) / 2, (Size.cy + 1) / 2};
  TDirectBitmap* Decoded = YUV->GetBmp(true, ColorSpace, Size);
  if (!Decoded) return {};
  TRef<TSysBitmap> Bitmap = TRef<TSysBitmap>::Adopt(new TSysDirectWrapper(Decoded, true));
  bool Perforate = DrawPerforation != nullptr;
  const int32_t R = YUV->Rotation;
  if (R == 90 || R == 270) {
    if (Perforate && PerforateBeforeTurn(Bitmap)) Perforate = false;
    TRef<TSysBitmap> Turned = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(Bitmap->Height, Bitmap->Width, PF_BGRA8));
    if (R == 90)
      Bmp32_Rotate90CW(Bitmap.Get(), Turned.Get());
    else
      Bmp32_Rotate90CCW(Bitmap.Get(), Turned.Get());
    Bitmap = Turned;
  } else if (R == 180) {
    Bmp32_Rotate180(Bitmap.Get());
  }
  TBitmap* Result = Bitmap.Detach();
  if (Perforate) Result = DrawPerforation(Result, true);
  return {Result, true, Level};
}

TBitmapStore* LoadVideoPreviewStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter) {
  if (!Src) return nullptr;
  const int64_t P0 = Src->GetPosition();
  TVideoExtParams Ext = DefVideoExtParams;
  Ext.UseThreads = true;
  Ext.SkipFirstDecode = true;  // the middle frame is decoded after a seek anyway
  Ext.OnePicture = true;       // no pictures decoded past the one taken
  TFrameSource* Source = nullptr;
  try {
    Source = OpenVideoEx(Src, false, FN, Ext);
  } catch (...) {
    Source = nullptr;
  }
  if (!Source) {
    Src->SetPosition(P0);
    return nullptr;
  }
  auto* Store = new TVideoPreviewImage(FN, Source, true, AFilter);
  if (TakeOwnership) {
    Source->GetTags()->Add(Src);  // the caller's reference lives as long as the source
    return Store;
  }
  Store->NeedYUV();
  if (!Store->YUV) {
    Store->Free();
    Src->SetPosition(P0);
    return nullptr;
  }
  return Store;
}

void InstallVideoPreviews() {
  static bool Installed = false;
  if (Installed) return;
  Installed = true;
  RegisterImageLoaderBefore(&LoadGifStore, &LoadVideoPreviewStore, ExtList2DynArray(VideoExtList, u"."));
}
