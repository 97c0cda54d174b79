// Where a resource named by a moved or foreign project is found now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "TempFolder.h"
#include "base/BasicTypes.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "project/format/PathFinder.h"

namespace {

void Touch(const TTempFolder& T, const std::string& Rel) {
  const std::filesystem::path P = std::filesystem::path(T.SysPath()) / Rel;
  std::filesystem::create_directories(P.parent_path());
  std::ofstream(P) << "x";
}

// A stored name, the folder its project recorded, and the path it is found
// at now.
struct TFindCase {
  const char16_t* Stored;
  const char16_t* Recorded;
  String Want;
};

void ExpectFound(std::span<const TFindCase> Cases, const String& Project) {
  for (const TFindCase& C : Cases)
    EXPECT_EQ(RecoverResourceFilePath(C.Stored, Project, C.Recorded), C.Want)
        << StringToSysPath(C.Stored) << " in " << StringToSysPath(C.Recorded);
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
// to the stored paths without regard to letter case, and so does a POSIX
// folder once its exact letters lead nowhere.
TEST(PathFinder, RelativeNamesAndFoldersOfAnotherLetterCase) {
  TTempFolder T;
  Touch(T, "moved/Audio/tone.wav");
  Touch(T, "moved/Pics/red.png");
  Touch(T, "Music/song.mp3");
  Touch(T, "cwd/Pics/blue.png");
  const String Project = T / u"moved/show.kivx";
  const TFindCase Cases[] = {
      {u"Audio\\tone.wav", u"", T / u"moved/Audio/tone.wav"},
      {u"Pics/red.png", u"C:\\Shows\\Trip\\", T / u"moved/Pics/red.png"},
      {u"C:\\Shows\\Trip\\Pics\\red.png", u"c:\\shows\\trip\\", T / u"moved/Pics/red.png"},
      {u"c:\\shows\\trip\\Audio\\tone.wav", u"C:\\Shows\\Trip\\", T / u"moved/Audio/tone.wav"},
      // Recorded folded, as the converter keeps it.
      {u"C:\\Shows\\Trip\\Pics\\red.png", u"/c/shows/trip/", T / u"moved/Pics/red.png"},
      // Beside the recorded folder: beside the project's folder now.
      {u"C:\\SHOWS\\Music\\song.mp3", u"C:\\Shows\\Trip\\", T / u"moved/../Music/song.mp3"},
      // The part below the folder in other letters: found without case
      // once its own letters lead nowhere.
      {u"C:\\Shows\\Trip\\pics\\red.png", u"C:\\Shows\\Trip\\", T / u"moved/Pics/red.png"},
      // A POSIX folder (a Mac's, whose names ignore letter case) spelled in
      // other letters in the names than in the recorded folder, as the
      // Windows form of the same case: related without letter case too.
      {u"/home/u/Show/Pics/red.png", u"/home/u/show/", T / u"moved/Pics/red.png"},
      {u"/Users/Bob/My Shows/Trip/Audio/tone.wav", u"/Users/bob/my shows/trip/", T / u"moved/Audio/tone.wav"},
      {u"/users/bob/SHOWS/Music/song.mp3", u"/Users/Bob/Shows/Trip/", T / u"moved/../Music/song.mp3"},
      {u"/home/u/show/Pics/red.png", u"/home/u/show/", T / u"moved/Pics/red.png"},
      // Not related at all: the stored path comes back.
      {u"/home/v/Pics/red.png", u"/home/u/show/", u"/home/v/Pics/red.png"},
      // Not taken from the folder the program runs in.
      {u"Pics\\blue.png", u"", u"Pics/blue.png"},
  };
  const std::filesystem::path Was = std::filesystem::current_path();
  std::filesystem::current_path(T.SysPath() + "/cwd");
  ExpectFound(Cases, Project);
  std::filesystem::current_path(Was);
}

// Names that differ from the files below the project's folder only in
// letter case are found there, as the systems that wrote the projects found
// them: each component below the folder, beside the project, a relative
// name, a Mac's POSIX paths; the exact letters first, then one match, then
// the first of several in name order. Nothing above the folder is searched.
TEST(PathFinder, NamesOfAnotherLetterCaseBelowTheProjectsFolder) {
  TTempFolder T;
  Touch(T, "show/Pics/red.png");
  Touch(T, "show/Audio/tone440.wav");
  Touch(T, "show/Beside.JPG");
  Touch(T, "show/Deep/Er/Still/blue.gif");
  // Two spellings of one name: the exact one, else the first in name order.
  Touch(T, "show/Twins/a.PNG");
  Touch(T, "show/Twins/A.png");
  Touch(T, "show/Twins/a.png");
  Touch(T, "show/Pairs/B.png");
  Touch(T, "show/Pairs/b.PNG");
  Touch(T, "outside.png");
  const String Project = T / u"show/show.kiv";
  const TFindCase Cases[] = {
      {u"C:\\Shows\\Trip\\Pics\\Red.PNG", u"C:\\Shows\\Trip\\", T / u"show/Pics/red.png"},
      {u"C:\\Shows\\Trip\\PICS\\RED.PNG", u"C:\\Shows\\Trip\\", T / u"show/Pics/red.png"},
      {u"C:\\Shows\\Trip\\Audio\\Tone440.WAV", u"C:\\Shows\\Trip\\", T / u"show/Audio/tone440.wav"},
      {u"C:/Shows/Trip/audio/TONE440.wav", u"C:\\Shows\\Trip\\", T / u"show/Audio/tone440.wav"},
      {u"\\\\nas\\share\\Trip\\pics\\red.png", u"\\\\nas\\share\\Trip\\", T / u"show/Pics/red.png"},
      {u"C:\\Shows\\Trip\\deep\\ER\\still\\Blue.GIF", u"C:\\Shows\\Trip\\", T / u"show/Deep/Er/Still/blue.gif"},
      // Beside the project, whatever folder was stored.
      {u"D:\\Elsewhere\\beside.jpg", u"C:\\Shows\\Trip\\", T / u"show/Beside.JPG"},
      // Relative names, with either slash.
      {u"pics\\red.png", u"", T / u"show/Pics/red.png"},
      {u"./PICS/Red.png", u"", T / u"show/Pics/red.png"},
      // A Mac's paths: the recorded folder compares by its letters, the
      // names below it without case.
      {u"/Users/me/Trip/PICS/RED.png", u"/Users/me/Trip/", T / u"show/Pics/red.png"},
      // The exact letters win; of the others the first in name order.
      {u"C:\\Shows\\Trip\\Twins\\a.png", u"C:\\Shows\\Trip\\", T / u"show/Twins/a.png"},
      {u"C:\\Shows\\Trip\\twins\\a.Png", u"C:\\Shows\\Trip\\", T / u"show/Twins/A.png"},
      {u"C:\\Shows\\Trip\\pairs\\b.png", u"C:\\Shows\\Trip\\", T / u"show/Pairs/B.png"},
      // A folder is no file; a name that climbs out of the folder, or lies
      // beside the recorded folder, is not searched without case.
      {u"C:\\Shows\\Trip\\pics", u"C:\\Shows\\Trip\\", u"/C/Shows/Trip/pics"},
      {u"../OUTSIDE.png", u"", u"../OUTSIDE.png"},
      {u"C:\\Shows\\OUTSIDE.png", u"C:\\Shows\\Trip\\", u"/C/Shows/OUTSIDE.png"},
      {u"C:\\Shows\\Trip\\Pics\\green.png", u"C:\\Shows\\Trip\\", u"/C/Shows/Trip/Pics/green.png"},
  };
  std::vector<String> Lines;
  auto* Capture = new TStdLog;
  Capture->OutProc = [&](const String& L) { Lines.push_back(L); };
  SetLog(Capture);
  ExpectFound(Cases, Project);
  // The choice among several is said once per name, whatever the lookups.
  EXPECT_EQ(RecoverResourceFilePath(u"C:\\Shows\\Trip\\twins\\a.Png", Project, u"C:\\Shows\\Trip\\"),
            T / u"show/Twins/A.png");
  SetLog(nullptr);
  const std::vector<String> Want = {
      u"\"" + T / u"show/Twins/a.Png" + u"\" is taken as \"" + T / u"show/Twins/A.png" +
          u"\", the first in name order of 3 names that differ from it only in letter case",
      u"\"" + T / u"show/Pairs/b.png" + u"\" is taken as \"" + T / u"show/Pairs/B.png" +
          u"\", the first in name order of 2 names that differ from it only in letter case"};
  EXPECT_EQ(Lines, Want);
}

// The lookup's bounds: a name of more components than the bound, and a
// folder of more entries than the bound, are not searched without case; a
// name within them is, and a folder that changes is read again.
TEST(PathFinder, LookupsWithoutCaseAreBounded) {
  TTempFolder T;
  std::string Deep = "d";
  for (int32_t I = 1; I < MaxCaseBlindComponents - 1; ++I) Deep += "/d";
  Touch(T, Deep + "/f.png");
  String Upper = u"D";
  for (int32_t I = 1; I < MaxCaseBlindComponents - 1; ++I) Upper += u"/D";
  EXPECT_EQ(FindBelowWithoutCase(T / u"", Upper + u"/F.PNG"), T / UTF8ToWideString(Deep + "/f.png"));
  EXPECT_EQ(FindBelowWithoutCase(T / u"", u"D/" + Upper + u"/F.PNG"), u"");
  EXPECT_EQ(FindBelowWithoutCase(T / u"", u"/abs/F.PNG"), u"");
  EXPECT_EQ(FindBelowWithoutCase(T / u"", u"D/../D/F.PNG"), u"");

  // A folder read once answers again after a file is added to it.
  Touch(T, "busy/x.png");
  EXPECT_EQ(FindBelowWithoutCase(T / u"busy/", u"Y.PNG"), u"");
  Touch(T, "busy/y.png");
  EXPECT_EQ(FindBelowWithoutCase(T / u"busy/", u"Y.PNG"), T / u"busy/y.png");

  const std::filesystem::path Big = std::filesystem::path(T.SysPath()) / "big";
  std::filesystem::create_directories(Big);
  for (int32_t I = 0; I <= MaxCaseBlindFolderEntries; ++I)
    std::ofstream(Big / ("f" + std::to_string(I))) << "";
  EXPECT_EQ(FindBelowWithoutCase(T / u"big/", u"F7"), u"");
  // Its exact letters still lead to it.
  EXPECT_EQ(FindBelowWithoutCase(T / u"big/", u"f7"), T / u"big/f7");
}

}  // namespace

namespace {

// Files named Prefix0 .. Prefix(Count - 1) in Folder, made quickly.
void MakeEntries(const std::filesystem::path& Folder, const std::string& Prefix, int32_t Count) {
  std::filesystem::create_directories(Folder);
  for (int32_t I = 0; I < Count; ++I) std::ofstream(Folder / (Prefix + std::to_string(I)));
}

// A folder reached by many paths (a link to itself) is one folder: names of
// up to 35 components through it (the system follows 40 links in a path),
// in another letter case, read its entries once in all, not once per
// component of each name.
TEST(PathFinder, AFolderReachedByManyPathsIsReadOnce) {
  TTempFolder T;
  const std::filesystem::path Show = std::filesystem::path(T.SysPath()) / "show";
  MakeEntries(Show, "e", 3000);
  std::filesystem::create_directory_symlink(".", Show / "a");
  for (int32_t I = 0; I < 10; ++I) std::ofstream(Show / ("f" + std::to_string(I) + ".png")) << "x";
  const int32_t Entries = 3000 + 1 + 10;
  TCaseBlindProject Lookups(T / u"show/show.kiv");
  for (int32_t I = 0; I < 10; ++I) {
    // Each name its own depth, so no name walks the folders of another.
    String Name, Found = T / u"show/";
    for (int32_t K = 0; K < 25 + I; ++K) {
      Name += u"A/";
      Found += u"a/";
    }
    const String File = u"f" + IntToStr(I) + u".png";
    EXPECT_EQ(FindBelowWithoutCase(T / u"show/", Name + u"F" + IntToStr(I) + u".PNG"), Found + File) << I;
  }
  EXPECT_EQ(CaseBlindEntriesRead(), Entries);
}

// A project's lookups read a bounded number of folder entries in all,
// however often its folders change or are reached: past the bound its
// names are found by their exact letters only, said once in the log; the
// next opening of the project reads again.
TEST(PathFinder, AProjectsLookupsReadBoundedEntries) {
  TTempFolder T;
  const std::filesystem::path Busy = std::filesystem::path(T.SysPath()) / "busy";
  constexpr int32_t Entries = 30000;
  MakeEntries(Busy, "e", Entries);
  const String Project = T / u"busy/show.kiv";
  std::vector<String> Lines;
  auto* Capture = new TStdLog;
  Capture->OutProc = [&](const String& L) { Lines.push_back(L); };
  SetLog(Capture);
  {
    TCaseBlindProject Lookups(Project);
    // Each name added changes the folder, which is read again for the next.
    int32_t Found = 0, Added = 0;
    for (; Added < 2 * int32_t(MaxCaseBlindProjectEntries / Entries); ++Added) {
      std::ofstream(Busy / ("n" + std::to_string(Added) + ".png")) << "x";
      const String Name = u"n" + IntToStr(Added) + u".png";
      const String Got = FindBelowWithoutCase(T / u"busy/", u"N" + IntToStr(Added) + u".PNG");
      if (Got.empty()) break;
      EXPECT_EQ(Got, T / (u"busy/" + Name));
      ++Found;
    }
    // About the bound's worth of readings of the folder, then none.
    EXPECT_EQ(Found, Added);
    EXPECT_GE(Found, int32_t(MaxCaseBlindProjectEntries / (Entries + 100)) - 1);
    EXPECT_LT(Found, int32_t(MaxCaseBlindProjectEntries / Entries) + 1);
    EXPECT_LE(CaseBlindEntriesRead(), MaxCaseBlindProjectEntries);
    // Spent: nothing more is read, and the exact letters still find a name.
    const int64_t Read = CaseBlindEntriesRead();
    EXPECT_EQ(FindBelowWithoutCase(T / u"busy/", u"N0.PNG"), u"");
    EXPECT_EQ(FindBelowWithoutCase(T / u"busy/", u"n0.png"), T / u"busy/n0.png");
    EXPECT_EQ(CaseBlindEntriesRead(), Read);
  }
  SetLog(nullptr);
  const std::vector<String> Want = {u"\"" + T / u"busy/" +
                                    u"\" is not read: the project's lookups without letter case have read " +
                                    IntToStr(int32_t(MaxCaseBlindProjectEntries)) +
                                    u" folder entries, and its names are found by their exact letters only"};
  EXPECT_EQ(Lines, Want);
  // The project opened again, and another project, look up again.
  {
    TCaseBlindProject Lookups(Project);
    EXPECT_EQ(FindBelowWithoutCase(T / u"busy/", u"N0.PNG"), T / u"busy/n0.png");
  }
  EXPECT_EQ(RecoverResourceFilePath(u"N1.PNG", T / u"busy/other.kiv", u""), T / u"busy/n1.png");
  // The listing kept from the last reading answered: the other project's
  // count begins at nothing and reads nothing.
  EXPECT_EQ(CaseBlindEntriesRead(), 0);
}

}  // namespace
