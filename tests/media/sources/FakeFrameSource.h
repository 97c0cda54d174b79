#pragma once
// A synthetic frame source: frame i has Y samples i + x + y, U samples 100 + i
// and V samples 200 - i (all modulo 256); it records the indices asked of it
// and clamps them to its frames, as file sources do. With KeepsPictures it
// lends its pictures by reference as decoders do, counting those held.

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "base/Exception.h"
#include "graphics/core/SysBitmap.h"
#include "media/ffmpeg/FrameConversion.h"
#include "media/frames/DecodedPicture.h"
#include "media/frames/VideoSource.h"

// A picture lent by reference; Held counts the pictures held at once.
class TFakePicture : public TDecodedPicture {
public:
  explicit TFakePicture(std::shared_ptr<std::atomic<int32_t>> AHeld) : FHeldCount(std::move(AHeld)) {}
  bool Holds() const override { return FHolds; }
  bool CopyTo(TYUVImage*) override { return false; }
  void Release() override {
    if (FHolds) --*FHeldCount;
    FHolds = false;
  }
  void Hold() {
    if (!FHolds) ++*FHeldCount;
    FHolds = true;
  }

protected:
  void Dispose() override {
    Release();
    TDecodedPicture::Dispose();
  }

private:
  std::shared_ptr<std::atomic<int32_t>> FHeldCount;
  bool FHolds = false;
};

class TFakeFrameSource : public TFrameSource {
public:
  TFakeFrameSource(int32_t W, int32_t H, double FPS, int32_t Frames) {
    Params.Size = {W, H};
    Params.FPS = FPS;
    Params.FrameCount = Frames;
  }
  std::vector<int32_t> Decoded;
  std::vector<int32_t> Failing;   // indices whose decode fails
  std::vector<int32_t> Throwing;  // indices whose picture throws, as a lost GPU context does
  int32_t Current = -1;
  bool KeepsPictures = false;
  std::shared_ptr<std::atomic<int32_t>> HeldPictures = std::make_shared<std::atomic<int32_t>>(0);

  bool DecodeFrame(int32_t Index) override {
    Decoded.push_back(Index);
    if (std::find(Failing.begin(), Failing.end(), Index) != Failing.end()) return false;
    Current = std::clamp(Index, 0, Params.FrameCount - 1);
    return true;
  }
  bool GetFrameYUV(TYUVImage* Image) override {
    TImagePlanes P;
    if (Current < 0 || !LockYUVImage(Image, P)) return false;
    for (int32_t C = 0; C < 3; ++C) {
      TSysBitmap* B = P.Planes[C];
      for (int32_t Y = 0; Y < B->Height; ++Y)
        for (int32_t X = 0; X < B->Width; ++X) B->Pixels8(Y)[X] = Sample(Current, C, X, Y);
    }
    return UnlockYUVImage(Image, P);
  }
  bool GetFrameRGB(TSysBitmap*) override {
    if (std::find(Throwing.begin(), Throwing.end(), Current) != Throwing.end()) throw Exception(u"no picture");
    return false;
  }

  bool HoldPicture(TDecodedPicture*& Holder) override {
    if (!KeepsPictures || Current < 0) return false;
    if (!Holder) Holder = new TFakePicture(HeldPictures);
    auto* P = dynamic_cast<TFakePicture*>(Holder);
    if (P) P->Hold();
    return P != nullptr;
  }

  static uint8_t Sample(int32_t Frame, int32_t Plane, int32_t X, int32_t Y) {
    switch (Plane) {
      case 0: return uint8_t(Frame + X + Y);
      case 1: return uint8_t(100 + Frame);
      default: return uint8_t(200 - Frame);
    }
  }
};
