// The comb measure of a picture's fields, on planes drawn here: a picture
// of one moment (flat, with edges, with detail one row high) does not comb;
// two moments of a moving picture woven into one do, at 8 bits and at 10,
// also where only a quarter of it moves among still detail, and so do two
// moments of a still picture whose colour changes, in every layout of its
// chroma.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FieldComb.h"

namespace {

constexpr int32_t W = 256, H = 48;

// Bars 8 samples wide at moment Shift (samples moved to the right), lines
// one row high at every 12th row and bands two rows high between them, on
// the right three quarters, when Lines (detail that stays).
int32_t Scene(int32_t X, int32_t Y, int32_t Shift, bool Lines) {
  if (Lines && Y % 12 == 5) return 235;
  if (Lines && X >= W / 4) return Y % 12 == 8 || Y % 12 == 9 ? 220 : 60;
  return ((X + Shift) / 8) % 2 ? 200 : 40;
}

// The picture of Shift, or its top field at Shift and bottom field at
// Shift + Motion, as samples of Bits bits.
std::vector<uint16_t> Picture(int32_t Shift, int32_t Motion, bool Lines, int32_t Bits) {
  std::vector<uint16_t> P(size_t(W) * H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      P[size_t(Y) * W + X] = uint16_t(Scene(X, Y, Shift + (Y % 2 ? Motion : 0), Lines) << (Bits - 8));
  return P;
}

bool Combed(const std::vector<uint16_t>& P, int32_t Bits) {
  if (Bits > 8) return PlaneFieldsCombed(reinterpret_cast<const uint8_t*>(P.data()), W * 2, W, H, 2, Bits);
  std::vector<uint8_t> B(P.begin(), P.end());
  return PlaneFieldsCombed(B.data(), W, W, H, 1, 8);
}

TEST(FieldComb, OnlyTwoMomentsWovenComb) {
  for (const int32_t Bits : {8, 10}) {
    SCOPED_TRACE(Bits);
    EXPECT_FALSE(Combed(std::vector<uint16_t>(size_t(W) * H, uint16_t(128 << (Bits - 8))), Bits));
    EXPECT_FALSE(Combed(Picture(0, 0, false, Bits), Bits));
    EXPECT_FALSE(Combed(Picture(3, 0, true, Bits), Bits));
    EXPECT_TRUE(Combed(Picture(0, 4, false, Bits), Bits));
    EXPECT_TRUE(Combed(Picture(0, 4, true, Bits), Bits));
  }
}

// Colour bars 8 samples wide of hue Hue (degrees), as Cb (Component 1) or
// Cr (2) of 8 bits.
int32_t Colour(int32_t X, int32_t Component, double Hue) {
  const double Angle = (Hue + 60.0 * ((X / 8) % 6)) * M_PI / 180;
  return int32_t(std::lround(128 + 100 * (Component == 1 ? std::cos(Angle) : std::sin(Angle))));
}

// A picture of Format over planes of its own: luma the still scene with
// detail at moment 3, its top field's chroma rows of hue 0, its bottom
// field's of Hue, its luma's bottom field at moment 3 + Motion.
class TWovenPicture {
public:
  TWovenPicture(AVPixelFormat Format, int32_t Motion, double Hue) : Format(Format) {
    const AVPixFmtDescriptor* D = FF.av_pix_fmt_desc_get(Format);
    Frame.width = W;
    Frame.height = H;
    Frame.format = Format;
    for (int32_t P = 0; P < 3; ++P) {
      Frame.linesize[P] = W * 2 + 8;
      Planes[P].assign(size_t(Frame.linesize[P]) * H, 0);
      Frame.data[P] = Planes[P].data();
    }
    for (int32_t C = 0; C < 3; ++C) {
      const AVComponentDescriptor& Comp = D->comp[C];
      const int32_t Shift = Comp.depth - 8;
      const int32_t Width = C ? W >> D->log2_chroma_w : W, Height = C ? H >> D->log2_chroma_h : H;
      for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X) {
          const int32_t V = C ? Colour(X, C, Y % 2 ? Hue : 0) : Scene(X, Y, 3 + (Y % 2 ? Motion : 0), true);
          uint8_t* At = Planes[Comp.plane].data() + size_t(Y) * Frame.linesize[Comp.plane] + Comp.offset +
                        size_t(X) * Comp.step;
          if (Comp.depth > 8) {
            const uint16_t Sample = uint16_t(V << Shift);
            std::memcpy(At, &Sample, 2);
          } else {
            *At = uint8_t(V);
          }
        }
    }
  }
  bool Combed() const { return PictureFieldsCombed(&Frame, Format); }

private:
  AVPixelFormat Format;
  AVFrame Frame{};
  std::vector<uint8_t> Planes[3];
};

struct TLayout {
  const char* Name;
  AVPixelFormat Format;
};

void PrintTo(const TLayout& Layout, std::ostream* Os) { *Os << Layout.Name; }

class FieldCombPicture : public testing::TestWithParam<TLayout> {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(FFmpegInit(0)); }
};

// A hue turning 360 degrees a second moves 7 degrees a field at 50 fields
// a second; 15 apart keeps well clear of the measure's limit.
TEST_P(FieldCombPicture, FieldsOfOneColourOrMomentOnly) {
  EXPECT_FALSE(TWovenPicture(GetParam().Format, 0, 0).Combed());
  EXPECT_TRUE(TWovenPicture(GetParam().Format, 0, 15).Combed()) << "fields differing in colour alone";
  EXPECT_TRUE(TWovenPicture(GetParam().Format, 4, 0).Combed()) << "fields differing in luma alone";
  // Two moments whose colour hardly differs are one.
  EXPECT_FALSE(TWovenPicture(GetParam().Format, 0, 2).Combed());
}

INSTANTIATE_TEST_SUITE_P(Layouts, FieldCombPicture,
                         testing::Values(TLayout{"yuv420p", AV_PIX_FMT_YUV420P},
                                         TLayout{"yuv420p10", AV_PIX_FMT_YUV420P10LE},
                                         TLayout{"yuv422p", AV_PIX_FMT_YUV422P}, TLayout{"yuv444p", AV_PIX_FMT_YUV444P},
                                         TLayout{"nv12", AV_PIX_FMT_NV12}),
                         [](const testing::TestParamInfo<TLayout>& Info) { return std::string(Info.param.Name); });

TEST(FieldComb, UnreadableLumaIsTakenAsCombed) {
  const std::vector<uint8_t> Flat(size_t(W) * H * 4, 128);
  EXPECT_TRUE(PlaneFieldsCombed(Flat.data(), W * 4, W, H, 4, 32));
  EXPECT_TRUE(PictureFieldsCombed(nullptr, 0));
  // Too few rows to tell: nothing to deinterlace.
  EXPECT_FALSE(PlaneFieldsCombed(Flat.data(), W, W, 4, 1, 8));
}

}  // namespace
