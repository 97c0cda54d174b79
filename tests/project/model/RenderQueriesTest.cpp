/*
 * Covers the questions asked of a parsed project before it is rendered: where its files are now,
 * whether a slide stands still, when a slide starts, what shape the picture has, and which files a
 * navigation bar names. The path tests create real files in a temporary folder, run the repair on
 * a project text and read the changed values back through colon-separated object paths. The repair
 * edits the parsed project in place. The other tests mostly feed small texts to one query, with
 * tables of cases where several inputs share the same checks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "base/StringList.h"
#include "project/format/IniQueries.h"
#include "project/model/RenderQueries.h"

namespace {

// Binary mode keeps line ends exactly as given, which matters for the text with "\r\n" below.
// ASSERT_TRUE needs a function returning void and leaves just this helper on failure; the calling
// test goes on.
void WriteFile(const std::string& Path, const std::string& Text) {
  FILE* F = fopen(Path.c_str(), "wb");
  ASSERT_TRUE(F);
  fwrite(Text.data(), 1, Text.size(), F);
  fclose(F);
}

class FindRelativePathsFiles : public testing::Test {
protected:
  TTempFolder Dir;
  String Project;
  // The project file has to exist on disk, because the repair leaves paths alone when it is
  // missing. Its content plays no part here, as the tests pass the parsed text separately.
  void SetUp() override {
    Project = Dir / u"p.kiv";
    WriteFile(U8(Project), "project");
    WriteFile(U8(Dir / u"beach.jpg"), "jpg");
    WriteFile(U8(Dir / u"clip.mp4"), "mp4");
  }
};

// No recorded project folder is given, so "C:\Photos\beach.jpg" is found by its last part,
// beach.jpg, beside the project. A bare "C:\" has no file name and stays, as does a path whose
// file is not found.
TEST_F(FindRelativePathsFiles, RepairsDriveLetterPathsOutsideKeyPoints) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nminorversion=34\nopt_bfn=C:\\Photos\\beach.jpg\nshort=C:\\\nother=C:\\Photos\\missing.jpg\n"
      "[Slide1]\nobject R:Root\n  object I:Image\n    ImageName=D:\\x\\y\\clip.mp4\n    object K:keypoint\n"
      "      Mask=C:\\Photos\\beach.jpg\n    end\n  end\nend\n");
  FindRelativePaths(Ini.Get(), Project);
  EXPECT_EQ(Ini->ReadString(u"Main", u"opt_bfn", u""), Dir / u"beach.jpg");
  EXPECT_EQ(Ini->ReadString(u"Main", u"short", u""), u"C:\\");
  EXPECT_EQ(Ini->ReadString(u"Main", u"other", u""), u"C:\\Photos\\missing.jpg");
  TIniSection* S = Ini->FindSection(u"Slide1");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"R:I:ImageName", false)), Dir / u"clip.mp4");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"R:I:K:Mask", false)), u"C:\\Photos\\beach.jpg");
}

// Files in subfolders are found at the same place below the project as
// below the folder it recorded for itself, that folder and the names
// written on another system compared without letter case; a frame atlas
// keeps its suffix.
TEST_F(FindRelativePathsFiles, FindsFilesBelowTheRecordedFolder) {
  // The files lie in subfolders and not beside the project, so looking up the last part of the
  // name alone in the project's folder would not find them. With the recorded folder
  // "c:\shows\trip", the name "C:\Shows\Trip\Audio\tone.wav" leaves "Audio\tone.wav", which is
  // then looked for below Dir.
  std::filesystem::create_directories(U8(Dir / u"Pics"));
  std::filesystem::create_directories(U8(Dir / u"Audio"));
  WriteFile(U8(Dir / u"Pics/red.png"), "png");
  WriteFile(U8(Dir / u"Audio/tone.wav"), "wav");
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nminorversion=34\nProjectFilePath=c:\\shows\\trip\\show.kiv\n"
      "object Music:Music\n  object T:TMusicTrack\n    object I:TMusicItem\n"
      "      FileName=C:\\Shows\\Trip\\Audio\\tone.wav\n    end\n  end\nend\n"
      "[Slide1]\nobject R:Root\n  object I:Image\n    ImageName=C:\\SHOWS\\TRIP\\Pics\\red.png|framesatlas\n"
      "  end\n  object J:Image\n    ImageName=C:\\Shows\\Trip\\pics\\red.png\n  end\nend\n");
  FindRelativePaths(Ini.Get(), Project);
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(Ini->FindSection(u"Main"), u"Music:T:I:FileName", false)),
            Dir / u"Audio/tone.wav");
  TIniSection* S = Ini->FindSection(u"Slide1");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"R:I:ImageName", false)), Dir / u"Pics/red.png" + u"|framesatlas");
  // The part below the folder in other letters is found without case.
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"R:J:ImageName", false)), Dir / u"Pics/red.png");
}

// Every form a foreign or moved project writes its names in is repaired by
// the converter's rules: either slash after a drive, a network share, a
// Mac's POSIX path, a relative name with backslashes, and names whose
// letters differ from the files' below the project's folder.
TEST_F(FindRelativePathsFiles, RepairsEveryFormOfAMovedProjectsNames) {
  std::filesystem::create_directories(U8(Dir / u"Pics"));
  std::filesystem::create_directories(U8(Dir / u"Audio"));
  WriteFile(U8(Dir / u"Pics/red.png"), "png");
  WriteFile(U8(Dir / u"Audio/tone440.wav"), "wav");
  // Each row gives the path the project recorded for itself, then a picture and a music name
  // written in the same or a mixed style. All rows must end at the same two files.
  const struct {
    const char* Recorded;
    const char* Picture;
    const char* Music;
  } Cases[] = {
      {"C:\\Shows\\Trip\\show.kiv", "C:/Shows/Trip/Pics/red.png", "C:/Shows/Trip/Audio/tone440.wav"},
      {"\\\\nas\\shows\\Trip\\show.kiv", "\\\\nas\\shows\\Trip\\Pics\\red.png",
       "\\\\nas\\shows\\Trip\\Audio\\tone440.wav"},
      {"/Users/me/Trip/show.kiv", "/Users/me/Trip/Pics/red.png", "/Users/me/Trip/Audio/tone440.wav"},
      {"C:\\Shows\\Trip\\show.kiv", "C:\\Shows\\Trip\\PICS\\RED.PNG", "C:\\Shows\\Trip\\Audio\\Tone440.WAV"},
      {"C:\\Shows\\Trip\\show.kiv", "pics\\Red.png", "C:/SHOWS/TRIP/audio/tone440.wav"},
      {"/Users/me/Trip/show.kiv", "/Users/me/Trip/pics/RED.png", "/Users/me/Trip/AUDIO/Tone440.wav"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Picture);
    TRef<TIniFile> Ini = IniFromText(
        std::string("[Main]\nminorversion=34\nProjectFilePath=") + C.Recorded +
        "\nobject Music:Music\n  object T:TMusicTrack\n    object I:TMusicItem\n      FileName=" + C.Music +
        "\n    end\n  end\nend\n[Slide1]\nobject R:Root\n  object I:Image\n    ImageName=" + C.Picture +
        "\n  end\nend\n");
    FindRelativePaths(Ini.Get(), Project);
    // The comparison is exact, so the repaired name must carry the letters found on disk. In the
    // fifth row, "C:/SHOWS/TRIP/audio/tone440.wav" loses the recorded folder despite its capitals,
    // and the remaining "audio/tone440.wav" becomes "Audio/tone440.wav".
    EXPECT_EQ(TIniItem::GetValue(FindIniItem(Ini->FindSection(u"Main"), u"Music:T:I:FileName", false)),
              Dir / u"Audio/tone440.wav");
    EXPECT_EQ(TIniItem::GetValue(FindIniItem(Ini->FindSection(u"Slide1"), u"R:I:ImageName", false)),
              Dir / u"Pics/red.png");
  }
}

// beach.jpg exists beside the project in both cases, so the unchanged path is due to the low
// minorversion in the first and the absent gone.kiv in the second. A null project must be accepted
// without effect.
TEST_F(FindRelativePathsFiles, LeavesOldProjectsAndMissingProjectFilesAlone) {
  const char* Text = "[Main]\nminorversion=9\nopt_bfn=C:\\Photos\\beach.jpg\n";
  TRef<TIniFile> Old = IniFromText(Text);
  FindRelativePaths(Old.Get(), Project);
  EXPECT_EQ(Old->ReadString(u"Main", u"opt_bfn", u""), u"C:\\Photos\\beach.jpg");
  TRef<TIniFile> NoFile = IniFromText("[Main]\nminorversion=34\nopt_bfn=C:\\Photos\\beach.jpg\n");
  FindRelativePaths(NoFile.Get(), Dir / u"gone.kiv");
  EXPECT_EQ(NoFile->ReadString(u"Main", u"opt_bfn", u""), u"C:\\Photos\\beach.jpg");
  FindRelativePaths(nullptr, Project);
}

// Slide is the text placed below the section header. The two flags are the answers expected when
// delays are taken into account and when they are ignored.
struct TStaticCase {
  const char* Name;
  const char* Slide;
  bool Static;
  bool StaticIgnoringDelays;
};

class StaticSlide : public testing::TestWithParam<TStaticCase> {};

TEST_P(StaticSlide, Answers) {
  TRef<TIniFile> Ini = IniFromText(std::string("[S]\n") + GetParam().Slide);
  EXPECT_EQ(IsStaticSlide(Ini->FindSection(u"S"), false), GetParam().Static);
  EXPECT_EQ(IsStaticSlide(Ini->FindSection(u"S"), true), GetParam().StaticIgnoringDelays);
}

// Two key points in one object make the slide move, while one in each of two objects does not, so
// they are counted per object. A delay other than zero, even -20 in a nested object, makes the
// slide non-static unless delays are ignored; an empty value counts as zero. Case names become
// part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Slides, StaticSlide,
    testing::Values(
        TStaticCase{"Empty", "x=1\n", true, true},
        TStaticCase{"TwoKeyPoints", "object R:Root\n  object I:Image\n    object K1:KeyPoint\n    end\n    object K2:keypoint\n    end\n  end\nend\n", false, false},
        TStaticCase{"OneKeyPointEach", "object I:Image\n  object K1:KeyPoint\n  end\nend\nobject J:Image\n  object K1:KeyPoint\n  end\nend\n", true, true},
        TStaticCase{"Delay", "object I:Image\n  DeltaTime1=500\nend\n", false, true},
        TStaticCase{"ZeroDelay", "object I:Image\n  DeltaTime1=0\n  DeltaTime2=\nend\n", true, true},
        TStaticCase{"NestedDelay", "object R:Root\n  object I:Image\n    DeltaTime2=-20\n  end\nend\n", false, true}),
    [](const testing::TestParamInfo<TStaticCase>& I) { return std::string(I.param.Name); });

// Slide 0 answers 0 even though 77 is stored for it. A value that is no number and a missing key
// also give 0, so a caller cannot tell them from a real start at zero.
TEST(SlidePos, FirstSlideStartsAtZero) {
  TRef<TIniFile> Ini = IniFromText("[Times]\nopt_synchpos0=77\nopt_synchpos1=5000\nopt_synchpos2=x\n");
  EXPECT_EQ(GetSlidePos(0, Ini.Get()), 0);
  EXPECT_EQ(GetSlidePos(1, Ini.Get()), 5000);
  EXPECT_EQ(GetSlidePos(2, Ini.Get()), 0);
  EXPECT_EQ(GetSlidePos(3, Ini.Get()), 0);
}

struct TAspectCase {
  const char* Main;
  TAspectRatio Aspect;
  double Ratio;
};

class VideoAspect : public testing::TestWithParam<TAspectCase> {};

TEST_P(VideoAspect, Classifies) {
  TRef<TIniFile> Ini = IniFromText(std::string("[Main]\n") + GetParam().Main);
  // Both outputs start with values no case expects, ar43 and -1, so a call that failed to write
  // one of them would be noticed.
  TAspectRatio A = ar43;
  double R = -1;
  GetVideoAspect(Ini.Get(), A, R);
  EXPECT_EQ(A, GetParam().Aspect);
  EXPECT_NEAR(R, GetParam().Ratio, 1e-9);
}

// Ratios of 1.6 and about 1.667 are grouped with 16:9, while 1024 by 768 is reported as arNone
// with its ratio still filled in. Without sizes, 640 by 480 is assumed. A height of zero must give
// a ratio of 0 instead of a division.
INSTANTIATE_TEST_SUITE_P(Sizes, VideoAspect,
                         testing::Values(TAspectCase{"opt_scr_width=1920\nopt_scr_height=1080\n", ar169, 1920.0 / 1080},
                                         TAspectCase{"opt_scr_width=1280\nopt_scr_height=800\n", ar169, 1.6},
                                         TAspectCase{"opt_scr_width=1000\nopt_scr_height=600\n", ar169, 1000.0 / 600},
                                         TAspectCase{"opt_scr_width=1024\nopt_scr_height=768\n", arNone, 1024.0 / 768},
                                         TAspectCase{"", arNone, 640.0 / 480},
                                         TAspectCase{"opt_scr_width=1920\nopt_scr_height=0\n", arNone, 0}));

// The equal sign meant is the first one inside the value, after the key's own.
// "btn_flnm_1=x=/a/b.png" has the value "x=/a/b.png" and yields "/a/b.png"; "e=f=g" yields "f=g";
// a value without the sign stays whole. The btn_size key is passed over, and entries from both
// sections are gathered.
TEST(NavBarFiles, ValuesLoseTheirTextUpToTheFirstEqualSign) {
  TTempFolder Dir;
  WriteFile(U8(Dir / u"nav.ini"), "[Buttons]\r\nbtn_flnm_1=x=/a/b.png\r\nbtn_size=3\r\nflnm_2=/c/d.png\r\n[More]\r\nflnm_3=e=f=g\r\n");
  TRef<TStringList> L = MakeRef<TStringList>();
  EXPECT_TRUE(GetNavBarFiles(Dir / u"nav.ini", L.Get()));
  ASSERT_EQ(L->GetCount(), 3);
  EXPECT_EQ(L->GetString(0), u"/a/b.png");
  EXPECT_EQ(L->GetString(1), u"/c/d.png");
  EXPECT_EQ(L->GetString(2), u"f=g");
  // A missing file and an empty name count as success and add nothing. The count stays at 3, so
  // the list is not cleared by a call either.
  EXPECT_TRUE(GetNavBarFiles(Dir / u"none.ini", L.Get()));
  EXPECT_TRUE(GetNavBarFiles(u"", L.Get()));
  EXPECT_EQ(L->GetCount(), 3);
}

}  // namespace
