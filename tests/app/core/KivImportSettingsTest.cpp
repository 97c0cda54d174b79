// The import of an older version's settings and of the old style store.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/KivImportSettings.h"
#include "app/core/KivImportStore.h"
#include "app/core/KivUtils.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Makes the parent folders itself and replaces the text of a file that is already there.
void PutFile(const fs::path& P, const std::string& Text) {
  fs::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Text;
}

// A missing file reads as empty, so comparing with a non-empty text also proves that the file
// exists.
std::string ReadAll(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

String U(const fs::path& P) { return SysPathToString(P.string()); }

// A data folder with "Versions/<name>" folders, each with an "apr.ini".
class ImportSettingsTest : public ::testing::Test {
protected:
  // The documents folder is redirected into the scratch tree before an import can write to it. The
  // target folder 12.0 exists but has no apr.ini, which is what lets an import go ahead.
  void SetUp() override {
    Root = fs::path(Tmp.SysPath());
    Versions = Root / "data" / "Versions";
    setenv("XDG_DOCUMENTS_DIR", (Root / "docs").c_str(), 1);
    fs::create_directories(Versions / "12.0");
  }
  void TearDown() override { unsetenv("XDG_DOCUMENTS_DIR"); }
  // The settings name the folder they came from, so a copy can be traced to its source. A Version
  // file is written only when a text is given; its second line must not affect the version read.
  void OldVersion(const std::string& Name, const std::string& VersionText = std::string()) {
    PutFile(Versions / Name / "apr.ini", "[Main]\nFrom=" + Name + "\n");
    if (!VersionText.empty()) PutFile(Versions / Name / "Version", VersionText + "\r\nmore\n");
  }
  String Target() const { return U(Versions / "12.0"); }

  // The importer with a dialog that records the offer and answers Answer
  // (an index, or -1 for Cancel).
  static inline std::vector<String> Offered;
  static inline int32_t Answer = -1;
  // Answers at once, inside the call, where a real dialog could answer later. It is static and
  // keeps its data in static members because it is passed as a plain function pointer. An answer
  // outside the offered list also counts as Cancel, which is reported as an empty string.
  static bool FakeDialog(TStringList* Folders, TImportFinishProc OnFinish) {
    Offered.clear();
    for (int32_t I = 0; I < Folders->GetCount(); ++I) Offered.push_back(Folders->GetString(I));
    OnFinish(Answer >= 0 && Answer < int32_t(Offered.size()) ? Offered[Answer] : String());
    return false;
  }
  // Returns how often the import reported its end. The count is read as soon as RunSettingsImport
  // returns, so these tests expect the report within the call. Offered is cleared first, so it
  // stays empty if no dialog was opened.
  int32_t RunImport(const String& Beta = String()) {
    // Static because the methods of a local struct cannot use ordinary local variables of the
    // function around it; it is reset for each run.
    static int32_t Done;
    Done = 0;
    Offered.clear();
    struct TCounter : TRefObject {
      void OnDone(TRefObject*) { ++Done; }
    };
    auto C = MakeRef<TCounter>();
    RunSettingsImport(&FakeDialog, Target(), u"12.0", Beta, MakeMethod<&TCounter::OnDone>(C.Get()));
    return Done;
  }

  TTempFolder Tmp;
  fs::path Root, Versions;
};

TEST_F(ImportSettingsTest, OffersOlderFoldersInVersionOrderAndStartsOnTheLast) {
  for (const char* N : {"11.0", "Developer", "10.0", "11.0 Beta 2"}) OldVersion(N);
  OldVersion("13.0", "13.0");  // a newer version is never offered
  OldVersion("9.0", "garbage");  // an unreadable version counts as older
  Answer = -1;
  EXPECT_EQ(RunImport(), 1);
  std::vector<String> Names;
  for (const String& P : Offered) Names.push_back(P.substr(P.rfind(u'/') + 1));
  // Versions are ordered as numbers, so 9.0 comes before 10.0, which a plain text order would turn
  // round. A beta comes before its release, and the folder without a number comes first.
  EXPECT_EQ(Names, (std::vector<String>{u"Developer", u"9.0", u"10.0", u"11.0 Beta 2", u"11.0"}));
  EXPECT_EQ(Offered.front(), Target().substr(0, Target().rfind(u'/')) + u"/Developer");
  // Cancel copies nothing.
  EXPECT_FALSE(fs::exists(Versions / "12.0" / "apr.ini"));
}

TEST_F(ImportSettingsTest, OkCopiesTheChosenFolderWithoutTheExcludedEntries) {
  OldVersion("11.0");
  // The same names are used at the top level and under Sub, to show that the exclusion compares
  // entries of the old folder itself and does not reach deeper.
  for (const char* N : {"ConvertedImages/a.jpg", "videotestcache/x", "Sample Project/p.kiv", "VideoBuilder/v",
                        "Version", "toolbar.ini", "Sub/toolbar.ini", "Sub/Version", "keep.ini"})
    PutFile(Versions / "11.0" / N, N);
  Answer = 0;
  EXPECT_EQ(RunImport(u"12.0 Beta"), 1);
  const fs::path T = Versions / "12.0";
  EXPECT_EQ(ReadAll(T / "apr.ini"), "[Main]\nFrom=11.0\n");
  EXPECT_TRUE(fs::exists(T / "keep.ini"));
  EXPECT_TRUE(fs::exists(T / "Sub" / "toolbar.ini"));  // only the top level is filtered
  EXPECT_TRUE(fs::exists(T / "Sub" / "Version"));
  for (const char* N : {"ConvertedImages", "videotestcache", "Sample Project", "VideoBuilder", "Version",
                        "toolbar.ini"})
    EXPECT_FALSE(fs::exists(T / N)) << N;
}

// Links of the old folder, at any level, and the old version's work in
// progress (its queued tasks, output markers and task-list marker) stay
// behind; regular files and folders beside them come along.
TEST_F(ImportSettingsTest, LinksTasksAndMarkersStayBehind) {
  OldVersion("11.0");
  const fs::path Old = Versions / "11.0", Outside = Root / "outside";
  PutFile(Outside / "secret.txt", "secret");
  fs::create_directories(Outside / "folder");
  PutFile(Old / "TaksList" / "1" / "TaskData", "[Main]\nState=0\n");
  PutFile(Old / "Encodes" / "0123abcd.run", "marker\n/home/u/out.mp4\n");
  PutFile(Old / "task.run", "marker");
  PutFile(Old / "Sub" / "keep.ini", "k");
  fs::create_symlink(Outside / "secret.txt", Old / "file-link.ini");
  fs::create_symlink(Outside / "folder", Old / "folder-link");
  fs::create_symlink(Outside / "secret.txt", Old / "Sub" / "nested-link.ini");
  // This link points at nothing, so following it would find no file to copy.
  fs::create_symlink(Old / "nowhere", Old / "dangling");
  Answer = 0;
  EXPECT_EQ(RunImport(), 1);
  const fs::path T = Versions / "12.0";
  EXPECT_EQ(ReadAll(T / "apr.ini"), "[Main]\nFrom=11.0\n");
  EXPECT_EQ(ReadAll(T / "Sub" / "keep.ini"), "k");
  // symlink_status looks at the link itself. A plain exists would follow a copied dangling link
  // and report false, and the test would pass although the link had come along.
  for (const char* N : {"TaksList", "Encodes", "task.run", "file-link.ini", "folder-link", "Sub/nested-link.ini",
                        "dangling"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(T / N))) << N;
}

TEST_F(ImportSettingsTest, ToolbarComesAlongFromABetaOfTheSameVersion) {
  // The old folder carries the same number 12.0 as the target, unlike the 11.0 folder above whose
  // toolbar file was left behind.
  OldVersion("12.0 Beta 3");
  PutFile(Versions / "12.0 Beta 3" / "Toolbar.ini", "t");
  Answer = 0;
  EXPECT_EQ(RunImport(u"12.0 Beta"), 1);
  EXPECT_TRUE(fs::exists(Versions / "12.0" / "Toolbar.ini"));
}

TEST_F(ImportSettingsTest, PresentSettingsAndNoCandidatesFinishAtOnce) {
  // With no older folder there is nothing to offer, yet the end is still reported once, since the
  // caller waits for it. This has to run before the folder below is added.
  EXPECT_EQ(RunImport(), 1);
  EXPECT_TRUE(Offered.empty());
  OldVersion("11.0");
  // Settings already in the target stop the import, even though 11.0 could now be offered.
  PutFile(Versions / "12.0" / "apr.ini", "[Main]\n");
  EXPECT_EQ(RunImport(), 1);
  EXPECT_TRUE(Offered.empty());
}

TEST_F(ImportSettingsTest, AFailedCopyStillFinishesOnceAndIsTold) {
  OldVersion("11.0");
  PutFile(Versions / "11.0" / "locked" / "a.ini", "a");
  // A file in the place of a folder makes the copy fail whatever rights the user running the test
  // has.
  PutFile(Versions / "12.0" / "locked", "a file where the copy needs a folder");
  // Static so that the lambda below can reach it without a capture, which its use as a function
  // pointer rules out.
  static std::vector<String> Told;
  Told.clear();
  TKivErrMessageProc Saved = KivErrMessage;
  KivErrMessage = [](const String& Caption, const String& Message) { Told.push_back(Caption + u": " + Message); };
  Answer = 0;
  EXPECT_EQ(RunImport(), 1);
  // The global hook is put back before the ASSERT, which would leave the test at once if it
  // failed.
  KivErrMessage = Saved;
  ASSERT_EQ(Told.size(), 1u);
  EXPECT_NE(Told[0].find(U(Versions / "11.0")), String::npos);
  EXPECT_TRUE(fs::exists(Versions / "12.0" / "apr.ini"));  // the rest came along
}

TEST_F(ImportSettingsTest, OldStoreIsMovedIntoTheDocumentsStore) {
  const fs::path Styles = Root / "old" / "styles", Effects = Root / "old" / "effects";
  PutFile(Styles / "userstyles_v9.ini", "s");
  PutFile(Effects / "effectuser.ini", "e");
  // The old settings name both store folders, which lie outside the Versions tree; the importer
  // has to read them from here to find the files.
  PutFile(Versions / "11.0" / "apr.ini",
          "[Main]\nSlideStylesFolder=" + Styles.string() + "\nEffectsFolder=" + Effects.string() + "\n");
  Answer = 0;
  EXPECT_EQ(RunImport(), 1);
  const fs::path Store = Root / "docs" / "Lumivex" / "Styles and Transitions";
  // The styles index gets a new name on the way, from userstyles_v9.ini to styles.ini, while
  // effectuser.ini keeps its own.
  EXPECT_EQ(ReadAll(Store / "Slide Styles" / "styles.ini"), "s");
  EXPECT_EQ(ReadAll(Store / "Transitions" / "effectuser.ini"), "e");
}

TEST(ImportSettingsFileTest, VersionFilesAndFirstLines) {
  TTempFolder Tmp;
  const fs::path R(Tmp.SysPath());
  PutFile(R / "a", "13.5\nx");
  PutFile(R / "b", "11.0");
  PutFile(R / "c", std::string(2000, '7'));
  EXPECT_EQ(TKivImportSettings::GetStringFromFile(U(R / "a")), u"13.5");
  // The file holds 2000 digits and no line end, so the reading stops at its limit of 1024
  // characters.
  EXPECT_EQ(TKivImportSettings::GetStringFromFile(U(R / "c")).size(), 1024u);
  EXPECT_EQ(TKivImportSettings::GetStringFromFile(U(R / "missing")), u"");
  // The question is whether the version in the file is above the one given: 13.5 is above 12.0,
  // 11.0 is not. If either side cannot be read the answer is false.
  EXPECT_TRUE(TKivImportSettings::IsNewerVersion(u"12.0", U(R / "a")));
  EXPECT_FALSE(TKivImportSettings::IsNewerVersion(u"12.0", U(R / "b")));
  EXPECT_FALSE(TKivImportSettings::IsNewerVersion(u"x", U(R / "a")));
  EXPECT_FALSE(TKivImportSettings::IsNewerVersion(u"12.0", U(R / "missing")));
}

TEST(ImportStoreTest, OnlyTransitionsAndAReplacedIndex) {
  TTempFolder Tmp;
  const fs::path R(Tmp.SysPath());
  PutFile(R / "effects" / "effectuser.ini", "e");
  PutFile(R / "effects" / "sub" / "t.kiv", "t");
  PutFile(R / "styles" / "other.ini", "no index");
  // A styles folder without userstyles_v9.ini is not taken as a store, so no Slide Styles folder
  // appears. The transitions alone are enough for success.
  EXPECT_TRUE(ImportKivStore9ToKiv10(U(R / "styles"), U(R / "effects"), U(R / "dest")));
  EXPECT_FALSE(fs::exists(R / "dest" / "Slide Styles"));
  EXPECT_EQ(ReadAll(R / "dest" / "Transitions" / "sub" / "t.kiv"), "t");

  PutFile(R / "styles" / "userstyles_v9.ini", "new");
  // An index is already in the destination, so this run shows that it is replaced and that no
  // second copy stays under the old name.
  PutFile(R / "dest" / "Slide Styles" / "styles.ini", "old");
  EXPECT_TRUE(ImportKivStore9ToKiv10(U(R / "styles"), U(R / "none"), U(R / "dest")));
  EXPECT_EQ(ReadAll(R / "dest" / "Slide Styles" / "styles.ini"), "new");
  EXPECT_FALSE(fs::exists(R / "dest" / "Slide Styles" / "userstyles_v9.ini"));
  // With neither source present the import fails and does not even create the destination.
  EXPECT_FALSE(ImportKivStore9ToKiv10(U(R / "none"), U(R / "none"), U(R / "dest2")));
  EXPECT_FALSE(fs::exists(R / "dest2"));
}

}  // namespace
