// Still pictures through FFmpeg (TIFF, WebP, PSD, AVIF) and their place in
// the image loader registry beside the libheif loader, against the peers
// ffmpeg, ImageMagick and avifdec on pictures written at test time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "StillPictures.h"
#include "TestClips.h"
#include "files/MemoryStream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/formats/HeifLoader.h"
#include "media/ffmpeg/FFMpegStillImage.h"
#include "media/ffmpeg/FFmpegStartup.h"

namespace {

// Runs the decoders on files made by external tools and compares pixels, store types and stream
// positions with what is expected. The suite setup starts FFmpeg, registers its loaders and draws
// two 96x64 source pictures, one opaque and one with alpha, which the tests only read and convert
// into files of their own. Load goes through the registry, so it also shows which loader takes a
// file, while direct calls to LoadFFmpegImage or the decoder class bypass that choice. Most tests
// therefore depend on the setup having run, and on the command-line tools being installed.
class StillImage : public testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));
    InstallFFmpegMedia();
    Clips = new TTestClips();
    // A picture with many colours and, in the alpha one, varying alpha.
    Src = Clips->Path("src.png");
    SrcAlpha = Clips->Path("src_alpha.png");
    EXPECT_TRUE(StillRun("convert -size 96x64 gradient:red-blue -fill lime -draw 'circle 40,30 55,40' -alpha off '" +
                         Src + "'"));
    // The gradient is turned on its side and forced back to 96x64, so alpha varies from left to
    // right while the colours vary from top to bottom. With alpha switched off, copy_opacity takes
    // the gradient's brightness as the opacity.
    EXPECT_TRUE(StillRun("convert '" + Src + "' '(' -size 96x64 gradient:white-black -rotate 90 -resize '96x64!' ')' "
                         "-alpha off -compose copy_opacity -composite '" + SrcAlpha + "'"));
  }
  static void TearDownTestSuite() { delete Clips; }
  static inline TTestClips* Clips = nullptr;
  static inline std::string Src, SrcAlpha;

  // ffmpeg's own decode of a file as RGBA.
  static std::vector<uint8_t> FFmpegPeer(const std::string& File) {
    const std::string Raw = File + ".peer.rgba";
    EXPECT_TRUE(StillRun("ffmpeg -nostdin -y -i '" + File + "' -f rawvideo -pix_fmt rgba '" + Raw + "'"));
    return StillReadAll(Raw);
  }
  static TRef<TBitmapStore> Load(const std::string& Path) { return TRef<TBitmapStore>::Adopt(StillLoad(Path)); }
};

TEST_F(StillImage, RegistryOrderForStills) {
  // libheif first for its three extensions, then FFmpeg, then the GIF loader.
  int Heif = -1, FFmpeg = -1, Gif = -1;
  const auto& L = ImageLoaders();
  for (int I = 0; I < int(L.size()); ++I) {
    // The "< 0" test keeps the first match, so a loader listed more than once counts at its
    // earliest place.
    if (L[size_t(I)].Load == &LoadHeifStore && Heif < 0) Heif = I;
    if (L[size_t(I)].Load == &LoadFFmpegImage && FFmpeg < 0) FFmpeg = I;
    if (L[size_t(I)].Load == &LoadGifStore && Gif < 0) Gif = I;
  }
  ASSERT_GE(Heif, 0);
  ASSERT_GE(FFmpeg, 0);
  EXPECT_LT(Heif, FFmpeg);
  // GIF must follow FFmpeg directly, whereas other loaders may stand between libheif and FFmpeg. A
  // missing GIF loader fails here too, as Gif would still be -1.
  EXPECT_EQ(FFmpeg + 1, Gif);
  EXPECT_EQ(L[size_t(FFmpeg)].Extensions, FFmpegImageExtensions());
}

TEST_F(StillImage, EachKindDecodesToItsPeersPixels) {
  const std::string Tif = Clips->Path("o.tif"), Webp = Clips->Path("a.webp"), Psd = Clips->Path("o.psd");
  ASSERT_TRUE(StillRun("ffmpeg -nostdin -y -i '" + Src + "' -pix_fmt rgb24 '" + Tif + "'"));
  // The same bytes under the second TIFF extension, so only the choice by name differs.
  std::filesystem::copy_file(Tif, Clips->Path("o.tiff"));
  ASSERT_TRUE(StillRun("ffmpeg -nostdin -y -i '" + SrcAlpha + "' -c:v libwebp -lossless 1 '" + Webp + "'"));
  // FFmpeg 5.1's PSD decoder reads uncompressed and its own RLE flavour;
  // ImageMagick's RLE rows it refuses as "Invalid rle char".
  ASSERT_TRUE(StillRun("convert '" + Src + "' -compress None '" + Psd + "'"));
  // Each entry holds the file, whether alpha is expected, and the peer: 0 for ffmpeg, 1 for
  // ImageMagick. The first entry spells out std::tuple because the loop's element type is deduced
  // from it.
  for (auto [File, Alpha, Peer] : {std::tuple{Tif, false, 0}, {Clips->Path("o.tiff"), false, 0}, {Webp, true, 0},
                                   {Psd, false, 1}}) {
    SCOPED_TRACE(File);
    TRef<TBitmapStore> S = Load(File);
    ASSERT_TRUE(S);
    // The store's type proves that FFmpeg decoded the file and not another registered loader.
    ASSERT_NE(dynamic_cast<TFFMpegBitmapStore*>(S.Get()), nullptr);
    EXPECT_EQ(S->Params.PixelFormat, Alpha ? PF_BGRA8 : PF_BGR8);
    TBitmap* B = S->GetBitmap(0, nullptr, nullptr);
    ASSERT_TRUE(B);
    // The "[0]" picks the first image ImageMagick reads from a PSD, which is the merged picture
    // and not a layer.
    const std::vector<uint8_t> Want = Peer ? StillMagickRGBA(File + "[0]") : FFmpegPeer(File);
    EXPECT_LE(StillMaxDiff(StillBitmapRGBA(B), Want), 2);
  }
}

TEST_F(StillImage, AvifThroughFFmpegEqualsAvifdec) {
  const std::string Avif = Clips->Path("s.avif"), Ref = Clips->Path("s.ref.png");
  // 4:4:4 keeps chroma at full resolution, so differing chroma upsampling in the two decoders
  // cannot affect the comparison.
  ASSERT_TRUE(StillRun("avifenc -y 444 '" + Src + "' '" + Avif + "'")) << "avifenc (libavif-bin)";
  ASSERT_TRUE(StillRun("avifdec '" + Avif + "' '" + Ref + "'"));
  // Through the FFmpeg road itself (the registry gives ".avif" to libheif
  // first, which takes it).
  TRef<TStream> In = OpenRead(Avif);
  TRef<TBitmapStore> S = TRef<TBitmapStore>::Adopt(LoadFFmpegImage(In.Get(), SysPathToString(Avif), false, {}));
  ASSERT_TRUE(S);
  TBitmap* B = S->GetBitmap(0, nullptr, nullptr);
  ASSERT_TRUE(B);
  EXPECT_LE(StillMaxDiff(StillBitmapRGBA(B), StillMagickRGBA(Ref)), 3);
  TRef<TBitmapStore> Heif = Load(Avif);
  ASSERT_TRUE(Heif);
  EXPECT_NE(dynamic_cast<THeifBitmapStore*>(Heif.Get()), nullptr);
}

TEST_F(StillImage, EmbeddedProfileReachesTheStore) {
  const TByteArray Profile = BuiltinProfileData(TBuiltinProfile::AdobeRGB);
  ASSERT_FALSE(Profile.empty());
  const std::string Icc = Clips->Path("p.icc");
  // The temporary stream closes at the end of this statement, so the profile is completely on disk
  // before convert reads it.
  std::ofstream(Icc, std::ios::binary).write(reinterpret_cast<const char*>(Profile.data()), std::streamsize(Profile.size()));
  for (const char* Ext : {".tif", ".webp"}) {
    const std::string File = Clips->Path(std::string("icc") + Ext);
    ASSERT_TRUE(StillRun("convert '" + Src + "' -profile '" + Icc + "' '" + File + "'")) << Ext;
    TRef<TBitmapStore> S = Load(File);
    ASSERT_TRUE(S) << Ext;
    // Known once the bitmap is asked for, at the latest.
    ASSERT_TRUE(S->GetBitmap(0, nullptr, nullptr)) << Ext;
    ASSERT_TRUE(S->ColorProfile) << Ext;
    EXPECT_EQ(S->ColorProfile->ProfileData, Profile) << Ext;
  }
}

TEST_F(StillImage, UnreadableFilesGiveNilWithTheStreamAtItsStart) {
  // Five leading bytes make the picture's start differ from the stream's: a loader that rewound to
  // 0 instead of to where it began would fail the position checks below.
  std::string Bytes(5, 'x');
  Bytes += std::string(600, '\x11');
  for (const char16_t* Name : {u"bad.tif", u"bad.webp", u"bad.heic", u"bad.avif", u"bad.psd"}) {
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(new TMemoryStream());
    S->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    S->SetPosition(5);
    EXPECT_EQ(LoadStore(S.Get(), Name, false, {}), nullptr);
    // This is also the starting point for the direct call that follows, which has to begin at 5
    // again.
    EXPECT_EQ(S->GetPosition(), 5);
    EXPECT_EQ(LoadFFmpegImage(S.Get(), Name, false, {}), nullptr);
    EXPECT_EQ(S->GetPosition(), 5);
  }
}

TEST_F(StillImage, DecodedOnceThenTheDecoderGoes) {
  const std::string Tif = Clips->Path("once.tif");
  ASSERT_TRUE(StillRun("ffmpeg -nostdin -y -i '" + Src + "' '" + Tif + "'"));
  TRef<TBitmapStore> S = Load(Tif);
  auto* Store = dynamic_cast<TFFMpegBitmapStore*>(S.Get());
  ASSERT_TRUE(Store);
  // A level that does not exist gives no bitmap and must not use up the decoder, which the next
  // line checks.
  EXPECT_EQ(Store->GetOriginal(2).Bitmap, nullptr);
  EXPECT_TRUE(Store->Decoder);
  TMipLevelResult R = Store->GetOriginal(0);
  ASSERT_TRUE(R.Bitmap);
  EXPECT_TRUE(R.Owned);
  // Owned hands the bitmap to the caller, so the test has to free it.
  TRefObject::Free(R.Bitmap);
  EXPECT_EQ(Store->Decoder, nullptr);
  EXPECT_EQ(Store->Stream, nullptr);
  // With decoder and stream released, a second request has nothing left to decode and gives null;
  // whoever took the first bitmap has to keep it.
  EXPECT_EQ(Store->GetOriginal(0).Bitmap, nullptr);
}

TEST_F(StillImage, ComposeClipsTilesAndLeavesUncoveredPartsAlone) {
  // One decoded tile placed off the canvas's origin: only its overlap is
  // drawn; a tile wholly outside draws nothing.
  const std::string Tif = Clips->Path("tile.tif");
  ASSERT_TRUE(StillRun("ffmpeg -nostdin -y -i '" + Src + "' -pix_fmt rgb24 '" + Tif + "'"));
  TRef<TStream> In = OpenRead(Tif);
  TRef<TFFMpegStillImageDecoder> D = TRef<TFFMpegStillImageDecoder>::Adopt(new TFFMpegStillImageDecoder());
  ASSERT_TRUE(D->Open(In.Get(), SysPathToString(Tif)));
  ASSERT_TRUE(D->DecodeAllTiles());
  ASSERT_EQ(D->TileCount(), 1);
  // Composed before the tile is moved, this serves as the reference for the pixels of the shifted
  // drawing.
  TRef<TSysBitmap> Whole = TRef<TSysBitmap>::Adopt(AllocSysBitmap(96, 64, PF_BGR8));
  ASSERT_TRUE(D->ComposeBitmap(Whole.Get()));
  // The tile lands at its position less the canvas offset: 50 - 10 = 40 across and 40 - 20 = 20
  // down. Of its 96x64 pixels, the 56x44 at its upper left stay on the canvas.
  D->Tiles[0].X = 50;
  D->Tiles[0].Y = 40;
  D->OffsetX = 10;
  D->OffsetY = 20;
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(96, 64, PF_BGR8));
  // The value 7 in every byte marks pixels that composing must not touch.
  for (int32_t Y = 0; Y < 64; ++Y) std::fill_n(B->Pixels8(Y), 96 * 3, uint8_t(7));
  ASSERT_TRUE(D->ComposeBitmap(B.Get()));
  // The samples lie on both sides of the tile's edges, 39 and 40 across, 19 and 20 down, and at
  // the canvas borders.
  for (int32_t Y : {0, 19, 20, 63})
    for (int32_t X : {0, 39, 40, 95}) {
      const uint8_t* P = B->Pixels8(Y) + X * 3;
      if (X >= 40 && Y >= 20) {
        // Undoes the shift: canvas pixel (95, 63) must equal pixel (55, 43) of the reference.
        const uint8_t* W = Whole->Pixels8(Y - 20) + (X - 40) * 3;
        EXPECT_EQ(std::vector<uint8_t>(P, P + 3), std::vector<uint8_t>(W, W + 3)) << X << "," << Y;
      } else {
        EXPECT_EQ(std::vector<uint8_t>(P, P + 3), std::vector<uint8_t>(3, 7)) << X << "," << Y;
      }
    }
  // At 200 - 10 = 190 the tile starts beyond the 96-pixel canvas, and composing reports false when
  // nothing is drawn.
  D->Tiles[0].X = 200;
  EXPECT_FALSE(D->ComposeBitmap(B.Get()));
  TRef<TSysBitmap> Wrong = TRef<TSysBitmap>::Adopt(AllocSysBitmap(95, 64, PF_BGR8));
  EXPECT_FALSE(D->ComposeBitmap(Wrong.Get()));
}

}  // namespace
