/*
 * Checks the path functions on plain strings, then the file operations on real files in temporary
 * folders. The path tests run tables of inputs and expected results through the functions. The
 * FileOps tests build files, folders and links, call the function under test and then look at the
 * disk again, since a return value alone does not show what was removed. Locks held through
 * TFileStream decide what may be deleted, and the partial file tests at the end rest on the same
 * rule: a held file is left alone, an abandoned one is reused.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/PartialFile.h"
#include "TempFolder.h"
#include "TreeSnapshot.h"

namespace fs = std::filesystem;

// Positions count from 1, and a name without an extension gives its length plus 1. In
// "archive.tar.gz" the last dot has index 11, so the position is 12. In "a.b/c" the dot belongs to
// the folder, so the result is 5 + 1 = 6. "name." gives 5, the place of its dot, although the
// extension is empty.
TEST(PathParts, Extensions) {
  struct Case {
    const char16_t* Name;
    const char16_t* Ext;
    int32_t Pos;
  } Cases[] = {
      {u"archive.tar.gz", u".gz", 12}, {u"a.b/c", u"", 6},          {u"name.", u"", 5},
      {u".profile", u".profile", 1},   {u"", u"", 1},               {u"/x/y.TXT", u".TXT", 5},
      {u"noext", u"", 6},              {u"dir.d/.hidden", u".hidden", 7},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ExtractFileExt(C.Name), C.Ext) << String(C.Name).size();
    EXPECT_EQ(GetFileExtPos(C.Name), C.Pos);
    // The length includes the dot, so ".gz" counts 3, but a lone dot at the end counts 0.
    EXPECT_EQ(GetFileExtLen(C.Name), int32_t(String(C.Ext).size()));
  }

  // The new extension may come with or without its dot, and an empty one takes the old dot away
  // too. Only the last extension is replaced: "t.tar.gz" becomes "t.tar.zip".
  struct Change {
    const char16_t *Name, *Ext, *Result;
  } Changes[] = {
      {u"a.b/c", u"txt", u"a.b/c.txt"}, {u"x.jpg", u"", u"x"},     {u"x.jpg", u".png", u"x.png"},
      {u"name.", u"md", u"name.md"},    {u"t.tar.gz", u".zip", u"t.tar.zip"},
  };
  for (const auto& C : Changes) EXPECT_EQ(ChangeFileExt(C.Name, C.Ext), C.Result);

  // Letter case is ignored here, unlike in CompareFileNames, but the extension asked for must
  // carry its dot.
  EXPECT_TRUE(CheckFileExt(u"Photo.JPG", u".jpg"));
  EXPECT_FALSE(CheckFileExt(u"Photo.JPG", u"jpg"));
  EXPECT_FALSE(CheckFileExt(u"Photo.jpeg", u".jpg"));
}

TEST(PathParts, FoldersAndNames) {
  // One delimiter at the end is dropped before the path is split, so "a/b/" has the folder "a/"
  // and the name "b". For "/a" the folder without its delimiter is empty, which a caller cannot
  // tell from the folder of a bare name such as "file".
  struct Case {
    const char16_t *Path, *WithDelim, *WithoutDelim, *Name;
  } Cases[] = {
      {u"/a/b/c.txt", u"/a/b/", u"/a/b", u"c.txt"},
      {u"a/b/", u"a/", u"a", u"b"},
      {u"/a", u"/", u"", u"a"},
      {u"file", u"", u"", u"file"},
      {u"/", u"", u"", u""},
      {u"", u"", u"", u""},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ExtractFilePath(C.Path, true), C.WithDelim) << String(C.Path).size();
    EXPECT_EQ(ExtractFilePath(C.Path, false), C.WithoutDelim);
    EXPECT_EQ(ExtractFileName(C.Path), C.Name);
  }
  // An empty path turns into the root here, so a caller with a relative path has to test for empty
  // first.
  EXPECT_EQ(AddPathDelimiter(u""), u"/");
  EXPECT_EQ(AddPathDelimiter(u"a"), u"a/");
  EXPECT_EQ(AddPathDelimiter(u"a/"), u"a/");
  EXPECT_EQ(RemovePathDelimiter(u"/"), u"");
  // Only one delimiter is removed for each call.
  EXPECT_EQ(RemovePathDelimiter(u"a//"), u"a/");
  EXPECT_EQ(RemovePathDelimiter(u"a"), u"a");
  EXPECT_TRUE(IsFullUnixPath(u"/x"));
  EXPECT_FALSE(IsFullUnixPath(u""));
  EXPECT_EQ(GetFileDriveLen(u"/x"), 1);
  EXPECT_EQ(ExtractFileDrive(u"x/y"), u"");
}

TEST(PathParts, Joining) {
  EXPECT_EQ(SmartConcatPath(u"a", u"b"), u"a/b");
  EXPECT_EQ(SmartConcatPath(u"a/", u"/b"), u"a/b");
  EXPECT_EQ(SmartConcatPath(u"a/", u"b"), u"a/b");
  EXPECT_EQ(SmartConcatPath(u"a", u"/b"), u"a/b");
  // An empty second part still leaves a delimiter at the end, while an empty first part adds none,
  // so that a relative name does not become an absolute one.
  EXPECT_EQ(SmartConcatPath(u"a", u""), u"a/");
  EXPECT_EQ(SmartConcatPath(u"a/", u""), u"a/");
  EXPECT_EQ(SmartConcatPath(u"", u"b"), u"b");
  EXPECT_EQ(SmartConcatPathEx({u"a", u"b", u"c"}, false), u"a/b/c");
  EXPECT_EQ(SmartConcatPathEx({u"a", u"b", u"c"}, true), u"a/b/c/");
  // Unlike SmartConcatPath, the list form does not merge a delimiter that ends one part with one
  // that begins the next.
  EXPECT_EQ(SmartConcatPathEx({u"a/", u"/b"}, false), u"a//b");
}

// The base is read as a folder whether or not it ends with a delimiter. From "/a/b/c" to "/x.txt"
// nothing is shared but the root, so three folders are climbed, which gives "../../../x.txt".
TEST(PathParts, RelativePaths) {
  struct Case {
    const char16_t *Base, *Dest, *Rel;
  } Cases[] = {
      {u"/a/b", u"/a/b/c/d.txt", u"c/d.txt"},
      {u"/a/b/", u"/a/x/y.txt", u"../x/y.txt"},
      {u"/a/b", u"/a/b", u""},
      {u"/a/b/c", u"/x.txt", u"../../../x.txt"},
      // Letter case matters: /A/b is another folder than /a/B.
      {u"/A/b", u"/a/B/f", u"../../a/B/f"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ExtractRelativePath(C.Base, C.Dest), C.Rel) << String(C.Dest).size();
    // Equal paths give an empty relative path, and that row is left out of the check of the way
    // back.
    if (*C.Rel) {
      EXPECT_EQ(ExpandRelativePath(C.Base, C.Rel), C.Dest);
    }
  }
  // Expanding resolves "." and ".." and drops the delimiter at the end. An absolute second path
  // replaces the base, and surplus ".." steps stop at the root.
  EXPECT_EQ(ExpandRelativePath(u"/a/b", u"./c/../d/"), u"/a/b/d");
  EXPECT_EQ(ExpandRelativePath(u"/a", u"/abs/x"), u"/abs/x");
  EXPECT_EQ(ExpandRelativePath(u"/a", u"../../../x"), u"/x");

  // The result is true for equal names; it is not an ordering like that of CmpNames.
  EXPECT_TRUE(CompareFileNames(u"Movie.mp4", u"Movie.mp4"));
  EXPECT_FALSE(CompareFileNames(u"Movie.mp4", u"movie.MP4"));
}

TEST(SysVariables, PercentFormsAreUnwrapped) {
  // The two bytes C3 A9 are "é" in UTF-8, so the value must come back as one character, not two.
  setenv("VC_FILES_TEST_VAR", "value/\xC3\xA9", 1);
  EXPECT_EQ(GetSysVariable(u"VC_FILES_TEST_VAR"), u"value/\u00E9");
  EXPECT_EQ(GetSysVariable(u"%VC_FILES_TEST_VAR%"), u"value/\u00E9");
  EXPECT_EQ(GetSysVariable(u"%%VC_FILES_TEST_VAR%%"), u"value/\u00E9");
  // A lone percent sign leaves no name to look up, which gives the same empty result as a variable
  // that is not set.
  EXPECT_EQ(GetSysVariable(u"%"), u"");
  EXPECT_EQ(GetSysVariable(u""), u"");
  EXPECT_EQ(GetSysVariable(u"VC_FILES_TEST_UNSET"), u"");
  EXPECT_EQ(GetSysVariable(u"%HOME%"), GetSysVariable(u"HOME"));
  // The environment belongs to the whole process, so the variable would otherwise stay visible to
  // the tests that run later.
  unsetenv("VC_FILES_TEST_VAR");
}

// GoogleTest builds a new fixture object for each test, so no test sees the files another one left
// in Dir.
class FileOps : public testing::Test {
protected:
  // The stream is a temporary that ends with the statement. That flushes and closes the file, so
  // the next step sees its full content and no open handle remains.
  void Put(const String& Name, const char* Text = "x") { std::ofstream(StringToSysPath(Name)) << Text; }
  TTempFolder Dir;
};

TEST_F(FileOps, ExistenceFollowsLinks) {
  Put(Dir / u"f");
  fs::create_directory(StringToSysPath(Dir / u"d"));
  fs::create_symlink(StringToSysPath(Dir / u"f"), StringToSysPath(Dir / u"lf"));
  fs::create_symlink(StringToSysPath(Dir / u"d"), StringToSysPath(Dir / u"ld"));
  // Nothing named "gone" is ever made, so this link has no target and must count neither as a file
  // nor as a folder.
  fs::create_symlink(StringToSysPath(Dir / u"gone"), StringToSysPath(Dir / u"dangling"));
  struct Case {
    const char16_t* Name;
    bool File, Folder;
  } Cases[] = {{u"f", true, false},  {u"d", false, true},         {u"lf", true, false},
               {u"ld", false, true}, {u"dangling", false, false}, {u"none", false, false}};
  for (const auto& C : Cases) {
    EXPECT_EQ(FileExists(Dir / C.Name), C.File) << StringToSysPath(C.Name);
    EXPECT_EQ(FolderExists(Dir / C.Name), C.Folder) << StringToSysPath(C.Name);
  }
  EXPECT_FALSE(FileExists(u""));
}

TEST_F(FileOps, ForceCreateFolder) {
  const String Deep = Dir / u"x/y/z/";
  EXPECT_TRUE(ForceCreateFolder(Deep));
  EXPECT_TRUE(FolderExists(Dir / u"x/y/z"));
  // A folder that already exists counts as success, so callers need not check for it first.
  EXPECT_TRUE(ForceCreateFolder(Deep));
  EXPECT_FALSE(ForceCreateFolder(u""));
  Put(Dir / u"file");
  // A file in the way is a failure, both as the last part of the path and as a parent of it.
  EXPECT_FALSE(ForceCreateFolder(Dir / u"file"));
  EXPECT_FALSE(ForceCreateFolder(Dir / u"file/sub"));
}

TEST_F(FileOps, DeletionRules) {
  fs::create_directory(StringToSysPath(Dir / u"full"));
  Put(Dir / u"full/a");
  // A folder with content is refused and left whole. Below, a folder that is already gone and a
  // plain file give false as well.
  EXPECT_FALSE(DeleteEmptyFolder(Dir / u"full"));
  EXPECT_TRUE(FolderExists(Dir / u"full"));
  FileDelete(Dir / u"full/a");
  EXPECT_FALSE(FileExists(Dir / u"full/a"));
  EXPECT_TRUE(DeleteEmptyFolder(Dir / u"full"));
  EXPECT_FALSE(DeleteEmptyFolder(Dir / u"full"));
  Put(Dir / u"plain");
  EXPECT_FALSE(DeleteEmptyFolder(Dir / u"plain"));

  // Deleting a link removes the link, never its target.
  Put(Dir / u"target");
  fs::create_symlink(StringToSysPath(Dir / u"target"), StringToSysPath(Dir / u"link"));
  FileDelete(Dir / u"link");
  EXPECT_FALSE(fs::is_symlink(StringToSysPath(Dir / u"link")));
  EXPECT_TRUE(FileExists(Dir / u"target"));
}

TEST_F(FileOps, LockedFileIsNotDeletedUntilReleased) {
  const String Lock = Dir / u"folder.lock";
  // Held keeps an exclusive lock on the file, and FileDelete has to respect it although the lock
  // belongs to this same process. FileDelete's result is not looked at here, so the test asks the
  // disk instead.
  auto Held = MakeRef<TFileStream>(Lock, am_ReadWrite, dm_DenyReadWrite, om_CreateAlways);
  FileDelete(Lock);
  EXPECT_TRUE(FileExists(Lock));
  // An open without the exclusive lock does not keep a file alive.
  Put(Dir / u"open");
  auto Reader = MakeRef<TFileStream>(Dir / u"open", am_Read, dm_DenyWrite, om_OpenExisting);
  FileDelete(Dir / u"open");
  EXPECT_FALSE(FileExists(Dir / u"open"));
  // Dropping the reference closes the stream and with it the lock, and the same call that had no
  // effect above now deletes the file.
  Held.Reset();
  FileDelete(Lock);
  EXPECT_FALSE(FileExists(Lock));
}

TEST_F(FileOps, RecursiveDeleteAndCopyStayInside) {
  TTempFolder Outside;
  Put(Outside / u"precious");
  ASSERT_TRUE(ForceCreateFolder(Dir / u"tree/a/b"));
  Put(Dir / u"tree/a/b/f1");
  Put(Dir / u"tree/f2");
  // This link sits deep in the tree and leads out of it. A delete that walked through links would
  // empty Outside, which the "precious" file would show.
  fs::create_symlink(Outside.SysPath(), StringToSysPath(Dir / u"tree/a/out"));

  FSRef Ref;
  ASSERT_EQ(GetFileRef(Dir / u"tree", Ref), 0);
  // Only the content goes; the folder named by Ref stays, empty. ForceDeleteFolder below removes
  // the folder too, and returns false once there is nothing left to delete.
  EXPECT_TRUE(DeleteFolderContents(Ref));
  EXPECT_TRUE(fs::is_empty(StringToSysPath(Dir / u"tree")));
  EXPECT_TRUE(FileExists(Outside / u"precious"));

  ASSERT_TRUE(ForceCreateFolder(Dir / u"t2/sub"));
  fs::create_symlink(Outside.SysPath(), StringToSysPath(Dir / u"t2/sub/out"));
  EXPECT_TRUE(ForceDeleteFolder(Dir / u"t2"));
  EXPECT_FALSE(FolderExists(Dir / u"t2"));
  EXPECT_TRUE(FileExists(Outside / u"precious"));
  EXPECT_FALSE(ForceDeleteFolder(Dir / u"t2"));
}

// A link named as the folder to delete is removed itself, whether or not
// the path ends with delimiters; what it points to keeps every file.
TEST_F(FileOps, DeletingALinkedFolderRemovesOnlyTheLink) {
  TTempFolder Outside;
  Put(Outside / u"precious");
  ASSERT_TRUE(ForceCreateFolder(Outside / u"deep/er"));
  Put(Outside / u"deep/er/kept");
  // Taken once, before the first deletion, and compared after each one, so damage done by an early
  // pass is still seen later.
  const TTreeSnapshot Before = SnapshotTree(Outside.SysPath());
  // A delimiter after a link's name makes the system resolve the link to its folder. The path
  // therefore has to be trimmed before the link itself can be removed.
  for (const char16_t* Tail : {u"", u"/", u"//"}) {
    SCOPED_TRACE(StringToSysPath(Tail));
    fs::create_directory_symlink(Outside.SysPath(), StringToSysPath(Dir / u"task"));
    // The division binds tighter than the plus, so Tail is appended to the finished path unchanged
    // and both delimiters of "//" reach the function.
    EXPECT_TRUE(ForceDeleteFolder(Dir / u"task" + Tail));
    // symlink_status looks at the link itself. A plain exists would follow it and could miss a
    // link whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(StringToSysPath(Dir / u"task"))));
    EXPECT_EQ(TreeChanges(Before, SnapshotTree(Outside.SysPath())), "");
  }
  // A real folder with links at every depth goes, the links with it.
  ASSERT_TRUE(ForceCreateFolder(Dir / u"real/a/b"));
  for (const char16_t* At : {u"real/l0", u"real/a/l1", u"real/a/b/l2"})
    fs::create_directory_symlink(Outside.SysPath(), StringToSysPath(Dir / At));
  EXPECT_TRUE(ForceDeleteFolder(Dir / u"real/"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(StringToSysPath(Dir / u"real"))));
  EXPECT_EQ(TreeChanges(Before, SnapshotTree(Outside.SysPath())), "");
  EXPECT_FALSE(ForceDeleteFolder(Dir / u"real"));
  // The root of the file system is refused with false.
  EXPECT_FALSE(ForceDeleteFolder(u"/"));
}

TEST_F(FileOps, UndeletableContentEndsWithFalseInsteadOfLooping) {
  ASSERT_TRUE(ForceCreateFolder(Dir / u"top/sub"));
  Put(Dir / u"top/sub/f");
  // This held file keeps "top/sub" from becoming empty, so the folder can never be removed while
  // the lock lasts. Code that repeats until the folder is empty would not end here.
  auto Held = MakeRef<TFileStream>(Dir / u"top/sub/x.lock", am_ReadWrite, dm_DenyReadWrite, om_CreateAlways);
  FSRef Ref;
  ASSERT_EQ(GetFileRef(Dir / u"top", Ref), 0);
  // False does not mean that nothing happened: what can be deleted is deleted, so "f" is gone
  // while the locked file remains.
  EXPECT_FALSE(DeleteFolderContents(Ref));
  EXPECT_FALSE(FileExists(Dir / u"top/sub/f"));
  EXPECT_TRUE(FileExists(Dir / u"top/sub/x.lock"));
  Held.Reset();
  EXPECT_TRUE(DeleteFolderContents(Ref));
  EXPECT_TRUE(fs::is_empty(StringToSysPath(Dir / u"top")));
}

TEST_F(FileOps, RenameCreateAndReferences) {
  Put(Dir / u"old", "abc");
  Put(Dir / u"new", "zzz");
  // An existing file at the new name is replaced, not treated as an error.
  EXPECT_TRUE(RenameFile(Dir / u"old", Dir / u"new"));
  EXPECT_FALSE(FileExists(Dir / u"old"));
  EXPECT_FALSE(RenameFile(Dir / u"old", Dir / u"x"));

  FSRef Ref;
  EXPECT_TRUE(CreateForkedFile(Dir / u"fork", Ref));
  EXPECT_EQ(GetFSRefPath(Ref), Dir / u"fork");
  // A name already in use gives false, and so does a missing parent folder, which is not created
  // on the way.
  EXPECT_FALSE(CreateForkedFile(Dir / u"fork"));
  EXPECT_FALSE(CreateForkedFile(Dir / u"nofolder/fork"));

  FSRef Root, Again;
  // An empty path stands for the root.
  EXPECT_EQ(GetFileRef(u"", Root), 0);
  EXPECT_EQ(GetFSRefPath(Root), u"/");
  // The two paths differ in spelling but lead to one file, and SameRef has to see them as equal.
  ASSERT_EQ(GetFileRef(Dir / u"./fork", Again), 0);
  EXPECT_TRUE(SameRef(Ref, Again));
  EXPECT_NE(GetFileRef(Dir / u"missing", Again), 0);

  TMacOSFileInfo Info;
  // A marker that shows whether a failed call writes to the caller's record; it must not.
  Info.Name = u"unchanged";
  EXPECT_FALSE(GetFileInfo(Dir / u"missing", Info));
  EXPECT_EQ(Info.Name, u"unchanged");
  EXPECT_TRUE(GetFileInfo(Dir / u"new", Info));
  EXPECT_EQ(Info.Name, u"new");
  EXPECT_EQ(Info.Info.DataSize, 3);
}

TEST_F(FileOps, ReadForkOfNothingSucceeds) {
  Put(Dir / u"f", "12345");
  FSRef Ref;
  ASSERT_EQ(GetFileRef(Dir / u"f", Ref), 0);
  int32_t Fork = -1;
  ASSERT_EQ(TFileAPI::OpenFork(Ref, u"", TFileAPI::fsRdPerm, Fork), 0);
  char Buf[8];
  // Starts at a value no read here can give, so the 0 below proves that a read of no bytes still
  // sets the count.
  uint32_t Done = 99;
  EXPECT_EQ(TFileAPI::ReadFork(Fork, 0, Buf, Done), 0);
  EXPECT_EQ(Done, 0u);
  // Reads "123" and moves on, which leaves "45" for the next read.
  EXPECT_EQ(TFileAPI::ReadFork(Fork, 3, Buf, Done), 0);
  // Asking for 8 bytes with 2 left is an error, yet those 2 are delivered and counted. A caller
  // has to look at Done even when the result is not 0.
  EXPECT_EQ(TFileAPI::ReadFork(Fork, 8, Buf, Done), -ENODATA);  // only two left
  EXPECT_EQ(Done, 2u);
  EXPECT_EQ(TFileAPI::CloseFork(Fork), 0);
}

TEST(ProgramPaths, CurrentPathDelimiterRule) {
  const String Cwd = GetCurrentPath(false);
  ASSERT_FALSE(Cwd.empty());
  EXPECT_NE(Cwd.back(), u'/');
  // The flag only decides about the delimiter at the end; the path is otherwise the same.
  EXPECT_EQ(GetCurrentPath(true), Cwd + u"/");
  // The start-up directory, kept although start-up then moves to the folder
  // that holds the install tree.
  EXPECT_TRUE(IsFullUnixPath(InitialPath));
  EXPECT_TRUE(FolderExists(InitialPath));
}

namespace {

// The name a file is written under until complete stays within a file
// name's 255 bytes: long names are cut at a character's start and closed by
// a hash of the whole path, the same for the same target.
TEST(PartialFileName, StaysWithinANamesBytes) {
  EXPECT_EQ(PartialFileName(u"/o/a.mp4"), u"/o/a.mp4.partial");
  // The longest name kept whole: 247 bytes and the 8 of ".partial" make exactly 255. The folder
  // "/o/" does not count, as the limit holds for one name and not for the path.
  EXPECT_EQ(PartialFileNameBytes("/o/" + std::string(247, 'n')), "/o/" + std::string(247, 'n') + ".partial");
  std::string Wide;
  while (Wide.size() < 300) Wide += "\xC3\xA9";  // "é", two bytes
  // One byte over what fits, the longest name a file can have, and 150 characters of two bytes,
  // 300 bytes in all, where a cut at an odd byte would split a character.
  for (const std::string& Name : {std::string(248, 'n'), std::string(255, 'n'), Wide}) {
    SCOPED_TRACE(Name.size());
    const std::string P = PartialFileNameBytes("/o/" + Name);
    ASSERT_EQ(P.rfind("/o/", 0), 0u);
    const std::string Own = P.substr(3);
    EXPECT_LE(Own.size(), 255u);
    EXPECT_EQ(Own.substr(Own.size() - 8), ".partial");
    // The name has to be repeatable, or a later run could not find the partial file an earlier one
    // left.
    EXPECT_EQ(P, PartialFileNameBytes("/o/" + Name));
    // Cut before a character, never inside one.
    EXPECT_EQ(Own.substr(0, Own.find('~')).size() % (Name == Wide ? 2 : 1), 0u);
  }
  // Two long names sharing their first 250 bytes get two names.
  const std::string Long(250, 'n');
  // These names have 255 bytes each and differ only in the part that is cut off, so the hash alone
  // keeps them apart.
  EXPECT_NE(PartialFileNameBytes("/o/" + Long + "1.mp4"), PartialFileNameBytes("/o/" + Long + "2.mp4"));
}

// A file that cannot be opened also reads as an empty string.
std::string ReadAll(const String& Name) {
  std::ifstream In(StringToSysPath(Name));
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Two encodes of one output each write a partial file of their own: one
// that a live encode holds is never removed nor shared, the next free name is
// taken; a file whose encode has ended (nothing holds it) is taken over; a
// link or a folder at the name is never followed or removed, the next name
// taken instead.
TEST(PartialFile, ALiveOneIsNeverTakenOverAStaleOneIs) {
  TTempFolder T;
  const String Out = T / u"clip.mp4";
  String First, Second, Third;
  // Adopt takes over the stream that CreatePartialFile returns. As long as A keeps it open, the
  // file counts as live.
  TRef<TFileStream> A = TRef<TFileStream>::Adopt(CreatePartialFile(Out, First));
  EXPECT_EQ(First, Out + u".partial");
  // The span covers the four letters without the zero that ends the literal.
  ASSERT_EQ(A->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("mine"), 4), 0, 4), 4);
  // Live: the next name, the first file left as it is.
  TRef<TFileStream> B = TRef<TFileStream>::Adopt(CreatePartialFile(Out, Second));
  EXPECT_EQ(Second, Out + u"~1.partial");
  EXPECT_FALSE(RemoveStalePartialFile(First));
  EXPECT_EQ(ReadAll(First), "mine");
  // No file of this process's own making is left beside them.
  size_t Files = 0;
  for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(T.SysPath())) ++Files;
  // The two partial files are all there is: the output itself is not created, and no probe or lock
  // file remains.
  EXPECT_EQ(Files, 2u);
  // Ended (its lock gone with it): taken over at its name, made new.
  A->CloseFile();
  // B still holds the "~1" name, but the search starts again at the first name, which is now free
  // to take.
  TRef<TFileStream> C = TRef<TFileStream>::Adopt(CreatePartialFile(Out, Third));
  EXPECT_EQ(Third, First);
  EXPECT_EQ(ReadAll(Third), "");
  // A leftover of a killed encode goes; a held one stays.
  const String Left = T / u"left.mp4.partial";
  // The stream closes at the end of the statement, so nothing holds this file and it counts as
  // abandoned.
  std::ofstream(StringToSysPath(Left)) << "half";
  EXPECT_TRUE(RemoveStalePartialFile(Left));
  EXPECT_FALSE(FileExists(Left));
  EXPECT_FALSE(RemoveStalePartialFile(Second));
  EXPECT_TRUE(FileExists(Second));

  // A link at the name is neither followed nor removed.
  const String Linked = T / u"linked.mp4";
  std::ofstream(StringToSysPath(T / u"target")) << "keep";
  std::filesystem::create_symlink(StringToSysPath(T / u"target"), StringToSysPath(Linked + u".partial"));
  String Name;
  // Opening the first name would go through the link and empty "target", so the next name has to
  // be used.
  TRef<TFileStream> D = TRef<TFileStream>::Adopt(CreatePartialFile(Linked, Name));
  EXPECT_EQ(Name, Linked + u"~1.partial");
  EXPECT_FALSE(RemoveStalePartialFile(Linked + u".partial"));
  EXPECT_TRUE(std::filesystem::is_symlink(StringToSysPath(Linked + u".partial")));
  EXPECT_EQ(ReadAll(T / u"target"), "keep");
  // A folder at the first name is passed for the next, and left as it is.
  std::filesystem::create_directories(StringToSysPath(T / u"dir.mp4.partial"));
  TRef<TFileStream> E = TRef<TFileStream>::Adopt(CreatePartialFile(T / u"dir.mp4", Name));
  EXPECT_EQ(Name, T / u"dir.mp4~1.partial");
  EXPECT_TRUE(std::filesystem::is_directory(StringToSysPath(T / u"dir.mp4.partial")));
}

}  // namespace
