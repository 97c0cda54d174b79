/*
 * Checks the scanner that collects the files used by a slide's objects and can replace or repair
 * their names on the way. The same walk serves all these jobs, so the tests read both the returned
 * list and the tree after the call. Names come from ImageName or FileName depending on the
 * object's type, and for videos with a clip from the clip record. The repair tests use a real
 * folder tree and swap in a scratch base folder, which must be undone after each test. The last
 * tests cover converted copies of pictures and the change of a slide's main object between picture
 * and video.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "app/core/ProgDummy.h"
#include "base/StringList.h"
#include "project/format/IniQueries.h"
#include "project/model/ObjectFilesScanner.h"

namespace {

// Copies the list so that it can be compared whole, with its order and duplicates.
std::vector<String> Strings(TStringList* L) {
  std::vector<String> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->GetString(I));
  return R;
}

// Each object stands for one rule of the walk, so a change here shifts the expected lists below.
// T1 and T2 differ only in Rasterize, M and W have names that are not files, and E takes its
// picture from the effect buffer.
constexpr const char* CObjects =
    "[Tracks]\n"
    "object C1:VideoClip\n  ClipGUID={C1}\n  FileName=/clips/one.mp4\nend\n"
    "object C2:VideoClip\n  ClipGUID={C2}\n  FileName=/clips/two.mp4\n  LoadFromDisk=1\nend\n"
    "[Slide1]\n"
    "object Container:Root\n"
    "  object T1:Text\n    ImageName=/t/raster.png\n    Rasterize=1\n  end\n"
    "  object T2:Text\n    ImageName=/t/plain.png\n  end\n"
    "  object M:Image\n    ImageName=presetedmask:circle\n  end\n"
    "  object W:Image\n    ImageName=TEXTWITHSIZE:10:10:x\n  end\n"
    "  object E:Image\n    ImageName=/e.png\n    ReplaceWithEffectBuffer=1\n  end\n"
    "  object pic:Image\n    ImageName=/p/pic.jpg\n    FileName=/never.mp4\n"
    "    object V1:Video\n      ClipGUID={c1}\n      FileName=\n      ImageIndex=1\n    end\n"
    "  end\n"
    "  object V2:Video\n    ClipGUID={C1}\n    FileName=/stale.mp4\n  end\n"
    "  object V3:Video\n    ClipGUID={C9}\n    FileName=/own.mp4\n  end\n"
    "  object V4:Video\n    ClipGUID={C2}\n    FileName=\n  end\n"
    "  object A:Audio\n    FileName=%music%/a.mp3\n  end\n"
    "  object B:Box\n    FileName=/box.mp4\n  end\n"
    "  object G:Image\n    ImageName=/g/anim.GIF\n    AnimEnable=1\n  end\n"
    "  object N:Video\n    FileName=\n  end\n"
    // A clip is looked up only for objects that have a "FileName" key.
    "  object NoKey:Video\n    ClipGUID={C1}\n  end\n"
    "end\n"
    "[Main]\nobject Music:Music\n  object T:TMusicTrack\n    object I:TMusicItem\n      FileName=/m/song.mp3\n"
    "    end\n  end\nend\n";

TEST(GetFilesList, ListsEveryReportedNameInWalkOrder) {
  TRef<TIniFile> Ini = IniFromText(CObjects);
  TObjectFilesScanner Scanner(Ini->FindSection(u"Tracks"), nullptr, u"/shows/p.kiv");
  TRef<TStringList> L = TRef<TStringList>::Adopt(Scanner.GetFilesList(Ini->FindSection(u"Slide1")));
  // Duplicates stay: V1 and V2 both yield the file of clip {C1}, and V2's own /stale.mp4 is
  // ignored. V3 names a clip without a record and is left out, even with a FileName of its own. N
  // has an empty name and still adds an empty entry, so callers must expect one.
  EXPECT_EQ(Strings(L.Get()), (std::vector<String>{u"/t/raster.png", u"/p/pic.jpg", u"/clips/one.mp4", u"/clips/one.mp4",
                                                   u"/clips/two.mp4", u"%music%/a.mp3", u"/g/anim.GIF", u""}));
  TRef<TStringList> Music = TRef<TStringList>::Adopt(Scanner.GetFilesList(Ini->FindSection(u"Main")));
  EXPECT_EQ(Strings(Music.Get()), std::vector<String>{u"/m/song.mp3"});
}

TEST(GetFilesList, OptionsForAtlasesAndClipsLoadedFromDisk) {
  TRef<TIniFile> Ini = IniFromText(CObjects);
  TObjectFilesScanner Scanner(Ini->FindSection(u"Tracks"), nullptr, u"/shows/p.kiv");
  // The animated GIF now gets the |framesatlas suffix. The other option drops V4, whose clip is
  // marked LoadFromDisk, which leaves seven entries instead of eight.
  Scanner.GifAsAtlas = true;
  Scanner.UseLoadFromDisk = true;
  TRef<TStringList> L = TRef<TStringList>::Adopt(Scanner.GetFilesList(Ini->FindSection(u"Slide1")));
  EXPECT_EQ(Strings(L.Get()), (std::vector<String>{u"/t/raster.png", u"/p/pic.jpg", u"/clips/one.mp4", u"/clips/one.mp4",
                                                   u"%music%/a.mp3", u"/g/anim.GIF|framesatlas", u""}));
}

TEST(ReplacementTable, ReplacesNamesAndRenamesObjectsNamedAfterTheirFile) {
  TRef<TIniFile> Ini = IniFromText(CObjects);
  // The keys are old names and the values new ones. /P/PIC.JPG is in upper case to show that the
  // match ignores case.
  TRef<TIniFile> Table = IniFromText("[R]\n/P/PIC.JPG=/new/photo.png\n/clips/one.mp4=/new/clip.mov\n");
  TObjectFilesScanner Scanner(Ini->FindSection(u"Tracks"), Table->FindSection(u"R"), u"/shows/p.kiv");
  TRef<TStringList> L = TRef<TStringList>::Adopt(Scanner.GetFilesList(Ini->FindSection(u"Slide1")));
  TIniSection* S = Ini->FindSection(u"Slide1");
  // The object was called pic after pic.jpg, so it is renamed to photo along with the file. Paths
  // that use the old object name stop working after the scan.
  EXPECT_EQ(FindIniObject(S, u"Container:pic"), nullptr);
  TIniObject* Photo = FindIniObject(S, u"Container:photo");
  ASSERT_TRUE(Photo);
  EXPECT_EQ(Photo->GetString(u"ImageName", u""), u"/new/photo.png");
  // A clip record named otherwise keeps its name.
  TIniObject* Clip = FindIniObject(Ini->FindSection(u"Tracks"), u"C1");
  ASSERT_TRUE(Clip);
  EXPECT_EQ(Clip->GetString(u"FileName", u""), u"/new/clip.mov");
  EXPECT_EQ(L->GetString(1), u"/new/photo.png");
}

TEST(FileNameToIniSafeName, FileNameWithoutExtension) {
  EXPECT_EQ(FileNameToIniSafeName(u"/a/b/photo.jpg"), u"photo");
  // Only the last extension is removed.
  EXPECT_EQ(FileNameToIniSafeName(u"/a/b/archive.tar.gz"), u"archive.tar");
  EXPECT_EQ(FileNameToIniSafeName(u"noext"), u"noext");
  EXPECT_EQ(FileNameToIniSafeName(u""), u"");
}

// Gives each test a scratch folder with a project folder, a base folder and an effects folder. It
// replaces global state, the allocator of the program data and the effect name, so SetUp and
// TearDown must stay in step.
class BugCatcherFiles : public testing::Test {
protected:
  TTempFolder Dir;
  String Project;

  void SetUp() override {
    std::filesystem::create_directories(Dir.SysPath() + "/show");
    std::filesystem::create_directories(Dir.SysPath() + "/base/pics");
    std::filesystem::create_directories(Dir.SysPath() + "/show/pics");
    std::filesystem::create_directories(Dir.SysPath() + "/effects");
    // The folders must be created first, as fopen does not make them. Each file exists in one
    // place only, so a result shows which folder it was found in.
    for (const char* F : {"/show/a.jpg", "/show/pics/b.jpg", "/effects/fx.png", "/base/c.jpg"}) Touch(F);
    Project = Dir / u"show/p.kiv";
    Base = Dir / u"base/";
    // The engine's program data answers the scratch base folder.
    FreeProgDummy();
    SavedAlloc = AllocProgData;
    AllocProgData = [] { return static_cast<TProgDummy*>(new TBaseProg()); };
  }
  void TearDown() override {
    // The object made by the replacement is freed before the old allocator is put back, so a later
    // test does not go on using the scratch folder.
    FreeProgDummy();
    AllocProgData = SavedAlloc;
    EffBugCatchName.clear();
  }
  // Creates an empty file, or empties an existing one. A failed assertion here ends only this
  // function, and the calling test goes on.
  void Touch(const char* Rel) {
    FILE* F = fopen((Dir.SysPath() + Rel).c_str(), "wb");
    ASSERT_TRUE(F);
    fclose(F);
  }
  struct TBaseProg : TProgDummy {
    String BaseDir() override { return Base; }
  };
  // Static because the allocator captures nothing and TBaseProg holds no pointer to the fixture.
  // SetUp sets it anew for each test.
  static inline String Base;
  TAllocProgData SavedAlloc = nullptr;
};

TEST_F(BugCatcherFiles, FindsMovedFiles) {
  // Windows names are normalised before the tests.
  EXPECT_EQ(BugCatcher(u"C:\\Shows\\x.jpg", Project, false), u"/C/Shows/x.jpg");
  // The old folder does not exist here, so the bare file name is looked up in the project's
  // folder.
  EXPECT_EQ(BugCatcher(u"C:\\Shows\\a.jpg", Project, false), Dir / u"show/a.jpg");
  // A name below the base folder moves below the project's folder.
  EXPECT_EQ(BugCatcher(Dir / u"base/pics/b.jpg", Project, false), Dir / u"show/pics/b.jpg");
  // An existing file stays unless forced.
  EXPECT_EQ(BugCatcher(Dir / u"base/c.jpg", Project, false), Dir / u"base/c.jpg");
  EXPECT_EQ(BugCatcher(Dir / u"show/pics/b.jpg", Project, true), Dir / u"show/pics/b.jpg");
  // Here the name lies inside the project's folder but has no file behind it, and the search finds
  // a.jpg one level up.
  EXPECT_EQ(BugCatcher(Dir / u"show/pics/a.jpg", Project, true), Dir / u"show/a.jpg");
  // The effect folder is the last place looked at.
  EXPECT_EQ(BugCatcher(u"/gone/fx.png", Project, false), u"/gone/fx.png");
  // Only the folder of this name matters; fx.effsrc itself is not created.
  EffBugCatchName = Dir / u"effects/fx.effsrc";
  EXPECT_EQ(BugCatcher(u"/gone/fx.png", Project, false), Dir / u"effects/fx.png");
  EXPECT_EQ(BugCatcher(u"", Project, false), u"");
}

TEST_F(BugCatcherFiles, ScannerRepairsInPlaceAndNeverTouchesAHandedOverList) {
  const std::string Text = "[Slide1]\nobject I:Image\n  ImageName=D:\\old\\a.jpg\nend\nobject V:Video\n  FileName=%app%/x.mp4\nend\n"
                           "object J:Image\n  ImageName=" + U8(Dir / u"show/pics/b.jpg") + "\nend\nobject a:Image\n  ImageName=/else/a.jpg\nend\n";
  TRef<TIniFile> Ini = IniFromText(Text);
  TIniSection* S = Ini->FindSection(u"Slide1");
  TObjectFilesScanner Scanner(nullptr, nullptr, Project);
  // The caller owns the returned list. Its four entries are one for each object, including the
  // name that starts with %app%.
  TStringList* Listed = Scanner.GetFilesList(S);
  EXPECT_EQ(Listed->GetCount(), 4);
  Listed->Free();  // the caller's list is gone; a later repair must not add to it
  Scanner.BugCatcher(S, false);
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"I:ImageName", false)), Dir / u"show/a.jpg");
  // A name that starts with a placeholder is not a real path yet and must come through the repair
  // unchanged.
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"V:FileName", false)), u"%app%/x.mp4");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"J:ImageName", false)), Dir / u"show/pics/b.jpg");
  // The object named after its file follows the repaired name.
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"a:ImageName", false)), Dir / u"show/a.jpg");
  TRef<TStringList> Again = TRef<TStringList>::Adopt(Scanner.GetFilesList(S));
  // Still four and not eight: each call starts a new list.
  EXPECT_EQ(Again->GetCount(), 4);
}

}  // namespace

TEST_F(BugCatcherFiles, ConvertedCacheKindsAndCopies) {
  for (const char* F : {"/show/photo.PNG", "/show/photo.bmp", "/show/photo.jpg", "/show/anim.gif"}) Touch(F);
  struct TCase {
    String Name;
    bool BmpToo;
    bool Expected;
  };
  // The PNG counts with either flag, while the bitmap depends on it. An atlas name is judged by
  // the file before the bar, which must exist, and by the suffix, whose case does not matter. A
  // missing file is not reported as needing conversion.
  const TCase Cases[] = {
      {Dir / u"show/photo.PNG", false, true},
      {Dir / u"show/photo.bmp", true, true},
      {Dir / u"show/photo.bmp", false, false},
      {Dir / u"show/photo.jpg", true, false},
      {Dir / u"show/anim.gif|framesatlas", true, true},
      {Dir / u"show/anim.gif|FramesAtlas", false, true},
      {Dir / u"show/missing.gif|framesatlas", true, false},
      {Dir / u"show/anim.gif|other", true, false},
      {Dir / u"show/missing.png", true, false},
  };
  for (const TCase& C : Cases) EXPECT_EQ(IsNeedConvertingEx(C.Name, C.BmpToo), C.Expected) << U8(C.Name);
  // The form without a flag counts bitmaps.
  EXPECT_TRUE(IsNeedConverting(Dir / u"show/photo.bmp"));

  // A missing picture whose converted copy was carried along is repaired to
  // the copy: beside it first, then in the project's folder.
  Touch("/base/gone.png_kivconv_.qzgfx");
  EXPECT_EQ(BugCatcher(Dir / u"base/gone.png", Project, false), Dir / u"base/gone.png_kivconv_.qzgfx");
  Touch("/show/far.png_kivconv_.qzgfx");
  EXPECT_EQ(BugCatcher(u"/elsewhere/far.png", Project, false), Dir / u"show/far.png_kivconv_.qzgfx");
  // A JPEG is never converted, so no copy is looked for.
  Touch("/show/far.jpg_kivconv_.qzgfx");
  EXPECT_EQ(BugCatcher(u"/elsewhere/far.jpg", Project, false), u"/elsewhere/far.jpg");
}

// The steps run on one tree, and each renames the main object for the next: photo, new, clip,
// clip2, back. The object named other has index 2 and must not be picked.
TEST(MainObjectReplacement, PictureFirstThenVideoAndKindSwaps) {
  TRef<TIniFile> Ini = IniFromText("[S]\nobject Container:Root\n object photo:Image\n  GUID={P}\n  ImageName=/p/photo.jpg\n"
                                   "  ImageIndex=1\n end\n object other:Image\n  GUID={O}\n  ImageName=/p/o.jpg\n"
                                   "  ImageIndex=2\n end\nend\n");
  TIniSection* S = Ini->FindSection(u"S");
  TObjectFilesScanner Scanner(nullptr, nullptr, u"/p/show.kiv");
  String GUID;
  EXPECT_TRUE(Scanner.ReplaceObjectMainPicture(S, u"/q/new.png", GUID));
  EXPECT_EQ(GUID, u"{P}");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"Container:new:ImageName", false)), u"/q/new.png");
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"Container:other:ImageName", false)), u"/p/o.jpg");

  // A picture that becomes a video, and back.
  GUID.clear();
  // GUID was cleared above, so {P} must come from this call. It also shows that the object keeps
  // its identity through the earlier replacement.
  Scanner.ReplaceMainPictureWithVideo(GUID, S, u"/q/clip.mp4");
  EXPECT_EQ(GUID, u"{P}");
  TIniObject* V = FindIniObject(S, u"Container:clip");
  ASSERT_TRUE(V);
  EXPECT_TRUE(IsIniObjectType(V, u"Video"));
  String VideoGUID;
  // The new file is a video and so is the current main object, so the name goes to FileName and
  // the type stays.
  EXPECT_TRUE(Scanner.ReplaceObjectMainPicture(S, u"/q/clip2.mp4", VideoGUID)) << "the main video is found second";
  EXPECT_EQ(TIniItem::GetValue(FindIniItem(S, u"Container:clip2:FileName", false)), u"/q/clip2.mp4");
  Scanner.ReplaceMainVideoWithPicture(S, u"/q/back.jpg");
  TIniObject* P = FindIniObject(S, u"Container:back");
  ASSERT_TRUE(P);
  EXPECT_TRUE(IsIniObjectType(P, u"Image"));
  // Nothing to replace.
  TRef<TIniFile> Empty = IniFromText("[S]\nobject Container:Root\nend\n");
  String None;
  // A root without any main object gives false.
  EXPECT_FALSE(Scanner.ReplaceObjectMainPicture(Empty->FindSection(u"S"), u"/q/x.jpg", None));
}
