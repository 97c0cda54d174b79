// The EXIF reader: the marker search, both byte orders, directory counts, the
// text and rational readers with their display forms and the name tables, on
// EXIF blocks built here byte by byte; then JPEGs tagged by exiv2 read equal to
// exiv2's own listing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ImageTestTools.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/MemoryStream.h"
#include "graphics/formats/Exif.h"

namespace {

using ExifBytes = std::vector<uint8_t>;

// One directory entry: Data longer than four bytes goes to the data area.
struct ExifEntry {
  uint16_t Tag;
  uint16_t Type;
  // Counts values of the given type, not bytes: a rational has Count 1 and eight bytes of Data.
  // Build writes it unchecked, so a test may let the two disagree.
  uint32_t Count;
  // Must already be in the byte order of the block, because Build copies it as it stands.
  ExifBytes Data;
};

// Builds a TIFF block (the part behind "Exif\0\0") in either byte order:
// header, first directory, optional Exif directory, then the data area.
class ExifTiffBuilder {
public:
  // The order also governs the helpers that make entries, so entries should come from the same
  // builder that later builds the block.
  explicit ExifTiffBuilder(bool BigEndian) : BE(BigEndian) {}

  // Keeps the low 16 bits of V. 0x0112 becomes 01 12 in a big-endian block and 12 01 in a
  // little-endian one.
  ExifBytes U16(uint32_t V) const { return BE ? ExifBytes{uint8_t(V >> 8), uint8_t(V)} : ExifBytes{uint8_t(V), uint8_t(V >> 8)}; }
  ExifBytes U32(uint32_t V) const {
    return BE ? ExifBytes{uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)}
              : ExifBytes{uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
  }
  // Only two bytes of data: Build adds two zero bytes behind them, so the value sits at the front
  // of the four-byte field in both byte orders.
  ExifEntry Short(uint16_t Tag, uint16_t V) const { return {Tag, 3, 1, U16(V)}; }
  ExifEntry Long(uint16_t Tag, uint32_t V) const { return {Tag, 4, 1, U32(V)}; }
  // The terminating zero is part of the count. "Maker" gives six bytes and therefore lands in the
  // data area, while a text of up to three characters stays inside the entry.
  ExifEntry Ascii(uint16_t Tag, const std::string& S) const {
    ExifBytes B(S.begin(), S.end());
    B.push_back(0);
    return {Tag, 2, uint32_t(B.size()), B};
  }
  // Numerator first, then denominator. Eight bytes never fit the entry, so the value is stored
  // through an offset.
  ExifEntry Rational(uint16_t Tag, uint32_t N, uint32_t D) const {
    ExifBytes B = U32(N);
    const ExifBytes E = U32(D);
    B.insert(B.end(), E.begin(), E.end());
    return {Tag, 5, 1, B};
  }

  // Written in the order given, without sorting by tag. An empty Sub means that neither the Exif
  // directory nor the entry pointing to it is written.
  std::vector<ExifEntry> First, Sub;
  // Written as the first directory's count instead of its entry number.
  int32_t FirstCountOverride = -1;
  // Entries written after the counted ones (read only when the count allows).
  bool ZeroTagAfterFirst = false;

  // Entries hold offsets to data that comes later, so all sizes are worked out before anything is
  // written. Offsets count from the start of the TIFF block. With two entries in First and three
  // in Sub, the first directory takes 2 + 12 * 3 + 4 = 42 bytes, Sub starts at 8 + 42 = 50 and the
  // data area at 50 + 42 = 92.
  ExifBytes Build() const {
    const bool HasSub = !Sub.empty();
    const uint32_t FirstCount = uint32_t(First.size()) + (HasSub ? 1 : 0);
    // Two bytes of count, twelve per entry and four for the next-directory offset. The zero entry
    // must be included here, or the offsets of Sub and the data area would be twelve too low.
    const uint32_t FirstSize = 2 + 12 * (FirstCount + (ZeroTagAfterFirst ? 1 : 0)) + 4;
    const uint32_t SubOffset = 8 + FirstSize;
    const uint32_t SubSize = HasSub ? 2 + 12 * uint32_t(Sub.size()) + 4 : 0;
    uint32_t DataOffset = SubOffset + SubSize;
    ExifBytes Data;
    // Writes the entry to Out and, for long values, also collects the bytes in Data. The offset is
    // taken from the current size of Data, so Data has to be appended once, after both
    // directories.
    auto Entry = [&](ExifBytes& Out, const ExifEntry& E) {
      Append(Out, U16(E.Tag));
      Append(Out, U16(E.Type));
      Append(Out, U32(E.Count));
      if (E.Data.size() <= 4) {
        ExifBytes V = E.Data;
        V.resize(4, 0);
        Append(Out, V);
      } else {
        Append(Out, U32(DataOffset + uint32_t(Data.size())));
        Append(Data, E.Data);
        // Directory sizes are even, so padding each value to an even length makes every value
        // start at an even offset.
        if (Data.size() % 2) Data.push_back(0);
      }
    };
    ExifBytes Out = BE ? ExifBytes{'M', 'M'} : ExifBytes{'I', 'I'};
    Append(Out, U16(42));
    Append(Out, U32(8));
    Append(Out, U16(FirstCountOverride >= 0 ? uint32_t(FirstCountOverride) : FirstCount));
    for (const ExifEntry& E : First) Entry(Out, E);
    // Comes after the entries of First and is already counted in FirstCount. SubOffset is right
    // only because of that.
    if (HasSub) Entry(Out, Long(0x8769, SubOffset));
    if (ZeroTagAfterFirst) Append(Out, ExifBytes(12, 0));
    // A next-directory offset of zero ends the chain.
    Append(Out, U32(0));
    if (HasSub) {
      Append(Out, U16(uint32_t(Sub.size())));
      for (const ExifEntry& E : Sub) Entry(Out, E);
      Append(Out, U32(0));
    }
    Append(Out, Data);
    return Out;
  }

  static void Append(ExifBytes& A, const ExifBytes& B) { A.insert(A.end(), B.begin(), B.end()); }

private:
  bool BE;
};

// FF D8, Filler zero bytes (so the marker lands at offset 2 + Filler), the
// APP1 segment with the TIFF block, end of image.
ExifBytes ExifJpeg(const ExifBytes& Tiff, size_t Filler = 0, const char* Signature = "Exif") {
  ExifBytes J{0xFF, 0xD8};
  J.resize(J.size() + Filler, 0);
  // The segment length counts its own two bytes and the six signature bytes, but not the marker.
  // It is big-endian whatever the order of the TIFF block, and its 16 bits limit that block to
  // 65527 bytes.
  const size_t Len = 2 + 6 + Tiff.size();
  J.insert(J.end(), {0xFF, 0xE1, uint8_t(Len >> 8), uint8_t(Len)});
  // Takes exactly four characters, so Signature must have at least that many.
  for (int I = 0; I < 4; ++I) J.push_back(uint8_t(Signature[I]));
  J.insert(J.end(), {0, 0});
  J.insert(J.end(), Tiff.begin(), Tiff.end());
  J.insert(J.end(), {0xFF, 0xD9});
  return J;
}

TExif ExifRead(const ExifBytes& B) {
  TExif E;
  // The reference releases the stream on return, so the tests look only at what the reader stored
  // in E.
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(B));
  E.ReadFromStream(S.Get());
  return E;
}

std::string ExifU8(const String& S) { return WideStringToUTF8(S); }

// A block with ISO 400 and a make, in the given byte order.
ExifBytes ExifIsoBlock(bool BE) {
  // Spreads values over both directories, so a reader that misses the Exif directory still finds
  // the make and orientation but no ISO speed. The ratios 28/10 and 10/1250 are not in lowest
  // terms, which the display texts have to cope with.
  ExifTiffBuilder B(BE);
  B.First = {B.Ascii(0x010F, "Maker"), B.Short(0x0112, 6)};
  B.Sub = {B.Short(0x8827, 400), B.Rational(0x829D, 28, 10), B.Rational(0x829A, 10, 1250)};
  return B.Build();
}

// ---- Finding the APP1 marker --------------------------------------------------

struct ExifPlacement {
  // At least 2, because the start-of-image bytes come before the filler and the filler length is
  // Offset - 2.
  size_t Offset;  // of the marker's FF
  bool Found;
};

class ExifMarkerSearch : public testing::TestWithParam<ExifPlacement> {};

TEST_P(ExifMarkerSearch, WordScanThenByteSearch) {
  const ExifPlacement P = GetParam();
  // The filler is all zeros, so the marker at P.Offset is the first FF after the start of the
  // image.
  const TExif E = ExifRead(ExifJpeg(ExifIsoBlock(false), P.Offset - 2));
  EXPECT_EQ(E.ExifFound, P.Found) << "marker at " << P.Offset;
  // A marker that is not found must leave the number at zero and the text empty.
  EXPECT_EQ(E.ISOSpeed, P.Found ? 400 : 0);
  EXPECT_EQ(ExifU8(E.Make), P.Found ? "Maker" : "");
}

// Even offsets up to 66 are words of the scan; odd ones below 68 fall
// between its words and before the byte search; the byte search covers the
// pairs starting at 68 up to 68 + 1997 (index below the 2000 bytes minus 2).
INSTANTIATE_TEST_SUITE_P(Table, ExifMarkerSearch,
                         testing::Values(ExifPlacement{2, true}, ExifPlacement{20, true}, ExifPlacement{66, true},
                                         ExifPlacement{3, false}, ExifPlacement{41, false},
                                         ExifPlacement{67, false}, ExifPlacement{68, true},
                                         ExifPlacement{69, true}, ExifPlacement{1001, true},
                                         ExifPlacement{2065, true}, ExifPlacement{2066, false},
                                         ExifPlacement{3000, false}));

TEST(Exif, NotAJpegOrNoMarkerLeavesEverythingCleared) {
  ExifBytes NoSoi = ExifJpeg(ExifIsoBlock(false));
  // Only the start-of-image marker is spoiled. The APP1 segment behind it stays whole, so the
  // check of the first two bytes alone has to turn the data away.
  NoSoi[1] = 0xD9;
  for (const ExifBytes& B : {NoSoi, ExifBytes{}, ExifBytes{0xFF}, ExifBytes{0xFF, 0xD8}, ExifBytes{0xFF, 0xD8, 0xFF, 0xD9}}) {
    const TExif E = ExifRead(B);
    EXPECT_FALSE(E.ExifFound);
    // Without EXIF data the rating is empty. "Auto" is kept for EXIF data that has no ISO speed.
    EXPECT_EQ(E.GetIsoSpeedRating(), u"");
    EXPECT_TRUE(E.Make.empty());
  }
}

TEST(Exif, AnApp1WithoutTheExifSignatureIsReadAsExif) {
  const TExif E = ExifRead(ExifJpeg(ExifIsoBlock(false), 0, "XMPx"));
  EXPECT_TRUE(E.ExifFound);
  EXPECT_EQ(E.ISOSpeed, 400);
}

TEST(Exif, BothByteOrdersReadTheSameValues) {
  const TExif L = ExifRead(ExifJpeg(ExifIsoBlock(false)));
  const TExif M = ExifRead(ExifJpeg(ExifIsoBlock(true)));
  EXPECT_FALSE(L.BigEndian);
  EXPECT_TRUE(M.BigEndian);
  // The orientation comes from the first directory, the ISO speed and both ratios from the Exif
  // directory, so offsets as well as values are read in both orders. 28/10 shows as 2.8 and
  // 10/1250 as 1/125.
  for (const TExif* E : {&L, &M}) {
    EXPECT_EQ(E->ISOSpeed, 400);
    EXPECT_EQ(E->GetIsoSpeedRating(), u"400");
    EXPECT_EQ(E->Orientation, 6);
    EXPECT_EQ(E->OrientationText, u"Rotated 90 right");
    EXPECT_EQ(E->Make, u"Maker");
    EXPECT_EQ(E->FNumber, u"2.8");
    EXPECT_EQ(E->ExposureTime, u"1/125 seconds");
  }
}

TEST(Exif, ReadingStartsFromTheBeginningAndAnotherReadClearsFirst) {
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(ExifJpeg(ExifIsoBlock(true))));
  // Position 17 lies inside the TIFF block, so the read succeeds only if it goes back to the start
  // by itself.
  S->SetPosition(17);
  TExif E;
  E.ReadFromStream(S.Get());
  EXPECT_EQ(E.ISOSpeed, 400);
  // Starts like a JPEG but has no marker, so nothing in it can overwrite the values of the first
  // read. They have to be cleared.
  TRef<TMemoryStream> Plain = TRef<TMemoryStream>::Adopt(StreamOf({0xFF, 0xD8, 0, 0}));
  E.ReadFromStream(Plain.Get());
  EXPECT_FALSE(E.ExifFound);
  EXPECT_EQ(E.ISOSpeed, 0);
  EXPECT_TRUE(E.Make.empty());
  // The first block was big-endian, so this flag has to be reset too.
  EXPECT_FALSE(E.BigEndian);
}

// ---- Directories and texts ----------------------------------------------------

TEST(Exif, AFirstDirectoryCountOfZeroReadsUpToAZeroTag) {
  ExifTiffBuilder B(false);
  B.First = {B.Ascii(0x010F, "Counted"), B.Ascii(0x0110, "Model1")};
  // The directory says zero although two entries follow. The reader takes them anyway and stops at
  // the zero tag that Build adds behind them.
  B.FirstCountOverride = 0;
  B.ZeroTagAfterFirst = true;
  const TExif E = ExifRead(ExifJpeg(B.Build()));
  EXPECT_EQ(E.Make, u"Counted");
  EXPECT_EQ(E.Model, u"Model1");

  // Without a zero tag, 100 entries are read: an entry at index 100 is not.
  ExifTiffBuilder C(false);
  // These take indexes 0 to 99, so the make added next has index 100, just past the last one read.
  for (int I = 0; I < 100; ++I) C.First.push_back(C.Short(0x9999, 1));
  C.First.push_back(C.Ascii(0x010F, "Beyond"));
  C.FirstCountOverride = 0;
  EXPECT_EQ(ExifRead(ExifJpeg(C.Build())).Make, u"");
  // Dropping one filler moves the make to index 99, the last entry that is read.
  C.First.erase(C.First.begin());
  EXPECT_EQ(ExifRead(ExifJpeg(C.Build())).Make, u"Beyond");
}

TEST(Exif, TextValues) {
  ExifTiffBuilder B(false);
  // The only byte is the terminating zero, so the text is there but empty.
  ExifEntry Desc{0x010E, 2, 1, {0}};
  // Four characters fill the field and leave no room for a terminating zero, so the count alone
  // has to end the text.
  ExifEntry Soft{0x0131, 2, 4, {'A', 'b', 'c', 'd'}};  // inside the entry
  ExifEntry Big = B.Ascii(0x013B, std::string(9999, 'x'));  // 10000 with its zero
  // One byte more than Big. A count of 10000 is read in full, while 10001 gives an empty text, not
  // a shortened one.
  ExifEntry TooBig = B.Ascii(0x8298, std::string(10000, 'y'));  // 10001
  // The spaces and the tab at the end must be trimmed, while the space between date and time
  // stays.
  ExifEntry Trail = B.Ascii(0x0132, "2020:01:02 03:04:05  \t");
  B.First = {Desc, Soft, Big, TooBig, Trail};
  const TExif E = ExifRead(ExifJpeg(B.Build()));
  EXPECT_EQ(E.ImageDescription, u"");
  EXPECT_EQ(E.Software, u"Abcd");
  EXPECT_EQ(E.Artist.size(), 9999u);
  EXPECT_EQ(E.Copyright, u"");
  EXPECT_EQ(E.DateTime, u"2020:01:02 03:04:05");

  // In a big-endian file the short text is the entry's bytes as they stand.
  ExifTiffBuilder M(true);
  M.First = {ExifEntry{0x0131, 2, 3, {'V', '1', 0}}};
  EXPECT_EQ(ExifRead(ExifJpeg(M.Build())).Software, u"V1");
}

TEST(Exif, TextEncodings) {
  ExifTiffBuilder B(false);
  // C3 A9 is a complete UTF-8 sequence. E9 opens a three-byte sequence, but a space follows it, so
  // the second text is not valid UTF-8. That space also ends the hex escape in the literal.
  B.First = {B.Ascii(0x010F, "Caf\xC3\xA9"), B.Ascii(0x0110, "Caf\xE9 x")};
  const TExif E = ExifRead(ExifJpeg(B.Build()));
  EXPECT_EQ(E.Make, u"Caf\u00E9");
  // Not UTF-8: the lenient decoder marks the stray byte.
  EXPECT_EQ(E.Model, u"Caf\uFFFD x");
}

TEST(Exif, UserComment) {
  ExifTiffBuilder B(false);
  // The first eight bytes are the character code, padded with zeros. The reader drops them and
  // keeps the text behind them.
  ExifBytes Comment{'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'w', 'o', 'r', 'd'};
  B.Sub = {ExifEntry{0x9286, 7, uint32_t(Comment.size()), Comment}};
  B.First = {B.Ascii(0x9286, "first directory")};
  // The Exif directory's comment replaces the first directory's.
  EXPECT_EQ(ExifRead(ExifJpeg(B.Build())).UserComment, u"word");
  // With Sub empty, Build leaves out the 0x8769 entry as well, so nothing replaces the comment of
  // the first directory.
  B.Sub.clear();
  EXPECT_EQ(ExifRead(ExifJpeg(B.Build())).UserComment, u"first directory");
  // Other character codes are left as they stand.
  ExifBytes Unicode{'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 'h', 'i'};
  B.First = {ExifEntry{0x9286, 7, uint32_t(Unicode.size()), Unicode}};
  // The length is given because the text holds a zero character, which would otherwise end it
  // after seven. The code and "hi" make 8 + 2 = 10.
  EXPECT_EQ(ExifRead(ExifJpeg(B.Build())).UserComment, String(u"UNICODE\0hi", 10));
}

// ---- Rationals, speeds and names ----------------------------------------------

struct ExifRatioCase {
  // Chooses both the entry that is written and the member that is compared with Text.
  uint16_t Tag;
  uint32_t Num, Den;
  const char16_t* Text;
};

class ExifRatios : public testing::TestWithParam<ExifRatioCase> {};

TEST_P(ExifRatios, DisplayText) {
  const ExifRatioCase C = GetParam();
  for (bool BE : {false, true}) {
    ExifTiffBuilder B(BE);
    B.Sub = {B.Rational(C.Tag, C.Num, C.Den)};
    const TExif E = ExifRead(ExifJpeg(B.Build()));
    // The last branch takes every tag not named above it. A new tag in the table needs its own
    // branch here, or its text is compared with CompressedBitsPerPixel.
    const String Got = C.Tag == 0x829D   ? E.FNumber
                       : C.Tag == 0x829A ? E.ExposureTime
                       : C.Tag == 0x920A ? E.FocalLength
                       : C.Tag == 0x9201 ? E.ShutterSpeed
                       : C.Tag == 0x9202 ? E.Aperture
                                         : E.CompressedBitsPerPixel;
    EXPECT_EQ(ExifU8(Got), ExifU8(C.Text)) << C.Num << "/" << C.Den;
  }
}

// F-number and aperture show at least one decimal, and a zero denominator gives no text. Focal
// lengths are printed as signed 32-bit numbers: 3000000000 - 4294967296 = -1294967296. A shutter
// speed is an exponent of two: 69/10 gives 2 to the power 6.9, about 119.4, shown as 1/119, and 0
// gives 1/1.
INSTANTIATE_TEST_SUITE_P(
    Table, ExifRatios,
    testing::Values(ExifRatioCase{0x829D, 28, 10, u"2.8"}, ExifRatioCase{0x829D, 4, 1, u"4.0"},
                    ExifRatioCase{0x829D, 283, 100, u"2.83"}, ExifRatioCase{0x829D, 7, 0, u""},
                    ExifRatioCase{0x829D, 0, 0, u""}, ExifRatioCase{0x9202, 4294967295u, 1, u"4294967295.0"},
                    ExifRatioCase{0x9102, 1, 3, u"0.33"},
                    ExifRatioCase{0x829A, 1, 60, u"1/60 seconds"}, ExifRatioCase{0x829A, 10, 1250, u"1/125 seconds"},
                    ExifRatioCase{0x829A, 123, 1000000, u"0 seconds"}, ExifRatioCase{0x829A, 58, 10, u"58/10 seconds"},
                    ExifRatioCase{0x829A, 0, 5, u"0/5 seconds"}, ExifRatioCase{0x920A, 50, 1, u"50/1 mm"},
                    ExifRatioCase{0x920A, 3000000000u, 7, u"-1294967296/7 mm"},
                    ExifRatioCase{0x9201, 69, 10, u"1/119 seconds"}, ExifRatioCase{0x9201, 0, 1, u"1/1 seconds"},
                    ExifRatioCase{0x9201, 65535, 1, u"1 seconds"}, ExifRatioCase{0x9201, 20000, 1, u""},
                    ExifRatioCase{0x9201, 5, 0, u""}, ExifRatioCase{0x9201, 0xFFFFFFFDu, 1, u"1 seconds"}));

TEST(Exif, ShutterSpeedsStayFiniteUpTo16000) {
  const String S = TExif::ShutterSpeedText(16000.0f);
  // 2 to the power 16000 has 4817 digits. A double ends below 2 to the power 1024, about 309
  // digits, so the power needs a type with a wider range, or the text would contain "inf".
  ASSERT_GT(S.size(), 4000u);
  EXPECT_EQ(S.substr(0, 2), u"1/");
  EXPECT_EQ(S.find(u"inf"), String::npos);
  EXPECT_EQ(S.substr(S.size() - 8), u" seconds");
  // Values that are not finite end in two ways: NaN gives no text, infinity gives a whole second.
  EXPECT_EQ(TExif::ShutterSpeedText(std::numeric_limits<float>::quiet_NaN()), u"");
  EXPECT_EQ(TExif::ShutterSpeedText(std::numeric_limits<float>::infinity()), u"1 seconds");
}

TEST(Exif, ARationalPastTheEndGivesEmptyTextWithItsSuffix) {
  ExifTiffBuilder B(false);
  // Four bytes of data stay inside the entry, where the reader of a rational expects an offset.
  // 0xFFFF00 is far beyond the end of this small block.
  B.Sub = {ExifEntry{0x829A, 5, 1, B.U32(0xFFFF00)}, ExifEntry{0x829D, 5, 1, B.U32(0xFFFF00)},
           ExifEntry{0x9201, 5, 1, B.U32(0xFFFF00)}, B.Short(0x8827, 100)};
  const TExif E = ExifRead(ExifJpeg(B.Build()));
  // The ratio text is empty but the suffix is still added, while the f-number has no suffix and
  // stays empty.
  EXPECT_EQ(E.ExposureTime, u" seconds");
  EXPECT_EQ(E.FNumber, u"");
  // The unreadable ratio counts as 0, and 2 to the power 0 is 1, the same text as for 0/1.
  EXPECT_EQ(E.ShutterSpeed, u"1/1 seconds");
  // The ISO entry comes last, so it also shows that the failed reads before it did not stop the
  // directory.
  EXPECT_EQ(E.ISOSpeed, 100);
}

struct ExifNameCase {
  // Chooses the entry written and, in the test below, the name member compared.
  uint16_t Tag;
  uint16_t Value;
  const char16_t* Name;
};

class ExifNames : public testing::TestWithParam<ExifNameCase> {};

TEST_P(ExifNames, ByTable) {
  const ExifNameCase C = GetParam();
  // Big-endian is the telling case: the short fills the first two bytes of the field. Read as one
  // 32-bit number, a value of 8 would come out as 0x00080000 and match no name.
  ExifTiffBuilder B(true);
  B.Sub = {B.Short(C.Tag, C.Value)};
  const TExif E = ExifRead(ExifJpeg(B.Build()));
  // Flash is the last branch and takes any tag not named before it.
  const String Got = C.Tag == 0x8822 ? E.ExposureProgramText
                     : C.Tag == 0x9207 ? E.MeteringModeText
                     : C.Tag == 0x9208 ? E.LightSourceText
                                       : E.FlashText;
  EXPECT_EQ(ExifU8(Got), ExifU8(C.Name)) << C.Tag << ":" << C.Value;
}

// Values outside a table show as "Unknown", but 255 is a light source of its own, "Other", while
// for metering it is unknown. In the flash value bit 0 says whether the flash fired: 0 and 16 have
// it clear and give "No Flash", 7 and 25 have it set.
INSTANTIATE_TEST_SUITE_P(
    Table, ExifNames,
    testing::Values(ExifNameCase{0x8822, 1, u"Manual Control"}, ExifNameCase{0x8822, 8, u"Landscape Mode"},
                    ExifNameCase{0x8822, 0, u"Unknown"}, ExifNameCase{0x8822, 9, u"Unknown"},
                    ExifNameCase{0x9207, 0, u"Unknown"}, ExifNameCase{0x9207, 2, u"Center Weighted Average"},
                    ExifNameCase{0x9207, 7, u"Other"}, ExifNameCase{0x9207, 255, u"Unknown"},
                    ExifNameCase{0x9208, 2, u"Flourescent"}, ExifNameCase{0x9208, 17, u"Standard Light A"},
                    ExifNameCase{0x9208, 22, u"D75"}, ExifNameCase{0x9208, 255, u"Other"},
                    ExifNameCase{0x9208, 4, u"Unknown"}, ExifNameCase{0x9209, 0, u"No Flash"},
                    ExifNameCase{0x9209, 25, u"Flash (Auto)"}, ExifNameCase{0x9209, 7, u"Flash Strobe"},
                    ExifNameCase{0x9209, 16, u"No Flash"}));

TEST(Exif, OrientationNamesAndIsoRating) {
  EXPECT_EQ(TExif::OrientationName(1), u"Normal");
  EXPECT_EQ(TExif::OrientationName(4), u"Rotated 180, mirrored");
  EXPECT_EQ(TExif::OrientationName(5), u"Rotated 90 left, mirrored");
  EXPECT_EQ(TExif::OrientationName(8), u"Rotated 90 left");
  // 0 and 9 lie just outside the valid range 1 to 8.
  EXPECT_EQ(TExif::OrientationName(0), u"Unknown");
  EXPECT_EQ(TExif::OrientationName(9), u"Unknown");
  // EXIF data without tag 0x8827.
  ExifTiffBuilder B(false);
  B.First = {B.Ascii(0x010F, "M")};
  // The block is found but its ISO speed stays 0, which reads as "Auto", unlike the empty text
  // when there is no EXIF data.
  EXPECT_EQ(ExifRead(ExifJpeg(B.Build())).GetIsoSpeedRating(), u"Auto");
}

TEST(Exif, DamagedOffsetsKeepWhatWasRead) {
  ExifTiffBuilder B(false);
  // The reader takes the value of 0x011A as an offset. The TIFF block starts at byte 12 of the
  // file, so the end of an eight-byte ratio at 0xFFFFFFF0 would wrap to 4 in 32-bit arithmetic and
  // seem to lie inside the data. The 0x8769 entry is written by hand because Sub is empty and
  // Build adds none.
  B.First = {B.Short(0x0112, 3), B.Long(0x011A, 0xFFFFFFF0u), B.Ascii(0x0110, "After"), B.Long(0x8769, 0xFFFFFF00u)};
  const ExifBytes T = B.Build();
  // A value and the Exif directory past the end: nothing from them, the rest read.
  const TExif E = ExifRead(ExifJpeg(T));
  EXPECT_EQ(E.Orientation, 3);
  EXPECT_EQ(E.XResolution, 0u);
  EXPECT_EQ(E.Model, u"After");
  // The offset is kept as it stands in the file, even though no directory can be read there.
  EXPECT_EQ(E.ExifOffset, 0xFFFFFF00u);
  EXPECT_EQ(E.GetIsoSpeedRating(), u"Auto");
  // The data cut inside the second entry: the first entry stays.
  ExifBytes J = ExifJpeg(T);
  // Start of image 2, marker with length and signature 10, TIFF header 8, entry count 2, first
  // entry 12, then half of the second entry: 40 bytes. The segment length still states the full
  // size, so the reader has to go by the data that is there.
  J.resize(2 + 10 + 8 + 2 + 12 + 6);
  const TExif F = ExifRead(J);
  EXPECT_TRUE(F.ExifFound);
  EXPECT_EQ(F.Orientation, 3);
  EXPECT_EQ(F.XResolution, 0u);
  EXPECT_EQ(F.Model, u"");
}

TEST(Exif, ReadFromFile) {
  TTempFolder T;
  const std::string Path = T.SysPath() + "/tagged.jpg";
  const ExifBytes B = ExifJpeg(ExifIsoBlock(false));
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read.
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
  TExif E;
  E.ReadFromFile(T / u"tagged.jpg");
  EXPECT_EQ(E.ISOSpeed, 400);
  E.ReadFromFile(T / u"missing.jpg");  // changes nothing
  // A file that cannot be opened keeps the old values, whereas a stream without EXIF data clears
  // them.
  EXPECT_EQ(E.ISOSpeed, 400);
}

// ---- exiv2 as the writing and reading peer ---------------------------------------

// What a shell command prints on its standard output.
std::string ExifShellOutput(const std::string& Cmd) {
  std::string Out;
  if (FILE* P = popen((Cmd + " 2>/dev/null").c_str(), "r")) {
    char Buf[4096];
    // Appends by length, so the output may hold zero bytes and be longer than the buffer.
    for (size_t N; (N = fread(Buf, 1, sizeof(Buf), P)) > 0;) Out.append(Buf, N);
    pclose(P);
  }
  return Out;
}

// exiv2 -pv rows by tag number: the value column.
std::map<int, std::string> ExifPeerValues(const std::string& File) {
  std::map<int, std::string> R;
  std::istringstream F(ExifShellOutput("exiv2 -pv '" + File + "'"));
  std::string Line;
  while (std::getline(F, Line)) {
    std::istringstream L(Line);
    std::string Tag, Group, Name, Type, Count;
    L >> Tag >> Group >> Name >> Type >> Count;
    std::string Value;
    std::getline(L, Value);
    const size_t First = Value.find_first_not_of(' ');
    // Base 16 accepts the 0x prefix. A value of spaces only has no first character and is stored
    // as an empty text, because substr with npos would throw.
    R[std::stoi(Tag, nullptr, 16)] = First == std::string::npos ? "" : Value.substr(First);
  }
  return R;
}

TEST(Exif, TagsWrittenByExiv2ReadEqualToItsListing) {
  TTempFolder T;
  const std::string Jpg = T.SysPath() + "/peer.jpg";
  const std::string Plain = T.SysPath() + "/plain.jpg";
  ASSERT_TRUE(RunShell("convert -size 32x24 gradient:red-blue ppm:- | cjpeg -outfile '" + Plain + "'"));
  for (const bool BE : {false, true}) {
    // exiv2 writes new EXIF data little-endian and keeps the order of data it
    // finds: a big-endian file starts from a one-entry block made here.
    ExifBytes J = ReadAll(Plain);
    // The Exif directory is left for exiv2 to add. The make "X" is overwritten below, so finding
    // it again would mean the change did not take effect.
    if (BE) {
      ExifTiffBuilder B(true);
      B.First = {B.Ascii(0x010F, "X")};
      ExifBytes App1 = ExifJpeg(B.Build());
      App1.resize(App1.size() - 2);  // without its end marker
      // Skips the start marker of the helper's JPEG and puts the bare APP1 segment right behind
      // the start marker of the real picture.
      J.insert(J.begin() + 2, App1.begin() + 2, App1.end());
    }
    std::ofstream(Jpg, std::ios::binary).write(reinterpret_cast<const char*>(J.data()), std::streamsize(J.size()));
    // exiv2 changes the file in place, so its listing and the reader below both work on the same
    // bytes.
    ASSERT_TRUE(RunShell(std::string("exiv2") +
                         " -M'set Exif.Image.Make Acme Optics' -M'set Exif.Image.Model Model 7'"
                         " -M'set Exif.Image.ImageDescription A lake at dawn' -M'set Exif.Image.Artist Ann Example'"
                         " -M'set Exif.Image.Copyright (c) 2021 Ann' -M'set Exif.Image.Software Tagger 1.2'"
                         " -M'set Exif.Image.DateTime 2021:05:06 07:08:09' -M'set Exif.Image.Orientation 8'"
                         " -M'set Exif.Photo.DateTimeOriginal 2021:05:06 07:00:01'"
                         " -M'set Exif.Photo.DateTimeDigitized 2021:05:06 07:00:02'"
                         " -M'set Exif.Photo.ISOSpeedRatings 800' -M'set Exif.Photo.FNumber 56/10'"
                         " -M'set Exif.Photo.ExposureTime 1/250' -M'set Exif.Photo.FocalLength 35/1'"
                         " -M'set Exif.Photo.ExposureProgram 3' -M'set Exif.Photo.MeteringMode 5'"
                         " -M'set Exif.Photo.LightSource 1' -M'set Exif.Photo.Flash 1'"
                         " -M'set Exif.Photo.PixelXDimension 32' -M'set Exif.Photo.PixelYDimension 24'"
                         " -M'set Exif.Photo.UserComment charset=Ascii Morning walk' '" + Jpg + "'"));
    const std::map<int, std::string> Peer = ExifPeerValues(Jpg);
    // An empty listing would make the first at() throw, so this stops with a clearer failure.
    ASSERT_FALSE(Peer.empty());
    TExif E;
    E.ReadFromFile(SysPathToString(Jpg));
    ASSERT_TRUE(E.ExifFound);
    // Confirms that exiv2 kept the byte order, without which the second pass would only repeat the
    // first.
    EXPECT_EQ(E.BigEndian, BE);
    EXPECT_EQ(ExifU8(E.Make), Peer.at(0x010F));
    EXPECT_EQ(ExifU8(E.Model), Peer.at(0x0110));
    EXPECT_EQ(ExifU8(E.ImageDescription), Peer.at(0x010E));
    EXPECT_EQ(ExifU8(E.Artist), Peer.at(0x013B));
    EXPECT_EQ(ExifU8(E.Copyright), Peer.at(0x8298));
    EXPECT_EQ(ExifU8(E.Software), Peer.at(0x0131));
    EXPECT_EQ(ExifU8(E.DateTime), Peer.at(0x0132));
    EXPECT_EQ(ExifU8(E.DateTimeOriginal), Peer.at(0x9003));
    EXPECT_EQ(ExifU8(E.DateTimeDigitized), Peer.at(0x9004));
    // The listing is text, so numbers are compared in their decimal form.
    EXPECT_EQ(std::to_string(E.Orientation), Peer.at(0x0112));
    EXPECT_EQ(std::to_string(E.ISOSpeed), Peer.at(0x8827));
    EXPECT_EQ(std::to_string(E.ExposureProgram), Peer.at(0x8822));
    EXPECT_EQ(std::to_string(E.MeteringMode), Peer.at(0x9207));
    EXPECT_EQ(std::to_string(E.LightSource), Peer.at(0x9208));
    EXPECT_EQ(std::to_string(E.Flash), Peer.at(0x9209));
    EXPECT_EQ(std::to_string(E.ExifImageWidth), Peer.at(0xA002));
    EXPECT_EQ(std::to_string(E.ExifImageHeight), Peer.at(0xA003));
    // exiv2 lists the fraction as it is stored, here 1/250, and the reader's text adds the unit.
    EXPECT_EQ(ExifU8(E.ExposureTime), Peer.at(0x829A) + " seconds");
    EXPECT_EQ(ExifU8(E.FocalLength), Peer.at(0x920A) + " mm");
    EXPECT_EQ(ExifU8(E.FNumber), "5.6");
    // The listing shows the stored 56/10 and the reader shows 5.6, so the two sides are checked
    // separately.
    EXPECT_EQ(Peer.at(0x829D), "56/10");
    // exiv2 shows the character code as a charset prefix, which the reader drops.
    EXPECT_EQ("charset=Ascii " + ExifU8(E.UserComment), Peer.at(0x9286));
    // The -pv listing prints plain values, so the names have no counterpart there and are checked
    // against the numbers set above: program 3, metering 5, light source 1, flash 1 and
    // orientation 8.
    EXPECT_EQ(ExifU8(E.ExposureProgramText), "Aperture Priority");
    EXPECT_EQ(ExifU8(E.MeteringModeText), "Pattern");
    EXPECT_EQ(ExifU8(E.LightSourceText), "Daylight");
    EXPECT_EQ(ExifU8(E.FlashText), "Flash");
    EXPECT_EQ(ExifU8(E.OrientationText), "Rotated 90 left");
  }
}

}  // namespace
