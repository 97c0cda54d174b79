/*
 * Tests resource names and streams over a chain of roots, where the first root holding a name
 * answers reads and only one root accepts writes. The fixture builds project, custom and built-in
 * folders, and the tests place files straight on disk, act through the global functions and then
 * inspect the disk again. Duplicates are stored as link files, so several tests follow what
 * happens to the sharers when one of them is written or deleted. Streams must be closed before
 * file contents are compared, hence the inner scopes.
 */
#include "files/virtual/VirtFileSystem.h"

#include <gtest/gtest.h>

#include "ResourceTreeTools.h"
#include "base/ByteStringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "TempFolder.h"

namespace {

std::string ReadAll(TStream* S) {
  std::string R(size_t(S->GetSize()), '\0');
  // Rewinds first, so the result does not depend on where the stream stood.
  S->SetPosition(0);
  S->Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(R.data()), R.size()), 0, int32_t(R.size()));
  return R;
}

// Writes at the current position; callers set it first when the place matters.
void WriteText(TStream* S, const std::string& Text) {
  S->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()), 0,
           int32_t(Text.size()));
}

TEST(ResourceNames, PathVariablesBecomeRootRelative) {
  // Known variables match in any letter case. Text before the variable is dropped, as in
  // x%store%y.png, and the rest ends at the next percent sign, so %store%a%b.png gives a. Unknown
  // variables and plain names pass through unchanged.
  const std::pair<const char16_t*, const char16_t*> Cases[] = {
      {u"%EFFECTS%Fade/a.png", u"Transitions/Fade/a.png"},
      {u"%Styles%x.png", u"Slide Styles/x.png"},
      {u"%store%a.png", u"a.png"},
      {u"x%store%y.png", u"y.png"},
      {u"%store%a%b.png", u"a"},
      {u"%other%a.png", u"%other%a.png"},
      {u"plain/a.png", u"plain/a.png"},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(RemoveFilePathEnvVar(In), String(Out)) << StringToSysPath(In);
  EXPECT_EQ(FixPathDelimiter(u"a\\b\\c"), u"a/b/c");
  EXPECT_EQ(FixPathDelimiter(u"abc"), u"abc");
  EXPECT_EQ(ExtractFileNameEx_(u"a/b/"), u"b");
  EXPECT_EQ(ExtractFileNameEx_(u"a\\b"), u"b");
  // One trailing delimiter is ignored, so a/b/ gives b, but behind a second one the name is empty.
  EXPECT_EQ(ExtractFileNameEx_(u"a//"), u"");
  EXPECT_EQ(ExtractFileNameEx_(u""), u"");
}

// The chain P/ (project), C/ (custom store, writable) and S/ (built in).
class ResourceChainTest : public ::testing::Test {
protected:
  TTempFolder Tmp;
  String P() const { return Tmp / u"P/"; }
  String C() const { return Tmp / u"C/"; }
  String S() const { return Tmp / u"S/"; }
  void SetUp() override {
    ForceCreateFolder(P());
    ForceCreateFolder(C());
    ForceCreateFolder(S());
    // The last argument is the index of the writable root: of the three, only C, at index 1, is
    // not read-only.
    InitVirtFileSystem(StringToCommaList(Tmp / u"P|" + Tmp / u"C|" + Tmp / u"S", '|'), 1);
  }
  void TearDown() override { ClearVirtFileSystem(); }
  TRef<TStream> Open(const String& Name, bool Create = false) {
    // Adopt takes over the reference the call returns, so the stream closes with the TRef; a
    // missing resource gives an empty one.
    return TRef<TStream>::Adopt(ReadResourceStreamEx(Name, nullptr, Create));
  }
};

TEST_F(ResourceChainTest, ChainMembersAndLookup) {
  ASSERT_NE(GetVirtFileSystem(0), nullptr);
  EXPECT_TRUE(GetVirtFileSystem(0)->ReadOnly);
  EXPECT_FALSE(GetVirtFileSystem(1)->ReadOnly);
  EXPECT_TRUE(GetVirtFileSystem(2)->ReadOnly);
  EXPECT_EQ(GetVirtFileSystem(3), nullptr);
  // A negative index falls back to the first root, while one past the end gives null.
  EXPECT_EQ(GetVirtFileSystem(-1), GetVirtFileSystem(0));
  EXPECT_EQ(FindVirtSystem(Tmp / u"C"), GetVirtFileSystem(1));
  EXPECT_EQ(FindVirtSystem(u""), nullptr);
}

TEST_F(ResourceChainTest, ReadsFromFirstRootThatHoldsTheName) {
  // The name exists in both P and S with different content, so the bytes read tell which root
  // answered.
  PutFile(P() + u"Transitions/x.png", "P");
  PutFile(S() + u"Transitions/x.png", "S");
  PutFile(S() + u"Transitions/only.png", "S2");
  EXPECT_EQ(ReadAll(Open(u"%effects%x.png").Get()), "P");
  EXPECT_EQ(ReadAll(Open(u"Transitions/only.png").Get()), "S2");
  EXPECT_EQ(GetRealFilename(u"%effects%only.png"), S() + u"Transitions/only.png");
  EXPECT_TRUE(IsResourceExists(u"%effects%only.png"));
}

TEST_F(ResourceChainTest, MissingResourceReadsAsNilAndCreatesNothing) {
  const auto Before = SnapshotTree(Tmp.Path());
  EXPECT_FALSE(Open(u"Transitions/none.png"));
  EXPECT_FALSE(IsResourceExists(u"Transitions/none.png"));
  // Where the writable root would create it.
  EXPECT_EQ(GetRealFilename(u"Transitions/none.png"), C() + u"Transitions/none.png");
  EXPECT_FALSE(DeleteResource(u"Transitions/none.png"));
  EXPECT_FALSE(DuplicateResource(u"Transitions/none.png", u"Transitions/copy.png", nullptr));
  EXPECT_EQ(SnapshotTree(Tmp.Path()), Before);
  // Asked for, it is created empty in the writable root only.
  auto Made = Open(u"Transitions/none.png", true);
  ASSERT_TRUE(Made);
  // GetFile would return "<missing>" for an absent file, so the empty string proves the file
  // exists.
  EXPECT_EQ(GetFile(C() + u"Transitions/none.png"), "");
}

TEST_F(ResourceChainTest, EscapingNamesCountAsMissing) {
  PutFile(Tmp / u"secret.txt", "S");
  PutFile(C() + u"Mirror/x.png", "X");
  const auto Before = SnapshotTree(Tmp.Path());
  const char16_t* Names[] = {u"../secret.txt", u"%store%../secret.txt", u"Mirror/../../secret.txt",
                             u"%effects%..\\..\\secret.txt"};
  for (const char16_t* N : Names) {
    SCOPED_TRACE(StringToSysPath(N));
    // Opened with Create set, so a name that got through would leave a new file in the final
    // snapshot.
    EXPECT_FALSE(Open(N, true));
    EXPECT_FALSE(IsResourceExists(N) && GetRealFilename(N) != N);
    // Unlike an ordinary missing name, which gets a path in the writable root, a refused one gets
    // no path at all.
    EXPECT_EQ(GetRealFilename(N), u"");
    EXPECT_FALSE(DeleteResource(N));
    EXPECT_FALSE(DuplicateResource(u"Mirror/x.png", N, nullptr));
    EXPECT_FALSE(DuplicateResource(N, u"copy.png", nullptr));
  }
  // Starting with the writable root's own path does not help a name that climbs out of it
  // afterwards.
  EXPECT_FALSE(DeleteResource(C() + u"../secret.txt"));
  EXPECT_EQ(SnapshotTree(Tmp.Path()), Before);
}

TEST_F(ResourceChainTest, DuplicatingBuiltInResourceMakesMirrorAndLink) {
  PutFile(S() + u"Transitions/A/a.png", "BUILTIN");
  const auto SBefore = SnapshotTree(S());
  // S is read-only and cannot hold a list beside the source. The content is therefore copied once
  // to Mirror/ in C, and the new name becomes a link to that copy.
  ASSERT_TRUE(DuplicateResource(u"%effects%A/a.png", u"%effects%B/a.png", nullptr));
  EXPECT_EQ(GetFile(C() + u"Mirror/Transitions/A/a.png"), "BUILTIN");
  EXPECT_EQ(GetFile(C() + u"Transitions/B/a.png.kivlnk"), LinkText({"Mirror/Transitions/A/a.png"}));
  EXPECT_EQ(GetFile(C() + u"Mirror/Transitions/A/a.png.kivlnk"), LinkText({"Transitions/B/a.png"}));
  EXPECT_EQ(ReadAll(Open(u"%effects%B/a.png").Get()), "BUILTIN");
  EXPECT_EQ(GetRealFilename(u"%effects%B/a.png"), C() + u"Mirror/Transitions/A/a.png");
  // Deleting the new name removes the link and, as it was the last, the
  // mirror copy with its folders.
  EXPECT_TRUE(DeleteResource(u"Transitions/B/a.png"));
  EXPECT_TRUE(SnapshotTree(C()).empty());
  EXPECT_EQ(SnapshotTree(S()), SBefore);
}

TEST_F(ResourceChainTest, WritingRealFileGivesOldContentToFirstLink) {
  PutFile(C() + u"T/a.png", "OLD");
  ASSERT_TRUE(DuplicateResource(u"T/a.png", u"U/a.png", nullptr));
  ASSERT_TRUE(DuplicateResource(u"T/a.png", u"V/a.png", nullptr));
  {
    auto St = Open(u"T/a.png");
    ASSERT_TRUE(St);
    St->SetPosition(3);
    // Writing to a file that others link to must not change them. The old content first moves to
    // U, and V is pointed there. T keeps its own three bytes, and writing at position 3 gives
    // OLDNEW.
    WriteText(St.Get(), "NEW");
  }
  EXPECT_EQ(GetFile(C() + u"T/a.png"), "OLDNEW");
  // T has no links left, so its list goes too.
  EXPECT_EQ(GetFile(C() + u"T/a.png.kivlnk"), "<missing>");
  EXPECT_EQ(GetFile(C() + u"U/a.png"), "OLD");
  EXPECT_EQ(GetRealFilename(u"V/a.png"), C() + u"U/a.png");
  EXPECT_EQ(ReadAll(Open(u"V/a.png").Get()), "OLD");
}

TEST_F(ResourceChainTest, WritingThroughLinkMakesPrivateCopy) {
  PutFile(C() + u"T/a.png", "OLD");
  ASSERT_TRUE(DuplicateResource(u"T/a.png", u"U/a.png", nullptr));
  ASSERT_TRUE(DuplicateResource(u"T/a.png", u"V/a.png", nullptr));
  {
    auto St = Open(u"U/a.png");
    St->SetPosition(1);
    // U is only a link, so the write first turns it into a file of its own. Replacing the byte at
    // position 1 of OLD gives OXD there, while T stays as it was.
    WriteText(St.Get(), "X");
  }
  EXPECT_EQ(GetFile(C() + u"U/a.png"), "OXD");
  EXPECT_EQ(GetFile(C() + u"U/a.png.kivlnk"), "<missing>");
  EXPECT_EQ(GetFile(C() + u"T/a.png"), "OLD");
  // U has left the list because it no longer shares the content; V remains.
  EXPECT_EQ(GetFile(C() + u"T/a.png.kivlnk"), LinkText({"V/a.png"}));
  EXPECT_EQ(ReadAll(Open(u"V/a.png").Get()), "OLD");
}

TEST_F(ResourceChainTest, ReadOnlyRootsAreNeverWritten) {
  PutFile(S() + u"Transitions/a.png", "S");
  PutFile(P() + u"p.png", "P");
  PutFile(P() + u"l.png.kivlnk", LinkText({"p.png"}));
  PutFile(P() + u"p.png.kivlnk", LinkText({"l.png"}));
  const auto PBefore = SnapshotTree(P());
  const auto SBefore = SnapshotTree(S());
  {
    auto St = Open(S() + u"Transitions/a.png");
    ASSERT_TRUE(St);
    // The stream opens for reading, but Write reports 0 bytes written.
    EXPECT_EQ(St->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("Z"), 1), 0, 1), 0);
    // Links also resolve inside a read-only root, although the linker may not touch their files.
    auto Lk = Open(u"l.png");
    ASSERT_TRUE(Lk);
    EXPECT_EQ(ReadAll(Lk.Get()), "P");
  }
  EXPECT_FALSE(DeleteResource(S() + u"Transitions/a.png"));
  EXPECT_FALSE(DeleteResource(P() + u"l.png"));
  // Returns nothing to check; the snapshots below show that it left the folder alone.
  ClearResourceFolder(S(), nullptr);
  EXPECT_EQ(SnapshotTree(P()), PBefore);
  EXPECT_EQ(SnapshotTree(S()), SBefore);
}

TEST_F(ResourceChainTest, ClearResourceFolderUnlinksInsteadOfLeavingLinks) {
  PutFile(C() + u"X/a.png", "A");
  ASSERT_TRUE(DuplicateResource(u"X/a.png", u"Y/a.png", nullptr));
  // X holds a real file with its list: the file goes once, handed to Y.
  ClearResourceFolder(C() + u"X", nullptr);
  EXPECT_FALSE(FolderExists(C() + u"X"));
  EXPECT_EQ(GetFile(C() + u"Y/a.png"), "A");
  // Y was the only link, so after taking over the file it has no one left to list.
  EXPECT_EQ(GetFile(C() + u"Y/a.png.kivlnk"), "<missing>");
}

TEST_F(ResourceChainTest, CopyResourceFolderResolvesLinks) {
  PutFile(S() + u"Transitions/A/m.png", "M");
  ASSERT_TRUE(DuplicateResource(u"%effects%A/m.png", u"%effects%B/m.png", nullptr));
  // Transitions/B holds only a link file, yet the target receives the content of the mirror copy
  // behind it.
  CopyResourceFolder(C() + u"Transitions/B/", C() + u"Transitions/Z/");
  EXPECT_EQ(GetFile(C() + u"Transitions/Z/m.png"), "M");
}

TEST(ResourceCopy, CopyResoureFileKeepsExistingTarget) {
  TTempFolder Tmp;
  PutFile(Tmp / u"A/Transitions/x.png", "NEW");
  PutFile(Tmp / u"A/Transitions/y.png", "Y");
  PutFile(Tmp / u"B/Transitions/x.png", "KEEP");
  // The roots are passed in, so no chain is set up here. A file already at the target wins over
  // the source, while a missing one is copied.
  CopyResoureFile(u"%effects%x.png", Tmp / u"A", Tmp / u"B");
  CopyResoureFile(u"%effects%y.png", Tmp / u"A", Tmp / u"B");
  EXPECT_EQ(GetFile(Tmp / u"B/Transitions/x.png"), "KEEP");
  EXPECT_EQ(GetFile(Tmp / u"B/Transitions/y.png"), "Y");
  EXPECT_EQ(GetFile(Tmp / u"A/Transitions/x.png"), "NEW");
}

}  // namespace
