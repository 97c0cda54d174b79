// Decoded frames of the 4:2:0 layouts written into image textures through the
// frame conversion, read back exactly from the GL textures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "../../gpu/textures/ScreenFixture.h"
#include "gpu/Texture3D.h"
#include "media/ffmpeg/FrameConversion.h"
#include "media/gpu/YUV3D.h"

namespace {

// Deep and Interleaved must agree with Format: the source frame takes its sample size from Format
// but its plane count from Interleaved, and Deep alone picks the image's depth and the expected
// values.
struct TFrameCase {
  const char* Name;
  AVPixelFormat Format;
  bool Deep;        // 16-bit planes in the image
  bool Interleaved;  // U and V share plane 1
};

// The 10-bit sample of component C (0 Y, 1 U, 2 V) at (X, Y).
uint16_t Sample(int C, int X, int Y) { return uint16_t((X * 41 + Y * 19 + C * 300 + 5) % 1024); }

class YUVFrames : public ScreenTest, public testing::WithParamInterface<TFrameCase> {};

TEST_P(YUVFrames, PlanesOfADecodedFrameReadBackExactly) {
  const TFrameCase& Case = GetParam();
  const int W = 13, H = 9, CW = (W + 1) / 2, CH = (H + 1) / 2;  // FFmpeg rounds chroma up
  const int Bytes = Case.Format == AV_PIX_FMT_YUV420P || Case.Format == AV_PIX_FMT_NV12 ? 1 : 2;
  // The frame's own layout: padded rows, chroma planar or interleaved.
  std::vector<uint8_t> Planes[3];
  // The frame owns no buffers. Its data pointers borrow from Planes, which has to stay alive and
  // unresized until the conversion returns.
  AVFrame F;
  std::memset(&F, 0, sizeof F);
  F.width = W;
  F.height = H;
  F.format = Case.Format;
  const int Count = Case.Interleaved ? 2 : 3;
  for (int P = 0; P < Count; ++P) {
    const int PW = P == 0 ? W : Case.Interleaved ? CW * 2 : CW, PH = P == 0 ? H : CH;
    // The 5 extra bytes make the stride differ from the row width, so a copy that ignores linesize
    // drifts: 8-bit luma has 13 bytes per row but a stride of 18.
    F.linesize[P] = PW * Bytes + 5;
    Planes[P].assign(size_t(F.linesize[P]) * size_t(PH), 0);
    F.data[P] = Planes[P].data();
    for (int Y = 0; Y < PH; ++Y)
      for (int X = 0; X < PW; ++X) {
        // In an interleaved plane even X holds U and odd X holds V: X = 5 gives C = 2 and SX = 2,
        // the third V sample.
        const int C = P == 0 ? 0 : Case.Interleaved ? 1 + X % 2 : P;
        const int SX = P != 0 && Case.Interleaved ? X / 2 : X;
        const uint16_t V = Sample(C, SX, Y);
        uint8_t* At = Planes[P].data() + size_t(F.linesize[P]) * size_t(Y) + size_t(X * Bytes);
        if (Bytes == 1) {
          *At = uint8_t(V >> 2);
        } else {
          // P010 keeps its 10 bits at the top of the word, planar 10-bit at the bottom: 5 is
          // stored as 320 or as 5.
          const uint16_t Stored = Case.Format == AV_PIX_FMT_P010LE ? uint16_t(V << 6) : V;
          // Copied bytewise because the odd stride puts every second row at an odd offset.
          std::memcpy(At, &Stored, 2);
        }
      }
  }
  auto Image = MakeRef<T3DYUV>(Screen, W, H, false, Case.Deep);
  TFFVideoFormatConvertor* Convertor = nullptr;
  ASSERT_TRUE(AVPictureToYUV(Image.Get(), &F, Case.Format, Convertor));
  EXPECT_EQ(Convertor, nullptr);
  EXPECT_EQ(Image->LockCount, 0);
  TYUVLockTexture* Tex[3] = {Image->TexY, Image->TexU, Image->TexV};
  for (int C = 0; C < 3; ++C) {
    const int PW = C ? W / 2 : W, PH = C ? H / 2 : H;
    auto B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(PW, PH, Case.Deep ? PF_GRAY16 : PF_ALPHA8));
    ASSERT_TRUE(Tex[C]->GetTexture()->GetSurface(0)->GetData(B.Get()));
    for (int Y = 0; Y < PH; ++Y)
      for (int X = 0; X < PW; ++X) {
        const uint16_t V = Sample(C, X, Y);
        // Both 10-bit layouts must end up high-aligned, so planar samples are shifted on the way
        // while P010 words arrive as stored.
        if (Case.Deep)
          ASSERT_EQ(B->Pixels16(Y)[X], uint16_t(V << 6)) << C << ":" << X << "," << Y;
        else
          ASSERT_EQ(B->Pixels8(Y)[X], uint8_t(V >> 2)) << C << ":" << X << "," << Y;
      }
  }
}

// Each Name becomes part of a test name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Layouts, YUVFrames,
                         testing::Values(TFrameCase{"yuv420p", AV_PIX_FMT_YUV420P, false, false},
                                         TFrameCase{"nv12", AV_PIX_FMT_NV12, false, true},
                                         TFrameCase{"yuv420p10", AV_PIX_FMT_YUV420P10LE, true, false},
                                         TFrameCase{"p010", AV_PIX_FMT_P010LE, true, true}),
                         [](const testing::TestParamInfo<TFrameCase>& I) { return std::string(I.param.Name); });

}  // namespace
