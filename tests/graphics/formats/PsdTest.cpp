// Run-length PSD pictures as ImageMagick writes them (RGB, CMYK, grey and
// indexed, 8 and 16 bits, with and without alpha) against the same
// pictures written as PNG; the embedded profile; damaged and refused files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ImageTestTools.h"
#include "TempFolder.h"
#include "graphics/core/Bitmap.h"
#include "graphics/formats/PsdLoader.h"

namespace {

TDirectBitmap* PsdLoadBytes(const std::vector<uint8_t>& B, TByteArray* Profile = nullptr, int64_t* Left = nullptr) {
  TMemoryStream* S = StreamOf(B);
  TDirectBitmap* D = LoadPsdBitmap(S, Profile);
  if (Left) *Left = S->GetPosition();
  TRefObject::Free(S);
  return D;
}

TEST(PsdReader, RunLengthPicturesEqualTheirSource) {
  TTempFolder T;
  const std::string D = T.SysPath(), Src = D + "/src.pam";
  WritePam(Src, 37, 23, true);
  struct TCase {
    std::string Name, Options;
    bool Alpha;
  };
  // ImageMagick writes run-length rows when asked, and by default for a
  // picture it read from a compressed file. The reference is the same
  // picture written as PNG: ImageMagick's own decode of a PSD with alpha
  // (it takes the merged picture as blended over white) is not.
  const std::vector<TCase> Cases = {
      {"rgb8", "-alpha off -depth 8", false},
      {"rgb16", "-alpha off -depth 16", false},
      {"rgba8", "-depth 8", true},
      {"grey8", "-alpha off -colorspace gray -depth 8", false},
      {"greya16", "-colorspace gray -depth 16", true},
      {"indexed", "-alpha off -colors 5 -type palette", false},
      // Stored inverted (255 no ink); ImageMagick makes RGB of them by the
      // plain ink product, without a profile, as this reader does.
      {"cmyk8", "-alpha off -colorspace CMYK -depth 8", false},
      {"cmyk16", "-alpha off -colorspace CMYK -depth 16", false},
      {"cmyka8", "-colorspace CMYK -depth 8", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Psd = D + "/" + C.Name + ".psd", Png = D + "/" + C.Name + ".png";
    ASSERT_TRUE(RunShell("convert '" + Src + "' " + C.Options + " -compress RLE '" + Psd + "' && convert '" + Src +
                         "' " + C.Options + " '" + Png + "'"));
    const std::vector<uint8_t> Bytes = ReadAll(Psd);
    ASSERT_GT(Bytes.size(), 26u);
    int64_t Left = -1;
    TRef<TDirectBitmap> Held = TRef<TDirectBitmap>::Adopt(PsdLoadBytes(Bytes, nullptr, &Left));
    TDirectBitmap* B = Held.Get();
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Width, 37);
    EXPECT_EQ(B->Height, 23);
    EXPECT_EQ(B->PixelFormat->BytesPerPixel, C.Alpha ? 4 : 3);
    const std::vector<uint8_t> Got = AsRGBA(B), Want = MagickRGBA(Png, D);
    ASSERT_EQ(Got.size(), Want.size());
    int Worst = 0;
    for (size_t I = 0; I < Got.size(); ++I) Worst = std::max(Worst, std::abs(int(Got[I]) - int(Want[I])));
    // 16-bit samples keep their high byte where ImageMagick rounds.
    EXPECT_LE(Worst, 1);
  }
}

TEST(PsdReader, EmbeddedProfileIsKnownWithThePicture) {
  TTempFolder T;
  const std::string D = T.SysPath(), Psd = D + "/p.psd";
  ASSERT_TRUE(RunShell("convert -size 6x5 xc:'rgb(199,48,49)' -depth 8 -profile "
                       "/usr/share/color/icc/ghostscript/a98.icc -compress RLE '" + Psd + "'"));
  TByteArray Profile;
  TDirectBitmap* B = PsdLoadBytes(ReadAll(Psd), &Profile);
  ASSERT_NE(B, nullptr);
  TRefObject::Free(B);
  const std::vector<uint8_t> A98 = ReadAll("/usr/share/color/icc/ghostscript/a98.icc");
  EXPECT_EQ(Profile, TByteArray(A98.begin(), A98.end()));
}

TEST(PsdReader, DamagedAndForeignFilesAreLeftAlone) {
  TTempFolder T;
  const std::string D = T.SysPath(), Psd = D + "/p.psd", Raw = D + "/raw.psd";
  ASSERT_TRUE(RunShell("convert -size 16x8 xc:red -fill blue -draw 'rectangle 3,2 9,5' -alpha off -depth 8 -compress "
                       "RLE '" + Psd + "' && convert '" + Psd + "' -compress None '" + Raw + "'"));
  const std::vector<uint8_t> Good = ReadAll(Psd);
  TDirectBitmap* B = PsdLoadBytes(Good);
  ASSERT_NE(B, nullptr);
  TRefObject::Free(B);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Bad;
  // Uncompressed data is FFmpeg's.
  Bad.push_back({"uncompressed", ReadAll(Raw)});
  for (size_t N : {size_t(10), size_t(26), size_t(40), Good.size() / 2, Good.size() - 1})
    Bad.push_back({"cut at " + std::to_string(N), std::vector<uint8_t>(Good.begin(), Good.begin() + long(N))});
  std::vector<uint8_t> Huge = Good;
  Huge[14] = Huge[18] = 0x7F;  // 2 G x 2 G
  Bad.push_back({"a size past the limits", Huge});
  std::vector<uint8_t> Deep = Good;
  Deep[23] = 32;
  Bad.push_back({"32 bits", Deep});
  std::vector<uint8_t> Cmyk = Good;
  Cmyk[25] = 4;
  Bad.push_back({"CMYK of three channels", Cmyk});
  std::vector<uint8_t> Lab = Good;
  Lab[25] = 9;
  Bad.push_back({"Lab", Lab});
  // Row counts that run past the data, or that make more than a row.
  size_t At = 26;
  for (int K = 0; K < 3; ++K)
    At += 4 + (size_t(Good[At]) << 24 | size_t(Good[At + 1]) << 16 | size_t(Good[At + 2]) << 8 | Good[At + 3]);
  ASSERT_EQ(Good[At] << 8 | Good[At + 1], 1);
  std::vector<uint8_t> Long = Good;
  Long[At + 2] = Long[At + 3] = 0xFF;
  Bad.push_back({"a row count past the data", Long});
  std::vector<uint8_t> Empty = Good;
  Empty[At + 2] = Empty[At + 3] = 0;
  Bad.push_back({"an empty row", Empty});
  Bad.push_back({"not a PSD", std::vector<uint8_t>{'8', 'B', 'P', 'X', 0, 1}});
  for (const auto& [Name, Bytes] : Bad) {
    SCOPED_TRACE(Name);
    int64_t Left = -1;
    TDirectBitmap* R = PsdLoadBytes(Bytes, nullptr, &Left);
    EXPECT_EQ(R, nullptr);
    EXPECT_EQ(Left, 0);
    TRefObject::Free(R);
  }
}

}  // namespace
