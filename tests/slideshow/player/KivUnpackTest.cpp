// The packed-show reader over fixtures written by tools/packedshow/pack_show.py:
// both trailer forms, item names with brackets and control characters, pack
// methods, copies for other readers, items written to files, and items that
// claim more than the file holds or inflate beyond the bound.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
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

// Raw deflate data of Total zero bytes, made without holding them: about
// Total / 1032 bytes.
std::string DeflatedZeros(int64_t Total, const std::string& Line = std::string()) {
  auto Out = MakeRef<TMemoryStream>();
  {
    auto D = MakeRef<TDeflateStream>(Out.Get(), zcMax);
    std::string Block;
    if (Line.empty()) Block.assign(1 << 20, '\0');
    while (!Line.empty() && Block.size() < (1 << 20)) Block += Line;
    for (int64_t Done = 0; Done < Total; Done += int64_t(Block.size()))
      D->WriteBuffer(Block.data(), int32_t(std::min<int64_t>(int64_t(Block.size()), Total - Done)));
    D->Finish();
  }
  std::string R(size_t(Out->GetSize()), '\0');
  Out->SetPosition(0);
  Out->ReadBuffer(R.data(), int32_t(R.size()));
  return R;
}

// A packed show of the items' bytes and an already deflated directory.
std::string PackedShowBytes(const std::string& Items, const std::string& DeflatedDirectory) {
  std::string S = Items + DeflatedDirectory;
  const int64_t Offset = int64_t(Items.size());
  for (int I = 0; I < 8; ++I) S += char((Offset >> (8 * I)) & 0xFF);
  return S + ".dne";
}

int64_t KivUnpackStatusKb(const char* Key) {
  std::ifstream F("/proc/self/status");
  std::string Line;
  while (std::getline(F, Line))
    if (Line.rfind(Key, 0) == 0) return std::atoll(Line.c_str() + std::strlen(Key));
  return -1;
}

// Runs Body in a child process whose address space may grow by at most
// BudgetMb beyond what it holds when it starts and whose resident memory may
// not grow by more, within a minute; the child's exit code (Body's answer,
// 100 when the resident memory grew beyond the budget, -1 for a signal: an
// allocation the limit refused or the minute running out).
int RunBounded(int64_t BudgetMb, const std::function<int()>& Body) {
  const pid_t Child = fork();
  if (Child < 0) return -2;
  if (Child == 0) {
    alarm(60);
    const int64_t StartKb = KivUnpackStatusKb("VmSize:"), RssKb = KivUnpackStatusKb("VmRSS:");
    rlimit L{};
    getrlimit(RLIMIT_AS, &L);
    L.rlim_cur = rlim_t((StartKb + BudgetMb * 1024) * 1024);
    if (StartKb < 0 || RssKb < 0 || setrlimit(RLIMIT_AS, &L) != 0) _exit(101);
    const int Rc = Body();
    if (KivUnpackStatusKb("VmHWM:") - RssKb > BudgetMb * 1024) _exit(100);
    _exit(Rc);
  }
  int Status = 0;
  if (waitpid(Child, &Status, 0) != Child) return -3;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// Shows of about 146 KB that claim far more than they hold: three items on
// one deflate stream of 150 MB (each within the inflate bound), and a
// directory that inflates to 60 MB. Opening and reading them stays within
// 128 MB: items are read as they inflate, the directory is refused for its
// size.
TEST(KivUnpackItemsTest, SmallShowsThatInflateFarStayWithinMemory) {
  TTempFolder T;
  constexpr int64_t Inflated = 150000000;
  const std::string Blob = DeflatedZeros(Inflated);
  std::string Directory;
  for (int I = 0; I < 3; ++I)
    Directory += "[item" + std::to_string(I) + "]\n_ps=0\n_sz=" + std::to_string(Blob.size()) + "\n_pm=1\n";
  const TByteArray PackedDirectory =
      DeflateBuf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Directory.data()), Directory.size()));
  const std::string ItemsShow =
      PackedShowBytes(Blob, std::string(PackedDirectory.begin(), PackedDirectory.end()));
  const std::string DirectoryShow =
      PackedShowBytes("", DeflatedZeros(Inflated * 2 / 5, "[section]\nkey=value value value\n"));
  const struct {
    const char* Label;
    const std::string& Bytes;
    bool Opens;
  } Cases[] = {{"items", ItemsShow, true}, {"directory", DirectoryShow, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Label);
    EXPECT_LT(C.Bytes.size(), 160000u);
    const String Name = T / (SysPathToString(C.Label) + u".exe");
    std::ofstream(StringToSysPath(Name), std::ios::binary) << C.Bytes;
    const int Rc = RunBounded(128, [&] {
      auto U = MakeRef<TKivUnpack>(Name);
      if (U->GetOpend() != C.Opens) return 1;
      if (!C.Opens) return U->ErrorText == u"Slideshow File Damaged" ? 0 : 2;
      if (U->GetItemNames().size() != 3) return 3;
      std::vector<uint8_t> Buf(1 << 16);
      for (const String& Item : U->GetItemNames()) {
        TRef<TStream> S = TRef<TStream>::Adopt(U->Extract(Item));
        if (!S || S->GetSize() != Inflated) return 4;
        // A move back re-inflates from the start of the item.
        S->SetPosition(Inflated - 10);
        S->SetPosition(5);
        int64_t Total = 5;
        for (int32_t N; (N = S->Read(std::span<uint8_t>(Buf), 0, int32_t(Buf.size()))) > 0;) {
          if (Buf[0] != 0 || Buf[size_t(N - 1)] != 0) return 5;
          Total += N;
        }
        if (Total != Inflated) return 6;
      }
      return 0;
    });
    EXPECT_EQ(Rc, 0);
  }
}

}  // namespace
