#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/KivProgram.h"
#include "app/core/ProgDummy.h"
#include "base/ByteStringList.h"
#include "files/FileUtils.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "project/edit/KivLoadSave.h"

namespace {

std::string LoadSaveFileText(const String& Path) {
  std::ifstream F(StringToSysPath(Path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// Every entry of the folder other than the named ones.
int LoadSaveStrayEntries(const TTempFolder& Tmp, std::initializer_list<std::string> Keep) {
  int N = 0;
  for (const auto& E : std::filesystem::directory_iterator(Tmp.SysPath())) {
    bool Kept = false;
    for (const auto& K : Keep) Kept = Kept || E.path().filename() == K;
    N += Kept ? 0 : 1;
  }
  return N;
}

class KivLoadSaveTest : public testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
  }
  void TearDown() override {
    // The repair asks the engine's program data for its base folder.
    FreeProgDummy();
    FreeKivProgram();
  }
  TTempFolder Tmp;
};

TEST_F(KivLoadSaveTest, SafeSaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  const String Show = Tmp / u"Show.kiv";
  TRef<TIniFile> Ini = IniFromText("[Main]\nprojectname=First\n");
  ASSERT_TRUE(SaveIniToFile(Ini.Get(), Show));
  // UTF-8 with a byte-order mark, CR LF, as every project file.
  EXPECT_EQ(LoadSaveFileText(Show), "\xEF\xBB\xBF[Main]\r\nprojectname=First\r\n");
  // A read-only project file is replaced too, and the new one is writable.
  ASSERT_EQ(chmod(StringToSysPath(Show).c_str(), 0444), 0);
  Ini = IniFromText("[Main]\nprojectname=Second\n");
  ASSERT_TRUE(SaveIniToFile(Ini.Get(), Show));
  EXPECT_EQ(LoadSaveFileText(Show), "\xEF\xBB\xBF[Main]\r\nprojectname=Second\r\n");
  struct stat St;
  ASSERT_EQ(stat(StringToSysPath(Show).c_str(), &St), 0);
  EXPECT_NE(St.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(LoadSaveStrayEntries(Tmp, {"Show.kiv", "data", "cache"}), 0);
}

TEST_F(KivLoadSaveTest, FailedSaveKeepsTheOldFileAndCleansUp) {
  // The target is a folder: the rename cannot replace it.
  const String Folder = Tmp / u"Show.kiv";
  ASSERT_TRUE(ForceCreateFolder(Folder));
  TRef<TIniFile> Ini = IniFromText("[Main]\nx=1\n");
  EXPECT_FALSE(SaveIniToFile(Ini.Get(), Folder));
  EXPECT_TRUE(FolderExists(Folder));
  EXPECT_EQ(LoadSaveStrayEntries(Tmp, {"Show.kiv", "data", "cache"}), 0);
  // A folder that does not exist: nothing written, nothing left.
  EXPECT_FALSE(SaveIniToFile(Ini.Get(), Tmp / u"none/Show.kiv"));
  EXPECT_FALSE(SaveIniToFile(nullptr, Tmp / u"x.kiv"));
  EXPECT_FALSE(FileExists(Tmp / u"x.kiv"));
}

TEST_F(KivLoadSaveTest, PathModifiersSectionListsVariablesAndStores) {
  TPathModifiersList Saved;
  ReadPathModifiersList(Saved);
  TPathModifiersList L;
  L.Add(u"%styles%", u"/r/styles", false);
  L.Add(u"%store%", u"/r/custom", true);
  SetPathModifiersList(L);
  InitVirtFileSystem(CommaList(StringToByteString(u"/r/Main/|/r/User/"), '|'), 0);
  struct Case {
    const char* Store;
    const char* Paths;
  } Cases[] = {
      {"/r/User/", "/r/User/|/r/Main/"},
      {"/r/main/", "/r/main/|/r/User/"},  // the store is left out without regard to case
      {"", "/r/Main/|/r/User/"},
  };
  for (const Case& C : Cases) {
    TRef<TIniFile> Ini = IniFromText("[Main]\n");
    AddPathModifiers(Ini.Get(), Data2ByteString(C.Store));
    EXPECT_EQ(U8(Ini->ReadString(u"PathModifiers", u"storepaths", u"?")), C.Paths) << C.Store;
    EXPECT_EQ(IniBytes(Ini.Get()),
              "\xEF\xBB\xBF[Main]\r\n[PathModifiers]\r\nEnv0=%styles%\r\nPath0=/r/styles\r\nDef0=0\r\n"
              "Env1=%store%\r\nPath1=/r/custom\r\nDef1=1\r\nCount=2\r\nstorepaths=" +
                  std::string(C.Paths) + "\r\n\r\n");
  }
  SetPathModifiersList(Saved);
  ClearVirtFileSystem();
}

TEST_F(KivLoadSaveTest, FixProjectPathsRepairsMovedFiles) {
  // The project moved to Tmp; its pictures lie beside it now.
  std::ofstream(StringToSysPath(Tmp / u"back.jpg")) << "x";
  std::ofstream(StringToSysPath(Tmp / u"logo.png")) << "x";
  std::ofstream(StringToSysPath(Tmp / u"pic.jpg")) << "x";
  std::ofstream(StringToSysPath(Tmp / u"song.mp3")) << "x";
  Prog(TResumeProc())->CurrentProjectFile = Tmp / u"show.kiv";
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nopt_bfn=C:\\old\\back.jpg\nopt_logo_fn=%store%/logo.png\nopt_iconfn1=\n"
      "object Music:Music\n  object Item1:TMusicItem\n    FileName=/old/song.mp3\n  end\nend\n"
      "[Slide1]\nbfn=/old/pic.jpg\nobject Root:Root\n  object I:Image\n    ImageName=/old/back.jpg\n  end\nend\n"
      "[Slide2]\nbfn=/old/missing.jpg\n");
  FixProjectPaths(Ini.Get());
  EXPECT_EQ(Ini->ReadString(u"Main", u"opt_bfn", u""), Tmp / u"back.jpg");
  // Path variables and empty names are left alone.
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_logo_fn", u"")), "%store%/logo.png");
  EXPECT_EQ(U8(Ini->ReadString(u"Main", u"opt_iconfn1", u"?")), "");
  EXPECT_EQ(Ini->ReadString(u"Slide1", u"bfn", u""), Tmp / u"pic.jpg");
  // A file found nowhere keeps its name.
  EXPECT_EQ(U8(Ini->ReadString(u"Slide2", u"bfn", u"")), "/old/missing.jpg");
  // The slide's objects and the soundtrack are repaired as well.
  EXPECT_EQ(TIniItem::GetValue(Ini->FindSection(u"Slide1")->ParsePath(u"Root:I:ImageName")), Tmp / u"back.jpg");
  EXPECT_EQ(TIniItem::GetValue(Ini->FindSection(u"Main")->ParsePath(u"Music:Item1:FileName")), Tmp / u"song.mp3");
  // The Music object is made when missing.
  TRef<TIniFile> Bare = IniFromText("[Main]\nx=1\n");
  FixProjectPaths(Bare.Get());
  TIniObject* Music = Bare->FindSection(u"Main")->FindObjectByType(u"Music");
  ASSERT_NE(Music, nullptr);
  EXPECT_EQ(U8(Music->GetName()), "Music");
}

}  // namespace
