#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "app/core/KivProgram.h"
#include "base/ByteStringList.h"
#include "base/CheckBoxState.h"
#include "files/TempFolders.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "project/edit/KivProject.h"
#include "project/edit/NewProject.h"
#include "project/edit/Slide.h"
#include "project/edit/Slides.h"
#include "slideshow/effects/EffectManager.h"
#include "slideshow/effects/EffectManagerData.h"
#include "slideshow/effects/EffectProp.h"

namespace {

// The engine settings in a scratch data folder, the effect stores in a
// resource root of their own, a fresh project.
class NewProjectTest : public testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    SetTempRootBase(Tmp.Path() + u"/tmproot");
    std::filesystem::create_directories(Tmp.SysPath() + "/res/Transitions");
    InitVirtFileSystem(CommaList(StringToByteString(Tmp.Path() + u"/res/"), '|'), 0);
    P = MakeRef<TKivProject>();
  }
  void TearDown() override {
    P = TRef<TKivProject>();
    ReleaseAllTempDirs();
    SetTempRootBase(u"");
    ClearVirtFileSystem();
    SetPathModifiersList(TPathModifiersList());
    FreeKivProgram();
  }
  void Store(const char* Name, const std::string& Text) {
    std::ofstream(Tmp.SysPath() + "/res/Transitions/" + Name, std::ios::binary) << Text;
  }
  // "key=value" of each plain key of [Main], in order.
  std::vector<std::string> MainKeys() {
    std::vector<std::string> R;
    TIniSection* M = P->Ini()->FindSection(u"Main");
    for (int32_t I = 0; M && I < M->GetCount(); ++I)
      if (TIniItem* It = M->GetItem(I); It->IsIdent()) R.push_back(U8(It->GetName()) + "=" + U8(It->GetValue()));
    return R;
  }
  TTempFolder Tmp;
  TRef<TKivProject> P;
};

TEST_F(NewProjectTest, NewProjectKeysInTheirStoredOrder) {
  InitKivProject(P.Get(), false);
  TKivProgram* Prg = Prog(TResumeProc());
  const std::vector<std::string> Expected = {
      // Identity keys.
      "filetype=Project file of KIV Vistrel", "CreationTool=KIV Vistrel 12.05", "KivVersion=12.05 ",
      "globalversion=1", "minorversion=34", "type=save", "PathToButtons=" + U8(Prg->ButtonsRoot),
      // Duration and playback.
      "DefDuration=5000", "opt_repeat=Close", "opt_manualshow=0", "opt_synchpermitcontrol=1", "opt_exitonmove=0",
      "opt_lockwheel=1", "opt_leftmouse=None", "opt_rightmouse=Next slide", "opt_hidecursor=2",
      "opt_hc2_hideinterval=3", "opt_fcp=1",
      // Navigation bar.
      "opt_nav_schema=Video style", "opt_hidenavbar=1", "opt_nav_hideinterval=3", "opt_nav_fadein=200",
      "opt_nav_hidefadeout=300", "opt_nav_viewscale=9", "opt_nav_usevideoscale=0", "opt_nav_offset=1.5",
      "opt_cp=Bottom", "opt_nav_hue=0", "opt_nav_wndbottom=1", "opt_nav_showbg=1", "opt_nav_videoexit=1",
      // Screen.
      "AspectRatio=", "opt_scr_full=1", "opt_scr_width=1920", "opt_scr_height=1080", "opt_scr_hidercolor=0",
      "opt_withoutborder=0", "opt_scr_caption=", "opt_scr_unsharpamount=0",
      // Background: the colour style is stored plus 1.
      "opt_bstyle=1", "opt_bfn=", "opt_bcolor=0", "opt_bcolor1=16711680", "opt_bcolor2=0", "opt_bcolorStyle=1",
      "opt_bsize=100", "opt_scrpercent=100", "opt_slidemode=0",
      // Comments.
      "Comment_DefText=", "Comment_FontName=Arial", "Comment_FontStyle=", "Comment_FontColor=16777215",
      "Comment_LineHeight=4", "Comment_Align=Center", "Comment_LinesSpacing=0", "Comment_Offset=3",
      "Comment_Position=Top",
      // Icon, synchronisation, logo.
      "opt_useicon=0", "opt_iconfn1=", "opt_syncmode=1", "opt_pausewheninactive=1", "opt_logo=0", "opt_logo_fn=",
      "opt_logo_pos=7", "opt_logo_opacity=100", "opt_logo_offset=20", "opt_logo_size=30",
      // Viewer lock and exit.
      "opt_usepass=0", "opt_Pass=", "opt_runapponexit=0", "opt_runapponexitfn=", "opt_runapponexitiflastslide=1",
      "opt_lockf1=0",
      // Project kind, export and style.
      "IsTemplate=0", "opt_exportaudiotracks=0", "opt_exportaudiotracksbitrate=256", "style_name=My style",
      "style_category=User styles", "style_author=", "style_useaspect=0", "style_guid=", "opt_prog_voicefolder=",
      "opt_locktrackofslides=0", "opt_exefn=", "opt_exezipfn=", "opt_scrfn=", "opt_macfolder=",
      // The localised project name (no language file here), the buttons.
      "projectname=", "opt_newnavbuttons_count=3", "opt_newnavbutton1=home", "opt_newnavbutton2=pause",
      "opt_newnavbutton3=print", "opt_cpbuttons_def_count=4", "opt_cpbutton_def1=help", "opt_cpbutton_def2=exit",
      "opt_cpbutton_def3=backward", "opt_cpbutton_def4=forward",
      // Shadows.
      "Comment_ShadowEnable=1", "Comment_ShadowColor=0", "Comment_ShadowAngle=45", "Comment_ShadowDistance=1.5",
      "Comment_ShadowSize=16", "Comment_ShadowOpacity=59", "Comment_ShadowSpreadIndex=0",
      "opt_global_ShadowEnable=0", "opt_global_ShadowColor=0", "opt_global_ShadowAngle=45",
      "opt_global_ShadowDistance=1.5", "opt_global_ShadowSize=16", "opt_global_ShadowOpacity=59",
      "opt_global_ShadowSpreadIndex=0"};
  EXPECT_EQ(MainKeys(), Expected);
  // The radio entries select a value and make no keys of their own.
  EXPECT_EQ(P->Ini()->FindSection(u"Main")->FindIdent(u"opt_bstyle=3"), nullptr);
  EXPECT_EQ(P->GetString(u"::opt_bstyle=1"), u"1");
  EXPECT_EQ(P->GetString(u"::opt_bcolorStyle:0"), u"0");
  EXPECT_EQ(P->FileName, u"");
  EXPECT_FALSE(P->IsLocked());
}

TEST_F(NewProjectTest, DefaultTransitionsComeFromTheStores) {
  // The program's store has "dissolve" and the default time; the user's
  // store has a transition of its own.
  Store("effectstore.ini",
        "[Main]\nobject TheEffect:AnEffect\n  time=1200\n  object dissolve:dissolve\n    caption=Dissolve\n"
        "    checked=0\n  end\nend\n");
  Store("effectuser.ini", "[Main]\nobject TheEffect:AnEffect\n  object mine:dissolve\n    caption=Mine\n  end\nend\n");
  for (const bool WithDissolve : {false, true}) {
    SCOPED_TRACE(WithDissolve);
    P = MakeRef<TKivProject>();
    InitKivProject(P.Get(), WithDissolve);
    TKIVEffectManager* M = P->EffectManager;
    EXPECT_EQ(M->GetTime(), 1200);
    ASSERT_NE(M->FindEffect(u"default"), nullptr);
    EXPECT_EQ(M->FindEffect(u"default")->GetChecked(), cbs_Checked);
    EXPECT_EQ(M->FindEffect(u"mine"), nullptr);
    TEffectProp* Dissolve = M->FindEffect(u"dissolve");
    if (!WithDissolve) {
      // Only "default" is checked: the project's root holds no effect.
      EXPECT_EQ(Dissolve, nullptr);
      EXPECT_EQ(M->GetCountEx(false), 0);
      continue;
    }
    ASSERT_NE(Dissolve, nullptr);
    EXPECT_EQ(M->GetCountEx(false), 1);
    EXPECT_EQ(Dissolve->GetChecked(), cbs_Checked);
    EXPECT_EQ(U8(Dissolve->GetPropValue(u"caption")), "Dissolve");
    // The entry is the project's own, in its [Main] root.
    EXPECT_NE(ParseIniPath(P->Ini()->FindSection(u"Main"), u"TheEffect:dissolve", u':', false), nullptr);
  }
}

// The program's own store, as it ships among the resources: a new project
// gets its dissolve, checked, and the store's default time, and every
// transition the program draws is there.
TEST_F(NewProjectTest, TheShippedStoreGivesTheDefaultTransitions) {
  ClearVirtFileSystem();
  InitVirtFileSystem(
      CommaList(StringToByteString(SysPathToString(std::string(TestDataDir()) + "/../../resources/All/StylesAndTransitions/")),
                '|'),
      0);
  InitKivProject(P.Get(), true);
  TKIVEffectManager* M = P->EffectManager;
  EXPECT_EQ(M->GetTime(), 2000);
  TEffectProp* Dissolve = M->FindEffect(u"dissolve");
  ASSERT_NE(Dissolve, nullptr);
  EXPECT_EQ(Dissolve->GetChecked(), cbs_Checked);
  EXPECT_EQ(Dissolve->GetStdEffectNum(), 2);
  // The store itself: each kind under its own id and standard number.
  TRef<TIniFile> Store = MakeRef<TIniFile>();
  ASSERT_TRUE(Store->LoadFromFile(
      SysPathToString(std::string(TestDataDir()) + "/../../resources/All/StylesAndTransitions/Transitions/effectstore.ini")));
  TRef<TKIVEffectManager> S = MakeRef<TKIVEffectManager>(new TIniEffectManagerData(Store.Get()));
  const char16_t* const Kinds[] = {u"dissolve", u"hourhand", u"shapes", u"gates", u"page", u"mosaic",
                                   u"push",     u"slide",    u"curling", u"flip", u"swap"};
  for (int32_t I = 0; I < 11; ++I) {
    TEffectProp* E = S->FindEffect(Kinds[I]);
    ASSERT_NE(E, nullptr) << I;
    EXPECT_EQ(E->GetStdEffectNum(), I == 0 ? 2 : I + 3) << I;
    EXPECT_EQ(U8(E->GetEffType()), U8(Kinds[I]));
  }
}

TEST_F(NewProjectTest, MissingStoresGiveOnlyTheDefaultTime) {
  InitKivProject(P.Get(), true);
  EXPECT_EQ(P->EffectManager->FindEffect(u"dissolve"), nullptr);
  // An empty store answers the effects root's own default time.
  EXPECT_EQ(P->EffectManager->GetTime(), 2000);
}

TEST_F(NewProjectTest, LastSlideToTheMusicEnd) {
  EXPECT_FALSE(SetLastSlideToMusicEnd(P.Get(), 30000));  // no slides
  for (int32_t T : {10000, 10000, 5000}) P->Slides->Add()->SetTime(T);
  EXPECT_FALSE(SetLastSlideToMusicEnd(P.Get(), 0));
  EXPECT_FALSE(SetLastSlideToMusicEnd(P.Get(), 20050));
  EXPECT_EQ(P->Slides->GetItem(2)->Time, 5000);
  EXPECT_TRUE(SetLastSlideToMusicEnd(P.Get(), 20100));
  EXPECT_EQ(P->Slides->GetItem(2)->Time, 100);
  EXPECT_EQ(P->TotalTime(), 20100);
}

TEST_F(NewProjectTest, MoveAllPointsToRightAndSlideAtTime) {
  P->Slides->Add()->SetTime(1000);
  EXPECT_FALSE(MoveAllPointsToRight(P.Get(), 0));
  EXPECT_EQ(P->Slides->GetSelCount(), 0);
  P->Slides->Add()->SetTime(2000);
  P->Slides->Add()->SetTime(3000);
  // Slides at 0, 1000, 3000; total 6000.
  EXPECT_EQ(FindSlideAtTime(0, P.Get()), 0);
  EXPECT_EQ(FindSlideAtTime(999, P.Get()), 0);
  EXPECT_EQ(FindSlideAtTime(1000, P.Get()), 1);
  EXPECT_EQ(FindSlideAtTime(5999, P.Get()), 2);
  EXPECT_EQ(FindSlideAtTime(6000, P.Get()), -1);
  EXPECT_EQ(FindSlideAtTime(-1, P.Get()), -1);
  // Every slide but the first moves by max(time, total) + 2000 = 8000.
  EXPECT_TRUE(MoveAllPointsToRight(P.Get(), 1000));
  EXPECT_EQ(P->Slides->GetSelCount(), 0);
  ASSERT_EQ(P->Slides->GetCount(), 3);
  EXPECT_EQ(P->Slides->GetPosition(0), 0);
  EXPECT_EQ(P->Slides->GetPosition(1), 9000);
  EXPECT_EQ(P->Slides->GetPosition(2), 11000);
}

}  // namespace
