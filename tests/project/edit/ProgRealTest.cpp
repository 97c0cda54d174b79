#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "app/core/ProgDummy.h"
#include "files/FileUtils.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "ini/IniFile.h"
#include "project/edit/ProgReal.h"
#include "slideshow/effectfiles/EffectResources.h"
#include "slideshow/effectfiles/UserEffects.h"

namespace {

// The engine settings in a scratch data folder with a style-pack list of one
// existing and one missing folder.
class ProgRealTest : public testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    const String Support = Tmp.Path() + u"/data/videoconverter";
    Pack = Tmp.Path() + u"/pack";
    ASSERT_TRUE(ForceCreateFolder(Pack));
    ASSERT_TRUE(ForceCreateFolder(Support + u"/StylePacks"));
    std::ofstream(StringToSysPath(Support + u"/StylePacks/StylePacks.txt"))
        << U8(Pack) << "\r\n" << U8(Tmp.Path()) << "/missing\r\n";
  }
  void TearDown() override {
    ClearVirtFileSystem();
    SetPathModifiersList(TPathModifiersList());
    FreeKivProgram();
  }
  TTempFolder Tmp;
  String Pack;
};

int32_t ProgRealCount(const TPathModifiersList& L, const String& Folder) {
  int32_t N = 0;
  for (int32_t I = 0; I < L.Count; ++I) N += L.Items[size_t(I)].Folder == Folder;
  return N;
}

TEST_F(ProgRealTest, AProjectFileNameGivesItsResourceFolder) {
  TRef<TIniFile> Ini = IniFromText("[Main]\nx=1\n");
  InitPathModifiersForVideo(Ini.Get(), u"/a/show.kiv");
  TPathModifiersList L;
  ReadPathModifiersList(L);
  EXPECT_EQ(ProgRealCount(L, u"/a/show.resources/Slide Styles"), 1);
  EXPECT_EQ(ProgRealCount(L, u"/a/show.resources/Transitions"), 1);
  EXPECT_EQ(ProgRealCount(L, u"/a/show.resources"), 1);
  EXPECT_EQ(ProgRealCount(L, Pack), 1);
  EXPECT_EQ(ProgRealCount(L, Tmp.Path() + u"/missing"), 0);
  EXPECT_EQ(L.Items[size_t(L.GetDefaultIndex(u"%styles%"))].Folder, u"/a/show.resources/Slide Styles");
  ASSERT_NE(GetVirtFileSystem(0), nullptr);
  EXPECT_EQ(GetVirtFileSystem(0)->Root, u"/a/show.resources/");
  // Without a file name and without "OverlapResourcePath": program folders only.
  InitPathModifiersForVideo(Ini.Get(), u"");
  ReadPathModifiersList(L);
  for (int32_t I = 0; I < L.Count; ++I) EXPECT_EQ(L.Items[size_t(I)].Folder.find(u"show.resources"), String::npos);
  EXPECT_EQ(GetVirtFileSystem(0)->Root, Prog(TResumeProc())->GetCustomStoreRoot());
  // "OverlapResourcePath" wins over the file name.
  Ini->WriteString(u"Main", u"OverlapResourcePath", u"/r/own");
  TRef<TProgDummy> P = TRef<TProgDummy>::Adopt(AllocProgReal());
  P->InitPathModifiersForVideo(Ini.Get());
  EXPECT_EQ(GetVirtFileSystem(0)->Root, u"/r/own/");
}

TEST_F(ProgRealTest, AnswersFromTheEngineSettings) {
  const TAllocProgData Saved = AllocProgData;
  InstallProjectEdit();
  EXPECT_EQ(AllocProgData, &AllocProgReal);
  AllocProgData = Saved;
  TRef<TProgDummy> P = TRef<TProgDummy>::Adopt(AllocProgReal());
  TKivProgram* K = Prog(TResumeProc());
  K->ProjectBaseDir = u"/base";
  EXPECT_EQ(P->ButtonsRoot(), K->ButtonsRoot);
  EXPECT_EQ(P->RootAppData_CurVer(), K->VersionedFolder);
  EXPECT_EQ(P->KivRootResources(), K->Resources);
  EXPECT_EQ(P->BaseDir(), u"/base");
  K->Version = u"12";
  K->MinorVersion = u"";
  EXPECT_EQ(P->Prog_VersionWithZero(), u"12.0");
  EXPECT_EQ(P->Prog_MinVersion(), u"0");
  K->Version = u"12.5";
  K->MinorVersion = u"3";
  EXPECT_EQ(P->Prog_VersionWithZero(), u"12.5");
  EXPECT_EQ(P->Prog_MinVersion(), u"3");
}

// The effect files' hooks filled at start-up (a new effect file's seed is
// checked with the editing project, EffectEditProjectTest.cpp): an opened
// effect file has its resources repaired against its own folder (a picture
// named in another folder, lying beside the effect, is found).
TEST_F(ProgRealTest, TheEffectFileHooksAreFilled) {
  const auto SavedAlloc = AllocProgData;
  const auto SavedEditor = GetProjectForEditorHook;
  const auto SavedCatch = BugCatchEffectResourcesHook;
  InstallProjectEdit();
  AllocProgData = SavedAlloc;
  ASSERT_NE(GetProjectForEditorHook, nullptr);
  ASSERT_NE(BugCatchEffectResourcesHook, nullptr);
  const String Folder = Tmp.Path() + u"/effect";
  ASSERT_TRUE(ForceCreateFolder(Folder));
  std::ofstream(StringToSysPath(Folder + u"/pic.jpg")) << "x";
  TRef<TIniFile> Opened = MakeRef<TIniFile>();
  Opened->WriteString(u"Main", u"bfn", u"/elsewhere/old/pic.jpg");
  BugCatchEffectResourcesHook(Opened.Get(), Folder + u"/fx.kivf");
  EXPECT_EQ(Opened->ReadString(u"Main", u"bfn", u""), Folder + u"/pic.jpg");
  FreeProgDummy();  // made by the repair's first look at the program data
  GetProjectForEditorHook = SavedEditor;
  BugCatchEffectResourcesHook = SavedCatch;
}

}  // namespace
