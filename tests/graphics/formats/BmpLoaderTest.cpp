// The BMP and icon reader against files ImageMagick writes, and against
// hand-made corrupt, truncated and oversized inputs.
#include "graphics/formats/BmpLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/core/SysBitmap.h"
#include "graphics/images/ImageLoaders.h"
#include "ImageTestTools.h"
#include "TempFolder.h"

namespace {

// Feeds BMP files and icon images to the loaders and compares the pixels, the pixel format or the
// refusal. Well-formed inputs come from ImageMagick, whose own decoding then serves as the
// reference, or from byte vectors built field by field; malformed ones are such vectors cut short
// or patched. The bytes go into a memory stream, and LoadBitmap and LoadIcoBitmap return a raw
// pointer that the caller releases through TRefObject::Free. A refusal is a null result with the
// stream back where the load began.
struct TBmpMagickCase {
  const char* Name;
  const char* Options;  // for convert, source PAM to BMP
  uint16_t Bits;
  uint32_t Compression;
  uint32_t HeaderSize;
  bool Alpha;
};

// Holds no state of its own; it exists to hand one record to the parameterised test.
class BmpFromMagick : public testing::TestWithParam<TBmpMagickCase> {};

// Both decoders read the same out.bmp. Comparing with the source picture instead would count the
// colours lost in palette reduction as loader errors.
TEST_P(BmpFromMagick, DecodesLikeImageMagick) {
  const TBmpMagickCase& C = GetParam();
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam", Out = T.SysPath() + "/out.bmp";
  WritePam(Src, 23, 9, C.Alpha);
  // The options end in a format prefix such as BMP3:, and the quoted path follows with no space,
  // so the shell passes prefix and path to convert as one argument.
  ASSERT_TRUE(RunShell(std::string("convert '") + Src + "' " + C.Options + "'" + Out + "'")) << "ImageMagick is needed";
  // Convert wrote the file kind asked for.
  std::vector<uint8_t> File = ReadAll(Out);
  // 54 bytes are the 14-byte file header and a 40-byte info header, which covers the fields read
  // below.
  ASSERT_GE(File.size(), 54u);
  uint32_t HS, Comp;
  uint16_t Bits;
  // The header size is at 14, the bit count at 28 and the compression at 30. Copying with memcpy
  // avoids unaligned reads but takes the host to be little-endian, as the file is.
  std::memcpy(&HS, &File[14], 4);
  std::memcpy(&Bits, &File[28], 2);
  std::memcpy(&Comp, &File[30], 4);
  EXPECT_EQ(Bits, C.Bits);
  EXPECT_EQ(Comp, C.Compression);
  EXPECT_EQ(HS, C.HeaderSize);

  TMemoryStream* S = StreamOf(File);
  TDirectBitmap* B = LoadBitmap(S, true);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->GetSize(), (TSize{23, 9}));
  std::vector<uint8_t> Got = AsRGBA(B), Want = MagickRGBA(Out, T.SysPath());
  ASSERT_EQ(Got.size(), Want.size());
  // Keeping the largest difference gives one failure per picture instead of one per byte.
  int Worst = 0;
  for (size_t I = 0; I < Got.size(); ++I) Worst = std::max(Worst, std::abs(int(Got[I]) - int(Want[I])));
  // 5- and 6-bit channels widen differently than ImageMagick does.
  EXPECT_LE(Worst, C.Bits == 16 ? 8 : 0);
  TRefObject::Free(B);
  TRefObject::Free(S);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BmpFromMagick,
    testing::Values(TBmpMagickCase{"b24", "-alpha off -type TrueColor BMP3:", 24, 0, 40, false},
                    TBmpMagickCase{"b8", "-alpha off -colors 200 -type Palette -compress None BMP3:", 8, 0, 40, false},
                    TBmpMagickCase{"b4", "-alpha off -colors 16 -type Palette BMP3:", 4, 0, 40, false},
                    TBmpMagickCase{"b1", "-alpha off -colors 2 -type Palette BMP3:", 1, 0, 40, false},
                    TBmpMagickCase{"rle8", "-alpha off -colors 200 -type Palette -compress RLE BMP3:", 8, 1, 40, false},
                    TBmpMagickCase{"b565", "-alpha off -define bmp:subtype=RGB565 BMP:", 16, 3, 124, false},
                    TBmpMagickCase{"b555", "-alpha off -define bmp:subtype=RGB555 BMP:", 16, 3, 124, false},
                    TBmpMagickCase{"b32", "-type TrueColorAlpha BMP:", 32, 3, 124, true},
                    TBmpMagickCase{"v5", "-alpha off -type TrueColor BMP:", 24, 0, 124, false}),
    [](const testing::TestParamInfo<TBmpMagickCase>& I) { return std::string(I.param.Name); });

// A hand-made BMP: header fields, a colour table and raw pixel bytes.
std::vector<uint8_t> MakeBmp(int32_t W, int32_t H, uint16_t Bits, uint32_t Comp, const std::vector<uint8_t>& Table,
                             const std::vector<uint8_t>& Pixels, uint32_t ClrUsed = 0) {
  // Fields not written below, such as the image size and the resolution, stay 0.
  std::vector<uint8_t> B(54, 0);
  // The pixels start right after the table: a table of 1024 bytes puts them at 54 + 1024 = 1078.
  // Callers pad the rows themselves.
  const uint32_t Off = uint32_t(54 + Table.size()), Size = uint32_t(Off + Pixels.size()), HS = 40;
  B[0] = 'B', B[1] = 'M';
  std::memcpy(&B[2], &Size, 4);
  std::memcpy(&B[10], &Off, 4);
  std::memcpy(&B[14], &HS, 4);
  std::memcpy(&B[18], &W, 4);
  std::memcpy(&B[22], &H, 4);
  B[26] = 1;
  std::memcpy(&B[28], &Bits, 2);
  std::memcpy(&B[30], &Comp, 4);
  std::memcpy(&B[46], &ClrUsed, 4);
  B.insert(B.end(), Table.begin(), Table.end());
  B.insert(B.end(), Pixels.begin(), Pixels.end());
  return B;
}

// Runs LoadBitmap over a copy of the bytes from position 0, so a refusal has to report 0. The
// position is read before the stream is freed, and it is stored after a success as well.
TDirectBitmap* Load(const std::vector<uint8_t>& Bytes, bool FixAlpha, int64_t* PosAfterFail = nullptr) {
  TMemoryStream* S = StreamOf(Bytes);
  S->SetPosition(0);
  TDirectBitmap* B = LoadBitmap(S, FixAlpha);
  if (PosAfterFail) *PosAfterFail = S->GetPosition();
  TRefObject::Free(S);
  return B;
}

TEST(BmpReader, RowOrderFollowsTheHeightSign) {
  // 3 pixels wide: 9 bytes of pixels and 3 of padding per row.
  std::vector<uint8_t> Px(24, 0);
  Px[0] = 11;   // first stored row, first pixel's blue
  Px[12] = 22;  // second stored row
  // A positive height stores the bottom row first, so the 11 in the first stored row lands in
  // picture row 1. With -2 the same bytes are read top down.
  TDirectBitmap* Up = Load(MakeBmp(3, 2, 24, 0, {}, Px), true);
  ASSERT_NE(Up, nullptr);
  EXPECT_EQ(Up->Row24(1)[0].B, 11);
  EXPECT_EQ(Up->Row24(0)[0].B, 22);
  TDirectBitmap* Down = Load(MakeBmp(3, -2, 24, 0, {}, Px), true);
  ASSERT_NE(Down, nullptr);
  EXPECT_EQ(Down->Row24(0)[0].B, 11);
  TRefObject::Free(Up);
  TRefObject::Free(Down);
}

TEST(BmpReader, PaletteEntriesPastTheUsedCountAreTransparentBlack) {
  // Entries are blue, green, red and an unused byte, so entry 1 is 4, 5, 6.
  std::vector<uint8_t> Table = {1, 2, 3, 0, 4, 5, 6, 0};
  // Index 5 is past the two entries and index 1 is the last one present; the two zeros pad the row
  // to 4 bytes.
  std::vector<uint8_t> Px = {5, 1, 0, 0};
  TDirectBitmap* B = Load(MakeBmp(2, 1, 8, 0, Table, Px, 2), true);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat, PF_BGR8);
  EXPECT_EQ(B->Row24(0)[0], (TFColor{0, 0, 0}));
  EXPECT_EQ(B->Row24(0)[1], (TFColor{4, 5, 6}));
  TRefObject::Free(B);
}

TEST(BmpReader, ZeroAlphaIsMadeOpaqueOnlyWithFixAlpha) {
  std::vector<uint8_t> Px = {1, 2, 3, 0, 4, 5, 6, 0};
  for (bool Fix : {true, false}) {
    TDirectBitmap* B = Load(MakeBmp(2, 1, 32, 0, {}, Px), Fix);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Row32(0)[1].A, Fix ? 255 : 0);
    TRefObject::Free(B);
  }
  // One non-zero alpha byte in the picture marks the channel as real, so the other pixel keeps its
  // 0 even with FixAlpha.
  Px[3] = 9;
  TDirectBitmap* B = Load(MakeBmp(2, 1, 32, 0, {}, Px), true);
  EXPECT_EQ(B->Row32(0)[1].A, 0);
  TRefObject::Free(B);
}

TEST(BmpReader, SixteenBitMasksChooseTheFormat) {
  // Under a 40-byte header the three masks stand where a colour table would, so they are passed to
  // MakeBmp as its table.
  auto Masks = [](uint32_t R, uint32_t G, uint32_t B) {
    std::vector<uint8_t> T(12);
    std::memcpy(&T[0], &R, 4), std::memcpy(&T[4], &G, 4), std::memcpy(&T[8], &B, 4);
    return T;
  };
  std::vector<uint8_t> Px = {0x1F, 0x00, 0, 0};  // blue only
  TDirectBitmap* B = Load(MakeBmp(1, 1, 16, 3, Masks(0xF800, 0x07E0, 0x1F), Px), true);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat, PF_BMP565);
  // The pixel word is kept as stored, not widened to 8 bits per channel.
  EXPECT_EQ(B->Row16(0)[0], 0x1F);
  TRefObject::Free(B);
  B = Load(MakeBmp(1, 1, 16, 3, Masks(0x7C00, 0x03E0, 0x1F), Px), true);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat, PF_BMP555);
  TRefObject::Free(B);
  // Masks of 4-4-4 without alpha match neither 16-bit format and are refused, while 4-4-4-4 with
  // an alpha mask loads in SixteenBitAlphaMaskKeepsItsAlpha.
  EXPECT_EQ(Load(MakeBmp(1, 1, 16, 3, Masks(0xF00, 0xF0, 0xF), Px), true), nullptr);
}

TEST(BmpReader, RunLengthRulesAndBounds) {
  std::vector<uint8_t> Table(1024, 0);
  for (int I = 0; I < 256; ++I) Table[size_t(I * 4)] = uint8_t(I);  // blue = index
  // An absolute run of 3 uses 4 bytes; the data ends with end-of-line on the last row.
  std::vector<uint8_t> Rle = {0, 3, 7, 8, 9, 0, 2, 1, 0, 0, 4, 5, 0, 0};
  // Traced on the bottom row: 0, 3 copies 7, 8, 9 and skips a padding byte; 2, 1 asks for two
  // pixels of 1, but just x = 3 is left; 0, 0 ends the row. Then 4, 5 fills the top row.
  TDirectBitmap* B = Load(MakeBmp(4, 2, 8, 1, Table, Rle), true);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->Row24(1)[0].B, 7);
  EXPECT_EQ(B->Row24(1)[2].B, 9);
  EXPECT_EQ(B->Row24(1)[3].B, 1);
  EXPECT_EQ(B->Row24(0)[3].B, 5);
  TRefObject::Free(B);
  // Runs never write past their row: the rest of an overlong run is dropped.
  B = Load(MakeBmp(4, 2, 8, 1, Table, {0, 0, 9, 1, 0, 0}), true);
  ASSERT_NE(B, nullptr);
  // The first 0, 0 ends the bottom row with nothing written, so it reads index 0. The run of nine
  // then fills the four pixels of the top row.
  EXPECT_EQ(B->Row24(0)[3].B, 1);
  EXPECT_EQ(B->Row24(1)[0].B, 0);
  TRefObject::Free(B);
  // Data that ends before the picture is complete fails.
  int64_t Pos = -1;
  // The pair 2, 1 gives two of the eight pixels. Pos starts at -1, so reading 0 afterwards shows
  // that it was set.
  EXPECT_EQ(Load(MakeBmp(4, 2, 8, 1, Table, {2, 1}), true, &Pos), nullptr);
  EXPECT_EQ(Pos, 0);
  // 4 bits: (5, 0x12) gives 1, 2, 1, 2, 1.
  std::vector<uint8_t> T16(Table.begin(), Table.begin() + 64);
  // The run repeats the two halves of 0x12, high half first, and an odd count stops on the high
  // one. The pair 0, 1 ends the picture, and 64 table bytes are the 16 entries that 4 bits can
  // index.
  B = Load(MakeBmp(5, 1, 4, 2, T16, {5, 0x12, 0, 1}), true);
  ASSERT_NE(B, nullptr);
  for (int X = 0; X < 5; ++X) EXPECT_EQ(B->Row24(0)[X].B, X % 2 ? 2 : 1);
  TRefObject::Free(B);
}

// One malformed input for both rejection suites. The name becomes the test's suffix, so it must be
// unique within its suite and hold just letters, digits or underscores.
struct TBadCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
};

// Little-endian 32-bit words as bytes.
std::vector<uint8_t> BmpWords(std::initializer_list<uint32_t> Words) {
  std::vector<uint8_t> B;
  // Shifting gives little-endian bytes on any host, unlike the memcpy of whole integers used
  // elsewhere here.
  for (uint32_t W : Words) B.insert(B.end(), {uint8_t(W), uint8_t(W >> 8), uint8_t(W >> 16), uint8_t(W >> 24)});
  return B;
}

TEST(BmpReader, ThirtyTwoBitMasksAreRead) {
  // Channels in an unusual order: red in the top byte, blue in the second.
  const std::vector<uint8_t> Odd = MakeBmp(2, 1, 32, 3, BmpWords({0xFF000000, 0x00FF0000, 0x0000FF00}),
                                           BmpWords({0x11223344, 0xA0B0C0D0}));
  TDirectBitmap* B = Load(Odd, true);
  ASSERT_NE(B, nullptr);
  // In 0x11223344 the masks pick red 0x11, green 0x22 and blue 0x33. No mask covers 0x44, so it is
  // dropped and the pixel is opaque.
  EXPECT_EQ(B->Row32(0)[0], (TFColorA{0x33, 0x22, 0x11, 255}));
  EXPECT_EQ(B->Row32(0)[1], (TFColorA{0xC0, 0xB0, 0xA0, 255}));
  TRefObject::Free(B);
  // 10-10-10-2 with an alpha mask in a 56-byte header: the top 8 bits of
  // each 10-bit channel, the 2-bit alpha repeated to 8 bits.
  std::vector<uint8_t> Wide = MakeBmp(1, 1, 32, 3, {}, BmpWords({(3u << 30) | (1023u << 20) | (512u << 10) | 4u}));
  const std::vector<uint8_t> Masks = BmpWords({0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000});
  // The header grows from 40 to 56 bytes to hold four masks. They go in at 54, behind the fields
  // already written, so just the pixel offset and the file size must be set anew.
  Wide[14] = 56;
  Wide.insert(Wide.begin() + 54, Masks.begin(), Masks.end());
  const uint32_t Off = 54 + 16, Size = uint32_t(Wide.size());
  std::memcpy(&Wide[10], &Off, 4);
  std::memcpy(&Wide[2], &Size, 4);
  B = Load(Wide, true);
  ASSERT_NE(B, nullptr);
  // Blue 4 >> 2 = 1, green 512 >> 2 = 128, red 1023 >> 2 = 255. The alpha bits 11 repeated four
  // times give 255.
  EXPECT_EQ(B->Row32(0)[0], (TFColorA{1, 128, 255, 255}));
  TRefObject::Free(B);
  // The plain byte layout keeps the fourth byte as alpha.
  B = Load(MakeBmp(1, 1, 32, 3, BmpWords({0xFF0000, 0xFF00, 0xFF}), BmpWords({0x80102030})), false);
  ASSERT_NE(B, nullptr);
  // The word 0x80102030 is stored as 30 20 10 80, which already is blue, green, red, alpha.
  EXPECT_EQ(B->Row32(0)[0], (TFColorA{0x30, 0x20, 0x10, 0x80}));
  TRefObject::Free(B);
}

// A header of HeaderSize bytes: 40 filled as MakeBmp does, then Inside
// (masks) and zeros; After (a colour table) follows the header.
std::vector<uint8_t> LongHeaderBmp(int32_t W, int32_t H, uint16_t Bits, uint32_t Comp, uint32_t HeaderSize,
                                   const std::vector<uint8_t>& Inside, const std::vector<uint8_t>& After,
                                   const std::vector<uint8_t>& Pixels) {
  std::vector<uint8_t> B = MakeBmp(W, H, Bits, Comp, After, Pixels);
  // HeaderSize must be at least 40, because the subtraction is unsigned, and Inside must fit in
  // the bytes added, because the copy below does not check it.
  std::vector<uint8_t> Tail(HeaderSize - 40, 0);
  std::copy(Inside.begin(), Inside.end(), Tail.begin());
  B.insert(B.begin() + 54, Tail.begin(), Tail.end());
  // MakeBmp wrote these values for a 40-byte header, so they are replaced after the insertion.
  // With a 64-byte header and an 8-byte table the pixels start at 14 + 64 + 8 = 86.
  const uint32_t Off = uint32_t(14 + HeaderSize + After.size()), Size = uint32_t(B.size());
  std::memcpy(&B[10], &Off, 4);
  std::memcpy(&B[2], &Size, 4);
  std::memcpy(&B[14], &HeaderSize, 4);
  return B;
}

// 5-5-5-1 with its alpha mask in a long header keeps the 1-bit alpha; so
// does 4-4-4-4. Without an alpha mask the words stay 5-5-5.
TEST(BmpReader, SixteenBitAlphaMaskKeepsItsAlpha) {
  const std::vector<uint8_t> Masks1555 = BmpWords({0x7C00, 0x03E0, 0x001F, 0x8000});
  // Opaque red, transparent green, then a row of opaque blue and white.
  const std::vector<uint8_t> Px = {0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0xFF, 0xFF};
  for (uint32_t HeaderSize : {56u, 108u, 124u}) {
    TDirectBitmap* B = Load(LongHeaderBmp(2, -2, 16, 3, HeaderSize, Masks1555, {}, Px), true);
    ASSERT_NE(B, nullptr) << HeaderSize;
    ASSERT_EQ(B->PixelFormat, PF_BGRA8) << HeaderSize;
    // The first word is 0xFC00: alpha bit set, red 31, green and blue 0. One alpha bit widens to 0
    // or 255.
    EXPECT_EQ(B->Row32(0)[0], (TFColorA{0, 0, 255, 255})) << HeaderSize;
    // 0x03E0 has its alpha bit clear. FixAlpha is on but leaves the 0 alone, since other pixels
    // have alpha.
    EXPECT_EQ(B->Row32(0)[1], (TFColorA{0, 255, 0, 0})) << HeaderSize;
    EXPECT_EQ(B->Row32(1)[0], (TFColorA{255, 0, 0, 255})) << HeaderSize;
    EXPECT_EQ(B->Row32(1)[1], (TFColorA{255, 255, 255, 255})) << HeaderSize;
    TRefObject::Free(B);
  }
  TDirectBitmap* B = Load(LongHeaderBmp(1, 1, 16, 3, 56, BmpWords({0x0F00, 0x00F0, 0x000F, 0xF000}), {}, {0x4F, 0x8A, 0, 0}),
                          true);
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->PixelFormat, PF_BGRA8);
  // The word is 0x8A4F: alpha 8, red A, green 4, blue F. Each 4-bit value is repeated to fill a
  // byte, so 8 becomes 0x88.
  EXPECT_EQ(B->Row32(0)[0], (TFColorA{0xFF, 0x44, 0xAA, 0x88}));
  TRefObject::Free(B);
  // A long header has a field for the alpha mask even when it is unused; a mask of 0 counts as
  // none.
  B = Load(LongHeaderBmp(1, 1, 16, 3, 56, BmpWords({0x7C00, 0x03E0, 0x001F, 0}), {}, {0x1F, 0x00, 0, 0}), true);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat, PF_BMP555);
  TRefObject::Free(B);
}

// Compression 3 on 1-bit pixels under an OS/2 2.x header is Huffman coding:
// refused, not read as rows. Under a Windows header it stays plain rows.
TEST(BmpReader, HuffmanCodedOs2PicturesAreRefused) {
  const std::vector<uint8_t> Table = {0, 0, 0, 0, 255, 255, 255, 0};
  // 0xA5 is 10100101, leftmost pixel in the top bit, so a plain reading starts with entry 1,
  // white, and then entry 0, black.
  auto Os2 = [&](uint32_t HeaderSize, uint32_t Comp) {
    return LongHeaderBmp(8, 1, 1, Comp, HeaderSize, {}, Table, {0xA5, 0, 0, 0});
  };
  int64_t Pos = -1;
  EXPECT_EQ(Load(Os2(64, 3), true, &Pos), nullptr);
  EXPECT_EQ(Pos, 0);
  // A 48-byte header is treated as OS/2 as well, while the 56-byte one in the test above is read
  // as a Windows header with masks.
  EXPECT_EQ(Load(Os2(48, 3), true), nullptr);
  TMemoryStream* S = StreamOf(Os2(64, 3));
  String E;
  EXPECT_EQ(LoadBitmap(S, true, &E), nullptr);
  EXPECT_EQ(E, u"unsupported compression 3 (Huffman) with 1 bits");
  TRefObject::Free(S);
  // Each picture changes one half of the refused combination: the OS/2 header without compression,
  // then compression 3 under a 40-byte header. The second also shows that at 1 bit the bytes after
  // the header are colours, not masks.
  for (TDirectBitmap* B : {Load(Os2(64, 0), true), Load(MakeBmp(8, 1, 1, 3, Table, {0xA5, 0, 0, 0}), true)}) {
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Row24(0)[0], (TFColor{255, 255, 255}));
    EXPECT_EQ(B->Row24(0)[1], (TFColor{0, 0, 0}));
    TRefObject::Free(B);
  }
}

TEST(BmpReader, Os2CoreHeader) {
  // 12-byte header with 16-bit sizes and a 3-byte colour table of 2 entries.
  std::vector<uint8_t> F = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 8, 0,
                            10, 20, 30, 40, 50, 60};
  // The offset is 14 + 12 + 6 = 32. The core header has no field for the number of colours, so the
  // gap between 26 and 32 is what shows two entries of 3 bytes.
  const uint32_t Off = uint32_t(F.size());
  // Bottom row first: indexes 1 0 1, then 0 1 0, each row padded to 4.
  F.insert(F.end(), {1, 0, 1, 0, 0, 1, 0, 0});
  const uint32_t Size = uint32_t(F.size());
  std::memcpy(&F[2], &Size, 4);
  std::memcpy(&F[10], &Off, 4);
  TDirectBitmap* B = Load(F, true);
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->GetSize(), (TSize{3, 2}));
  const TFColor A{10, 20, 30}, C{40, 50, 60};
  // The top row is the second one stored, 0 1 0, so it begins with entry 0.
  EXPECT_EQ(B->Row24(0)[0], A);
  EXPECT_EQ(B->Row24(0)[1], C);
  EXPECT_EQ(B->Row24(1)[0], C);
  EXPECT_EQ(B->Row24(1)[1], A);
  TRefObject::Free(B);
}

TEST(BmpReader, SixteenBitColoursWidenByBitReplication) {
  // 5-5-5 words: white, 5-bit 1 in every channel, and 5-bit 16.
  const std::vector<uint8_t> F = MakeBmp(3, 1, 16, 0, {}, {0xFF, 0x7F, 0x21, 0x04, 0x10, 0x42, 0, 0});
  // The words are 0x7FFF, 0x0421 and 0x4210. Three pixels take 6 bytes, so two zeros pad the row
  // to 8.
  TMemoryStream* S = StreamOf(F);
  TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(LoadBmpStore(S, u"w.bmp", true, nullptr));
  ASSERT_TRUE(Store);
  // Each 5-bit value v becomes v << 3 | v >> 2, through either converter.
  for (TPixelFormat* PF : {PF_BGRA8, PF_BGR8}) {
    TRef<TBitmap> C = TRef<TBitmap>::Adopt(ConvertBitmap(Store->GetBitmap(0, nullptr, nullptr), PF,
                                                         TDirectBitmap::Class()));
    const uint8_t* Row = static_cast<TDirectBitmap*>(C.Get())->Row(0);
    // Step is 4 or 3 bytes, so the checks below reach the same pixel in either format; the channel
    // loop stops at 3 and leaves alpha out.
    const int Step = PF->BytesPerPixel;
    for (int Ch = 0; Ch < 3; ++Ch) {
      EXPECT_EQ(Row[Ch], 255) << Step;
      EXPECT_EQ(Row[Step + Ch], 8) << Step;
      // By hand, 1 gives 8 | 0 = 8 and 16 gives 128 | 4 = 132. A plain shift would turn 31 into
      // 248, not 255.
      EXPECT_EQ(Row[2 * Step + Ch], (16 << 3) | (16 >> 2)) << Step;
    }
  }
}

TEST(BmpReader, SixtyFourBitLinearLightBecomesSrgb) {
  // Blue 1.0, green 0.5, red -0.25 (clamped), alpha 0.5 in signed 2.13.
  std::vector<uint8_t> Px = {0x00, 0x20, 0x00, 0x10, 0x00, 0xF8, 0x00, 0x10};
  // In 2.13 fixed point 8192 is 1.0: the words are 0x2000 = 1.0, 0x1000 = 0.5, 0xF800 = -2048 /
  // 8192 = -0.25 and 0x1000 again for alpha. FixAlpha is off, so the alpha is tested as read.
  TDirectBitmap* B = Load(MakeBmp(1, 1, 64, 0, {}, Px), false);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->PixelFormat, PF_BGRA16);
  uint16_t V[4];
  std::memcpy(V, B->Row(0), 8);
  // The upper branch of the sRGB curve takes 0.5 to about 0.7354.
  const double Half = 1.055 * std::pow(0.5, 1 / 2.4) - 0.055;
  EXPECT_EQ(V[0], 65535);
  EXPECT_NEAR(V[1], Half * 65535, 1);
  EXPECT_EQ(V[2], 0);
  // Alpha is not light and skips the curve: 0.5 * 65535 = 32767.5, with a tolerance of 1 for the
  // rounding.
  EXPECT_NEAR(V[3], 32768, 1);
  TRefObject::Free(B);
}

TEST(BmpReader, RefusalsSayWhatWasWrong) {
  const std::vector<uint8_t> Good = MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0});
  // Copying the message unit by unit into a narrow string keeps ASCII text intact, which is enough
  // for these messages. A good file leaves it empty.
  auto ErrorOf = [](std::vector<uint8_t> F) {
    TMemoryStream* S = StreamOf(F);
    String E;
    TDirectBitmap* B = LoadBitmap(S, true, &E);
    TRefObject::Free(B);
    TRefObject::Free(S);
    return std::string(E.begin(), E.end());
  };
  // F is a copy, so Good stays as it was for the next case. Four bytes are written, so a patch at
  // 28 also sets the low half of the compression at 30; that half is 0 here anyway.
  auto With = [](std::vector<uint8_t> F, size_t At, uint32_t V) {
    std::memcpy(&F[At], &V, 4);
    return F;
  };
  EXPECT_EQ(ErrorOf(Good), "");
  EXPECT_EQ(ErrorOf(With(Good, 30, 4)), "unsupported compression 4");
  EXPECT_EQ(ErrorOf(With(Good, 14, 20)), "bad header size 20");
  EXPECT_EQ(ErrorOf(With(Good, 30, 9)), "unsupported compression 9");
  EXPECT_EQ(ErrorOf(With(Good, 28, 7)), "unsupported bit count 7");
  EXPECT_EQ(ErrorOf(With(Good, 0, 0)), "not a BMP file");
}

class BmpRejects : public testing::TestWithParam<TBadCase> {};

// The picture starts at 3, behind "xyz", so a loader that takes file offsets from the start of the
// stream, or goes back to 0 after a failure, is caught.
TEST_P(BmpRejects, NilWithThePositionRestored) {
  TMemoryStream* S = new TMemoryStream();
  S->WriteBuffer("xyz", 3);
  S->WriteBuffer(GetParam().Bytes.data(), int32_t(GetParam().Bytes.size()));
  S->SetPosition(3);
  TDirectBitmap* B = nullptr;
  // LoadBitmap may refuse by returning null or by raising. Either passes, because B is still null
  // after an exception, but the position must be restored in both.
  try {
    B = LoadBitmap(S, true);
  } catch (const Exception&) {
  }
  EXPECT_EQ(B, nullptr);
  EXPECT_EQ(S->GetPosition(), 3);
  // The registered load function never raises and leaves the position.
  EXPECT_EQ(LoadBmpStore(S, u"x.bmp", false, nullptr), nullptr);
  EXPECT_EQ(S->GetPosition(), 3);
  TRefObject::Free(S);
}

// The size field in the header is not changed, so a cut file is also shorter than it claims unless
// the case patches offset 2 as well.
std::vector<uint8_t> Cut(std::vector<uint8_t> B, size_t N) {
  B.resize(N);
  return B;
}
// Writes four bytes at At even where the field has two. A patch of the bit count at 28 clears the
// low half of the compression, so MasksPastTheEnd sets 28 first and 30 after it.
std::vector<uint8_t> Patched(std::vector<uint8_t> B, size_t At, uint32_t V) {
  std::memcpy(&B[At], &V, 4);
  return B;
}
// Rows are 9 bytes and 3 of padding, so two rows make 24 and the file 78 bytes.
const std::vector<uint8_t> Good24 = MakeBmp(3, 2, 24, 0, {}, std::vector<uint8_t>(24, 1));
// Rows of 4 bytes need no padding; the file is 54 + 1024 + 16 = 1094 bytes.
const std::vector<uint8_t> Good8 = MakeBmp(4, 4, 8, 0, std::vector<uint8_t>(1024, 0), std::vector<uint8_t>(16, 0));

// Cases about pixel data keep the size field true, so that a wrong file size is not what fails
// them: RleCut states 54 + 1024 + 2 = 1080, and PaletteRowCut lowers the field by the 2 bytes it
// removes. HugeSize asks for 70000 * 70000 = 4.9 billion pixels, more than 32 bits hold.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BmpRejects,
    testing::Values(TBadCase{"Empty", {}}, TBadCase{"WrongMagic", Patched(Good24, 0, 0x4D43)},
                    TBadCase{"ShorterThanBfSize", Cut(Good24, Good24.size() - 1)},
                    TBadCase{"HeaderCut", Cut(Good24, 30)},
                    TBadCase{"ZeroWidth", Patched(Good24, 18, 0)},
                    TBadCase{"ZeroHeight", Patched(Good24, 22, 0)},
                    TBadCase{"HugeSize", Patched(Patched(Good24, 18, 70000), 22, 70000)},
                    TBadCase{"NegativeWidth", Patched(Good24, 18, uint32_t(-5))},
                    TBadCase{"BitCount0", Patched(Good24, 28, 0x00000000)},
                    TBadCase{"BitCount7", Patched(Good24, 28, 7)},
                    TBadCase{"Compression6", Patched(Good24, 30, 6)},
                    TBadCase{"Rle8On24Bits", Patched(Good24, 30, 1)},
                    TBadCase{"RowsPastTheData", Patched(Patched(Good24, 22, 5000), 2, uint32_t(Good24.size()))},
                    TBadCase{"PaletteRowCut", Patched(Cut(Good8, Good8.size() - 2), 2, uint32_t(Good8.size() - 2))},
                    TBadCase{"PixelsPastTheEnd", Patched(Good24, 10, 0x7FFFFFF0)},
                    TBadCase{"RleCut", Patched(MakeBmp(4, 2, 8, 1, std::vector<uint8_t>(1024, 0), {3, 1}), 2, 1080)},
                    TBadCase{"MasksPastTheEnd", Cut(Patched(Patched(Good24, 28, 16), 30, 3), 56)}),
    [](const testing::TestParamInfo<TBadCase>& I) { return std::string(I.param.Name); });

// The first image of an .ico file: the directory entry's offset.
std::vector<uint8_t> FirstIcoImage(const std::vector<uint8_t>& Ico) {
  // An .ico file starts with a 6-byte header, then directory entries. The image's byte count is 8
  // bytes into an entry and its offset 12, counted from the start of the file.
  uint32_t Size, Off;
  std::memcpy(&Size, &Ico[6 + 8], 4);
  std::memcpy(&Off, &Ico[6 + 12], 4);
  return std::vector<uint8_t>(Ico.begin() + Off, Ico.begin() + Off + Size);
}

TEST(IcoReader, IconsWithMasksFromImageMagick) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/src.pam";
  WritePam(Src, 16, 16, true);
  for (const char* Opt : {"", "-colors 16 -type PaletteAlpha"}) {
    const std::string Ico = T.SysPath() + "/i.ico";
    // The threshold makes alpha fully on or off, because a mask has a single bit per pixel and
    // could not hold the steps between.
    ASSERT_TRUE(RunShell("convert '" + Src + "' -channel A -threshold 50% +channel " + Opt + " '" + Ico + "'"));
    std::vector<uint8_t> Img = FirstIcoImage(ReadAll(Ico));
    TMemoryStream* S = StreamOf(Img);
    TDirectBitmap* B = LoadIcoBitmap(S);
    ASSERT_NE(B, nullptr) << Opt;
    EXPECT_EQ(B->GetSize(), (TSize{16, 16}));
    EXPECT_EQ(B->PixelFormat, PF_BGRA8);
    // The suffix [0] makes ImageMagick decode the first image of the file, the one FirstIcoImage
    // cut out.
    std::vector<uint8_t> Want = MagickRGBA(Ico + "[0]", T.SysPath()), Got = AsRGBA(B);
    ASSERT_EQ(Got.size(), Want.size());
    // Starting at 3 in steps of 4 visits the alpha bytes. Just visible or not is compared, not the
    // colours.
    for (size_t I = 3; I < Got.size(); I += 4) ASSERT_EQ(Got[I] != 0, Want[I] != 0) << "pixel " << I / 4;
    TRefObject::Free(B);
    TRefObject::Free(S);
  }
}

TEST(IcoReader, FourBitIconTakesItsAlphaFromTheMask) {
  // 16 x 16 at 4 bits: biHeight 32, colour rows of 8 bytes, mask rows of 4.
  std::vector<uint8_t> B(40, 0);
  // The height of an icon image counts the colour rows and the mask rows together, so 32 means a
  // picture 16 high.
  const int32_t W = 16, H = 32, HS = 40;
  std::memcpy(&B[0], &HS, 4), std::memcpy(&B[4], &W, 4), std::memcpy(&B[8], &H, 4);
  B[12] = 1, B[14] = 4;
  std::vector<uint8_t> Table(64, 0);
  // Bytes 4 to 7 are entry 1: blue 200 and a fourth byte of 255. That fourth byte does not decide
  // the alpha, since the masked pixel below still comes out with 0.
  Table[4] = 200, Table[7] = 255;  // entry 1
  B.insert(B.end(), Table.begin(), Table.end());
  // 0x11 holds two pixels of index 1, so 8 bytes make a row of 16.
  B.insert(B.end(), 16 * 8, 0x11);
  std::vector<uint8_t> Mask(16 * 4, 0);
  Mask[0] = 0x80;  // first stored mask row: the bottom picture row, first pixel transparent
  B.insert(B.end(), Mask.begin(), Mask.end());
  TMemoryStream* S = StreamOf(B);
  TDirectBitmap* Bmp = LoadIcoBitmap(S);
  ASSERT_NE(Bmp, nullptr);
  EXPECT_EQ(Bmp->Row32(15)[0].A, 0);
  EXPECT_EQ(Bmp->Row32(15)[1], (TFColorA{200, 0, 0, 255}));
  EXPECT_EQ(Bmp->Row32(0)[0].A, 255);
  TRefObject::Free(Bmp);
  TRefObject::Free(S);
  // A 32-bit icon with alpha keeps it; its mask is not read.
  std::vector<uint8_t> C(40, 0);
  const int32_t W1 = 1, H1 = 2;
  std::memcpy(&C[0], &HS, 4), std::memcpy(&C[4], &W1, 4), std::memcpy(&C[8], &H1, 4);
  C[12] = 1, C[14] = 32;
  // After the pixel comes a mask row of 0xFF, which would clear the pixel if it were applied; the
  // expected alpha of 77 shows that it is not.
  C.insert(C.end(), {1, 2, 3, 77, 0xFF, 0, 0, 0});
  S = StreamOf(C);
  Bmp = LoadIcoBitmap(S);
  ASSERT_NE(Bmp, nullptr);
  EXPECT_EQ(Bmp->Row32(0)[0], (TFColorA{1, 2, 3, 77}));
  TRefObject::Free(Bmp);
  TRefObject::Free(S);
}

}  // namespace

namespace {

// Builds a 40-byte header with no file header before it, followed by Extra zero bytes for palette,
// pixels and mask. H is the doubled height, so callers pass twice the picture's rows.
std::vector<uint8_t> IconHeader(int32_t W, int32_t H, uint16_t Bits, size_t Extra) {
  std::vector<uint8_t> B(40 + Extra, 0);
  const uint32_t HS = 40;
  std::memcpy(&B[0], &HS, 4), std::memcpy(&B[4], &W, 4), std::memcpy(&B[8], &H, 4);
  B[12] = 1;
  std::memcpy(&B[14], &Bits, 2);
  return B;
}

class IcoRejects : public testing::TestWithParam<TBadCase> {};

// There is no try block here, unlike in BmpRejects: LoadIcoBitmap has to return null for these
// inputs, and an exception would fail the test.
TEST_P(IcoRejects, NilWithThePositionRestored) {
  TMemoryStream* S = StreamOf(GetParam().Bytes);
  EXPECT_EQ(LoadIcoBitmap(S), nullptr);
  EXPECT_EQ(S->GetPosition(), 0);
  TRefObject::Free(S);
}

// The numbers sit at the limits: 39 bytes is one short of the header, and a height of 1 halves to
// 0 rows. At 8 bits a full palette takes 1024 bytes where 100 follow, and 140000 halves to 70000,
// again 4.9 billion pixels.
INSTANTIATE_TEST_SUITE_P(
    Inputs, IcoRejects,
    testing::Values(TBadCase{"Empty", {}}, TBadCase{"HeaderCut", Cut(IconHeader(2, 4, 32, 16), 39)},
                    TBadCase{"HalfHeightZero", IconHeader(2, 1, 32, 16)},
                    TBadCase{"SixtyFourBits", IconHeader(1, 2, 64, 64)},
                    TBadCase{"PaletteCut", IconHeader(2, 4, 8, 100)},
                    TBadCase{"RowsPastTheData", IconHeader(2, 4000, 32, 16)},
                    TBadCase{"PastThePixelCap", IconHeader(70000, 140000, 32, 16)}),
    [](const testing::TestParamInfo<TBadCase>& I) { return std::string(I.param.Name); });

}  // namespace
