/*
 * Exercises how the files an effect refers to are handled: references are rewritten to the %store%
 * form, files are copied into the effect's folder, unused ones are deleted, clashing names are
 * numbered, and effects are loaded from plain files and zip archives. The store tests build a
 * scratch tree and register its root with the virtual file system, which TearDown clears so that
 * the next test starts without it. Effects are built from INI text, and results are read back from
 * that INI or from the disk.
 */
#include "slideshow/effectfiles/EffectResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../../files/virtual/ResourceTreeTools.h"
#include "../effects/EffectTestDoc.h"
#include "TempFolder.h"
#include "app/core/ProgDummy.h"
#include "base/ByteStringList.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/TempFolders.h"
#include "files/virtual/VirtFileSystem.h"
#include "project/convert/KivProjectConverter1.h"

namespace {

std::string Sys(const String& T) { return StringToSysPath(T); }

// Puts the root's system path in place of each @R@. The search starts from the front again after
// each replacement, so Root must not contain @R@ itself or the loop would not end.
std::string Fill(std::string T, const String& Root) {
  for (size_t P; (P = T.find("@R@")) != std::string::npos;) T.replace(P, 3, Sys(Root));
  return T;
}

// A store whose root holds "Transitions"; the effect "c" references a file
// inside its own store folder, one outside that the store also holds, and
// one outside that it does not.
class StoreEffect : public ::testing::Test {
protected:
  TTempFolder Tmp;
  String Root;
  void SetUp() override {
    Root = Tmp / u"root";
    PutFile(Root + u"/Transitions/c/in.png", "IN");
    // held.png exists in the store and outside it with different content, so a test can tell which
    // of the two ended up in the store.
    PutFile(Root + u"/Transitions/c/held.png", "OLD");
    PutFile(Tmp / u"else/held.png", "NEW");
    PutFile(Tmp / u"else/new.png", "N");
    TCommaList Roots;
    Roots.Str = StringToByteString(Root);
    InitVirtFileSystem(Roots, 0);
  }
  void TearDown() override { ClearVirtFileSystem(); }
  // Extra is appended to the section of effect c before Fill runs, so added objects may use @R@
  // too. The path @R@/../else steps out of the store root into the sibling folder Tmp/else.
  TEffectDoc Doc(const std::string& Extra = std::string()) {
    TEffectDoc D(Fill("[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    slide_1={A}\n  end\nend\n"
                      "[effect_{A}]\nobject p1:Image\n  ImageName=@R@/Transitions/c/in.png\nend\n"
                      "object p2:Image\n  ImageName=@R@/../else/held.png\nend\n"
                      "object p3:Image\n  ImageName=@R@/../else/new.png\nend\n" + Extra,
                      Root));
    D.M->SetStoreFolder(Root + u"/Transitions/");
    return D;
  }
  std::string Ref(TEffectDoc& D, const char16_t* Object) {
    return Value(D.Section(u"effect_{A}")->FindObject(Object), u"ImageName");
  }
};

// Nothing is copied here. p2 points outside, but c's store folder holds a held.png, so the
// reference moves to that file although its content differs. p3 has no counterpart there and keeps
// its path.
TEST_F(StoreEffect, ReferencesBecomeTheStorePathFormWhereTheStoreHoldsThem) {
  TEffectDoc D = Doc();
  SetEnVariablePath(D.M->FindEffect(u"c"));
  EXPECT_EQ(Ref(D, u"p1"), "%store%/Transitions/c/in.png");
  EXPECT_EQ(Ref(D, u"p2"), "%store%/Transitions/c/held.png");
  EXPECT_EQ(Ref(D, u"p3"), Sys(Root) + "/../else/new.png");
}

TEST_F(StoreEffect, SavingCopiesEveryFileIntoTheEffectFolder) {
  TEffectDoc D = Doc("object p4:Image\n  ImageName=rel/r.png\nend\nobject p5:Image\n  ImageName=../../up.png\nend\n");
  PutFile(Root + u"/rel/r.png", "R");
  // Seen from Root/Transitions, ../../up.png is this file, so a wrongly resolved p5 would have
  // something to copy.
  PutFile(Tmp / u"up.png", "U");
  const auto Outside = SnapshotTree(Tmp / u"else");
  TEffectProp* E = D.M->FindEffect(u"c");
  // The order matters. References are made absolute first, so that rel/r.png is found below the
  // root; then the files are copied; only then can new.png and r.png take the %store% form,
  // because that needs the store to hold them.
  SetAbsolutePath(E, Root + u"/");
  CopyResourceFile(E);
  SetEnVariablePath(E);
  // The store's old file is overwritten. OLD and NEW are both three bytes long, so an equal size
  // does not stop this copy.
  EXPECT_EQ(GetFile(Root + u"/Transitions/c/held.png"), "NEW");
  EXPECT_EQ(GetFile(Root + u"/Transitions/c/new.png"), "N");
  EXPECT_EQ(GetFile(Root + u"/Transitions/c/r.png"), "R");
  EXPECT_EQ(Ref(D, u"p3"), "%store%/Transitions/c/new.png");
  EXPECT_EQ(Ref(D, u"p4"), "%store%/Transitions/c/r.png");
  // A relative reference leaving the store is neither resolved nor copied.
  EXPECT_EQ(Ref(D, u"p5"), "../../up.png");
  EXPECT_EQ(GetFile(Root + u"/Transitions/c/up.png"), "<missing>");
  EXPECT_EQ(SnapshotTree(Tmp / u"else"), Outside);
}

TEST_F(StoreEffect, ClearUnusedKeepsEffectFilesLinksAndStores) {
  TEffectDoc D = Doc();
  for (const char16_t* Name : {u"Transitions/c/c.effsrc", u"Transitions/c/x.kivlnk", u"Transitions/effectuser.ini",
                               u"Transitions/effectstore.ini", u"Transitions/gone/unused.png",
                               u"Transitions/gone/gone.effsrc", u"Transitions/c/stale.png"})
    PutFile(Root + u"/" + Name, "1");
  // References are not rewritten beforehand, so p2 still names the file outside and the store's
  // held.png counts as unused, like stale.png and gone/unused.png.
  ClearUnsedResource(D.M.Get());
  auto After = SnapshotTree(Root);
  std::vector<std::string> Files;
  for (const auto& [Name, Content] : After)
    if (Name.back() != '/') Files.push_back(Name);
  // Only in.png stays because it is referenced; the others stay for their name or extension.
  // gone.effsrc is kept even though the document has no effect of that name.
  EXPECT_EQ(Files, (std::vector<std::string>{"Transitions/c/c.effsrc", "Transitions/c/in.png",
                                             "Transitions/c/x.kivlnk", "Transitions/effectstore.ini",
                                             "Transitions/effectuser.ini", "Transitions/gone/gone.effsrc"}));
}

// Sub-folders are searched, upper and lower case are the same, and the extension must match as a
// whole: x.KIVF and b.kivf count, c.kivff does not.
TEST(EffectFiles, ReadFileEffectListFindsByExtension) {
  TTempFolder Tmp;
  PutFile(Tmp / u"a/x.KIVF", "1");
  PutFile(Tmp / u"b.kivf", "1");
  PutFile(Tmp / u"c.kivff", "1");
  TRef<TStringList> L = MakeRef<TStringList>();
  EXPECT_EQ(ReadFileEffectList(Tmp.Path(), L.Get(), u"kivf"), 2);
  EXPECT_EQ(L->GetCount(), 2);
}

// No file is created between the calls, so the numbers come from the names this manager has
// already given out. "/f/" and "/f" count as the same folder, which is why the second call already
// yields pic_1.png.
TEST(EffectFiles, GenerateFileNameCountsBeforeTheExtension) {
  TRef<TEffResourceManager> M = MakeRef<TEffResourceManager>();
  EXPECT_EQ(Sys(M->GenerateFileName(u"/f/", u"pic.png")), "/f/pic.png");
  EXPECT_EQ(Sys(M->GenerateFileName(u"/f", u"pic.png")), "/f/pic_1.png");
  EXPECT_EQ(Sys(M->GenerateFileName(u"/f", u"pic.png")), "/f/pic_2.png");
  EXPECT_EQ(Sys(M->GenerateFileName(u"/f", u"other")), "/f/other");
}

TEST(EffectFiles, EffResourceManagerCopiesAndRepairs) {
  TTempFolder Tmp;
  PutFile(Tmp / u"a/x.png", "A");
  PutFile(Tmp / u"b/x.png", "B");
  TEffectDoc D(Fill("[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    slide_1={A}\n  end\nend\n"
                    "[effect_{A}]\nobject p1:Image\n  ImageName=@R@/a/x.png\nend\n"
                    "object p2:Image\n  ImageName=@R@/b/x.png\nend\nobject p3:Image\n  ImageName=/gone/y.png\nend\n",
                    Tmp.Path()));
  TEffectProp* E = D.M->FindEffect(u"c");
  TRef<TEffResourceManager> M = MakeRef<TEffResourceManager>();
  EXPECT_TRUE(M->HasResource(E));
  // The result counts references, not files written: /gone/y.png has no source and is still
  // counted, which makes three.
  EXPECT_EQ(M->CopyResource(E, Tmp / u"out"), 3);
  EXPECT_EQ(GetFile(Tmp / u"out/x.png"), "A");
  EXPECT_EQ(GetFile(Tmp / u"out/x_1.png"), "B");
  EXPECT_EQ(M->RepairResource(E, Tmp / u"fix", false), 3);
  TIniList* S = D.Section(u"effect_{A}");
  // a/x.png still exists, so neither the copy nor the repair changed p1; only the reference to a
  // missing file is redirected to the repair folder.
  EXPECT_EQ(Value(S->FindObject(u"p1"), u"ImageName"), Sys(Tmp / u"a/x.png"));
  EXPECT_EQ(Value(S->FindObject(u"p3"), u"ImageName"), Sys(Tmp / u"fix/y.png"));
}

// The program object the effect opener asks for its version lives for the
// whole run.
class ProgEnvironment : public ::testing::Environment {
  void SetUp() override { GetProg(); }
};
// GoogleTest takes ownership of the environment and deletes it, so it must not be freed here. The
// static initialiser registers it before the tests start.
[[maybe_unused]] ::testing::Environment* const ProgEnv = ::testing::AddGlobalTestEnvironment(new ProgEnvironment);

class EffectPackages : public ::testing::Test {
protected:
  TTempFolder Tmp;
  void SetUp() override { InstallKivConverter1(); }
  // A zip archive written by Python's zipfile with one entry.
  bool Zip(const String& File, const std::string& Entry, const std::string& Text) {
    // The values pass through the shell in single quotes, so none of them may contain a single
    // quote; line breaks pass unchanged. The result is false when python3 cannot be run or the
    // script fails.
    const std::string Cmd = "python3 -c 'import sys,zipfile; z=zipfile.ZipFile(sys.argv[1],\"w\"); "
                            "z.writestr(sys.argv[2], sys.argv[3]); z.close()' '" +
                            Sys(File) + "' '" + Entry + "' '" + Text + "'";
    return std::system(Cmd.c_str()) == 0;
  }
};

constexpr const char* CEffectFile =
    "[Main]\nMinorVersion=34\nobject TheEffect:AnEffect\n  object fx:custom\n    caption=Packed\n  end\nend\n";

TEST_F(EffectPackages, PackagesAndEffectFilesLoad) {
  PutFile(Tmp / u"plain.kivf", CEffectFile);
  ASSERT_TRUE(Zip(Tmp / u"one.kiveff", "inner/fx.kivf", CEffectFile));
  ASSERT_TRUE(Zip(Tmp / u"two.ZIP", "fx.kivf", CEffectFile));
  // The unpack folders go once the effect is read.
  const String TempRoot = GetTempRoot();
  // Taken after the archives are written, so only something left behind by LoadEffectIni should
  // make a difference.
  const auto TempBefore = SnapshotTree(TempRoot);
  // The three names cover a plain file, a package whose effect lies in a sub-folder, and an
  // archive with its extension in capitals.
  for (const char16_t* Name : {u"plain.kivf", u"one.kiveff", u"two.ZIP"}) {
    TRef<TIniFile> Ini = TRef<TIniFile>::Adopt(LoadEffectIni(Tmp / Name));
    ASSERT_TRUE(Ini) << Sys(Name);
    TIniList* Effects = Ini->FindSection(u"Main")->FindObject(u"TheEffect");
    ASSERT_TRUE(Effects);
    EXPECT_EQ(Value(Effects->FindObject(u"fx"), u"caption"), "Packed");
  }
  EXPECT_EQ(SnapshotTree(TempRoot), TempBefore);
}

TEST_F(EffectPackages, RefusedInputsGiveNil) {
  // The entry name climbs one level, so unpacking it as written would put x.kivf outside the
  // folder it is unpacked to.
  ASSERT_TRUE(Zip(Tmp / u"escape.kiveff", "../x.kivf", CEffectFile));
  ASSERT_TRUE(Zip(Tmp / u"none.zip", "readme.txt", "hello"));
  PutFile(Tmp / u"bad.kiveff", "not a zip");
  const auto Before = SnapshotTree(Tmp.Path());
  for (const char16_t* Name : {u"escape.kiveff", u"none.zip", u"bad.kiveff", u"missing.kivf", u"missing.zip"})
    EXPECT_FALSE(TRef<TIniFile>::Adopt(LoadEffectIni(Tmp / Name))) << Sys(Name);
  EXPECT_EQ(SnapshotTree(Tmp.Path()), Before);
  EXPECT_FALSE(FileExists(Tmp.Path() + u"/../x.kivf"));
  // Any other extension is refused before the disk is asked.
  EXPECT_FALSE(LoadEffectIni(u"/no/such/folder/effect.txt"));
}

}  // namespace
