// JPEG loading: pictures from cjpeg, jpegtran and ImageMagick decoded at the
// four scales and compared with djpeg run with the same settings, the
// unsupported colour spaces, failures, progress spacing and the embedded
// profile.
#include <gtest/gtest.h>

#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <array>
#include <cstring>
#include <set>
#include <string>

#include "ImageTestTools.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/formats/JpegBitmapStore.h"
#include "graphics/formats/JpegICC.h"
#include "graphics/formats/JpegLoader.h"
#include "graphics/images/FastDIB.h"
#include "graphics/images/ImageLoaders.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A PNM file's pixels as RGB triples (P5 grey expanded).
Bytes ReadPnm(const std::string& Path, int& W, int& H) {
  // Expects a header of three plain numbers without comment lines. A file that is missing or not
  // PNM gives an empty result and leaves W and H as the caller set them.
  const Bytes B = ReadAll(Path);
  if (B.size() < 3 || B[0] != 'P') return {};
  const bool Grey = B[1] == '5';
  size_t I = 2;
  int Vals[3] = {};
  // Reads width, height and the maximum value. The last is read just to get past it; samples are
  // taken as single bytes.
  for (int K = 0; K < 3; ++K) {
    while (I < B.size() && std::isspace(B[I])) ++I;
    while (I < B.size() && std::isdigit(B[I])) Vals[K] = Vals[K] * 10 + (B[I++] - '0');
  }
  // Exactly one whitespace byte ends the header. Skipping more would swallow first pixels whose
  // values happen to be whitespace codes, such as 32.
  ++I;
  W = Vals[0];
  H = Vals[1];
  Bytes Out;
  for (size_t P = I; P < B.size(); ++P) {
    if (Grey)
      Out.insert(Out.end(), {B[P], B[P], B[P]});
    else
      Out.push_back(B[P]);
  }
  return Out;
}

Bytes AsRGB(TBitmap* B) {
  Bytes Out;
  for (size_t I = 0, N = 0; const uint8_t V : AsRGBA(B)) {
    // Drops the alpha byte, the fourth of each pixel, so the result has the layout that ReadPnm
    // returns.
    if (I++ % 4 != 3) Out.push_back(V);
    (void)N;
  }
  return Out;
}

struct TJpegCase {
  const char* Name;
  const char* Make;        // shell command writing $OUT from $SRC (a PPM)
  const char* DjpegExtra;  // what our settings mean for djpeg
};

class JpegScales : public testing::TestWithParam<TJpegCase> {};

TEST_P(JpegScales, EveryLevelMatchesDjpeg) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.ppm", Out = T.SysPath() + "/out.jpg";
  {
    const std::string Pam = T.SysPath() + "/src.pam";
    // 67 x 45 is no multiple of 8 or 16, so the picture ends in partial blocks, and the reduced
    // sizes have to be rounded up as djpeg does: 34 x 23 at half scale.
    WritePam(Pam, 67, 45, false);
    ASSERT_TRUE(RunShell("convert '" + Pam + "' '" + Src + "'"));
  }
  // A copy, since the placeholders are replaced in it. The inner loop repeats until the name is no
  // longer found, because a command can use one of them twice, as the jpegtran case does with
  // $DIR.
  std::string Cmd = GetParam().Make;
  for (auto [K, V] : {std::pair<std::string, std::string>{"$SRC", Src}, {"$OUT", Out}, {"$DIR", T.SysPath()}})
    for (size_t P; (P = Cmd.find(K)) != std::string::npos;) Cmd.replace(P, K.size(), V);
  ASSERT_TRUE(RunShell(Cmd)) << Cmd;
  const Bytes File = ReadAll(Out);
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadJpegStore(S.Get(), u"a.jpg", false, nullptr));
  ASSERT_TRUE(Store);
  EXPECT_EQ(Store->Params.Size.cx, 67);
  // This holds for the greyscale cases too: they are delivered with three channels like the
  // others, and ReadPnm expands djpeg's grey output to match.
  EXPECT_EQ(Store->Params.PixelFormat, PF_BGR8);
  for (int Level = 0; Level < 4; ++Level) {
    const std::string Ref = T.SysPath() + "/ref.pnm";
    // The levels 0 to 3 stand for the scales 1/1, 1/2, 1/4 and 1/8. The transform must be named
    // because the pixels are compared exactly, and another method would round differently.
    ASSERT_TRUE(RunShell("djpeg -dct int -scale 1/" + std::to_string(1 << Level) + " " + GetParam().DjpegExtra +
                         " -pnm -outfile '" + Ref + "' '" + Out + "'"));
    int W = 0, H = 0;
    const Bytes Want = ReadPnm(Ref, W, H);
    TBitmap* B = Store->GetBitmap(Level, nullptr, nullptr);
    ASSERT_TRUE(B) << Level;
    EXPECT_EQ(B->Width, W) << Level;
    EXPECT_EQ(B->Height, H) << Level;
    // Compared as a plain condition, so a mismatch prints the level and not thousands of byte
    // values.
    EXPECT_TRUE(AsRGB(B) == Want) << "level " << Level;
  }
}

// The last argument names the tests after their cases. GoogleTest accepts letters, digits and
// underscores there, and the names must differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Files, JpegScales,
    testing::Values(TJpegCase{"Baseline420", "cjpeg -sample 2x2 -quality 85 -outfile '$OUT' '$SRC'", ""},
                    TJpegCase{"Baseline444", "cjpeg -sample 1x1 -quality 95 -outfile '$OUT' '$SRC'", ""},
                    TJpegCase{"Progressive", "cjpeg -progressive -outfile '$OUT' '$SRC'", ""},
                    TJpegCase{"RestartMarkers", "cjpeg -restart 1 -outfile '$OUT' '$SRC'", ""},
                    TJpegCase{"Jpegtran", "cjpeg -outfile '$DIR/a.jpg' '$SRC' && jpegtran -optimize -progressive "
                                          "-outfile '$OUT' '$DIR/a.jpg'",
                              ""},
                    TJpegCase{"Magick", "convert '$SRC' -quality 80 '$OUT'", ""},
                    // Greyscale decodes to its 256 grey levels, no quantiser.
                    TJpegCase{"Greyscale", "cjpeg -grayscale -outfile '$OUT' '$SRC'", ""},
                    TJpegCase{"GreyscaleProgressive", "cjpeg -grayscale -progressive -outfile '$OUT' '$SRC'", ""}),
    [](const testing::TestParamInfo<TJpegCase>& I) { return std::string(I.param.Name); });

// A CMYK picture of 16 x 8 pixels, two flat 8 x 8 blocks (so the lossy
// transform keeps the inks within a step), written by the JPEG library as
// CMYK or YCCK, with or without Adobe's marker.
Bytes WriteCmykJpeg(const uint8_t Left[4], const uint8_t Right[4], J_COLOR_SPACE Space, bool AdobeMarker) {
  jpeg_compress_struct C{};
  jpeg_error_mgr E{};
  // The error handler has to be in place before jpeg_create_compress, which reports its own
  // failures through it.
  C.err = jpeg_std_error(&E);
  jpeg_create_compress(&C);
  unsigned char* Out = nullptr;
  unsigned long Size = 0;
  // With a null buffer and size 0 the library allocates the output itself and enlarges it as
  // needed. The caller then has to release it with free.
  jpeg_mem_dest(&C, &Out, &Size);
  C.image_width = 16;
  C.image_height = 8;
  C.input_components = 4;
  C.in_color_space = JCS_CMYK;
  // The defaults depend on in_color_space, so that is set before. The steps after it overwrite
  // parts of the defaults, and jpeg_set_colorspace sets the Adobe flag on its own, so the flag has
  // to be assigned after that call.
  jpeg_set_defaults(&C);
  jpeg_set_colorspace(&C, Space);
  C.write_Adobe_marker = AdobeMarker;
  jpeg_set_quality(&C, 100, TRUE);
  jpeg_start_compress(&C, TRUE);
  Bytes Row;
  // One row of 8 left and 8 right pixels. It is written 8 times, which makes the colour change
  // fall exactly on the block border.
  for (int X = 0; X < 16; ++X) Row.insert(Row.end(), X < 8 ? Left : Right, (X < 8 ? Left : Right) + 4);
  while (C.next_scanline < C.image_height) {
    JSAMPROW R = Row.data();
    jpeg_write_scanlines(&C, &R, 1);
  }
  jpeg_finish_compress(&C);
  // Out and Size are final only after jpeg_finish_compress. The bytes are copied before the buffer
  // is freed.
  Bytes File(Out, Out + Size);
  jpeg_destroy_compress(&C);
  std::free(Out);
  return File;
}

TEST(JpegLoading, CmykAndYcckAreConvertedToRgb) {
  const uint8_t Left[4] = {10, 200, 60, 230}, Right[4] = {250, 30, 128, 90};
  // Red, green, blue expected of stored inks: with Adobe's marker the stored
  // values are inverted inks (255 = none), so each channel is ink x black.
  auto Expected = [](const uint8_t* Ink, bool Inverted) {
    // Gives the share of light that an ink lets through. For the left block with the marker, red
    // is 10 x 230 / 255 = 9 and green 200 x 230 / 255 = 180. Without it the values are turned
    // round first, and red is 245 x 25 / 255 = 24.
    auto V = [&](int I) { return Inverted ? int(Ink[I]) : 255 - Ink[I]; };
    return std::array<int, 3>{V(0) * V(3) / 255, V(1) * V(3) / 255, V(2) * V(3) / 255};
  };
  struct TCase {
    J_COLOR_SPACE Space;
    bool Adobe;
  };
  // YCCK without the marker is left out: the library then takes a four-component file for plain
  // CMYK, so there would be no way to tell the two apart.
  for (const TCase& K : {TCase{JCS_CMYK, true}, TCase{JCS_YCCK, true}, TCase{JCS_CMYK, false}}) {
    const Bytes File = WriteCmykJpeg(Left, Right, K.Space, K.Adobe);
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
    TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadJpegStore(S.Get(), u"c.jpg", false, nullptr));
    ASSERT_TRUE(Store);
    auto* J = static_cast<TJpegBitmapStore*>(Store.Get());
    EXPECT_TRUE(J->Loader->Image->CMYK);
    EXPECT_FALSE(J->Loader->Image->UnsupportedColorSpace);
    for (int Level = 0; Level < 2; ++Level) {
      TBitmap* B = Store->GetBitmap(Level, nullptr, nullptr);
      ASSERT_TRUE(B);
      const Bytes Px = AsRGB(B);
      const int W = B->Width;
      // Samples one pixel in from either edge, well inside the flat blocks. This still holds at
      // level 1, where the picture is 8 pixels wide and the samples are at 1 and 6.
      for (auto [X, Ink] : {std::pair{1, Left}, std::pair{W - 2, Right}}) {
        const auto Want = Expected(Ink, K.Adobe);
        for (int Ch = 0; Ch < 3; ++Ch)
          EXPECT_NEAR(Px[size_t(X) * 3 + size_t(Ch)], Want[size_t(Ch)], 3)
              << "space " << K.Space << " adobe " << K.Adobe << " level " << Level << " x " << X << " ch " << Ch;
      }
    }
  }
}

TEST(JpegLoading, GreyDecodesToEveryGreyLevel) {
  // A grey ramp through all 256 levels: no quantiser merges levels.
  TTempFolder T;
  const std::string Pgm = T.SysPath() + "/ramp.pgm", Out = T.SysPath() + "/ramp.jpg";
  {
    std::ofstream F(Pgm, std::ios::binary);
    F << "P5\n256 16\n255\n";
    // All 16 rows are the same ramp, with the grey value equal to the column.
    for (int Y = 0; Y < 16; ++Y)
      for (int X = 0; X < 256; ++X) F.put(char(X));
  }
  ASSERT_TRUE(RunShell("cjpeg -grayscale -quality 100 -outfile '" + Out + "' '" + Pgm + "'"));
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(ReadAll(Out)));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadJpegStore(S.Get(), u"g.jpg", false, nullptr));
  ASSERT_TRUE(Store);
  const Bytes Px = AsRGB(Store->GetBitmap(0, nullptr, nullptr));
  ASSERT_EQ(Px.size(), size_t(256 * 16 * 3));
  std::set<int> Levels;
  int Worst = 0;
  for (int X = 0; X < 256; ++X) {
    // Looks at the first channel of row 8, where the expected value is X itself. Rounding may
    // merge a few neighbours, hence more than 240 different values and an error of at most 2
    // instead of an exact match.
    Levels.insert(Px[size_t(8 * 256 + X) * 3]);
    Worst = std::max(Worst, std::abs(Px[size_t(8 * 256 + X) * 3] - X));
  }
  EXPECT_GT(Levels.size(), 240u);
  EXPECT_LE(Worst, 2);
}

TEST(JpegLoading, NotTakenAndBroken) {
  // No start marker, a single byte, and a frame header with length 2, which has no room for its
  // fields. In these cases the store function answers null instead of raising.
  for (const Bytes& B : {Bytes{0xFF, 0xD9, 0, 0}, Bytes{0xFF}, Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 2, 0xFF}}) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Bytes{1, 2}));
    // The data is written behind two other bytes, so the position to be restored is 2. A loader
    // that simply went back to 0 would be noticed.
    S->SetPosition(2);
    S->WriteBuffer(B.data(), int32_t(B.size()));
    S->SetPosition(2);
    EXPECT_EQ(LoadJpegStore(S.Get(), u"x.jpg", true, nullptr), nullptr);
    EXPECT_EQ(S->GetPosition(), 2);
  }
  // A header the library refuses raises "JPEG error #<code>".
  auto* L = new TJpegLoader();
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 2, 0xFF, 0xD9}));
  try {
    L->LoadFromStream(S.Get(), 100);
    ADD_FAILURE();
  } catch (const Exception& E) {
    // rfind with start 0 can match just at the beginning, which makes this a test for the prefix.
    // The code behind it is left open.
    EXPECT_EQ(E.Message().rfind(u"JPEG error #", 0), 0u);
  }
  TRefObject::Free(L);
}

TEST(JpegLoading, TruncatedDataIsPaddedAndCorruptDataFailsTheLevel) {
  TTempFolder T;
  const std::string Pam = T.SysPath() + "/src.pam", Out = T.SysPath() + "/a.jpg";
  WritePam(Pam, 64, 64, false);
  ASSERT_TRUE(RunShell("convert '" + Pam + "' '" + Out + "'"));
  Bytes File = ReadAll(Out);
  // Keeps the header and the first part of the coded data. Such a file must still give a bitmap of
  // the full size.
  File.resize(File.size() * 2 / 3);
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadJpegStore(S.Get(), u"a.jpg", false, nullptr));
  ASSERT_TRUE(Store);
  TBitmap* B = Store->GetBitmap(0, nullptr, nullptr);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width, 64);
  // A broken Huffman table is fatal: the loader answers nil.
  auto* L = new TJpegLoader();
  File = ReadAll(Out);
  for (size_t I = 0; I + 1 < File.size(); ++I)
    if (File[I] == 0xFF && File[I + 1] == 0xC4) {
      // Starts behind the marker and the length, so the segment can still be stepped over. The
      // overwritten bytes include the 16 code counts, which now add up to far more than the 256
      // codes a table may have.
      for (size_t K = I + 4; K < I + 40 && K < File.size(); ++K) File[K] = 0xFF;
      break;
    }
  TRef<TMemoryStream> S2 = TRef<TMemoryStream>::Adopt(StreamOf(File));
  // The fault may surface while the header is read or not before the decode. Both are accepted:
  // either the load raises, or the bitmap is null.
  bool Loaded = true;
  try {
    L->LoadFromStream(S2.Get(), 1 << 30);
  } catch (const Exception&) {
    Loaded = false;
  }
  if (Loaded) {
    EXPECT_EQ(L->GetBitmap(js_FullSize), nullptr);
  }
  TRefObject::Free(L);
}

TEST(JpegLoading, AFailedDecodeIsRememberedForTheFileAndDate) {
  TTempFolder T;
  const std::string Pam = T.SysPath() + "/src.pam", Out = T.SysPath() + "/bad.jpg";
  WritePam(Pam, 32, 32, false);
  ASSERT_TRUE(RunShell("convert '" + Pam + "' -quality 90 '" + Out + "'"));
  Bytes File = ReadAll(Out);
  // The first scan's first component asks for Huffman tables 3, which the
  // file never defines: the header reads, every decode fails. (A missing
  // quantisation table is refused with the header already.)
  bool Patched = false;
  for (size_t I = 0; I + 6 < File.size() && !Patched; ++I)
    if (File[I] == 0xFF && File[I + 1] == 0xDA) {
      // Behind FF DA come two length bytes, the component count and the first component's id, so
      // its table byte is at I + 6. The high half selects the DC table and the low half the AC
      // table, hence 0x33.
      File[I + 6] = 0x33;
      Patched = true;
    }
  ASSERT_TRUE(Patched);
  {
    // The file on disk has to exist because its date is part of what is remembered. The block
    // closes it before the first load.
    std::ofstream F(Out, std::ios::binary | std::ios::trunc);
    F.write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  }
  // Decodes started while every level is asked for, twice.
  auto DecodesStarted = [&](const String& Name) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
    TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadJpegStore(S.Get(), Name, false, nullptr));
    EXPECT_TRUE(Store);
    if (!Store) return -1;
    int Started = 0;
    // Set after the store is made, so it sees the decodes that GetBitmap triggers. The starting
    // stage counts one per attempt.
    static_cast<TJpegBitmapStore*>(Store.Get())->Loader->OnProgress =
        [&](TRefObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const TByteString&) {
          Started += Stage == ps_Starting;
        };
    // Two rounds of six levels make 12 requests, all answered with null. A result of 1 means that
    // the first failure also settled the other levels and the second round.
    for (int Round = 0; Round < 2; ++Round)
      for (int Level = 0; Level < 6; ++Level) EXPECT_EQ(Store->GetBitmap(Level, nullptr, nullptr), nullptr);
    return Started;
  };
  // The bytes handed to the loader are the same in all the calls below; just the name and the date
  // of the file on disk change.
  const String Path = SysPathToString(Out);
  EXPECT_EQ(DecodesStarted(Path), 1);
  // Another store of the same file and date does not decode at all.
  EXPECT_EQ(DecodesStarted(Path), 0);
  // Other bytes under another name are tried.
  EXPECT_EQ(DecodesStarted(u"elsewhere.jpg"), 1);
  // The same name at a new date is tried again.
  ASSERT_TRUE(RunShell("touch -d '2001-02-03 04:05:06' '" + Out + "'"));
  EXPECT_EQ(DecodesStarted(Path), 1);
}

TEST(JpegLoading, ProgressReportsAreSpaced) {
  TTempFolder T;
  const std::string Pam = T.SysPath() + "/src.pam", Out = T.SysPath() + "/p.jpg";
  WritePam(Pam, 400, 300, false);
  ASSERT_TRUE(RunShell("convert '" + Pam + "' ppm:- | cjpeg -progressive -outfile '" + Out + "'"));
  // Static because the lambda below must not capture anything: only then can it be stored as the
  // clock's function pointer.
  static uint32_t Now;
  Now = 1000;
  auto* Saved = JpegTickCount;
  // Each look at the clock moves it on by 200, so the spacing can be tested without waiting. A gap
  // of at least 500 takes three looks and comes out as 600 or more.
  JpegTickCount = [] { return Now += 200; };
  std::vector<std::pair<TProgressStage, uint32_t>> Calls;
  auto* L = new TJpegLoader();
  L->OnProgress = [&](TRefObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const TByteString&) {
    Calls.push_back({Stage, Now});
  };
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(ReadAll(Out)));
  L->LoadFromStream(S.Get(), 1 << 30);
  TDibBitmap* B = L->GetBitmap(js_FullSize);
  // The real clock is put back before the first ASSERT, since a failing one leaves the test and
  // would pass the false clock on to the tests that follow.
  JpegTickCount = Saved;
  ASSERT_TRUE(B);
  TRefObject::Free(B);
  TRefObject::Free(L);
  ASSERT_GE(Calls.size(), 3u);
  EXPECT_EQ(Calls.front().first, ps_Starting);
  EXPECT_EQ(Calls.back().first, ps_Ending);
  uint32_t Last = 0;
  int Running = 0;
  for (auto [Stage, Time] : Calls)
    if (Stage == ps_Running) {
      // The first running report has nothing before it to be measured against, so the gap is
      // checked from the second one on.
      if (Running++) {
        EXPECT_GE(Time - Last, 500u);
      }
      Last = Time;
    }
  // Needs two running reports or more; with a single one the spacing check above would never have
  // run.
  EXPECT_GT(Running, 1);
}

// ---- Embedded profile -------------------------------------------------------------

// Inserts segments right after the SOI marker.
Bytes WithSegments(const Bytes& Jpeg, const std::vector<Bytes>& Segments) {
  // The first two bytes are the start marker, which has to stay in front of the inserted segments.
  Bytes Out(Jpeg.begin(), Jpeg.begin() + 2);
  for (const Bytes& S : Segments) Out.insert(Out.end(), S.begin(), S.end());
  Out.insert(Out.end(), Jpeg.begin() + 2, Jpeg.end());
  return Out;
}

Bytes App2(const std::string& Id, const Bytes& Payload) {
  // The two zeros hold the place of the length, which is known only when Id and Payload are in. It
  // counts everything but FF and the marker, hence the size minus 2.
  Bytes B = {0xFF, 0xE2, 0, 0};
  B.insert(B.end(), Id.begin(), Id.end());
  B.insert(B.end(), Payload.begin(), Payload.end());
  const size_t L = B.size() - 2;
  B[2] = uint8_t(L >> 8);
  B[3] = uint8_t(L);
  return B;
}

Bytes IccChunk(uint8_t Seq, uint8_t Count, const Bytes& Part) {
  Bytes P = {Seq, Count};
  P.insert(P.end(), Part.begin(), Part.end());
  // The length 12 takes in the terminating zero, which belongs to the identifier. Sequence number
  // and count follow it, and the numbers start at 1.
  return App2(std::string("ICC_PROFILE", 12), P);
}

class JpegIcc : public testing::Test {
protected:
  // Plain is a small JPEG without a profile, made by way of PPM so that nothing is carried over.
  // Profile is real profile data, which lets the tests compare the extracted bytes exactly.
  void SetUp() override {
    const std::string Pam = T.SysPath() + "/src.pam", Out = T.SysPath() + "/a.jpg";
    WritePam(Pam, 8, 8, false);
    ASSERT_TRUE(RunShell("convert '" + Pam + "' ppm:- | cjpeg -outfile '" + Out + "'"));
    Plain = ReadAll(Out);
    Profile = BuiltinProfileData(TBuiltinProfile::AdobeRGB);
  }
  // Puts At filler bytes in front of the JPEG and starts the extraction behind them. An empty
  // result means that no profile was found.
  Bytes Extract(const Bytes& File, int64_t At = 0) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Bytes(size_t(At), 0x55)));
    S->SetPosition(At);
    S->WriteBuffer(File.data(), int32_t(File.size()));
    S->SetPosition(At);
    TByteArray D;
    ExtractICC(D, S.Get());
    return D;
  }
  TTempFolder T;
  Bytes Plain, Profile;
};

TEST_F(JpegIcc, SingleChunkFromImageMagick) {
  const std::string Icc = T.SysPath() + "/p.icc", Out = T.SysPath() + "/icc.jpg";
  {
    std::ofstream F(Icc, std::ios::binary);
    F.write(reinterpret_cast<const char*>(Profile.data()), std::streamsize(Profile.size()));
  }
  ASSERT_TRUE(RunShell("convert '" + T.SysPath() + "/a.jpg' -profile '" + Icc + "' '" + Out + "'"));
  const Bytes File = ReadAll(Out);
  // ImageMagick wrote the chunk, so this checks the reader against a file whose layout does not
  // come from the helpers above.
  EXPECT_EQ(Extract(File), Profile);
  // Through the registry: the store carries it as its colour profile.
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadStore(S.Get(), u"i.jpg", false, nullptr));
  ASSERT_TRUE(Store);
  ASSERT_TRUE(Store->ColorProfile);
  EXPECT_EQ(Store->ColorProfile->ProfileData, Profile);
}

TEST_F(JpegIcc, ChunksJoinInSequenceOrderFromTheJpegsOwnStart) {
  const size_t Half = Profile.size() / 2;
  const Bytes A(Profile.begin(), Profile.begin() + long(Half)), B(Profile.begin() + long(Half), Profile.end());
  // MPF data uses the same APP2 marker as the profile. It comes first in the file, so the reader
  // has to check the identifier and go on to the next segment.
  const Bytes Mpf = App2(std::string("MPF", 4), Bytes{'I', 'I', '*', 0, 8, 0, 0, 0});
  // The second half stands before the first. Joining in file order would give a profile of the
  // right size with its halves swapped.
  const Bytes File = WithSegments(Plain, {Mpf, IccChunk(2, 2, B), IccChunk(1, 2, A)});
  EXPECT_EQ(Extract(File), Profile);
  // The chunks must be found relative to the JPEG's own start, here 37, and not to the start of
  // the stream.
  EXPECT_EQ(Extract(File, 37), Profile);
  // A chunk missing: no profile; an MPF segment alone: no profile.
  EXPECT_TRUE(Extract(WithSegments(Plain, {IccChunk(2, 2, B)})).empty());
  EXPECT_TRUE(Extract(WithSegments(Plain, {Mpf})).empty());
}

TEST_F(JpegIcc, MarkerStructureFaultsAreLogged) {
  std::vector<String> Lines;
  TLog* Current = Log;
  // The extra reference keeps the present log alive while another one is installed, so that it can
  // be put back at the end.
  TRefObject::AddRef(Current);
  auto* Mine = new TLog;
  Mine->OutProc = [&](const String& L) { Lines.push_back(L); };
  SetLog(Mine);
  // FF FF E1 at a marker position: one line for the extra FF, then E1.
  Bytes File = {0xFF, 0xD8, 0xFF, 0xFF, 0xE1, 0, 2};
  const Bytes Icc = IccChunk(1, 1, Profile);
  File.insert(File.end(), Icc.begin(), Icc.end());
  // Stands where the next marker should begin and causes the second log line. The profile read
  // before it must still be returned.
  File.insert(File.end(), {0x12});
  EXPECT_EQ(Extract(File), Profile);
  // After SOS nothing counts.
  Bytes Late = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2};
  Late.insert(Late.end(), Icc.begin(), Icc.end());
  EXPECT_TRUE(Extract(Late).empty());
  // The old log returns before the ASSERT, because Mine writes into Lines, which ends with this
  // test.
  SetLog(Current);
  ASSERT_GE(Lines.size(), 2u);
  EXPECT_NE(Lines[0].find(u"Error: duplicate $FF encountered at 3"), String::npos);
  EXPECT_NE(Lines[1].find(u"Error: marker expected at "), String::npos);
}

}  // namespace
