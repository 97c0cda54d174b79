/*
 * Checks a source that plays an inner source backwards: it decodes rising batches of frames, keeps
 * them as whole-block YUV and serves falling indices from memory. The tests wrap a fake source
 * whose Decoded list records the indices asked of it, which tells a cache hit from a new decode.
 * Pixels are checked through ExpectFrame against the sample the fake gives for a frame, plane and
 * position. The raw pointer to the fake is used only while the wrapping reference lives, and the
 * tests never free it.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "FakeFrameSource.h"
#include "base/RefObject.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/sources/ReverseSource.h"
#include "media/sources/SimpleYUV.h"

namespace {

// Both ends count: Range(81, 100) holds 20 values. To may lie at most one below From, as a
// negative count would turn into a huge size_t.
std::vector<int32_t> Range(int32_t From, int32_t To) {
  std::vector<int32_t> R(size_t(To - From + 1));
  std::iota(R.begin(), R.end(), From);
  return R;
}

// The planes of an image hold frame Frame of the fake source.
void ExpectFrame(TSimpleYUV* Image, int32_t Frame) {
  // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
  ASSERT_NE(Image, nullptr);
  TSysBitmap* Planes[3] = {Image->PlaneY, Image->PlaneU, Image->PlaneV};
  // Only whole 2 x 2 blocks are kept: the last odd column and row are not.
  for (int32_t C = 0; C < 3; ++C) {
    const int32_t W = C == 0 ? Image->Width / 2 * 2 : Image->Width / 2;
    const int32_t H = C == 0 ? Image->Height / 2 * 2 : Image->Height / 2;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X)
        ASSERT_EQ(Planes[C]->Pixels8(Y)[X], TFakeFrameSource::Sample(Frame, C, X, Y))
            << "frame " << Frame << " plane " << C << " at " << X << "," << Y;
  }
}

TEST(ReverseSource, CachedLayoutKeepsWholeBlocks) {
  // 7 x 5 rounds down to 6 x 4: 24 bytes of Y and 3 x 2 for each of U and V, so 24 + 6 + 6 = 36.
  EXPECT_EQ(TReverseSource::CachedFrameSize(7, 5), 36);
  auto* Fake = new TFakeFrameSource(7, 5, 25, 40);
  auto R = MakeRef<TReverseSource>(Fake);
  TRef<TSimpleYUV> F = TRef<TSimpleYUV>::Adopt(R->GetFrame(30));
  EXPECT_EQ(R->Cache.size(), size_t(36 * TReverseSource::BatchSize));
  ExpectFrame(F.Get(), 30);
  // A cached frame comes back byte for byte.
  for (int32_t I = 11; I <= 30; ++I) ExpectFrame(TRef<TSimpleYUV>::Adopt(R->GetFrame(I)).Get(), I);
}

TEST(ReverseSource, WalksBackInBatchesOfTwenty) {
  auto* Fake = new TFakeFrameSource(8, 6, 25, 200);
  auto R = MakeRef<TReverseSource>(Fake);
  Fake->Decoded.clear();
  ASSERT_TRUE(R->DecodeFrame(100));
  // The batch ends at the frame asked for and starts 19 before it, 100 - 19 = 81, so the walk down
  // to 81 needs no further decode.
  EXPECT_EQ(Fake->Decoded, Range(81, 100));
  for (int32_t I = 99; I >= 81; --I) ASSERT_TRUE(R->DecodeFrame(I));
  EXPECT_EQ(Fake->Decoded.size(), 20u);  // all served from memory
  ExpectFrame(R->Frame, 81);
  ASSERT_TRUE(R->DecodeFrame(80));
  EXPECT_EQ(std::vector<int32_t>(Fake->Decoded.begin() + 20, Fake->Decoded.end()), Range(61, 80));

  Fake->Decoded.clear();
  ASSERT_TRUE(R->DecodeFrame(5));  // indices below 0 go to the source as they are
  EXPECT_EQ(Fake->Decoded, Range(-14, 5));
  ExpectFrame(R->Frame, 5);
}

TEST(ReverseSource, FailedDecodeServesAPlaceholderAndGoesOn) {
  auto* Fake = new TFakeFrameSource(4, 4, 25, 100);
  Fake->Failing = {50, 60};
  auto R = MakeRef<TReverseSource>(Fake);
  ASSERT_TRUE(R->DecodeFrame(60));  // the failed frame itself: a placeholder
  // Slots follow the batch 41..60 in rising order: frame 60 is in slot 19, 50 in slot 9 and 51 in
  // slot 10. Index -1 keeps a failed frame from counting as cached.
  EXPECT_EQ(R->CacheIndex[19].Index, -1);
  EXPECT_EQ(R->CacheIndex[9].Index, -1);
  EXPECT_EQ(R->CacheIndex[10].Index, 51);
  Fake->Decoded.clear();
  ASSERT_TRUE(R->DecodeFrame(50));  // not cached: a new batch
  EXPECT_EQ(Fake->Decoded, Range(31, 50));
}

TEST(ReverseSource, MirrorsTimes) {
  auto* Fake = new TFakeFrameSource(4, 4, 25, 100);  // 4000 ms, 40 ms a frame
  auto R = MakeRef<TReverseSource>(Fake);
  EXPECT_DOUBLE_EQ(R->TrimEnd, 4000);
  R->SetTrim(1000, 3000);
  // Times are mirrored within the trim: 1000 + 3000 - 1000 = 3000, and 3000 / 40 gives frame 75.
  EXPECT_EQ(R->GetFrameIndex(1000), 75);  // TrimStart shows the source at TrimEnd
  EXPECT_EQ(R->GetFrameIndex(3000), 25);  // and TrimEnd at TrimStart

  TFrameInfo Info;
  Fake->Decoded.clear();
  ASSERT_TRUE(R->Seek(1500, Info));  // source 2500: the source stands one frame before
  // 4000 - 1500 = 2500 lies in frame 62 (2500 / 40 = 62.5). Seek asks the fake for frame 61 alone
  // and leaves 62 to the next Decode.
  EXPECT_EQ(Fake->Decoded, std::vector<int32_t>{61});
  EXPECT_EQ(R->NextIndex, 62);
  ASSERT_TRUE(R->Decode(Info));
  EXPECT_EQ(Info.Index, 62);
  EXPECT_EQ(R->NextIndex, 61);
  // Frame 62 spans source 2480..2520, shown at 1520 down to 1480.
  EXPECT_DOUBLE_EQ(Info.StartTime, 1480);
  // Mirroring swaps the ends: the source end gives the start, 4000 - 2520 = 1480, and the source
  // start gives the end, 4000 - 2480 = 1520.
  EXPECT_DOUBLE_EQ(Info.EndTime, 1520);
  ExpectFrame(R->Frame, 62);

  TRef<TSysBitmap> Rgb = TRef<TSysBitmap>::Adopt(AllocSysBitmap(4, 4, PF_BGR8));
  ASSERT_TRUE(R->GetFrameRGB(Rgb.Get()));
  EXPECT_EQ(Rgb->Pixels24(1)[3].Bytes()[0], TFakeFrameSource::Sample(62, 0, 3, 1));
  EXPECT_EQ(Rgb->Pixels24(1)[3].Bytes()[1], TFakeFrameSource::Sample(62, 1, 0, 0));

  TRef<TSimpleYUV> Copy = MakeRef<TSimpleYUV>(4, 4);
  ASSERT_TRUE(R->GetFrameYUV(Copy.Get()));
  ExpectFrame(Copy.Get(), 62);
}

TEST(ReverseSource, PicturesWithoutWholeBlocksAreServedEmpty) {
  // A side of 1 rounds down to 0, so no size here has a block to cache: decoding still succeeds,
  // but there is no picture to convert.
  for (TSize Size : {TSize{1, 1}, TSize{1, 6}, TSize{6, 1}}) {
    auto* Fake = new TFakeFrameSource(Size.cx, Size.cy, 25, 30);
    auto R = MakeRef<TReverseSource>(Fake);
    ASSERT_TRUE(R->DecodeFrame(25));
    EXPECT_TRUE(R->Cache.empty());
    TRef<TSysBitmap> Rgb = TRef<TSysBitmap>::Adopt(AllocSysBitmap(Size.cx, Size.cy, PF_BGR8));
    EXPECT_FALSE(R->GetFrameRGB(Rgb.Get()));
  }
}

TEST(ReverseSource, StopsBeforeTheFirstFrame) {
  auto* Fake = new TFakeFrameSource(4, 4, 25, 3);
  auto R = MakeRef<TReverseSource>(Fake);
  TFrameInfo Info;
  // Frames 1 and 0 are served, then NextIndex is below 0 and Decode refuses, though a batch for
  // DecodeFrame may reach below 0.
  R->NextIndex = 1;
  EXPECT_TRUE(R->Decode(Info));
  EXPECT_TRUE(R->Decode(Info));
  EXPECT_FALSE(R->Decode(Info));

  auto Empty = MakeRef<TReverseSource>(nullptr);
  EXPECT_FALSE(Empty->Seek(0, Info));
  EXPECT_FALSE(Empty->DecodeFrame(0));
  auto Target = MakeRef<TSimpleYUV>(4, 4);
  EXPECT_FALSE(Empty->GetFrameYUV(Target.Get()));
}

}  // namespace
