// Where a resource named by a moved or foreign project is found now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "project/format/PathFinder.h"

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

// A name relative to the project's folder is found there, never in the
// folder the program runs in; a folder written on another system relates
// to the stored paths without regard to letter case, while the part below
// it keeps its letters; a folder of this system compares exactly.
TEST(PathFinder, RelativeNamesAndFoldersOfAnotherLetterCase) {
  TTempFolder T;
  Touch(T, "moved/Audio/tone.wav");
  Touch(T, "moved/Pics/red.png");
  Touch(T, "Music/song.mp3");
  Touch(T, "cwd/Pics/blue.png");
  const String Project = T / u"moved/show.kivx";
  const struct {
    const char16_t* Stored;
    const char16_t* Recorded;
    String Want;
  } Cases[] = {
      {u"Audio\\tone.wav", u"", T / u"moved/Audio/tone.wav"},
      {u"Pics/red.png", u"C:\\Shows\\Trip\\", T / u"moved/Pics/red.png"},
      {u"C:\\Shows\\Trip\\Pics\\red.png", u"c:\\shows\\trip\\", T / u"moved/Pics/red.png"},
      {u"c:\\shows\\trip\\Audio\\tone.wav", u"C:\\Shows\\Trip\\", T / u"moved/Audio/tone.wav"},
      // Recorded folded, as the converter keeps it.
      {u"C:\\Shows\\Trip\\Pics\\red.png", u"/c/shows/trip/", T / u"moved/Pics/red.png"},
      // Beside the recorded folder: beside the project's folder now.
      {u"C:\\SHOWS\\Music\\song.mp3", u"C:\\Shows\\Trip\\", T / u"moved/../Music/song.mp3"},
      // The part below the folder is found by its own letters.
      {u"C:\\Shows\\Trip\\pics\\red.png", u"C:\\Shows\\Trip\\", u"/C/Shows/Trip/pics/red.png"},
      // Folders of this system differ by their letters.
      {u"/home/u/Show/Pics/red.png", u"/home/u/show/", u"/home/u/Show/Pics/red.png"},
      {u"/home/u/show/Pics/red.png", u"/home/u/show/", T / u"moved/Pics/red.png"},
      // Not taken from the folder the program runs in.
      {u"Pics\\blue.png", u"", u"Pics/blue.png"},
  };
  const std::filesystem::path Was = std::filesystem::current_path();
  std::filesystem::current_path(T.SysPath() + "/cwd");
  for (const auto& C : Cases)
    EXPECT_EQ(RecoverResourceFilePath(C.Stored, Project, C.Recorded), C.Want)
        << StringToSysPath(C.Stored) << " in " << StringToSysPath(C.Recorded);
  std::filesystem::current_path(Was);
}

}  // namespace
