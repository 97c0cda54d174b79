#include "media/sources/GifVideoSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/Exception.h"
#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/formats/GifReader.h"
#include "graphics/formats/PictureLimits.h"
#include "media/sources/FrameSourceStartup.h"

namespace {

TOpenVideoFunc PrevOpenGifVideo = nullptr;
TCheckVideoFunc PrevCheckGifVideo = nullptr;

bool IsGifName(const String& FileName) { return CheckFileExt(FileName, u".gif"); }

TFrameSource* OpenGifVideo(TStream* Stream, bool OwnStream, const String& FileName, const TVideoExtParams& Ext) {
  if (!Stream) return nullptr;
  if (!IsGifName(FileName)) {
    if (PrevOpenGifVideo) return PrevOpenGifVideo(Stream, OwnStream, FileName, Ext);
    if (OwnStream) TRefObject::Free(Stream);
    return nullptr;
  }
  auto* Source = new TGifVideoSource(Stream, OwnStream, FileName);
  TGifVideoSource* Ok = nullptr;
  try {
    Ok = Source->Init();
  } catch (const std::exception&) {
    Ok = nullptr;
  }
  if (!Ok) TRefObject::Free(Source);
  return Ok;
}

bool CheckGifVideo(const String& FileName) {
  if (IsGifName(FileName)) return true;
  return PrevCheckGifVideo ? PrevCheckGifVideo(FileName) : true;
}

}  // namespace

TGifVideoSource::TGifVideoSource(TStream* AStream, bool AOwnStream, const String& AFileName)
    : FileName(AFileName), FStream(AStream), FOwnStream(AOwnStream), FReader(new TGifReader()) {
  try {
    const int64_t P = FStream->GetPosition();
    IsGif = FReader->InternalCheck(FStream);
    FStream->SetPosition(P);
  } catch (const std::exception&) {
    IsGif = false;
  }
}

void TGifVideoSource::Dispose() {
  if (FOwnStream) TRefObject::Free(std::exchange(FStream, nullptr));
  TRefObject::Free(std::exchange(FReader, nullptr));
  TRefObject::Free(std::exchange(FCanvas, nullptr));
  Frames.clear();
  FKeys.clear();
  FComposed.clear();
  TFrameSource::Dispose();
}

TGifVideoSource* TGifVideoSource::Init() {
  if (!IsGif || !FStream) return nullptr;
  // The header and the global colour table; no frame is decoded here (the
  // first one is when it is first shown): the walk below refuses the frames
  // the decoder would.
  try {
    FReader->ReadScreen(FStream);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!HasGifLoopBlock(FStream)) return nullptr;
  ScreenWidth = FReader->Header.ScreenWidth;
  ScreenHeight = FReader->Header.ScreenHeight;
  if (ScreenWidth < 1 || ScreenHeight < 1) return nullptr;

  // The frames' blocks, walked from the first one after the colour table.
  const uint8_t Flags = FReader->Header.ScreenFlags;
  const int64_t FirstPos = 13 + ((Flags & 0x80) ? 3 * (int64_t(1) << ((Flags & 7) + 1)) : 0);
  int64_t Pos = FirstPos;
  int64_t Total = 0;
  TRect Cover;  // empty
  MinDelay = 1000;
  bool LoopCountRead = false;
  for (;;) {
    bool More = false;
    try {
      FStream->SetPosition(Pos);
      FReader->GraphicControl = {};
      FReader->GraphicControlSeen = false;
      More = FReader->InternalReadNext2(FStream);
    } catch (const std::exception&) {
      More = false;
    }
    // The loop count the blocks up to the second image state (a looping
    // block further on is not heeded).
    if (!LoopCountRead && (Frames.size() == 1 || !More)) {
      LoopCount = FReader->LoopCount;
      LoopCountRead = true;
    }
    if (!More) break;
    const TGifImageDescriptor& D = FReader->Descriptor;
    // A frame the reader would refuse to decode ends the list: every
    // composition from it on would pass through it.
    if (!IsPictureSizeAllowed(D.Width, D.Height) ||
        !CanExpandTo(FReader->SkippedDataBytes, MaxLzwRatio, int64_t(D.Width) * D.Height))
      break;
    TGifFrameData F;
    F.Left = D.Left;
    F.Top = D.Top;
    F.Width = D.Width;
    F.Height = D.Height;
    F.DescriptorFlags = D.Flags;
    if (FReader->GraphicControlSeen) std::memcpy(F.Control, &FReader->GraphicControl, sizeof(F.Control));
    const TGifGraphicsControlExtension& C = FReader->GraphicControl;
    F.Disposal = FReader->GraphicControlSeen ? (C.Flags >> 2) & 7 : 0;
    const int32_t Stored = FReader->GraphicControlSeen ? C.Delay : 0;
    F.DelayMs = Stored == 0 ? 50 : 10 * Stored;
    F.StartPos = Pos;
    F.NextPos = Pos = FStream->GetPosition();
    F.IsKey = int32_t(Frames.size()) % GifKeyInterval == 0;
    Total += F.DelayMs;
    MinDelay = std::min(MinDelay, F.DelayMs);
    Frames.push_back(F);
    // The covered part of the screen grows by the frame's part of it.
    const int32_t R = int32_t(std::min<int64_t>(int64_t(F.Left) + F.Width, ScreenWidth));
    const int32_t B = int32_t(std::min<int64_t>(int64_t(F.Top) + F.Height, ScreenHeight));
    if (F.Left < R && F.Top < B) {
      if (Cover.Right <= Cover.Left) {
        Cover = Rect(F.Left, F.Top, R, B);
      } else {
        Cover.Left = std::min<int32_t>(Cover.Left, F.Left);
        Cover.Top = std::min<int32_t>(Cover.Top, F.Top);
        Cover.Right = std::max(Cover.Right, R);
        Cover.Bottom = std::max(Cover.Bottom, B);
      }
    }
  }
  if (Frames.empty()) return nullptr;
  // Nothing on the screen, or more than the limits allow: no clip.
  CanvasRect = Cover;
  const int32_t CW = Cover.Right - Cover.Left, CH = Cover.Bottom - Cover.Top;
  if (!IsPictureSizeAllowed(CW, CH) || int64_t(CW) * CH > GifAtlasLimit) return nullptr;
  // Past the clip budget the pictures are composed smaller, by one factor
  // for both sides.
  FPictureSize = {CW, CH};
  if (int64_t(CW) * CH > GifClipPixelBudget) {
    const double F = std::sqrt(double(CW) * CH / double(GifClipPixelBudget));
    FPictureSize = {std::max(1, int32_t(CW / F)), std::max(1, int32_t(CH / F))};
  }
  const int32_t W = CanvasWidth(), H = CanvasHeight();
  LoopTime = int32_t(std::min<int64_t>(Total, INT32_MAX));
  FKeyMade.assign(Frames.size(), false);
  FCanvas = AllocSysBitmap(W, H, PF_BGRA8);
  if (!FCanvas) return nullptr;
  Params = DefVideoParams;
  Params.Size = {W, H};
  Params.Aspect = tva_none;
  Params.FPS = 1000.0 / MinDelay;
  Params.FPSNum = 1000;
  Params.FPSDen = MinDelay;
  Params.HasAlpha = true;
  Params.LoopTime = LoopTime;
  // A finite loop count plays every loop, then the last frame holds.
  Params.FrameCount = LoopCount == 0 ? 1000000
                                     : std::max(1, int32_t(std::min(1e6, double(LoopTime) * LoopCount / MinDelay + 0.5)));
  Params.Codec = u"GIF";
  return this;
}

bool TGifVideoSource::DecodeFrame(int32_t Index) {
  RequestedIndex = Index;
  return true;
}

int32_t TGifVideoSource::FrameAtTime(int64_t T) const {
  if (Frames.empty()) return 0;
  if (T < 0) T = 0;
  if (LoopTime > 0) {
    if (LoopCount > 0 && T / LoopTime >= LoopCount)
      T = LoopTime;  // the animation stopped on its last frame
    else
      T %= LoopTime;
  }
  int64_t Sum = 0;
  for (size_t I = 0; I < Frames.size(); ++I) {
    Sum += Frames[I].DelayMs;
    if (Sum > T) return int32_t(I);
  }
  return int32_t(Frames.size()) - 1;
}

int32_t TGifVideoSource::RequestedFrame() const { return FrameAtTime(int64_t(RequestedIndex) * MinDelay); }

TDirectBitmap* TGifVideoSource::ReadFrameBitmap(int32_t Index) {
  if (Index < 0 || Index >= int32_t(Frames.size())) return nullptr;
  const TGifFrameData& F = Frames[size_t(Index)];
  TDirectBitmap* B = nullptr;
  // Only the covered part of the frame is kept, and decoded down to its
  // last kept row: a frame far larger than the screen costs neither its
  // size nor the decode of its rows off the screen.
  FReader->ClipToScreenPart = true;
  FReader->ScreenPart = CanvasRect;
  try {
    FStream->SetPosition(F.StartPos);
    FReader->GraphicControl = {};
    FReader->GraphicControlSeen = false;
    FReader->InternalReadNext(FStream, B);
  } catch (const std::exception&) {
    TRefObject::Free(std::exchange(B, nullptr));
  }
  const TRect& K = FReader->Kept;
  if (B && (FReader->Descriptor.Left != F.Left || FReader->Descriptor.Top != F.Top ||
            B->Width != K.Right - K.Left || B->Height != K.Bottom - K.Top || B->PixelFormat != PF_BGRA8))
    TRefObject::Free(std::exchange(B, nullptr));
  FPictureOrigin = {F.Left + K.Left, F.Top + K.Top};
  return B;
}

// The covered part's column under canvas column X (its pixel centre), and
// the same for rows: the identity when the picture is not made smaller.
int32_t TGifVideoSource::ScreenColumn(int32_t X) const {
  const int64_t Covered = CanvasRect.Right - CanvasRect.Left;
  return int32_t((2 * int64_t(X) + 1) * Covered / (2 * int64_t(CanvasWidth())));
}

int32_t TGifVideoSource::ScreenRow(int32_t Y) const {
  const int64_t Covered = CanvasRect.Bottom - CanvasRect.Top;
  return int32_t((2 * int64_t(Y) + 1) * Covered / (2 * int64_t(CanvasHeight())));
}

namespace {

// The first of the N canvas positions whose screen position (by Map,
// non-decreasing) is at least P.
template <class F>
int32_t FirstCanvasAt(int64_t P, int32_t N, int64_t Covered, F Map) {
  int64_t C = std::clamp<int64_t>(P * N / std::max<int64_t>(Covered, 1), 0, N);
  while (C > 0 && Map(int32_t(C - 1)) >= P) --C;
  while (C < N && Map(int32_t(C)) < P) ++C;
  return int32_t(C);
}

}  // namespace

TRect TGifVideoSource::FrameOnCanvas(int32_t Index) const {
  const TGifFrameData& F = Frames[size_t(Index)];
  // The frame's part of the covered screen, relative to it.
  const int64_t L = std::max<int64_t>(F.Left, CanvasRect.Left) - CanvasRect.Left;
  const int64_t T = std::max<int64_t>(F.Top, CanvasRect.Top) - CanvasRect.Top;
  const int64_t R = std::min<int64_t>(int64_t(F.Left) + F.Width, CanvasRect.Right) - CanvasRect.Left;
  const int64_t B = std::min<int64_t>(int64_t(F.Top) + F.Height, CanvasRect.Bottom) - CanvasRect.Top;
  if (L >= R || T >= B) return {};
  const int32_t W = CanvasWidth(), H = CanvasHeight();
  const int64_t CW = CanvasRect.Right - CanvasRect.Left, CH = CanvasRect.Bottom - CanvasRect.Top;
  auto Col = [this](int32_t X) { return int64_t(ScreenColumn(X)); };
  auto Row = [this](int32_t Y) { return int64_t(ScreenRow(Y)); };
  const TRect C = Rect(FirstCanvasAt(L, W, CW, Col), FirstCanvasAt(T, H, CH, Row), FirstCanvasAt(R, W, CW, Col),
                       FirstCanvasAt(B, H, CH, Row));
  if (C.Left >= C.Right || C.Top >= C.Bottom) return {};
  return C;
}

void TGifVideoSource::DrawFrame(int32_t Index, TDirectBitmap* Picture) {
  // Clipped to the canvas: a frame may reach past the screen, or lie
  // outside what the canvas holds.
  const TRect C = FrameOnCanvas(Index);
  if (C.Right <= C.Left) return;
  const bool Smaller = CanvasWidth() != CanvasRect.Right - CanvasRect.Left;
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y) {
    const auto* Row =
        reinterpret_cast<const uint8_t*>(Picture->Row32(ScreenRow(Y) + CanvasRect.Top - FPictureOrigin.Y));
    uint8_t* D = FCanvas->Pixels8(Y) + size_t(C.Left) * 4;
    if (!Smaller) {
      const uint8_t* S = Row + size_t(C.Left + CanvasRect.Left - FPictureOrigin.X) * 4;
      for (int32_t X = C.Left; X < C.Right; ++X, S += 4, D += 4)
        if (S[3] != 0) std::memcpy(D, S, 4);
      continue;
    }
    for (int32_t X = C.Left; X < C.Right; ++X, D += 4) {
      const uint8_t* S = Row + size_t(ScreenColumn(X) + CanvasRect.Left - FPictureOrigin.X) * 4;
      if (S[3] != 0) std::memcpy(D, S, 4);
    }
  }
}

void TGifVideoSource::ClearRect(const TRect& C) {
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
    std::memset(FCanvas->Pixels8(Y) + size_t(C.Left) * 4, 0, size_t(C.Right - C.Left) * 4);
}

void TGifVideoSource::CopyRect(const TRect& C, TPlane& Out) const {
  const size_t Row = size_t(C.Right - C.Left) * 4;
  Out.resize(Row * size_t(C.Bottom - C.Top));
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
    std::memcpy(Out.data() + size_t(Y - C.Top) * Row, FCanvas->Pixels8(Y) + size_t(C.Left) * 4, Row);
}

void TGifVideoSource::PasteRect(const TRect& C, const TPlane& In) {
  const size_t Row = size_t(C.Right - C.Left) * 4;
  if (In.size() < Row * size_t(std::max(0, C.Bottom - C.Top))) return;
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y)
    std::memcpy(FCanvas->Pixels8(Y) + size_t(C.Left) * 4, In.data() + size_t(Y - C.Top) * Row, Row);
}

void TGifVideoSource::KeepKey(int32_t Index) {
  if (FKeys.count(Index)) return;
  if (FKeyMade[size_t(Index)])
    LogOut(u"Twice Extracting KeyFrame#" + IntToStr(Index) + u" at " + FileName);
  FKeyMade[size_t(Index)] = true;
  const int64_t Bytes = int64_t(CanvasWidth()) * CanvasHeight() * 4;
  while (!FKeyOrder.empty() && (int64_t(FKeys.size()) + 1) * Bytes > KeyBudgetBytes) {
    FKeys.erase(FKeyOrder.front());
    FKeyOrder.pop_front();
  }
  CopyRect(Rect(0, 0, CanvasWidth(), CanvasHeight()), FKeys[Index]);
  FKeyOrder.push_back(Index);
}

void TGifVideoSource::KeepComposed(int32_t Index) {
  if (FComposed.count(Index)) return;
  const int64_t Bytes = int64_t(CanvasWidth()) * CanvasHeight() * 4 + int64_t(FPendingSaved.size());
  if (FComposedBytes + Bytes > ComposedBudgetBytes) return;
  TComposedFrame& K = FComposed[Index];
  CopyRect(Rect(0, 0, CanvasWidth(), CanvasHeight()), K.Canvas);
  K.Saved = FPendingSaved;
  FComposedBytes += Bytes;
}

void TGifVideoSource::ApplyPendingDisposal() {
  if (FPendingDisposal == 2)
    ClearRect(FPendingRect);
  else if (FPendingDisposal == 3)
    PasteRect(FPendingRect, FPendingSaved);
  FPendingDisposal = 0;
  FPendingSaved.clear();
}

bool TGifVideoSource::Compose(int32_t Index) {
  if (Index < 0 || Index >= int32_t(Frames.size()) || !FCanvas) return false;
  if (Index == LastIndex) return true;
  // A frame composed before comes back as it was, with its disposal to come.
  if (auto Done = FComposed.find(Index); Done != FComposed.end()) {
    PasteRect(Rect(0, 0, CanvasWidth(), CanvasHeight()), Done->second.Canvas);
    const int32_t Disposal = Frames[size_t(Index)].Disposal;
    FPendingDisposal = Disposal == 2 || Disposal == 3 ? Disposal : 0;
    FPendingRect = FrameOnCanvas(Index);
    FPendingSaved = Done->second.Saved;
    LastIndex = Index;
    return true;
  }
  // The canvas holds LastIndex's picture with its disposal still to come:
  // going on from it, from the nearest kept key picture past it, or from a
  // transparent screen before frame 0.
  int32_t From = 0;
  auto It = FKeys.upper_bound(Index);
  const int32_t Key = It != FKeys.begin() ? std::prev(It)->first : -1;
  if (LastIndex >= 0 && LastIndex < Index && LastIndex >= Key) {
    ApplyPendingDisposal();
    From = LastIndex + 1;
  } else if (Key >= 0) {
    PasteRect(Rect(0, 0, CanvasWidth(), CanvasHeight()), FKeys[Key]);
    From = Key;
  } else {
    ClearRect(Rect(0, 0, CanvasWidth(), CanvasHeight()));
  }
  FPendingDisposal = 0;
  FPendingSaved.clear();
  // Until the frame is made, the canvas holds no frame's picture.
  LastIndex = -1;
  for (int32_t J = From; J <= Index; ++J) {
    if (J > 0 && Frames[size_t(J)].IsKey) KeepKey(J);
    // A frame with no pixel on the canvas is not decoded.
    const TRect C = FrameOnCanvas(J);
    const int32_t Disposal = Frames[size_t(J)].Disposal;
    if (C.Right > C.Left) {
      TDirectBitmap* Picture = ReadFrameBitmap(J);
      if (!Picture) return false;
      // Only the frame's own rectangle changes before its disposal applies:
      // disposal 3 puts that part back.
      if (Disposal == 3) CopyRect(C, FPendingSaved);
      DrawFrame(J, Picture);
      TRefObject::Free(Picture);
    }
    FPendingDisposal = Disposal == 2 || Disposal == 3 ? Disposal : 0;
    FPendingRect = C;
    KeepComposed(J);
    if (J < Index) ApplyPendingDisposal();
  }
  LastIndex = Index;
  return true;
}

bool TGifVideoSource::GetFrameRGB(TSysBitmap* Bitmap) {
  const int32_t W = CanvasWidth(), H = CanvasHeight();
  if (!Bitmap || Bitmap->Width != W || Bitmap->Height != H) return false;
  if (!Compose(RequestedFrame())) return false;
  Bitmap->AssignPixels(Rect(0, 0, W, H), FCanvas, {0, 0});
  return true;
}

bool TGifVideoSource::GetFrameYUV(TYUVImage* Image) {
  const int32_t W = CanvasWidth(), H = CanvasHeight();
  if (!Image || !Image->IsRGBA || Image->Width != W || Image->Height != H) return false;
  TSysBitmap* Plane = Image->LockTexture(fc_alpha);
  if (!Plane) return false;
  // A plane allocated with a margin takes the picture at its top-left.
  bool Ok = Plane->Width >= W && Plane->Height >= H && Plane->PixelFormat->BytesPerPixel == 4 &&
            Compose(RequestedFrame());
  if (Ok) Plane->AssignPixels(Rect(0, 0, W, H), FCanvas, {0, 0});
  Image->UnLockTexture(fc_alpha, Plane);
  return Ok;
}

void InstallGifFrameSource() {
  if (OpenVideoFunc == &OpenGifVideo) return;
  PrevOpenGifVideo = OpenVideoFunc;
  PrevCheckGifVideo = CheckVideoFunc;
  OpenVideoFunc = &OpenGifVideo;
  CheckVideoFunc = &CheckGifVideo;
}
