/*
 * Checks how folders are listed, how names are ordered and where the system's folders are. The
 * listing tests fill a temporary folder and read it through ReadFiles, which reports entries to a
 * callback, and ReadFolder, which adds entry objects to a list; both must describe an entry alike.
 * The ordering tests hold CmpNames and the byte keys of AppendNaturalSortKey against each other,
 * because sorting by either must give one order. The system folder tests replace environment
 * variables and a global identifier, and put them back afterwards.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/List.h"
#include "base/UTF8.h"
#include "files/FileMask.h"
#include "files/FileUtils.h"
#include "files/FolderList.h"
#include "files/NaturalOrder.h"
#include "files/SystemFolders.h"
#include "ScopedTimeZone.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

class FolderListing : public testing::Test {
protected:
  // Makes eight entries: six files, a folder and a link without a target. The counts in the tests
  // below rest on this number, so a new entry here changes them.
  void SetUp() override {
    for (const char16_t* N : {u"a.jpg", u"b.PNG", u"c.gif", u"README", u".hidden", u"thumb.png"}) Put(Dir / N);
    fs::create_directory(StringToSysPath(Dir / u"sub.d"));
    fs::create_symlink(StringToSysPath(Dir / u"gone"), StringToSysPath(Dir / u"dangling"));
  }
  // The default text has five bytes, the size that the tests expect of these files.
  void Put(const String& Name, const char* Text = "12345") { std::ofstream(StringToSysPath(Name)) << Text; }

  // Gathers what ReadFiles reports, keyed by name so that tests can look entries up without
  // depending on the folder's order. Returning true counts the entry.
  std::map<String, TFileParams> Collect(const String& Mask) {
    std::map<String, TFileParams> Seen;
    ReadFiles(nullptr, Dir.Path(), Mask, [&](TRefObject*, int32_t, const TFileParams& P, bool&) {
      Seen[P.Name] = P;
      return true;
    });
    return Seen;
  }

  TTempFolder Dir;
};

// The entries go first, while the list can still reach them, and then the list itself. Pointers
// taken from it are not valid afterwards.
void FreeList(TList* L) {
  L->FreeItems();
  L->Free();
}

}  // namespace

TEST_F(FolderListing, ReadFilesWithMasks) {
  EXPECT_EQ(Collect(u"*.*").size(), 8u);  // names without a dot included
  EXPECT_EQ(Collect(u"*").size(), 8u);
  // Masks ignore letter case, so "*.png" finds "b.PNG" as well as "thumb.png"; with "a.jpg" that
  // makes three.
  const auto Pics = Collect(u"*.jpg; *.png");
  EXPECT_EQ(Pics.size(), 3u);
  EXPECT_TRUE(Pics.count(u"b.PNG"));
  // Masks after the bar exclude: "thumb.png" drops out of the three, which leaves two.
  EXPECT_EQ(Collect(u"*.jpg; *.png | thumb*").size(), 2u);
  // Without a callback every match is counted. A missing folder gives 0 and no error, while a mask
  // that cannot be parsed throws.
  EXPECT_EQ(ReadFiles(nullptr, Dir.Path(), u"*.*", nullptr), 8);
  EXPECT_EQ(ReadFiles(nullptr, Dir / u"missing", u"*.*", nullptr), 0);
  EXPECT_THROW(ReadFiles(nullptr, Dir.Path(), u",", nullptr), EFileMaskParsing);
}

TEST_F(FolderListing, CallbackCountsAndCancels) {
  int32_t Calls = 0;
  const int32_t N = ReadFiles(nullptr, Dir.Path(), u"*.*", [&](TRefObject*, int32_t Index, const TFileParams&,
                                                              bool& Cancel) {
    // Calls 1, 3 and 5 return true, so the index runs 0, 1, 1, 2, 2. It is the number of entries
    // accepted before this one, not the number of calls.
    EXPECT_EQ(Index, (Calls + 1) / 2);  // the count so far: every other entry counts
    // Cancelling stops the reading after this call, but the entry at hand still counts if the
    // callback returns true. That makes three: calls 1, 3 and 5.
    Cancel = ++Calls == 5;
    return Calls % 2 == 1;
  });
  EXPECT_EQ(Calls, 5);
  EXPECT_EQ(N, 3);
}

TEST_F(FolderListing, EntryParameters) {
  const auto All = Collect(u"*.*");
  // A link without a target is still listed, with zeros for what cannot be read. GetFileInfo below
  // fails on the same link instead.
  const TFileParams& Dangling = All.at(u"dangling");
  EXPECT_EQ(Dangling.Size, 0);
  EXPECT_EQ(Dangling.Attributes, 0);
  const TFileParams& Hidden = All.at(u".hidden");
  EXPECT_EQ(Hidden.Attributes, FileAttr(fa_Hidden));
  // The name is all extension, so its dot is at position 1. "README" has none and gives its length
  // plus 1, which is 7.
  EXPECT_EQ(Hidden.ExtPos, 1);
  EXPECT_EQ(Hidden.Size, 5);
  const TFileParams& Sub = All.at(u"sub.d");
  EXPECT_TRUE(Sub.IsFolder);
  EXPECT_EQ(Sub.Attributes, FileAttr(fa_Directory));
  EXPECT_EQ(All.at(u"README").ExtPos, 7);

  // A link to a folder gives the folder's information.
  fs::create_directory_symlink(StringToSysPath(Dir / u"sub.d"), StringToSysPath(Dir / u"lnk"));
  TFileParams P;
  ASSERT_TRUE(GetFileInfo(Dir / u"lnk", P));
  EXPECT_TRUE(P.IsFolder);
  // The name stays that of the link, although the rest describes the folder behind it.
  EXPECT_EQ(P.Name, u"lnk");
  P.Name = u"keep";
  EXPECT_FALSE(GetFileInfo(Dir / u"dangling", P));
  // A failed call leaves the caller's record as it was.
  EXPECT_EQ(P.Name, u"keep");
  TFileAttributes A = 0;
  EXPECT_TRUE(GetFileAttributes(Dir / u"sub.d", A));
  EXPECT_EQ(A, FileAttr(fa_Directory));
  EXPECT_FALSE(GetFileAttributes(Dir / u"none", A));
}

TEST_F(FolderListing, ReadFolderListsEverythingAndCountsDotEntries) {
  TList* L = new TList;
  // The result and the list differ by two, so the result must not be used as an index limit for
  // the list.
  EXPECT_EQ(ReadFolder(Dir.Path(), L), 10);  // eight entries plus "." and ".."
  EXPECT_EQ(L->GetCount(), 8);
  bool SawDangling = false;
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    auto* Info = static_cast<TFileInfo*>(L->GetItems(I));
    if (Info->Params.Name == u"dangling") {
      SawDangling = true;
      // Positions count from 1, so 0 marks a position that was never set. A name without an
      // extension would have its length plus 1 here.
      EXPECT_EQ(Info->Params.ExtPos, 0);  // only the name is set
    }
    if (Info->Params.Name == u"a.jpg") {
      EXPECT_EQ(Info->GetExt(), u".jpg");
    }
    if (Info->Params.Name == u"README") {
      EXPECT_EQ(Info->GetExt(), u"");
    }
  }
  EXPECT_TRUE(SawDangling);
  FreeList(L);

  TTempFolder Empty;
  L = new TList;
  // The two dot entries let a caller tell an empty folder, which gives 2, from one that cannot be
  // read, which gives 0.
  EXPECT_EQ(ReadFolder(Empty.Path(), L), 2);
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_EQ(ReadFolder(Empty / u"missing", L), 0);
  FreeList(L);
}

// Links are marked as such, and otherwise described by their target, so a
// browser still opens a linked folder while a caller that wants real
// folders only can tell.
TEST_F(FolderListing, LinksAreMarkedAndDescribedByTheirTarget) {
  fs::create_directory_symlink(StringToSysPath(Dir / u"sub.d"), StringToSysPath(Dir / u"linked.d"));
  fs::create_symlink(StringToSysPath(Dir / u"a.jpg"), StringToSysPath(Dir / u"linked.jpg"));
  // A Size of -1 means that the size is not compared, since a folder's own size depends on the
  // file system.
  struct TWant {
    bool IsLink, IsFolder;
    int64_t Size;
  };
  const std::map<String, TWant> Want = {{u"sub.d", {false, true, -1}},     {u"linked.d", {true, true, -1}},
                                        {u"a.jpg", {false, false, 5}},     {u"linked.jpg", {true, false, 5}},
                                        {u"dangling", {true, false, 0}}};
  TList* L = new TList;
  ReadFolder(Dir.Path(), L);
  // The parameters are copied out of the entries, so that the list can be freed before the
  // comparison.
  std::map<String, TFileParams> Listed;
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    auto* Info = static_cast<TFileInfo*>(L->GetItems(I));
    Listed[Info->Params.Name] = Info->Params;
  }
  FreeList(L);
  const std::map<String, TFileParams> Read = Collect(u"*");
  // Both ways of reading are held to the same table, so a change in one of them alone is noticed.
  const std::map<String, TFileParams>* Both[] = {&Listed, &Read};
  for (const auto* Seen : Both)
    for (const auto& [Name, W] : Want) {
      SCOPED_TRACE(StringToSysPath(Name));
      ASSERT_TRUE(Seen->count(Name));
      const TFileParams& P = Seen->at(Name);
      EXPECT_EQ(P.IsLink, W.IsLink);
      EXPECT_EQ(P.IsFolder, W.IsFolder);
      if (W.Size >= 0) {
        EXPECT_EQ(P.Size, W.Size);
      }
    }
}

// A folder large enough to be read on several threads: every entry once, in
// the folder's own order, with its own status.
TEST_F(FolderListing, LargeFolderListsEveryEntryInFolderOrder) {
  TTempFolder Big;
  // The size of each file follows from its number, I % 97, so a status given to the wrong entry
  // shows up: "f100" has to have 3 bytes.
  constexpr int Files = 4500;
  for (int I = 0; I < Files; ++I)
    std::ofstream(StringToSysPath(Big / (u"f" + UTF8ToWideString(std::to_string(I))))) << std::string(size_t(I % 97), 'x');
  fs::create_directory(StringToSysPath(Big / u"sub"));
  fs::create_symlink(StringToSysPath(Big / u"gone"), StringToSysPath(Big / u"dangling"));

  // The expected order is read straight from the system. It is comparable because nothing in the
  // folder changes between this pass and ReadFolder.
  std::vector<std::string> Order;
  DIR* D = opendir(StringToSysPath(Big.Path()).c_str());
  ASSERT_NE(D, nullptr);
  while (const dirent* E = readdir(D))
    if (std::string_view(E->d_name) != "." && std::string_view(E->d_name) != "..") Order.emplace_back(E->d_name);
  closedir(D);

  TList* L = new TList;
  // An entry that is in the list beforehand has to stay first, with the new ones added behind it.
  auto* Old = new TFileInfo;
  Old->Params.Name = u"kept";
  L->Add(Old);
  // The result counts the entries read and the two dot entries, but not Old. The list has Old in
  // addition to the entries and no dot entries.
  EXPECT_EQ(ReadFolder(Big.Path(), L), int32_t(Order.size()) + 2);
  ASSERT_EQ(L->GetCount(), int32_t(Order.size()) + 1);
  EXPECT_EQ(L->GetItems(0), Old);
  for (int32_t I = 1; I < L->GetCount(); ++I) {
    const TFileParams& P = static_cast<TFileInfo*>(L->GetItems(I))->Params;
    const std::string& Name = Order[size_t(I - 1)];
    ASSERT_EQ(P.Name, UTF8ToWideString(Name)) << I;
    if (Name == "sub") {
      EXPECT_TRUE(P.IsFolder);
    } else if (Name == "dangling") {
      EXPECT_EQ(P.ExtPos, 0);  // only the name is set
    } else {
      EXPECT_FALSE(P.IsFolder);
      EXPECT_EQ(P.Size, std::stoi(Name.substr(1)) % 97) << Name;
    }
  }
  FreeList(L);
}

// An entry maker that fails part-way: the failure reaches the caller, the
// entries made before it are released, the list keeps what it held.
namespace {
// Atomic because a large folder may call the maker from several threads at once.
std::atomic<int> FolderListMade{0};
TFileInfo* FailingFolderEntryMaker() {
  // fetch_add returns the value before the addition, so exactly one call throws, the one that
  // finds 3000. The folder has to hold more files than that, hence the 4200 in the test.
  if (FolderListMade.fetch_add(1) == 3000) throw std::bad_alloc();
  return new TFileInfo;
}
}  // namespace

TEST_F(FolderListing, LargeFolderMakerFailureLeavesTheList) {
  TTempFolder Big;
  for (int I = 0; I < 4200; ++I) std::ofstream(StringToSysPath(Big / (u"f" + UTF8ToWideString(std::to_string(I)))));
  TList* L = new TList;
  // The counter outlives the test. When the tests are repeated in one process it would start
  // beyond 3000 and nothing would throw.
  FolderListMade = 0;
  EXPECT_THROW(ReadFolder(Big.Path(), L, &FailingFolderEntryMaker), std::bad_alloc);
  // No entry made before the failure may reach the list, not even those that were complete.
  EXPECT_EQ(L->GetCount(), 0);
  FreeList(L);
}

TEST_F(FolderListing, ReadFolderExFiltersOldEntriesToo) {
  TList* L = new TList;
  auto* Old = new TFileInfo;
  Old->Params.Name = u"old.txt";
  L->Add(Old);
  // The result is the length of the filtered list, with older entries included: two pictures and
  // "old.txt" make 3. ReadFolder, in contrast, counts only what it read.
  EXPECT_EQ(ReadFolderEx(Dir.Path(), u"*.png;*.txt", L), 3);
  std::vector<String> Names;
  for (int32_t I = 0; I < L->GetCount(); ++I) Names.push_back(static_cast<TFileInfo*>(L->GetItems(I))->Params.Name);
  // Sorted because the order of entries in a folder is up to the file system.
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<String>{u"b.PNG", u"old.txt", u"thumb.png"}));
  EXPECT_THROW(ReadFolderEx(Dir.Path(), u"|a|b", L), EFileMaskParsing);
  FreeList(L);
}

TEST_F(FolderListing, SetFileAttributesMakesToolsExecutableOnly) {
  Put(Dir / u"ffmpeg");
  // Both files start with the same rights, so the difference found below can only come from their
  // names.
  chmod(StringToSysPath(Dir / u"ffmpeg").c_str(), 0600);
  chmod(StringToSysPath(Dir / u"a.jpg").c_str(), 0600);
  EXPECT_TRUE(SetFileAttributes(Dir / u"ffmpeg", 0));
  EXPECT_TRUE(SetFileAttributes(Dir / u"a.jpg", 0));
  // A missing file does not make the call fail.
  EXPECT_TRUE(SetFileAttributes(Dir / u"missing", 0));
  struct stat St;
  ASSERT_EQ(stat(StringToSysPath(Dir / u"ffmpeg").c_str(), &St), 0);
  // The mask cuts off the bits for the file type and leaves only the rights.
  EXPECT_EQ(St.st_mode & 07777, 0755u);
  ASSERT_EQ(stat(StringToSysPath(Dir / u"a.jpg").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0600u);
}

TEST_F(FolderListing, FileTimesUseTheOffsetOfTheirOwnDate) {
  // A zone with daylight saving: a winter and a summer date have different
  // offsets, whatever the date of the test run.
  const TScopedTimeZone Zone("CET-1CEST,M3.5.0,M10.5.0/3");

  // Noon local time is 11:00 UTC in January and 10:00 UTC in July. Using the offset of the current
  // day for both would put one of the two wrong by an hour.
  struct Case {
    TDateTime Local;
    int64_t Unix;
  } Cases[] = {
      {{{2024, 1, 0, 15}, {12, 0, 0, 250}}, 1705316400},  // CET, UTC+1
      {{{2024, 7, 0, 15}, {12, 0, 0, 500}}, 1721037600},  // CEST, UTC+2
  };
  const String Name = Dir / u"a.jpg";
  for (const auto& C : Cases) {
    ASSERT_TRUE(SetFileTimes(Name, C.Local, C.Local, C.Local));
    struct stat St;
    ASSERT_EQ(stat(StringToSysPath(Name).c_str(), &St), 0);
    EXPECT_EQ(St.st_mtim.tv_sec, C.Unix);
    EXPECT_EQ(St.st_atim.tv_sec, C.Unix);
    // The milliseconds have to survive as nanoseconds: 250 becomes 250000000.
    EXPECT_EQ(St.st_mtim.tv_nsec, long(C.Local.Milliseconds) * 1000000L);
    TFileParams P;
    ASSERT_TRUE(GetFileInfo(Name, P));
    // Reading the times back has to undo the conversion exactly, down to the millisecond.
    EXPECT_EQ(P.LastWriteTime, C.Local);
    EXPECT_EQ(P.LastAccessTime, C.Local);
  }
  EXPECT_FALSE(SetFileTimes(Dir / u"missing", Cases[0].Local, Cases[0].Local, Cases[0].Local));
}

TEST_F(FolderListing, ListedTimesOnBothSidesOfClockChanges) {
  // Central Europe in 2024: summer time from 03-31 01:00 UTC to 10-27 01:00
  // UTC. Each file's access and write times sit on either side of a change.
  const TScopedTimeZone Zone("CET-1CEST,M3.5.0,M10.5.0/3");

  // In spring 00:59:59 UTC is 1:59:59 local time, and one second later the clock shows 3:00:00. In
  // autumn 2:59:59 is followed by 2:00:00, so the later time looks earlier. The old file lies
  // before 1970: -86401 is 23:59:59 UTC on 30 December 1969, and a negative time has to be rounded
  // down to the right day.
  struct Case {
    const char16_t* Name;
    int64_t Access, Write;
    TDateTime LocalAccess, LocalWrite;
  } Cases[] = {
      {u"spring.txt", 1711846799, 1711846800, {{2024, 3, 0, 31}, {1, 59, 59, 0}}, {{2024, 3, 0, 31}, {3, 0, 0, 0}}},
      {u"autumn.txt", 1729990799, 1729990800, {{2024, 10, 0, 27}, {2, 59, 59, 0}}, {{2024, 10, 0, 27}, {2, 0, 0, 0}}},
      {u"winter.txt", 1705316400, 1721037600, {{2024, 1, 0, 15}, {12, 0, 0, 0}}, {{2024, 7, 0, 15}, {12, 0, 0, 0}}},
      {u"old.txt", -86400 - 1, 0, {{1969, 12, 0, 31}, {0, 59, 59, 0}}, {{1970, 1, 0, 1}, {1, 0, 0, 0}}},
  };
  for (const Case& C : Cases) {
    Put(Dir / C.Name);
    // The system takes the access time first and the write time second. The times are set after
    // Put, because writing the file would change them again.
    const timespec Times[2] = {{time_t(C.Access), 0}, {time_t(C.Write), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, StringToSysPath(Dir / C.Name).c_str(), Times, 0), 0);
  }
  TList* L = new TList;
  ReadFolder(Dir.Path(), L);
  const std::map<String, TFileParams> Seen = Collect(u"*.txt");
  int Found = 0;
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    const TFileParams& P = static_cast<TFileInfo*>(L->GetItems(I))->Params;
    for (const Case& C : Cases) {
      // The folder also holds the entries from SetUp, which have no row in the table.
      if (P.Name != C.Name) continue;
      ++Found;
      EXPECT_EQ(P.LastAccessTime, C.LocalAccess);
      EXPECT_EQ(P.LastWriteTime, C.LocalWrite);
      ASSERT_EQ(Seen.count(P.Name), 1u);
      EXPECT_EQ(Seen.at(P.Name).LastAccessTime, C.LocalAccess);
      EXPECT_EQ(Seen.at(P.Name).LastWriteTime, C.LocalWrite);
    }
  }
  // Without this count the test would pass even if the list held none of the four files.
  EXPECT_EQ(Found, 4);
  FreeList(L);
}

TEST(NaturalOrder, ReadsDigitRunsByValue) {
  // "img010" and "img10" have the same value, and the one with more leading zeros comes first.
  // Each name is compared with every other in both directions, and only a name with itself may
  // give 0.
  const std::vector<String> Sorted = {u"img1", u"img2", u"img010", u"img10", u"img11"};
  for (size_t I = 0; I < Sorted.size(); ++I)
    for (size_t J = 0; J < Sorted.size(); ++J) {
      const int32_t R = CmpNames(Sorted[I], Sorted[J]);
      EXPECT_EQ(R < 0, I < J) << I << " " << J;
      EXPECT_EQ(R == 0, I == J) << I << " " << J;
    }

  // Digits are compared by value, so "v1.10" comes after "v1.9" and is not read as a decimal
  // fraction. Mode 0 puts "Image" before "image", while mode 1 treats them as equal. Leading zeros
  // still decide in mode 1, as "x007y" and "x7y" show.
  struct Case {
    const char16_t *A, *B;
    int32_t Mode;
    int Sign;
  } Cases[] = {
      {u"a2", u"a10", 0, -1},      {u"a02", u"a2", 0, -1},        {u"file9.txt", u"file10.txt", 0, -1},
      {u"Image", u"image", 0, -1}, {u"Image", u"image", 1, 0},    {u"abc", u"abd", 0, -1},
      {u"ab1", u"abc1", 0, -1},    {u"", u"", 0, 0},              {u"", u"a", 0, -1},
      {u"a1", u"a", 0, 1},         {u"x007y", u"x7y", 1, -1},     {u"v1.10", u"v1.9", 0, 1},
      {u"\u00C9t\u00E9", u"\u00E9T\u00C9", 1, 0}, {u"10", u"9", 0, 1}, {u"0", u"00", 0, 1},
  };
  for (const auto& C : Cases) {
    const int32_t R = CmpStrNum(C.A, C.B, C.Mode);
    // Only the sign of the result has a meaning, so it is reduced to -1, 0 or 1 before the
    // comparison.
    EXPECT_EQ((R > 0) - (R < 0), C.Sign) << StringToSysPath(C.A) << " vs " << StringToSysPath(C.B);
    // Swapping the names has to turn the sign round; a sort gives no reliable order without this.
    const int32_t Back = CmpStrNum(C.B, C.A, C.Mode);
    EXPECT_EQ((Back > 0) - (Back < 0), -C.Sign);
  }
}

// Compares two names by their keys alone. The bytes are compared as unsigned values, and a key
// that is the beginning of another comes first, so the keys have to be built for exactly this
// comparison.
int NaturalKeySign(const String& A, const String& B) {
  std::string KA, KB;
  EXPECT_TRUE(AppendNaturalSortKey(A, KA)) << StringToSysPath(A);
  EXPECT_TRUE(AppendNaturalSortKey(B, KB)) << StringToSysPath(B);
  const int R = std::string_view(KA).compare(KB);
  return (R > 0) - (R < 0);
}

// Keys must order every pair exactly as CmpNames does: case ties, leading
// zeros, digit runs against text on both sides of the digits, runs that are
// prefixes of others, accented and folded letters, control characters.
TEST(NaturalOrder, SortKeysOrderAsCmpNames) {
  const std::vector<String> Names = {
      u"", u"a", u"A", u"a1", u"a01", u"a001", u"a10", u"a9", u"a 1", u"a.1", u"a_1", u"A_1", u"a~1", u"a/1",
      u"ab1", u"abc1", u"Ab", u"aB", u"ab", u"0", u"00", u"000", u"007", u"7", u"10", u"9", u"1a", u"1A", u"01a",
      u"img0", u"IMG_1.txt", u"img_1.txt", u"IMG_10.txt", u"IMG_2.TXT", u"v1.10", u"v1.9", u"x007y", u"x7y",
      u"\u00C9t\u00E9", u"\u00E9T\u00C9", u"\u00E9t\u00E9", u"stra\u00DFe", u"STRASSE", u"\u212A", u"k", u"K",
      u"\u0001", u"\u0001a", u"a\u0001", u"[", u"`", u"@", u"/", u":9", u"9:", u"\uFFFD", u"a\uFF10",
      u"1a1a1a1a1a1", u"1.2.3.4.5.6", u"1.2.3.4.5.7"};
  // Covers both directions of each pair and every name against itself, where the keys have to be
  // equal.
  for (const String& A : Names)
    for (const String& B : Names) {
      const int32_t R = CmpNames(A, B);
      EXPECT_EQ(NaturalKeySign(A, B), (R > 0) - (R < 0)) << StringToSysPath(A) << " vs " << StringToSysPath(B);
    }

  // Random names over an alphabet rich in the cases above, against each
  // other and sorted both ways.
  const char16_t Alphabet[] = u"aAbB_. 0019zZ\u00E4\u00C4~";
  // A fixed start value gives the same names on every run, so a failure can be repeated. The
  // unsigned arithmetic wraps round by definition, and the shift drops the low bits, which repeat
  // quickly in this kind of generator.
  uint32_t Seed = 12345;
  auto Next = [&Seed] { return (Seed = Seed * 1103515245u + 12345u) >> 16; };
  std::vector<String> Random;
  for (int I = 0; I < 600; ++I) {
    String S;
    // Gives lengths from 0 to 6, so empty and repeated names occur too. The size of the array
    // includes the closing zero, which must not be drawn.
    for (uint32_t N = Next() % 7; N > 0; --N) S += Alphabet[Next() % (std::size(Alphabet) - 1)];
    Random.push_back(S);
  }
  std::vector<String> ByCmp = Random, ByKey = Random;
  // Stable sorts keep names that compare equal in their first order, so both results can be
  // compared element by element.
  std::stable_sort(ByCmp.begin(), ByCmp.end(), [](const String& A, const String& B) { return CmpNames(A, B) < 0; });
  std::stable_sort(ByKey.begin(), ByKey.end(), [](const String& A, const String& B) { return NaturalKeySign(A, B) < 0; });
  EXPECT_EQ(ByKey, ByCmp);
  // When the sorted lists differ, this loop can name a pair of names that the two methods order
  // differently.
  for (size_t I = 0; I + 1 < Random.size(); ++I) {
    const int32_t R = CmpNames(Random[I], Random[I + 1]);
    ASSERT_EQ(NaturalKeySign(Random[I], Random[I + 1]), (R > 0) - (R < 0))
        << StringToSysPath(Random[I]) << " vs " << StringToSysPath(Random[I + 1]);
  }
}

TEST(NaturalOrder, SortKeysRefuseWhatTheyCannotExpress) {
  std::string Keys = "kept";
  // A surrogate pair, half of a pair, the value FFFF and a run of 70001 digits have no key.
  const String Refused[] = {String{u'a', char16_t(0xD83D), char16_t(0xDE00)}, String{char16_t(0xDE00)}, u"b\uFFFF",
                            u"1" + String(70000, u'2')};
  for (const String& Name : Refused) {
    EXPECT_FALSE(AppendNaturalSortKey(Name, Keys)) << Name.size();
    // A refusal must leave the buffer untouched. The "a" before the surrogate pair could be
    // written, but no part of it may stay behind among the keys of other names.
    EXPECT_EQ(Keys, "kept");
  }
  // Keys of several names follow one another in one buffer.
  EXPECT_TRUE(AppendNaturalSortKey(u"a", Keys));
  EXPECT_GT(Keys.size(), 4u);
}

// Environment variables and AppBundleIdentifier belong to the whole process. They are saved and
// cleared before each test and restored after it, so the results depend neither on the user's
// settings nor on the order of the tests.
class SystemFoldersTest : public testing::Test {
protected:
  void SetUp() override {
    for (const char* V : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR",
                          "TMPDIR", "XDG_DATA_DIRS"}) {
      const char* Old = getenv(V);
      // The optional keeps a variable that was not set apart from one set to an empty text. The
      // value is copied, since the pointer from getenv may no longer be valid after unsetenv.
      FSaved.emplace_back(V, Old ? std::optional<std::string>(Old) : std::nullopt);
      unsetenv(V);
    }
    // Set after the loop, which has saved the real value and removed it.
    setenv("HOME", Home.SysPath().c_str(), 1);
    FSavedID = AppBundleIdentifier;
    AppBundleIdentifier.clear();
  }
  void TearDown() override {
    for (auto& [Name, Value] : FSaved) {
      if (Value)
        setenv(Name.c_str(), Value->c_str(), 1);
      else
        unsetenv(Name.c_str());
    }
    AppBundleIdentifier = FSavedID;
  }
  TTempFolder Home;
  String FSavedID;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

TEST_F(SystemFoldersTest, FollowTheBaseDirectories) {
  const String H = Home.Path();
  EXPECT_EQ(GetHomeDir(), H + u"/");
  EXPECT_EQ(GetAppDataFolderEx(adft_Common, false), H + u"/.config");
  EXPECT_EQ(GetAppDataFolderEx(adft_LocalUser, false), GetAppDataFolderEx(adft_Common, false));
  // The temporary home starts without this folder, so asking for the path has also created it.
  EXPECT_TRUE(FolderExists(H + u"/.config"));
  EXPECT_EQ(GetAppDataFolder(true, true), H + u"/.config/");
  // Music has no folder of its own and shares the one for documents.
  EXPECT_EQ(GetUserFolder(uft_Music, true), GetUserFolder(uft_Documents, true));
  EXPECT_EQ(GetUserFolder(uft_Music, true), H + u"/Documents/");
  EXPECT_EQ(GetDocumentsFolder(false, false), H + u"/Documents");
  // True gives the shared base folder with a delimiter at the end, false the application's own
  // folder inside it without one.
  EXPECT_EQ(GetAppSupportDir(true), H + u"/.local/share/");
  EXPECT_EQ(GetAppCacheDir(false), H + u"/.cache/testappqz");
  AppBundleIdentifier = u"videoconverter";
  EXPECT_EQ(GetAppSupportDir(false), H + u"/.local/share/videoconverter");
  EXPECT_EQ(GetTempFolder(true, true), H + u"/.cache/videoconverter/");
  // With TMPDIR cleared by SetUp, the system's usual folder is the fallback.
  EXPECT_EQ(GetTempFolder(false, false), u"/tmp");
  EXPECT_EQ(GetSignificantDir(13, 0), u"");
  EXPECT_EQ(GetSignificantDir(5, 1), u"");
  EXPECT_EQ(GetLocationPath(sl_UserHome), H);
  EXPECT_EQ(GetSystemRoot(false), u"/");

  // Variables of the base directories win; relative ones are ignored.
  const String Cfg = Home / u"cfg";
  // The variables are changed after the first calls, so this also shows that the folders are
  // worked out anew and not remembered.
  setenv("XDG_CONFIG_HOME", StringToSysPath(Cfg).c_str(), 1);
  setenv("XDG_CACHE_HOME", "relative/cache", 1);
  // The value ends with a delimiter, yet the result asked for without one must not have it.
  setenv("TMPDIR", StringToSysPath(Home / u"tmp/").c_str(), 1);
  EXPECT_EQ(GetAppDataFolder(false, true), Cfg + u"/");
  EXPECT_TRUE(FolderExists(Cfg));
  EXPECT_EQ(GetAppCacheDir(true), H + u"/.cache/");
  EXPECT_EQ(GetTempFolder(false, false), Home / u"tmp");
  EXPECT_EQ(GetLocationPath(sl_Temp), Home / u"tmp");
}

TEST_F(SystemFoldersTest, InstallTreeFromTheExecutable) {
  // The test executable lives in <tree>/<folder>/files_tests.
  const fs::path Exe = fs::read_symlink("/proc/self/exe");
  const String Tree = SysPathToString(Exe.parent_path().parent_path().string());
  EXPECT_EQ(GetAppBundleName(), Tree);

  // InitFileUtils may change the current folder, so it is noted here and restored below for the
  // tests that follow.
  const String Cwd = GetCurrentPath(false);
  InitFileUtils();
  EXPECT_EQ(ProgramFile, Tree);
  EXPECT_EQ(ProgramResourcesPath, Tree + u"/");
  EXPECT_EQ(LaunchDirectory, ExtractFilePath(Tree, false));
  EXPECT_EQ(ProgramStartPath, LaunchDirectory);
  // For a tree directly under the root, such as "/tree", the folder without its delimiter is
  // empty. There is nothing to change to then, and the current folder stays as it was.
  EXPECT_EQ(GetCurrentPath(false), LaunchDirectory.empty() ? Cwd : LaunchDirectory);
  EXPECT_EQ(GetBundleResourcesDir(), Tree + u"/share");
  EXPECT_EQ(GetBundleFrameworksDir(), Tree + u"/lib");
  EXPECT_EQ(GetBundleMacOSDir(), Tree + u"/bin");
  ASSERT_EQ(chdir(StringToSysPath(Cwd).c_str()), 0);

  const String B = GetBundlePath();
  // Two levels above the tree, with a delimiter: for "/p/q/tree" this is "/p/".
  EXPECT_EQ(B, ExtractFilePath(ExtractFilePath(Tree, false), true));
  // Only a relative path is put behind the bundle path. An absolute one is returned unchanged, and
  // an empty one gives the bundle path itself.
  EXPECT_EQ(BundleRelativePath(u"x/y"), B + u"x/y");
  EXPECT_EQ(BundleRelativePath(u"/abs"), u"/abs");
  EXPECT_EQ(BundleRelativePath(u""), B);
}

TEST_F(SystemFoldersTest, CopyAndNames) {
  ASSERT_TRUE(ForceCreateFolder(Home / u"src/inner"));
  std::ofstream(StringToSysPath(Home / u"src/inner/f")) << "data";
  EXPECT_TRUE(NSCopyFolder(Home / u"src", Home / u"dst"));
  EXPECT_TRUE(FileExists(Home / u"dst/inner/f"));
  // An existing destination is refused, not merged into.
  EXPECT_FALSE(NSCopyFolder(Home / u"src", Home / u"dst"));  // the destination exists
  EXPECT_FALSE(NSCopyFolder(Home / u"none", Home / u"dst2"));
  EXPECT_EQ(GetLocalizedNameForFolder(u"/a/Movies/"), u"Movies");
  // The root keeps its delimiter as its name, while ExtractFileName gives an empty text for it.
  EXPECT_EQ(GetLocalizedNameForFolder(u"/"), u"/");
  EXPECT_EQ(GetGroupContainerForSandbox(), u"");
}
