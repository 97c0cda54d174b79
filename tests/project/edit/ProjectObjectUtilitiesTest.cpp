/*
 * Builds a project in memory from short object texts and runs project-wide queries on it: the
 * fonts in use, the rotation records of its pictures, whether a button starts another show, and
 * the files of the button themes. The fixture points the data, cache and temporary folders into a
 * scratch folder before it creates the project, and AddSlide turns a text into a slide. The test
 * reads the same two slides through the queries, writing the picture, rotation and theme files to
 * disk before the query that needs them.
 */
#include "project/edit/ProjectObjectUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "base/StringList.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"

namespace {

class ProjectObjectUtilities : public testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    SetTempRootBase(Tmp.Path() + u"/tmproot");
    P = MakeRef<TKivProject>();
  }
  void TearDown() override {
    // The project goes first, while the temporary folders and the program object it may still use
    // exist.
    P = TRef<TKivProject>();
    ReleaseAllTempDirs();
    SetTempRootBase(u"");
    FreeKivProgram();
  }
  // A slide whose root holds the objects of Text (object blocks).
  void AddSlide(const std::string& Text) {
    TSlide* S = P->Slides->Add();
    TRef<TIniFile> Src = IniFromText("[S]\n" + Text);
    TIniObject* Root = S->NewObjects();
    // Src keeps its own objects and is released on return, so the slide gets duplicates. Only
    // top-level blocks are walked here; nested ones come along inside their parent's copy.
    for (TIniObject* O = Src->FindSection(u"S")->FindFirstObject(); O; O = TIniList::FindNextObject(O))
      Root->Add(O->Dup());
  }
  TTempFolder Tmp;
  TRef<TKivProject> P;
};

}  // namespace

TEST_F(ProjectObjectUtilities, FontsRotationsAndShows) {
  // Pictures that differ only in case are looked at once.
  const std::string Pic = Tmp.SysPath() + "/pics/a.jpg";
  std::filesystem::create_directories(Tmp.SysPath() + "/pics");
  std::ofstream(Pic) << "not a jpeg";
  // The picture is not a real JPEG, so the angle 6 expected below has to come from this file. The
  // b.jpg entry belongs to no slide.
  std::ofstream(Tmp.SysPath() + "/pics/NorvaneFolderInfo2.ini") << "[a.jpg]\nRotationAngle=6\n[b.jpg]\nRotationAngle=6\n";
  AddSlide("object t:Text\n FontName=Serif\n object k:KeyPoint\n  FontName=Hidden\n end\nend\n"
           "object i:Image\n ImageName=" + Pic + "\nend\n");
  AddSlide("object u:Text\n FontName=SERIF\nend\nobject v:Text\n FontName=Mono\nend\n"
           "object j:Image\n ImageName=" + Tmp.SysPath() + "/pics/A.JPG\nend\n"
           "object b:Button\n Action=runpresentation x.kiv\n Theme=glass\nend\n");
  TRef<TStringList> Fonts = MakeRef<TStringList>();
  // Must be gone afterwards: the query replaces the list's content instead of adding to it.
  Fonts->Add(u"stale");
  FindAllFonts(Fonts.Get(), P.Get());
  // Serif and SERIF fold into one lower-case entry and Mono gives the second, in order of first
  // use. The key point's FontName, Hidden, is not counted.
  ASSERT_EQ(Fonts->GetCount(), 2);
  EXPECT_EQ(Fonts->GetString(0), u"serif");
  EXPECT_EQ(Fonts->GetString(1), u"mono");

  TRef<TIniFile> Show = MakeRef<TIniFile>();
  WriteRotationsToIni(Show.Get(), P.Get());
  TIniSection* R = Show->FindSection(u"RotationState");
  ASSERT_TRUE(R);
  const std::string Bytes = IniBytes(Show.Get());
  size_t Lines = 0;
  for (size_t At = Bytes.find(";\""); At != std::string::npos; At = Bytes.find(";\"", At + 1)) ++Lines;
  EXPECT_EQ(Lines, 1u) << "the same picture in another case is examined once";
  EXPECT_NE(IniBytes(Show.Get()).find(";\"" + Pic + "\"=6"), std::string::npos) << IniBytes(Show.Get());

  EXPECT_TRUE(IsRunSlideshowInProject(P.Get()));

  std::filesystem::create_directories(Tmp.SysPath() + "/Buttons/glass");
  std::ofstream(Tmp.SysPath() + "/Buttons/glass/g.png") << "x";
  TRef<TStringList> Files = MakeRef<TStringList>();
  GetButtonsFiles(Files.Get(), P.Get(), Tmp / u"Buttons");
  ASSERT_EQ(Files->GetCount(), 1);
  EXPECT_EQ(Files->GetString(0), Tmp / u"Buttons/glass/g.png");
}
