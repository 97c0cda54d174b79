// HEIC, HEIF and AVIF pictures through libheif, against the peers
// heif-convert and avifdec on pictures written at test time by heif-enc and
// avifenc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "ImageTestTools.h"
#include "StillPictures.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "graphics/formats/HeifBoxCheck.h"
#include "graphics/formats/HeifLoader.h"
#include "graphics/formats/HeifRotation.h"
#include "graphics/formats/PictureLimits.h"

namespace {

class HeifLoader : public testing::Test {
protected:
  TTempFolder T;
  std::string P(const std::string& Name) { return T.SysPath() + "/" + Name; }
  // A PNG of the test pattern, with varying alpha when Alpha.
  std::string Png(const std::string& Name, int W, int H, bool Alpha) {
    WritePam(P(Name + ".pam"), W, H, Alpha);
    EXPECT_TRUE(RunShell("convert '" + P(Name + ".pam") + "'" + (Alpha ? "" : " -alpha off") + " '" + P(Name) + "'"));
    return P(Name);
  }
  std::string HeifEnc(const std::string& Png, const std::string& Out) {
    EXPECT_TRUE(RunShell("heif-enc -q 90 -o '" + P(Out) + "' '" + Png + "'")) << "heif-enc (libheif-examples)";
    return P(Out);
  }
  // heif-convert's picture (turns applied, as the tool does) as RGBA.
  std::vector<uint8_t> HeifPeer(const std::string& File) {
    const std::string Out = File + ".peer.png";
    EXPECT_TRUE(RunShell("heif-convert '" + File + "' '" + Out + "'"));
    return StillMagickRGBA(Out);
  }
  static TRef<TBitmapStore> Load(const std::string& Path) { return TRef<TBitmapStore>::Adopt(StillLoad(Path)); }
};

TEST_F(HeifLoader, HeicAndHeifDecodeToThePeersPixels) {
  for (bool Alpha : {false, true}) {
    const std::string Heic = HeifEnc(Png(Alpha ? "a.png" : "o.png", 96, 64, Alpha), Alpha ? "a.heic" : "o.heic");
    const std::string Heif = P(Alpha ? "a.heif" : "o.heif");
    std::filesystem::copy_file(Heic, Heif);
    const std::vector<uint8_t> Want = HeifPeer(Heic);
    for (const std::string& F : {Heic, Heif}) {
      TRef<TBitmapStore> S = Load(F);
      ASSERT_TRUE(S) << F;
      EXPECT_NE(dynamic_cast<THeifBitmapStore*>(S.Get()), nullptr);
      EXPECT_EQ(S->Params.PixelFormat, Alpha ? PF_BGRA8 : PF_BGR8);
      EXPECT_EQ(S->Params.Size.cx, 96);
      EXPECT_EQ(S->Params.Size.cy, 64);
      TBitmap* B = S->GetBitmap(0, nullptr, nullptr);
      ASSERT_TRUE(B);
      EXPECT_LE(StillMaxDiff(StillBitmapRGBA(B), Want), 2) << F;
    }
  }
}

TEST_F(HeifLoader, AvifGridEqualsAvifdec) {
  // 4 x 3 tiles of 64 x 64, 4:4:4 so no chroma filter separates the peers.
  const std::string Src = Png("g.png", 256, 192, false), Avif = P("g.avif"), Ref = P("g.ref.png");
  ASSERT_TRUE(RunShell("avifenc --grid 4x3 -y 444 '" + Src + "' '" + Avif + "'")) << "avifenc (libavif-bin)";
  ASSERT_TRUE(RunShell("avifdec '" + Avif + "' '" + Ref + "'"));
  TRef<TBitmapStore> S = Load(Avif);
  ASSERT_TRUE(S);
  TBitmap* B = S->GetBitmap(0, nullptr, nullptr);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width, 256);
  EXPECT_EQ(B->Height, 192);
  EXPECT_LE(StillMaxDiff(StillBitmapRGBA(B), StillMagickRGBA(Ref)), 2);
}

TEST_F(HeifLoader, TurnedHeicDecodesUnturnedAndKeepsItsAngle) {
  const std::string Plain = HeifEnc(Png("r.png", 96, 64, false), "plain.heic");
  // The writer's 16-byte "pixi" property becomes an "irot" of the same
  // size (quarter turns 1: 270 degrees clockwise), associated as it was.
  std::vector<uint8_t> D = ReadAll(Plain);
  const std::string Pixi = "pixi";
  auto It = std::search(D.begin(), D.end(), Pixi.begin(), Pixi.end());
  ASSERT_NE(It, D.end());
  const size_t At = size_t(It - D.begin()) - 4;
  const uint8_t Irot[16] = {0, 0, 0, 16, 'i', 'r', 'o', 't', 1};
  std::memcpy(D.data() + At, Irot, 16);
  const std::string Turned = P("turned.heic");
  std::ofstream(Turned, std::ios::binary).write(reinterpret_cast<const char*>(D.data()), std::streamsize(D.size()));
  EXPECT_EQ(ReadHeifRotationFromFile(SysPathToString(Turned), true), 270);
  TRef<TBitmapStore> S = Load(Turned);
  ASSERT_TRUE(S);
  TBitmap* B = S->GetBitmap(0, nullptr, nullptr);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width, 96);
  EXPECT_EQ(B->Height, 64);
  EXPECT_LE(StillMaxDiff(StillBitmapRGBA(B), HeifPeer(Plain)), 2);
}

TEST_F(HeifLoader, RefusedFilesLeaveTheStreamWhereItWas) {
  const std::vector<uint8_t> Good = ReadAll(HeifEnc(Png("s.png", 32, 24, false), "s.heic"));
  // A declared size past the pixel cap: every "ispe" says 60000 x 60000.
  std::vector<uint8_t> Huge = Good;
  const std::string Ispe = "ispe";
  int Patched = 0;
  for (auto It = std::search(Huge.begin(), Huge.end(), Ispe.begin(), Ispe.end()); It != Huge.end();
       It = std::search(It + 4, Huge.end(), Ispe.begin(), Ispe.end()), ++Patched) {
    const uint8_t Side[8] = {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60};
    std::memcpy(&*(It + 8), Side, 8);
  }
  ASSERT_GT(Patched, 0);
  std::vector<uint8_t> Cut(Good.begin(), Good.begin() + 40);
  std::vector<uint8_t> Noise(300, 0x5A);
  std::memcpy(Noise.data() + 4, "ftypheic", 8);
  for (const std::vector<uint8_t>* F : {&Huge, &Cut, &Noise}) {
    std::vector<uint8_t> Padded(7, 0);
    Padded.insert(Padded.end(), F->begin(), F->end());
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Padded));
    S->SetPosition(7);
    TRef<TBitmapStore> Got = TRef<TBitmapStore>::Adopt(LoadHeifStore(S.Get(), u"x.heic", false, {}));
    EXPECT_FALSE(Got) << F->size();
    EXPECT_EQ(S->GetPosition(), 7);
  }
  // Read from a position inside a larger stream, the picture still loads.
  std::vector<uint8_t> Padded(7, 0);
  Padded.insert(Padded.end(), Good.begin(), Good.end());
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Padded));
  S->SetPosition(7);
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadHeifStore(S.Get(), u"x.heic", false, {}));
  ASSERT_TRUE(Store);
  EXPECT_TRUE(Store->GetBitmap(0, nullptr, nullptr));
}

// Files whose structure does not hold together are refused before libheif
// sees them, each with its reason; the files they were made from pass and
// decode. From a picture written by heif-enc and from the four-by-three AVIF
// grid of the fuzz seeds (its grid description: 8 bytes at 909; its item
// locations: version 0, 4-byte offsets and lengths, 14 bytes an item from 110).
TEST_F(HeifLoader, BrokenBoxesNeverReachTheDecoder) {
  const std::vector<uint8_t> Heic = ReadAll(HeifEnc(Png("b.png", 32, 24, false), "b.heic"));
  std::vector<uint8_t> Grid = ReadAll(std::string(TestDataDir()) + "/../../fuzz/corpus/heif_still/avif_grid_4x3");
  ASSERT_GT(Grid.size(), 1000u);
  Grid.erase(Grid.begin());  // the seed's first byte picks the name
  auto At = [](const std::vector<uint8_t>& F, const char* Type) {
    const auto It = std::search(F.begin(), F.end(), Type, Type + 4);
    return It == F.end() ? size_t(0) : size_t(It - F.begin());
  };
  auto Put32 = [](std::vector<uint8_t>& F, size_t P, uint32_t V) {
    for (int I = 0; I < 4; ++I) F[P + size_t(I)] = uint8_t(V >> (24 - 8 * I));
  };
  struct {
    const char* Label;
    const std::vector<uint8_t>* From;
    std::function<void(std::vector<uint8_t>&)> Break;
    const char* Why;
  } const Cases[] = {
      {"meta runs past the end", &Heic, [&](auto& F) { Put32(F, At(F, "meta") - 4, 0x7FFFFFF0); },
       "a box's size runs past the end of the file"},
      {"a box inside meta runs past it", &Heic, [&](auto& F) { Put32(F, At(F, "iinf") - 4, 0x00FFFFFF); },
       "a box's size runs past its parent"},
      {"item information claims 65535 items", &Heic,
       [&](auto& F) { F[At(F, "iinf") + 4] = 0, F[At(F, "iinf") + 8] = 0xFF, F[At(F, "iinf") + 9] = 0xFF; },
       "the item information declares more items than it can hold"},
      {"property associations claim 2^32 - 1 items", &Heic, [&](auto& F) { Put32(F, At(F, "ipma") + 8, 0xFFFFFFFF); },
       "the property associations declare too many items"},
      {"a tile's data past the end", &Grid, [&](auto& F) { Put32(F, 94 + 8 + 8 + 14 + 10, 0x7FFFFFF0); },
       "an item's data lies past the end of the file"},
      {"a grid of 256 x 256 tiles", &Grid, [](auto& F) { F[909 + 2] = 255, F[909 + 3] = 255; },
       "a grid has too many tiles"},
      {"a grid past the picture limits", &Grid,
       [](auto& F) { F[909 + 4] = F[909 + 5] = F[909 + 6] = F[909 + 7] = 0xFF; },
       "a grid's size is outside the picture limits (65535 x 65535)"},
      {"a second meta box", &Heic,
       [&](auto& F) {
         const size_t M = At(F, "meta") - 4;
         const uint32_t Size = uint32_t(F[M]) << 24 | uint32_t(F[M + 1]) << 16 | uint32_t(F[M + 2]) << 8 | F[M + 3];
         F.insert(F.end(), F.begin() + long(M), F.begin() + long(M + Size));
       },
       "the file has more than one meta box"},
  };
  for (const std::vector<uint8_t>* Good : {&Heic, static_cast<const std::vector<uint8_t>*>(&Grid)}) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(*Good));
    std::string Why;
    EXPECT_TRUE(CheckHeifBoxes(S.Get(), 0, int64_t(Good->size()), Why)) << Why;
    TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadHeifStore(S.Get(), u"g.avif", false, {}));
    ASSERT_TRUE(Store);
    EXPECT_TRUE(Store->GetBitmap(0, nullptr, nullptr));
  }
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Label);
    std::vector<uint8_t> F = *C.From;
    C.Break(F);
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(F));
    std::string Why;
    EXPECT_FALSE(CheckHeifBoxes(S.Get(), 0, int64_t(F.size()), Why));
    EXPECT_EQ(Why, C.Why);
    EXPECT_EQ(S->GetPosition(), 0);
    EXPECT_FALSE(TRef<TBitmapStore>::Adopt(LoadHeifStore(S.Get(), u"b.heic", false, {})));
  }
}

// Derived images, overlays, grids and coded sizes that made libheif 1.15
// abort, allocate gigabytes or read past its buffers (the committed crash inputs of the
// loader's fuzz target, whose first byte picks the name) are refused before
// the decoder sees them, each with its reason; the overlay with its images
// moved inside the canvas passes and decodes.
TEST_F(HeifLoader, DerivationsAndOverlaysAreCheckedBeforeTheDecoder) {
  const std::string Crashes = std::string(TestDataDir()) + "/../../fuzz/crashes/heif_still/";
  struct {
    const char* File;
    const char* Why;
  } const Cases[] = {
      {"iden-unknown-type", "a derived image names an item of a type no decoder reads (av02)"},
      {"iden-chain-undeclared", "a derived image names an item that is not declared (1)"},
      {"overlay-canvas-65534x13000", "an overlay's size is outside the picture limits (65534 x 13000)"},
      {"overlay-canvas-16384", "an image size differs from its overlay's size (1 x 1 against 16384 x 16384)"},
      {"overlay-outside-bounds", "an overlay's image lies outside its canvas (80 x 60 at -40, -40 of 160 x 140)"},
      {"ispe-64-codes-20480x16384", "an image's coded size is outside the picture limits (20480 x 16384) (item 1)"},
      {"ispe-64-codes-8192x8192",
       "an image's coded size differs from its stated size (8192 x 8192 against 64 x 64) (item 1)"},
      {"grid-canvas-16384", "a grid's tiles cannot cover its canvas (2 x 1 tiles of 64 x 64 for 16384 x 16384)"},
  };
  auto Check = [](const std::vector<uint8_t>& F, std::string& Why) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(F));
    const bool Ok = CheckHeifBoxes(S.Get(), 0, int64_t(F.size()), Why);
    EXPECT_EQ(S->GetPosition(), 0);
    return Ok;
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    std::vector<uint8_t> F = ReadAll(Crashes + C.File);
    ASSERT_GT(F.size(), 300u);
    F.erase(F.begin());
    std::string Why;
    EXPECT_FALSE(Check(F, Why));
    EXPECT_EQ(Why, C.Why);
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(F));
    EXPECT_FALSE(TRef<TBitmapStore>::Adopt(LoadHeifStore(S.Get(), u"x.avif", false, {})));
  }
  // Within the picture limits but past a thread's pixel budget, a
  // 16384 x 16384 canvas (an overlay's or a grid's) and an 8192 x 8192
  // coded image are refused by the budget first.
  for (const auto& [File, Budgeted] :
       {std::pair<std::string, std::string>{"overlay-canvas-16384",
                                            "an overlay's size is past the pixel budget (16384 x 16384)"},
        {"grid-canvas-16384", "a grid's size is past the pixel budget (16384 x 16384)"},
        {"ispe-64-codes-8192x8192", "an image's coded size is past the pixel budget (8192 x 8192) (item 1)"}}) {
    SCOPED_TRACE(File);
    std::vector<uint8_t> F = ReadAll(Crashes + File);
    F.erase(F.begin());
    TImagePixelBudget Budget(1 << 20);
    std::string Why;
    EXPECT_FALSE(Check(F, Why));
    EXPECT_EQ(Why, Budgeted);
  }
  // The grid's canvas made 65535 x 4096 (its ispe too): no budget set, its
  // two tiles still cannot cover it.
  {
    std::vector<uint8_t> F = ReadAll(Crashes + "grid-canvas-16384");
    F.erase(F.begin());
    size_t Patched = 0;
    // The canvas size in the grid's description (version 0, 16-bit
    // fields, one row of two tiles) and in its "ispe".
    const uint8_t Grid[8] = {0, 0, 0, 1, 0x40, 0x00, 0x40, 0x00};
    const std::string Ispe = "ispe";
    for (size_t I = 0; I + 16 <= F.size(); ++I) {
      if (std::memcmp(&F[I], Grid, 8) == 0) {
        const uint8_t To[4] = {0xFF, 0xFF, 0x10, 0x00};
        std::memcpy(&F[I + 4], To, 4);
        ++Patched;
      } else if (std::memcmp(&F[I], Ispe.data(), 4) == 0 && F[I + 10] == 0x40 && F[I + 14] == 0x40) {
        const uint8_t To[8] = {0, 0, 0xFF, 0xFF, 0, 0, 0x10, 0x00};
        std::memcpy(&F[I + 8], To, 8);
        ++Patched;
      }
    }
    ASSERT_EQ(Patched, 2u);
    std::string Why;
    EXPECT_FALSE(Check(F, Why));
    EXPECT_EQ(Why, "a grid's tiles cannot cover its canvas (2 x 1 tiles of 64 x 64 for 65535 x 4096)");
  }
  // The overlay's two 80 x 60 images moved to 0, 0 and 80, 80 of its
  // 160 x 140 canvas (its description: 16-bit fields, offsets from 12 of
  // "idat"'s body).
  std::vector<uint8_t> Inside = ReadAll(Crashes + "overlay-outside-bounds");
  Inside.erase(Inside.begin());
  const std::string Idat = "idat";
  const size_t Body = size_t(std::search(Inside.begin(), Inside.end(), Idat.begin(), Idat.end()) - Inside.begin()) + 4;
  ASSERT_LT(Body + 22, Inside.size());
  const uint8_t Offsets[8] = {0, 0, 0, 0, 0, 80, 0, 80};
  std::memcpy(Inside.data() + Body + 14, Offsets, 8);
  std::string Why;
  EXPECT_TRUE(Check(Inside, Why)) << Why;
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Inside));
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadHeifStore(S.Get(), u"x.avif", false, {}));
  ASSERT_TRUE(Store);
  EXPECT_EQ(Store->Params.Size, (TSize{160, 140}));
  TBitmap* B = Store->GetBitmap(0, nullptr, nullptr);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width, 160);
}

// Every coded image states its size in its own stream (the AV1 sequence
// header, in the item's data when "av1C" holds none; the HEVC sequence
// parameter set in "hvcC"), alpha layers too: pictures with alpha from
// heif-enc and avifenc pass the check and load at their size; with the
// "ispe" of a coded image (colour or alpha) understating its stream, they
// are refused before the decoder sees them, with both sizes named.
TEST_F(HeifLoader, CodedSizesAreReadFromTheirStreams) {
  const std::string Source = Png("alpha.png", 64, 48, true);
  const std::string Heic = HeifEnc(Source, "alpha.heic");
  ASSERT_TRUE(RunShell("avifenc '" + Source + "' '" + P("alpha.avif") + "' >/dev/null")) << "avifenc";
  const std::string Ispe = "ispe";
  struct {
    std::string File;
    std::vector<std::string> Why;  // per "ispe" box, that box said half as wide
  } const Cases[] = {
      {Heic,
       {"an image's coded size differs from its stated size (64 x 64 against 32 x 64) (item 1)",
        "an image size differs from its grid's size (32 x 48 against 64 x 48)",
        "an image's coded size differs from its stated size (64 x 64 against 32 x 64) (item 3)",
        "an image size differs from its grid's size (32 x 48 against 64 x 48)"}},
      {P("alpha.avif"),
       {"an image's coded size differs from its stated size (64 x 48 against 32 x 48) (item 1)"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::vector<uint8_t> F = ReadAll(C.File);
    std::string Why;
    {
      TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(F));
      EXPECT_TRUE(CheckHeifBoxes(S.Get(), 0, int64_t(F.size()), Why)) << Why;
    }
    TRef<TBitmapStore> Store = Load(C.File);
    ASSERT_TRUE(Store);
    EXPECT_EQ(Store->Params.Size, (TSize{64, 48}));
    std::vector<std::string> Got;
    for (auto At = std::search(F.begin(), F.end(), Ispe.begin(), Ispe.end()); At != F.end();
         At = std::search(At + 1, F.end(), Ispe.begin(), Ispe.end())) {
      std::vector<uint8_t> Patched = F;
      const size_t Width = size_t(At - F.begin()) + 8;  // past the type, the version and the flags
      ASSERT_LT(Width + 4, Patched.size());
      Patched[Width + 3] = uint8_t(Patched[Width + 3] / 2);
      TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(Patched));
      EXPECT_FALSE(CheckHeifBoxes(S.Get(), 0, int64_t(Patched.size()), Why));
      Got.push_back(Why);
    }
    EXPECT_EQ(Got, C.Why);
  }
}

TEST_F(HeifLoader, DecodesOnceThenLetsTheFileGo) {
  const std::string F = HeifEnc(Png("o.png", 40, 30, false), "o.heic");
  TRef<TBitmapStore> S = Load(F);
  ASSERT_TRUE(S);
  auto* Peek = dynamic_cast<THeifBitmapStore*>(S.Get());
  ASSERT_TRUE(Peek);
  EXPECT_EQ(Peek->GetOriginal(1).Bitmap, nullptr);
  TMipLevelResult R = Peek->GetOriginal(0);
  ASSERT_TRUE(R.Bitmap);
  TRefObject::Free(R.Bitmap);
  EXPECT_EQ(Peek->File, nullptr);
  EXPECT_EQ(Peek->GetOriginal(0).Bitmap, nullptr);
}

// A picture past the thread's pixel budget is never handed to the decoder
// (the budget is checked before libheif allocates it): it is refused when
// it is loaded, with the reason. Within the budget it is decoded when it is
// loaded, and a lower budget afterwards changes nothing.
TEST_F(HeifLoader, ThreadBudgetStopsTheDecode) {
  const std::string F = HeifEnc(Png("b.png", 40, 30, false), "b.heic");
  {
    TImagePixelBudget Budget(100);
    RefusedPictureReason.clear();
    EXPECT_FALSE(Load(F));
    EXPECT_NE(RefusedPictureReason.find("past the pixel budget"), std::string::npos) << RefusedPictureReason;
  }
  TRef<TBitmapStore> S = Load(F);
  ASSERT_TRUE(S);
  auto* Peek = dynamic_cast<THeifBitmapStore*>(S.Get());
  ASSERT_TRUE(Peek);
  EXPECT_EQ(Peek->File, nullptr);
  TImagePixelBudget Budget(100);
  TBitmap* B = S->GetBitmap(0, nullptr, nullptr);
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Width, 40);
}

}  // namespace
