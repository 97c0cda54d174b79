// One field of an interlaced 4:2:0, 4:2:2 or 4:4:4 picture made whole on
// the CPU, on planes drawn here: the field's own rows stay, the other
// field's rows stay where they continue the picture and give way to the
// field's rows where they comb, luma and chroma alike, each chroma block judged by the luma under it
// and by the colour of its row; and decoded pictures of the layouts it
// takes come back whole with their tags, the others are refused.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FieldDeinterlacer.h"

namespace {

// A W x H picture: luma rows Luma (by row, repeated across), Cb and Cr rows
// Cb and Cr (by chroma row), each plane's rows padded by 3 bytes.
struct TRowsPicture {
  int32_t W, H;
  std::vector<uint8_t> Bytes[3];
  TFieldPlanes Planes;
  // 4:2:0 by default; HalfWidth alone 4:2:2, neither 4:4:4.
  TRowsPicture(int32_t AW, int32_t AH, const std::vector<int32_t>& Luma, const std::vector<int32_t>& Cb,
               const std::vector<int32_t>& Cr, bool HalfWidth = true, bool HalfHeight = true)
      : W(AW), H(AH) {
    const std::vector<int32_t>* Rows[3] = {&Luma, &Cb, &Cr};
    Planes.ChromaHalfWidth = HalfWidth;
    Planes.ChromaHalfHeight = HalfHeight;
    for (int32_t P = 0; P < 3; ++P) {
      const int32_t PW = P && HalfWidth ? (W + 1) / 2 : W, PH = P && HalfHeight ? (H + 1) / 2 : H;
      Planes.Stride[P] = PW + 3;
      Bytes[P].assign(size_t(Planes.Stride[P]) * size_t(PH), 0xEE);
      for (int32_t Y = 0; Y < PH; ++Y)
        for (int32_t X = 0; X < PW; ++X)
          Bytes[P][size_t(Y * Planes.Stride[P] + X)] = uint8_t((*Rows[P])[size_t(Y) % Rows[P]->size()]);
      Planes.Plane[P] = Bytes[P].data();
    }
    Planes.Width = W;
    Planes.Height = H;
  }
  int32_t At(int32_t P, int32_t X, int32_t Y) const { return Bytes[P][size_t(Y * Planes.Stride[P] + X)]; }
};

// Parity's field of In made whole into a picture of its size.
TRowsPicture FieldMadeWhole(const TRowsPicture& In, int32_t Parity) {
  TRowsPicture Out(In.W, In.H, {0}, {0}, {0}, In.Planes.ChromaHalfWidth, In.Planes.ChromaHalfHeight);
  DeinterlaceField(In.Planes, Out.Planes, Parity);
  return Out;
}

const std::vector<int32_t> WovenLuma{50, 200};           // luma of two moments woven
const std::vector<int32_t> FlatLuma{126};                 // luma of one
const std::vector<int32_t> GreyRows{128};
// Luma rows 60 above row 8 and 180 from it on.
const std::vector<int32_t> StepLuma{60, 60, 60, 60, 60, 60, 60, 60, 180, 180, 180, 180, 180, 180, 180, 180};

struct TCase {
  const char* Name;
  std::vector<int32_t> Luma, Cb, Cr;
  int32_t Parity;
  std::vector<int32_t> WantLuma, WantCb;  // of every row, in the middle column
};

void PrintTo(const TCase& C, std::ostream* Os) { *Os << C.Name; }

class FieldDeinterlace : public testing::TestWithParam<TCase> {};

// 8 x 16 pictures (chroma 4 x 8), so that each chroma block has rows of
// both fields around it.
TEST_P(FieldDeinterlace, ShowsTheFieldsRowsWhereThePictureMoves) {
  const TCase& C = GetParam();
  const TRowsPicture In(8, 16, C.Luma, C.Cb, C.Cr);
  const TRowsPicture Out = FieldMadeWhole(In, C.Parity);
  for (int32_t Y = 0; Y < 16; ++Y) {
    SCOPED_TRACE(Y);
    for (int32_t X = 0; X < 8; ++X) EXPECT_EQ(Out.At(0, X, Y), C.WantLuma[size_t(Y)]);
  }
  for (int32_t Y = 0; Y < 8; ++Y) {
    SCOPED_TRACE(Y);
    for (int32_t X = 0; X < 4; ++X) {
      EXPECT_EQ(Out.At(1, X, Y), C.WantCb[size_t(Y)]);
      // Cr keeps its own rows where it has a comb of its own in none.
      if (C.Cr.size() == 1) {
        EXPECT_EQ(Out.At(2, X, Y), C.Cr[0]);
      }
    }
  }
  // Nothing written past the planes' rows.
  for (int32_t P = 0; P < 3; ++P) EXPECT_EQ(Out.Bytes[P][size_t(P ? 4 : 8)], 0xEE);
}

std::vector<int32_t> RepeatRows(std::vector<int32_t> Rows, size_t Count) {
  std::vector<int32_t> R;
  while (R.size() < Count) R.push_back(Rows[R.size() % Rows.size()]);
  return R;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FieldDeinterlace,
    testing::Values(
        // Luma woven of two moments: each field's own rows on every row (the
        // other field's between two of its own is their mean; the last row,
        // and the first of the second field, have one).
        TCase{"combed luma, field 0", WovenLuma, GreyRows, GreyRows, 0, RepeatRows({50}, 16), RepeatRows({128}, 8)},
        TCase{"combed luma, field 1", WovenLuma, GreyRows, GreyRows, 1, RepeatRows({200}, 16), RepeatRows({128}, 8)},
        // A step between two rows continues the picture: taken whole in both
        // fields, as is detail of 16 levels a row.
        TCase{"still step, field 0", StepLuma, GreyRows, GreyRows, 0, StepLuma, RepeatRows({128}, 8)},
        TCase{"still step, field 1", StepLuma, GreyRows, GreyRows, 1, StepLuma, RepeatRows({128}, 8)},
        TCase{"still detail", {100, 116}, GreyRows, GreyRows, 0, RepeatRows({100, 116}, 16), RepeatRows({128}, 8)},
        // Chroma rows of both fields under combed luma: the field's own rows;
        // a block on the other field's row the mean of the field's rows
        // around it, the last block the field's row above it.
        TCase{"moving chroma, field 0", WovenLuma, {100, 60, 150, 60, 112, 60, 140, 60}, GreyRows, 0, RepeatRows({50}, 16),
              {100, 125, 150, 131, 112, 126, 140, 140}},
        TCase{"moving chroma, field 1", WovenLuma, {60, 100, 60, 150, 60, 112, 60, 140}, GreyRows, 1, RepeatRows({200}, 16),
              {100, 100, 125, 150, 131, 112, 126, 140}},
        // A moving colour edge between the field's chroma rows 2 and 4 (Cb 60
        // above, 180 below): its luma row places it (luma 50 above luma row
        // 6, 200 from it on), so block 3, under luma row 6, takes the colour
        // below the edge, not the mean of the rows around it.
        TCase{"moving edge placed by its luma", {50, 125, 50, 125, 50, 125, 200, 125, 200, 125, 200, 125, 200, 125, 200, 125},
              {60, 128, 60, 128, 180, 128, 180, 128}, GreyRows, 0,
              {50, 50, 50, 50, 50, 125, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200},
              {60, 60, 60, 180, 180, 180, 180, 180}},
        // Under still luma, chroma rows a little apart are the picture's own.
        TCase{"still chroma", FlatLuma, {120, 132, 124, 136, 128, 140, 122, 134}, GreyRows, 0, RepeatRows({126}, 16),
              {120, 132, 124, 136, 128, 140, 122, 134}},
        // A comb of 80 levels and more in a chroma row is motion whatever
        // the luma.
        TCase{"hard chroma comb", FlatLuma, {40, 200}, GreyRows, 0, RepeatRows({126}, 16), RepeatRows({40}, 8)},
        // Fields whose colour alone differs (Cb and Cr 14 apart, each less
        // than a plane's own comb a still part may hold): each field's colour.
        TCase{"colour motion, field 0", FlatLuma, {121, 135}, {121, 135}, 0, RepeatRows({126}, 16), RepeatRows({121}, 8)},
        TCase{"colour motion, field 1", FlatLuma, {121, 135}, {121, 135}, 1, RepeatRows({126}, 16), RepeatRows({135}, 8)},
        // Colour that combs as much against its own field's rows two away
        // (a line of colour one row high) is still detail.
        TCase{"colour detail", FlatLuma, {121, 121, 121, 135}, {121, 121, 121, 135}, 0, RepeatRows({126}, 16),
              RepeatRows({121, 121, 121, 135}, 8)}),
    [](const testing::TestParamInfo<TCase>& Info) {
      std::string N = Info.param.Name;
      for (char& Ch : N)
        if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
      return N;
    });

// A slanted colour edge between the field's rows is interpolated along its
// slant (one edge, not two half steps): Cb 60 left of column 3 on the row
// above and left of column 1 on the row below (the other field's row
// between them combed), a block halfway takes the samples one column aside
// each way.
TEST(FieldDeinterlaceEdge, FollowsASlantedEdge) {
  TRowsPicture In(16, 8, WovenLuma, GreyRows, GreyRows);
  const int32_t Edge[4] = {3, 0, 1, 0};  // the field's rows 0 and 2; rows 1 and 3 the other field's
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 8; ++X)
      In.Bytes[1][size_t(Y * In.Planes.Stride[1] + X)] = uint8_t(Y % 2 ? 128 : X < Edge[Y] ? 60 : 180);
  const TRowsPicture Out = FieldMadeWhole(In, 0);
  // Row 1 halfway: the edge at column 2.
  for (int32_t X = 0; X < 8; ++X) EXPECT_EQ(Out.At(1, X, 1), X < 2 ? 60 : 180) << X;
}

// 4:2:2 and 4:4:4: the chroma rows alternate by field as the luma rows do,
// and each is taken by the same rules, a row of the other field judged by
// its own luma row: 8 x 16 pictures (chroma 4 or 8 x 16).
struct TFullRowsCase {
  const char* Name;
  std::vector<int32_t> Luma, Cb, Cr;
  int32_t Parity;
  std::vector<int32_t> WantLuma, WantCb, WantCr;  // of every row
};

void PrintTo(const TFullRowsCase& C, std::ostream* Os) { *Os << C.Name; }

class FieldDeinterlaceFullRows : public testing::TestWithParam<TFullRowsCase> {};

TEST_P(FieldDeinterlaceFullRows, ShowsTheFieldsChromaRowsWhereThePictureMoves) {
  const TFullRowsCase& C = GetParam();
  for (const bool HalfWidth : {true, false}) {
    SCOPED_TRACE(HalfWidth ? "4:2:2" : "4:4:4");
    const TRowsPicture In(8, 16, C.Luma, C.Cb, C.Cr, HalfWidth, false);
    const TRowsPicture Out = FieldMadeWhole(In, C.Parity);
    const int32_t CW = HalfWidth ? 4 : 8;
    for (int32_t Y = 0; Y < 16; ++Y) {
      SCOPED_TRACE(Y);
      for (int32_t X = 0; X < 8; ++X) EXPECT_EQ(Out.At(0, X, Y), C.WantLuma[size_t(Y)]);
      for (int32_t X = 0; X < CW; ++X) {
        EXPECT_EQ(Out.At(1, X, Y), C.WantCb[size_t(Y)]);
        EXPECT_EQ(Out.At(2, X, Y), C.WantCr[size_t(Y)]);
      }
    }
    // Nothing written past the planes' rows.
    for (int32_t P = 0; P < 3; ++P) EXPECT_EQ(Out.Bytes[P][size_t(P ? CW : 8)], 0xEE);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FieldDeinterlaceFullRows,
    testing::Values(
        // Luma and chroma woven of two moments: each field's own rows on
        // every row (the other field's last or first row its one neighbour).
        TFullRowsCase{"combed, field 0", WovenLuma, {100, 60}, {140, 170}, 0, RepeatRows({50}, 16),
                      RepeatRows({100}, 16), RepeatRows({140}, 16)},
        TFullRowsCase{"combed, field 1", WovenLuma, {100, 60}, {140, 170}, 1, RepeatRows({200}, 16),
                      RepeatRows({60}, 16), RepeatRows({170}, 16)},
        // Chroma of the field's rows changing down the picture under combed
        // luma: the other field's rows the mean of the field's around them.
        TFullRowsCase{"moving chroma", WovenLuma, {100, 60, 150, 60, 112, 60, 140, 60}, GreyRows, 0,
                      RepeatRows({50}, 16), {100, 125, 150, 131, 112, 126, 140, 120, 100, 125, 150, 131, 112, 126, 140, 140},
                      RepeatRows({128}, 16)},
        // Still luma and chroma a little apart: the picture's own rows.
        TFullRowsCase{"still", StepLuma, {120, 132, 124, 136}, GreyRows, 0, StepLuma,
                      RepeatRows({120, 132, 124, 136}, 16), RepeatRows({128}, 16)},
        // Fields whose colour alone differs: each field's colour.
        TFullRowsCase{"colour motion, field 0", FlatLuma, {121, 135}, {121, 135}, 0, RepeatRows({126}, 16),
                      RepeatRows({121}, 16), RepeatRows({121}, 16)},
        TFullRowsCase{"colour motion, field 1", FlatLuma, {121, 135}, {121, 135}, 1, RepeatRows({126}, 16),
                      RepeatRows({135}, 16), RepeatRows({135}, 16)},
        // A comb of 80 levels and more in a chroma row is motion whatever
        // the luma; a line of colour one row high is still detail.
        TFullRowsCase{"hard chroma comb", FlatLuma, {40, 200}, GreyRows, 0, RepeatRows({126}, 16),
                      RepeatRows({40}, 16), RepeatRows({128}, 16)},
        TFullRowsCase{"colour detail", FlatLuma, {121, 121, 121, 135}, {121, 121, 121, 135}, 0,
                      RepeatRows({126}, 16), RepeatRows({121, 121, 121, 135}, 16),
                      RepeatRows({121, 121, 121, 135}, 16)}),
    [](const testing::TestParamInfo<TFullRowsCase>& Info) {
      std::string N = Info.param.Name;
      for (char& Ch : N)
        if (!isalnum(static_cast<unsigned char>(Ch))) Ch = '_';
      return N;
    });

// Decoded pictures: 8-bit planar 4:2:0, 4:2:2 and 4:4:4 (limited and full
// range) come back deinterlaced, of their size, format and tags, in a
// picture of the deinterlacer's own; other layouts are refused.
TEST(FieldDeinterlacer, TakesEightBitPlanarPictures) {
  ASSERT_TRUE(FFmpegInit(0));
  TRef<TFieldDeinterlacer> D = MakeRef<TFieldDeinterlacer>();
  const struct {
    AVPixelFormat Format;
    bool Taken, HalfWidth, HalfHeight, Full;
  } Formats[] = {{AV_PIX_FMT_YUV420P, true, true, true, false},   {AV_PIX_FMT_YUVJ420P, true, true, true, true},
                 {AV_PIX_FMT_YUV422P, true, true, false, false},  {AV_PIX_FMT_YUVJ422P, true, true, false, true},
                 {AV_PIX_FMT_YUV444P, true, false, false, false}, {AV_PIX_FMT_YUVJ444P, true, false, false, true},
                 {AV_PIX_FMT_NV12, false, true, true, false},     {AV_PIX_FMT_YUV420P10LE, false, true, true, false},
                 {AV_PIX_FMT_YUV422P10LE, false, true, false, false}};
  for (const auto& F : Formats) {
    const AVPixelFormat Format = F.Format;
    SCOPED_TRACE(FF.av_pix_fmt_desc_get(Format)->name);
    const TRowsPicture In(10, 6, WovenLuma, {90, 170}, GreyRows, F.HalfWidth, F.HalfHeight);
    AVFrame Frame{};
    Frame.width = In.W;
    Frame.height = In.H;
    Frame.format = Format;
    Frame.colorspace = AVCOL_SPC_SMPTE170M;
    Frame.color_range = F.Full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    Frame.color_primaries = AVCOL_PRI_BT470BG;
    Frame.color_trc = AVCOL_TRC_GAMMA28;
    Frame.chroma_location = AVCHROMA_LOC_CENTER;
    Frame.sample_aspect_ratio = {16, 15};
    for (int32_t P = 0; P < 3; ++P) {
      Frame.data[P] = const_cast<uint8_t*>(In.Bytes[P].data());
      Frame.linesize[P] = In.Planes.Stride[P];
    }
    const AVFrame* Out = D->Deinterlace(&Frame, Format, 1);
    if (!F.Taken) {
      EXPECT_EQ(Out, nullptr);
      continue;
    }
    ASSERT_NE(Out, nullptr);
    EXPECT_EQ(Out->width, 10);
    EXPECT_EQ(Out->height, 6);
    EXPECT_EQ(Out->format, Format);
    EXPECT_EQ(Out->colorspace, AVCOL_SPC_SMPTE170M);
    EXPECT_EQ(Out->color_range, Frame.color_range);
    EXPECT_EQ(Out->color_primaries, AVCOL_PRI_BT470BG);
    EXPECT_EQ(Out->color_trc, AVCOL_TRC_GAMMA28);
    EXPECT_EQ(Out->chroma_location, AVCHROMA_LOC_CENTER);
    EXPECT_EQ(Out->sample_aspect_ratio.num, 16);
    EXPECT_EQ(Out->sample_aspect_ratio.den, 15);
    for (int32_t Y = 0; Y < 6; ++Y) EXPECT_EQ(Out->data[0][Y * Out->linesize[0] + 9], 200) << Y;
    // The second field's colour on every chroma row, to the last column.
    const int32_t CW = F.HalfWidth ? 5 : 10, CH = F.HalfHeight ? 3 : 6;
    for (int32_t Y = 0; Y < CH; ++Y) EXPECT_EQ(Out->data[1][Y * Out->linesize[1] + CW - 1], 170) << Y;
  }
  // Too small to have two fields.
  AVFrame Tiny{};
  Tiny.width = 4;
  Tiny.height = 1;
  EXPECT_EQ(D->Deinterlace(&Tiny, AV_PIX_FMT_YUV420P, 0), nullptr);
}

}  // namespace
