// IPTC data sets: reading from streams and JPEGs, the named values, the tag
// order rules, writing back, and exiv2 as the writing and reading peer.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ImageTestTools.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/MemoryStream.h"
#include "graphics/formats/IPTCData.h"
#include "graphics/formats/JpegSegments.h"

namespace {

using IptcBytes = std::vector<uint8_t>;

// Small builders make IPTC data sets, Adobe resource blocks and JPEG heads byte by byte, so a test
// controls every size and marker that the reader meets. These bytes go through a memory stream
// into a fresh TIPTCData, and the getters are compared with literals or, for failing input, with
// the text that IptcRaised returns. The editing tests work on one section through raw pointers, so
// the TIPTCData must outlive them. The last tests close the loop: what is saved is loaded again,
// and the exiv2 command line tool writes a picture for this reader and lists one from this writer.
void IptcAppend(IptcBytes& A, const IptcBytes& B) { A.insert(A.end(), B.begin(), B.end()); }

// One data set with a plain 16-bit size.
IptcBytes DS(uint8_t Record, uint8_t ID, const std::string& Data) {
  // Marker, record, ID, then the size with its high byte first. Data must stay below 32768 bytes:
  // from there on the top bit of the size is set, which the reader takes as the sign of an
  // extended size.
  IptcBytes B{0x1C, Record, ID, uint8_t(Data.size() >> 8), uint8_t(Data.size())};
  B.insert(B.end(), Data.begin(), Data.end());
  return B;
}

IptcBytes IptcCat(std::initializer_list<IptcBytes> Parts) {
  IptcBytes R;
  for (const IptcBytes& P : Parts) IptcAppend(R, P);
  return R;
}

// Exceptions from LoadFromStream pass through to the caller, which IptcRaised relies on. The
// stream is released on return, so the values read later must come from the object itself.
TRef<TIPTCData> IptcLoad(const IptcBytes& B) {
  TRef<TIPTCData> D = MakeRef<TIPTCData>();
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(B));
  D->LoadFromStream(S.Get());
  return D;
}

std::string IptcU8(const String& S) { return WideStringToUTF8(S); }

std::vector<std::string> IptcU8(const TDynStringArray& A) {
  std::vector<std::string> R;
  for (const String& S : A) R.push_back(WideStringToUTF8(S));
  return R;
}

// A resource block with its even padding.
IptcBytes IptcBlock(uint16_t Type, const IptcBytes& Data) {
  // Signature, big-endian type, then an empty name padded to two bytes. Type 1028 becomes 04 04.
  IptcBytes B{'8', 'B', 'I', 'M', uint8_t(Type >> 8), uint8_t(Type), 0, 0};
  const uint32_t N = uint32_t(Data.size());
  IptcAppend(B, {uint8_t(N >> 24), uint8_t(N >> 16), uint8_t(N >> 8), uint8_t(N)});
  IptcAppend(B, Data);
  // The pad byte is not counted in the size: three data bytes give a size of 3 but take four
  // bytes, and a following block starts after the pad.
  if (N % 2) B.push_back(0);
  return B;
}

// A JPEG head: APP0, then an APP13 segment per entry of Blocks.
IptcBytes IptcJpeg(const std::vector<IptcBytes>& App13Blocks) {
  // SOI and a minimal APP0. Its length of 4 counts the two length bytes and the two letters after
  // them.
  IptcBytes J{0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F'};
  for (const IptcBytes& Blocks : App13Blocks) {
    IptcBytes Data(AdobeHeader, AdobeHeader + sizeof(AdobeHeader));
    IptcAppend(Data, Blocks);
    // A segment length includes its own two bytes but not the FF ED marker. It has 16 bits, so
    // header and blocks together must stay within 65533 bytes.
    const size_t L = Data.size() + 2;
    IptcAppend(J, {0xFF, 0xED, uint8_t(L >> 8), uint8_t(L)});
    IptcAppend(J, Data);
  }
  IptcAppend(J, {0xFF, 0xD9});
  return J;
}

TRef<TIPTCData> IptcFromJpeg(const IptcBytes& J) {
  TRef<TIPTCData> D = MakeRef<TIPTCData>();
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(J));
  D->LoadFromJpeg(S.Get());
  return D;
}

// Turns the outcome of a load into text: empty for success, the bare message for EInvalidIPTCData,
// and a prefix of "other: " for another standard exception. The specific handler comes first so
// that its messages never get the prefix.
std::string IptcRaised(const IptcBytes& B) {
  try {
    IptcLoad(B);
  } catch (const EInvalidIPTCData& E) {
    return IptcU8(E.Message());
  } catch (const std::exception& E) {
    return std::string("other: ") + E.what();
  }
  return "";
}

// ---- Reading ------------------------------------------------------------------------------

TEST(IPTCData, RepeatedTagsKeepTheirOrder) {
  // The city sits between the keywords to show that values of one ID are gathered across other
  // tags.
  TRef<TIPTCData> D = IptcLoad(IptcCat({DS(2, 25, "a"), DS(2, 90, "Paris"), DS(2, 25, "b"), DS(2, 25, "c")}));
  EXPECT_EQ(IptcU8(D->GetApplicationStrings(25)), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(IptcU8(D->GetKeywords()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(GetIPTCMultiString(D->GetApplicationStrings(25)), u"a");
  EXPECT_EQ(D->GetCity(), u"Paris");
  EXPECT_EQ(D->GetApplicationString(91), u"");
  EXPECT_TRUE(D->GetApplicationStrings(26).empty());
  // The first string alone is returned, with blanks and line ends trimmed from both sides.
  EXPECT_EQ(GetIPTCMultiString({u" \t a \r\n", u"b"}), u"a");
  EXPECT_EQ(GetIPTCMultiString({}), u"");
  // Filling the object from a stream does not count as a change.
  EXPECT_FALSE(D->GetModified());
  // The IDs run 25, 90, 25, 25, so the order is broken at the third tag.
  EXPECT_FALSE(D->GetSection(2)->GetSorted());
}

TEST(IPTCData, BylinePairs) {
  TRef<TIPTCData> D = IptcLoad(IptcCat({DS(2, 80, "Ann"), DS(2, 85, "Editor"), DS(2, 80, "Bob")}));
  // Names and titles are matched by position, not by their place in the stream. Bob is the second
  // name and there is no second title, so his right side stays empty.
  EXPECT_EQ(IptcU8(D->GetBylineValues()), (std::vector<std::string>{"Ann=Editor", "Bob="}));
  // The code (26) goes left of the equals sign even though the name (27) comes first in the
  // stream. The second name has no code, which leaves the left side empty.
  TRef<TIPTCData> L = IptcLoad(IptcCat({DS(2, 27, "Paris"), DS(2, 26, "FRA"), DS(2, 27, "Lyon")}));
  EXPECT_EQ(IptcU8(L->GetContentLocationValues()), (std::vector<std::string>{"FRA=Paris", "=Lyon"}));
}

struct IptcDateCase {
  const char* Text;
  // Days since 1899-12-30. The value 0 is both that day itself and the answer for text that is no
  // valid date.
  double Days;
};

class IPTCDates : public testing::TestWithParam<IptcDateCase> {};

TEST_P(IPTCDates, DayNumbers) {
  TRef<TIPTCData> D = IptcLoad(DS(2, 55, GetParam().Text));
  EXPECT_EQ(D->GetDateCreated(), GetParam().Days) << GetParam().Text;
}

// 1900-01-01 is two days after day 0. The year 2000 is a leap year and 1900 is not, so 29 February
// counts in the first and gives 0 in the second. Month 13, day 0, year 0, short text and letters
// also give 0.
INSTANTIATE_TEST_SUITE_P(Table, IPTCDates,
                         testing::Values(IptcDateCase{"19000101", 2}, IptcDateCase{"18991230", 0},
                                         IptcDateCase{"20000229", 36585}, IptcDateCase{"19000229", 0},
                                         IptcDateCase{"20241301", 0}, IptcDateCase{"20240100", 0},
                                         IptcDateCase{"2024", 0}, IptcDateCase{"abcd0101", 0},
                                         IptcDateCase{"00000101", 0}, IptcDateCase{"99991231", 2958465}));

TEST(IPTCData, NumericDataSetsAndTexts) {
  // Strings with zero bytes carry an explicit length, because a plain literal would end at the
  // first zero. The same bytes 00 04 go into numeric and text data sets, so the ID alone decides
  // how they are read.
  TRef<TIPTCData> D = IptcLoad(IptcCat({DS(1, 0, std::string("\x00\x04", 2)), DS(1, 20, "\x07"),
                                        DS(1, 22, std::string("\x00\x01\x00\x00", 4)), DS(1, 30, std::string("\x00\x04", 2)),
                                        DS(2, 0, std::string("\x00\x02", 2)), DS(2, 5, std::string("\x00\x04", 2)),
                                        DS(2, 120, "Caf\xC3\xA9 \xFF")}));
  EXPECT_EQ(D->GetEnvelopeString(0), u"4");
  EXPECT_EQ(D->GetEnvelopeString(20), u"7");
  // Four bytes, high byte first: 00 01 00 00 is 1 * 65536.
  EXPECT_EQ(D->GetEnvelopeString(22), u"65536");
  // A text data set keeps the two bytes as two characters instead of turning them into "4".
  EXPECT_EQ(D->GetServiceIdentifier(), String(u"\0\4", 2));
  EXPECT_EQ(D->GetApplicationString(0), u"2");
  EXPECT_EQ(D->GetObjectName(), String(u"\0\4", 2));
  // There is no 1:90 here, yet C3 A9 is decoded as UTF-8. The lone FF is not valid UTF-8 and
  // becomes the replacement character.
  EXPECT_EQ(D->GetCaptionOrAbstract(), u"Caf\u00E9 \uFFFD");
  EXPECT_EQ(BinToHexStr("\x00\xAB\x7F", 3), u"00AB7F");
}

TEST(IPTCData, Utf8MarkerAndEmptyLoads) {
  TRef<TIPTCData> D = MakeRef<TIPTCData>();
  EXPECT_TRUE(D->UTF8Encoded);
  // Cleared first, so that the true value below can only come from the marker ESC % G in 1:90.
  D->UTF8Encoded = false;
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(IptcCat({DS(1, 90, "\x1B\x25\x47"), DS(2, 5, "x")})));
  D->LoadFromStream(S.Get());
  EXPECT_TRUE(D->UTF8Encoded);
  // Tags without the marker: the flag follows AlwaysAssumeUTF8Encoding.
  S = TRef<TMemoryStream>::Adopt(StreamOf(DS(2, 5, "x")));
  D->LoadFromStream(S.Get());
  EXPECT_FALSE(D->UTF8Encoded);
  D->AlwaysAssumeUTF8Encoding = true;
  // The load before has consumed the stream, so it is rewound to read the same tag again.
  S->SetPosition(0);
  D->LoadFromStream(S.Get());
  EXPECT_TRUE(D->UTF8Encoded);
  // A load that yields nothing keeps the value it had.
  D->AlwaysAssumeUTF8Encoding = false;
  // Set against what AlwaysAssumeUTF8Encoding would give: had the empty load followed that
  // setting, the flag would end up false.
  D->UTF8Encoded = true;
  S = TRef<TMemoryStream>::Adopt(StreamOf({0x1C, 2, 5, 0}));  // fewer than 5 bytes
  D->LoadFromStream(S.Get());
  EXPECT_TRUE(D->GetEmpty());
  EXPECT_TRUE(D->UTF8Encoded);
  // A 1:90 of other bytes declares nothing.
  S = TRef<TMemoryStream>::Adopt(StreamOf(DS(1, 90, "\x1B\x25\x48")));
  D->LoadFromStream(S.Get());
  EXPECT_FALSE(D->UTF8Encoded);
}

TEST(IPTCData, DamagedStreams) {
  // Records 1 to 9 are valid. The good tag in front does not keep the load from raising.
  EXPECT_EQ(IptcRaised(IptcCat({DS(2, 5, "ok"), DS(0, 5, "x")})), "Invalid IPTC record number (0)");
  EXPECT_EQ(IptcRaised(DS(10, 5, "x")), "Invalid IPTC record number (10)");
  // A first size byte of 80 announces an extended size, and the next byte says how many size bytes
  // follow. Counts of 1, 2 and 4 are used in this test; 3 and 0 are refused.
  EXPECT_EQ(IptcRaised({0x1C, 2, 5, 0x80, 3, 0, 0, 1, 'x'}), "Invalid IPTC tag size field (3)");
  EXPECT_EQ(IptcRaised({0x1C, 2, 5, 0x80, 0, 'x', 'y'}), "Invalid IPTC tag size field (0)");
  // A four-byte extended size claiming far more than the stream holds is
  // refused before its data is allocated.
  EXPECT_EQ(IptcRaised({0x1C, 2, 5, 0x80, 4, 0xFF, 0xFF, 0xFF, 0xF0, 'x'}), "Invalid IPTC tag size (4294967280)");
  // Two size bytes, 00 09, claim nine data bytes where one is left.
  EXPECT_EQ(IptcRaised({0x1C, 2, 5, 0x80, 2, 0x00, 0x09, 'x'}), "Invalid IPTC tag size (9)");
  // A plain size past the end is a stream error, and the tag is not kept.
  EXPECT_NE(IptcRaised({0x1C, 2, 5, 0x00, 0x09, 'x', 'y'}).find("other: "), std::string::npos);
  // Extended sizes that fit are read.
  TRef<TIPTCData> D = IptcLoad({0x1C, 2, 5, 0x80, 1, 3, 'a', 'b', 'c', 0x1C, 2, 7, 0x80, 2, 0, 1, 'z'});
  // The first tag has one size byte (3), the second has two (00 01). Reading "z" proves that the
  // first tag's length was stepped over exactly.
  EXPECT_EQ(D->GetObjectName(), u"abc");
  EXPECT_EQ(D->GetEditStatus(), u"z");
  // Reading stops at a byte that is not a tag marker, or within the last five bytes.
  TRef<TIPTCData> Stop = IptcLoad(IptcCat({DS(2, 5, "one"), {0x00}, DS(2, 7, "two")}));
  EXPECT_EQ(Stop->GetObjectName(), u"one");
  EXPECT_EQ(Stop->GetEditStatus(), u"");
  EXPECT_TRUE(IptcLoad({0x1C, 2, 5, 0})->GetEmpty());
  // Five bytes are just enough for a tag without data. It is kept, unlike the four-byte stream
  // above.
  EXPECT_EQ(IptcLoad(DS(2, 5, ""))->GetSection(2)->GetTagCount(), 1);
}

TEST(IPTCData, FromJpegs) {
  const IptcBytes Iptc = IptcCat({DS(2, 90, "Paris"), DS(2, 25, "one")});
  // The first IPTC block after a block of another type; a second IPTC block ignored.
  TRef<TIPTCData> D = IptcFromJpeg(IptcJpeg({IptcCat({IptcBlock(1036, {1, 2, 3}), IptcBlock(1028, Iptc),
                                                      IptcBlock(1028, DS(2, 90, "Rome"))})}));
  EXPECT_EQ(D->GetCity(), u"Paris");
  // Also when the second one sits in a later segment.
  D = IptcFromJpeg(IptcJpeg({IptcBlock(1028, {0x1C}), IptcBlock(1028, DS(2, 90, "Oslo")), IptcBlock(1028, Iptc)}));
  // The lone 1C in the first block is too short to hold a tag, so the search goes on to Oslo and
  // stops before Paris.
  EXPECT_EQ(D->GetCity(), u"Oslo");
  // No APP13, no JPEG, damaged IPTC: empty, no exception.
  for (const IptcBytes& B : {IptcJpeg({}), IptcBytes{'n', 'o', 't', 'j', 'p', 'g'}, IptcBytes{},
                             IptcJpeg({IptcBlock(1028, DS(10, 1, "x"))})}) {
    // The object is filled before each bad input, so being empty afterwards shows that the failed
    // load cleared the old tags. The last input has record 10, which raises from LoadFromStream
    // but not from LoadFromJpeg.
    D = IptcFromJpeg(IptcJpeg({IptcBlock(1028, Iptc)}));
    ASSERT_FALSE(D->GetEmpty());
    TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(StreamOf(B));
    EXPECT_NO_THROW(D->LoadFromJpeg(S.Get()));
    EXPECT_TRUE(D->GetEmpty());
  }
}

TEST(IPTCData, NamedValues) {
  struct Case {
    const char* Urgency;
    TIPTCPriority Want;
  };
  // The scale runs from 1 (highest) to 8 (lowest), with 0 and 9 having values of their own. Text
  // that is not a single digit counts as a missing tag, which is why "11" is not read as 1.
  for (const Case& C : {Case{"8", ipLowest}, Case{"7", ipVeryLow}, Case{"5", ipNormal}, Case{"1", ipHighest},
                        Case{"9", ipUserDefined}, Case{"0", ipReserved}, Case{"x", ipTagMissing}, Case{"11", ipTagMissing}}) {
    TRef<TIPTCData> D = IptcLoad(IptcCat({DS(2, 10, C.Urgency), DS(1, 60, C.Urgency)}));
    EXPECT_EQ(D->GetUrgency(), C.Want) << C.Urgency;
    EXPECT_EQ(D->GetEnvelopePriority(), C.Want) << C.Urgency;
  }
  EXPECT_EQ(IptcLoad(DS(2, 42, "2"))->GetActionAdvised(), iaObjectReplace);
  // Compared as a number, since the value 99 is passed through as it is. Both 0 and 100 count as
  // missing.
  EXPECT_EQ(int(IptcLoad(DS(2, 42, "99"))->GetActionAdvised()), 99);
  EXPECT_EQ(IptcLoad(DS(2, 42, "100"))->GetActionAdvised(), iaTagMissing);
  EXPECT_EQ(IptcLoad(DS(2, 42, "0"))->GetActionAdvised(), iaTagMissing);
  EXPECT_EQ(IptcLoad(DS(2, 42, "x"))->GetActionAdvised(), iaTagMissing);
  // The letter is accepted in either case, but a second character makes the value invalid.
  EXPECT_EQ(IptcLoad(DS(2, 131, "p"))->GetImageOrientation(), ioPortrait);
  EXPECT_EQ(IptcLoad(DS(2, 131, "L"))->GetImageOrientation(), ioLandscape);
  EXPECT_EQ(IptcLoad(DS(2, 131, "SS"))->GetImageOrientation(), ioTagMissing);
  EXPECT_EQ(IptcLoad(DS(2, 5, "x"))->GetImageOrientation(), ioTagMissing);
  // 2020-01-01 is day 43831; 31 days of January, 29 of February and 14 more give 43905.
  EXPECT_EQ(IptcLoad(DS(1, 70, "20200315"))->GetDateSent(), 43905);
}

// ---- Editing ------------------------------------------------------------------------------

std::vector<int> IptcIDs(const TIPTCSection* S) {
  std::vector<int> R;
  for (const TRef<TIPTCTag>& T : *S) R.push_back(T->GetID());
  return R;
}

TEST(IPTCData, TagOrderRules) {
  TRef<TIPTCData> D = MakeRef<TIPTCData>();
  TIPTCSection* S = D->GetSection(2);
  // Numbers outside 1 to 9 give null, not an exception.
  EXPECT_EQ(D->GetSection(0), nullptr);
  EXPECT_EQ(D->GetSection(10), nullptr);
  TIPTCTag* Old5 = S->Add(5);
  S->Add(3);
  TIPTCTag* New5 = S->Add(5);  // after the last smaller ID: before the older 5
  S->Add(0);                   // 0 goes to the end
  EXPECT_EQ(IptcIDs(S), (std::vector<int>{3, 5, 5, 0}));
  EXPECT_EQ(New5->GetIndex(), 1);
  EXPECT_EQ(Old5->GetIndex(), 2);
  EXPECT_TRUE(S->GetModified());
  EXPECT_FALSE(S->GetSorted());
  S->Sort();
  EXPECT_EQ(IptcIDs(S), (std::vector<int>{0, 3, 5, 5}));
  EXPECT_TRUE(S->GetSorted());
  EXPECT_EQ(New5->GetIndex(), 2);  // stable among equal IDs

  // Sorted lookups stop at a greater ID.
  TIPTCTag* T = nullptr;
  // A failed Find also sets its output to null, so a pointer from an earlier call does not linger.
  EXPECT_TRUE(S->Find(5, T));
  EXPECT_EQ(T, New5);
  EXPECT_FALSE(S->Find(4, T));
  EXPECT_EQ(T, nullptr);

  // Insert keeps the flag only while the order holds.
  S->Insert(1, 2);
  EXPECT_TRUE(S->GetSorted());
  S->Insert(0, 9);
  EXPECT_FALSE(S->GetSorted());
  S->Sort();
  S->Append(1);  // smaller than the last tag
  EXPECT_FALSE(S->GetSorted());
  // With the flag still set, the search would stop at 2 and miss the 1 at the end. Clearing the
  // flag in Append is what makes this lookup scan on.
  EXPECT_TRUE(S->Find(1, T));
  S->Sort();
  EXPECT_EQ(IptcIDs(S), (std::vector<int>{0, 1, 2, 3, 5, 5, 9}));

  // Remove returns the index of the last deletion (the lowest one).
  TRef<TIPTCTag> Held = TRef<TIPTCTag>::Share(Old5);  // outlives its removal
  TIPTCTagIDs IDs;
  IDs.set(5);
  IDs.set(1);
  // Both tags with ID 5 go, at indexes 5 and 4, then ID 1 at index 1, which is the result. The
  // held tag stays alive but is detached from the section.
  EXPECT_EQ(S->Remove(IDs), 1);
  EXPECT_EQ(Held->GetSection(), nullptr);
  EXPECT_EQ(Held->GetIndex(), -1);
  EXPECT_EQ(IptcIDs(S), (std::vector<int>{0, 2, 3, 9}));
  EXPECT_EQ(S->Remove(77), -1);
  S->Move(0, 3);
  EXPECT_EQ(IptcIDs(S), (std::vector<int>{2, 3, 9, 0}));
  EXPECT_FALSE(S->GetSorted());
  S->Delete(3);
  S->Delete(0);
  S->Delete(0);
  EXPECT_TRUE(S->GetSorted());  // fewer than two tags
  EXPECT_EQ(IptcIDs(S), (std::vector<int>{9}));

  // AddOrUpdate and the change reports.
  S->AddOrUpdate(9, 3, "abc");
  S->AddOrUpdate(4, 2, "xy");
  EXPECT_EQ(IptcIDs(S), (std::vector<int>{4, 9}));
  EXPECT_EQ(S->GetStringValue(9), u"abc");
  // The second argument is a minimum size: the data has three bytes, so 3 passes and 4 fails.
  EXPECT_TRUE(S->TagExists(9, 3));
  EXPECT_FALSE(S->TagExists(9, 4));
  S->SetModified(false);
  // Changing an ID leaves the tag where it is. The section now reads 12, 9, so the tag has to
  // report back for both flags to change.
  S->GetTag(0)->SetID(12);
  EXPECT_TRUE(S->GetModified());
  EXPECT_FALSE(S->GetSorted());
  S->Clear();
  EXPECT_TRUE(D->GetEmpty());
}

// ---- Writing ---------------------------------------------------------------------------------

TEST(IPTCData, WrittenDataSetsReadBack) {
  TRef<TIPTCData> D = MakeRef<TIPTCData>();
  D->GetSection(1)->AddOrUpdate(90, 3, "\x1B\x25\x47");
  D->GetSection(2)->Add(25)->UpdateData(3, "one");
  // Append keeps "two" behind "one". Add would put it in front, as a new tag goes before older
  // ones with its ID.
  D->GetSection(2)->Append(25)->UpdateData(3, "two");
  // Above 32767 bytes, so the plain size form cannot hold it and the writer has to use an extended
  // size.
  const std::string Big(40000, 'q');
  D->GetSection(2)->AddOrUpdate(120, int32_t(Big.size()), Big.data());
  // An empty tag must be written and read back as well, not dropped.
  D->GetSection(2)->AddOrUpdate(5, 0, nullptr);
  D->GetSection(9)->AddOrUpdate(1, 1, "z");
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  D->SaveToStream(S.Get());
  S->SetPosition(0);
  TRef<TIPTCData> R = MakeRef<TIPTCData>();
  R->LoadFromStream(S.Get());
  for (TIPTCSectionID Sec = 1; Sec <= 9; ++Sec) {
    // Asserted, because the loop below indexes both sections with one count.
    ASSERT_EQ(R->GetSection(Sec)->GetTagCount(), D->GetSection(Sec)->GetTagCount()) << int(Sec);
    for (int32_t I = 0; I < D->GetSection(Sec)->GetTagCount(); ++I) {
      EXPECT_EQ(R->GetSection(Sec)->GetTag(I)->GetID(), D->GetSection(Sec)->GetTag(I)->GetID());
      EXPECT_EQ(R->GetSection(Sec)->GetTag(I)->GetData(), D->GetSection(Sec)->GetTag(I)->GetData());
    }
  }
  EXPECT_EQ(R->GetCaptionOrAbstract().size(), Big.size());

  // As an APP13 segment inside a JPEG.
  TRef<TUserJPEGSegment> Seg = D->CreateIPTCSegment();
  TRef<TMemoryStream> J = MakeRef<TMemoryStream>();
  WriteJpegFileHeaderToStream(J.Get());
  WriteJpegSegmentToStream(J.Get(), Seg.Get());
  J->WriteBuffer("\xFF\xD9", 2);
  J->SetPosition(0);
  TRef<TIPTCData> FromJpeg = MakeRef<TIPTCData>();
  FromJpeg->LoadFromJpeg(J.Get());
  EXPECT_EQ(IptcU8(FromJpeg->GetKeywords()), (std::vector<std::string>{"one", "two"}));
  // 40000 bytes still fit into one segment, whose limit is just under 64 KB.
  EXPECT_EQ(FromJpeg->GetCaptionOrAbstract().size(), Big.size());
}

// ---- exiv2 as the peer -------------------------------------------------------------------------

std::string IptcShellOutput(const std::string& Cmd) {
  // The exit status is not looked at, and error output is dropped. A missing tool therefore shows
  // up as empty output, which callers must check for.
  std::string Out;
  if (FILE* P = popen((Cmd + " 2>/dev/null").c_str(), "r")) {
    char Buf[4096];
    for (size_t N; (N = fread(Buf, 1, sizeof(Buf), P)) > 0;) Out.append(Buf, N);
    pclose(P);
  }
  return Out;
}

// exiv2 -pi rows as (key, value) in file order.
std::vector<std::pair<std::string, std::string>> IptcPeerRows(const std::string& File) {
  std::vector<std::pair<std::string, std::string>> R;
  std::istringstream In(IptcShellOutput("exiv2 -pi '" + File + "'"));
  std::string Line;
  while (std::getline(In, Line)) {
    std::istringstream L(Line);
    std::string Key, Type, Count;
    L >> Key >> Type >> Count;
    std::string Value;
    // The rest of the line is taken whole, because a value such as "Ann Example" contains blanks.
    // The column padding in front of it is cut off below.
    std::getline(L, Value);
    const size_t First = Value.find_first_not_of(' ');
    R.emplace_back(Key, First == std::string::npos ? "" : Value.substr(First));
  }
  return R;
}

TEST(IPTCData, ValuesWrittenByExiv2ReadEqualToItsListing) {
  TTempFolder T;
  const std::string Jpg = T.SysPath() + "/peer.jpg";
  ASSERT_TRUE(RunShell("convert -size 24x16 gradient:green-yellow ppm:- | cjpeg -outfile '" + Jpg + "'"));
  ASSERT_TRUE(RunShell("exiv2 -M'set Iptc.Application2.Keywords sunrise' -M'add Iptc.Application2.Keywords lake'"
                       " -M'add Iptc.Application2.Keywords Zürich' -M'set Iptc.Application2.City Geneva'"
                       " -M'set Iptc.Application2.Byline Ann Example' -M'set Iptc.Application2.BylineTitle Photographer'"
                       " -M'set Iptc.Application2.Headline Morning light' -M'set Iptc.Application2.CountryName Switzerland'"
                       " -M'set Iptc.Application2.Caption A calm lake' -M'set Iptc.Application2.DateCreated 2021-05-06'"
                       " -M'set Iptc.Application2.Urgency 3' -M'set Iptc.Envelope.CharacterSet \x1b%G' '" + Jpg + "'"));
  const auto Rows = IptcPeerRows(Jpg);
  // Without this check, a failing exiv2 would leave the comparisons below with empty strings from
  // the map.
  ASSERT_FALSE(Rows.empty());
  TRef<TIPTCData> D = MakeRef<TIPTCData>();
  D->LoadFromJpeg(SysPathToString(Jpg));
  std::vector<std::string> Keywords;
  std::map<std::string, std::string> Peer;  // the first value of each key
  for (const auto& [Key, Value] : Rows) {
    if (Key == "Iptc.Application2.Keywords") Keywords.push_back(Value);
    // emplace does not overwrite, so a repeated key keeps its first value, here "sunrise" for the
    // keywords.
    Peer.emplace(Key, Value);
  }
  EXPECT_EQ(IptcU8(D->GetCity()), Peer["Iptc.Application2.City"]);
  EXPECT_EQ(IptcU8(D->GetHeadline()), Peer["Iptc.Application2.Headline"]);
  EXPECT_EQ(IptcU8(D->GetCountryName()), Peer["Iptc.Application2.CountryName"]);
  EXPECT_EQ(IptcU8(D->GetCaptionOrAbstract()), Peer["Iptc.Application2.Caption"]);
  EXPECT_EQ(IptcU8(D->GetBylines().at(0)), Peer["Iptc.Application2.Byline"]);
  EXPECT_EQ(Peer["Iptc.Application2.DateCreated"], "2021-05-06");
  // 2021-01-01 is day 44197; 120 days to 1 May and 5 more give 44322.
  EXPECT_EQ(D->GetDateCreated(), 44322);
  EXPECT_EQ(IptcU8(D->GetKeywords()), Keywords);
  EXPECT_EQ(Keywords.size(), 3u);
  EXPECT_EQ(IptcU8(D->GetBylineValues()), (std::vector<std::string>{"Ann Example=Photographer"}));
  EXPECT_EQ(D->GetUrgency(), ipHigh);
  EXPECT_TRUE(D->UTF8Encoded);

  // The other way: a segment this side writes, listed by exiv2.
  TRef<TIPTCData> Mine = MakeRef<TIPTCData>();
  Mine->GetSection(2)->AddOrUpdate(90, 4, "Bern");
  // Inserting at 0 and then 1 places both keywords before the city, so the expected listing is x,
  // y, Bern.
  Mine->GetSection(2)->Insert(0, 25)->UpdateData(1, "x");
  Mine->GetSection(2)->Insert(1, 25)->UpdateData(1, "y");
  const std::vector<uint8_t> Plain = ReadAll(Jpg);
  TRef<TMemoryStream> Out = MakeRef<TMemoryStream>();
  WriteJpegFileHeaderToStream(Out.Get());
  TRef<TUserJPEGSegment> Seg = Mine->CreateIPTCSegment();
  WriteJpegSegmentToStream(Out.Get(), Seg.Get());
  // The rest of the picture without its own APP13.
  TRef<TMemoryStream> In = TRef<TMemoryStream>::Adopt(StreamOf(Plain));
  TRef<TJPEGHeaderParser> Walk = JpegHeader(In.Get(), JpegMarkers({0xED}));
  ASSERT_TRUE(Walk->MoveNext());
  // Skip is where the old APP13 segment starts and Resume is the first byte after it. The splice
  // assumes one such segment: a second one would be copied along.
  const int64_t Skip = Walk->GetCurrent()->GetOffset();
  const int64_t Resume = Skip + Walk->GetCurrent()->GetTotalSize();
  // The first two bytes are the SOI, which the new file already has. With the segment at offset
  // 20, bytes 2 to 19 are copied, 18 in all.
  Out->WriteBuffer(Plain.data() + 2, int32_t(Skip - 2));
  Out->WriteBuffer(Plain.data() + Resume, int32_t(Plain.size() - size_t(Resume)));
  const std::string Written = T.SysPath() + "/written.jpg";
  const TByteArray W = Out->ToBytes();
  // The temporary stream is closed at the end of this statement, so the bytes are on file before
  // exiv2 opens it.
  std::ofstream(Written, std::ios::binary).write(reinterpret_cast<const char*>(W.data()), std::streamsize(W.size()));
  const auto Back = IptcPeerRows(Written);
  EXPECT_EQ(Back, (std::vector<std::pair<std::string, std::string>>{
                      {"Iptc.Application2.Keywords", "x"}, {"Iptc.Application2.Keywords", "y"}, {"Iptc.Application2.City", "Bern"}}));
}

}  // namespace
