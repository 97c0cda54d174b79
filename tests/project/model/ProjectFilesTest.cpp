/*
 * Checks which files a project is found to use, by parsing short project texts and comparing the
 * resulting lists with files laid out in a temporary folder. The button theme fixture builds that
 * folder, and the file list fixture derives from it, so both work on the same two themes. Texts go
 * through IniFromText into a parsed file, the collector fills string lists, and those are copied
 * into vectors for comparison. The last fixture needs the engine's global program object as well,
 * and covers searches by GUID and the detection of music and video types.
 */
#include "project/model/ProjectFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "base/StringList.h"
#include "app/core/KivProgram.h"
#include "project/format/IniQueries.h"
#include "project/model/ButtonThemeFiles.h"
#include "project/model/ObjectUtilities.h"

namespace {

// Copies the entries in list order and keeps repeats, so a comparison with the result also checks
// order and duplicates unless the caller sorts first.
std::vector<String> ProjFilesOf(TStringList* L) {
  std::vector<String> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->GetString(I));
  return R;
}

// A buttons folder with the themes "aqua" and "glass".
class ButtonThemes : public testing::Test {
protected:
  TTempFolder T;
  String Buttons;
  void SetUp() override {
    for (const char* F : {"aqua/a.png", "aqua/btn.ini", "glass/g.png"}) {
      std::filesystem::create_directories(std::filesystem::path(T.SysPath() + "/Buttons/" + F).parent_path());
      std::ofstream(T.SysPath() + "/Buttons/" + F) << "x";
    }
    // This folder sits beside Buttons and holds a real file, so a theme name such as "../outside"
    // would reach something that exists. If such a name were followed, private.key would turn up
    // in the result and the comparison would fail.
    std::filesystem::create_directories(T.SysPath() + "/outside");
    std::ofstream(T.SysPath() + "/outside/private.key") << "x";
    Buttons = T / u"Buttons";
  }
  // The result is sorted because directory iteration has no fixed order; the expected vectors in
  // the tests are written in sorted order for the same reason.
  std::vector<String> FilesOf(const std::string& Project) {
    TRef<TIniFile> Ini = IniFromText(Project);
    TRef<TStringList> Files = MakeRef<TStringList>();
    GetButtonsFiles2(Files.Get(), Ini.Get(), Buttons);
    std::vector<String> R = ProjFilesOf(Files.Get());
    std::sort(R.begin(), R.end());
    return R;
  }
};

// A button whose theme is not installed or is refused gets the files of "aqua" instead. With
// "gone" on the slide and "aqua" in the dialog, both lead to the same two files, which must still
// appear once.
TEST_F(ButtonThemes, ThemesOfSlidesAndDialogs) {
  const std::vector<String> Glass{Buttons + u"/glass/g.png"};
  const std::vector<String> Aqua{Buttons + u"/aqua/a.png", Buttons + u"/aqua/btn.ini"};
  // Used twice: listed once.
  EXPECT_EQ(FilesOf("[Times]\nopt_slidescount=2\n[Slide1]\nobject b:Button\n Theme=glass\nend\n"
                    "[Slide2]\nobject b:Button\n Theme=glass\nend\n"),
            Glass);
  // Inside a key point: not a use.
  EXPECT_EQ(FilesOf("[Slide1]\nobject b:Box\n object k:KeyPoint\n  Theme=glass\n end\nend\n"), std::vector<String>{});
  // The "aqua" fallback depends on a button asking for a theme: a slide with just a Box yields an
  // empty list.
  EXPECT_EQ(FilesOf("[Slide1]\nobject b:Box\nend\n"), std::vector<String>{});
  // Not installed, with "aqua" also used: the "aqua" files once.
  EXPECT_EQ(FilesOf("[Slide1]\nobject b:Button\n Theme=gone\nend\n[dialog_help]\nobject c:Button\n Theme=aqua\nend\n"),
            Aqua);
  // A name leading outside the buttons folder is no theme.
  for (const char* Bad : {"../outside", "..", "x/../../outside"})
    EXPECT_EQ(FilesOf(std::string("[Slide1]\nobject b:Button\n Theme=") + Bad + "\nend\n"), Aqua) << Bad;
  // Custom dialogs count.
  EXPECT_EQ(FilesOf("[Main]\nopt_customdialogscount=1\n[dialog_1_]\nobject b:Button\n Theme=glass\nend\n"), Glass);
}

TEST_F(ButtonThemes, InstalledThemesAndAMissingFolder) {
  TRef<TStringList> L = MakeRef<TStringList>();
  // The entry put in beforehand must be gone afterwards, which shows that the list is replaced and
  // not appended to. The second call, on a folder that does not exist, must likewise leave the
  // list empty rather than keep the two names from the first.
  L->Add(u"stale");
  GetListOfButtonsThemes(L.Get(), Buttons);
  std::vector<String> Names = ProjFilesOf(L.Get());
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<String>{u"aqua", u"glass"}));
  GetListOfButtonsThemes(L.Get(), T / u"none");
  EXPECT_EQ(L->GetCount(), 0);
  EXPECT_FALSE(IsSafeThemeName(u"../x"));
  EXPECT_FALSE(IsSafeThemeName(u""));
  EXPECT_TRUE(IsSafeThemeName(u"my theme"));
}

class ProjectFileList : public ButtonThemes {
protected:
  // UpdateList works from the parsed text passed to it; the project path is set but no file is
  // written there. The folders have to be assigned before the call, since the expected paths are
  // built from them.
  TRef<TGetProjFiles> Collect(const std::string& Project, bool IncludeResources) {
    TRef<TIniFile> Ini = IniFromText(Project);
    TRef<TGetProjFiles> P = MakeRef<TGetProjFiles>();
    P->ButtonsFolder = Buttons;
    P->VideoStylesFolder = T / u"styles";
    P->ProjectFile = T / u"show/p.kiv";
    P->UpdateList(IncludeResources, Ini.Get(), nullptr);
    return P;
  }
};

// Three slides name one picture twice, one background repeatedly and one file that does not exist.
// The texts use absolute system paths, so the expected values are converted with SysPathToString
// before comparing.
TEST_F(ProjectFileList, BackgroundsRepeatsAndMissing) {
  std::ofstream(T.SysPath() + "/pic.jpg") << "x";
  std::ofstream(T.SysPath() + "/bg.jpg") << "x";
  const std::string Pic = T.SysPath() + "/pic.jpg", Bg = T.SysPath() + "/bg.jpg";
  const std::string Project =
      "[Main]\nopt_bstyle=2\nopt_bfn=" + Bg + "\n[Times]\nopt_slidescount=3\n"
      "[Slide1]\nbstyle=2\nbfn=" + Bg + "\nobject Container:Root\n object a:Image\n  ImageName=" + Pic + "\n end\nend\n"
      "[Slide2]\nbstyle=2\nbfn=" + Bg + "\nobject Container:Root\n object b:Image\n  ImageName=" + Pic + "\n end\nend\n"
      "[Slide3]\nobject Container:Root\n object c:Image\n  ImageName=" + T.SysPath() + "/gone.jpg|x\n end\nend\n";
  TRef<TGetProjFiles> P = Collect(Project, false);
  const String SPic = SysPathToString(Pic), SBg = SysPathToString(Bg);
  // Files keeps the repeated picture, one entry per use, while the background shared by the
  // project and two slides is listed once, after the pictures. UniqueFiles drops the second
  // picture entry. In both, the absent file keeps its "|x" suffix, but MissingFiles holds the bare
  // path "gone.jpg", so the suffix has to come off there.
  EXPECT_EQ(ProjFilesOf(P->Files), (std::vector<String>{SPic, SPic, T / u"gone.jpg|x", SBg}));
  EXPECT_EQ(ProjFilesOf(P->UniqueFiles), (std::vector<String>{SPic, T / u"gone.jpg|x", SBg}));
  EXPECT_EQ(ProjFilesOf(P->MissingFiles), std::vector<String>{T / u"gone.jpg"});
}

// The project names no style, yet opt_fcp=1 brings in NavBar.ini from "Video style.kv". The styles
// folder is not created here, so the entry is listed whether or not the file exists. Theme files
// join the list when resources are requested.
TEST_F(ProjectFileList, NavigationBarAndResources) {
  const std::string Project = "[Main]\nopt_fcp=1\n[Slide1]\nobject Container:Root\n object b:Button\n  Theme=glass\n"
                              " end\nend\n";
  TRef<TGetProjFiles> Without = Collect(Project, false);
  EXPECT_EQ(ProjFilesOf(Without->Files), std::vector<String>{T / u"styles/Video style.kv/NavBar.ini"});
  TRef<TGetProjFiles> With = Collect(Project, true);
  const std::vector<String> All = ProjFilesOf(With->Files);
  // Membership is tested instead of the whole list, so other resource entries and their order do
  // not matter here.
  EXPECT_NE(std::find(All.begin(), All.end(), Buttons + u"/glass/g.png"), All.end());
  EXPECT_NE(std::find(All.begin(), All.end(), T / u"styles/Video style.kv/NavBar.ini"), All.end());
}

// The engine settings in a scratch data folder, freed afterwards.
class ObjectUtilities : public testing::Test {
protected:
  void SetUp() override {
    // Both variables are set before Prog is first called, so that folders derived from them lie in
    // the scratch folder and not in the user's home. The final 1 replaces values already in the
    // environment.
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    Prog(TResumeProc())->CurrentProjectFile = Tmp / u"show/p.kiv";
  }
  // TearDown runs before the fixture's members are destroyed, so the program object is released
  // while its scratch folder still exists, and the next test starts without its state.
  void TearDown() override { FreeKivProgram(); }
  TTempFolder Tmp;
};

// GUIDs are matched without letter case, so "{x}" finds object a with "{X}" first, although b
// holds the exact spelling. Collecting them keeps both spellings as separate entries and skips
// "{Y}", which lies inside a key point. The main video is b, the Video object with ImageIndex=1.
TEST_F(ObjectUtilities, GuidSearchesAndSoundtrack) {
  TRef<TIniFile> Ini = IniFromText("[S]\nobject a:Image\n GUID={X}\n object k:KeyPoint\n  object in:Image\n"
                                   "   GUID={Y}\n  end\n end\nend\nobject b:Video\n GUID={x}\n ImageIndex=1\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  EXPECT_EQ(FindObjectSection(S, u"{x}"), FindIniObject(S, u"a")) << "the earlier of two equal GUIDs";
  EXPECT_EQ(FindObjectSection(S, u"{Y}"), nullptr) << "key points are not entered";
  TRef<TStringList> G = MakeRef<TStringList>();
  GetGUIDsFromSection(S, G.Get());
  EXPECT_EQ(ProjFilesOf(G.Get()), (std::vector<String>{u"{X}", u"{x}"}));
  EXPECT_EQ(ReadMainVideoGUID(S), u"{x}");
  EXPECT_FALSE(FindViewPortInIni(S));

  TRef<TIniFile> NoMusic = IniFromText("[Main]\nx=1\n");
  // The flags start as true so that the check proves the call clears them rather than leaving them
  // untouched.
  bool Wma = true, Ogg = true, M4a = true, Flac = true, Video = true;
  FindWmaOggM4a(NoMusic.Get(), Wma, Ogg, M4a, Flac, Video);
  EXPECT_FALSE(Wma || Ogg || M4a || Flac || Video);
  // The query also changes the project: a Music object now exists in Main although the text had
  // none.
  EXPECT_NE(FindIniObject(NoMusic->FindSection(u"Main"), u"Music"), nullptr);

  TRef<TIniFile> Sound = IniFromText("[Times]\nopt_slidescount=1\n[Slide1]\nobject i:Image\nend\n[Main]\n"
                                     "object Music:Music\n object Track1:TMusicTrack\n  object Item1:TMusicItem\n"
                                     "   FileName=/m/clip.MP4\n  end\n end\nend\n");
  // The slide holds just an image, so the answer comes from the music item, whose extension is
  // matched in capitals too.
  EXPECT_TRUE(IsVideoInProject(Sound.Get(), false));
  FindWmaOggM4a(Sound.Get(), Wma, Ogg, M4a, Flac, Video);
  EXPECT_TRUE(Video);
  // The former track with clip.MP4 must disappear along with its video flag; the new item's .wma
  // name then sets the Wma flag alone of the two checked.
  MakeSingleMusicObjectAndDeleteOthers(Sound.Get(), u"/m/one.wma", 5000);
  FindWmaOggM4a(Sound.Get(), Wma, Ogg, M4a, Flac, Video);
  EXPECT_TRUE(Wma);
  EXPECT_FALSE(Video);
  EXPECT_FALSE(IsVideoInProject(Sound.Get(), false));
}

}  // namespace
