// The own PNG codec: pictures from ImageMagick in every colour type and depth
// checked against libpng's decode, hand-built chunk streams for the chunk
// rules and the failures, and the loader's store and profile.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ImageTestTools.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/StreamAdapters.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/PngFile.h"
#include "graphics/formats/PngLoader.h"
#include "graphics/images/ImageLoaders.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutBE32(Bytes& B, uint32_t V) {
  for (int S = 24; S >= 0; S -= 8) B.push_back(uint8_t(V >> S));
}

// One chunk with its length and CRC; BadCrc spoils the CRC.
Bytes Chunk(const std::string& Type, const Bytes& Data, bool BadCrc = false) {
  Bytes B;
  PutBE32(B, uint32_t(Data.size()));
  B.insert(B.end(), Type.begin(), Type.end());
  B.insert(B.end(), Data.begin(), Data.end());
  uLong C = crc32(0, reinterpret_cast<const Bytef*>(Type.data()), 4);
  if (!Data.empty()) C = crc32(C, Data.data(), uInt(Data.size()));
  PutBE32(B, uint32_t(C) ^ (BadCrc ? 1u : 0u));
  return B;
}

Bytes Ihdr(uint32_t W, uint32_t H, uint8_t Depth, uint8_t ColorType, uint8_t Interlace = 0) {
  Bytes D;
  PutBE32(D, W);
  PutBE32(D, H);
  D.insert(D.end(), {Depth, ColorType, 0, 0, Interlace});
  return Chunk("IHDR", D);
}

Bytes Zlib(const Bytes& Raw) {
  uLongf N = compressBound(uLong(Raw.size()));
  Bytes Out(N);
  compress2(Out.data(), &N, Raw.data(), uLong(Raw.size()), 9);
  Out.resize(N);
  return Out;
}

// The signature followed by the chunks.
Bytes Png(std::initializer_list<Bytes> Chunks) {
  Bytes B = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Bytes& C : Chunks) B.insert(B.end(), C.begin(), C.end());
  return B;
}

// Filter byte 0 in front of each row.
Bytes Unfiltered(const std::vector<Bytes>& Rows) {
  Bytes R;
  for (const Bytes& Row : Rows) {
    R.push_back(0);
    R.insert(R.end(), Row.begin(), Row.end());
  }
  return R;
}

const Bytes IEND = Chunk("IEND", {});
const Bytes Idat1x1 = Chunk("IDAT", Zlib(Unfiltered({{0, 0, 0}})));

// Loads through the object; the exception's class name and message when it raises.
std::string LoadError(const Bytes& B, TPngFile& P) {
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(B));
  try {
    P.LoadFromStream(S.Get());
  } catch (const Exception& E) {
    return std::string(typeid(E).name()) + ":" + E.what();
  }
  return {};
}

// Level 0 of the store as RGBA bytes, or empty without a store; Streamed
// takes the road of large pictures (each level decoded from the kept file).
Bytes LoadRGBA(const Bytes& B, TPixelFormat** PF = nullptr, bool Streamed = false) {
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(B));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(
      LoadPngStoreFrom(S.Get(), u"x.png", false, nullptr, Streamed ? 0 : PngStreamedPixels));
  if (!Store) return {};
  if (PF) *PF = Store->Params.PixelFormat;
  return AsRGBA(Store->GetBitmap(0, nullptr, nullptr));
}

// libpng's own decode of a file as 8-bit RGBA.
Bytes LibpngRGBA(const Bytes& File, png_uint_32& W, png_uint_32& H) {
  png_image Img;
  std::memset(&Img, 0, sizeof(Img));
  Img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&Img, File.data(), File.size())) return {};
  Img.format = PNG_FORMAT_RGBA;
  Bytes Out(PNG_IMAGE_SIZE(Img));
  if (!png_image_finish_read(&Img, nullptr, Out.data(), 0, nullptr)) return {};
  W = Img.width;
  H = Img.height;
  return Out;
}

int MaxDiff(const Bytes& A, const Bytes& B) {
  if (A.size() != B.size()) return 1000;
  int M = 0;
  for (size_t I = 0; I < A.size(); ++I) M = std::max(M, std::abs(int(A[I]) - int(B[I])));
  return M;
}

// ---- Pictures from ImageMagick ----------------------------------------------------

struct TPngMagickCase {
  const char* Name;
  const char* Options;  // ImageMagick options for the PNG writer
  uint8_t ColorType;    // what the file must hold, or the case tests nothing
  uint8_t Depth;
  bool Alpha;           // the source picture has alpha
  int Tolerance;        // 16-bit samples keep their high byte only
};

class PngMagick : public testing::TestWithParam<TPngMagickCase> {};

TEST_P(PngMagick, DecodesLikeLibpng) {
  const TPngMagickCase& C = GetParam();
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam", Out = T.SysPath() + "/out.png";
  WritePam(Src, 37, 23, C.Alpha);
  ASSERT_TRUE(RunShell(std::string("convert '") + Src + "' -strip " + C.Options + " '" + Out + "'"));
  const Bytes File = ReadAll(Out);
  ASSERT_GT(File.size(), 33u);
  ASSERT_EQ(File[24], C.Depth) << "ImageMagick wrote another depth";
  ASSERT_EQ(File[25], C.ColorType) << "ImageMagick wrote another colour type";
  png_uint_32 W = 0, H = 0;
  // libpng's simplified reader takes 16-bit samples as linear light; the
  // high byte is compared with ImageMagick's rounding there instead.
  const Bytes Ref = C.Depth == 16 ? MagickRGBA(Out, T.SysPath()) : LibpngRGBA(File, W, H);
  ASSERT_FALSE(Ref.empty());
  const Bytes Ours = LoadRGBA(File);
  ASSERT_EQ(Ours.size(), Ref.size());
  EXPECT_LE(MaxDiff(Ours, Ref), C.Tolerance);
  // Rows converted as they are decoded (the road of large pictures) give
  // the same pixels.
  TPixelFormat *PF = nullptr, *StreamedPF = nullptr;
  EXPECT_EQ(LoadRGBA(File, &StreamedPF, true), LoadRGBA(File, &PF));
  EXPECT_EQ(StreamedPF, PF);
}

INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngMagick,
    testing::Values(
        TPngMagickCase{"Gray1", "-colorspace Gray -define png:color-type=0 -define png:bit-depth=1", 0, 1, false, 0},
        TPngMagickCase{"Gray2", "-colorspace Gray -define png:color-type=0 -define png:bit-depth=2", 0, 2, false, 0},
        TPngMagickCase{"Gray4", "-colorspace Gray -define png:color-type=0 -define png:bit-depth=4", 0, 4, false, 0},
        TPngMagickCase{"Gray8", "-colorspace Gray -define png:color-type=0 -define png:bit-depth=8", 0, 8, false, 0},
        TPngMagickCase{"Gray16", "-colorspace Gray -define png:color-type=0 -define png:bit-depth=16", 0, 16, false,
                    1},
        TPngMagickCase{"RGB8", "-define png:color-type=2 -define png:bit-depth=8", 2, 8, false, 0},
        TPngMagickCase{"RGB16", "-define png:color-type=2 -define png:bit-depth=16", 2, 16, false, 1},
        TPngMagickCase{"Palette8", "-colors 200 -define png:color-type=3 -define png:bit-depth=8", 3, 8, false, 0},
        TPngMagickCase{"Palette4", "-colors 16 -define png:color-type=3 -define png:bit-depth=4", 3, 4, false, 0},
        TPngMagickCase{"Palette2", "-colors 4 -define png:color-type=3 -define png:bit-depth=2", 3, 2, false, 0},
        TPngMagickCase{"Palette1", "-colors 2 -define png:color-type=3 -define png:bit-depth=1", 3, 1, false, 0},
        TPngMagickCase{"GrayAlpha8", "-colorspace Gray -define png:color-type=4 -define png:bit-depth=8", 4, 8, true,
                    0},
        TPngMagickCase{"GrayAlpha16", "-colorspace Gray -define png:color-type=4 -define png:bit-depth=16", 4, 16,
                    true, 1},
        TPngMagickCase{"RGBA8", "-define png:color-type=6 -define png:bit-depth=8", 6, 8, true, 0},
        TPngMagickCase{"RGBA16", "-define png:color-type=6 -define png:bit-depth=16", 6, 16, true, 1},
        TPngMagickCase{"Adam7Gray2", "-interlace PNG -colorspace Gray -define png:color-type=0 -define png:bit-depth=2",
                    0, 2, false, 0},
        TPngMagickCase{"Adam7Palette4", "-interlace PNG -colors 16 -define png:color-type=3 -define png:bit-depth=4", 3,
                    4, false, 0},
        TPngMagickCase{"Adam7RGB8", "-interlace PNG -define png:color-type=2 -define png:bit-depth=8", 2, 8, false, 0},
        TPngMagickCase{"Adam7RGBA16", "-interlace PNG -define png:color-type=6 -define png:bit-depth=16", 6, 16, true,
                    1},
        TPngMagickCase{"Adam7GrayAlpha8",
                    "-interlace PNG -colorspace Gray -define png:color-type=4 -define png:bit-depth=8", 4, 8, true,
                    0}),
    [](const testing::TestParamInfo<TPngMagickCase>& I) { return std::string(I.param.Name); });

TEST(PngMagickExtras, PaletteWithTransparencyKeepsItsAlphaValues) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam", Out = T.SysPath() + "/out.png";
  WritePam(Src, 16, 16, true);
  ASSERT_TRUE(RunShell("convert '" + Src + "' -strip -colors 64 PNG8:'" + Out + "'"));
  const Bytes File = ReadAll(Out);
  png_uint_32 W = 0, H = 0;
  const Bytes Ref = LibpngRGBA(File, W, H);
  ASSERT_EQ(File[25], 3);
  TPngFile P;
  ASSERT_EQ(LoadError(File, P), "");
  ASSERT_NE(P.ItemFromClass<TChunktRNS>(), nullptr);
  const Bytes Ours = LoadRGBA(File);
  ASSERT_EQ(Ours.size(), Ref.size());
  if (P.TransparencyMode() == TPNGTransparencyMode::ptmPartial) {
    EXPECT_EQ(MaxDiff(Ours, Ref), 0);
  } else {
    // Bit transparency: the one entry below 255 counts as opaque unless 0.
    for (size_t I = 0; I < Ref.size(); I += 4)
      EXPECT_EQ(Ours[I + 3], Ref[I + 3] == 0 ? 0 : 255);
  }
}

TEST(PngMagickExtras, ProfileFromImageMagick) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam", Out = T.SysPath() + "/out.png", Icc = T.SysPath() + "/p.icc";
  WritePam(Src, 8, 8, false);
  const TByteArray Profile = BuiltinProfileData(TBuiltinProfile::AdobeRGB);
  ASSERT_FALSE(Profile.empty());
  {
    std::ofstream F(Icc, std::ios::binary);
    F.write(reinterpret_cast<const char*>(Profile.data()), std::streamsize(Profile.size()));
  }
  ASSERT_TRUE(RunShell("convert '" + Src + "' -profile '" + Icc + "' '" + Out + "'"));
  const Bytes File = ReadAll(Out);
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  EXPECT_EQ(GetPngIcc(S.Get()), Profile);
  // The loader gives it to the store; a PNG without one has none.
  S->SetPosition(0);
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadPngStore(S.Get(), u"p.png", false, nullptr));
  ASSERT_TRUE(Store && Store->ColorProfile);
  EXPECT_EQ(Store->ColorProfile->ProfileData, Profile);
  TRef<TMemoryStream> N = TRef<TMemoryStream>::Adopt(StreamOf(Png({Ihdr(1, 1, 8, 2), Idat1x1, IEND})));
  EXPECT_TRUE(GetPngIcc(N.Get()).empty());
}

TEST(PngMagickExtras, GammaChangesColourAndGreySamplesAlike) {
  // gAMA 1/2.2 x 100000 / 2 makes the exponent 2: the table squares.
  const Bytes Gama = Chunk("gAMA", {0, 0, 0x58, 0xC6});  // 22726
  const Bytes Rgb = Png({Ihdr(1, 1, 8, 2), Gama, Chunk("IDAT", Zlib(Unfiltered({{128, 64, 255}}))), IEND});
  const Bytes Ours = LoadRGBA(Rgb);
  ASSERT_EQ(Ours.size(), 4u);
  TPngFile P;
  ASSERT_EQ(LoadError(Rgb, P), "");
  EXPECT_EQ(Ours[0], P.GammaTable[128]);
  EXPECT_EQ(Ours[1], P.GammaTable[64]);
  EXPECT_NEAR(P.GammaTable[128], 64, 1);
  const Bytes Grey = Png({Ihdr(1, 1, 8, 0), Gama, Chunk("IDAT", Zlib(Unfiltered({{128}}))), IEND});
  TPngFile G;
  ASSERT_EQ(LoadError(Grey, G), "");
  EXPECT_EQ(G.GetScanline(0)[0], 128);  // the stored sample stays
  EXPECT_EQ(G.Header()->Palette[128].Red, G.GammaTable[128]);
  // One ramp saved as grey (1, 2, 4, 8 and 16 bits, with and without alpha)
  // and as RGB with gAMA 1.0 gives the same pixels; each is the sample
  // raised to the power 1 / 2.2.
  const Bytes One = Chunk("gAMA", {0, 0x01, 0x86, 0xA0});  // 100000
  auto Expected = [](int V, int Max) { return int(std::lround(255.0 * std::pow(double(V) / Max, 1 / 2.2))); };
  Bytes Ramp, RgbRamp, GreyAlpha;
  for (int V = 0; V < 256; V += 16) {
    Ramp.push_back(uint8_t(V));
    RgbRamp.insert(RgbRamp.end(), {uint8_t(V), uint8_t(V), uint8_t(V)});
    GreyAlpha.insert(GreyAlpha.end(), {uint8_t(V), 200});
  }
  const int N = int(Ramp.size());
  const Bytes FromRgb = LoadRGBA(Png({Ihdr(uint32_t(N), 1, 8, 2), One, Chunk("IDAT", Zlib(Unfiltered({RgbRamp}))), IEND}));
  const Bytes FromGrey = LoadRGBA(Png({Ihdr(uint32_t(N), 1, 8, 0), One, Chunk("IDAT", Zlib(Unfiltered({Ramp}))), IEND}));
  const Bytes FromGreyAlpha =
      LoadRGBA(Png({Ihdr(uint32_t(N), 1, 8, 4), One, Chunk("IDAT", Zlib(Unfiltered({GreyAlpha}))), IEND}));
  ASSERT_EQ(FromGrey.size(), size_t(N) * 4);
  ASSERT_EQ(FromGreyAlpha.size(), size_t(N) * 4);
  for (int K = 0; K < N; ++K) {
    EXPECT_EQ(FromGrey[size_t(K) * 4], Expected(K * 16, 255)) << K;
    EXPECT_EQ(FromGrey[size_t(K) * 4], FromRgb[size_t(K) * 4]) << K;
    EXPECT_EQ(FromGreyAlpha[size_t(K) * 4], Expected(K * 16, 255)) << K;
    EXPECT_EQ(FromGreyAlpha[size_t(K) * 4 + 3], 200) << K;
  }
  // Packed depths: 2-bit samples 0..3 scale to 0, 85, 170, 255 first.
  const Bytes Two = LoadRGBA(Png({Ihdr(4, 1, 2, 0), One, Chunk("IDAT", Zlib(Unfiltered({{0x1B}}))), IEND}));
  ASSERT_EQ(Two.size(), 16u);
  for (int K = 0; K < 4; ++K) EXPECT_EQ(Two[size_t(K) * 4], Expected(K, 3)) << K;
}

// ---- Chunk rules ------------------------------------------------------------------

TEST(PngChunks, RegistryOrder) {
  std::string Names;
  for (const TPngChunkClass& C : PngChunkClasses()) Names += std::string(C.Name) + " ";
  EXPECT_EQ(Names, "IEND IHDR IDAT PLTE gAMA tRNS tIME tEXt zTXt ");
}

TEST(PngChunks, CrcMatchesZlib) {
  const uint8_t D[] = "IEND and more bytes";
  EXPECT_EQ(UpdatePngCrc(0xFFFFFFFFu, D, sizeof(D)) ^ 0xFFFFFFFFu, uint32_t(crc32(0, D, sizeof(D))));
}

TEST(PngChunks, SplitAndEmptyIdatDecodeLikeOne) {
  const std::vector<Bytes> Rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  const Bytes Z = Zlib(Unfiltered(Rows));
  const Bytes One = Png({Ihdr(2, 2, 8, 2), Chunk("IDAT", Z), IEND});
  Bytes Split = Png({Ihdr(2, 2, 8, 2)});
  for (size_t I = 0; I < Z.size(); ++I) {
    const Bytes C = Chunk("IDAT", {Z[I]});
    Split.insert(Split.end(), C.begin(), C.end());
    if (I == 2) {
      const Bytes E = Chunk("IDAT", {});
      Split.insert(Split.end(), E.begin(), E.end());
    }
  }
  Split.insert(Split.end(), IEND.begin(), IEND.end());
  const Bytes A = LoadRGBA(One), B = LoadRGBA(Split);
  ASSERT_EQ(A.size(), 16u);
  EXPECT_EQ(A, B);
  EXPECT_EQ(A[0], 1);
  EXPECT_EQ(A[2], 3);
}

TEST(PngChunks, FiltersAndWrongCrc) {
  // Sub on row 0, Up, Average and Paeth on later rows; every CRC but the
  // header's wrong.
  Bytes Raw = {1, 10, 20, 30, 5, 5, 5,  2, 1, 1, 1, 1, 1, 1,  3, 2, 2, 2, 2, 2, 2,  4, 0, 0, 0, 0, 0, 0};
  const Bytes File = Png({Chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 4, 8, 2, 0, 0, 0}),
                          Chunk("IDAT", Zlib(Raw), true), Chunk("IEND", {}, true)});
  TPngFile P;
  ASSERT_EQ(LoadError(File, P), "");
  // A damaged header is refused: its fields cannot be trusted.
  const Bytes BadHeader = Png({Chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 4, 8, 2, 0, 0, 0}, true),
                               Chunk("IDAT", Zlib(Raw)), Chunk("IEND", {})});
  TPngFile Q;
  EXPECT_NE(LoadError(BadHeader, Q).find("InvalidIHDR"), std::string::npos);
  auto Px = [&](uint32_t Y, uint32_t X, int C) { return P.GetScanline(Y)[X * 3 + (2 - C)]; };  // C: 0 R, 1 G, 2 B
  // Row 0: Sub.
  EXPECT_EQ(Px(0, 0, 0), 10);
  EXPECT_EQ(Px(0, 1, 0), 15);
  EXPECT_EQ(Px(0, 1, 2), 35);
  // Row 1: Up adds 1.
  EXPECT_EQ(Px(1, 1, 0), 16);
  // Row 2: Average of left and up.
  EXPECT_EQ(Px(2, 0, 0), 2 + (0 + 11) / 2);
  EXPECT_EQ(Px(2, 1, 0), 2 + (7 + 16) / 2);
  // Row 3: Paeth with zero residue copies the predictor.
  EXPECT_EQ(Px(3, 0, 0), 7);
  // A filter type past the standard's five is damage: the picture is
  // refused, in a plain and in an interlaced picture.
  for (uint8_t Interlace : {0, 1}) {
    Bytes Bad = Raw;
    Bad[0] = 7;  // the first row's filter byte, plain or interlaced
    const Bytes Seven = Png({Chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 4, 8, 2, 0, 0, Interlace}),
                             Chunk("IDAT", Zlib(Bad)), Chunk("IEND", {})});
    TPngFile R;
    EXPECT_NE(LoadError(Seven, R).find("unknown row filter"), std::string::npos) << int(Interlace);
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Seven));
    EXPECT_EQ(LoadPngStore(S.Get(), u"x.png", false, nullptr), nullptr);
  }
}

struct TErrorCase {
  const char* Name;
  Bytes File;
  const char* ClassName;  // part of the class name expected
};

class PngErrors : public testing::TestWithParam<TErrorCase> {};

TEST_P(PngErrors, RaiseTheirClass) {
  TPngFile P;
  const std::string E = LoadError(GetParam().File, P);
  EXPECT_NE(E.find(GetParam().ClassName), std::string::npos) << E;
  // The loader turns every one of them into nil, position restored.
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(GetParam().File));
  EXPECT_EQ(LoadPngStore(S.Get(), u"x.png", true, nullptr), nullptr);
  EXPECT_EQ(S->GetPosition(), 0);
}

// The first N bytes, or all but the last -N.
Bytes CutPng(const Bytes& B, long N) { return Bytes(B.begin(), N >= 0 ? B.begin() + N : B.end() + N); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PngErrors,
    testing::Values(
        TErrorCase{"Signature", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, "InvalidFileHeader"},
        TErrorCase{"IhdrNotFirst", Png({Chunk("tEXt", {'a', 0, 'b'}), Ihdr(1, 1, 8, 2), Idat1x1, IEND}),
                   "IHDRNotFirst"},
        TErrorCase{"ShortIhdr", Png({Chunk("IHDR", {0, 0, 0, 1}), Idat1x1, IEND}), "InvalidIHDR"},
        TErrorCase{"Width65536", Png({Ihdr(65536, 1, 8, 2), Idat1x1, IEND}), "SizeExceeds"},
        TErrorCase{"PastPixelCap", Png({Ihdr(65535, 65535, 8, 6), Idat1x1, IEND}), "SizeExceeds"},
        TErrorCase{"Compression", Png({Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 1, 0, 0}), Idat1x1, IEND}),
                   "UnknownCompression"},
        TErrorCase{"Interlace", Png({Ihdr(1, 1, 8, 2, 2), Idat1x1, IEND}), "UnknownInterlace"},
        TErrorCase{"Palette769", Png({Ihdr(1, 1, 8, 3), Chunk("PLTE", Bytes(769)), Idat1x1, IEND}),
                   "InvalidPalette"},
        TErrorCase{"Palette771", Png({Ihdr(1, 1, 8, 3), Chunk("PLTE", Bytes(771)), Idat1x1, IEND}),
                   "InvalidPalette"},
        TErrorCase{"Trns257", Png({Ihdr(1, 1, 8, 3), Chunk("tRNS", Bytes(257)), Idat1x1, IEND}), "InvalidPalette"},
        TErrorCase{"UnknownCritical", Png({Ihdr(1, 1, 8, 2), Chunk("ABCD", {1}), Idat1x1, IEND}),
                   "UnknownCriticalChunk"},
        TErrorCase{"NoImageData", Png({Ihdr(1, 1, 8, 2), IEND}), "NoImageData"},
        TErrorCase{"SecondIdatGroup",
                   Png({Ihdr(1, 2, 8, 2), Chunk("IDAT", CutPng(Zlib(Unfiltered({{1, 2, 3}, {4, 5, 6}})), 5)),
                        Chunk("tEXt", {'k', 0, 'v'}), Chunk("IDAT", {1, 2, 3}), IEND}),
                   "MissingMultipleIDAT"},
        TErrorCase{"BadZlib", Png({Ihdr(1, 1, 8, 2), Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}), IEND}),
                   "ZLIBError"},
        TErrorCase{"Truncated", CutPng(Png({Ihdr(4, 4, 8, 2), Idat1x1}), -3),
                   "EStreamReadError"},
        TErrorCase{"HugeLength", Png({Ihdr(1, 1, 8, 2), Bytes{0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't', 0}}),
                   "EStreamReadError"},
        TErrorCase{"NoCopyProcedure", Png({Ihdr(1, 1, 4, 2), Idat1x1, IEND}), "InvalidIHDR"}),
    [](const testing::TestParamInfo<TErrorCase>& I) { return std::string(I.param.Name); });

TEST(PngChunks, MessagesAreVerbatim) {
  TPngFile P;
  try {
    P.LoadFromStream(TRef<TMemoryStream>::Adopt(StreamOf(Png({Chunk("tEXt", {'a', 0, 'b'})}))).Get());
    FAIL();
  } catch (const EPNGIHDRNotFirst& E) {
    EXPECT_EQ(E.Message(),
              u"This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is "
              u"not the first)");
  }
  try {
    P.LoadFromStream(
        TRef<TMemoryStream>::Adopt(StreamOf(Png({Ihdr(1, 1, 8, 2), Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF}), IEND})))
            .Get());
    FAIL();
  } catch (const EPNGZLIBError& E) {
    const String Head = u"Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
    EXPECT_EQ(E.Message().substr(0, Head.size()), Head);
    EXPECT_GT(E.Message().size(), Head.size());
  }
}

TEST(PngChunks, KindsKeptDroppedAndRead) {
  Bytes ZBody = {'k', 'e', 'y', 0, 0};
  const std::string Said = "compressed words, compressed words";
  const Bytes Packed = Zlib(Bytes(Said.begin(), Said.end()));
  ZBody.insert(ZBody.end(), Packed.begin(), Packed.end());
  const Bytes ZText = Chunk("zTXt", ZBody);
  const Bytes File = Png({Ihdr(1, 1, 8, 2), Chunk("cHRM", Bytes(32)), Chunk("abCd", {9, 8}),
                          Chunk("tIME", {0x07, 0xE6, 12, 14, 10, 20, 30}), Chunk("zTXt", {0, 1, 'x', 'y'}), ZText,
                          Chunk("gAMA", {0, 0, 1}), Idat1x1, IEND, Chunk("ZZZZ", {})});
  TPngFile P;
  ASSERT_EQ(LoadError(File, P), "");
  std::string Kinds;
  for (const auto& C : P.Chunks) Kinds += C->ChunkName() + " ";
  EXPECT_EQ(Kinds, "IHDR abCd tIME zTXt zTXt gAMA IDAT IEND ");
  EXPECT_EQ(P.Chunks[1]->DataSize, 2u);
  EXPECT_EQ(P.Chunks[1]->GetName(), "");
  auto* Time = P.ItemFromClass<TChunktIME>();
  EXPECT_EQ(Time->Year, 2022);
  EXPECT_EQ(Time->Second, 30);
  auto* Z = P.ItemFromClass<TChunkzTXt>();
  EXPECT_EQ(Z->Keyword, "");
  EXPECT_EQ(Z->Text, "");  // method 1 leaves the text empty
  auto* Z2 = static_cast<TChunkzTXt*>(P.Chunks[4].get());
  EXPECT_EQ(Z2->Keyword, "key");
  EXPECT_EQ(Z2->Text, Said);
  // A 3-byte gAMA counts as 1: every entry below 255 goes to 0.
  EXPECT_EQ(P.GammaTable[254], 0);
  EXPECT_EQ(P.GammaTable[255], 255);
}

struct TTrnsCase {
  Bytes Values;
  TPNGTransparencyMode Mode;
};

class PngPaletteTransparency : public testing::TestWithParam<TTrnsCase> {};

TEST_P(PngPaletteTransparency, Mode) {
  const Bytes File = Png({Ihdr(1, 1, 8, 3), Chunk("PLTE", Bytes(9, 7)), Chunk("tRNS", GetParam().Values),
                          Chunk("IDAT", Zlib(Unfiltered({{0}}))), IEND});
  TPngFile P;
  ASSERT_EQ(LoadError(File, P), "");
  EXPECT_EQ(P.TransparencyMode(), GetParam().Mode);
}

INSTANTIATE_TEST_SUITE_P(Values, PngPaletteTransparency,
                         testing::Values(TTrnsCase{{255, 0, 255}, TPNGTransparencyMode::ptmBit},
                                         TTrnsCase{{128, 0, 255}, TPNGTransparencyMode::ptmPartial},
                                         TTrnsCase{{128, 255, 255}, TPNGTransparencyMode::ptmBit}));

// ---- Conversion into bitmaps ------------------------------------------------------

TEST(PngConversion, PaletteTransparentIndexAndEntryPastCount) {
  const Bytes Plte = Chunk("PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90});
  const Bytes File = Png({Ihdr(3, 1, 8, 3), Plte, Chunk("tRNS", {255, 255, 0}),
                          Chunk("IDAT", Zlib(Unfiltered({{0, 1, 2}}))), IEND});
  EXPECT_EQ(LoadRGBA(File), (Bytes{10, 20, 30, 255, 40, 50, 60, 255, 0, 0, 0, 0}));
  // Two zero values: only the last one is the transparent index; with one
  // value below 255 in all... here two, so the mode is partial and index 1
  // takes its own alpha.
  const Bytes Two = Png({Ihdr(3, 1, 8, 3), Plte, Chunk("tRNS", {255, 0, 0}),
                         Chunk("IDAT", Zlib(Unfiltered({{0, 1, 2}}))), IEND});
  EXPECT_EQ(LoadRGBA(Two), (Bytes{10, 20, 30, 255, 40, 50, 60, 0, 0, 0, 0, 0}));
  // An index equal to the PLTE count: the picture is refused.
  const Bytes Past = Png({Ihdr(2, 1, 8, 3), Plte, Chunk("IDAT", Zlib(Unfiltered({{0, 3}}))), IEND});
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Past));
  EXPECT_EQ(LoadPngStore(S.Get(), u"p.png", true, nullptr), nullptr);
  EXPECT_EQ(S->GetPosition(), 0);
  // A large picture's check, its rows converted one at a time, refuses it too.
  TRef<TMemoryStream> Large = TRef<TMemoryStream>::Adopt(StreamOf(Past));
  EXPECT_EQ(LoadPngStoreFrom(Large.Get(), u"p.png", false, nullptr, 0), nullptr);
  EXPECT_EQ(Large->GetPosition(), 0);
  // 4-bit indexes up to the last entry load.
  const Bytes Last = Png({Ihdr(2, 1, 4, 3), Plte, Chunk("IDAT", Zlib(Unfiltered({{0x02}}))), IEND});
  EXPECT_EQ(LoadRGBA(Last), (Bytes{10, 20, 30, 255, 70, 80, 90, 255}));
}

TEST(PngConversion, PaletteEntriesPassTheGammaTableOnce) {
  const Bytes File = Png({Ihdr(1, 1, 8, 3), Chunk("gAMA", {0, 0, 0x58, 0xC6}), Chunk("PLTE", {128, 128, 128}),
                          Chunk("IDAT", Zlib(Unfiltered({{0}}))), IEND});
  TPngFile P;
  ASSERT_EQ(LoadError(File, P), "");
  const Bytes Px = LoadRGBA(File);
  ASSERT_EQ(Px.size(), 4u);
  EXPECT_EQ(Px[0], P.GammaTable[128]);
  EXPECT_NE(Px[0], P.GammaTable[P.GammaTable[128]]);
}

TEST(PngConversion, RgbColourKeyBecomesTransparent) {
  // 8-bit and 16-bit RGB with a tRNS colour key: the key pixel only.
  const Bytes Eight = Png({Ihdr(2, 1, 8, 2), Chunk("tRNS", {0, 1, 0, 2, 0, 3}),
                           Chunk("IDAT", Zlib(Unfiltered({{1, 2, 3, 1, 2, 4}}))), IEND});
  TPixelFormat* PF = nullptr;
  EXPECT_EQ(LoadRGBA(Eight, &PF), (Bytes{1, 2, 3, 0, 1, 2, 4, 255}));
  EXPECT_EQ(PF, PF_BGRA8);
  const Bytes Sixteen = Png({Ihdr(2, 1, 16, 2), Chunk("tRNS", {0x12, 0x34, 0, 0, 0xFF, 0xFF}),
                             Chunk("IDAT", Zlib(Unfiltered({{0x12, 0x34, 0, 0, 0xFF, 0xFF, 0x12, 0x35, 0, 0, 0xFF,
                                                             0xFF}}))),
                             IEND});
  EXPECT_EQ(LoadRGBA(Sixteen), (Bytes{0x12, 0, 0xFF, 0, 0x12, 0, 0xFF, 255}));
}

TEST(PngConversion, GreyColourKeyBecomesTransparent) {
  // The key is the raw sample at the picture's own depth: 8, 4, 1 and 16
  // bits, plain and interlaced; the other pixels stay opaque.
  TPixelFormat* PF = nullptr;
  const Bytes Eight = Png({Ihdr(3, 1, 8, 0), Chunk("tRNS", {0, 5}), Chunk("IDAT", Zlib(Unfiltered({{5, 6, 5}}))), IEND});
  EXPECT_EQ(LoadRGBA(Eight, &PF), (Bytes{5, 5, 5, 0, 6, 6, 6, 255, 5, 5, 5, 0}));
  EXPECT_EQ(PF, PF_BGRA8);
  // 4 bits: samples 3, 7 (key 7 -> 119 scaled), 0, 7.
  const Bytes Four = Png({Ihdr(4, 1, 4, 0), Chunk("tRNS", {0, 7}), Chunk("IDAT", Zlib(Unfiltered({{0x37, 0x07}}))), IEND});
  EXPECT_EQ(LoadRGBA(Four), (Bytes{51, 51, 51, 255, 119, 119, 119, 0, 0, 0, 0, 255, 119, 119, 119, 0}));
  const Bytes Bit = Png({Ihdr(3, 1, 1, 0), Chunk("tRNS", {0, 1}), Chunk("IDAT", Zlib(Unfiltered({{0xA0}}))), IEND});
  EXPECT_EQ(LoadRGBA(Bit), (Bytes{255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0}));
  // 16 bits compare the whole sample, not the high byte kept.
  const Bytes Wide = Png({Ihdr(2, 1, 16, 0), Chunk("tRNS", {0x12, 0x34}),
                          Chunk("IDAT", Zlib(Unfiltered({{0x12, 0x34, 0x12, 0x35}}))), IEND});
  EXPECT_EQ(LoadRGBA(Wide), (Bytes{0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255}));
  // Adam7: the key holds in every pass.
  Bytes Raw;
  for (uint8_t V : {9, 1, 9, 1, 9, 1, 9, 1}) Raw.insert(Raw.end(), {0, V});
  const Bytes Inter = Png({Ihdr(1, 8, 8, 0, 1), Chunk("tRNS", {0, 9}), Chunk("IDAT", Zlib(Raw)), IEND});
  const Bytes Px = LoadRGBA(Inter);
  ASSERT_EQ(Px.size(), 32u);
  int Clear = 0;
  for (int Y = 0; Y < 8; ++Y) Clear += Px[size_t(Y) * 4 + 3] == 0 && Px[size_t(Y) * 4] == 9;
  EXPECT_EQ(Clear, 4);
}

TEST(PngConversion, GreySampleScaling) {
  // 2-bit grey: 0, 85, 170, 255; 16-bit grey keeps the high byte.
  const Bytes Two = Png({Ihdr(4, 1, 2, 0), Chunk("IDAT", Zlib(Unfiltered({{0x1B}}))), IEND});
  EXPECT_EQ(LoadRGBA(Two), (Bytes{0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}));
  const Bytes Wide = Png({Ihdr(2, 1, 16, 0), Chunk("IDAT", Zlib(Unfiltered({{0x12, 0xFF, 0x12, 0x00}}))), IEND});
  EXPECT_EQ(LoadRGBA(Wide), (Bytes{0x12, 0x12, 0x12, 255, 0x12, 0x12, 0x12, 255}));
}

TEST(PngConversion, InterlacedNarrowPictures) {
  // 1 pixel wide Adam7: passes 2, 4 and 6 carry nothing.
  Bytes Raw;
  // Pass 1: row 0; pass 3: row 4; pass 5: rows 2, 6; pass 7: rows 1, 3, 5, 7.
  for (uint8_t V : {10, 50, 30, 70, 20, 40, 60, 80}) Raw.insert(Raw.end(), {0, V});
  const Bytes File = Png({Ihdr(1, 8, 8, 0, 1), Chunk("IDAT", Zlib(Raw)), IEND});
  const Bytes Px = LoadRGBA(File);
  ASSERT_EQ(Px.size(), 32u);
  const uint8_t Want[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  for (int Y = 0; Y < 8; ++Y) EXPECT_EQ(Px[size_t(Y) * 4], Want[Y]) << Y;
}

// The loader decodes RGBA pictures straight into its bitmap; that must give
// what the object's image buffer converts to, with every filter, both
// depths, Adam7, a gamma table and data that ends rows early.
TEST(PngConversion, RgbaStraightToTheBitmapMatchesTheImageBuffer) {
  const uint32_t W = 13, H = 11;
  uint32_t Seed = 99;
  auto Next = [&] { return uint8_t((Seed = Seed * 1664525u + 1013904223u) >> 24); };
  for (uint8_t Depth : {8, 16})
    for (uint8_t Interlace : {0, 1})
      for (bool Gamma : {false, true})
        for (uint32_t Rows : {H, H / 2}) {
          const uint32_t Bpp = Depth / 2;  // 4 samples of Depth bits
          Bytes Raw;
          // Rows worth of filtered data, every filter in turn; Adam7 rows
          // are those of its seven passes, and the cut lands inside them.
          std::vector<uint32_t> RowPixels;
          if (!Interlace) {
            RowPixels.assign(Rows, W);
          } else {
            static const uint32_t C0[7] = {0, 4, 0, 2, 0, 1, 0}, CS[7] = {8, 8, 4, 4, 2, 2, 1};
            static const uint32_t R0[7] = {0, 0, 4, 0, 2, 0, 1}, RS[7] = {8, 8, 8, 4, 4, 2, 2};
            for (int Pass = 0; Pass < 7; ++Pass) {
              const uint32_t N = W > C0[Pass] ? (W - C0[Pass] + CS[Pass] - 1) / CS[Pass] : 0;
              for (uint32_t Y = R0[Pass]; N && Y < H; Y += RS[Pass]) RowPixels.push_back(N);
            }
            if (Rows < H) RowPixels.resize(RowPixels.size() / 2);
          }
          for (size_t Y = 0; Y < RowPixels.size(); ++Y) {
            Raw.push_back(uint8_t(Y % 5));
            for (uint32_t X = 0; X < RowPixels[Y] * Bpp; ++X) Raw.push_back(Next());
          }
          const Bytes File = Png({Ihdr(W, H, Depth, 6, Interlace),
                                  Gamma ? Chunk("gAMA", {0, 0, 0x58, 0xC6}) : Chunk("tEXt", {'k', 0, 'v'}),
                                  Chunk("IDAT", Zlib(Raw)), IEND});
          SCOPED_TRACE(testing::Message() << int(Depth) << " bits, interlace " << int(Interlace) << ", gamma "
                                          << Gamma << ", " << Rows << " rows");
          TPngFile P;
          ASSERT_EQ(LoadError(File, P), "");
          TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(int32_t(W), int32_t(H), PF_BGRA8));
          ASSERT_TRUE(CopyPngToSysBitmap(&P, B.Get()));
          TPixelFormat* PF = nullptr;
          const Bytes Direct = LoadRGBA(File, &PF);
          EXPECT_EQ(PF, PF_BGRA8);
          EXPECT_EQ(Direct, AsRGBA(B.Get()));
          if (Rows < H && !Interlace) {
            EXPECT_EQ(Direct.back(), 0);  // rows past the data stay zero
          }
        }
}

TEST(PngDamage, ImageDataThatCannotFillTheDeclaredSizeIsRefused) {
  // 69 bytes declaring 16384 x 16384 grey pixels: one short IDAT chunk.
  const Bytes Huge = Png({Ihdr(16384, 16384, 8, 0), Chunk("IDAT", Zlib(Unfiltered({Bytes(8)}))), IEND});
  TPngFile P;
  EXPECT_NE(LoadError(Huge, P).find("MissingMultipleIDAT"), std::string::npos);
  EXPECT_TRUE(P.Header()->ImageData.empty());
  EXPECT_TRUE(LoadRGBA(Huge).empty());
  // An IDAT length past the end of the file counts only the bytes there.
  Bytes Claims = Png({Ihdr(16384, 16384, 8, 0), Chunk("IDAT", Zlib(Bytes(64)))});
  Claims[33] = 0x7F;
  TPngFile C;
  EXPECT_NE(LoadError(Claims, C).find("MissingMultipleIDAT"), std::string::npos);
  EXPECT_TRUE(C.Header()->ImageData.empty());
  // Interlaced, and with the data spread over many IDAT chunks, alike.
  Bytes Adam7 = Png({Ihdr(16384, 16384, 8, 6, 1), Chunk("IDAT", Zlib(Bytes(64))), IEND});
  EXPECT_TRUE(LoadRGBA(Adam7).empty());
  // A picture that really is that compressible still loads: 3000 x 3000
  // zero samples deflate near the format's limit.
  const Bytes Zeros = Zlib(Unfiltered(std::vector<Bytes>(3000, Bytes(3000))));
  const Bytes Half = Bytes(Zeros.begin(), Zeros.begin() + long(Zeros.size() / 2));
  const Bytes Rest = Bytes(Zeros.begin() + long(Zeros.size() / 2), Zeros.end());
  const Bytes Dense = Png({Ihdr(3000, 3000, 8, 0), Chunk("IDAT", Half), Chunk("IDAT", Rest), IEND});
  const Bytes Px = LoadRGBA(Dense);
  ASSERT_EQ(Px.size(), size_t(3000) * 3000 * 4);
  EXPECT_EQ(Px[0], 0);
  EXPECT_EQ(Px[3], 255);
  // A zero height is refused like a zero width.
  EXPECT_TRUE(LoadRGBA(Png({Ihdr(1, 0, 8, 2), Idat1x1, IEND})).empty());
}

TEST(PngLoader, NotAPngAndZeroWidth) {
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}));
  S->SetPosition(2);
  EXPECT_EQ(LoadPngStore(S.Get(), u"x.png", true, nullptr), nullptr);
  EXPECT_EQ(S->GetPosition(), 2);
  EXPECT_TRUE(LoadRGBA(Png({Ihdr(0, 1, 8, 2), Idat1x1, IEND})).empty());
}

// A smaller level is made straight from the decoded rows, each level the
// 1 2 1 filter of the one above (premultiplied by alpha), with no full-size
// bitmap made on the way: a 1-bit picture of 4096 x 4095 white on its left
// half and alternating pixels on its right gives 512 x 512 at level 3 (the
// last row clamped), 255 on the left, 127 (a white pixel between two black
// ones, truncated) on the right and 191 where they meet; grey with alpha,
// palette and RGB pictures alike.
TEST(PngLoader, SmallerLevelsAreReducedAsTheRowsAreConverted) {
  const Bytes Row1Bit = [] {
    Bytes R(512, 0xFF);
    std::fill(R.begin() + 256, R.end(), uint8_t(0xAA));
    return R;
  }();
  const std::vector<Bytes> Rows(4095, Row1Bit);
  const Bytes Big = Png({Ihdr(4096, 4095, 1, 0), Chunk("IDAT", Zlib(Unfiltered(Rows))), IEND});
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Big));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadPngStore(S.Get(), u"x.png", false, nullptr));
  ASSERT_TRUE(Store);
  TBitmap* L3 = Store->GetBitmap(3, nullptr, nullptr);
  ASSERT_TRUE(L3);
  EXPECT_EQ(L3->Width, 512);
  EXPECT_EQ(L3->Height, 512);
  EXPECT_EQ(Store->CachedCount(0), 0) << "a full-size bitmap was made";
  const Bytes Px = AsRGBA(L3);
  for (int32_t Y : {0, 300, 511})
    for (int32_t X : {0, 255, 256, 511}) {
      const uint8_t* P = &Px[(size_t(Y) * 512 + size_t(X)) * 4];
      EXPECT_EQ(P[0], X < 256 ? 255 : X == 256 ? 191 : 127) << X << "," << Y;
      EXPECT_EQ(P[0], P[2]);
      EXPECT_EQ(P[3], 255);
    }
  // Level 0 is still made whole when asked for.
  TBitmap* L0 = Store->GetBitmap(0, nullptr, nullptr);
  ASSERT_TRUE(L0);
  EXPECT_EQ(L0->Width, 4096);

  struct TCase {
    const char* Name;
    Bytes File;
    Bytes Level1;
  };
  const Bytes Plte = Chunk("PLTE", {10, 20, 30, 40, 50, 60});
  for (const TCase& C : {
           // One opaque white pixel of four, weighted 9 of 16 by the filter
           // (edges clamped): alpha 143, its colour white again within
           // the premultiplied rounding.
           TCase{"grey with alpha", Png({Ihdr(2, 2, 8, 4), Chunk("IDAT", Zlib(Unfiltered({{255, 255, 0, 0}, {0, 0, 0, 0}}))), IEND}),
                 {254, 254, 254, 143}},
           // (3 x first + second) / 4, truncated.
           TCase{"palette", Png({Ihdr(2, 1, 8, 3), Plte, Chunk("IDAT", Zlib(Unfiltered({{0, 1}}))), IEND}),
                 {17, 27, 37, 255}},
           TCase{"rgb of three columns", Png({Ihdr(3, 1, 8, 2), Chunk("IDAT", Zlib(Unfiltered({{0, 0, 0, 100, 100, 100, 7, 8, 9}}))), IEND}),
                 {25, 25, 25, 255, 30, 31, 31, 255}}}) {
    TRef<TMemoryStream> Src = TRef<TMemoryStream>::Adopt(StreamOf(C.File));
    TRef<TBitmapStore> St = TRef<TBitmapStore>::Adopt(LoadPngStore(Src.Get(), u"x.png", false, nullptr));
    ASSERT_TRUE(St) << C.Name;
    TBitmap* L1 = St->GetBitmap(1, nullptr, nullptr);
    ASSERT_TRUE(L1) << C.Name;
    EXPECT_EQ(AsRGBA(L1), C.Level1) << C.Name;
    EXPECT_EQ(St->CachedCount(0), 0) << C.Name;
  }

  // From 2^24 pixels a picture keeps neither its decoded rows nor a bitmap
  // once loaded, only its file.
  const Bytes Square = Png({Ihdr(4096, 4096, 1, 0), Chunk("IDAT", Zlib(Unfiltered(std::vector<Bytes>(4096, Row1Bit)))), IEND});
  TRef<TMemoryStream> SquareSrc = TRef<TMemoryStream>::Adopt(StreamOf(Square));
  TRef<TBitmapStore> Large = TRef<TBitmapStore>::Adopt(LoadPngStore(SquareSrc.Get(), u"x.png", false, nullptr));
  auto* LargePng = dynamic_cast<TPngBitmapStore*>(Large.Get());
  ASSERT_TRUE(LargePng);
  EXPECT_TRUE(LargePng->Source && !LargePng->Png && !LargePng->Decoded);
  TBitmap* Large3 = Large->GetBitmap(3, nullptr, nullptr);
  ASSERT_TRUE(Large3);
  // Every row alike: the same level as the 4095-row picture's.
  EXPECT_EQ(AsRGBA(Large3), Px);
}

// A large picture keeps only its file and decodes each level from it, its
// rows reduced as they arrive: every level must be what the road through a
// full-size bitmap makes (premultiplied halvings), within a level of each
// sample, for every form with alpha, and no level above the one asked for
// is made.
TEST(PngLoader, LevelsFromRowsAsTheyArriveMatchTheFullSizeRoad) {
  const uint32_t W = 45, H = 37;
  uint32_t Seed = 7;
  auto Next = [&] { return uint8_t((Seed = Seed * 1664525u + 1013904223u) >> 24); };
  // Filtered rows of random samples (every filter in turn); alpha samples
  // take 0, 255 and values between, so weighting by alpha matters.
  auto Filtered = [&](uint32_t RowBytes, uint32_t Count, int AlphaEvery) {
    Bytes Raw;
    for (uint32_t Y = 0; Y < Count; ++Y) {
      Raw.push_back(uint8_t(Y % 5));
      for (uint32_t X = 0; X < RowBytes; ++X) {
        const uint8_t V = Next();
        Raw.push_back(AlphaEvery && X % AlphaEvery == uint32_t(AlphaEvery - 1) && V < 60 ? 0 : V);
      }
    }
    return Raw;
  };
  Bytes Plte, Trns;
  for (int I = 0; I < 16; ++I) {
    Plte.insert(Plte.end(), {Next(), Next(), Next()});
    Trns.push_back(I == 3 ? 0 : uint8_t(I * 17));
  }
  struct TCase {
    const char* Name;
    Bytes File;
  };
  const TCase Cases[] = {
      {"rgba 8", Png({Ihdr(W, H, 8, 6), Chunk("IDAT", Zlib(Filtered(W * 4, H, 4))), IEND})},
      {"rgba 16 with gamma", Png({Ihdr(W, H, 16, 6), Chunk("gAMA", {0, 0, 0x58, 0xC6}),
                                  Chunk("IDAT", Zlib(Filtered(W * 8, H, 0))), IEND})},
      {"grey with alpha 8", Png({Ihdr(W, H, 8, 4), Chunk("IDAT", Zlib(Filtered(W * 2, H, 2))), IEND})},
      {"grey with alpha 16", Png({Ihdr(W, H, 16, 4), Chunk("IDAT", Zlib(Filtered(W * 4, H, 0))), IEND})},
      {"palette with tRNS", Png({Ihdr(W, H, 4, 3), Chunk("PLTE", Plte), Chunk("tRNS", Trns),
                                 Chunk("IDAT", Zlib(Filtered((W + 1) / 2, H, 0))), IEND})},
      {"rgb with a colour key", Png({Ihdr(W, H, 8, 2), Chunk("tRNS", {0, 0, 0, 0, 0, 0}),
                                     Chunk("IDAT", Zlib(Filtered(W * 3, H, 0))), IEND})},
      {"rgba whose data ends early", Png({Ihdr(W, H, 8, 6), Chunk("IDAT", Zlib(Filtered(W * 4, H / 2, 4))), IEND})},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (int32_t Level = 0; Level <= 3; ++Level) {
      SCOPED_TRACE(Level);
      TRef<TMemoryStream> A = TRef<TMemoryStream>::Adopt(StreamOf(C.File));
      TRef<TMemoryStream> B = TRef<TMemoryStream>::Adopt(StreamOf(C.File));
      TRef<TBitmapStore> Rows = TRef<TBitmapStore>::Adopt(LoadPngStoreFrom(A.Get(), u"x.png", false, nullptr, 0));
      TRef<TBitmapStore> Whole = TRef<TBitmapStore>::Adopt(LoadPngStore(B.Get(), u"x.png", false, nullptr));
      ASSERT_TRUE(Rows && Whole);
      EXPECT_EQ(Rows->Params.PixelFormat, Whole->Params.PixelFormat);
      TBitmap* R = Rows->GetBitmap(Level, nullptr, nullptr);
      TBitmap* F = Whole->GetBitmap(Level, nullptr, nullptr);
      ASSERT_TRUE(R && F);
      ASSERT_EQ(R->GetSize(), F->GetSize());
      for (int32_t Above = 0; Above < Level; ++Above) EXPECT_EQ(Rows->CachedCount(Above), 0) << Above;
      const Bytes Rp = AsRGBA(R), Fp = AsRGBA(F);
      ASSERT_EQ(Rp.size(), Fp.size());
      EXPECT_LE(MaxDiff(Rp, Fp), Level == 0 ? 0 : 1);
    }
  }
}

TEST(PngLoader, RegisteredForPngAfterTheContainer) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam", Out = T.SysPath() + "/out.png";
  WritePam(Src, 5, 4, true);
  ASSERT_TRUE(RunShell("convert '" + Src + "' '" + Out + "'"));
  TRef<TImage> I = TRef<TImage>::Adopt(LoadImageFromFile(SysPathToString(Out)));
  ASSERT_TRUE(I);
  EXPECT_EQ(I->Width(), 5);
  EXPECT_EQ(I->Params.PixelFormat, PF_BGRA8);
  png_uint_32 W = 0, H = 0;
  EXPECT_EQ(MaxDiff(AsRGBA(I->GetOriginalBitmap()), LibpngRGBA(ReadAll(Out), W, H)), 0);
}

}  // namespace

namespace {

// ---- Writer and editing -----------------------------------------------------------

// The chunks of a PNG stream: type and data.
std::vector<std::pair<std::string, Bytes>> ChunksOf(const Bytes& F) {
  std::vector<std::pair<std::string, Bytes>> R;
  for (size_t P = 8; P + 12 <= F.size();) {
    const uint32_t N = uint32_t(F[P]) << 24 | uint32_t(F[P + 1]) << 16 | uint32_t(F[P + 2]) << 8 | F[P + 3];
    R.push_back({std::string(F.begin() + long(P) + 4, F.begin() + long(P) + 8),
                 Bytes(F.begin() + long(P) + 8, F.begin() + long(P + 8 + N))});
    P += 12 + N;
  }
  return R;
}

Bytes Save(TPngFile& P) {
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  P.SaveToStream(S.Get());
  return S->ToBytes();
}

Bytes Inflated(const Bytes& F) {
  Bytes Z;
  for (auto& [T, D] : ChunksOf(F))
    if (T == "IDAT") Z.insert(Z.end(), D.begin(), D.end());
  Bytes Out(1 << 20);
  uLongf N = uLongf(Out.size());
  if (uncompress(Out.data(), &N, Z.data(), uLong(Z.size())) != Z_OK) return {};
  Out.resize(N);
  return Out;
}

class PngWriter : public testing::TestWithParam<const char*> {};

TEST_P(PngWriter, WrittenFileDecodesToTheSamePixels) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam", Out = T.SysPath() + "/out.png";
  WritePam(Src, 29, 17, true);
  ASSERT_TRUE(RunShell("convert '" + Src + "' -strip " + GetParam() + " '" + Out + "'"));
  const Bytes File = ReadAll(Out);
  TPngFile P;
  ASSERT_EQ(LoadError(File, P), "");
  P.Filters = FilterBit(TFilter::pfNone) | FilterBit(TFilter::pfSub) | FilterBit(TFilter::pfUp) |
              FilterBit(TFilter::pfAverage) | FilterBit(TFilter::pfPaeth);
  const Bytes Again = Save(P);
  EXPECT_EQ(LoadRGBA(Again), LoadRGBA(File));
  png_uint_32 W = 0, H = 0;
  EXPECT_FALSE(LibpngRGBA(Again, W, H).empty());  // libpng accepts it, CRCs and all
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngWriter,
                         testing::Values("-define png:color-type=6", "-define png:color-type=2 -interlace PNG",
                                         "-colors 16 -define png:color-type=3 -define png:bit-depth=4",
                                         "-colorspace Gray -define png:color-type=0 -define png:bit-depth=2 "
                                         "-interlace PNG",
                                         "-colorspace Gray -define png:color-type=4 -define png:bit-depth=16"));

TEST(PngWriter, FilterChoiceAndIdatSizes) {
  // 3 x 3 RGB picture whose rows are all equal: Sub alone filters every
  // row with Sub; None and Up choose Up after the first row.
  Bytes Raw;
  for (int Y = 0; Y < 3; ++Y) Raw.insert(Raw.end(), {0, 9, 8, 7, 6, 5, 4, 3, 2, 1});
  TPngFile P;
  ASSERT_EQ(LoadError(Png({Ihdr(3, 3, 8, 2), Chunk("IDAT", Zlib(Raw)), IEND}), P), "");
  Bytes Rows = Inflated(Save(P));
  ASSERT_EQ(Rows.size(), 30u);
  EXPECT_EQ(Rows[0], 1);
  EXPECT_EQ(Rows[10], 1);
  EXPECT_EQ(Rows[20], 1);
  P.Filters = FilterBit(TFilter::pfNone) | FilterBit(TFilter::pfUp);
  Rows = Inflated(Save(P));
  EXPECT_EQ(Rows[0], 0);
  EXPECT_EQ(Rows[10], 2);
  EXPECT_EQ(Rows[20], 2);
  // Incompressible pixels at level 0: every IDAT but the last holds exactly
  // MaxIdatSize bytes.
  P.SetMaxIdatSize(100);
  EXPECT_EQ(P.MaxIdatSize(), 65535);
  Bytes Noise;
  uint32_t Seed = 1;
  for (int Y = 0; Y < 100; ++Y) {
    Noise.push_back(0);
    for (int X = 0; X < 300 * 3; ++X) Noise.push_back(uint8_t((Seed = Seed * 1103515245u + 12345u) >> 24));
  }
  TPngFile N;
  ASSERT_EQ(LoadError(Png({Ihdr(300, 100, 8, 2), Chunk("IDAT", Zlib(Noise)), IEND}), N), "");
  N.CompressionLevel = 0;
  N.Filters = FilterBit(TFilter::pfNone);
  const Bytes Written = Save(N);
  std::vector<size_t> Sizes;
  for (auto& [T, D] : ChunksOf(Written))
    if (T == "IDAT") Sizes.push_back(D.size());
  ASSERT_EQ(Sizes.size(), 2u);
  EXPECT_EQ(Sizes[0], 65535u);
  EXPECT_LT(Sizes[1], 65535u);
  EXPECT_EQ(Inflated(Written), Noise);
}

TEST(PngEditing, AddingChunksAndTransparency) {
  TPngFile P;
  const Bytes Plte = Chunk("PLTE", {10, 20, 30, 40, 50, 60});
  ASSERT_EQ(LoadError(Png({Ihdr(2, 1, 8, 3), Plte, Chunk("IDAT", Zlib(Unfiltered({{0, 1}}))), IEND}), P), "");
  EXPECT_THROW(P.AddChunk("IDAT"), EPngError);
  P.AddtEXt("Title", "words");
  P.AddzTXt("Note", "");
  P.AddChunk("gAMA");
  EXPECT_THROW(P.AddChunk("gAMA"), EPngError);
  P.SetTransparentColor(uint32_t(40) | 50u << 8 | 60u << 16);
  std::string Kinds;
  for (const auto& C : P.Chunks) Kinds += C->ChunkName() + " ";
  EXPECT_EQ(Kinds, "IHDR gAMA PLTE tRNS IDAT tEXt zTXt IEND ");
  EXPECT_EQ(P.GetTransparentColor(), uint32_t(40) | 50u << 8 | 60u << 16);
  const Bytes Written = Save(P);
  TPngFile Q;
  ASSERT_EQ(LoadError(Written, Q), "");
  EXPECT_EQ(Q.ItemFromClass<TChunkzTXt>()->Text, " ");
  EXPECT_EQ(Q.ItemFromClass<TChunktEXt>()->Text, "words");
  EXPECT_EQ(LoadRGBA(Written), (Bytes{10, 20, 30, 255, 0, 0, 0, 0}));
  // Pixel access goes through the palette.
  EXPECT_EQ(Q.GetPixels(0, 0), uint32_t(10) | 20u << 8 | 30u << 16);
  Q.SetPixels(0, 0, uint32_t(41) | 49u << 8 | 61u << 16);
  EXPECT_EQ(Q.GetPixels(0, 0), uint32_t(40) | 50u << 8 | 60u << 16);
  EXPECT_EQ(Q.GetPixels(5, 0), 0u);
  // A copy carries chunks and image; an object without IEND cannot grow.
  TPngFile C;
  C.AssignPNG(Q);
  EXPECT_EQ(Save(C), Save(Q));
  TPngFile Empty;
  EXPECT_THROW(Empty.AddChunk("tEXt"), EPngError);
  // Alpha for grey; colour types with alpha refuse a colour key.
  TPngFile G;
  ASSERT_EQ(LoadError(Png({Ihdr(1, 1, 8, 0), Chunk("IDAT", Zlib(Unfiltered({{7}}))), IEND}), G), "");
  G.CreateAlpha();
  EXPECT_EQ(G.Header()->IHDRData.ColorType, 4);
  EXPECT_THROW(G.SetTransparentColor(1), EPNGCannotChangeTransparent);
}

}  // namespace
