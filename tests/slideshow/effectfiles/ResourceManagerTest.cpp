/*
 * Tests the manager that maps source files to their copies in a resource folder, the
 * resource.cache file that stores this map, and the functions that copy, rewrite, clear and repair
 * the files of effects and projects. The manager's own tests use made-up paths and touch no disk.
 * The others work in a temporary folder, where file contents and tree snapshots also reveal writes
 * or deletions outside the folder meant. Links and paths with ".." appear throughout because a
 * path that looks inside a folder may lead out of it.
 */
#include "slideshow/effectfiles/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../../files/virtual/ResourceTreeTools.h"
#include "../effects/EffectTestDoc.h"
#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/virtual/PathModifiers.h"
#include "files/virtual/VirtFileSystem.h"

namespace {

std::string S(const String& T) { return StringToSysPath(T); }

// The argument order is that of create_symlink, target first. This overload throws on failure, so
// a test cannot go on without its link.
void MakeLink(const String& Target, const String& Link) {
  std::filesystem::create_symlink(StringToSysPath(Target), StringToSysPath(Link));
}

TEST(ResourceManager, SameFileNameSharesOneCopy) {
  TRef<TKIVResourceManager> M = MakeRef<TKIVResourceManager>();
  M->FDefFolder = u"/p/res";
  String A, B;
  // Both flags start as the opposite of what is expected, so the test fails unless AddResourceEx
  // really sets them.
  bool NewA = false, NewB = true;
  ASSERT_TRUE(M->AddResourceEx(A, u"/one/x.png", NewA, u"fx"));
  // Both sources lead to /p/res/fx/x.png, so the entry made for /one/x.png is used again: the
  // caller gets its copy name, and the flag says that nothing new was added.
  ASSERT_TRUE(M->AddResourceEx(B, u"/two/x.png", NewB, u"fx"));
  EXPECT_EQ(S(A), "/p/res/fx/x.png");
  EXPECT_EQ(S(B), S(A));
  EXPECT_TRUE(NewA);
  EXPECT_FALSE(NewB);
  EXPECT_EQ(M->GetCount(), 1);
  // Store-variable sub-folders stay in variable form; plain ones go below the
  // resource folder.
  String C;
  bool NewC = false;
  ASSERT_TRUE(M->AddResourceEx(C, u"/three/y.png", NewC, u"%store%/fx"));
  EXPECT_EQ(S(C), "%store%/fx/y.png");
  // A name without a usable file name registers nothing.
  for (const char16_t* Bad : {u"", u"/a/..", u"/a/.", u"/a/b//"}) {
    String D;
    bool NewD = false;
    EXPECT_FALSE(M->AddResourceEx(D, Bad, NewD, u"fx")) << S(Bad);
  }
  // x.png and y.png are the two entries; the refused names left none behind.
  EXPECT_EQ(M->GetCount(), 2);
}

TEST(ResourceManager, UpdateBackStoreMovesOnlyCopiesInsideTheOldFolder) {
  TRef<TKIVResourceManager> M = MakeRef<TKIVResourceManager>();
  M->FDefFolder = u"/old";
  // Only the file name of the second argument is used. It is placed below the current FDefFolder,
  // so /any/a.png becomes /old/a.png, and after the change of folder /any/b.png becomes /x/b.png.
  EXPECT_TRUE(M->InsertResource(u"/src/a.png", u"/any/a.png", u""));
  M->FDefFolder = u"/x";
  EXPECT_TRUE(M->InsertResource(u"/src/b.png", u"/any/b.png", u""));
  EXPECT_FALSE(M->InsertResource(u"/src/a.png", u"/old/c.png", u""));  // source held
  // The file name alone decides: a.png is taken by the copy in /old, although the current folder
  // is now /x.
  EXPECT_FALSE(M->InsertResource(u"/src/d.png", u"/y/a.png", u""));    // copy name held
  M->UpdateBackStore(u"/old", u"/new/");
  // No copy lies in /oldish, so this call moves nothing. It must not be confused with /old, whose
  // name it merely begins with.
  M->UpdateBackStore(u"/oldish", u"/elsewhere");
  EXPECT_EQ(S(M->FindSource(u"/src/a.png")->CacheName), "/new/a.png");
  EXPECT_EQ(S(M->FindSource(u"/src/b.png")->CacheName), "/x/b.png");
  // The folder of the last call is remembered with a closing slash added, even though that call
  // moved no entry.
  EXPECT_EQ(S(M->FBackFrom), "/oldish/");
  EXPECT_TRUE(M->RemoveResource(u"/src/a.png"));
  EXPECT_FALSE(M->RemoveResource(u"/src/a.png"));
  // With the entry removed, looking up its copy name gives an empty string.
  EXPECT_EQ(M->GetResource(u"a.png"), String());
}

TEST(ResourceCache, FileBytesAndReadBack) {
  TTempFolder Tmp;
  const String Res = Tmp / u"p.resources";
  ForceCreateFolder(Res);
  TRef<TKIVResourceManager> M = MakeRef<TKIVResourceManager>();
  M->FDefFolder = Res;
  String C;
  M->AddResource(C, u"/pics/a.png", u"");
  M->AddResource(C, u"/pics/b.jpg", u"sub");
  ASSERT_TRUE(M->SaveToFile(Res + u"/resource.cache"));
  const std::string R = S(Res);
  // The expected bytes are a UTF-8 byte order mark, CRLF line ends and two spaces of indentation.
  // The mark is a literal of its own because the f of "folder" is a hex digit and would otherwise
  // be read as part of the last escape. item2 is the cache file itself, which saving enters into
  // the map.
  EXPECT_EQ(GetFile(Res + u"/resource.cache"),
            "\xEF\xBB\xBF" "folder=" + R + "\r\nobject item0:cache\r\n  filename=/pics/a.png\r\n  cachename=" + R +
                "/a.png\r\nend\r\nobject item1:cache\r\n  filename=/pics/b.jpg\r\n  cachename=" + R +
                "/sub/b.jpg\r\nend\r\nobject item2:cache\r\n  filename=" + R + "/resource.cache\r\n  cachename=" +
                R + "/resource.cache\r\nend\r\n");
  TRef<TKIVResourceManager> L = MakeRef<TKIVResourceManager>();
  // Three entries: the two pictures and the cache file's own.
  EXPECT_EQ(L->LoadFromFile(Res + u"/resource.cache"), 3);
  EXPECT_EQ(S(L->GetFolder()), R);
  // The lookup runs from copy to source and compares only the file name: b.jpg is found although
  // its copy lies in sub, and a.png although the folder given is unrelated.
  EXPECT_EQ(S(L->GetResource(u"b.jpg")), "/pics/b.jpg");
  EXPECT_EQ(S(L->GetResource(u"/anywhere/a.png")), "/pics/a.png");
  // A loaded cache saves back the same bytes.
  const std::string Text = GetFile(Res + u"/resource.cache");
  // The cache file already has its entry from loading, so saving again must not add a second one.
  ASSERT_TRUE(L->SaveToFile(Res + u"/resource.cache"));
  EXPECT_EQ(GetFile(Res + u"/resource.cache"), Text);
  // A manager that never added a file writes nothing.
  TRef<TKIVResourceManager> Empty = MakeRef<TKIVResourceManager>();
  EXPECT_TRUE(Empty->SaveToFile(Tmp / u"none.cache"));
  EXPECT_FALSE(FileExists(Tmp / u"none.cache"));
}

TEST(ResourceCache, ForeignCacheStaysInsideItsFolder) {
  TTempFolder Tmp;
  const String Res = Tmp / u"p.resources";
  ForceCreateFolder(Res + u"/inner");
  ForceCreateFolder(Tmp / u"outside");
  // By name this link lies inside the resource folder, but it leads to Tmp/outside. Comparing path
  // text alone would accept it.
  MakeLink(Tmp / u"outside", Res + u"/link");
  struct {
    std::string Folder;
    std::string Expected;
  } const Cases[] = {
      {"/etc", S(Res)},
      {S(Res) + "/../outside", S(Res)},
      {S(Res) + "/link", S(Res)},
      {S(Res) + "/inner", S(Res) + "/inner"},
      // Inside, but not in plain form: kept as the plain name.
      {S(Res) + "/", S(Res)},
      {S(Res) + "/./inner//", S(Res) + "/inner"},
  };
  // Folder is what the cache file claims, Expected what the manager may use. A claim that leads
  // outside, directly, through ".." or through the link, gives way to the folder the cache file
  // lies in.
  for (const auto& C : Cases) {
    // Of the four copies only item2 stays inside: item0 is in /etc, item1 climbs out with "..",
    // and item3 goes through the link. The text has no byte order mark and plain line feeds, which
    // the loader accepts too.
    PutFile(Res + u"/resource.cache",
            "folder=" + C.Folder + "\nobject item0:cache\n  filename=/a/x.png\n  cachename=/etc/x.png\nend\n"
            "object item1:cache\n  filename=/a/y.png\n  cachename=" + S(Res) + "/../y.png\nend\n"
            "object item2:cache\n  filename=/a/z.png\n  cachename=" + S(Res) + "/./z.png\nend\n"
            "object item3:cache\n  filename=/a/w.png\n  cachename=" + S(Res) + "/link/w.png\nend\n");
    TRef<TKIVResourceManager> M = MakeRef<TKIVResourceManager>();
    EXPECT_EQ(M->LoadFromFile(Res + u"/resource.cache"), 1) << C.Folder;
    EXPECT_EQ(S(M->GetFolder()), C.Expected) << C.Folder;
    EXPECT_EQ(S(M->GetResource(u"z.png")), "/a/z.png");
    // The entry is kept in plain form: the "/./" of the file is gone from the copy name.
    EXPECT_EQ(S(M->FindSource(u"/a/z.png")->CacheName), S(Res) + "/z.png");
  }
}

// pic lies below the folder put in for @IN@, pic2 outside it, so one document shows both outcomes.
constexpr const char* CEffect =
    "[Main]\nobject TheEffect:AnEffect\n  object c:custom\n    slide_1={A}\n  end\nend\n"
    "[effect_{A}]\nobject pic:Image\n  ImageName=@IN@/fx/a.png\nend\nobject pic2:Image\n  ImageName=/else/b.png\nend\n";

// The search restarts from the front after each replacement, so Folder must not contain @IN@.
std::string WithFolder(const char* Text, const String& Folder) {
  std::string T = Text;
  for (size_t P; (P = T.find("@IN@")) != std::string::npos;) T.replace(P, 4, S(Folder));
  return T;
}

TEST(EffectResources, SetRelativeResourceRewritesOnlyInsideTheFolder) {
  TTempFolder Tmp;
  TEffectDoc Doc(WithFolder(CEffect, Tmp.Path()));
  TEffectProp* E = Doc.M->FindEffect(u"c");
  // Neither picture exists on disk, so the rewriting depends on the path text alone. The scratch
  // folder's part of pic's path is replaced by the variable, which leaves %store%/fx/a.png.
  SetRelativeResource(E, Tmp.Path(), StoreEnvVar);
  TIniList* Sec = Doc.Section(u"effect_{A}");
  EXPECT_EQ(Value(Sec->FindObject(u"pic"), u"ImageName"), "%store%/fx/a.png");
  EXPECT_EQ(Value(Sec->FindObject(u"pic2"), u"ImageName"), "/else/b.png");
}

TEST(EffectResources, EnumCopiesIntoTheResourceFolderAndReplaces) {
  TTempFolder Tmp;
  PutFile(Tmp / u"src/fx/a.png", "AAA");
  TEffectDoc Doc(WithFolder(CEffect, Tmp / u"src"));
  TEffectProp* E = Doc.M->FindEffect(u"c");
  TRef<TKIVResourceManager> M = MakeRef<TKIVResourceManager>();
  M->FDefFolder = Tmp / u"res";
  int32_t Count = 0;
  // The modes are bits and can be combined in one pass. Files go to the sub-folder c/ of
  // FDefFolder. Count includes pic2, whose source is missing, so it is 2 although a single file is
  // copied.
  EnumEffectResource(M.Get(), E, ResMode(ertCount) | ResMode(ertCopy) | ResMode(ertReplace), u"c/", &Count);
  EXPECT_EQ(Count, 2);
  EXPECT_EQ(GetFile(Tmp / u"res/c/a.png"), "AAA");
  EXPECT_FALSE(FileExists(Tmp / u"res/c/b.png"));  // its source is missing
  EXPECT_EQ(Value(Doc.Section(u"effect_{A}")->FindObject(u"pic"), u"ImageName"), S(Tmp / u"res/c/a.png"));
  // A copy of the same size stays; a different size is replaced.
  PutFile(Tmp / u"src/fx/a.png", "BBBB");
  // A fresh document is needed: the replace mode made Doc refer to the copy itself, so it no
  // longer names the source.
  TEffectDoc Doc2(WithFolder(CEffect, Tmp / u"src"));
  // The manager already knows a.png from the first pass, so this also shows that a known entry is
  // still compared with its source: three bytes against four.
  EnumEffectResource(M.Get(), Doc2.M->FindEffect(u"c"), ResMode(ertCopy), u"c/");
  EXPECT_EQ(GetFile(Tmp / u"res/c/a.png"), "BBBB");
}

// A copy keeps the permission bits of its source: a private picture does not
// become readable by others in the resource folder.
TEST(EffectResources, CopiesKeepTheSourcesPermissions) {
  TTempFolder Tmp;
  for (const std::filesystem::perms Mode : {std::filesystem::perms(0600), std::filesystem::perms(0644)}) {
    // The trace shows the mode in decimal: 384 stands for 0600 and 420 for 0644.
    SCOPED_TRACE(int(Mode));
    // Sizes differ, so the second pass copies again.
    const std::string Bytes(Mode == std::filesystem::perms(0600) ? 3 : 5, 'A');
    PutFile(Tmp / u"src/fx/a.png", Bytes);
    std::filesystem::permissions(S(Tmp / u"src/fx/a.png"), Mode);
    TEffectDoc Doc(WithFolder(CEffect, Tmp / u"src"));
    // The manager is new in each pass, but the first copy is still in res. The second pass
    // therefore checks that overwriting an existing file changes its mode from 0600 to 0644.
    TRef<TKIVResourceManager> M = MakeRef<TKIVResourceManager>();
    M->FDefFolder = Tmp / u"res";
    EnumEffectResource(M.Get(), Doc.M->FindEffect(u"c"), ResMode(ertCopy), u"c/");
    EXPECT_EQ(GetFile(Tmp / u"res/c/a.png"), Bytes);
    // The mask keeps the read, write and execute bits of owner, group and others, and leaves out
    // set-id and sticky bits.
    EXPECT_EQ(std::filesystem::status(S(Tmp / u"res/c/a.png")).permissions() & std::filesystem::perms::all, Mode);
  }
}

// Each variable has its place below a root: %store% is the root itself, %effects% its Transitions
// folder and %styles% its Slide Styles folder. Object d climbs out of the root and must be neither
// copied nor deleted.
constexpr const char* CProject =
    "[Main]\nMinorVersion=34\n[Slide1]\nobject a:Image\n  ImageName=%store%/fx/keep.png\nend\n"
    "object b:Image\n  ImageName=%effects%/Fade/mask.png\nend\nobject c:Image\n  ImageName=%styles%/S/bg.png\nend\n"
    "object d:Image\n  ImageName=%store%/../../escape.png\nend\n";

TEST(ProjectResources, ClearKeepsReferencedAndStoreFilesAndFollowsNoLink) {
  TTempFolder Tmp;
  const String F = Tmp / u"res";
  for (const char16_t* Name : {u"fx/keep.png", u"fx/drop.png", u"Transitions/Fade/mask.png", u"Transitions/x.effsrc",
                               u"Slide Styles/S/bg.png", u"Slide Styles/S/old.png", u"a.kivlnk", u"effectuser.ini",
                               u"empty/gone.png", u"resource.cache"})
    PutFile(F + u"/" + Name, "1");
  PutFile(Tmp / u"outside/target.png", "T");
  PutFile(Tmp / u"escape.png", "E");
  MakeLink(Tmp / u"outside", F + u"/linkdir");
  MakeLink(Tmp / u"outside/target.png", F + u"/linkfile.png");
  TRef<TIniFile> Ini = IniFromText(CProject);
  const auto Before = SnapshotTree(Tmp / u"outside");
  // drop.png, old.png, gone.png and resource.cache go because no object refers to them. The links
  // stay although nothing refers to them either, and their targets are not touched.
  ClearResourceFiles(F, Ini.Get(), String());
  EXPECT_EQ(SnapshotTree(Tmp / u"outside"), Before);
  EXPECT_EQ(GetFile(Tmp / u"escape.png"), "E");
  std::vector<std::string> Files;
  std::error_code Ec;
  const std::filesystem::path Root = S(F);
  // By default this iterator does not enter linked folders, so linkdir is listed as one entry and
  // the files behind it are not.
  for (auto It = std::filesystem::recursive_directory_iterator(Root, Ec);
       It != std::filesystem::recursive_directory_iterator(); It.increment(Ec))
    if (!It->is_directory() || It->is_symlink()) Files.push_back(It->path().lexically_relative(Root).string());
  // The iterator gives no fixed order. Sorting goes by byte value, which puts capitals before
  // small letters.
  std::sort(Files.begin(), Files.end());
  EXPECT_EQ(Files, (std::vector<std::string>{"Slide Styles/S/bg.png", "Transitions/Fade/mask.png",
                                             "Transitions/x.effsrc", "a.kivlnk", "effectuser.ini", "fx/keep.png",
                                             "linkdir", "linkfile.png"}));
  // Its only file was unused, and a folder left empty is removed as well.
  EXPECT_FALSE(FolderExists(F + u"/empty"));
  // Links stay as links.
  EXPECT_TRUE(std::filesystem::is_symlink(S(F + u"/linkfile.png")));
}

TEST(ProjectResources, SaveActualResourceCopiesByVariableAndSkipsEscapes) {
  TTempFolder Tmp;
  PutFile(Tmp / u"store/fx/keep.png", "K");
  PutFile(Tmp / u"store/Transitions/Fade/mask.png", "M");
  PutFile(Tmp / u"store/Slide Styles/S/bg.png", "B");
  TCommaList Roots;
  Roots.Str = StringToByteString(Tmp / u"store");
  // The variables are resolved against this root, so it has to be registered before the copying
  // starts.
  InitVirtFileSystem(Roots, 0);
  TRef<TIniFile> Ini = IniFromText(CProject);
  const auto Before = SnapshotTree(Tmp.Path());
  SaveActualResource(Tmp / u"out", Ini.Get(), String(), String());
  ClearVirtFileSystem();
  EXPECT_EQ(GetFile(Tmp / u"out/fx/keep.png"), "K");
  EXPECT_EQ(GetFile(Tmp / u"out/Transitions/Fade/mask.png"), "M");
  EXPECT_EQ(GetFile(Tmp / u"out/Slide Styles/S/bg.png"), "B");
  auto After = SnapshotTree(Tmp.Path());
  // Removes the destination's entries so that the rest can be compared with the earlier snapshot.
  // rfind with position 0 matches only at the start, so no other name in this test may begin with
  // "out". erase returns the next iterator, which is why the loop header has no increment.
  for (auto It = After.begin(); It != After.end();)
    It = It->first.rfind("out", 0) == 0 ? After.erase(It) : std::next(It);
  EXPECT_EQ(After, Before);  // nothing written beside the destination
}

TEST(ProjectResources, RepairResourcePathCopiesAndDeletesOnlyRealFolders) {
  TTempFolder Tmp;
  PutFile(Tmp / u"old.resources/a.png", "A");
  // The resource folder takes the project file's name with another extension: old.kivx belongs to
  // old.resources. Neither project file exists here, so the old folder is deleted after copying.
  RepairResourcePath(Tmp / u"old.kivx", Tmp / u"new.kivx");
  EXPECT_EQ(GetFile(Tmp / u"new.resources/a.png"), "A");
  EXPECT_FALSE(FolderExists(Tmp / u"old.resources"));  // old.kivx is gone
  // A link named like the old folder is left alone, and so is its target.
  PutFile(Tmp / u"target/t.png", "T");
  MakeLink(Tmp / u"target", Tmp / u"gone.resources");
  RepairResourcePath(Tmp / u"gone.kivx", Tmp / u"other.kivx");
  EXPECT_EQ(GetFile(Tmp / u"target/t.png"), "T");
  EXPECT_TRUE(std::filesystem::is_symlink(S(Tmp / u"gone.resources")));
  // Nothing was copied through the link, so the new project gets no resource folder.
  EXPECT_FALSE(FolderExists(Tmp / u"other.resources"));
}

}  // namespace
