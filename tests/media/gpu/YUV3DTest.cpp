// Decoded pictures as textures on the GL back end: which planes an image
// makes, the locked sizes with their edge margin, and planes that read back
// exactly as they were written.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "../../gpu/textures/ScreenFixture.h"
#include "gpu/Texture3D.h"
#include "media/gpu/YUV3D.h"

namespace {

using YUVTextures = ScreenTest;

// The sample of plane C at (X, Y); distinct between neighbours and planes.
uint8_t Sample8(int C, int32_t X, int32_t Y) { return uint8_t(X * 7 + Y * 13 + C * 61 + 3); }
uint16_t Sample10(int C, int32_t X, int32_t Y) { return uint16_t(((X * 37 + Y * 11 + C * 301) % 1024) << 6); }

TRef<TSysBitmap> ReadPlane(TYUVLockTexture* T, int32_t W, int32_t H, TPixelFormat* PF) {
  auto B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF));
  EXPECT_TRUE(T->GetTexture()->GetSurface(0)->GetData(B.Get()));
  return B;
}

struct TLockCase {
  TSize Picture;
  TSize Luma;    // locked rectangle of Y
  TSize Chroma;  // locked rectangle of U and V
};

class LockSizes : public ScreenTest, public testing::WithParamInterface<TLockCase> {};

TEST_P(LockSizes, LockedPlanesAreAtMostEightPixelsLargerAndStayInsideTheTexture) {
  const TLockCase& C = GetParam();
  auto Image = MakeRef<T3DYUV>(Screen, C.Picture.cx, C.Picture.cy, false, false);
  EXPECT_EQ(Image->GetLockSize(), C.Luma);
  const TFrameComponent Planes[3] = {fc_y, fc_u, fc_v};
  for (TFrameComponent P : Planes) {
    TSysBitmap* B = Image->LockTexture(P);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ((TSize{B->Width, B->Height}), P == fc_y ? C.Luma : C.Chroma) << int(P);
    EXPECT_TRUE(Image->UnLockTexture(P, B));
  }
  EXPECT_EQ(Image->LockCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LockSizes,
                         testing::Values(TLockCase{{1920, 1080}, {1928, 1088}, {964, 544}},
                                         TLockCase{{1020, 576}, {1024, 584}, {512, 292}},
                                         TLockCase{{1921, 1081}, {1929, 1089}, {964, 544}},
                                         TLockCase{{64, 64}, {64, 64}, {32, 32}},
                                         // Chroma 33 x 17 of an odd size, allocated at
                                         // half the luma's 128 x 64.
                                         TLockCase{{65, 33}, {73, 41}, {36, 20}},
                                         TLockCase{{7, 5}, {8, 8}, {4, 4}}));

// Each plane's margin, the bottom-right corner included, repeats the
// picture's last column and row (the video programs' filtering reads it at
// the last texels), whatever an earlier picture left in the locked bitmap.
TEST_F(YUVTextures, PlanarEightBitPlanesReadBackExactlyWithTheirEdgesRepeated) {
  const int32_t W = 37, H = 23;  // odd: chroma 19 x 12, the last column and row kept
  auto Image = MakeRef<T3DYUV>(Screen, W, H, false, false);
  ASSERT_NE(Image->TexY, nullptr);
  EXPECT_EQ(Image->TexRGBA, nullptr);
  EXPECT_EQ(Image->TexGray, nullptr);
  EXPECT_FALSE(Image->IsGray);
  EXPECT_EQ(Image->TexY->TextureType, tt_8bit);
  EXPECT_EQ(Image->TexU->Size, (TSize{19, 12}));
  // Allocated at half the luma's size, whose coordinates sample it.
  EXPECT_EQ(Image->TexU->TexWidth * 2, Image->TexY->TexWidth);
  EXPECT_EQ(Image->TexU->TexHeight * 2, Image->TexY->TexHeight);
  const TFrameComponent Planes[3] = {fc_y, fc_u, fc_v};
  // A first picture written over the whole locked bitmap, margin included:
  // the second lock's bitmap may hold it still.
  for (int C = 0; C < 3; ++C) {
    TSysBitmap* B = Image->LockTexture(Planes[C]);
    ASSERT_NE(B, nullptr);
    for (int32_t Y = 0; Y < B->Height; ++Y) std::memset(B->Pixels8(Y), 0xEE, size_t(B->Width));
    ASSERT_TRUE(Image->UnLockTexture(Planes[C], B));
  }
  for (int C = 0; C < 3; ++C) {
    const int32_t PW = C ? (W + 1) / 2 : W, PH = C ? (H + 1) / 2 : H;
    TSysBitmap* B = Image->LockTexture(Planes[C]);
    ASSERT_NE(B, nullptr);
    for (int32_t Y = 0; Y < PH; ++Y)
      for (int32_t X = 0; X < PW; ++X) B->Pixels8(Y)[X] = Sample8(C, X, Y);
    EXPECT_EQ(Image->LockCount, 1);
    ASSERT_TRUE(Image->UnLockTexture(Planes[C], B));
  }
  EXPECT_EQ(Image->LockCount, 0);
  for (int C = 0; C < 3; ++C) {
    const int32_t PW = C ? (W + 1) / 2 : W, PH = C ? (H + 1) / 2 : H;
    const TSize L = C ? TSize{Image->LockSize.cx / 2, Image->LockSize.cy / 2} : Image->LockSize;
    TYUVLockTexture* T = C == 0 ? Image->TexY : C == 1 ? Image->TexU : Image->TexV;
    TRef<TSysBitmap> R = ReadPlane(T, L.cx, L.cy, PF_ALPHA8);
    for (int32_t Y = 0; Y < L.cy; ++Y)
      for (int32_t X = 0; X < L.cx; ++X) {
        const uint8_t Want = Sample8(C, std::min(X, PW - 1), std::min(Y, PH - 1));
        ASSERT_EQ(R->Pixels8(Y)[X], Want) << "plane " << C << " at " << X << "," << Y;
      }
  }
}

TEST_F(YUVTextures, TenBitPlanesAreSixteenBitTexturesWrittenAsTheyStand) {
  const int32_t W = 30, H = 18;
  auto Image = MakeRef<T3DYUV>(Screen, W, H, false, true);
  ASSERT_NE(Image->TexY, nullptr);
  EXPECT_EQ(Image->TexY->TextureType, tt_16bitAlpha);
  const TFrameComponent Planes[3] = {fc_y, fc_u, fc_v};
  for (int C = 0; C < 3; ++C) {
    const int32_t PW = C ? W / 2 : W, PH = C ? H / 2 : H;
    TSysBitmap* B = Image->LockTexture(Planes[C]);
    ASSERT_NE(B, nullptr);
    ASSERT_EQ(B->PixelSize(), 2);
    for (int32_t Y = 0; Y < B->Height; ++Y)
      for (int32_t X = 0; X < B->Width; ++X) B->Pixels16(Y)[X] = X < PW && Y < PH ? Sample10(C, X, Y) : 0x1234;
    // No edge fill for deep planes: the margin keeps what the caller wrote.
    Image->FillEdges(Planes[C], B);
    EXPECT_EQ(B->Pixels16(0)[B->Width - 1], 0x1234);
    ASSERT_TRUE(Image->UnLockTexture(Planes[C], B));
  }
  for (int C = 0; C < 3; ++C) {
    const int32_t PW = C ? W / 2 : W, PH = C ? H / 2 : H;
    TYUVLockTexture* T = C == 0 ? Image->TexY : C == 1 ? Image->TexU : Image->TexV;
    TRef<TSysBitmap> R = ReadPlane(T, PW, PH, PF_GRAY16);
    for (int32_t Y = 0; Y < PH; ++Y)
      for (int32_t X = 0; X < PW; ++X) ASSERT_EQ(R->Pixels16(Y)[X], Sample10(C, X, Y)) << C << ":" << X << "," << Y;
  }
}

// Its margin repeats the picture's last column and row as the planar
// planes' do: an enlarged picture's filtering reaches past its last texels.
TEST_F(YUVTextures, APictureWithAlphaIsOnePackedPlane) {
  auto Image = MakeRef<T3DYUV>(Screen, 9, 6, true, false);
  EXPECT_TRUE(Image->IsRGBA);
  EXPECT_FALSE(Image->IsGray);
  ASSERT_NE(Image->TexRGBA, nullptr);
  EXPECT_EQ(Image->TexY, nullptr);
  EXPECT_EQ(Image->LockTexture(fc_y), nullptr);
  EXPECT_EQ(Image->LockTexture(fc_gray), nullptr);
  TSysBitmap* B = Image->LockTexture(fc_alpha);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ((TSize{B->Width, B->Height}), (TSize{16, 8}));
  // The picture, and a transparent margin as a frame source leaves it.
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X)
      B->Pixels32(Y)[X] = X < 9 && Y < 6 ? TFColorA{uint8_t(X * 9), uint8_t(Y * 17), 200, 255} : TFColorA{};
  ASSERT_TRUE(Image->UnLockTexture(fc_alpha, B));
  TRef<TSysBitmap> R = ReadPlane(Image->TexRGBA, 16, 8, PF_BGRA8);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 16; ++X) {
      const TFColorA P = R->Pixels32(Y)[X];
      ASSERT_EQ(P.B, uint8_t(std::min(X, 8) * 9)) << X << "," << Y;
      ASSERT_EQ(P.G, uint8_t(std::min(Y, 5) * 17)) << X << "," << Y;
      ASSERT_EQ(P.R, 200) << X << "," << Y;
      ASSERT_EQ(P.A, 255) << X << "," << Y;
    }
}

TEST_F(YUVTextures, ABlockedImageRefusesLocksUntilUnblocked) {
  auto Image = MakeRef<T3DYUV>(Screen, 16, 16, false, false);
  Image->SetBlocked(true);
  EXPECT_EQ(Image->LockTexture(fc_y), nullptr);
  EXPECT_FALSE(Image->UnLockTexture(fc_y, nullptr));
  Image->SetBlocked(false);
  TSysBitmap* B = Image->LockTexture(fc_y);
  ASSERT_NE(B, nullptr);
  EXPECT_TRUE(Image->UnLockTexture(fc_y, B));
}

TEST_F(YUVTextures, ReleaseWaitsForALockedPlaneAndLeavesNoTextures) {
  auto Image = MakeRef<T3DYUV>(Screen, 16, 16, false, false);
  TSysBitmap* B = Image->LockTexture(fc_u);
  ASSERT_NE(B, nullptr);
  std::thread Releaser([&] { Image->ReleaseTextures(); });
  EXPECT_TRUE(Image->UnLockTexture(fc_u, B));
  Releaser.join();
  EXPECT_EQ(Image->LockCount, 0);
  EXPECT_EQ(Image->TexY, nullptr);
  EXPECT_EQ(Image->TexU, nullptr);
  EXPECT_EQ(Image->LockTexture(fc_y), nullptr);
  EXPECT_FALSE(Image->UnLockTexture(fc_y, nullptr));
}

// A decoder thread drops a picture while the screen takes its textures back
// on its own thread (a resize, the preview closing): the drop waits for a
// plane still locked, the screen, holding its object list, waits for the
// same lock, and once another thread unlocks the plane neither may wait for
// the other, whichever goes on first. The rounds give both orders.
TEST_F(YUVTextures, ADropAndTheScreenTakingItsTexturesBackNeverWaitForEachOther) {
  using namespace std::chrono_literals;
  std::mutex M;
  std::condition_variable Done;
  bool Finished = false;
  int Round = 0;
  // Threads that wait for each other cannot be joined: the run ends here.
  std::thread Watchdog([&] {
    std::unique_lock Guard(M);
    if (!Done.wait_for(Guard, 120s, [&] { return Finished; })) {
      std::fprintf(stderr, "round %d: the drop and the screen wait for each other\n", Round);
      std::_Exit(1);
    }
  });
  for (; Round < 12; ++Round) {
    auto* Image = new T3DYUV(Screen, 16, 16, false, false);
    TSysBitmap* B = Image->LockTexture(fc_u);
    ASSERT_NE(B, nullptr);
    auto Dropped = std::async(std::launch::async, [Image] { Image->Free(); });
    auto Unlocked = std::async(std::launch::async, [Image, B] {
      std::this_thread::sleep_for(40ms);
      return Image->UnLockTexture(fc_u, B);
    });
    std::this_thread::sleep_for(20ms);
    Screen->MarkObjectsInvalid();
    EXPECT_TRUE(Unlocked.get());
    Dropped.get();
  }
  {
    std::lock_guard Guard(M);
    Finished = true;
  }
  Done.notify_all();
  Watchdog.join();
}

TEST_F(YUVTextures, DisposeCallsItsOwnerBackOnceButNotAfterARelease) {
  int Calls = 0;
  auto* A = new T3DYUV(Screen, 8, 8, false, false);
  A->OnDispose = [&](T3DYUV* Sender) {
    EXPECT_EQ(Sender, A);
    ++Calls;
  };
  A->Free();
  EXPECT_EQ(Calls, 1);
  auto* B = new T3DYUV(Screen, 8, 8, false, false);
  B->OnDispose = [&](T3DYUV*) { ++Calls; };
  B->ReleaseTextures();
  B->Free();
  EXPECT_EQ(Calls, 1);
}

}  // namespace
