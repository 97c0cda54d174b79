#include <gtest/gtest.h>

#include <stdexcept>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "IniTestUtil.h"
#include "TempFolder.h"
#include "files/TempFolders.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "ini/IniUndo.h"

namespace {

// Counts what the undo writes into its store; optionally fails once the
// store would pass a size.
class TCountingStore : public TMemoryStream {
public:
  int64_t Written = 0;
  int64_t FailAbove = -1;
  using TStream::Write;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    if (FailAbove >= 0 && GetPosition() + Count > FailAbove) throw EStreamWriteError(u"disk full");
    Written += Count;
    return TMemoryStream::Write(Buffer, Offset, Count);
  }
};

std::string StoreBytes(TStream* S) {
  const int64_t Keep = S->GetPosition();
  std::string Bytes(size_t(S->GetSize()), '\0');
  S->SetPosition(0);
  S->ReadBuffer(Bytes.data(), int32_t(Bytes.size()));
  S->SetPosition(Keep);
  return Bytes;
}

// The records of a store, walked from its end by their lengths.
int32_t RecordCount(TStream* S) {
  int32_t N = 0;
  for (int64_t Pos = S->GetSize(); Pos > 0; ++N) {
    S->SetPosition(Pos - 4);
    Pos -= S->ReadDWord();
  }
  return N;
}

struct TUndoFixture {
  TRef<TIniFile> Ini;
  TCountingStore* Store = new TCountingStore;
  TRef<TIniUndo> Undo;
  TIniSectionList NoChanges;

  explicit TUndoFixture(const std::string& Text) : Ini(LoadIni(Text)) {
    Undo = TRef<TIniUndo>::Adopt(new TIniUndo(Store, true));
    Undo->Ini = Ini.Get();
  }
  void Point() { Undo->CreateUndoPoint(NoChanges); }
  void PointChanging(const char16_t* Section) {
    TIniSectionList Changes;
    Changes.Add(Ini->FindSection(Section));
    Undo->CreateUndoPoint(Changes);
  }
  std::string Text() { return SaveIni(Ini.Get(), false); }
};

const std::string ThreeSlides =
    "[Main]\r\nname=show\r\n\r\n[Slide1]\r\nd=1000\r\n\r\n[Slide2]\r\nd=2000\r\n\r\n[Slide3]\r\nd=3000\r\n\r\n";

}  // namespace

TEST(IniUndo, AFileWithoutSectionsAndTheFirstPoint) {
  TUndoFixture F("");
  F.Point();
  EXPECT_EQ(F.Undo->GetPointCount(), 1);
  EXPECT_FALSE(F.Undo->CanUndo(false));
  EXPECT_FALSE(F.Undo->CanUndo(true));
  EXPECT_EQ(F.Store->GetSize(), 0);  // the current point lives in memory only

  F.Ini->GetSection(u"New")->SetString(u"k", u"v");
  F.Point();
  ASSERT_TRUE(F.Undo->Undo(false, F.NoChanges));
  EXPECT_EQ(TObjectList::GetCount(F.Ini->Sections), 0);  // loading the empty point deletes every section
  // The empty point's record: index 0, no name list, no sections, then the lengths.
  const std::string Bytes = StoreBytes(F.Store);
  ASSERT_GE(Bytes.size(), 11u);
  EXPECT_EQ(Bytes.substr(0, 11), std::string("\x00\x00\x00\x0B\x00\x00\x00\x0B\x00\x00\x00", 11));

  ASSERT_TRUE(F.Undo->Undo(true, F.NoChanges));
  EXPECT_EQ(F.Ini->ReadString(u"New", u"k", u""), u"v");
}

TEST(IniUndo, UndoAndRedoWriteEachPointOnce) {
  TUndoFixture F(ThreeSlides);
  F.Point();
  const std::string A = F.Text();
  F.Ini->WriteString(u"Slide2", u"d", u"2500");
  F.PointChanging(u"Slide2");
  const std::string B = F.Text();
  EXPECT_EQ(RecordCount(F.Store), 1);  // A, written when B was made

  ASSERT_TRUE(F.Undo->Undo(false, F.NoChanges));
  EXPECT_EQ(F.Text(), A);
  EXPECT_EQ(RecordCount(F.Store), 2);  // B, written by the undo
  const int64_t WrittenBeforeRedo = F.Store->Written;
  ASSERT_TRUE(F.Undo->Undo(true, F.NoChanges));
  EXPECT_EQ(F.Text(), B);
  EXPECT_EQ(F.Store->Written, WrittenBeforeRedo);  // redo writes no byte
  EXPECT_EQ(RecordCount(F.Store), 2);

  // B's record holds one blob (the changed slide) beside A's four.
  EXPECT_EQ(F.Undo->GetCurrentPoint(), 1);
  EXPECT_NE(A.find("undoid="), std::string::npos);
}

TEST(IniUndo, ANewPointAfterUndoingTwiceDropsTheLaterPoints) {
  TUndoFixture F(ThreeSlides);
  F.Point();
  std::vector<std::string> Texts{F.Text()};
  for (int I = 1; I <= 3; ++I) {
    F.Ini->WriteInteger(u"Slide1", u"d", 1000 + I);
    F.PointChanging(u"Slide1");
    Texts.push_back(F.Text());
  }
  ASSERT_EQ(F.Undo->GetPointCount(), 4);
  ASSERT_TRUE(F.Undo->Undo(false, F.NoChanges));
  ASSERT_TRUE(F.Undo->Undo(false, F.NoChanges));
  EXPECT_EQ(F.Text(), Texts[1]);
  EXPECT_TRUE(F.Undo->CanUndo(true));

  F.Ini->WriteString(u"Main", u"name", u"edited");
  F.PointChanging(u"Main");
  EXPECT_EQ(F.Undo->GetPointCount(), 3);
  EXPECT_EQ(F.Undo->GetCurrentPoint(), 2);
  EXPECT_FALSE(F.Undo->CanUndo(true));
  EXPECT_EQ(RecordCount(F.Store), 2);  // points 0 and 1; the redo region was cut
  const std::string C = F.Text();

  ASSERT_TRUE(F.Undo->LoadUndoPoint(0, F.NoChanges));
  EXPECT_EQ(F.Text(), Texts[0]);
  ASSERT_TRUE(F.Undo->LoadUndoPoint(2, F.NoChanges));
  EXPECT_EQ(F.Text(), C);
  EXPECT_FALSE(F.Undo->LoadUndoPoint(3, F.NoChanges));
}

TEST(IniUndo, RenamedSectionsKeepTheirBlob) {
  TUndoFixture F(ThreeSlides);
  F.Point();
  const std::string A = F.Text();
  TIniSection* S3 = F.Ini->FindSection(u"Slide3");
  const TByteString Id = GetUndoID(S3);
  S3->SetName(u"Slide4");
  F.Point();
  EXPECT_EQ(GetUndoID(F.Ini->FindSection(u"Slide4")), Id);
  ASSERT_TRUE(F.Undo->Undo(false, F.NoChanges));  // writes the renamed point
  const std::string Bytes = StoreBytes(F.Store);
  // "d=3000" is stored once: the rename wrote names, not a blob.
  EXPECT_EQ(Bytes.find("d=3000"), Bytes.rfind("d=3000"));
  EXPECT_EQ(F.Text(), A);
  EXPECT_EQ(F.Ini->FindSection(u"Slide4"), nullptr);
}

TEST(IniUndo, ASectionCarryingTheWantedNameIsMovedAside) {
  TUndoFixture F(ThreeSlides);
  F.Point();
  const std::string A = F.Text();
  // Slide1 and Slide2 swap names, then a stranger takes the name "Slide3".
  TIniSection* S1 = F.Ini->FindSection(u"Slide1");
  TIniSection* S2 = F.Ini->FindSection(u"Slide2");
  S1->SetName(u"Tmp");
  S2->SetName(u"Slide1");
  S1->SetName(u"Slide2");
  F.Ini->FindSection(u"Slide3")->SetName(u"Old3");
  F.Ini->GetSection(u"Slide3")->SetString(u"d", u"9");
  F.Point();
  ASSERT_TRUE(F.Undo->Undo(false, F.NoChanges));
  EXPECT_EQ(F.Text(), A);
  EXPECT_EQ(TObjectList::GetCount(F.Ini->Sections), 4);
  ASSERT_TRUE(F.Undo->Undo(true, F.NoChanges));
  EXPECT_EQ(F.Ini->ReadString(u"Slide3", u"d", u""), u"9");
  EXPECT_EQ(F.Ini->ReadString(u"Old3", u"d", u""), u"3000");
}

TEST(IniUndo, ListedSectionsComeBackFromTheirCopies) {
  TUndoFixture F(ThreeSlides);
  F.Point();
  const std::string A = F.Text();
  TIniSection* Live = F.Ini->FindSection(u"Slide2");
  TRefObject::AddRef(Live);  // kept to tell it from the restored one
  // Changed after the point without a new point: undoing to the current
  // point with the section listed brings its stored copy back.
  Live->SetString(u"d", u"7777");
  TIniSectionList Changes;
  Changes.Add(Live);
  ASSERT_TRUE(F.Undo->LoadUndoPoint(0, Changes));
  EXPECT_EQ(F.Text(), A);
  EXPECT_NE(F.Ini->FindSection(u"Slide2"), Live);  // a new section holding the copy
  EXPECT_EQ(Live->Owner, nullptr);                  // the live one left the file
  Live->Free();
}

TEST(IniUndo, NameListBytes) {
  struct Case {
    std::vector<std::string> Names;
    std::string Bytes;  // the name list as stored
  };
  const Case Cases[] = {
      {{"Slide9", "Slide10", "Slide11"}, std::string("\x03\x06Slide9\x00\x02", 10)},
      {{"Slide01", "Slide02"}, std::string("\x02\x07Slide01\x07Slide02", 17)},
      {{"", "A"}, std::string("\x02\x00\x00\x01" "A", 5)},
      {{"Slide1", "", "Slide2"}, std::string("\x03\x06Slide1\x00\x00\x06Slide2", 17)},
      {{"x99", "x100", "y"}, std::string("\x03\x03x99\x00\x01\x01y", 9)},
  };
  for (const Case& C : Cases) {
    std::string Text;
    for (const std::string& N : C.Names) Text += "[" + N + "]\r\nk=1\r\n";
    auto Ini = LoadIni(Text);
    TSectionNameList Names;
    Names.AssignSectionList(Ini.Get());
    auto S = MakeRef<TMemoryStream>();
    S->WriteByte(0xAA);  // position 0 means "no list"
    Names.SaveTo(S.Get());
    EXPECT_EQ(Names.StoredPos, 1);
    EXPECT_EQ(StoreBytes(S.Get()).substr(1), C.Bytes);

    std::vector<TSectionNameList::TEntry> Back;
    ASSERT_TRUE(TSectionNameList::Decode(S.Get(), 1, S->GetSize(), int32_t(C.Names.size()), Back));
    ASSERT_EQ(Back.size(), C.Names.size());
    for (size_t I = 0; I < Back.size(); ++I) EXPECT_EQ(Str(Back[I].Name), C.Names[I]);
    EXPECT_FALSE(TSectionNameList::Decode(S.Get(), 1, S->GetSize(), int32_t(C.Names.size()) + 1, Back));
  }
}

TEST(IniUndo, DamagedStoresFailWithoutChangingTheUndo) {
  TUndoFixture F(ThreeSlides);
  F.Point();
  F.Ini->WriteString(u"Slide1", u"d", u"1");
  F.PointChanging(u"Slide1");
  F.Ini->WriteString(u"Slide1", u"d", u"2");
  F.PointChanging(u"Slide1");
  ASSERT_TRUE(F.Undo->Undo(false, F.NoChanges));
  const std::string Now = F.Text();

  // A store cut short (a full disk): point 0's blobs are gone.
  F.Store->SetSize(F.Store->GetSize() / 4);
  EXPECT_FALSE(F.Undo->LoadUndoPoint(0, F.NoChanges));
  EXPECT_EQ(F.Undo->GetCurrentPoint(), 1);
  EXPECT_EQ(F.Text(), Now);
  EXPECT_TRUE(F.Undo->CanUndo(false));

  // A store of nonsense does not resume.
  auto JunkStore = StreamOf(std::string("\xFF\xFF\xFF\x7F\x0B\x00\x00\x00\x0B\x00\x00\x00", 12));
  auto Junk = MakeRef<TIniUndo>(JunkStore.Get(), false);
  auto Ini = LoadIni(ThreeSlides);
  Junk->Ini = Ini.Get();
  EXPECT_FALSE(Junk->ResumeFromStore());
  EXPECT_EQ(Junk->GetPointCount(), 0);
}

TEST(IniUndo, AFailedWriteLeavesTheHistoryTruthful) {
  TUndoFixture F(ThreeSlides);
  F.Point();
  F.Ini->WriteString(u"Slide1", u"d", u"1");
  F.PointChanging(u"Slide1");
  const std::string B = F.Text();
  F.Store->FailAbove = F.Store->GetSize() + 10;
  EXPECT_THROW(F.Undo->LoadUndoPoint(0, F.NoChanges), EStreamWriteError);
  EXPECT_EQ(F.Undo->GetCurrentPoint(), 1);
  EXPECT_EQ(F.Undo->GetPointCount(), 2);
  EXPECT_TRUE(F.Undo->CanUndo(false));
  EXPECT_FALSE(F.Undo->CanUndo(true));
  EXPECT_EQ(F.Text(), B);

  // With room again the same undo works and writes the point in full.
  F.Store->FailAbove = -1;
  ASSERT_TRUE(F.Undo->LoadUndoPoint(0, F.NoChanges));
  EXPECT_EQ(F.Ini->ReadString(u"Slide1", u"d", u""), u"1000");
  ASSERT_TRUE(F.Undo->LoadUndoPoint(1, F.NoChanges));
  EXPECT_EQ(F.Text(), B);
}

TEST(IniUndo, ResumingAStoreLoadsItsLastPoint) {
  TUndoFixture F(ThreeSlides);
  F.Point();
  F.Ini->WriteString(u"Slide2", u"d", u"5");
  F.PointChanging(u"Slide2");
  ASSERT_TRUE(F.Undo->Undo(false, F.NoChanges));
  ASSERT_TRUE(F.Undo->Undo(true, F.NoChanges));
  const std::string B = F.Text();

  auto Copy = StreamOf(StoreBytes(F.Store));
  auto Ini = LoadIni("[Other]\r\nx=1\r\n");
  auto Undo = MakeRef<TIniUndo>(Copy.Get(), false);
  Undo->Ini = Ini.Get();
  ASSERT_TRUE(Undo->ResumeFromStore());
  EXPECT_EQ(SaveIni(Ini.Get(), false), B);
  ASSERT_TRUE(Undo->Undo(false, F.NoChanges));
  EXPECT_EQ(Ini->ReadString(u"Slide2", u"d", u""), u"2000");
  // New ids do not meet the stored ones.
  Ini->GetSection(u"Extra")->SetString(u"k", u"v");
  Undo->CreateUndoPoint(F.NoChanges);
  const TByteString NewId = GetUndoID(Ini->FindSection(u"Extra"));
  for (int32_t K = 0; K + 1 < TObjectList::GetCount(Ini->Sections); ++K)
    EXPECT_NE(GetUndoID(Ini->Sections->GetItem(K)), NewId);
}

TEST(IniUndo, ReorderKeepsTheSectionObjects) {
  auto Ini = LoadIni(ThreeSlides + "[Slide4]\r\nd=4000\r\n\r\n[End]\r\nx=1\r\n");
  TIniSection* S[5];
  for (int I = 1; I <= 4; ++I) {
    S[I] = Ini->FindSectionNum(u"Slide", I);
    SetUndoID(S[I], Int64ToByteString(I * 10));
  }
  // New order: 3, 1, 2; slide 4 goes.
  TIniSectionList List;
  List.Add(S[3]);
  List.Add(S[1]);
  List.Add(S[2]);
  TRefObject::AddRef(S[1]);  // kept to check the object survives
  ReorderIniPart(Ini.Get(), u"Slide", 1, 4, List);
  EXPECT_EQ(Ini->FindSection(u"Slide1"), S[3]);
  EXPECT_EQ(Ini->FindSection(u"Slide2"), S[1]);
  EXPECT_EQ(Ini->FindSection(u"Slide3"), S[2]);
  EXPECT_EQ(Ini->FindSection(u"Slide4"), nullptr);
  EXPECT_EQ(Ini->ReadString(u"Slide1", u"d", u""), u"3000");
  EXPECT_EQ(GetUndoID(Ini->FindSection(u"Slide2")), Int64ToByteString(10));
  std::vector<std::string> Order;
  for (int32_t K = 0; K < TObjectList::GetCount(Ini->Sections); ++K) Order.push_back(Str(Ini->Sections->GetItem(K)->ID));
  EXPECT_EQ(Order, (std::vector<std::string>{"Main", "Slide1", "Slide2", "Slide3", "End"}));
  S[1]->Free();

  // An entry without an id makes a new, empty section.
  TIniSectionList WithNew;
  WithNew.Add(Ini->FindSection(u"Slide1"));
  WithNew.Add(nullptr);
  ReorderIniPart(Ini.Get(), u"Slide", 1, 3, WithNew);
  EXPECT_EQ(Ini->ReadString(u"Slide1", u"d", u""), u"3000");
  ASSERT_NE(Ini->FindSection(u"Slide2"), nullptr);
  EXPECT_EQ(Ini->ReadString(u"Slide2", u"d", u"none"), u"none");
  EXPECT_EQ(Ini->FindSection(u"Slide3"), nullptr);
}

TEST(IniUndo, AFileStoreGoesWithItsUndo) {
  EnsureFileStreams();
  TTempFolder Scratch;
  ReleaseAllTempDirs();
  SetTempRootBase(Scratch.Path());
  TIniUndo* Undo = AllocIniUndo(false);
  const String Name = Undo->StoreFileName;
  ASSERT_FALSE(Name.empty());
  EXPECT_TRUE(FileExists(Name));
  auto Ini = LoadIni(ThreeSlides);
  Undo->Ini = Ini.Get();
  Undo->Reset();
  Ini->WriteString(u"Main", u"name", u"x");
  TIniSectionList Changes;
  Undo->CreateUndoPoint(Changes);
  ASSERT_TRUE(Undo->Undo(false, Changes));
  EXPECT_GT(Undo->GetStore()->GetSize(), 0);
  Undo->Free();
  EXPECT_FALSE(FileExists(Name));
  ReleaseAllTempDirs();
  SetTempRootBase(String());
}

// Stores made on several threads at once, the process's store folder gone
// (released since a store was made): each gets a file of its own, all in one
// new folder.
TEST(IniUndo, FileStoresMadeOnManyThreadsShareOneFolder) {
  EnsureFileStreams();
  TTempFolder Scratch;
  SetTempRootBase(Scratch.Path());
  AllocIniUndo(false)->Free();
  ReleaseAllTempDirs();
  SetTempRootBase(Scratch.Path());
  constexpr int Threads = 6, Each = 30;
  std::vector<std::vector<TIniUndo*>> Made(Threads);
  std::vector<std::thread> Pool;
  for (int T = 0; T < Threads; ++T)
    Pool.emplace_back([&Made, T] {
      for (int I = 0; I < Each; ++I) Made[size_t(T)].push_back(AllocIniUndo(false));
    });
  for (std::thread& Th : Pool) Th.join();
  std::set<String> Names, Folders;
  for (const auto& List : Made)
    for (TIniUndo* Undo : List) {
      ASSERT_NE(Undo, nullptr);
      EXPECT_TRUE(FileExists(Undo->StoreFileName));
      Names.insert(Undo->StoreFileName);
      Folders.insert(ExtractFilePath(Undo->StoreFileName, false));
    }
  EXPECT_EQ(Names.size(), size_t(Threads * Each));
  EXPECT_EQ(Folders.size(), 1u);
  for (const auto& List : Made)
    for (TIniUndo* Undo : List) Undo->Free();
  ReleaseAllTempDirs();
  SetTempRootBase(String());
}
