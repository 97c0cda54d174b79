// Where a resource named by a moved or foreign project is found now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "project/convert/PathFinder.h"

namespace {

void Touch(const TTempFolder& T, const std::string& Rel) {
  const std::filesystem::path P = std::filesystem::path(T.SysPath()) / Rel;
  std::filesystem::create_directories(P.parent_path());
  std::ofstream(P) << "x";
}

TEST(PathFinder, DrivePrefixesFoldIntoTheFirstFolder) {
  EXPECT_EQ(DrivePathToUnix(u"C:/Photos/a.jpg"), u"/C/Photos/a.jpg");
  EXPECT_EQ(DrivePathToUnix(u"D:\\Shows\\Trip\\b.png"), u"/D/Shows/Trip/b.png");
  EXPECT_EQ(DrivePathToUnix(u"photos\\a.jpg"), u"photos/a.jpg");
  EXPECT_EQ(DrivePathToUnix(u"/home/u/a.jpg"), u"/home/u/a.jpg");
  EXPECT_EQ(ReplaceSlashes(u"a\\b/c\\"), u"a/b/c/");
}

TEST(PathFinder, StoredPathNextToTheProjectAndRelativeToTheRecordedFolder) {
  TTempFolder T;
  Touch(T, "old/pics/a.jpg");
  Touch(T, "moved/b.jpg");
  Touch(T, "moved/pics/sub/c.jpg");
  const String Project = T / u"moved/show.kivx";

  // The stored path exists: only its separators change.
  const std::string Stored = T.SysPath() + "/old\\pics\\a.jpg";
  EXPECT_EQ(RecoverResourceFilePath(SysPathToString(Stored), Project, u"C:\\Old\\"), T / u"old/pics/a.jpg");

  // Now next to the moved project, whatever folder was stored.
  EXPECT_EQ(RecoverResourceFilePath(u"C:\\Users\\me\\Desktop\\b.jpg", Project, u"C:\\Users\\me\\Show\\"),
            T / u"moved/b.jpg");

  // Found through its position relative to the recorded folder, also when
  // that folder was recorded with a drive and backslashes.
  EXPECT_EQ(RecoverResourceFilePath(u"C:\\Users\\me\\Show\\pics\\sub\\c.jpg", Project, u"C:\\Users\\me\\Show\\"),
            T / u"moved/pics/sub/c.jpg");
  EXPECT_EQ(RecoverResourceFilePath(u"/C/Users/me/Show/pics/sub/c.jpg", Project, u"/C/Users/me/Show"),
            T / u"moved/pics/sub/c.jpg");

  // Nothing found: the folded stored path comes back.
  EXPECT_EQ(RecoverResourceFilePath(u"C:\\Photos\\gone.jpg", Project, u"C:\\Users\\me\\Show\\"),
            u"/C/Photos/gone.jpg");
  EXPECT_EQ(RecoverResourceFilePath(u"", Project, u""), u"");
  // A folder of the stored name is not a file.
  EXPECT_EQ(RecoverResourceFilePath(u"C:\\x\\pics", Project, u""), u"/C/x/pics");
}

}  // namespace
