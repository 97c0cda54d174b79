#include "media/sources/GifVideoSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Exception.h"
#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/Stream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/GifReader.h"
#include "graphics/formats/PictureLimits.h"
#include "media/sources/FrameSourceStartup.h"

namespace {

TOpenVideoFunc PrevOpenGifVideo = nullptr;
TCheckVideoFunc PrevCheckGifVideo = nullptr;

bool IsGifName(const String& FileName) { return CheckFileExt(FileName, u".gif"); }

// Reads one byte; false at the end of the stream.
bool GifByte(TStream* S, uint8_t& B) { return S->ReadBuffer(&B, 1) == 1; }

// Skips data sub-blocks up to and including the terminator; false at the
// end of the stream.
bool SkipGifSubBlocks(TStream* S) {
  uint8_t N = 0;
  for (;;) {
    if (!GifByte(S, N)) return false;
    if (N == 0) return true;
    if (S->GetCount() < N) return false;
    S->SetPosition(S->GetPosition() + N);
  }
}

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

bool HasGifLoopBlock(TStream* Stream) {
  if (!Stream) return false;
  const int64_t P0 = Stream->GetPosition();
  bool Found = false;
  try {
    Stream->SetPosition(0);
    uint8_t Header[13] = {};
    if (Stream->ReadBuffer(Header, 13) == 13 && std::memcmp(Header, "GIF", 3) == 0) {
      if (Header[10] & 0x80) Stream->SetPosition(13 + 3 * (int64_t(1) << ((Header[10] & 7) + 1)));
      uint8_t B = 0, Label = 0;
      // Extensions up to the first image.
      while (!Found && GifByte(Stream, B) && B == 0x21 && GifByte(Stream, Label)) {
        if (Label == 0xFF) {
          uint8_t N = 0;
          char Id[11] = {};
          if (!GifByte(Stream, N)) break;
          if (N == 11 && Stream->ReadBuffer(Id, 11) == 11 && std::memcmp(Id, "NETSCAPE2.0", 11) == 0) {
            Found = true;
            break;
          }
          if (N != 11) Stream->SetPosition(Stream->GetPosition() + N);
        }
        if (!SkipGifSubBlocks(Stream)) break;
      }
    }
  } catch (const std::exception&) {
    Found = false;
  }
  Stream->SetPosition(P0);
  return Found;
}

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
  TFrameSource::Dispose();
}

TGifVideoSource* TGifVideoSource::Init() {
  if (!IsGif || !FStream) return nullptr;
  TDirectBitmap* First = nullptr;
  try {
    FReader->InternalRead(FStream, First);
  } catch (const std::exception&) {
    TRefObject::Free(std::exchange(First, nullptr));
  }
  if (!First) return nullptr;
  TRefObject::Free(First);
  if (!HasGifLoopBlock(FStream)) return nullptr;
  ScreenWidth = FReader->Header.ScreenWidth;
  ScreenHeight = FReader->Header.ScreenHeight;
  LoopCount = FReader->LoopCount;
  if (!IsPictureSizeWithinCap(ScreenWidth, ScreenHeight)) return nullptr;

  // The frames' blocks, walked from the first one after the colour table.
  const uint8_t Flags = FReader->Header.ScreenFlags;
  const int64_t FirstPos = 13 + ((Flags & 0x80) ? 3 * (int64_t(1) << ((Flags & 7) + 1)) : 0);
  try {
    // The first read may hold the next frame's control block back for the
    // next frame; one skip takes it, and the walk starts clean.
    FStream->SetPosition(FirstPos);
    FReader->InternalReadNext2(FStream);
  } catch (const std::exception&) {
  }
  int64_t Pos = FirstPos;
  int64_t Total = 0;
  MinDelay = 1000;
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
    if (!More) break;
    TGifFrameData F;
    const TGifImageDescriptor& D = FReader->Descriptor;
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
  }
  if (Frames.empty()) return nullptr;
  LoopTime = int32_t(std::min<int64_t>(Total, INT32_MAX));
  FKeyMade.assign(Frames.size(), false);
  FCanvas = AllocSysBitmap(ScreenWidth, ScreenHeight, PF_BGRA8);
  if (!FCanvas) return nullptr;
  Params = DefVideoParams;
  Params.Size = {ScreenWidth, ScreenHeight};
  Params.Aspect = tva_none;
  Params.FPS = 1000.0 / MinDelay;
  Params.FPSNum = 1000;
  Params.FPSDen = MinDelay;
  Params.HasAlpha = true;
  Params.LoopTime = LoopTime;
  Params.FrameCount = LoopCount == 0 ? 1000000 : std::max(1, int32_t(double(LoopTime) / MinDelay + 0.5));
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
  try {
    FStream->SetPosition(F.StartPos);
    FReader->GraphicControl = {};
    FReader->GraphicControlSeen = false;
    FReader->InternalReadNext(FStream, B);
  } catch (const std::exception&) {
    TRefObject::Free(std::exchange(B, nullptr));
  }
  if (B && (B->Width != F.Width || B->Height != F.Height || B->PixelFormat != PF_BGRA8))
    TRefObject::Free(std::exchange(B, nullptr));
  return B;
}

void TGifVideoSource::DrawFrame(TPlane& Plane, int32_t Index, TDirectBitmap* Picture) const {
  const TGifFrameData& F = Frames[size_t(Index)];
  // Clipped to the screen: a frame may reach past it.
  const int32_t X0 = std::min<int32_t>(F.Left, ScreenWidth), Y0 = std::min<int32_t>(F.Top, ScreenHeight);
  const int32_t X1 = std::min<int32_t>(F.Left + F.Width, ScreenWidth);
  const int32_t Y1 = std::min<int32_t>(F.Top + F.Height, ScreenHeight);
  for (int32_t Y = Y0; Y < Y1; ++Y) {
    const auto* S = reinterpret_cast<const uint8_t*>(Picture->Row32(Y - F.Top)) + size_t(X0 - F.Left) * 4;
    uint8_t* D = Plane.data() + (size_t(Y) * size_t(ScreenWidth) + size_t(X0)) * 4;
    for (int32_t X = X0; X < X1; ++X, S += 4, D += 4)
      if (S[3] != 0) std::memcpy(D, S, 4);
  }
}

void TGifVideoSource::ClearRect(TPlane& Plane, int32_t Index) const {
  const TGifFrameData& F = Frames[size_t(Index)];
  const int32_t X0 = std::min<int32_t>(F.Left, ScreenWidth), Y0 = std::min<int32_t>(F.Top, ScreenHeight);
  const int32_t X1 = std::min<int32_t>(F.Left + F.Width, ScreenWidth);
  const int32_t Y1 = std::min<int32_t>(F.Top + F.Height, ScreenHeight);
  for (int32_t Y = Y0; Y < Y1; ++Y)
    std::memset(Plane.data() + (size_t(Y) * size_t(ScreenWidth) + size_t(X0)) * 4, 0, size_t(X1 - X0) * 4);
}

void TGifVideoSource::KeepKey(int32_t Index, const TPlane& Base) {
  if (FKeys.count(Index)) return;
  if (FKeyMade[size_t(Index)])
    LogOut(u"Twice Extracting KeyFrame#" + IntToStr(Index) + u" at " + FileName);
  FKeyMade[size_t(Index)] = true;
  const int64_t Bytes = int64_t(Base.size());
  while (!FKeyOrder.empty() && (int64_t(FKeys.size()) + 1) * Bytes > KeyBudgetBytes) {
    FKeys.erase(FKeyOrder.front());
    FKeyOrder.pop_front();
  }
  FKeys.emplace(Index, Base);
  FKeyOrder.push_back(Index);
}

bool TGifVideoSource::Compose(int32_t Index) {
  if (Index < 0 || Index >= int32_t(Frames.size()) || !FCanvas) return false;
  if (Index == LastIndex) return true;
  const size_t PlaneBytes = size_t(ScreenWidth) * size_t(ScreenHeight) * 4;
  TPlane Base;
  int32_t From = 0;
  if (LastIndex >= 0 && Index == LastIndex + 1 && !FNext.empty()) {
    Base = std::move(FNext);
    From = Index;
    // Until this frame is made, no picture continues from LastIndex.
    LastIndex = -1;
  } else {
    // The nearest kept key picture at or before Index; frame 0 is drawn
    // over a transparent screen.
    auto It = FKeys.upper_bound(Index);
    if (It != FKeys.begin()) {
      --It;
      From = It->first;
      Base = It->second;
    } else {
      Base.assign(PlaneBytes, 0);
    }
  }
  TPlane Saved;
  for (int32_t J = From; J <= Index; ++J) {
    if (J > 0 && Frames[size_t(J)].IsKey) KeepKey(J, Base);
    TDirectBitmap* Picture = ReadFrameBitmap(J);
    if (!Picture) return false;
    const int32_t Disposal = Frames[size_t(J)].Disposal;
    if (Disposal == 3) Saved = Base;
    DrawFrame(Base, J, Picture);
    TRefObject::Free(Picture);
    if (J == Index) {
      for (int32_t Y = 0; Y < ScreenHeight; ++Y)
        std::memcpy(FCanvas->Pixels8(Y), Base.data() + size_t(Y) * size_t(ScreenWidth) * 4, size_t(ScreenWidth) * 4);
    }
    // What the next frame is drawn over.
    if (Disposal == 2)
      ClearRect(Base, J);
    else if (Disposal == 3)
      Base.swap(Saved);
  }
  FNext = std::move(Base);
  LastIndex = Index;
  return true;
}

bool TGifVideoSource::GetFrameRGB(TSysBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Width != ScreenWidth || Bitmap->Height != ScreenHeight) return false;
  if (!Compose(RequestedFrame())) return false;
  Bitmap->AssignPixels(Rect(0, 0, ScreenWidth, ScreenHeight), FCanvas, {0, 0});
  return true;
}

bool TGifVideoSource::GetFrameYUV(TYUVImage* Image) {
  if (!Image || !Image->IsRGBA || Image->Width != ScreenWidth || Image->Height != ScreenHeight) return false;
  TSysBitmap* Plane = Image->LockTexture(fc_alpha);
  if (!Plane) return false;
  // A plane allocated with a margin takes the picture at its top-left.
  bool Ok = Plane->Width >= ScreenWidth && Plane->Height >= ScreenHeight &&
            Plane->PixelFormat->BytesPerPixel == 4 && Compose(RequestedFrame());
  if (Ok) Plane->AssignPixels(Rect(0, 0, ScreenWidth, ScreenHeight), FCanvas, {0, 0});
  Image->UnLockTexture(fc_alpha, Plane);
  return Ok;
}

bool IsAnimatedGifEx(const String& FileName, int64_t& FileSize) {
  if (!IsGifName(FileName) || !ReadFile) return false;
  TStream* S = ReadFile(FileName);
  if (!S) return false;
  bool Result = false;
  try {
    FileSize = S->GetSize();
    auto* Reader = new TGifReader();
    const bool Ok = Reader->InternalCheck(S);
    TRefObject::Free(Reader);
    Result = Ok && HasGifLoopBlock(S);
  } catch (const std::exception&) {
    Result = false;
  }
  TRefObject::Free(S);
  return Result;
}

bool IsAnimatedGif(const String& FileName) {
  int64_t Size = 0;
  return IsAnimatedGifEx(FileName, Size);
}

void InstallGifFrameSource() {
  if (OpenVideoFunc == &OpenGifVideo) return;
  PrevOpenGifVideo = OpenVideoFunc;
  PrevCheckGifVideo = CheckVideoFunc;
  OpenVideoFunc = &OpenGifVideo;
  CheckVideoFunc = &CheckGifVideo;
}
