/*
 * Checks how decoded pictures are copied or converted into image planes and bitmaps, and how the
 * planar scaler re-codes them. Frames are laid over memory the test owns, filled with values whose
 * place or coding is known, passed through a conversion and read back. The fixture's Convertor is
 * handed to the conversion calls by reference: it starts null, is created when a conversion needs
 * it and is then reused, so finding it still null shows that the samples were copied directly.
 * FFmpegInit has to succeed before a frame is built, since the frames are made through FFmpeg's
 * own functions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FrameConversion.h"
#include "media/frames/VideoSource.h"

namespace {

// A frame over planes the test owns; each sample of plane P at (x, y) is
// Fill(P, x, y).
class TTestFrame {
public:
  // Sizes the planes from FFmpeg's format descriptor, so one constructor serves planar,
  // semi-planar and packed layouts. Samples start as zero; a test fills in what it needs through
  // Row or Set16.
  TTestFrame(int W, int H, AVPixelFormat F) : Frame(FF.av_frame_alloc()) {
    Frame->width = W;
    Frame->height = H;
    Frame->format = F;
    const AVPixFmtDescriptor* D = FF.av_pix_fmt_desc_get(F);
    int Planes = 0;
    // The plane count is the highest plane index of a component plus one: NV12 has three
    // components in planes 0, 1 and 1, so two planes.
    for (int C = 0; C < D->nb_components; ++C) Planes = std::max(Planes, D->comp[C].plane + 1);
    for (int P = 0; P < Planes; ++P) {
      const bool Chroma = P == 1 || P == 2;
      // Negating before and after the shift rounds up: for a width of 5, -5 >> 1 is -3, so 3
      // chroma columns, where 5 >> 1 would lose the last one. RGB formats are left at full size,
      // as their planes 1 and 2 are not chroma.
      const int PW = Chroma && !(D->flags & AV_PIX_FMT_FLAG_RGB) ? -((-W) >> D->log2_chroma_w) : W;
      const int PH = Chroma && !(D->flags & AV_PIX_FMT_FLAG_RGB) ? -((-H) >> D->log2_chroma_h) : H;
      // The step of the first component is the distance between its samples in bytes: 1 for 8-bit
      // planar, 2 for 10-bit, 3 or 4 for packed RGB.
      int Bytes = (D->comp[0].step > 0 ? D->comp[0].step : 1);
      // In these two layouts plane 1 holds U and V in turn, so a chroma position takes two
      // samples: 2 bytes in NV12, 4 in P010.
      if (F == AV_PIX_FMT_NV12 || F == AV_PIX_FMT_P010LE) Bytes = P == 0 ? Bytes : Bytes * 2;
      // The padding makes the stride differ from the row's width, so code that takes one for the
      // other reads wrong samples from the second row on.
      Line[P] = PW * Bytes + 3;  // padded rows
      Rows[P] = PH;
      Data[P].assign(size_t(Line[P]) * PH + 16, 0);
      // The frame only points into Data and has no buffer reference of its own, so these vectors
      // must not be resized while the frame is in use.
      Frame->data[P] = Data[P].data();
      Frame->linesize[P] = Line[P];
    }
  }
  // Frees the frame structure alone; the samples go with the Data vectors, which are destroyed
  // after this body has run.
  ~TTestFrame() { FF.av_frame_free(&Frame); }
  uint8_t* Row(int P, int Y) { return Data[P].data() + size_t(Line[P]) * Y; }
  // Copied by memcpy because an odd stride puts some rows at odd addresses: a P010 row of 2
  // samples takes 2 * 2 + 3 = 7 bytes, so row 1 starts at byte 7.
  void Set16(int P, int X, int Y, uint16_t V) { std::memcpy(Row(P, Y) + X * 2, &V, 2); }

  AVFrame* Frame;
  std::vector<uint8_t> Data[4];
  int Line[4] = {};
  int Rows[4] = {};
};

// A TYUVImage over bitmaps of given formats.
class TTestImage : public TYUVImage {
public:
  // Chooses one of three layouts: one four-channel plane, one grey plane, or three 8-bit planes
  // with chroma halved both ways and rounded up. RGBA wins when both flags are set, and unused
  // entries of Planes stay null.
  TTestImage(int W, int H, bool RGBA, bool Gray) : TYUVImage(W, H) {
    IsRGBA = RGBA;
    IsGray = Gray;
    if (RGBA)
      Planes[0] = AllocSysBitmap(W, H, PF_BGRA8);
    else if (Gray)
      Planes[0] = AllocSysBitmap(W, H, PF_GRAY8);
    else {
      Planes[0] = AllocSysBitmap(W, H, PF_GRAY8);
      Planes[1] = AllocSysBitmap((W + 1) / 2, (H + 1) / 2, PF_GRAY8);
      Planes[2] = AllocSysBitmap((W + 1) / 2, (H + 1) / 2, PF_GRAY8);
    }
  }
  // Hands out a plane only for a component the layout has, and nullptr otherwise. A call is
  // counted even when it returns nullptr, so Locks comes back to 0 only if it is matched by an
  // UnLockTexture call.
  TSysBitmap* LockTexture(TFrameComponent C) override {
    ++Locks;
    if (C == fc_alpha) return IsRGBA ? Planes[0] : nullptr;
    if (C == fc_gray) return IsGray ? Planes[0] : nullptr;
    // The component serves as the index here, so values other than fc_alpha and fc_gray have to
    // lie within 0 to 2.
    return IsRGBA || IsGray ? nullptr : Planes[C];
  }
  bool UnLockTexture(TFrameComponent, TSysBitmap*) override {
    --Locks;
    return true;
  }
  void Preload() override {}
  TSysBitmap* Planes[3] = {};
  // Calls of LockTexture not yet matched by UnLockTexture; the tests expect 0 after a conversion,
  // whether it succeeded or was refused.
  int Locks = 0;

protected:
  // The image owns its bitmaps and gives them up before the base class disposes of the rest.
  void Dispose() override {
    for (auto* B : Planes) TRefObject::Free(B);
    TYUVImage::Dispose();
  }
};

// Gives each test a Convertor of its own, starting at null and freed in TearDown, so whether one
// was created depends on that test's conversions alone.
class FrameConversion : public testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(FFmpegInit(0)); }
  void TearDown() override { TRefObject::Free(Convertor); }
  TFFVideoFormatConvertor* Convertor = nullptr;
};

// The values encode plane, row and column, so a sample from the wrong place shows up: luma at
// column 4 of row 2 is 10 * 2 + 4 = 24.
TEST_F(FrameConversion, OddSizedYUV420CopiesWholeChromaPlanesWithoutConvertor) {
  TTestFrame F(5, 3, AV_PIX_FMT_YUV420P);
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 5; ++X) F.Row(0, Y)[X] = uint8_t(10 * Y + X);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) {
      F.Row(1, Y)[X] = uint8_t(100 + 10 * Y + X);
      F.Row(2, Y)[X] = uint8_t(200 + 10 * Y + X);
    }
  TImagePlanes P;
  P.InitYUV422(5, 3);
  // A 5 x 3 picture needs 3 x 2 chroma samples. Despite its name InitYUV422 halves the height too,
  // which is the 4:2:0 layout the direct copy relies on.
  ASSERT_EQ(P.Planes[1]->Width, 3);
  ASSERT_EQ(P.Planes[1]->Height, 2);
  ASSERT_TRUE(AVPictureToImagePlanes(P, F.Frame, AV_PIX_FMT_YUV420P, Convertor));
  EXPECT_EQ(Convertor, nullptr);
  EXPECT_EQ(P.Planes[0]->Pixels8(2)[4], 24);
  // The last chroma column and row are copied too.
  EXPECT_EQ(P.Planes[1]->Pixels8(1)[2], 112);
  EXPECT_EQ(P.Planes[2]->Pixels8(1)[2], 212);
  P.Free();
}

// A 4:2:2 picture has a chroma row for each luma row, so its chroma must be halved in height to
// fit the planes. Luma has to come through exactly, while the chroma, flat so that no filter can
// change it much, may be off by one level.
TEST_F(FrameConversion, OtherFormatsGoThroughTheConvertor) {
  TTestFrame F(6, 4, AV_PIX_FMT_YUV422P);
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 6; ++X) F.Row(0, Y)[X] = uint8_t(30 + 7 * X + 3 * Y);
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 3; ++X) F.Row(1, Y)[X] = F.Row(2, Y)[X] = 128;
  TImagePlanes P;
  P.InitYUV422(6, 4);
  ASSERT_TRUE(AVPictureToImagePlanes(P, F.Frame, AV_PIX_FMT_YUV422P, Convertor));
  ASSERT_NE(Convertor, nullptr);
  EXPECT_EQ(Convertor->DstFormat, AV_PIX_FMT_YUV420P);
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 6; ++X) EXPECT_EQ(P.Planes[0]->Pixels8(Y)[X], 30 + 7 * X + 3 * Y);
  EXPECT_NEAR(P.Planes[1]->Pixels8(1)[2], 128, 1);
  P.Free();
}

// Ten-bit layouts into 8- and 16-bit planes.
TEST_F(FrameConversion, TenBitSamplesShiftByLayout) {
  // P010 keeps its ten bits at the top of the 16-bit word, YUV420P10 at the bottom, so the same
  // planes need different shifts. In P010 plane 1, sample 0 is U and sample 1 is V.
  TTestFrame P10(2, 2, AV_PIX_FMT_P010LE);
  P10.Set16(0, 1, 1, 0xABC0);
  P10.Set16(1, 0, 0, 0x1240);  // U
  P10.Set16(1, 1, 0, 0xFFC0);  // V
  TTestFrame Y10(2, 2, AV_PIX_FMT_YUV420P10LE);
  Y10.Set16(0, 1, 1, 1023);
  Y10.Set16(1, 0, 0, 512);
  Y10.Set16(2, 0, 0, 4);

  // Builds 16-bit planes by hand, so PlaneCount and Size must be set here as well as the bitmaps.
  auto Planes16 = [] {
    TImagePlanes P;
    P.Planes[0] = AllocSysBitmap(2, 2, PF_GRAY16);
    P.Planes[1] = AllocSysBitmap(1, 1, PF_GRAY16);
    P.Planes[2] = AllocSysBitmap(1, 1, PF_GRAY16);
    P.PlaneCount = 3;
    P.Size = {2, 2};
    return P;
  };
  TImagePlanes A;
  A.InitYUV422(2, 2);
  ASSERT_TRUE(AVPictureToImagePlanes(A, P10.Frame, AV_PIX_FMT_P010LE, Convertor));
  // P010 drops its low byte, 0xABC0 >> 8 = 0xAB. The planar samples below lose two bits: 1023 >> 2
  // = 255, 512 >> 2 = 128 and 4 >> 2 = 1.
  EXPECT_EQ(A.Planes[0]->Pixels8(1)[1], 0xAB);
  EXPECT_EQ(A.Planes[1]->Pixels8(0)[0], 0x12);
  EXPECT_EQ(A.Planes[2]->Pixels8(0)[0], 0xFF);
  ASSERT_TRUE(AVPictureToImagePlanes(A, Y10.Frame, AV_PIX_FMT_YUV420P10LE, Convertor));
  EXPECT_EQ(A.Planes[0]->Pixels8(1)[1], 255);
  EXPECT_EQ(A.Planes[1]->Pixels8(0)[0], 128);
  EXPECT_EQ(A.Planes[2]->Pixels8(0)[0], 1);
  A.Free();

  TImagePlanes B = Planes16();
  ASSERT_TRUE(AVPictureToImagePlanes(B, P10.Frame, AV_PIX_FMT_P010LE, Convertor));
  // In 16-bit planes the samples sit at the top of the word: P010 is taken unchanged, and the
  // planar layout is moved up six bits, so 1023 becomes 65472.
  EXPECT_EQ(B.Planes[0]->Pixels16(1)[1], 0xABC0);
  EXPECT_EQ(B.Planes[2]->Pixels16(0)[0], 0xFFC0);
  ASSERT_TRUE(AVPictureToImagePlanes(B, Y10.Frame, AV_PIX_FMT_YUV420P10LE, Convertor));
  EXPECT_EQ(B.Planes[0]->Pixels16(1)[1], 1023 * 64);
  EXPECT_EQ(B.Planes[1]->Pixels16(0)[0], 512 * 64);
  // All four conversions, to both depths, were done without a convertor.
  EXPECT_EQ(Convertor, nullptr);
  B.Free();
}

TEST_F(FrameConversion, NV12ChromaRowsSplitIntoUAndV) {
  TTestFrame F(4, 2, AV_PIX_FMT_NV12);
  // Two pairs of U and V: the first of each pair belongs in plane 1, the second in plane 2, so 11
  // and 33 are U, 22 and 44 are V.
  const uint8_t UV[4] = {11, 22, 33, 44};
  std::memcpy(F.Row(1, 0), UV, 4);
  TImagePlanes P;
  P.InitYUV422(4, 2);
  ASSERT_TRUE(AVPictureToImagePlanes(P, F.Frame, AV_PIX_FMT_NV12, Convertor));
  EXPECT_EQ(P.Planes[1]->Pixels8(0)[0], 11);
  EXPECT_EQ(P.Planes[2]->Pixels8(0)[0], 22);
  EXPECT_EQ(P.Planes[1]->Pixels8(0)[1], 33);
  EXPECT_EQ(P.Planes[2]->Pixels8(0)[1], 44);
  P.Free();
}

TEST_F(FrameConversion, FourChannelImagesTakePackedFormatsAsBGRA) {
  // The four inputs spell one colour, B 1, G 2, R 3 and alpha 4, in the byte order of their
  // format, so a single expected pixel serves them all.
  struct {
    AVPixelFormat Format;
    uint8_t In[4];
  } const Cases[] = {{AV_PIX_FMT_BGRA, {1, 2, 3, 4}}, {AV_PIX_FMT_RGBA, {3, 2, 1, 4}}, {AV_PIX_FMT_ARGB, {4, 3, 2, 1}},
                     {AV_PIX_FMT_ABGR, {4, 1, 2, 3}}};
  for (const auto& C : Cases) {
    TTestFrame F(3, 2, C.Format);
    for (int Y = 0; Y < 2; ++Y)
      for (int X = 0; X < 3; ++X) std::memcpy(F.Row(0, Y) + X * 4, C.In, 4);
    TRef<TTestImage> Image = MakeRef<TTestImage>(3, 2, true, false);
    ASSERT_TRUE(AVPictureToBGRA(Image.Get(), F.Frame, C.Format, Convertor)) << C.Format;
    EXPECT_EQ(Image->Planes[0]->Pixels32(1)[2], (TFColorA{1, 2, 3, 4})) << C.Format;
    EXPECT_EQ(Image->Locks, 0);
  }
  EXPECT_NE(Convertor, nullptr);  // ABGR went through swscale
}

// Refusals go by the kind of the target image, even where source and target have the same size.
// The Locks checks make sure that a refused call leaves no plane locked.
TEST_F(FrameConversion, NoFourByteRowsIntoOneBytePlanes) {
  TTestFrame Packed(4, 2, AV_PIX_FMT_RGBA);
  TTestFrame Planar(4, 2, AV_PIX_FMT_YUV420P);
  TRef<TTestImage> Three = MakeRef<TTestImage>(4, 2, false, false);
  TRef<TTestImage> Grey = MakeRef<TTestImage>(4, 2, false, true);
  for (TTestImage* I : {Three.Get(), Grey.Get()}) {
    EXPECT_FALSE(AVPictureToBGRA(I, Packed.Frame, AV_PIX_FMT_RGBA, Convertor));
    EXPECT_FALSE(AVPictureToBGRA(I, Planar.Frame, AV_PIX_FMT_YUV420P, Convertor));
    EXPECT_EQ(I->Locks, 0);
  }
  // And no Y'CbCr planes into a four-channel plane.
  TRef<TTestImage> Four = MakeRef<TTestImage>(4, 2, true, false);
  EXPECT_FALSE(AVPictureToYUV(Four.Get(), Planar.Frame, AV_PIX_FMT_YUV420P, Convertor));
  EXPECT_TRUE(AVPictureToYUV(Three.Get(), Planar.Frame, AV_PIX_FMT_YUV420P, Convertor));
  EXPECT_EQ(Three->Locks, 0);
}

// Each frame is decoded by its own matrix and range: untagged small frames
// as BT.601 limited range, tagged ones by their tags, "J" formats as full
// range.
TEST_F(FrameConversion, YUVFramesToBitmapsByTheirOwnCoding) {
  // Want is worked out from the matrix and range. For BT.601 limited range, luma gives 1.164 * (81
  // - 16) = 75.7 and red 75.7 + 1.596 * 112 = 254; green and blue fall just below zero and are
  // clamped. In full range luma stays 81, so red is 81 + 1.402 * 112 = 238.
  struct TCase {
    AVPixelFormat Format;
    AVColorSpace Space;
    AVColorRange Range;
    TFColor Want;  // B, G, R of Y 81, Cb 90, Cr 240
  };
  for (const TCase& C : {TCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, {0, 0, 254}},
                         TCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, {0, 24, 255}},
                         TCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG, {14, 14, 238}},
                         TCase{AV_PIX_FMT_YUVJ420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, {14, 14, 238}}}) {
    const std::string What = std::to_string(int(C.Format)) + "/" + std::to_string(int(C.Space)) + "/" +
                             std::to_string(int(C.Range));
    TTestFrame F(4, 2, C.Format);
    F.Frame->colorspace = C.Space;
    F.Frame->color_range = C.Range;
    // Filled row by row because of the padding; the chroma of a 4 x 2 picture is a single row of 2
    // samples.
    for (int Y = 0; Y < 2; ++Y) std::memset(F.Row(0, Y), 81, 4);
    std::memset(F.Row(1, 0), 90, 2);
    std::memset(F.Row(2, 0), 240, 2);
    TRef<TSysBitmap> B24 = TRef<TSysBitmap>::Adopt(AllocSysBitmap(4, 2, PF_BGR8));
    TRef<TSysBitmap> B32 = TRef<TSysBitmap>::Adopt(AllocSysBitmap(4, 2, PF_BGRA8));
    ASSERT_TRUE(AVPictureToRGB(B24.Get(), F.Frame, C.Format, Convertor)) << What;
    ASSERT_TRUE(AVPictureToRGBA(B32.Get(), F.Frame, C.Format, Convertor)) << What;
    EXPECT_EQ(B24->Pixels24(1)[3], C.Want) << What;
    EXPECT_EQ(B32->Pixels32(1)[3], (TFColorA{C.Want.B, C.Want.G, C.Want.R, 255})) << What;
    // Wrong depths are refused.
    EXPECT_FALSE(AVPictureToRGB(B32.Get(), F.Frame, C.Format, Convertor));
    EXPECT_FALSE(AVPictureToRGBA(B24.Get(), F.Frame, -1, Convertor));
  }
}

// The matrix by tag, or by height when untagged; the range of the planes the
// conversion hands out (swscale brings the "J" formats it converts to limited
// range, and keeps a tagged full range as it is).
TEST(FrameConversionCoding, MatrixAndRangeOfThePlanes) {
  // Format, Space, Range and Height are the inputs, Matrix and Full the expected answer. No frame
  // is needed, so this test does without the fixture.
  struct TCase {
    int Format, Space, Range, Height;
    TVideoMatrix Matrix;
    bool Full;
  };
  // The last three rows belong together: YUVJ420P already has the layout of the planes and stays
  // full range, YUVJ422P has to be converted and ends up limited in spite of its tag, and plain
  // YUV422P tagged as full range stays full.
  for (const TCase& C : {TCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 480, vm_BT709, false},
                         TCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_UNSPECIFIED, 1080, vm_BT601, false},
                         TCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG, 576, vm_BT601, true},
                         TCase{AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, 2160, vm_BT2020, false},
                         TCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 719, vm_BT601, false},
                         TCase{AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 720, vm_BT709, false},
                         TCase{AV_PIX_FMT_YUVJ420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 480, vm_BT601, true},
                         TCase{AV_PIX_FMT_YUVJ422P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 1080, vm_BT709, false},
                         TCase{AV_PIX_FMT_YUV422P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 1080, vm_BT709, true}}) {
    const TVideoYUVCoding Got = PlaneCodingOf(C.Format, C.Space, C.Range, C.Height);
    EXPECT_EQ(Got.Matrix, C.Matrix) << C.Format << "/" << C.Space << "/" << C.Height;
    EXPECT_EQ(Got.FullRange, C.Full) << C.Format << "/" << C.Range;
  }
}

TEST_F(FrameConversion, PackedFramesToBitmapsStridedOrCopied) {
  TTestFrame F(3, 2, AV_PIX_FMT_RGB24);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) {
      // RGB24 stores red first while TFColor lists blue first: the pixel at column 2 of row 1 has
      // red 12, green 21 and blue 30, and is read back as {30, 21, 12}.
      uint8_t* P = F.Row(0, Y) + X * 3;
      P[0] = uint8_t(10 + X), P[1] = uint8_t(20 + Y), P[2] = 30;
    }
  // Evenly spaced rows, bottom-up: swscale writes straight into them.
  std::vector<uint8_t> Memory(2 * 12);
  // A row of 9 bytes takes 12 here. Row 0 lies in the second half of Memory and row 1 in the
  // first, hence the stride of -12.
  TRef<TSysBitmap> Strided =
      MakeRef<TSysBitmap>(TSize{3, 2}, PF_BGR8, TScanLines{Memory.data() + 12, Memory.data()}, -12);
  ASSERT_TRUE(AVPictureToRGB(Strided.Get(), F.Frame, AV_PIX_FMT_RGB24, Convertor));
  EXPECT_EQ(Strided->Pixels24(1)[2], (TFColor{30, 21, 12}));
  // Rows that are not evenly spaced are copied from the convertor's buffer.
  std::vector<uint8_t> Row0(9), Row1(9);
  // The two rows are separate allocations with no common distance, which the stride of 0 stands
  // for.
  TRef<TSysBitmap> Loose = MakeRef<TSysBitmap>(TSize{3, 2}, PF_BGR8, TScanLines{Row0.data(), Row1.data()}, 0);
  ASSERT_TRUE(AVPictureToRGB(Loose.Get(), F.Frame, AV_PIX_FMT_RGB24, Convertor));
  EXPECT_EQ(Loose->Pixels24(1)[2], (TFColor{30, 21, 12}));
  // A reused convertor follows the bitmap's depth.
  TRef<TSysBitmap> B32 = TRef<TSysBitmap>::Adopt(AllocSysBitmap(3, 2, PF_BGRA8));
  // The convertor last produced 3 bytes a pixel and must now produce 4; the source has no alpha,
  // so it comes out as 255.
  ASSERT_TRUE(AVPictureToRGBA(B32.Get(), F.Frame, AV_PIX_FMT_RGB24, Convertor));
  EXPECT_EQ(B32->Pixels32(0)[0], (TFColorA{30, 20, 10, 255}));
}

TEST_F(FrameConversion, ConvertorNeverReadsBeyondTheFrame) {
  TTestFrame F(4, 2, AV_PIX_FMT_RGB24);
  TRef<TSysBitmap> Big = TRef<TSysBitmap>::Adopt(AllocSysBitmap(8, 8, PF_BGR8));
  // The bitmap is 8 x 8 but the frame only 4 x 2, so filling it would read past the frame's
  // planes. The call fails, yet leaves a convertor behind, which the next checks use directly.
  EXPECT_FALSE(AVPictureToRGB(Big.Get(), F.Frame, AV_PIX_FMT_RGB24, Convertor));
  TFFVideoFormatConvertor* C = Convertor;
  ASSERT_NE(C, nullptr);
  // An empty size is refused. The buffer has to be set to the frame's size before ConvertFrame,
  // and an invalid format there must not spoil the conversion that follows.
  EXPECT_FALSE(C->InitBuffer({0, 4}));
  EXPECT_TRUE(C->InitBuffer({4, 2}));
  EXPECT_FALSE(C->ConvertFrame(F.Frame, -1));
  EXPECT_TRUE(C->ConvertFrame(F.Frame, AV_PIX_FMT_RGB24));
}

}  // namespace

namespace {

// Y'CbCr of one colour re-coded from one matrix and range to another,
// limited-range output, through R'G'B' (the reference of the planar scaler).
struct TYCbCrRef {
  // Values on the 8-bit scale, kept as unrounded doubles so that the reference adds no rounding
  // error of its own.
  double Y, Cb, Cr;
};
// Brings the input to a 0 to 1 luma and colour differences around 0, solves for R'G'B' with the
// source's weights and builds Y'CbCr again with the target's. For example {150, 90, 170} in
// limited BT.601 becomes about {145.7, 94.1, 168.2} in BT.709.
TYCbCrRef RecodeYCbCrRef(TYCbCrRef In, TVideoMatrix From, bool FullRange, TVideoMatrix To) {
  const auto K = [](TVideoMatrix M) {
    // The pairs are the weights of red and blue in luma; green has the remainder up to 1. A matrix
    // other than BT.601 and BT.2020 is treated as BT.709.
    return M == vm_BT601 ? std::pair{0.299, 0.114} : M == vm_BT2020 ? std::pair{0.2627, 0.0593} : std::pair{0.2126, 0.0722};
  };
  const auto [Kr, Kb] = K(From);
  const double Y = FullRange ? In.Y / 255 : (In.Y - 16) / 219;
  const double Pb = FullRange ? (In.Cb - 128) / 255 : (In.Cb - 128) / 224;
  const double Pr = FullRange ? (In.Cr - 128) / 255 : (In.Cr - 128) / 224;
  const double R = Y + 2 * (1 - Kr) * Pr, B = Y + 2 * (1 - Kb) * Pb;
  // Luma is the weighted sum of the three colours, so green is what remains after the red and blue
  // shares, divided by its own weight.
  const double G = (Y - Kr * R - Kb * B) / (1 - Kr - Kb);
  const auto [Tr, Tb] = K(To);
  const double OY = Tr * R + (1 - Tr - Tb) * G + Tb * B;
  return {16 + 219 * OY, 128 + 224 * (B - OY) / (2 * (1 - Tb)), 128 + 224 * (R - OY) / (2 * (1 - Tr))};
}

// The scaler's output planes.
struct TScaledPlanes {
  // Rows are packed without padding, so a plane's width is also its stride. Cr takes its size from
  // Cb, so Cb must stay declared before it.
  int W, H;
  std::vector<uint8_t> Y, Cb, Cr;
  TScaledPlanes(int AW, int AH)
      : W(AW), H(AH), Y(size_t(AW * AH), 0), Cb(size_t((AW + 1) / 2 * ((AH + 1) / 2)), 0), Cr(Cb.size(), 0) {}
  // Passes on the scaler's own result, so a caller has to check it before reading the planes.
  bool ScaleWith(TFFPlanarScaler& S, const AVFrame* F, TVideoMatrix Out) {
    uint8_t* P[3] = {Y.data(), Cb.data(), Cr.data()};
    const int32_t L[3] = {W, (W + 1) / 2, (W + 1) / 2};
    return S.Scale(F, F->format, P, L, W, H, Out);
  }
};

}  // namespace

TEST_F(FrameConversion, PlanarScalerKeepsPicturesOneToOne) {
  // A picture with detail in every plane comes through unchanged at its own
  // size, matrix and range.
  TTestFrame F(6, 4, AV_PIX_FMT_YUV420P);
  // The tag is needed: an untagged picture only 4 lines high would count as BT.601 and be re-coded
  // to BT.709, changing its samples.
  F.Frame->colorspace = AVCOL_SPC_BT709;
  // The brightest sample is 20 + 31 * 5 + 17 * 3 = 226, which stays within the limited range, so
  // no clipping can blur the comparison.
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 6; ++X) F.Row(0, Y)[X] = uint8_t(20 + 31 * X + 17 * Y);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) F.Row(1, Y)[X] = uint8_t(60 + 40 * X + 9 * Y), F.Row(2, Y)[X] = uint8_t(200 - 30 * X);
  auto S = MakeRef<TFFPlanarScaler>();
  TScaledPlanes Out(6, 4);
  ASSERT_TRUE(Out.ScaleWith(*S, F.Frame, vm_BT709));
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 6; ++X) EXPECT_NEAR(Out.Y[size_t(Y * 6 + X)], F.Row(0, Y)[X], 1) << X << "," << Y;
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) {
      EXPECT_NEAR(Out.Cb[size_t(Y * 3 + X)], F.Row(1, Y)[X], 1);
      EXPECT_NEAR(Out.Cr[size_t(Y * 3 + X)], F.Row(2, Y)[X], 1);
    }
}

// Flat colours through the scaler: each source coding (matrix by tag or by
// size, range by tag or by a "J" format, 10 bits) lands on the output's
// matrix in limited range, at odd sizes and scaled.
TEST_F(FrameConversion, PlanarScalerRecodesToTheOutputsMatrixAndRange) {
  // SrcMatrix and SrcFull feed only the reference calculation; they state how the scaler should
  // read the Format, Space, Range and height of the row.
  struct TCase {
    const char* Name;
    AVPixelFormat Format;
    int Space, Range;
    int SW, SH, DW, DH;
    TVideoMatrix Out;
    TVideoMatrix SrcMatrix;
    bool SrcFull;
  } const Cases[] = {
      {"BT.709 limited, 1080p to 720p", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 64, 36, 32, 18,
       vm_BT709, vm_BT709, false},
      {"BT.601 limited by tag", AV_PIX_FMT_YUV420P, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG, 40, 30, 40, 30, vm_BT709,
       vm_BT601, false},
      {"untagged below 720 lines is BT.601", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED, 40,
       30, 40, 30, vm_BT709, vm_BT601, false},
      {"full range by tag", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 40, 30, 40, 30, vm_BT709,
       vm_BT709, true},
      {"full range by format", AV_PIX_FMT_YUVJ420P, AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED, 40, 30, 40, 30,
       vm_BT709, vm_BT601, true},
      {"odd sizes", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 853, 481, 854, 482, vm_BT709, vm_BT709,
       false},
      {"10-bit", AV_PIX_FMT_YUV420P10LE, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 40, 30, 20, 16, vm_BT709, vm_BT709,
       false},
      {"to a BT.601 output", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 40, 30, 40, 30, vm_BT601,
       vm_BT709, false},
  };
  const TYCbCrRef Colour{150, 90, 170};  // a saturated orange-red in every coding
  // One scaler runs through all the rows, so sizes, formats and codings left from the row before
  // must not affect the next.
  auto S = MakeRef<TFFPlanarScaler>();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestFrame F(C.SW, C.SH, C.Format);
    F.Frame->colorspace = AVColorSpace(C.Space);
    F.Frame->color_range = AVColorRange(C.Range);
    const bool Wide = C.Format == AV_PIX_FMT_YUV420P10LE;
    for (int P = 0; P < 3; ++P) {
      // The same code values are written whatever the coding, so they mean a different colour
      // under another matrix or range, and a wrong reading shows in the result.
      const int V = int(P == 0 ? Colour.Y : P == 1 ? Colour.Cb : Colour.Cr);
      for (int Y = 0; Y < F.Rows[P]; ++Y)
        for (int X = 0; X < (P == 0 ? C.SW : (C.SW + 1) / 2); ++X)
          if (Wide)
            F.Set16(P, X, Y, uint16_t(V * 4));
          else
            F.Row(P, Y)[X] = uint8_t(V);
    }
    TScaledPlanes Out(C.DW, C.DH);
    ASSERT_TRUE(Out.ScaleWith(*S, F.Frame, C.Out));
    const TYCbCrRef Want = RecodeYCbCrRef(Colour, C.SrcMatrix, C.SrcFull, C.Out);
    // Every sample, edges included, holds the colour within a level (a
    // matrix or range left alone would be 4 or more levels off, a re-coding
    // through 8-bit R'G'B' 2).
    for (size_t I = 0; I < Out.Y.size(); ++I) ASSERT_NEAR(Out.Y[I], Want.Y, 1) << I;
    // Chroma planes are smaller than luma, so they get a loop of their own; Cb and Cr have the
    // same size and share it.
    for (size_t I = 0; I < Out.Cb.size(); ++I) {
      ASSERT_NEAR(Out.Cb[I], Want.Cb, 1) << I;
      ASSERT_NEAR(Out.Cr[I], Want.Cr, 1) << I;
    }
  }
}
