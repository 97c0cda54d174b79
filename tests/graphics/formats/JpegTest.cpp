// JPEG loading: pictures from cjpeg, jpegtran and ImageMagick decoded at the
// four scales and compared with djpeg run with the same settings, the
// unsupported colour spaces, failures, progress spacing and the embedded
// profile.
#include <gtest/gtest.h>

#include <cstring>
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
  const Bytes B = ReadAll(Path);
  if (B.size() < 3 || B[0] != 'P') return {};
  const bool Grey = B[1] == '5';
  size_t I = 2;
  int Vals[3] = {};
  for (int K = 0; K < 3; ++K) {
    while (I < B.size() && std::isspace(B[I])) ++I;
    while (I < B.size() && std::isdigit(B[I])) Vals[K] = Vals[K] * 10 + (B[I++] - '0');
  }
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
    WritePam(Pam, 67, 45, false);
    ASSERT_TRUE(RunShell("convert '" + Pam + "' '" + Src + "'"));
  }
  std::string Cmd = GetParam().Make;
  for (auto [K, V] : {std::pair<std::string, std::string>{"$SRC", Src}, {"$OUT", Out}, {"$DIR", T.SysPath()}})
    for (size_t P; (P = Cmd.find(K)) != std::string::npos;) Cmd.replace(P, K.size(), V);
  ASSERT_TRUE(RunShell(Cmd)) << Cmd;
  const Bytes File = ReadAll(Out);
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(File));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadJpegStore(S.Get(), u"a.jpg", false, nullptr));
  ASSERT_TRUE(Store);
  EXPECT_EQ(Store->Params.Size.cx, 67);
  EXPECT_EQ(Store->Params.PixelFormat, PF_BGR8);
  for (int Level = 0; Level < 4; ++Level) {
    const std::string Ref = T.SysPath() + "/ref.pnm";
    ASSERT_TRUE(RunShell("djpeg -dct fast -scale 1/" + std::to_string(1 << Level) + " " + GetParam().DjpegExtra +
                         " -pnm -outfile '" + Ref + "' '" + Out + "'"));
    int W = 0, H = 0;
    const Bytes Want = ReadPnm(Ref, W, H);
    TBitmap* B = Store->GetBitmap(Level, nullptr, nullptr);
    ASSERT_TRUE(B) << Level;
    EXPECT_EQ(B->Width, W) << Level;
    EXPECT_EQ(B->Height, H) << Level;
    EXPECT_TRUE(AsRGB(B) == Want) << "level " << Level;
  }
}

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
                    // Greyscale goes through the one-pass quantiser with ordered dither.
                    TJpegCase{"Greyscale", "cjpeg -grayscale -outfile '$OUT' '$SRC'",
                              "-colors 236 -onepass -dither ordered"}),
    [](const testing::TestParamInfo<TJpegCase>& I) { return std::string(I.param.Name); });

TEST(JpegLoading, UnsupportedColourSpacesGiveBlackFullSize) {
  TTempFolder T;
  const std::string Pam = T.SysPath() + "/src.pam", Out = T.SysPath() + "/cmyk.jpg";
  WritePam(Pam, 40, 24, false);
  ASSERT_TRUE(RunShell("convert '" + Pam + "' -colorspace CMYK '" + Out + "'"));
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(ReadAll(Out)));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadJpegStore(S.Get(), u"c.jpg", false, nullptr));
  ASSERT_TRUE(Store);
  auto* J = static_cast<TJpegBitmapStore*>(Store.Get());
  EXPECT_TRUE(J->Loader->Image->UnsupportedColorSpace);
  TRef<TDibBitmap> B = TRef<TDibBitmap>::Adopt(J->JpegImage2Bmp(js_Quarter));
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width, 40);
  EXPECT_EQ(B->Height, 24);
  EXPECT_EQ(AsRGB(B.Get()), Bytes(40 * 24 * 3, 0));
}

TEST(JpegLoading, NotTakenAndBroken) {
  for (const Bytes& B : {Bytes{0xFF, 0xD9, 0, 0}, Bytes{0xFF}, Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 2, 0xFF}}) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Bytes{1, 2}));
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
      for (size_t K = I + 4; K < I + 40 && K < File.size(); ++K) File[K] = 0xFF;
      break;
    }
  TRef<TMemoryStream> S2 = TRef<TMemoryStream>::Adopt(StreamOf(File));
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
  // The frame header's first component asks for quantisation table 3, which
  // the file never defines: the header reads, every decode fails.
  bool Patched = false;
  for (size_t I = 0; I + 12 < File.size() && !Patched; ++I)
    if (File[I] == 0xFF && (File[I + 1] == 0xC0 || File[I + 1] == 0xC2)) {
      File[I + 12] = 3;
      Patched = true;
    }
  ASSERT_TRUE(Patched);
  {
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
    static_cast<TJpegBitmapStore*>(Store.Get())->Loader->OnProgress =
        [&](TRefObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const TByteString&) {
          Started += Stage == ps_Starting;
        };
    for (int Round = 0; Round < 2; ++Round)
      for (int Level = 0; Level < 6; ++Level) EXPECT_EQ(Store->GetBitmap(Level, nullptr, nullptr), nullptr);
    return Started;
  };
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
  static uint32_t Now;
  Now = 1000;
  auto* Saved = JpegTickCount;
  JpegTickCount = [] { return Now += 200; };
  std::vector<std::pair<TProgressStage, uint32_t>> Calls;
  auto* L = new TJpegLoader();
  L->OnProgress = [&](TRefObject*, TProgressStage Stage, uint8_t, bool, const TRect&, const TByteString&) {
    Calls.push_back({Stage, Now});
  };
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(ReadAll(Out)));
  L->LoadFromStream(S.Get(), 1 << 30);
  TDibBitmap* B = L->GetBitmap(js_FullSize);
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
      if (Running++) {
        EXPECT_GE(Time - Last, 500u);
      }
      Last = Time;
    }
  EXPECT_GT(Running, 1);
}

// ---- Embedded profile -------------------------------------------------------------

// Inserts segments right after the SOI marker.
Bytes WithSegments(const Bytes& Jpeg, const std::vector<Bytes>& Segments) {
  Bytes Out(Jpeg.begin(), Jpeg.begin() + 2);
  for (const Bytes& S : Segments) Out.insert(Out.end(), S.begin(), S.end());
  Out.insert(Out.end(), Jpeg.begin() + 2, Jpeg.end());
  return Out;
}

Bytes App2(const std::string& Id, const Bytes& Payload) {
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
  return App2(std::string("ICC_PROFILE", 12), P);
}

class JpegIcc : public testing::Test {
protected:
  void SetUp() override {
    const std::string Pam = T.SysPath() + "/src.pam", Out = T.SysPath() + "/a.jpg";
    WritePam(Pam, 8, 8, false);
    ASSERT_TRUE(RunShell("convert '" + Pam + "' ppm:- | cjpeg -outfile '" + Out + "'"));
    Plain = ReadAll(Out);
    Profile = BuiltinProfileData(TBuiltinProfile::AdobeRGB);
  }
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
  const Bytes Mpf = App2(std::string("MPF", 4), Bytes{'I', 'I', '*', 0, 8, 0, 0, 0});
  const Bytes File = WithSegments(Plain, {Mpf, IccChunk(2, 2, B), IccChunk(1, 2, A)});
  EXPECT_EQ(Extract(File), Profile);
  EXPECT_EQ(Extract(File, 37), Profile);
  // A chunk missing: no profile; an MPF segment alone: no profile.
  EXPECT_TRUE(Extract(WithSegments(Plain, {IccChunk(2, 2, B)})).empty());
  EXPECT_TRUE(Extract(WithSegments(Plain, {Mpf})).empty());
}

TEST_F(JpegIcc, MarkerStructureFaultsAreLogged) {
  std::vector<String> Lines;
  TLog* Current = Log;
  TRefObject::AddRef(Current);
  auto* Mine = new TLog;
  Mine->OutProc = [&](const String& L) { Lines.push_back(L); };
  SetLog(Mine);
  // FF FF E1 at a marker position: one line for the extra FF, then E1.
  Bytes File = {0xFF, 0xD8, 0xFF, 0xFF, 0xE1, 0, 2};
  const Bytes Icc = IccChunk(1, 1, Profile);
  File.insert(File.end(), Icc.begin(), Icc.end());
  File.insert(File.end(), {0x12});
  EXPECT_EQ(Extract(File), Profile);
  // After SOS nothing counts.
  Bytes Late = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2};
  Late.insert(Late.end(), Icc.begin(), Icc.end());
  EXPECT_TRUE(Extract(Late).empty());
  SetLog(Current);
  ASSERT_GE(Lines.size(), 2u);
  EXPECT_NE(Lines[0].find(u"Error: duplicate $FF encountered at 3"), String::npos);
  EXPECT_NE(Lines[1].find(u"Error: marker expected at "), String::npos);
}

}  // namespace
