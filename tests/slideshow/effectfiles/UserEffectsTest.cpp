/*
 * Tests a store of user effects whose INI holds the list of effects, while the sections of each
 * effect live in a file of its own, such as fade/fade.effsrc below the store folder. The first
 * request for a section opens that file and keeps it in memory; SaveEffect writes it back and
 * brings the referenced pictures into the effect's folder. Tree snapshots show which calls leave
 * the disk alone. The last test reaches the same files by opening a project, with hooks installed
 * that it has to take back.
 */
#include "slideshow/effectfiles/UserEffects.h"

#include <gtest/gtest.h>

#include "../../files/virtual/ResourceTreeTools.h"
#include "../effects/EffectTestDoc.h"
#include "TempFolder.h"
#include "base/ByteStringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"
#include "project/convert/KivProjectConverter1.h"
#include "project/convert/OpenKivProject.h"
#include "slideshow/effects/EffectStores.h"

namespace {

using Strings = std::vector<std::string>;

std::string UserSys(const String& T) { return StringToSysPath(T); }

// The version has to be one the opener accepts; a later test shows that a file with MinorVersion=0
// is refused.
std::string EffectFile(const char* Marker) {
  return std::string("[Main]\nMinorVersion=34\n[effect_{A}]\nMarker=") + Marker + "\n";
}

// Both effects name the same section id {A}, so the Marker value is what tells whose file was
// opened. wipe has no time of its own and falls back to the 2000 of the root object.
constexpr const char* CStore =
    "[Main]\nobject TheEffect:AnEffect\n  time=2000\n  object fade:custom\n    slide_1={A}\n    time=1500\n  end\n"
    "  object wipe:custom\n    slide_1={A}\n  end\nend\n";

// A user store over a scratch store folder.
class UserStore : public ::testing::Test {
protected:
  TTempFolder Tmp;
  String Folder;
  TRef<TIniFile> Ini;
  TRef<TKIVEffectManager> M;
  void SetUp() override {
    InstallKivConverter1();
    Folder = Tmp / u"store/Transitions/";
    PutFile(Folder + u"fade/fade.effsrc", EffectFile("fade"));
    PutFile(Folder + u"wipe/wipe.effsrc", EffectFile("wipe"));
    Ini = IniFromText(CStore);
    M = MakeRef<TKIVUserEffectManager>(new TIniEffectManagerData(Ini.Get()), Folder);
  }
  // The manager works on Ini, so it is released while Ini and the scratch folder still exist.
  void TearDown() override { M.Reset(); }
  // Index 0 is the section named by slide_1; false means that a missing section is not created.
  std::string Marker(TEffectProp* E) { return Value(E->GetResource(0, false), u"Marker"); }
};

TEST_F(UserStore, SectionsComeFromTheEffectFileReadOnce) {
  TEffectProp* Fade = M->FindEffect(u"fade");
  ASSERT_TRUE(dynamic_cast<TUserEffectProp*>(Fade));
  EXPECT_EQ(UserSys(static_cast<TUserEffectProp*>(Fade)->EffectFileName()), UserSys(Folder) + "fade/fade.effsrc");
  EXPECT_EQ(Marker(Fade), "fade");
  PutFile(Folder + u"fade/fade.effsrc", EffectFile("changed"));
  EXPECT_EQ(Marker(Fade), "fade");  // kept in memory, not read again
  // The store INI holds no source section of its own.
  EXPECT_FALSE(Ini->FindSection(u"effect_{A}"));
  // A new id opens the file of that id.
  Fade->SetEffectData(u"wipe", u"custom");
  EXPECT_EQ(Marker(Fade), "wipe");
}

TEST_F(UserStore, OwnTimeWinsOverTheRoot) {
  EXPECT_EQ(M->FindEffect(u"fade")->GetTime(), 1500);
  EXPECT_EQ(M->FindEffect(u"wipe")->GetTime(), 2000);
}

TEST_F(UserStore, SavingAnEntryNeverLoadedWritesNothing) {
  const auto Before = SnapshotTree(Tmp.Path());
  TEffectProp* Wipe = M->FindEffect(u"wipe");
  // Saving an opened effect stamps minorversion into its store entry, as later tests show.
  // Comparing the keys proves that an entry never opened gets no such stamp.
  const Strings Keys0 = Keys(Wipe->FIni);
  Wipe->SaveEffect();
  EXPECT_EQ(Keys(Wipe->FIni), Keys0);
  EXPECT_EQ(SnapshotTree(Tmp.Path()), Before);
}

// Reading a section of an effect whose file is missing finds none and
// prepares nothing: no editing project is asked for, and saving then writes
// nothing; making the section prepares the file.
TEST_F(UserStore, AReadOfAMissingFilePreparesNothing) {
  // The lambda below captures nothing, so the counter has to be static. It is set back to 0
  // because a static outlives one run of the test.
  static int Asked = 0;
  Asked = 0;
  const auto Saved = GetProjectForEditorHook;
  GetProjectForEditorHook = [](int32_t) -> TIniFile* {
    ++Asked;
    return nullptr;
  };
  TEffectProp* E = M->AllocEffect();
  ASSERT_TRUE(E);
  E->SetEffectData(u"fresh", u"custom");
  const auto Before = SnapshotTree(Tmp.Path());
  EXPECT_FALSE(E->GetResource(0, false));
  E->SaveEffect();
  EXPECT_EQ(Asked, 0);
  EXPECT_EQ(SnapshotTree(Tmp.Path()), Before);
  // The hook is asked once and offers no project, yet the section is still made.
  EXPECT_TRUE(E->GetResource(0, true));
  EXPECT_EQ(Asked, 1);
  GetProjectForEditorHook = Saved;
}

TEST_F(UserStore, MissingFileIsPreparedInMemoryAndMadeOnSave) {
  TEffectProp* E = M->AllocEffect();
  ASSERT_TRUE(E);
  E->SetEffectData(u"fresh", u"custom");
  const auto Before = SnapshotTree(Tmp.Path());
  // With true, the missing section is created under a new id, and the file around it exists only
  // in memory until SaveEffect.
  TIniList* S = E->GetResource(0, true);
  ASSERT_TRUE(S);
  S->SetString(u"Marker", u"new");
  EXPECT_EQ(SnapshotTree(Tmp.Path()), Before);  // nothing on disk yet
  E->SaveEffect();
  const std::string Saved = GetFile(Folder + u"fresh/fresh.effsrc");
  EXPECT_NE(Saved.find("minorversion=34"), std::string::npos) << Saved;
  // The id is generated and cannot be predicted, so the search starts at the end of the section
  // header, "}]", and expects Marker as its first line.
  EXPECT_NE(Saved.find("}]\r\nMarker=new"), std::string::npos) << Saved;
  EXPECT_EQ(Value(E->FIni, u"minorversion"), "34");
}

TEST_F(UserStore, SaveCopiesResourcesIntoTheEffectFolder) {
  PutFile(Tmp / u"pics/p.png", "P");
  PutFile(Folder + u"fade/fade.effsrc",
          "[Main]\nMinorVersion=34\n[effect_{A}]\nobject pic:Image\n  ImageName=" + UserSys(Tmp / u"pics/p.png") +
              "\nend\n");
  TCommaList Roots;
  Roots.Str = StringToByteString(Tmp / u"store");
  // The store folder's parent is the root, so a copy in Transitions/fade can be written as
  // %store%/Transitions/fade/p.png.
  InitVirtFileSystem(Roots, 0);
  TEffectProp* Fade = M->FindEffect(u"fade");
  // The section has to be read first: saving an entry that was never opened writes nothing.
  ASSERT_TRUE(Fade->GetResource(0, false));
  Fade->SaveEffect();
  ClearVirtFileSystem();
  EXPECT_EQ(GetFile(Folder + u"fade/p.png"), "P");
  const std::string Saved = GetFile(Folder + u"fade/fade.effsrc");
  EXPECT_NE(Saved.find("ImageName=%store%/Transitions/fade/p.png"), std::string::npos) << Saved;
  EXPECT_EQ(Value(Fade->FIni, u"minorversion"), "34");
}

TEST_F(UserStore, ARefusedEffectFileGivesNoSectionAndIsTriedAgain) {
  PutFile(Folder + u"fade/fade.effsrc", "[Main]\nMinorVersion=0\n");
  TEffectProp* Fade = M->FindEffect(u"fade");
  // Even with true, a refused file gives no section; an empty one made in its place could
  // overwrite the user's file on saving. The failure is not remembered, so the next request reads
  // the corrected file.
  EXPECT_FALSE(Fade->GetResource(0, true));
  PutFile(Folder + u"fade/fade.effsrc", EffectFile("repaired"));
  EXPECT_EQ(Marker(Fade), "repaired");
}

// Opening a project for encoding with the hooks filled: a user-store effect's
// sections come from its own effect file.
TEST(UserEffectsOnOpen, StoreSynchronisationReadsTheEffectFiles) {
  TTempFolder Tmp;
  InstallKivConverter1();
  InstallUserEffects();
  TPathModifiersList Saved;
  // The path modifiers are shared by the whole program, so they are kept here and put back at the
  // end.
  ReadPathModifiersList(Saved);
  InitVirtFileSystem(StringToCommaList(Tmp / u"data", '|'), 0);
  const std::string Store =
      "[Main]\nobject TheEffect:AnEffect\n  object fade:custom\n    caption=Store\n    revision=5\n"
      "    slide_1={S}\n  end\nend\n";
  // The store's fade has revision 5 and the project's has 1. After opening, the project must hold
  // the store's section {S}, which is found in fade.effsrc and not in this INI.
  PutFile(Tmp / u"data/Transitions/effectuser.ini", Store);
  const std::string File = "[Main]\nMinorVersion=34\n[effect_{S}]\nMarker=from file\nobject a:Image\n  ImageName=x.png\nend\n";
  PutFile(Tmp / u"data/Transitions/fade/fade.effsrc", File);
  PutFile(Tmp / u"p.kivx",
          "[main]\nMinorVersion=34\nobject TheEffect:AnEffect\n  object fade:custom\n    caption=Project\n"
          "    revision=1\n    slide_1={P}\n  end\nend\n[effect_{P}]\nMarker=old\n");
  const auto Before = SnapshotTree(Tmp / u"data");
  bool Newer = false, Converted = false;
  TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(
      OpenKivProjectFile(Tmp / u"p.kivx", u"/b/All/Buttons/", u"12.00", false, Newer, Converted, true));
  // The hooks are cleared before the first ASSERT, which would leave the test early on failure and
  // let later tests run with them installed.
  GetUserEffManager = nullptr;
  GetUserEffManagerEx = nullptr;
  ASSERT_TRUE(Ini);
  TRef<TIniFile> Expected = IniFromText(File);
  TIniList* Synced = Ini->FindSection(u"effect_{S}");
  ASSERT_TRUE(Synced);
  EXPECT_EQ(Keys(Synced), Keys(Expected->FindSection(u"effect_{S}")));
  EXPECT_TRUE(FindObjectDeep(Synced, u"a"));
  EXPECT_EQ(SnapshotTree(Tmp / u"data"), Before);  // the store is never written
  SetPathModifiersList(Saved);
  ClearVirtFileSystem();
}

}  // namespace
