// The older queue's "task.info" record: LEB128 lengths, the GUID's bytes,
// damaged files, loading a version already loaded and records rewritten
// through a task.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TaskTestTools.h"
#include "app/tasks/LegacyTask.h"
#include "app/tasks/LegacyTaskData.h"
#include "base/BasicTypes.h"
#include "base/RefObject.h"

namespace {


// Takes ints, so bytes above 0x7F can be listed without a narrowing error, and appends them one by
// one, so a 0x00 stays in the string as data.
std::string LegacyBytesOf(std::initializer_list<int> Bytes) {
  std::string S;
  for (int B : Bytes) S.push_back(char(B));
  return S;
}

// Passes the length beside the pointer, since records hold zero bytes and have no terminator. The
// result is ReadFromBuf's own: false for a damaged record, even when some items were read.
bool LegacyParse(qzTaskData::TTaskData* D, const std::string& Bytes) {
  return D->ReadFromBuf(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
}

// 16 GUID bytes starting at First.
std::string LegacyGuidBytes(int First) {
  std::string S;
  for (int I = 0; I < 16; ++I) S.push_back(char(First + I));
  return S;
}

struct TLeb128Case {
  uint32_t Value;
  std::string Bytes;
};

class LegacyLeb128 : public testing::TestWithParam<TLeb128Case> {};

// Checks both directions from one table row: the exact bytes written, then the value read from
// them. Pos must stop just past the number, because a record's next field starts there.
TEST_P(LegacyLeb128, WritesAndReadsBack) {
  const TLeb128Case& C = GetParam();
  std::string Out;
  qzTaskData::WriteLEB128(Out, C.Value);
  EXPECT_EQ(Out, C.Bytes);
  size_t Pos = 0;
  uint32_t N = 0;
  ASSERT_TRUE(qzTaskData::ReadLEB128(reinterpret_cast<const uint8_t*>(Out.data()), Out.size(), Pos, N));
  EXPECT_EQ(N, C.Value);
  EXPECT_EQ(Pos, Out.size());
}

// Each byte carries seven bits, lowest first, and its top bit says another follows. 300 is 2 * 128
// + 44, so it becomes 0x2C with the top bit set (0xAC), then 0x02. The rows sit on the borders:
// 127 is the last one-byte value, 128 the first with two, and 0xFFFFFFFF needs five bytes, the
// fifth holding the remaining four bits (0x0F).
INSTANTIATE_TEST_SUITE_P(Table, LegacyLeb128,
                         testing::Values(TLeb128Case{0, LegacyBytesOf({0x00})}, TLeb128Case{127, LegacyBytesOf({0x7F})},
                                         TLeb128Case{128, LegacyBytesOf({0x80, 0x01})},
                                         TLeb128Case{200, LegacyBytesOf({0xC8, 0x01})},
                                         TLeb128Case{300, LegacyBytesOf({0xAC, 0x02})},
                                         TLeb128Case{0xFFFFFFFFu, LegacyBytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})}));

// Three ways to fail: 0x80 promises a byte that is absent, six bytes are more than a 32-bit number
// can take, and a fifth byte of 0x7F sets bits above bit 31.
TEST(LegacyLeb128Damage, TruncatedOrOverlongNumbersFail) {
  for (const std::string& Bytes : {LegacyBytesOf({0x80}), LegacyBytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
                                   LegacyBytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0x7F})}) {
    size_t Pos = 0;
    uint32_t N = 0;
    EXPECT_FALSE(qzTaskData::ReadLEB128(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), Pos, N));
  }
}

TEST(LegacyTaskRecord, GuidIsLittleEndianThenEightBytes) {
  TGUID G;
  // The fields are chosen so that, stored lowest byte first, the sixteen bytes count 1 to 16,
  // which is what LegacyGuidBytes(1) builds. A swapped field would break the run.
  G.D1 = 0x04030201;
  G.D2 = 0x0605;
  G.D3 = 0x0807;
  for (int I = 0; I < 8; ++I) G.D4[I] = uint8_t(9 + I);
  auto D = MakeRef<qzTaskData::TTaskData>();
  D->SetGUID(G);
  D->WriteStr("k", "v");
  EXPECT_EQ(D->SaveToBytes(), LegacyGuidBytes(1) + LegacyBytesOf({1, 1, 'k', 'v'}));
  auto R = MakeRef<qzTaskData::TTaskData>();
  ASSERT_TRUE(LegacyParse(R.Get(), D->SaveToBytes()));
  EXPECT_TRUE(IsEqualGUIDs(R->GetGUID(), G));
}

TEST(LegacyTaskRecord, LongKeysAndValuesTakeTwoLengthBytes) {
  auto D = MakeRef<qzTaskData::TTaskData>();
  const std::string Key200(200, 'k'), Value300(300, 'v');
  // A fresh record's GUID is zero: a file of the same version reads nothing.
  D->SetGUID(CreateGUID());
  D->WriteStr(Key200, Value300);
  D->WriteStr("empty", "");  // never written
  const std::string Bytes = D->SaveToBytes();
  // The GUID, two bytes for each of the two lengths, then the key and the value. The item with the
  // empty value adds nothing, not even its lengths.
  ASSERT_EQ(Bytes.size(), 16u + 4u + 200u + 300u);
  EXPECT_EQ(Bytes.substr(16, 4), LegacyBytesOf({0xC8, 0x01, 0xAC, 0x02}));
  auto R = MakeRef<qzTaskData::TTaskData>();
  ASSERT_TRUE(LegacyParse(R.Get(), Bytes));
  EXPECT_EQ(R->ReadStr(Key200), Value300);
  EXPECT_EQ(R->GetCount(), 1);
}

TEST(LegacyTaskRecord, DamageStopsReadingAndKeepsWhatCameBefore) {
  // One whole item: key length 1, value length 2, then "a" and "xy". Both lengths stand before the
  // text.
  const std::string Good = LegacyBytesOf({1, 2, 'a', 'x', 'y'});
  struct {
    const char* What;
    std::string Tail;
  } Cases[] = {
      {"value length beyond the end", LegacyBytesOf({1, 9, 'b', 'z'})},
      {"key length beyond the end", LegacyBytesOf({0xAC, 0x02, 1})},
      {"truncated length", LegacyBytesOf({0x80})},
      {"huge length", LegacyBytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0})},
  };
  for (const auto& C : Cases) {
    auto D = MakeRef<qzTaskData::TTaskData>();
    EXPECT_FALSE(LegacyParse(D.Get(), LegacyGuidBytes(1) + Good + C.Tail)) << C.What;
    EXPECT_EQ(D->ReadStr("a"), "xy") << C.What;
    // The item that broke off must not be left behind half read, so its key is not found at all.
    EXPECT_EQ(D->FindItem("b"), -1) << C.What;
  }
  auto Short = MakeRef<qzTaskData::TTaskData>();
  // One byte short of a GUID, so reading fails before any item.
  EXPECT_FALSE(LegacyParse(Short.Get(), LegacyGuidBytes(1).substr(0, 15)));
}

TEST(LegacyTaskRecord, EqualGuidReadsNoItemsANewOneReplacesTheValues) {
  auto D = MakeRef<qzTaskData::TTaskData>();
  ASSERT_TRUE(LegacyParse(D.Get(), LegacyGuidBytes(1) + LegacyBytesOf({1, 1, 'a', '1', 1, 1, 'b', '2'})));
  // Same version: the differing items are not read.
  ASSERT_TRUE(LegacyParse(D.Get(), LegacyGuidBytes(1) + LegacyBytesOf({1, 1, 'a', '9'})));
  EXPECT_EQ(D->ReadStr("a"), "1");
  EXPECT_EQ(D->ReadStr("b"), "2");
  // A new version clears what it does not hold; the record compacts once
  // half its items are gone.
  ASSERT_TRUE(LegacyParse(D.Get(), LegacyGuidBytes(2) + LegacyBytesOf({1, 1, 'a', '9'})));
  EXPECT_EQ(D->ReadStr("a"), "9");
  EXPECT_EQ(D->ReadStr("b"), "");
  EXPECT_EQ(D->GetCount(), 1);
  EXPECT_EQ(D->FindItem("b"), -1);
  // Writing a key that was compacted away must add it afresh, and FindItem must return an index
  // valid after the compaction.
  D->WriteStr("b", "3");
  EXPECT_EQ(D->GetItemAt(D->FindItem("b")).Value, "3");
}

class LegacyTaskFile : public testing::Test {
protected:
  std::string Info() const { return Tmp.SysPath() + "/task/task.info"; }
  // Each call builds a separate task on the same folder, so two tasks in one test share nothing
  // but the file.
  TRef<qzTaskMonitor::TTask> NewTask() { return TRef<qzTaskMonitor::TTask>::Adopt(new qzTaskMonitor::TTask(nullptr, 0, Tmp / u"task")); }
  void SetUp() override { std::filesystem::create_directories(Tmp.SysPath() + "/task"); }
  TTempFolder Tmp;
};

TEST_F(LegacyTaskFile, ShortRecordReplacesLongOneWithoutStaleBytes) {
  auto W = NewTask();
  ASSERT_TRUE(W->Open(100));
  W->WriteStr("in", std::string(500, 'x'));
  W->WriteStr("out", "/v/out.avi");
  W->WriteInt("state", 0);
  W->Commit();
  const size_t LongSize = std::filesystem::file_size(Info());

  // The second record is much shorter than the first, so bytes of the old one would remain at the
  // end if the file were overwritten without being cut.
  ASSERT_TRUE(W->Open(100));
  W->WriteStr("in", "/v/a.mp4");
  W->WriteStr("out", "");
  W->Commit();
  EXPECT_LT(std::filesystem::file_size(Info()), LongSize);
  // The file must equal the record byte for byte; the size check above would still pass with a few
  // stale bytes.
  EXPECT_EQ(ReadText(Info()), W->Data()->SaveToBytes());

  auto R = NewTask();
  ASSERT_TRUE(R->Update(100));
  EXPECT_EQ(R->ReadStr("in"), "/v/a.mp4");
  EXPECT_EQ(R->ReadStr("out"), "");
  EXPECT_EQ(R->ReadInt("state"), 0);
}

TEST_F(LegacyTaskFile, EverySaveIsANewVersionAndAnEqualWriteSavesNothing) {
  auto W = NewTask();
  auto R = NewTask();
  ASSERT_TRUE(W->Open(100));
  W->WriteWStr("in", u"/v/Ünïcode.mp4");
  W->Commit();
  bool Changed = false;
  ASSERT_TRUE(R->UpdateEx(100, Changed));
  EXPECT_TRUE(Changed);
  EXPECT_EQ(R->ReadWStr("in"), u"/v/Ünïcode.mp4");
  // The file has not been saved since the last read, so its GUID is equal and Changed must be set
  // back to false.
  ASSERT_TRUE(R->UpdateEx(100, Changed));
  EXPECT_FALSE(Changed);

  const std::string Before = ReadText(Info());
  ASSERT_TRUE(W->Open(100));
  W->WriteWStr("in", u"/v/Ünïcode.mp4");
  EXPECT_FALSE(W->Dirty());
  W->Commit();
  EXPECT_EQ(ReadText(Info()), Before);

  ASSERT_TRUE(W->Open(100));
  W->WriteStr("state", "2");
  W->Commit();
  // The first 16 bytes are the GUID. Readers skip the items when it is equal, so a save that kept
  // it would hide the new value from them.
  EXPECT_NE(ReadText(Info()).substr(0, 16), Before.substr(0, 16));
  ASSERT_TRUE(R->UpdateEx(100, Changed));
  EXPECT_TRUE(Changed);
  EXPECT_EQ(R->ReadInt("state"), 2);
}

TEST_F(LegacyTaskFile, AWriterShutsOthersOutUntilItCommits) {
  auto W = NewTask();
  ASSERT_TRUE(W->Open(100));
  W->WriteStr("state", "1");
  auto Other = NewTask();
  EXPECT_FALSE(Other->Update(30));
  // While W holds the task open, both reading and opening fail for another task, and its own
  // record stays empty.
  EXPECT_FALSE(Other->Open(30));
  EXPECT_EQ(Other->ReadStr("state"), "");
  W->Commit();
  EXPECT_TRUE(Other->Update(30));
  EXPECT_EQ(Other->ReadStr("state"), "1");
}

TEST_F(LegacyTaskFile, MissingFolderOpensNothing) {
  auto T = TRef<qzTaskMonitor::TTask>::Adopt(new qzTaskMonitor::TTask(nullptr, 0, Tmp / u"absent"));
  EXPECT_TRUE(T->FolderMissing());
  EXPECT_TRUE(T->Finished());
  EXPECT_FALSE(T->Open(10));
  // A failed Open must not create the folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(Tmp.SysPath() + "/absent"));
}

TEST_F(LegacyTaskFile, ReadIntAnswersZeroForNonNumbers) {
  auto T = NewTask();
  ASSERT_TRUE(T->Open(100));
  // The text must be a number as a whole: "4x" gives 0, not 4, and 99999999999 does not fit an
  // int, so it gives 0 rather than a wrapped value.
  const std::pair<const char*, int> Cases[] = {{"42", 42}, {"-7", -7}, {"4x", 0}, {"", 0}, {"99999999999", 0}};
  for (const auto& [Text, Want] : Cases) {
    T->WriteStr("n", Text);
    EXPECT_EQ(T->ReadInt("n"), Want) << Text;
  }
  T->Commit();
}

}  // namespace
