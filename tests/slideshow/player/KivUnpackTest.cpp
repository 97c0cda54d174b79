// The packed-show reader over fixtures written by tools/packedshow/pack_show.py:
// both trailer forms, item names with brackets and control characters, pack
// methods, copies for other readers, items written to files, and items that
// claim more than the file holds or inflate beyond the bound.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestPaths.h"
#include "base/Exception.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "files/ZLibStreams.h"
#include "slideshow/player/KivUnpack.h"

namespace {

String PackedFixture(const char* Name) {
  return SysPathToString(std::string(TestDataDir()) + "/packedshow/" + Name);
}

std::string ReadStreamAll(TStream* S) {
  std::string R(size_t(S->GetSize()), '\0');
  S->SetPosition(0);
  if (!R.empty()) S->ReadBuffer(R.data(), int32_t(R.size()));
  return R;
}

std::string ExtractText(TKivUnpack* U, const String& Name) {
  TStream* S = U->Extract(Name);
  if (!S) return "<nil>";
  TRef<TStream> Hold = TRef<TStream>::Adopt(S);
  return ReadStreamAll(S);
}

TEST(KivUnpackItemsTest, ItemsOfAShowEndingInTheMarker) {
  const String F = PackedFixture("plain.dne");
  EXPECT_TRUE(IsKivShowFile(F));
  auto U = MakeRef<TKivUnpack>(F);
  ASSERT_TRUE(U->GetOpend());
  EXPECT_EQ(U->GetItemNames(), (std::vector<String>{u"show.kiv", u"Pics[1].jpg", u"text.txt", u"odd.bin",
                                                    u"empty.txt", u"ctl#01name.txt"}));
  struct {
    const char16_t* Name;
    std::string Bytes;
  } const Cases[] = {
      {u"show.kiv", "[Main]\nKivVersion=12\n"},
      {u"Pics[1].jpg", "\xff\xd8picture\xff\xd9"},
      {u"text.txt", [] {
         std::string S;
         for (int I = 0; I < 40; ++I) S += "deflated text ";
         return S;
       }()},
      {u"odd.bin", "method seven"},  // an unknown method hands out the stored bytes
      {u"empty.txt", ""},
      {u"ctl\x01name.txt", "control"},  // found under "#01"
      {u"missing", "<nil>"},
      {u"::KivPack", "<nil>"},  // the packing program's section is no item
  };
  for (const auto& C : Cases) EXPECT_EQ(ExtractText(U.Get(), C.Name), C.Bytes) << StringToSysPath(C.Name);
  int64_t Pos, Size;
  int32_t Method;
  ASSERT_TRUE(U->GetFileInfo(u"odd.bin", Pos, Size, Method));
  EXPECT_EQ(Method, 7);
  EXPECT_EQ(U->VersionText, u"12.0.5");
  String Version;
  EXPECT_TRUE(GetKivExeFileVersion(F, Version));
  EXPECT_EQ(Version, u"12.0.5");
  EXPECT_FALSE(GetKivExeFileVersion(PackedFixture("none.dne"), Version));
  EXPECT_EQ(StoreFileName(u"a[1]b"), u"a<1>b");
  EXPECT_EQ(RestoreFileName_(u"a<1>b"), u"a[1]b");
}

TEST(KivUnpackItemsTest, ShowAtTheEndOfALargerFile) {
  for (const char* Name : {"prefixed.dne", "length1000.dne"}) EXPECT_TRUE(IsKivShowFile(PackedFixture(Name)));
  auto F = MakeRef<TFileStream>(PackedFixture("length1000.dne"), am_Read, dm_DenyWrite, om_OpenExisting);
  ASSERT_EQ(F->GetSize(), 5000);
  int64_t E = 0, Start = 0;
  ASSERT_TRUE(IsKivShow(F.Get(), E, Start));
  EXPECT_EQ(E, 4992);
  EXPECT_EQ(Start, 3992);
  auto U = MakeRef<TKivUnpack>(PackedFixture("length1000.dne"));
  ASSERT_TRUE(U->GetOpend());
  const std::string A = ExtractText(U.Get(), u"a.txt");
  EXPECT_GE(A.size(), 100u);
  EXPECT_EQ(A, std::string(A.size(), 'A'));
  auto P = MakeRef<TKivUnpack>(PackedFixture("prefixed.dne"));
  EXPECT_EQ(ExtractText(P.Get(), u"Pics[1].jpg"), "\xff\xd8picture\xff\xd9");
  EXPECT_EQ(P->VersionText, u"");
  EXPECT_FALSE(IsKivShowFile(PackedFixture("missing.dne")));
}

TEST(KivUnpackItemsTest, ACopyReadsWithItsOwnStream) {
  auto* U = new TKivUnpack(PackedFixture("plain.dne"));
  auto C = MakeRef<TKivUnpack>(U);
  ASSERT_TRUE(C->GetOpend());
  TRefObject::Free(U);  // the copy keeps the shared directory and names
  EXPECT_EQ(C->GetItemNames().size(), 6u);
  EXPECT_EQ(ExtractText(C.Get(), u"text.txt").substr(0, 14), "deflated text ");
  EXPECT_EQ(C->VersionText, u"12.0.5");
  auto Closed = MakeRef<TKivUnpack>(PackedFixture("missing.dne"));
  auto C2 = MakeRef<TKivUnpack>(Closed.Get());
  EXPECT_FALSE(C2->GetOpend());
}

TEST(KivUnpackItemsTest, ExtractFileWritesTheItem) {
  TTempFolder T;
  auto U = MakeRef<TKivUnpack>(PackedFixture("plain.dne"));
  const String Out = T.Path() + u"/pic.jpg";
  ASSERT_TRUE(U->ExtractFile(u"Pics[1].jpg", Out));
  std::ifstream In(StringToSysPath(Out), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), "\xff\xd8picture\xff\xd9");
  EXPECT_FALSE(U->ExtractFile(u"missing", T.Path() + u"/m"));
  EXPECT_FALSE(U->ExtractFile(u"show.kiv", T.Path() + u"/no/such/folder/x"));
}

TEST(KivUnpackItemsTest, ItemsBeyondTheFileOrTheInflateBoundAreRefused) {
  TTempFolder T;
  auto U = MakeRef<TKivUnpack>(PackedFixture("bomb_claim.dne"));
  ASSERT_TRUE(U->GetOpend());
  EXPECT_THROW(TRefObject::Free(U->Extract(u"bomb.bin")), Exception);
  EXPECT_FALSE(U->ExtractFile(u"bomb.bin", T.Path() + u"/bomb"));

  // Deflate data that expands about 1000 times stays within the bound; a
  // bound below what the data holds stops inflating with an error.
  const std::string Zeros(200000, '\0');
  const TByteArray Packed =
      DeflateBuf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Zeros.data()), Zeros.size()));
  auto Src = MakeRef<TMemoryStream>();
  Src->WriteBuffer(Packed.data(), int32_t(Packed.size()));
  TStream* S = UnpackStream(Src.Get(), 0, int64_t(Packed.size()), pm_Deflate, false, KivShowKey);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetSize(), 200000);
  TRefObject::Free(S);
  Src->SetPosition(0);
  auto Out = MakeRef<TMemoryStream>();
  EXPECT_THROW(InflateStream(Src.Get(), Out.Get(), 4096), Exception);
  EXPECT_LE(Out->GetSize(), 4096);
}

}  // namespace
