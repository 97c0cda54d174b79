#include "files/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "TempFolder.h"
#include "base/UTF8.h"
#include "files/FolderList.h"

namespace {

namespace fs = std::filesystem;

void Put(const std::string& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }

std::string ReadCopiedFile(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

struct stat StatOf(const std::string& Path) {
  struct stat St {};
  lstat(Path.c_str(), &St);
  return St;
}

bool SameTimes(const struct stat& A, const struct stat& B) {
  return A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec;
}

// Names in the folder other than the ones listed: left-over partial copies.
std::vector<std::string> Others(const std::string& Folder, const std::vector<std::string>& Known) {
  std::vector<std::string> R;
  for (const auto& E : fs::directory_iterator(Folder)) {
    const std::string N = E.path().filename().string();
    if (std::find(Known.begin(), Known.end(), N) == Known.end()) R.push_back(N);
  }
  return R;
}

std::string Pattern(size_t N) {
  std::string S(N, '\0');
  for (size_t I = 0; I < N; ++I) S[I] = char('a' + (I * 7) % 26);
  return S;
}

class FileCopy : public testing::Test {
protected:
  std::string P(const std::string& Name) const { return T.SysPath() + "/" + Name; }
  String W(const std::string& Name) const { return SysPathToString(P(Name)); }
  TTempFolder T;
};

}  // namespace

TEST_F(FileCopy, CopiesContentDatesAndPermissionsExactly) {
  Put(P("src"), Pattern(100000));
  chmod(P("src").c_str(), 0640);
  const timespec Times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
  utimensat(AT_FDCWD, P("src").c_str(), Times, 0);
  EXPECT_EQ(CopyFile(W("src"), W("dst"), true, true, false), fcr_Ok);
  EXPECT_EQ(ReadCopiedFile(P("dst")), Pattern(100000));
  EXPECT_TRUE(SameTimes(StatOf(P("src")), StatOf(P("dst"))));
  EXPECT_EQ(StatOf(P("dst")).st_mode & 0777, 0640u);
  EXPECT_TRUE(Others(T.SysPath(), {"src", "dst"}).empty());
  // Empty files too.
  Put(P("empty"), "");
  EXPECT_EQ(CopyFile(W("empty"), W("empty2"), true, true, false), fcr_Ok);
  EXPECT_EQ(ReadCopiedFile(P("empty2")), "");
  // Set-id and sticky bits stay behind, on files and folders.
  ASSERT_EQ(chmod(P("src").c_str(), 06755), 0);
  EXPECT_EQ(CopyFile(W("src"), W("setid"), true, false, false), fcr_Ok);
  EXPECT_EQ(StatOf(P("setid")).st_mode & 07777, 0755u);
  ASSERT_EQ(mkdir(P("tree").c_str(), 0755), 0);
  Put(P("tree/f"), "x");
  ASSERT_EQ(chmod(P("tree/f").c_str(), 04644), 0);
  ASSERT_EQ(mkdir(P("tree/sub").c_str(), 0755), 0);
  ASSERT_EQ(chmod(P("tree/sub").c_str(), 01777), 0);
  EXPECT_TRUE(CopyFolder(W("tree"), W("tree2"), true, false, false));
  EXPECT_EQ(StatOf(P("tree2/f")).st_mode & 07777, 0644u);
  EXPECT_EQ(StatOf(P("tree2/sub")).st_mode & 07777, 0777u);
}

TEST_F(FileCopy, ExistingDestinationNeedsPermission) {
  Put(P("src"), "new");
  Put(P("dst"), "old");
  auto C = MakeRef<TFileCopier>();
  EXPECT_EQ(C->CopyFile(W("src"), W("dst")), fcr_DstCreateError);
  EXPECT_EQ(ReadCopiedFile(P("dst")), "old");
  int Asked = 0;
  C->OnOverwriteQuery = [&](TFileCopier*, const String& S, const String& D) {
    ++Asked;
    EXPECT_EQ(S, W("src"));
    EXPECT_EQ(D, W("dst"));
    return false;
  };
  EXPECT_EQ(C->CopyFile(W("src"), W("dst")), fcr_Cancel);
  EXPECT_EQ(ReadCopiedFile(P("dst")), "old");
  C->OnOverwriteQuery = [&](TFileCopier*, const String&, const String&) { return true; };
  EXPECT_EQ(C->CopyFile(W("src"), W("dst")), fcr_Ok);
  EXPECT_EQ(ReadCopiedFile(P("dst")), "new");
  EXPECT_EQ(Asked, 1);
  // A destination link stays a link; the file it names is replaced.
  Put(P("real"), "old");
  fs::create_symlink("real", P("link"));
  C->Overwrite = true;
  EXPECT_EQ(C->CopyFile(W("src"), W("link")), fcr_Ok);
  EXPECT_TRUE(fs::is_symlink(P("link")));
  EXPECT_EQ(ReadCopiedFile(P("real")), "new");
}

TEST_F(FileCopy, FailureMidwayKeepsTheOldFile) {
  Put(P("src"), Pattern(100000));
  Put(P("dst"), "precious old content");
  auto C = MakeRef<TFileCopier>();
  C->Overwrite = true;
  // The source shrinks while it is copied.
  C->OnProgress = [&](TFileCopier*, const String&, const String&, int64_t Done, int64_t, bool&) {
    if (Done == 16384) truncate(P("src").c_str(), 20000);
  };
  C->SetBufSize(16384);
  EXPECT_EQ(C->CopyFile(W("src"), W("dst")), fcr_SrcReadError);
  EXPECT_EQ(ReadCopiedFile(P("dst")), "precious old content");
  EXPECT_TRUE(Others(T.SysPath(), {"src", "dst"}).empty());
  // Without an old file, nothing is left behind.
  Put(P("big"), Pattern(100000));
  C->OnProgress = [&](TFileCopier*, const String&, const String&, int64_t Done, int64_t, bool&) {
    if (Done == 16384) truncate(P("big").c_str(), 100);
  };
  EXPECT_EQ(C->CopyFile(W("big"), W("absent")), fcr_SrcReadError);
  EXPECT_FALSE(fs::exists(P("absent")));
  EXPECT_TRUE(Others(T.SysPath(), {"src", "dst", "big"}).empty());
}

TEST_F(FileCopy, CancelAndProgressBlocks) {
  Put(P("src"), Pattern(40000));
  Put(P("dst"), "old");
  auto C = MakeRef<TFileCopier>();
  C->Overwrite = true;
  C->SetBufSize(1000);  // used as 16384
  std::vector<int64_t> Seen;
  C->OnProgress = [&](TFileCopier*, const String&, const String&, int64_t Done, int64_t Total, bool&) {
    Seen.push_back(Done);
    EXPECT_EQ(Total, 40000);
  };
  EXPECT_EQ(C->CopyFile(W("src"), W("out")), fcr_Ok);
  EXPECT_EQ(Seen, (std::vector<int64_t>{0, 16384, 32768, 40000}));

  C->OnProgress = [&](TFileCopier*, const String&, const String&, int64_t, int64_t, bool& Cancel) {
    Cancel = true;
  };
  EXPECT_EQ(C->CopyFile(W("src"), W("dst")), fcr_Cancel);
  EXPECT_EQ(ReadCopiedFile(P("dst")), "old");
  EXPECT_EQ(C->CopyFile(W("src"), W("cancelled")), fcr_Cancel);
  EXPECT_FALSE(fs::exists(P("cancelled")));
  // An exception from the progress callback does not stop the copy.
  C->OnProgress = [&](TFileCopier*, const String&, const String&, int64_t, int64_t, bool&) {
    throw std::runtime_error("ignored");
  };
  EXPECT_EQ(C->CopyFile(W("src"), W("dst")), fcr_Ok);
  EXPECT_EQ(ReadCopiedFile(P("dst")), Pattern(40000));
}

TEST_F(FileCopy, SourcesAndDestinationsThatCannotBeUsed) {
  fs::create_directory(P("folder"));
  Put(P("file"), "x");
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
  struct TCase {
    const char* Src;
    const char* Dst;
    TFileCopyResult Want;
  };
  for (const TCase& C : {TCase{"missing", "d1", fcr_SrcOpenError}, TCase{"folder", "d2", fcr_SrcOpenError},
                         TCase{"fifo", "d3", fcr_SrcOpenError}, TCase{"file", "folder", fcr_DstCreateError},
                         TCase{"file", "nofolder/d4", fcr_DstCreateError}}) {
    EXPECT_EQ(CopyFile(W(C.Src), W(C.Dst), true, true, true), C.Want) << C.Src << " -> " << C.Dst;
  }
  EXPECT_TRUE(fs::is_directory(P("folder")));
}

TEST_F(FileCopy, FolderTreeWithDatesCountsAndFilter) {
  fs::create_directories(P("a/b/c"));
  Put(P("a/1.txt"), "one");
  Put(P("a/b/2.txt"), "two!");
  Put(P("a/b/c/3.txt"), "three");
  Put(P("a/b/skip.me"), "no");
  const timespec Old[2] = {{1100000000, 5}, {1100000000, 5}};
  for (const char* F : {"a/1.txt", "a/b/2.txt", "a/b/c/3.txt", "a/b/c", "a/b"})
    utimensat(AT_FDCWD, P(F).c_str(), Old, AT_SYMLINK_NOFOLLOW);

  auto C = MakeRef<TFileCopier>();
  C->OnCopyQuery = [](TFileCopier*, const String&, TFileInfo* Info) { return Info->Params.Name != u"skip.me"; };
  C->CountOnly = true;
  EXPECT_TRUE(C->CopyFolder(W("a"), W("counted")));
  EXPECT_FALSE(fs::exists(P("counted")));
  EXPECT_EQ(C->FilesCopied, 3);
  EXPECT_EQ(C->BytesCopied, 12);

  C->CountOnly = false;
  EXPECT_TRUE(C->CopyFolder(W("a"), W("copy/")));
  EXPECT_EQ(C->FilesCopied, 3);
  EXPECT_EQ(C->BytesCopied, 12);
  EXPECT_EQ(ReadCopiedFile(P("copy/b/c/3.txt")), "three");
  EXPECT_FALSE(fs::exists(P("copy/b/skip.me")));
  for (const char* F : {"1.txt", "b/2.txt", "b/c/3.txt", "b/c", "b"})
    EXPECT_TRUE(SameTimes(StatOf(P(std::string("a/") + F)), StatOf(P(std::string("copy/") + F)))) << F;
}

TEST_F(FileCopy, FolderLinksAreNotFollowedAndSelfCopyIsRefused) {
  fs::create_directories(P("a/sub"));
  Put(P("a/sub/f"), "f");
  fs::create_directory_symlink("..", P("a/sub/up"));  // a loop through a link
  EXPECT_TRUE(CopyFolder(W("a"), W("b"), true, true, false));
  EXPECT_TRUE(fs::is_symlink(P("b/sub/up")));
  EXPECT_EQ(fs::read_symlink(P("b/sub/up")), "..");
  EXPECT_EQ(ReadCopiedFile(P("b/sub/f")), "f");

  EXPECT_FALSE(CopyFolder(W("a"), W("a/sub/inner"), true, true, false));
  EXPECT_FALSE(fs::exists(P("a/sub/inner")));
}
