// The JPEG segment walk, APP13 resource blocks and the segment writers, on
// byte strings built here, cjpeg pictures and file streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageTestTools.h"
#include "TempFolder.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "graphics/formats/JpegSegments.h"

namespace {

using SegBytes = std::vector<uint8_t>;

void SegAppend(SegBytes& A, const SegBytes& B) { A.insert(A.end(), B.begin(), B.end()); }

// FF, marker, length, data.
SegBytes Seg(uint8_t Marker, const SegBytes& Data) {
  // The length counts its own two bytes but not FF and the marker. "abc" is written with length 5
  // and takes 7 bytes in the file, so the largest data that fits is 65533 bytes.
  const size_t L = Data.size() + 2;
  SegBytes S{0xFF, Marker, uint8_t(L >> 8), uint8_t(L)};
  SegAppend(S, Data);
  return S;
}

SegBytes SegText(const std::string& S) { return SegBytes(S.begin(), S.end()); }

// A resource block in the layout the reader expects.
SegBytes SegBlock(uint16_t Type, const std::string& Name, const SegBytes& Data, const std::string& Sig = "8BIM") {
  // Layout: signature (4), type (2), name length (1), name, optional pad, data size (4), data,
  // optional pad. Numbers are big-endian. An empty name with no data therefore gives 12 bytes, the
  // smallest block.
  SegBytes B = SegText(Sig);
  B.push_back(uint8_t(Type >> 8));
  B.push_back(uint8_t(Type));
  B.push_back(uint8_t(Name.size()));
  SegAppend(B, SegText(Name));
  // The length byte and the name together must fill an even number of bytes. An empty name takes 1
  // byte and gets a pad; "x" takes 2 and gets none.
  if (Name.size() % 2 == 0) B.push_back(0);
  const uint32_t N = uint32_t(Data.size());
  // The size field holds the data size without the pad byte that may follow, so a reader has to
  // round up to find the next block.
  SegAppend(B, {uint8_t(N >> 24), uint8_t(N >> 16), uint8_t(N >> 8), uint8_t(N)});
  SegAppend(B, Data);
  if (N % 2) B.push_back(0);
  return B;
}

SegBytes SegAdobeHeader() { return SegBytes(AdobeHeader, AdobeHeader + sizeof(AdobeHeader)); }

// StreamOf returns a new object with one reference. Adopt takes that one over instead of adding
// another, so the stream goes away with the last TRef.
TRef<TMemoryStream> SegStream(const SegBytes& B) { return TRef<TMemoryStream>::Adopt(StreamOf(B)); }

struct SegFound {
  uint8_t Marker;
  int64_t Offset;
  int32_t Total;
};

// Copies marker, offset and size out of the segments that the walk yields, since the parser and
// its current segment are gone when this returns. Offsets are positions in the stream, not
// distances from the start of the JPEG.
std::vector<SegFound> SegWalk(TStream* S, const TJpegMarkers& M) {
  std::vector<SegFound> R;
  TRef<TJPEGHeaderParser> P = JpegHeader(S, M);
  for (TFoundJPEGSegment* F : *P) R.push_back({F->GetMarkerNum(), F->GetOffset(), F->GetTotalSize()});
  return R;
}

// The blocks of the first APP13 segment: type and name of each.
std::vector<std::pair<uint16_t, std::string>> SegBlocks(const SegBytes& Jpeg, int64_t* FirstDataPos = nullptr) {
  std::vector<std::pair<uint16_t, std::string>> R;
  TRef<TMemoryStream> S = SegStream(Jpeg);
  TRef<TJPEGHeaderParser> P = JpegHeader(S.Get(), JpegMarkers({0xED}));
  // A JPEG with no APP13 segment gives the same empty list as a segment without blocks, so tests
  // that expect an empty list have to make sure that the segment is there.
  if (!P->MoveNext()) return R;
  TAdobeApp13Enumerator E = P->GetCurrent()->GetEnumerator();
  while (E.MoveNext()) {
    // R is still empty while the first block is current, so this records where the segment's data
    // stream stands right after that block was read.
    if (FirstDataPos && R.empty()) *FirstDataPos = P->GetCurrent()->GetData()->GetPosition();
    R.emplace_back(E.GetCurrent()->GetTypeID(), E.GetCurrent()->GetName());
  }
  return R;
}

TEST(JpegSegments, StartAndEndOnly) {
  // The end marker has no length field or data, hence a total size of 2. Once the walk is over the
  // current segment is null, and a further MoveNext stays false instead of starting again.
  TRef<TMemoryStream> S = SegStream({0xFF, 0xD8, 0xFF, 0xD9});
  TRef<TJPEGHeaderParser> P = JpegHeader(S.Get(), JpegMarkers({0xD9}));
  ASSERT_TRUE(P->MoveNext());
  EXPECT_EQ(P->GetCurrent()->GetMarkerNum(), 0xD9);
  EXPECT_EQ(P->GetCurrent()->GetOffset(), 2);
  EXPECT_EQ(P->GetCurrent()->GetTotalSize(), 2);
  EXPECT_FALSE(P->MoveNext());
  EXPECT_EQ(P->GetCurrent(), nullptr);
  EXPECT_FALSE(P->MoveNext());
}

TEST(JpegSegments, FillBytesAndOffsets) {
  // The offsets checked below follow from the sizes: E0 takes 2 + 2 + 4 = 8 bytes from 2, three
  // fill bytes stand at 10 to 12, E1 takes 10 bytes from 13, ED takes 7 from 23, and the end
  // marker stands at 30.
  SegBytes J{0xFF, 0xD8};
  SegAppend(J, Seg(0xE0, SegText("JFIF")));                // 2..9
  J.insert(J.end(), {0xFF, 0xFF, 0xFF});                   // fill bytes 10..12
  SegAppend(J, Seg(0xE1, SegText("Exif__")));              // its own FF at 13
  SegAppend(J, Seg(0xED, SegText("abc")));
  SegAppend(J, {0xFF, 0xD9});
  const auto All = SegWalk(SegStream(J).Get(), JpegMarkers({0xE0, 0xE1, 0xED, 0xD9}));
  ASSERT_EQ(All.size(), 4u);
  EXPECT_EQ(All[0].Marker, 0xE0);
  EXPECT_EQ(All[0].Offset, 2);
  EXPECT_EQ(All[0].Total, 8);
  EXPECT_EQ(All[1].Marker, 0xE1);
  EXPECT_EQ(All[1].Offset, 13);
  EXPECT_EQ(All[2].Marker, 0xED);
  EXPECT_EQ(All[2].Offset, 23);
  EXPECT_EQ(All[3].Offset, 30);
  // Only APP13: the others are skipped; its offset is at its FF.
  const auto Only = SegWalk(SegStream(J).Get(), JpegMarkers({0xED}));
  ASSERT_EQ(Only.size(), 1u);
  EXPECT_EQ(Only[0].Offset, 23);
  EXPECT_EQ(J[size_t(Only[0].Offset)], 0xFF);
  EXPECT_EQ(J[size_t(Only[0].Offset) + 1], 0xED);
  TRef<TMemoryStream> S = SegStream(J);
  TRef<TJPEGHeaderParser> P = JpegHeader(S.Get(), JpegMarkers({0xED}));
  ASSERT_TRUE(P->MoveNext());
  // The data begins behind FF, the marker and the two length bytes: 23 + 4 = 27.
  EXPECT_EQ(P->GetCurrent()->GetOffsetOfData(), 27);
  EXPECT_EQ(P->GetCurrent()->GetData()->ToBytes(), SegText("abc"));
}

TEST(JpegSegments, TheWalkStartsAtTheStreamPosition) {
  SegBytes J{1, 2, 3, 0xFF, 0xD8};
  SegAppend(J, Seg(0xED, SegText("x")));
  TRef<TMemoryStream> S = SegStream(J);
  // The start marker is at 3, so the first segment is reported at 5, counted from the start of the
  // stream. From position 0 the walk meets the bytes 1 and 2 and is refused at once, before any
  // MoveNext.
  S->SetPosition(3);
  const auto R = SegWalk(S.Get(), JpegMarkers({0xED}));
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].Offset, 5);
  S->SetPosition(0);
  EXPECT_THROW(JpegHeader(S.Get(), JpegMarkers({0xED})), EInvalidJPEGHeader);
  try {
    JpegHeader(S.Get(), JpegMarkers({0xED}));
  } catch (const EInvalidJPEGHeader& E) {
    EXPECT_EQ(E.Message(), u"JPEG header is not valid");
  }
}

TEST(JpegSegments, DamagedWalksEnd) {
  // A length below 2 ends the walk instead of wrapping.
  SegBytes Short{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xED, 0x00, 0x03, 'a'};
  EXPECT_TRUE(SegWalk(SegStream(Short).Get(), JpegMarkers({0xED, 0xD9})).empty());
  // A byte where a marker must stand.
  SegBytes Junk{0xFF, 0xD8, 0x12};
  SegAppend(Junk, Seg(0xED, SegText("x")));
  EXPECT_TRUE(SegWalk(SegStream(Junk).Get(), JpegMarkers({0xED})).empty());
  // A segment cut by the end keeps what there is, inside the input.
  SegBytes Cut{0xFF, 0xD8, 0xFF, 0xED, 0x10, 0x00, 'a', 'b'};
  const auto R = SegWalk(SegStream(Cut).Get(), JpegMarkers({0xED}));
  ASSERT_EQ(R.size(), 1u);
  EXPECT_EQ(R[0].Offset + R[0].Total, int64_t(Cut.size()));
  // A marker cut after its fill bytes.
  EXPECT_TRUE(SegWalk(SegStream({0xFF, 0xD8, 0xFF, 0xFF}).Get(), JpegMarkers({0xD9})).empty());
}

TEST(JpegSegments, OwnedStreamsAreFreedWhenTheWalkEnds) {
  // The creation reference stays with the test, which makes the counts readable: 2 while the walk
  // holds the stream, 1 after it has let go.
  TMemoryStream* S = StreamOf({0xFF, 0xD8, 0xFF, 0xD9});
  TRefObject::AddRef(S);  // the walk's reference
  {
    TRef<TJPEGHeaderParser> P = JpegHeader(S, JpegMarkers({0xD9}), soOwned);
    EXPECT_TRUE(P->MoveNext());
    EXPECT_EQ(S->RefCount(), 2);
    // Reaching the end releases the stream, not just the parser's destruction. The call after it
    // checks that the reference is not dropped a second time.
    EXPECT_FALSE(P->MoveNext());
    EXPECT_EQ(S->RefCount(), 1);
    EXPECT_FALSE(P->MoveNext());
  }
  S->SetPosition(0);
  TRefObject::AddRef(S);
  {
    TRef<TJPEGHeaderParser> P = JpegHeader(S, JpegMarkers({0xD9}), soOwned);  // dropped mid-walk
  }
  // Destroying a parser that never reached its end has to give the reference back too.
  EXPECT_EQ(S->RefCount(), 1);
  TMemoryStream* Bad = StreamOf({0x00, 0x01});
  TRefObject::AddRef(Bad);
  // No parser comes out of a refused header, so the owned reference must be released on the way
  // out of the exception. The count of 1 is the test's own.
  EXPECT_THROW(JpegHeader(Bad, JpegMarkers({0xD9}), soOwned), EInvalidJPEGHeader);
  EXPECT_EQ(Bad->RefCount(), 1);
  TRefObject::Free(Bad);
  TRefObject::Free(S);
}

// ---- APP13 blocks ------------------------------------------------------------------------

TEST(JpegSegments, AdobeHeadersAndBlockBoundaries) {
  // A 5-byte IPTC record head (tag byte, record, number, two length bytes) and one byte of text.
  const SegBytes Iptc{0x1C, 2, 25, 0, 1, 'a'};
  // New header: blocks from byte 14.
  SegBytes Data = SegAdobeHeader();
  SegAppend(Data, SegBlock(1036, "", {1, 2, 3}));
  SegAppend(Data, SegBlock(1028, "N", Iptc));
  SegBytes J{0xFF, 0xD8};
  SegAppend(J, Seg(0xED, Data));
  auto B = SegBlocks(J);
  ASSERT_EQ(B.size(), 2u);
  EXPECT_EQ(B[0], std::make_pair(uint16_t(1036), std::string()));
  EXPECT_EQ(B[1], std::make_pair(uint16_t(1028), std::string("N")));

  // The old header: blocks from byte 19.
  SegBytes Old(OldAdobeHeader, OldAdobeHeader + sizeof(OldAdobeHeader));
  SegAppend(Old, SegBlock(1028, "ab", Iptc));
  J = {0xFF, 0xD8};
  SegAppend(J, Seg(0xED, Old));
  int64_t After = 0;
  B = SegBlocks(J, &After);
  ASSERT_EQ(B.size(), 1u);
  EXPECT_EQ(B[0].second, "ab");
  // The block is 4 + 2 + 1 + 2 + 1 + 4 + 6 = 20 bytes, with a pad byte behind the two-character
  // name. Reading it leaves the data stream at 19 + 20 = 39, which proves that the longer header
  // was skipped in full.
  EXPECT_EQ(After, 19 + int64_t(SegBlock(1028, "ab", Iptc).size()));

  // 19 bytes or less: no blocks even with a valid header.
  SegBytes Tiny = SegAdobeHeader();
  // The 14 header bytes stay intact and zeros fill up to 19, so it is the size that rules the
  // blocks out here, not the header.
  Tiny.resize(19, 0);
  J = {0xFF, 0xD8};
  SegAppend(J, Seg(0xED, Tiny));
  EXPECT_TRUE(SegBlocks(J).empty());
  // Another header, or another marker: none.
  SegBytes Other = SegText("Photoshop 4.0");
  Other.push_back(0);
  SegAppend(Other, SegBlock(1028, "", Iptc));
  J = {0xFF, 0xD8};
  SegAppend(J, Seg(0xED, Other));
  EXPECT_TRUE(SegBlocks(J).empty());
  // A segment made with no data behind it. Enumerating it must give an empty loop and not fail.
  TRef<TUserJPEGSegment> App1 = MakeRef<TUserJPEGSegment>(uint8_t(0xE1), nullptr);
  EXPECT_FALSE(App1->IsAdobeApp13());
  int Count = 0;
  for (TAdobeBlock* X : App1->GetEnumerator()) Count += X != nullptr;
  EXPECT_EQ(Count, 0);
}

TEST(JpegSegments, NamePaddingAndTheTrailingTwelveBytes) {
  SegBytes Data = SegAdobeHeader();
  SegAppend(Data, SegBlock(1, "", {9}));       // empty name: a pad byte
  SegAppend(Data, SegBlock(2, "x", {8, 7}));   // one character: none
  SegAppend(Data, SegBlock(3, "", {}));        // 12 bytes at the end: not returned
  ASSERT_EQ(SegBlock(3, "", {}).size(), 12u);
  SegBytes J{0xFF, 0xD8};
  SegAppend(J, Seg(0xED, Data));
  TRef<TMemoryStream> S = SegStream(J);
  TRef<TJPEGHeaderParser> P = JpegHeader(S.Get(), JpegMarkers({0xED}));
  ASSERT_TRUE(P->MoveNext());
  // The data is compared whole, so a pad byte taken for data, or a data byte taken for a pad,
  // would show up as a wrong length or value.
  std::vector<SegBytes> Datas;
  for (TAdobeBlock* B : P->GetCurrent()->GetEnumerator()) Datas.push_back(B->GetData()->ToBytes());
  ASSERT_EQ(Datas.size(), 2u);
  EXPECT_EQ(Datas[0], SegBytes{9});
  EXPECT_EQ(Datas[1], (SegBytes{8, 7}));
}

TEST(JpegSegments, ABlockPassingItsSegmentEndsTheEnumeration) {
  // The true size is 6 and the block ends with the segment, so 7 is the smallest claim that passes
  // the end. The largest one would overflow a signed 32-bit position if it were simply added to
  // it.
  for (uint32_t Claim : {0x7FFFFFFFu, 0x100u, 7u}) {
    SegBytes Data = SegAdobeHeader();
    SegAppend(Data, SegBlock(1, "", {1, 2}));
    SegBytes Bad = SegBlock(1028, "", {0x1C, 2, 5, 0, 1, 'a'});
    // The size field starts at 8: signature 4, type 2, name length 1, pad 1.
    Bad[8] = uint8_t(Claim >> 24);  // behind the name's pad byte
    Bad[9] = uint8_t(Claim >> 16);
    Bad[10] = uint8_t(Claim >> 8);
    Bad[11] = uint8_t(Claim);
    SegAppend(Data, Bad);
    SegBytes J{0xFF, 0xD8};
    SegAppend(J, Seg(0xED, Data));
    const auto B = SegBlocks(J);
    ASSERT_EQ(B.size(), 1u) << Claim;
    // The block in front of the damaged one is still returned; the enumeration ends without
    // raising.
    EXPECT_EQ(B[0].first, 1);
  }
  // A negative size reads as 0.
  SegBytes Data = SegAdobeHeader();
  SegBytes Neg = SegBlock(7, "", {});
  // The four bytes form 0xFFFFFFF0, which is -16 as a signed number. Taken as 0, it puts the next
  // block directly behind this 12-byte one, where block 8 is found.
  Neg[8] = 0xFF;
  Neg[9] = 0xFF;
  Neg[10] = 0xFF;
  Neg[11] = 0xF0;
  SegAppend(Data, Neg);
  SegAppend(Data, SegBlock(8, "", {1}));
  SegBytes J{0xFF, 0xD8};
  SegAppend(J, Seg(0xED, Data));
  const auto B = SegBlocks(J);
  ASSERT_EQ(B.size(), 2u);
  EXPECT_EQ(B[1].first, 8);
}

TEST(JpegSegments, SignaturesAndIptcDetection) {
  TRef<TAdobeBlock> B = CreateAdobeBlock();
  EXPECT_EQ(B->GetSignature(), "8BIM");
  B->SetSignature("8BIM");
  EXPECT_EQ(B->GetSignature(), "8BIM");
  // A signature has exactly four characters. A shorter one gets a zero byte and is then filled
  // with spaces; a longer one is cut.
  B->SetSignature("AB");
  EXPECT_EQ(B->GetSignature(), std::string("AB\0 ", 4));
  B->SetSignature("");
  EXPECT_EQ(B->GetSignature(), std::string("\0   ", 4));
  B->SetSignature("LONGER");
  EXPECT_EQ(B->GetSignature(), "LONG");
  // The text counts up to its first zero byte, so C and D are dropped and the result is the same
  // as for "A".
  B->SetSignature(std::string("A\0CD", 4));
  EXPECT_EQ(B->GetSignature(), std::string("A\0  ", 4));

  B->SetTypeID(1028);
  EXPECT_FALSE(B->HasIPTCData());
  // A type of 1028 and a complete 5-byte record head are both needed. The checks below take away
  // first the type, then the fifth byte.
  B->GetData()->WriteBuffer("\x1C\x02\x05\x00\x00", 5);
  EXPECT_TRUE(B->HasIPTCData());
  B->SetTypeID(1029);
  EXPECT_FALSE(B->HasIPTCData());
  B->SetTypeID(1028);
  B->GetData()->SetSize(4);
  EXPECT_FALSE(B->HasIPTCData());
}

// ---- Writers -------------------------------------------------------------------------------

TEST(JpegSegments, SegmentSizesUpTo65533) {
  // One byte more than fits, so the same buffer serves the largest allowed segment and the first
  // refused one.
  std::vector<uint8_t> Big(65534, 0xAB);
  TRef<TMemoryStream> Out = MakeRef<TMemoryStream>();
  WriteJpegSegmentToStream(Out.Get(), 0xE2, Big.data(), 65533);
  // 65533 data bytes plus the length field give 65535, or FF FF, the most that 16 bits hold. With
  // FF and the marker in front the whole is 65537 bytes.
  ASSERT_EQ(Out->GetSize(), 65537);
  EXPECT_EQ(Out->GetMemory()[2], 0xFF);
  EXPECT_EQ(Out->GetMemory()[3], 0xFF);
  EXPECT_THROW(WriteJpegSegmentToStream(Out.Get(), 0xE2, Big.data(), 65534), EJPEGSegmentTooLarge);
  // The size has to be checked before the head goes out. Otherwise a refused segment would leave a
  // marker without data in the output.
  EXPECT_EQ(Out->GetSize(), 65537);  // nothing written
  TRef<TMemoryStream> Src = TRef<TMemoryStream>::Adopt(StreamOf(Big));
  EXPECT_THROW(WriteJpegSegmentToStream(Out.Get(), 0xE2, Src.Get()), EJPEGSegmentTooLarge);
  Src->SetSize(65533);
  WriteJpegSegmentToStream(Out.Get(), 0xE2, Src.Get());
  EXPECT_EQ(Out->GetSize(), 2 * 65537);
  // An empty source: the head alone, length 2.
  TRef<TMemoryStream> Empty = MakeRef<TMemoryStream>();
  TRef<TMemoryStream> Head = MakeRef<TMemoryStream>();
  WriteJpegSegmentToStream(Head.Get(), 0xFE, Empty.Get());
  EXPECT_EQ(Head->ToBytes(), (SegBytes{0xFF, 0xFE, 0, 2}));
  // A part from the source's position.
  TRef<TMemoryStream> Part = TRef<TMemoryStream>::Adopt(StreamOf({1, 2, 3, 4, 5}));
  Part->SetPosition(1);
  TRef<TMemoryStream> Two = MakeRef<TMemoryStream>();
  // With a count given, writing starts at the source's current position and moves it on by that
  // count, from 1 to 3. The length field is 2 + 2 = 4.
  WriteJpegSegmentToStream(Two.Get(), 0xFE, Part.Get(), 2);
  EXPECT_EQ(Two->ToBytes(), (SegBytes{0xFF, 0xFE, 0, 4, 2, 3}));
  EXPECT_EQ(Part->GetPosition(), 3);
}

TEST(JpegSegments, AnApp13SegmentReadsBackBlockForBlock) {
  // The blocks take their content from an object that can save itself to a stream. This one writes
  // fixed bytes, and none for P2.
  struct Payload : TStreamPersist {
    SegBytes B;
    void SaveToStream(TStream* S) override { S->WriteBuffer(B.data(), int32_t(B.size())); }
  };
  Payload P1, P2, P3;
  P1.B = {0x1C, 2, 120, 0, 3, 'c', 'a', 'p'};
  P2.B = {};
  P3.B = {1, 2, 3, 4, 5};
  // The three blocks cover the padding cases. The names have 0, 5 and 8 characters, so the first
  // and last need a pad byte. The data has 8, 0 and 5 bytes, so the last needs one. "MeSa" checks
  // that a signature other than the usual one survives.
  const TRef<TAdobeBlock> Blocks[] = {CreateAdobeBlock(1028, "", &P1), CreateAdobeBlock("MeSa", 1036, "thumb", &P2),
                                      CreateAdobeBlock(2000, "odd name", &P3)};
  TRef<TUserJPEGSegment> Seg13 = CreateAdobeApp13Segment(Blocks);
  EXPECT_TRUE(Seg13->IsAdobeApp13());
  EXPECT_EQ(Seg13->GetAdobeHeaderSize(), 14);
  TRef<TMemoryStream> J = MakeRef<TMemoryStream>();
  // The file header, the segment and the end marker have to be written in this order to form a
  // stream that the parser accepts from position 0.
  WriteJpegFileHeaderToStream(J.Get());
  WriteJpegSegmentToStream(J.Get(), Seg13.Get());
  J->WriteBuffer("\xFF\xD9", 2);
  J->SetPosition(0);
  TRef<TJPEGHeaderParser> Walk = JpegHeader(J.Get(), JpegMarkers({0xED}));
  ASSERT_TRUE(Walk->MoveNext());
  size_t I = 0;
  for (TAdobeBlock* B : Walk->GetCurrent()->GetEnumerator()) {
    // Stops before Blocks is read past its end should the walk yield too many blocks. The count
    // after the loop catches too few.
    ASSERT_LT(I, 3u);
    EXPECT_EQ(B->GetSignature(), Blocks[I]->GetSignature());
    EXPECT_EQ(B->GetTypeID(), Blocks[I]->GetTypeID());
    EXPECT_EQ(B->GetName(), Blocks[I]->GetName());
    EXPECT_EQ(B->GetData()->ToBytes(), Blocks[I]->GetData()->ToBytes());
    ++I;
  }
  EXPECT_EQ(I, 3u);
  EXPECT_TRUE(Blocks[0]->HasIPTCData());
}

// ---- Whole streams ---------------------------------------------------------------------------

TEST(JpegSegments, HasJpegHeaderKeepsThePosition) {
  for (const SegBytes& B : {SegBytes{0xFF}, SegBytes{}, SegBytes{0xFF, 0xD8}, SegBytes{0xFF, 0xD9, 0}}) {
    TRef<TMemoryStream> S = SegStream(B);
    S->SetPosition(B.empty() ? 0 : 1);
    S->SetPosition(0);
    // The size test comes first because B[1] does not exist for the two shortest inputs. Of the
    // four inputs just FF D8 counts as a JPEG.
    EXPECT_EQ(HasJpegHeader(S.Get()), B.size() >= 2 && B[1] == 0xD8);
    EXPECT_EQ(S->GetPosition(), 0);
  }
  TRef<TMemoryStream> One = SegStream({0xFF});
  // At the end of the stream there is nothing left to read: the answer is false and the position
  // stays.
  One->SetPosition(1);
  EXPECT_FALSE(HasJpegHeader(One.Get()));
  EXPECT_EQ(One->GetPosition(), 1);
}

TEST(JpegSegments, JpegDataSizeOfMemoryAndFileStreams) {
  TTempFolder T;
  const std::string Pic = T.SysPath() + "/p.jpg";
  ASSERT_TRUE(RunShell("convert -size 300x200 plasma:fractal -seed 7 ppm:- | cjpeg -quality 95 -outfile '" + Pic + "'"));
  SegBytes J = ReadAll(Pic);
  ASSERT_GT(J.size(), 1000u);
  // Three bytes in front and text behind, so the result is right only if it is counted from the
  // stream position and ends with the end marker rather than with the stream.
  SegBytes Padded = {7, 7, 7};
  SegAppend(Padded, J);
  SegAppend(Padded, SegText("trailing junk after the picture"));
  TRef<TMemoryStream> M = SegStream(Padded);
  M->SetPosition(3);
  EXPECT_EQ(GetJpegDataSize(M.Get()), int64_t(J.size()));
  EXPECT_EQ(M->GetPosition(), 3);
  // The same through a file stream (searched block by block).
  const std::string File = T.SysPath() + "/padded.bin";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before TFileStream opens it.
  std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(Padded.data()), std::streamsize(Padded.size()));
  TRef<TFileStream> F = MakeRef<TFileStream>(SysPathToString(File), am_Read, dm_DenyNone, om_OpenExisting);
  F->SetPosition(3);
  EXPECT_EQ(GetJpegDataSize(F.Get()), int64_t(J.size()));
  EXPECT_EQ(F->GetPosition(), 3);
  // Without the end marker: the rest of the stream.
  SegBytes NoEnd(J.begin(), J.end() - 2);
  TRef<TMemoryStream> N = SegStream(NoEnd);
  EXPECT_EQ(GetJpegDataSize(N.Get()), int64_t(NoEnd.size()));
  TRef<TMemoryStream> NotJpeg = SegStream({1, 2, 3});
  EXPECT_THROW(GetJpegDataSize(NotJpeg.Get()), EInvalidJPEGHeader);
}

TEST(JpegSegments, TheEndMarkerSearchAcrossBlocks) {
  TTempFolder T;
  // Coded data with the end marker's FF as the last byte of the first 64 KiB
  // block of the search, or just behind it, and a pair at the second coded
  // byte that does not count (the search starts at the third).
  for (size_t FFAt : {size_t(65535), size_t(65536), size_t(200000)}) {
    SegBytes J{0xFF, 0xD8};
    SegAppend(J, Seg(0xDA, {1, 2}));
    // The start marker takes 2 bytes and the scan segment 6, so the coded data begins at 8 and
    // From is 9. The false pair stands at 9 and 10.
    const size_t From = J.size() + 1;  // just after the first coded byte
    SegBytes Coded(FFAt + 1, 0x55);
    Coded[1] = 0xFF;
    Coded[2] = 0xD9;
    SegAppend(J, Coded);
    J.push_back(0xFF);
    J.push_back(0xD9);
    SegAppend(J, {0xAA, 0xBB});
    // Coded has FFAt + 1 bytes from 8 on, so the real marker follows at 9 + FFAt, for example at
    // 65544 in the first pass.
    const int64_t Marker = int64_t(From + FFAt);
    const std::string File = T.SysPath() + "/c.bin";
    std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(J.data()), std::streamsize(J.size()));
    TRef<TFileStream> F = MakeRef<TFileStream>(SysPathToString(File), am_Read, dm_DenyNone, om_OpenExisting);
    const auto R = SegWalk(F.Get(), JpegMarkers({0xD9}));
    ASSERT_EQ(R.size(), 1u) << FFAt;
    EXPECT_EQ(R[0].Offset, Marker);
    const auto M = SegWalk(SegStream(J).Get(), JpegMarkers({0xD9}));
    ASSERT_EQ(M.size(), 1u);
    EXPECT_EQ(M[0].Offset, Marker);
    F->SetPosition(0);
    // The size includes the two marker bytes but not AA BB behind them.
    EXPECT_EQ(GetJpegDataSize(F.Get()), Marker + 2);
  }
  // Without D9 asked for, coded data ends the walk.
  SegBytes J{0xFF, 0xD8};
  SegAppend(J, Seg(0xDA, {1}));
  SegAppend(J, {0x10, 0x20, 0xFF, 0xD9});
  EXPECT_TRUE(SegWalk(SegStream(J).Get(), JpegMarkers({0xE0})).empty());
  // Asking for DA as well returns the scan segment first. The search for the end marker then goes
  // on through the coded bytes, and finds it at 9 of 11 bytes.
  const auto Both = SegWalk(SegStream(J).Get(), JpegMarkers({0xDA, 0xD9}));
  ASSERT_EQ(Both.size(), 2u);
  EXPECT_EQ(Both[0].Marker, 0xDA);
  EXPECT_EQ(Both[1].Offset, int64_t(J.size()) - 2);
}

}  // namespace
