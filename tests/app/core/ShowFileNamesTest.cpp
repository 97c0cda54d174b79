/*
 * Exercises path helpers for shows: splitting a path for display, finding the newest subfolder,
 * storing the program to run relative to the show and restoring it, and expanding a placeholder.
 * The folder test sets modification times by hand, so its result does not hang on how fast the
 * folders are made.
 */
#include "app/core/ShowFileNames.h"

#include <gtest/gtest.h>

#include <ostream>

#include "base/UTF8.h"
#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "TempFolder.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "files/SystemFolders.h"

namespace {

struct TNameCase {
  const char16_t* Name;
  const char16_t* File;
  const char16_t* PathWith;
  const char16_t* PathWithout;
};

// An empty name would leave the case without a visible label.
void PrintTo(const TNameCase& C, std::ostream* OS) { *OS << (*C.Name ? StringToSysPath(C.Name) : "(empty)"); }

class PresentationNameTest : public testing::TestWithParam<TNameCase> {};

TEST_P(PresentationNameTest, Parts) {
  const auto& C = GetParam();
  EXPECT_EQ(ExtractFN4Presentation(C.Name), String(C.File));
  EXPECT_EQ(ExtractFilePath4Presentation(C.Name, true), String(C.PathWith));
  EXPECT_EQ(ExtractFilePath4Presentation(C.Name, false), String(C.PathWithout));
}

// Both '\' and '/' separate parts, and the last of either kind cuts: "a\b/c" gives "c" and "a\b/".
// One trailing delimiter is passed over first, so "/x/y/" yields "y" in "/x/".
INSTANTIATE_TEST_SUITE_P(Table, PresentationNameTest,
                         testing::Values(TNameCase{u"C:\\Shows\\a.jpg", u"a.jpg", u"C:\\Shows\\", u"C:\\Shows"},
                                         TNameCase{u"/x/y/", u"y", u"/x/", u"/x"},
                                         TNameCase{u"name.kiv", u"name.kiv", u"", u""},
                                         TNameCase{u"", u"", u"", u""}, TNameCase{u"/", u"", u"", u""},
                                         TNameCase{u"a\\b/c", u"c", u"a\\b/", u"a\\b"}));

// Sets a folder's modification time (seconds since 1970).
void SetTime(const String& Path, time_t T) {
  utimbuf B{T, T};
  // A failing ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  ASSERT_EQ(utime(StringToSysPath(Path).c_str(), &B), 0);
}

TEST(ShowFileNamesTest, NewestSubFolder) {
  TTempFolder T;
  EXPECT_EQ(GetLatestCreatedFolder(T.Path()), u"");
  // This file's date is the present, later than the dates set below, so it would win if files were
  // counted.
  std::ofstream(T.SysPath() + "/file.txt");
  for (const char16_t* N : {u"a", u"b", u"c"}) ASSERT_TRUE(ForceCreateFolder(T / N));
  SetTime(T / u"a", 1000000000);
  SetTime(T / u"b", 1500000000);
  SetTime(T / u"c", 1200000000);
  EXPECT_EQ(GetLatestCreatedFolder(T.Path()), T / u"b");
  // Now "a" is the newest, which shows that the date decides and not the name or the order of
  // creation.
  SetTime(T / u"a", 1600000000);
  EXPECT_EQ(GetLatestCreatedFolder(T.Path()), T / u"a");

  std::ofstream(StringToSysPath(T / u"b/show.kiv"));
  std::ofstream(StringToSysPath(T / u"c/show.kiv"));
  // Making a file changes its folder's date: set the dates again afterwards.
  SetTime(T / u"b", 1700000000);
  SetTime(T / u"c", 1650000000);
  auto L = MakeRef<TStringList>();
  // A start value that is no valid result, so the checks prove that the call sets Index.
  int32_t Index = 99;
  GetKivFolderList(T.Path(), u"show.kiv", L.Get(), Index);
  ASSERT_EQ(L->GetCount(), 2);
  // The list holds bare folder names, and Index points at the newest one: "b" at 1700000000
  // against "c" at 1650000000.
  EXPECT_EQ(L->GetString(Index), u"b");
  L->Clear();
  GetKivFolderList(T.Path(), u"none.kiv", L.Get(), Index);
  EXPECT_EQ(Index, -1);
  EXPECT_EQ(L->GetCount(), 0);
}

TEST(ShowFileNamesTest, RunAppNames) {
  // The folders match although their case differs, so only the file name is left, without its
  // quotes.
  EXPECT_EQ(GetRelativeRunAppName(u"C:\\Shows\\s.kiv", u"\"c:\\shows\\run.exe\""), u"run.exe");
  EXPECT_EQ(GetRelativeRunAppName(u"C:\\Shows\\s.kiv", u"\"C:\\Other\\run.exe\""), u"C:\\Other\\run.exe");
  EXPECT_EQ(GetRelativeRunAppName(u"/shows/s.kiv", u"/shows/run"), u"run");
  // Leading blanks are skipped and the closing quote ends the name, which keeps the blank in "run
  // me.exe" and drops "-a -b". From /shows, "..\bin" leads to /bin.
  EXPECT_EQ(RestoreAbsoluteRunAppName(u"/shows/s.kiv", u"  \"..\\bin\\run me.exe\" -a -b"), u"/bin/run me.exe");
  // Without quotes the name ends at the first blank.
  EXPECT_EQ(RestoreAbsoluteRunAppName(u"/shows/x/s.kiv", u"run.exe arg"), u"/shows/x/run.exe");
  // A missing closing quote is tolerated, and an absolute path is not joined to the show's folder.
  EXPECT_EQ(RestoreAbsoluteRunAppName(u"/shows/s.kiv", u"\"/abs/run"), u"/abs/run");
}

TEST(ShowFileNamesTest, LocalAppDataPlaceholder) {
  const String Local = GetAppDataFolderEx(adft_LocalUser, false);
  // Only the leading placeholder is replaced; the second, in lower case, stays as text.
  EXPECT_EQ(ConvertKivFileConstants(u"%LocalAppData%\\x\\%localappdata%"), Local + u"\\x\\%localappdata%");
  EXPECT_EQ(ConvertKivFileConstants(u"/plain"), u"/plain");
  // Without its closing '%' the text is no placeholder.
  EXPECT_EQ(ConvertKivFileConstants(u"%localappdat"), u"%localappdat");
}

}  // namespace
