// The output-frame wrapper on the GL back end: the program table, the
// constants, every output program against its CPU reference and the YUV
// output against ffmpeg's BT.709 studio-range conversion, field order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../gl/GLTestDevice.h"
#include "OffscreenOutput.h"
#include "PlanarReference.h"
#include "TempFolder.h"
#include "gpu/CustomTexture.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "gpu/filters/DrawItem.h"

namespace {

using TPixels = std::vector<TFColorA>;  // rows top first

// An opaque picture drawn 1 : 1 over the frame.
class TPicture : public TCustomTexture {
public:
  TPicture(T3DScreen* S, int32_t W, int32_t H, TPixels P) : TCustomTexture(S), Px(std::move(P)) {
    SetSize({W, H});
    NearestFilter = true;
  }
  TPixels Px;
  void DoUpdateTexture(TSysBitmap* B) override {
    for (int32_t Y = 0; Y < Size.cy; ++Y)
      for (int32_t X = 0; X < Size.cx; ++X) B->Pixels32(Y)[X] = Px[size_t(Y * Size.cx + X)];
  }
};

class TPictureItem : public TDrawItem {
public:
  TPicture* Picture = nullptr;
  void DrawTo(T3DDrawer* D) override {
    D->Screen->DrawQuad(Picture, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY,
                        SizeToFloatRect(Picture->Size));
  }
};

TPixels RandomPixels(int32_t N, uint32_t Seed) {
  std::mt19937 Rng(Seed);
  TPixels P = TPixels(size_t(N));
  for (TFColorA& C : P) C = {uint8_t(Rng()), uint8_t(Rng()), uint8_t(Rng()), 255};
  return P;
}

// 0..1 channels of a colour.
struct TRGB {
  double R, G, B;
};
TRGB Channels(TFColorA C) { return {C.R / 255.0, C.G / 255.0, C.B / 255.0}; }
// The BT.709 studio-range conversion the YUV programs make, as bytes.
TFColorA YUVRef(TRGB C, uint8_t A) {
  const double Y = 0.2126 * C.R + 0.7152 * C.G + 0.0722 * C.B;
  auto Byte = [](double V) { return uint8_t(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
  return {Byte((C.R - Y) * 0.635 * 0.8784 + 0.50196), Byte((C.B - Y) * 0.5389 * 0.8784 + 0.50196),
          Byte(Y * 0.8588 + 0.0627), A};
}

class DeviceWrapper : public testing::Test, protected TOffscreenOutput {
protected:
  int32_t W = 16, H = 8;

  void Open(int32_t AW, int32_t AH, bool Interlace, bool Blur, bool Swap, bool YUV, bool Correct) {
    W = AW;
    H = AH;
    ASSERT_TRUE(OpenOutput(W, H, Interlace, Blur, Swap, YUV, Correct));
    ASSERT_NE(Wrapper->DrawOperator, nullptr);
  }
  void TearDown() override { CloseOutput(); }
  // Draws one frame (or field) of the picture.
  bool Draw(const TPixels& P, uint8_t Mode = 0) {
    auto Pic = MakeRef<TPicture>(Wrapper->OwnScreen, W, H, P);
    TPictureItem Item;
    Item.Picture = Pic.Get();
    Wrapper->WrapperMode = Mode;
    return Wrapper->Draw(&Item);
  }
  TFColorA At(int32_t X, int32_t Y) const { return Frame->Pixels32(Y)[X]; }
  void ExpectFrame(const std::function<TFColorA(int32_t X, int32_t Y)>& Want, int Tol, const std::string& What) {
    int Worst = 0;
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const TFColorA G = At(X, Y), E = Want(X, Y);
        Worst = std::max({Worst, std::abs(G.B - E.B), std::abs(G.G - E.G), std::abs(G.R - E.R), std::abs(G.A - E.A)});
      }
    EXPECT_LE(Worst, Tol) << What;
  }
};

TEST(OutputPrograms, ChosenByTheFlags) {
  struct TCase {
    bool Interlace, Blur, YUV, Correct;
    const char* Name;
    int32_t Count;
  };
  for (const TCase& C : {TCase{true, true, true, false, "INTERLACEBLURSHADER", 3},
                         TCase{true, true, false, true, "INTERLACEBLURNOYUV", 3},
                         TCase{true, false, true, true, "INTERLACESHADER", 2},
                         TCase{true, false, false, false, "INTERLACENOYUV", 2}, TCase{false, true, true, false, "BLURSHADER", 3},
                         TCase{false, true, false, false, "BLURNOYUV", 3}, TCase{false, false, true, true, "CORRECTRGB", 0},
                         TCase{false, false, false, true, "CORRECTRGBNOYUV", 0},
                         TCase{false, false, true, false, "RGB2YUV", 0},
                         TCase{false, false, false, false, "EMPTYSHADER", 0}}) {
    const TOutputProgram P = ChooseOutputProgram(C.Interlace, C.Blur, C.YUV, C.Correct);
    EXPECT_STREQ(P.Name, C.Name);
    EXPECT_EQ(P.ConstCount, C.Count) << C.Name;
  }
}

TEST(OutputPrograms, ConstantsOfAFullHDFrame) {
  const TOutputConstants C = OutputConstants({1920, 1080}, {1920, 1080});
  EXPECT_FLOAT_EQ(C.U0[0], 1920);
  EXPECT_FLOAT_EQ(C.U0[1], 1080);
  EXPECT_FLOAT_EQ(C.U1[0], 1 / 1920.0f);
  EXPECT_FLOAT_EQ(C.U1[1], 1 / 1080.0f);
  EXPECT_FLOAT_EQ(C.U2[0], 1919 / 1920.0f);
  EXPECT_FLOAT_EQ(C.U2[1], 1079 / 1080.0f);
}

TEST_F(DeviceWrapper, EmptyProgramReproducesTheFrameExactly) {
  Open(16, 8, false, false, false, false, false);
  const TPixels P = RandomPixels(W * H, 1);
  ASSERT_TRUE(Draw(P));
  ExpectFrame([&](int32_t X, int32_t Y) { return P[size_t(Y * W + X)]; }, 0, "EMPTYSHADER");
}

TEST_F(DeviceWrapper, ProgramsMatchTheirReferences) {
  const TPixels P = RandomPixels(16 * 8, 2);
  auto Pix = [&](int32_t X, int32_t Y) { return P[size_t(Y * 16 + X)]; };
  auto Below = [&](int32_t X, int32_t Y) { return P[size_t(std::min(Y + 1, 7) * 16 + X)]; };
  auto Avg = [](TFColorA A, TFColorA B) {
    return TRGB{(A.R + B.R) / 510.0, (A.G + B.G) / 510.0, (A.B + B.B) / 510.0};
  };
  struct TCase {
    bool Blur, YUV, Correct;
    std::function<TFColorA(int32_t, int32_t)> Want;
    int32_t Rows;  // rows compared (the blur reads one row below the last)
  };
  auto Range = [](double V) { return uint8_t(std::lround((V * 0.8588 + 0.0625) * 255)); };
  for (const TCase& C : {
           TCase{false, false, true,
                 [&](int32_t X, int32_t Y) {
                   const TFColorA S = Pix(X, Y);
                   return TFColorA{Range(S.B / 255.0), Range(S.G / 255.0), Range(S.R / 255.0), Range(1)};
                 },
                 8},
           TCase{false, true, true, [&](int32_t X, int32_t Y) { return YUVRef(Channels(Pix(X, Y)), 255); }, 8},
           TCase{false, true, false, [&](int32_t X, int32_t Y) { return YUVRef(Channels(Pix(X, Y)), 255); }, 8},
           TCase{true, false, false,
                 [&](int32_t X, int32_t Y) {
                   const TRGB B = Avg(Pix(X, Y), Below(X, Y));
                   return TFColorA{uint8_t(std::lround(B.B * 255)), uint8_t(std::lround(B.G * 255)),
                                   uint8_t(std::lround(B.R * 255)), 255};
                 },
                 7},
           TCase{true, true, false, [&](int32_t X, int32_t Y) { return YUVRef(Avg(Pix(X, Y), Below(X, Y)), 255); }, 7},
       }) {
    Open(16, 8, false, C.Blur, false, C.YUV, C.Correct);
    ASSERT_TRUE(Draw(P));
    const std::string Name = ChooseOutputProgram(false, C.Blur, C.YUV, C.Correct).Name;
    int Worst = 0;
    for (int32_t Y = 0; Y < C.Rows; ++Y)
      for (int32_t X = 0; X < W; ++X) {
        const TFColorA G = At(X, Y), E = C.Want(X, Y);
        Worst = std::max({Worst, std::abs(G.B - E.B), std::abs(G.G - E.G), std::abs(G.R - E.R), std::abs(G.A - E.A)});
      }
    EXPECT_LE(Worst, 2) << Name;
  }
  // Black and white through the limited-range RGB program.
  Open(16, 8, false, false, false, false, true);
  ASSERT_TRUE(Draw(TPixels(size_t(W * H), CLA_BLACK)));
  EXPECT_EQ(At(3, 3).R, 16);
  EXPECT_EQ(At(3, 3).A, 235);  // alpha included
  ASSERT_TRUE(Draw(TPixels(size_t(W * H), CLA_WHITE)));
  EXPECT_EQ(At(3, 3).G, 235);
}

TEST_F(DeviceWrapper, FrameDoesNotDependOnThePreviousOne) {
  // The output replaces what the device's surface held: with a blend the
  // limited-range alpha (0.92) would mix 8 % of the previous frame in.
  Open(16, 8, false, false, false, false, true);
  const TPixels A = RandomPixels(W * H, 3), B = RandomPixels(W * H, 4);
  ASSERT_TRUE(Draw(B));
  TPixels Alone = TPixels(size_t(W * H));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) Alone[size_t(Y * W + X)] = At(X, Y);
  ASSERT_TRUE(Draw(A));
  ASSERT_TRUE(Draw(B));
  ExpectFrame([&](int32_t X, int32_t Y) { return Alone[size_t(Y * W + X)]; }, 0, "after another frame");
}

TEST_F(DeviceWrapper, FieldsAreWovenInTheirOrder) {
  const TFColorA Red{0, 0, 255, 255}, Blue{255, 0, 0, 255};
  for (bool Swap : {false, true}) {
    Open(16, 8, true, false, Swap, false, false);
    ASSERT_TRUE(Draw(TPixels(size_t(W * H), Red), 1));   // the first field: no output yet
    ASSERT_TRUE(Draw(TPixels(size_t(W * H), Blue), 2));  // the second: woven and read back
    // Without swap the top row comes from the second field.
    const TFColorA Top = Swap ? Red : Blue, Next = Swap ? Blue : Red;
    for (int32_t Y = 0; Y < H; ++Y) {
      const TFColorA G = At(5, Y), E = Y % 2 == 0 ? Top : Next;
      EXPECT_EQ(G.R, E.R) << "swap " << Swap << " row " << Y;
      EXPECT_EQ(G.B, E.B) << "swap " << Swap << " row " << Y;
    }
  }
}

TEST_F(DeviceWrapper, YUVOutputMatchesTheReferenceConversionOfColourBars) {
  // Colour bars (75 % and full), converted by ffmpeg to BT.709 studio-range
  // 4:4:4 YUV.
  constexpr int32_t FW = 64, FH = 8;
  const TFColorA Bars[8] = {{191, 191, 191, 255}, {0, 191, 191, 255}, {191, 191, 0, 255}, {0, 191, 0, 255},
                            {191, 0, 191, 255},   {0, 0, 255, 255},     {255, 0, 0, 255},   {0, 0, 0, 255}};
  TPixels P(size_t(FW * FH));
  for (int32_t Y = 0; Y < FH; ++Y)
    for (int32_t X = 0; X < FW; ++X) P[size_t(Y * FW + X)] = Bars[X / 8];
  TTempFolder Dir;
  const std::string In = Dir.SysPath() + "/bars.bgra", Out = Dir.SysPath() + "/bars.yuv";
  {
    std::ofstream F(In, std::ios::binary);
    F.write(reinterpret_cast<const char*>(P.data()), std::streamsize(P.size() * 4));
  }
  const std::string Cmd = "ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s 64x8 -i '" + In +
                          "' -vf scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd,format=yuv444p "
                          "-f rawvideo '" + Out + "'";
  ASSERT_EQ(std::system(Cmd.c_str()), 0) << "Debian's ffmpeg could not convert the bars";
  std::ifstream F(Out, std::ios::binary);
  const std::vector<uint8_t> Want((std::istreambuf_iterator<char>(F)), {});
  ASSERT_EQ(Want.size(), size_t(FW * FH * 3));
  for (const auto& [Correct, Blur] : {std::pair{true, false}, std::pair{false, false}, std::pair{false, true}}) {
    Open(FW, FH, false, Blur, false, true, Correct);
    ASSERT_TRUE(Draw(P));
    const std::string Name = ChooseOutputProgram(false, Blur, true, Correct).Name;
    int Worst = 0;
    for (int32_t Y = 0; Y < FH - 1; ++Y)
      for (int32_t X = 0; X < FW; ++X) {
        const size_t I = size_t(Y * FW + X);
        const TFColorA G = At(X, Y);
        Worst = std::max({Worst, std::abs(G.R - Want[I]), std::abs(G.G - Want[size_t(FW * FH) + I]),
                          std::abs(G.B - Want[size_t(2 * FW * FH) + I])});
      }
    EXPECT_LE(Worst, 2) << Name;
  }
}

TEST(PlanarOutput, PlaneSizes) {
  struct TCase {
    TSize Size;
    size_t Bytes;
    TSize Target;
  };
  for (const TCase& C : {TCase{{1280, 720}, 1382400, {320, 1080}}, TCase{{854, 482}, 617442, {214, 722}},
                         TCase{{17, 9}, 153 + 2 * 45, {5, 13}}, TCase{{0, 8}, 0, {0, 0}}}) {
    EXPECT_EQ(Planes420Bytes(C.Size), C.Bytes) << C.Size.cx << "x" << C.Size.cy;
    EXPECT_EQ(Planes420TargetSize(C.Size), C.Target) << C.Size.cx << "x" << C.Size.cy;
  }
}

// The frame converted in one pass and read back as planar 4:2:0 matches the
// CPU conversion within one level, for both matrices and ranges, and even
// and odd sizes (one whose rows and planes end inside a texel, large enough
// that every byte's place is found by the program's quotient; widths that
// are a multiple of eight take the banded pair, one with an odd chroma height
// whose Cb plane ends inside a target row); the composed
// frame stays in place, so a second read in another coding needs no new
// drawing.
TEST_F(DeviceWrapper, PlanarReadMatchesTheCPUConversion) {
  struct TCoding {
    TVideoYUVCoding Coding;
    double Kr, Kb;
    const char* Name;
  };
  for (const TSize Size : {TSize{16, 8}, TSize{17, 9}, TSize{643, 361}, TSize{648, 362}}) {
    Open(Size.cx, Size.cy, false, false, false, true, false);
    ASSERT_TRUE(Wrapper->CanReadPlanes());
    Wrapper->PlanarOutput = true;
    TPixels P = RandomPixels(W * H, 7);
    P[0] = CLA_BLACK;
    P[1] = CLA_WHITE;
    ASSERT_TRUE(Draw(P));
    for (const TCoding& C : {TCoding{{vm_BT601, false}, 0.299, 0.114, "BT.601 limited"},
                             TCoding{{vm_BT601, true}, 0.299, 0.114, "BT.601 full"},
                             TCoding{{vm_BT709, false}, 0.2126, 0.0722, "BT.709 limited"},
                             TCoding{{vm_BT709, true}, 0.2126, 0.0722, "BT.709 full"}}) {
      const std::vector<uint8_t> Want = PlanarReference(P, W, H, C.Kr, C.Kb, C.Coding.FullRange);
      ASSERT_EQ(Want.size(), Planes420Bytes(Size));
      // One guard byte past the planes shows the read stays within them.
      std::vector<uint8_t> Got(Want.size() + 1, 0xA5);
      ASSERT_TRUE(Wrapper->ReadPlanes420(Got.data(), C.Coding)) << C.Name;
      EXPECT_EQ(Got.back(), 0xA5) << C.Name;
      int Worst = 0;
      for (size_t I = 0; I < Want.size(); ++I) Worst = std::max(Worst, std::abs(int(Got[I]) - int(Want[I])));
      EXPECT_LE(Worst, 1) << C.Name << " " << W << "x" << H;
      // Black and white land on the range's ends.
      EXPECT_EQ(Got[0], C.Coding.FullRange ? 0 : 16) << C.Name;
      EXPECT_EQ(Got[1], C.Coding.FullRange ? 255 : 235) << C.Name;
    }
  }
}

// A frame offered for fusing whose picture no video frame takes is composed
// whole in the overlay target and converted from there: each frame the CPU
// conversion of its own picture (the second one over what the first drew),
// and no frame counted as fused.
TEST_F(DeviceWrapper, AFrameWithoutACoveringVideoIsConvertedFromTheOverlayTarget) {
  Open(64, 8, false, false, false, true, false);
  ASSERT_TRUE(Wrapper->CanFuse());
  Wrapper->PlanarOutput = true;
  Wrapper->FuseCoveringVideo = true;
  for (uint32_t Seed : {3u, 4u}) {
    const TPixels P = RandomPixels(W * H, Seed);
    ASSERT_TRUE(Draw(P));
    EXPECT_TRUE(Wrapper->ComposedInOverlay);
    const std::vector<uint8_t> Want = PlanarReference(P, W, H, 0.2126, 0.0722, false);
    std::vector<uint8_t> Got(Want.size());
    ASSERT_TRUE(Wrapper->ReadPlanes420(Got.data(), {vm_BT709, false}));
    int Worst = 0;
    for (size_t I = 0; I < Want.size(); ++I) Worst = std::max(Worst, std::abs(int(Got[I]) - int(Want[I])));
    EXPECT_LE(Worst, 1) << "frame " << Seed;
  }
  EXPECT_EQ(Wrapper->FusedFrames, 0);
}

TEST_F(DeviceWrapper, PlanarReadNeedsAProgressiveUnblurredFrame) {
  std::vector<uint8_t> Buf(Planes420Bytes({16, 8}), 7);
  for (const auto& [Interlace, Blur] : {std::pair{true, false}, std::pair{false, true}}) {
    Open(16, 8, Interlace, Blur, false, true, false);
    EXPECT_FALSE(Wrapper->CanReadPlanes());
    EXPECT_FALSE(Wrapper->ReadPlanes420(Buf.data(), {}));
  }
  EXPECT_EQ(Buf[0], 7);
}

// What a frame costs the device, in pixels drawn: the packed road composes
// the frame and runs the output program over it; the planar road composes it
// and converts it into a target of a quarter of 1.5 frames (four bytes a
// fragment). A new frame target is cleared once, before its first frame.
TEST_F(DeviceWrapper, PlanarFramesDrawFewerPixels) {
  Open(64, 32, false, false, false, true, false);
  T3DRenderer* R = Wrapper->OwnScreen->Renderer;
  const TPixels P = RandomPixels(W * H, 9);
  R->StartPixelCount();
  ASSERT_TRUE(Draw(P));
  EXPECT_EQ(R->PixelCount(), 3 * W * H) << "first frame";
  R->StartPixelCount();
  ASSERT_TRUE(Draw(P));
  EXPECT_EQ(R->PixelCount(), 2 * W * H) << "packed";
  Wrapper->PlanarOutput = true;
  std::vector<uint8_t> Planes(Planes420Bytes({W, H}));
  R->StartPixelCount();
  ASSERT_TRUE(Draw(P));
  ASSERT_TRUE(Wrapper->ReadPlanes420(Planes.data(), {}));
  const TSize T = Planes420TargetSize({W, H});
  EXPECT_EQ(R->PixelCount(), W * H + T.cx * T.cy) << "planar";
  EXPECT_EQ(T.cx * T.cy * 8, W * H * 3);
}

// Frames drawn while earlier frames' planes are still on their way back:
// each read, taken late and in any order, holds the planes of the frame it
// was queued after, byte for byte those of a read taken at once. A fourth
// read waits for a free target; a dropped read frees its target.
TEST_F(DeviceWrapper, QueuedPlanarReadsKeepTheirOwnFrames) {
  Open(64, 8, false, false, false, true, false);
  Wrapper->PlanarOutput = true;
  const TVideoYUVCoding Coding{vm_BT709, false};
  const size_t Bytes = Planes420Bytes({W, H});
  std::vector<std::vector<uint8_t>> Want;
  for (uint32_t Seed : {11u, 12u, 13u}) {
    ASSERT_TRUE(Draw(RandomPixels(W * H, Seed)));
    Want.emplace_back(Bytes);
    ASSERT_TRUE(Wrapper->ReadPlanes420(Want.back().data(), Coding));
  }
  ASSERT_NE(Want[0], Want[1]);
  int32_t Reads[3];
  for (int32_t I = 0; I < 3; ++I) {
    ASSERT_TRUE(Draw(RandomPixels(W * H, 11u + uint32_t(I))));
    Reads[I] = Wrapper->QueuePlanes420(Coding);
    ASSERT_GE(Reads[I], 0) << I;
  }
  EXPECT_EQ(Wrapper->PlanesInFlight(), 3);
  EXPECT_LT(Wrapper->QueuePlanes420(Coding), 0) << "every target is in flight";
  for (int32_t I : {1, 0, 2}) {
    std::vector<uint8_t> Got(Bytes + 1, 0xA5);
    ASSERT_TRUE(Wrapper->TakePlanes420(Reads[I], Got.data())) << I;
    EXPECT_EQ(Got.back(), 0xA5) << I;
    Got.pop_back();
    EXPECT_EQ(Got, Want[size_t(I)]) << "frame " << I;
  }
  EXPECT_EQ(Wrapper->PlanesInFlight(), 0);
  std::vector<uint8_t> Got(Bytes);
  EXPECT_FALSE(Wrapper->TakePlanes420(Reads[0], Got.data())) << "taken once";
  // Dropped reads free their targets for the next frames.
  for (int32_t I = 0; I < 3; ++I) ASSERT_GE(Wrapper->QueuePlanes420(Coding), 0);
  Wrapper->DropPlanes420();
  EXPECT_EQ(Wrapper->PlanesInFlight(), 0);
  // A dropped read's number does not take the frame queued after it into
  // the same target.
  const int32_t Dropped = Wrapper->QueuePlanes420(Coding);
  ASSERT_GE(Dropped, 0);
  Wrapper->DropPlanes420();
  const int32_t Later = Wrapper->QueuePlanes420(Coding);
  ASSERT_GE(Later, 0);
  EXPECT_FALSE(Wrapper->TakePlanes420(Dropped, Got.data()));
  ASSERT_TRUE(Wrapper->TakePlanes420(Later, Got.data()));
  EXPECT_EQ(Got, Want[2]);
}

}  // namespace
