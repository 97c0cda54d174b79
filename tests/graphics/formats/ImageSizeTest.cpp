// Picture sizes read from file headers: the PNG, GIF and BMP header readers
// on hand-built bytes, the choice of reader by extension, and real pictures
// written by ImageMagick against its own size report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ImageTestTools.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "graphics/formats/ImageSize.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put32BE(Bytes& B, uint32_t V) {
  for (int S = 24; S >= 0; S -= 8) B.push_back(uint8_t(V >> S));
}
void Put16LE(Bytes& B, uint16_t V) { B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8)); }
void Put32LE(Bytes& B, uint32_t V) { Put16LE(B, uint16_t(V)), Put16LE(B, uint16_t(V >> 16)); }

Bytes PngHeader(uint32_t W, uint32_t H) {
  Bytes B = {137, 80, 78, 71, 13, 10, 26, 10};
  Put32BE(B, 13);
  for (char C : std::string("IHDR")) B.push_back(uint8_t(C));
  Put32BE(B, W);
  Put32BE(B, H);
  B.insert(B.end(), {8, 6, 0, 0, 0});
  return B;
}

// Header and screen descriptor; a table of 2^(Bits) colours when Bits > 0,
// filled with Fill.
// A screen past the atlas's pixels (the first image's size answers) unless
// one is given.
Bytes GifHeader(int Bits, uint8_t Fill, uint16_t ScreenW = 65535, uint16_t ScreenH = 65535) {
  Bytes B = {'G', 'I', 'F', '8', '9', 'a'};
  Put16LE(B, ScreenW);
  Put16LE(B, ScreenH);
  B.push_back(Bits > 0 ? uint8_t(0x80 | (Bits - 1)) : 0);
  B.push_back(0), B.push_back(0);
  if (Bits > 0) B.insert(B.end(), size_t(3) << Bits, Fill);
  return B;
}

void PutImageDescriptor(Bytes& B, uint16_t W, uint16_t H) {
  B.push_back(44);
  Put16LE(B, 0), Put16LE(B, 0), Put16LE(B, W), Put16LE(B, H);
  B.push_back(0);  // packed field
  B.push_back(2);  // LZW minimum code size
}

Bytes BmpHeader(int32_t W, int32_t H) {
  Bytes B = {'B', 'M'};
  Put32LE(B, 54), Put32LE(B, 0), Put32LE(B, 54);
  Put32LE(B, 40), Put32LE(B, uint32_t(W)), Put32LE(B, uint32_t(H));
  Put16LE(B, 1), Put16LE(B, 24);
  for (int I = 0; I < 6; ++I) Put32LE(B, 0);
  return B;
}

std::pair<int, int> StreamSize(bool (*Reader)(TStream*, uint16_t&, uint16_t&), const Bytes& B) {
  TMemoryStream* S = StreamOf(B);
  uint16_t W = 1, H = 1;
  Reader(S, W, H);
  S->Free();
  return {W, H};
}

std::pair<int, int> FileSize(const String& Name) {
  uint16_t W = 1, H = 1;
  GetAnyImageSize(Name, W, H);
  return {W, H};
}

void WriteFile(const String& Name, const Bytes& B) {
  std::ofstream F(StringToSysPath(Name), std::ios::binary);
  F.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

using Size = std::pair<int, int>;

TEST(ImageHeaderSize, PngKeepsTheLow16BitsAndNeedsItsSignature) {
  EXPECT_EQ(StreamSize(GetPngImageSize, PngHeader(70000, 100)), Size(4464, 100));
  EXPECT_EQ(StreamSize(GetPngImageSize, PngHeader(1, 65535)), Size(1, 65535));
  Bytes Bad = PngHeader(10, 10);
  Bad[1] = 'p';
  EXPECT_EQ(StreamSize(GetPngImageSize, Bad), Size(0, 0));
  Bytes Cut = PngHeader(10, 10);
  Cut.resize(23);
  EXPECT_EQ(StreamSize(GetPngImageSize, Cut), Size(0, 0));
}

TEST(ImageHeaderSize, GifSearchesForTheSeparatorAfterTheColourTable) {
  // 256 colours: 768 table bytes, all of them 44, which must not end the
  // search; the separator is looked for from byte 781.
  Bytes B = GifHeader(8, 44);
  ASSERT_EQ(B.size(), 781u);
  B.insert(B.end(), {0x21, 0xF9, 0x04, 0, 0, 0, 0, 0});  // an extension without a 44
  PutImageDescriptor(B, 320, 200);
  EXPECT_EQ(StreamSize(GetGifImageSize, B), Size(320, 200));

  Bytes Plain = GifHeader(0, 0);
  ASSERT_EQ(Plain.size(), 13u);
  PutImageDescriptor(Plain, 7, 9);
  EXPECT_EQ(StreamSize(GetGifImageSize, Plain), Size(7, 9));

  // Extension blocks are skipped by their lengths: a graphic control block
  // of delay 44 (0.44 s), a comment and an application block holding 44s.
  Bytes Delay44 = GifHeader(1, 0);
  Delay44.insert(Delay44.end(), {0x21, 0xF9, 0x04, 0, 44, 0, 44, 0});
  Delay44.insert(Delay44.end(), {0x21, 0xFE, 3, 44, 44, 44, 2, 44, 44, 0});
  Delay44.insert(Delay44.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 44, 0, 0});
  PutImageDescriptor(Delay44, 200, 100);
  EXPECT_EQ(StreamSize(GetGifImageSize, Delay44), Size(200, 100));

  // A screen within the atlas's pixels is the picture's size, as the GIF
  // loads; its first image must still be found.
  Bytes Screen = GifHeader(1, 0, 999, 999);
  PutImageDescriptor(Screen, 7, 9);
  EXPECT_EQ(StreamSize(GetGifImageSize, Screen), Size(999, 999));
  Screen.resize(Screen.size() - 10);
  EXPECT_EQ(StreamSize(GetGifImageSize, Screen), Size(0, 0));
}

TEST(ImageHeaderSize, GifFaults) {
  Bytes NoSep = GifHeader(1, 0);
  EXPECT_EQ(StreamSize(GetGifImageSize, NoSep), Size(0, 0));
  Bytes CutTable = GifHeader(8, 0);
  CutTable.resize(500);
  EXPECT_EQ(StreamSize(GetGifImageSize, CutTable), Size(0, 0));
  Bytes CutDescriptor = GifHeader(0, 0);
  PutImageDescriptor(CutDescriptor, 7, 9);
  CutDescriptor.resize(CutDescriptor.size() - 2);
  EXPECT_EQ(StreamSize(GetGifImageSize, CutDescriptor), Size(0, 0));
  Bytes NotGif = GifHeader(0, 0);
  NotGif[0] = 'g';
  PutImageDescriptor(NotGif, 7, 9);
  EXPECT_EQ(StreamSize(GetGifImageSize, NotGif), Size(0, 0));
  // The version bytes are not examined.
  Bytes AnyVersion = GifHeader(0, 0);
  AnyVersion[3] = 'x';
  PutImageDescriptor(AnyVersion, 7, 9);
  EXPECT_EQ(StreamSize(GetGifImageSize, AnyVersion), Size(7, 9));
  // A block that is neither an extension nor an image, a trailer before
  // any image, an extension cut short.
  for (const Bytes& Tail : {Bytes{0x99, 44, 0, 0, 0, 0, 7, 0, 9, 0, 0, 2}, Bytes{0x3B}, Bytes{0x21, 0xF9, 0x04, 0}}) {
    Bytes B = GifHeader(0, 0);
    B.insert(B.end(), Tail.begin(), Tail.end());
    EXPECT_EQ(StreamSize(GetGifImageSize, B), Size(0, 0));
  }
}

TEST(ImageHeaderSize, BmpReadsTheLowHalvesOfTheInformationHeader) {
  EXPECT_EQ(StreamSize(GetBmpImageSize, BmpHeader(640, 480)), Size(640, 480));
  // A top-down picture (negative height) is as high as a bottom-up one.
  EXPECT_EQ(StreamSize(GetBmpImageSize, BmpHeader(640, -480)), Size(640, 480));
  EXPECT_EQ(StreamSize(GetBmpImageSize, BmpHeader(200, -100)), Size(200, 100));
  EXPECT_EQ(StreamSize(GetBmpImageSize, BmpHeader(3, 70000)), Size(3, 4464));
  Bytes Cut = BmpHeader(640, 480);
  Cut.resize(53);
  EXPECT_EQ(StreamSize(GetBmpImageSize, Cut), Size(0, 0));
}

size_t OpenDescriptors() {
  size_t N = 0;
  for (auto It = std::filesystem::directory_iterator("/proc/self/fd"); It != std::filesystem::directory_iterator();
       ++It)
    ++N;
  return N;
}

TEST(ImageHeaderSize, EveryReaderClosesItsFile) {
  TTempFolder T;
  WriteFile(T / u"a.png", PngHeader(3, 4));
  WriteFile(T / u"a.gif", GifHeader(0, 0));
  WriteFile(T / u"a.bmp", BmpHeader(3, 4));
  WriteFile(T / u"a.qzgfx", Bytes{'Q', 'Z'});
  const size_t Before = OpenDescriptors();
  for (int I = 0; I < 20; ++I)
    for (const char16_t* N : {u"a.png", u"a.gif", u"a.bmp", u"a.qzgfx"}) FileSize(T / N);
  EXPECT_EQ(OpenDescriptors(), Before);
}

TEST(ImageHeaderSize, TheExtensionChoosesTheReader) {
  TTempFolder T;
  WriteFile(T / u"x.PNG", PngHeader(70000, 100));
  EXPECT_EQ(FileSize(T / u"x.PNG"), Size(4464, 100));
  WriteFile(T / u"b.Bmp", BmpHeader(640, -480));
  EXPECT_EQ(FileSize(T / u"b.Bmp"), Size(640, 480));
  // PNG bytes under another kind's name are not taken.
  WriteFile(T / u"p.gif", PngHeader(10, 10));
  EXPECT_EQ(FileSize(T / u"p.gif"), Size(0, 0));
  EXPECT_EQ(FileSize(T / u"missing.png"), Size(0, 0));
  EXPECT_EQ(FileSize(T / u"missing.jpg"), Size(0, 0));
  EXPECT_EQ(FileSize(u""), Size(0, 0));
  // A folder is no picture; a FIFO is not opened (no reader waits on it).
  EXPECT_EQ(FileSize(T.Path()), Size(0, 0));
  for (const char* Name : {"/f.png", "/f.jpg", "/f.qzgfx"}) {
    ASSERT_EQ(mkfifo((T.SysPath() + Name).c_str(), 0600), 0);
    EXPECT_EQ(FileSize(SysPathToString(T.SysPath() + Name)), Size(0, 0)) << Name;
  }
}

Bytes GfxHeader(const std::vector<std::pair<std::string, std::string>>& Fields) {
  Bytes B = {'Q', 'Z', 'G', 'F'};
  Put16LE(B, uint16_t(Fields.size()));
  auto Str = [&](const std::string& S) {
    Put16LE(B, uint16_t(S.size()));
    B.insert(B.end(), S.begin(), S.end());
  };
  for (auto& [K, V] : Fields) Str(K), Str(V);
  return B;
}

TEST(ImageHeaderSize, ContainerHeaderGivesItsFieldsAndDamageGivesNothing) {
  TTempFolder T;
  const Bytes Good =
      GfxHeader({{"File", "a.jpg"}, {"Width", "1920"}, {"Height", "1080"}, {"OriginalSize", "12345"}});
  WriteFile(T / u"a.qzgfx", Good);
  EXPECT_EQ(FileSize(T / u"a.qzgfx"), Size(1920, 1080));
  // Cut inside the field table: the container reader raises, the answer is
  // still 0 x 0 (one damaged picture must not make a project unreadable).
  for (size_t N : {size_t(0), size_t(3), size_t(5), Good.size() / 2, Good.size() - 1}) {
    WriteFile(T / u"cut.qzgfx", Bytes(Good.begin(), Good.begin() + long(N)));
    EXPECT_EQ(FileSize(T / u"cut.qzgfx"), Size(0, 0)) << N;
  }
  WriteFile(T / u"nowidth.qzgfx", GfxHeader({{"File", "a.jpg"}, {"Height", "1080"}, {"OriginalSize", "1"}}));
  EXPECT_EQ(FileSize(T / u"nowidth.qzgfx"), Size(0, 0));
}

TEST(ImageHeaderSize, RealPicturesAgreeWithImageMagick) {
  TTempFolder T;
  const std::string Pam = T.SysPath() + "/src.pam";
  WritePam(Pam, 37, 23, false);
  for (const char* Ext : {"png", "gif", "bmp", "jpg", "tif"}) {
    const std::string Out = T.SysPath() + "/p." + Ext;
    ASSERT_TRUE(RunShell("convert '" + Pam + "' '" + Out + "'")) << Ext;
    const std::string Txt = T.SysPath() + "/id.txt";
    ASSERT_TRUE(RunShell("convert '" + Out + "' -format '%w %h' info:'" + Txt + "'"));
    const Bytes Id = ReadAll(Txt);
    std::istringstream In(std::string(Id.begin(), Id.end()));
    int W = 0, H = 0;
    In >> W >> H;
    ASSERT_EQ(Size(W, H), Size(37, 23)) << Ext;
    if (std::string(Ext) == "tif") continue;  // no loader for TIFF: nothing to compare
    EXPECT_EQ(FileSize(SysPathToString(Out)), Size(W, H)) << Ext;
  }
  // A ".png" holding a JPEG.
  ASSERT_TRUE(RunShell("cp '" + T.SysPath() + "/p.jpg' '" + T.SysPath() + "/j.png'"));
  EXPECT_EQ(FileSize(T / u"j.png"), Size(0, 0));
}

}  // namespace
