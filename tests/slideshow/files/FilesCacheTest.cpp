/*
 * Exercises an on-disk cache that turns source files into converted copies and records them in
 * KivCache.ini. Most tests put sources into a temporary folder, call GetFile through a small
 * subclass whose conversion just copies bytes, and then look at the returned name, the files left
 * on disk and the saved index. GetFile takes the cache's lock and keeps it until Unlock or the
 * object's destruction, by which time the index is saved, so tests that edit or read the index do
 * so with the lock released. Evictions are likewise checked after Unlock. The last tests run the
 * real picture converter and read its container back, byte by byte and through the loaders.
 */
#include "slideshow/files/FilesCache.h"

#include <gtest/gtest.h>
#include <utime.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/DateTime.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/MemoryStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/formats/GfxLoader.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "slideshow/files/CacheConvertor.h"
#include "SolidBmpFile.h"
#include "StillPictures.h"
#include "TempFolder.h"

namespace {

// A cache whose conversion copies the source's bytes and counts its calls.
class TCopyCache : public TFilesCache {
public:
  // Takes the limits as arguments so that a test can force or prevent eviction with files of a few
  // bytes.
  TCopyCache(const String& Folder, int64_t Soft, int64_t Hard) : TFilesCache(Folder) {
    FSoftLimit = Soft;
    FHardLimit = Hard;
    // A copy is named after the source's base name, the suffix, a counter if the name is taken,
    // and this extension: p.txt becomes p_c_.cpy, and a second p.txt from another folder
    // p_c_0.cpy.
    FCacheExt = u".cpy";
    FNameSuffix = u"_c_";
  }
  int Conversions = 0;

protected:
  // Drops whatever follows a "|" before reading, since that part is not in the file's name on
  // disk. An unreadable source gives nullptr and is not counted, so Conversions holds successful
  // conversions only.
  TMemoryStream* Convert(const String& Name) override {
    TByteArray Bytes;
    const auto Bar = Name.find(u'|');
    if (!ReadBytesFromFile(Bar == String::npos ? Name : Name.substr(0, Bar), Bytes)) return nullptr;
    ++Conversions;
    auto* M = new TMemoryStream();
    M->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    return M;
  }
};

void FilesCacheWriteText(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}

// A file that cannot be opened reads as empty, so a missing copy shows up as a failed comparison
// of contents.
std::vector<uint8_t> FilesCacheReadAll(const String& Path) {
  std::ifstream F(StringToSysPath(Path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

std::string FilesCacheReadText(const String& Path) {
  const std::vector<uint8_t> B = FilesCacheReadAll(Path);
  return std::string(B.begin(), B.end());
}

// Sets access and modification time alike, in whole seconds. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void FilesCacheSetMTime(const std::string& Path, time_t T) {
  utimbuf B{T, T};
  ASSERT_EQ(utime(Path.c_str(), &B), 0);
}

}  // namespace

TEST(FilesCache, PackedIdentsRoundTrip) {
  // Blank, percent, semicolon, equals sign and square brackets become a percent sign and two hex
  // digits. Packing the percent sign itself keeps the way back unambiguous.
  EXPECT_EQ(PackStrIdent(u"a b%c;d=e[f]g"), u"a%20b%25c%3Bd%3De%5Bf%5Dg");
  EXPECT_EQ(UnpackStrIdent(u"a%20b%25c%3Bd%3De%5Bf%5Dg"), u"a b%c;d=e[f]g");
  // Text that is not a complete escape passes through unchanged: a bare percent at the end, digits
  // that are not hex, and a single digit.
  EXPECT_EQ(UnpackStrIdent(u"100%"), u"100%");
  EXPECT_EQ(UnpackStrIdent(u"%zz%4"), u"%zz%4");
}

TEST(FilesCache, ConvertsOnceAndKeysArePacked) {
  TTempFolder T;
  const std::string Src = T.SysPath() + "/a=b[1].txt";
  FilesCacheWriteText(Src, "hello");
  const String Folder = T / u"cache";
  {
    TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 1000000, 2000000);
    const String F1 = C->GetFile(SysPathToString(Src));
    EXPECT_EQ(F1, Folder + u"/a=b[1]_c_.cpy");
    // GetFile returns with the lock still held, which keeps other cache objects out until Unlock
    // deletes the lock file.
    EXPECT_TRUE(FileExists(C->GetLockFileName()));
    EXPECT_EQ(C->GetFile(SysPathToString(Src)), F1);
    EXPECT_EQ(C->Conversions, 1);
    C->Unlock();
    EXPECT_FALSE(FileExists(C->GetLockFileName()));
  }
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(Ini->LoadFromFile(Folder + u"/KivCache.ini"));
  // The key is the packed source path, because a plain "=" or "[" would be taken for INI syntax.
  // An entry has three keys: the path itself, and the path with "_Date?" and with "_LastAccess?"
  // appended before packing.
  const String Key = PackStrIdent(SysPathToString(Src));
  EXPECT_NE(Key.find(u"%3D"), String::npos);
  EXPECT_NE(Key.find(u"%5B"), String::npos);
  EXPECT_EQ(UnpackStrIdent(Ini->ReadString(u"main", Key, u"")), Folder + u"/a=b[1]_c_.cpy");
  EXPECT_FALSE(Ini->ReadString(u"main", PackStrIdent(SysPathToString(Src) + u"_Date?"), u"").empty());
  EXPECT_FALSE(Ini->ReadString(u"main", PackStrIdent(SysPathToString(Src) + u"_LastAccess?"), u"").empty());

  // A second object (another process) finds the entry without converting.
  TRef<TCopyCache> D = MakeRef<TCopyCache>(Folder, 1000000, 2000000);
  EXPECT_EQ(D->GetFile(SysPathToString(Src)), Folder + u"/a=b[1]_c_.cpy");
  EXPECT_EQ(D->Conversions, 0);
  // The two extra keys of the entry must not appear as sources of their own, so the list has
  // exactly one path.
  EXPECT_EQ(D->GetListOfOriginalFiles(), std::vector<String>{SysPathToString(Src)});
}

TEST(FilesCache, SameBaseNameCountsAndModifiedSourceIsRedone) {
  TTempFolder T;
  std::filesystem::create_directories(T.SysPath() + "/x");
  std::filesystem::create_directories(T.SysPath() + "/y");
  FilesCacheWriteText(T.SysPath() + "/x/p.txt", "one");
  FilesCacheWriteText(T.SysPath() + "/y/p.txt", "two");
  // Both versions of this source get explicit times. Two writes in quick succession could
  // otherwise carry the same time stamp, and the change would go unnoticed.
  FilesCacheSetMTime(T.SysPath() + "/x/p.txt", 1600000000);
  const String Folder = T / u"cache";
  TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 1000000, 2000000);
  const String A = C->GetFile(T / u"x/p.txt");
  const String B = C->GetFile(T / u"y/p.txt");
  EXPECT_EQ(A, Folder + u"/p_c_.cpy");
  EXPECT_EQ(B, Folder + u"/p_c_0.cpy");

  FilesCacheWriteText(T.SysPath() + "/x/p.txt", "three");
  FilesCacheSetMTime(T.SysPath() + "/x/p.txt", 1700000000);
  const String A2 = C->GetFile(T / u"x/p.txt");
  // Two first conversions and one repeat for the changed x/p.txt.
  EXPECT_EQ(C->Conversions, 3);
  EXPECT_EQ(A2, A) << "the outdated copy was deleted, so its name is free again";
  const auto Bytes = FilesCacheReadAll(A2);
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "three");
}

TEST(FilesCache, SizePassEvictsFromTheEndSkippingHandedOut) {
  TTempFolder T;
  const String Folder = T / u"cache";
  std::vector<String> Cached;
  {
    // The hard limit of 1 GiB keeps all four copies while they are made. Leaving the block
    // destroys the cache, which releases the lock and saves the index edited below.
    TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 0, 1 << 30);
    for (int I = 0; I < 4; ++I) {
      const std::string P = T.SysPath() + "/s" + std::to_string(I) + ".txt";
      FilesCacheWriteText(P, std::string(1000, char('a' + I)));
      Cached.push_back(C->GetFile(SysPathToString(P)));
    }
  }
  // The copies were last handed out two days ago, but s3's a moment ago (to
  // another process, which may not have opened it yet).
  {
    TRef<TIniFile> Ini = MakeRef<TIniFile>();
    ASSERT_TRUE(Ini->LoadFromFile(Folder + u"/KivCache.ini"));
    TDateTime TwoDaysAgo = NowSystemTime();
    DecrementDateTime(TwoDaysAgo, int64_t(2) * 24 * 3600 * 1000);
    // Only s0 to s2 are set back. s3 keeps the stamp of its conversion and so still counts as just
    // handed out.
    for (int I = 0; I < 3; ++I)
      Ini->WriteString(u"main", PackStrIdent(T / (u"s" + IntToStr(I) + u".txt") + u"_LastAccess?"),
                       SystemTimeToString(TwoDaysAgo));
    ASSERT_TRUE(Ini->SaveToFile(Folder + u"/KivCache.ini"));
  }
  // Limits of 2,500 bytes: files go until at most 2,500 bytes remain; the
  // one handed out since this lock and the one just handed to another
  // process stay.
  TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 100, 2500);
  const String Kept = C->GetFile(T / u"s1.txt");
  C->Unlock();
  int Left = 0;
  for (const String& F : Cached) Left += FileExists(F) ? 1 : 0;
  // The four copies take 4,000 bytes. s1 and s3 are protected, and removing only one of the others
  // would leave 3,000, still above 2,500. So both s2 and s0 go and 2,000 bytes remain.
  EXPECT_EQ(Left, 2);
  EXPECT_TRUE(FileExists(Kept));
  EXPECT_TRUE(FileExists(Cached[3]));
  // Entries whose file went lose all three keys.
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(Ini->LoadFromFile(Folder + u"/KivCache.ini"));
  for (int I = 0; I < 4; ++I) {
    const String Src = T / (u"s" + IntToStr(I) + u".txt");
    const bool Has = FileExists(Cached[size_t(I)]);
    // Each key must be empty exactly when its copy is gone, so this catches both leftover keys and
    // entries lost while their file is still there.
    EXPECT_EQ(Ini->ReadString(u"main", PackStrIdent(Src), u"").empty(), !Has) << I;
    EXPECT_EQ(Ini->ReadString(u"main", PackStrIdent(Src + u"_Date?"), u"").empty(), !Has) << I;
    EXPECT_EQ(Ini->ReadString(u"main", PackStrIdent(Src + u"_LastAccess?"), u"").empty(), !Has) << I;
  }
}

TEST(FilesCache, AgePassEvictsCopiesNotHandedOutForAMonth) {
  TTempFolder T;
  const String Folder = T / u"cache";
  FilesCacheWriteText(T.SysPath() + "/old.txt", "old");
  FilesCacheWriteText(T.SysPath() + "/new.txt", "new");
  String Old, New;
  {
    TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 0, 1 << 30);
    Old = C->GetFile(T / u"old.txt");
    New = C->GetFile(T / u"new.txt");
  }
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(Ini->LoadFromFile(Folder + u"/KivCache.ini"));
  // Only old.txt gets a stamp from 2020. new.txt goes through the same limits and survives, so age
  // alone decides here.
  Ini->WriteString(u"main", PackStrIdent(T / u"old.txt" + u"_LastAccess?"), u"2020,1,0,15,10,0,0,0");
  ASSERT_TRUE(Ini->SaveToFile(Folder + u"/KivCache.ini"));
  TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 0, 1 << 30);
  // Taking and releasing the lock is enough for the age pass to run, with no file requested in
  // between.
  ASSERT_TRUE(C->Lock());
  C->Unlock();
  EXPECT_FALSE(FileExists(Old));
  EXPECT_TRUE(FileExists(New));
  EXPECT_EQ(C->GetListOfOriginalFiles(), std::vector<String>{T / u"new.txt"});
}

TEST(FilesCache, OldCachedFileIsOneCalendarMonthLater) {
  // One month after 31 December 2020 falls in the next year, so the calculation has to carry past
  // month 12. A stamp in the future is not old. A stamp that cannot be parsed counts as old, so an
  // entry with a damaged date can be evicted rather than kept for good.
  EXPECT_TRUE(IsOldCachedFile(u"2020,12,0,31,0,0,0,0"));
  EXPECT_FALSE(IsOldCachedFile(u"2999,12,0,1,0,0,0,0"));
  EXPECT_TRUE(IsOldCachedFile(u"garbage,x"));
}

TEST(FilesCache, LiveLockMakesOthersWaitThenGiveUp) {
  TTempFolder T;
  const String Folder = T / u"cache";
  FilesCacheWriteText(T.SysPath() + "/p.txt", "p");
  TRef<TCopyCache> First = MakeRef<TCopyCache>(Folder, 1000000, 2000000);
  // This call leaves First holding the lock. Both objects live in one process, so the lock has to
  // keep objects apart and not just processes.
  ASSERT_FALSE(First->GetFile(T / u"p.txt").empty());
  // The lock file is held under an exclusive lock: no one may delete it.
  TRef<TCopyCache> Second = MakeRef<TCopyCache>(Folder, 1000000, 2000000);
  // Bounds the wait for the lock to 600 ms. After that GetFile gives up with an empty name, holds
  // no lock and leaves First's lock file in place. Once First has unlocked, the same object
  // succeeds on a new attempt.
  Second->LockWaitMs = 600;
  EXPECT_EQ(Second->GetFile(T / u"p.txt"), u"");
  EXPECT_FALSE(Second->IsLocked());
  EXPECT_TRUE(FileExists(First->GetLockFileName()));
  First->Unlock();
  EXPECT_FALSE(Second->GetFile(T / u"p.txt").empty());
}

TEST(FilesCache, LockOfAnotherProcessIsHonouredAndADeadOneTakenOver) {
  TTempFolder T;
  const String Folder = T / u"cache";
  std::filesystem::create_directories(T.SysPath() + "/cache");
  FilesCacheWriteText(T.SysPath() + "/p.txt", "p");
  const String LockName = Folder + u"/LockedKivCache.plf";
  {
    // Stands in for another process: the stream denies others reading and writing for as long as
    // it is open. At the end of the block C is destroyed before Held, so the file's later presence
    // also shows that a cache which never got the lock does not delete the lock file.
    TRef<TFileStream> Held = MakeRef<TFileStream>(LockName, am_ReadWrite, dm_DenyReadWrite, om_CreateNew);
    TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 1000000, 2000000);
    C->LockWaitMs = 600;
    EXPECT_FALSE(C->Lock());
    EXPECT_TRUE(FileExists(LockName));
  }
  // The holder closed without deleting (a crashed process): taken over.
  ASSERT_TRUE(FileExists(LockName));
  TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 1000000, 2000000);
  C->LockWaitMs = 600;
  // The file's presence alone does not mean that the cache is locked. What counts is whether
  // someone still holds it open.
  EXPECT_FALSE(C->GetFile(T / u"p.txt").empty());
}

// An index written by someone else: each entry names a cached file that is
// not one of the cache's own. Neither a stale entry (its date differs, so the
// cache deletes its file), nor the age pass, nor the size pass may reach the
// file it names, and it is never handed out.
TEST(FilesCache, IndexEntriesOutsideTheCacheAreNeitherDeletedNorServed) {
  struct {
    const char* Label;
    std::string Named;  // the cached name the entry holds; @C@ = cache, @T@ = temp
  } const Cases[] = {
      {"a file elsewhere", "@T@/victim.cpy"},
      {"dot-dot out of the cache", "@C@/../victim.cpy"},
      {"a sub-folder", "@C@/sub/victim.cpy"},
      {"the index itself", "@C@/KivCache.ini"},
      {"another extension", "@C@/victim.txt"},
      {"a link in the cache", "@C@/link_c_.cpy"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Label);
    TTempFolder T;
    const String Folder = T / u"cache";
    std::filesystem::create_directories(T.SysPath() + "/cache/sub");
    // Every path named in the table that is neither the index nor the link has a real file behind
    // it, so a wrong deletion would show. The contents are compared at the end, which also catches
    // overwriting.
    for (const char* Victim : {"/victim.cpy", "/cache/sub/victim.cpy", "/cache/victim.txt"})
      FilesCacheWriteText(T.SysPath() + Victim, "precious");
    std::filesystem::create_symlink(T.SysPath() + "/victim.cpy", T.SysPath() + "/cache/link_c_.cpy");
    FilesCacheWriteText(T.SysPath() + "/src.txt", "source");
    std::string Named = C.Named;
    // Replaces the placeholder by the real folder. Each name in the table holds exactly one of the
    // two, at its start.
    for (const auto& [From, To] : {std::pair<std::string, std::string>{"@C@", T.SysPath() + "/cache"},
                                   {"@T@", T.SysPath()}})
      if (const size_t P = Named.find(From); P != std::string::npos) Named.replace(P, From.size(), To);
    // Two entries: one stale (its date differs from the source's) and one
    // handed out long ago, so that both the stale deletion and the age pass
    // look at the named file.
    TRef<TIniFile> Ini = MakeRef<TIniFile>();
    const String Src = T / u"src.txt", Other = T / u"other.txt";
    Ini->WriteString(u"main", PackStrIdent(Src), PackStrIdent(SysPathToString(Named)));
    // Differs from the date of the src.txt written just above, so the entry counts as outdated and
    // the source has to be converted again.
    Ini->WriteString(u"main", PackStrIdent(Src + u"_Date?"), u"2000,1,0,1,0,0,0,0");
    Ini->WriteString(u"main", PackStrIdent(Other), PackStrIdent(SysPathToString(Named)));
    Ini->WriteString(u"main", PackStrIdent(Other + u"_LastAccess?"), u"2000,1,0,1,0,0,0,0");
    ASSERT_TRUE(Ini->SaveToFile(Folder + u"/KivCache.ini"));

    TRef<TCopyCache> Cache = MakeRef<TCopyCache>(Folder, 0, 1);  // every pass runs
    const String Got = Cache->GetFile(Src);
    // The new copy gets a regular name inside the cache, whatever the outdated entry said.
    EXPECT_EQ(Got, Folder + u"/src_c_.cpy");
    EXPECT_EQ(Cache->GetFile(Other), u"") << "the other source does not exist";
    Cache->Unlock();
    // The link case is covered by /victim.cpy, the link's target, which would change if the cache
    // wrote through the link.
    for (const char* Victim : {"/victim.cpy", "/cache/sub/victim.cpy", "/cache/victim.txt"})
      EXPECT_EQ(FilesCacheReadText(SysPathToString(T.SysPath() + Victim)), "precious") << Victim;
    // The entry that named a foreign file is gone from the saved index.
    TRef<TIniFile> After = MakeRef<TIniFile>();
    ASSERT_TRUE(After->LoadFromFile(Folder + u"/KivCache.ini"));
    EXPECT_EQ(UnpackStrIdent(After->ReadString(u"main", PackStrIdent(Other), u"")), u"");
  }
}

TEST(FilesCache, NamesDifferingInCaseAreTwoEntries) {
  TTempFolder T;
  FilesCacheWriteText(T.SysPath() + "/A.png", "upper");
  FilesCacheWriteText(T.SysPath() + "/a.png", "lower");
  // Equal times make sure that the date check cannot tell the two sources apart. Only the exact
  // spelling of the path does.
  FilesCacheSetMTime(T.SysPath() + "/A.png", 1600000000);
  FilesCacheSetMTime(T.SysPath() + "/a.png", 1600000000);
  const String Folder = T / u"cache";
  for (int Round = 0; Round < 2; ++Round) {  // converting, then from the saved index
    TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 1000000, 2000000);
    const String Upper = C->GetFile(T / u"A.png"), Lower = C->GetFile(T / u"a.png");
    const auto U = FilesCacheReadAll(Upper), L = FilesCacheReadAll(Lower);
    EXPECT_EQ(std::string(U.begin(), U.end()), "upper") << Round;
    EXPECT_EQ(std::string(L.begin(), L.end()), "lower") << Round;
    // The first round converts both. The second uses a new object and has to find both entries in
    // the saved index, which fails if keys differing only in case overwrite each other.
    EXPECT_EQ(C->Conversions, Round == 0 ? 2 : 0);
    EXPECT_TRUE(C->IsUsedInLastFiles(Upper));
    // Handed-out names are compared exactly as well, so the same path in capitals is not
    // recognised.
    EXPECT_FALSE(C->IsUsedInLastFiles(WideUpperCase(Upper)));
  }
}

TEST(FilesCache, PlantedLinksAreNotWrittenThrough) {
  TTempFolder T;
  const String Folder = T / u"cache";
  std::filesystem::create_directories(T.SysPath() + "/cache");
  FilesCacheWriteText(T.SysPath() + "/p.txt", "fresh");
  // A dangling link at the first name a copy of p.txt would take, and one at
  // the lock file's name.
  std::filesystem::create_symlink(T.SysPath() + "/written.cpy", T.SysPath() + "/cache/p_c_.cpy");
  // A dangling link is easy to overlook: an existence check that follows links reports nothing
  // there, while an ordinary create would make the file it points to.
  std::filesystem::create_symlink(T.SysPath() + "/locked", T.SysPath() + "/cache/LockedKivCache.plf");
  TRef<TCopyCache> C = MakeRef<TCopyCache>(Folder, 1000000, 2000000);
  C->LockWaitMs = 600;
  // The link occupies p_c_.cpy, so the copy moves on to the counter name. A non-empty result also
  // shows that the link at the lock file's name did not keep the cache from being locked.
  EXPECT_EQ(C->GetFile(T / u"p.txt"), Folder + u"/p_c_0.cpy");
  C->Unlock();
  // exists follows links, but here it is asked about the targets themselves. Neither may have been
  // created.
  EXPECT_FALSE(std::filesystem::exists(T.SysPath() + "/written.cpy"));
  EXPECT_FALSE(std::filesystem::exists(T.SysPath() + "/locked"));
  const auto Bytes = FilesCacheReadAll(Folder + u"/p_c_0.cpy");
  EXPECT_EQ(std::string(Bytes.begin(), Bytes.end()), "fresh");
}

// ---- the converter ----

TEST(CacheConvertor, ContainerFieldsAndBodyAreExact) {
  // A width of 3 makes rows of 9 bytes, which BMP pads to 12, so an error in the row padding would
  // change the size or the pixels.
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(3, 2, PF_BGR8);
  // Blue encodes the column, green the row, and red is constant, so swapped rows, columns or
  // channels are noticed when the pixels are read back at the end.
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) B->Row24(Y)[X] = TFColor{uint8_t(10 * X), uint8_t(20 * Y), 200};
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(TCacheConvertor::BmpToStream(B.Get(), u"/p/anim.gif|framesatlas"));
  ASSERT_TRUE(S);
  // BmpToStream leaves the position at the end, so a reader has to rewind first, as is done before
  // loading below.
  EXPECT_EQ(S->GetPosition(), S->GetSize());
  const TByteArray D = S->ToBytes();
  // 3 pixels of 3 bytes padded to 12 per row: 54 + 24 bytes.
  std::string Head = std::string("QZGF") + std::string("\x04\x00", 2);
  // Appends a name and its value, each preceded by its length as two bytes, low byte first. The
  // high byte is fixed at 0, which holds for strings under 256 characters. The longest one here
  // has 23.
  auto Field = [&](const std::string& K, const std::string& V) {
    Head += char(K.size());
    Head += '\0';
    Head += K;
    Head += char(V.size());
    Head += '\0';
    Head += V;
  };
  Field("File", "/p/anim.gif|framesatlas");
  Field("Width", "3");
  Field("Height", "2");
  Field("OriginalSize", "78");
  // Must stop the test on failure, because the next line builds a string from the first
  // Head.size() bytes of D.
  ASSERT_GT(D.size(), Head.size());
  EXPECT_EQ(std::string(D.begin(), D.begin() + long(Head.size())), Head);

  std::vector<uint8_t> Out(200);
  z_stream Z{};
  // Negative window bits tell zlib to expect raw deflate data, without a zlib header or checksum.
  ASSERT_EQ(inflateInit2(&Z, -15), Z_OK);
  Z.next_in = const_cast<uint8_t*>(D.data() + Head.size());
  Z.avail_in = uInt(D.size() - Head.size());
  Z.next_out = Out.data();
  Z.avail_out = uInt(Out.size());
  // The output buffer of 200 bytes is larger than the 78 expected, so a single call with Z_FINISH
  // can reach the end of the stream. No input left over means that nothing follows the compressed
  // body.
  EXPECT_EQ(inflate(&Z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(Z.total_out, 78u);
  EXPECT_EQ(Z.avail_in, 0u);
  inflateEnd(&Z);
  EXPECT_EQ(Out[0], 'B');
  // Byte 28 of a BMP file is the low byte of its bits per pixel.
  EXPECT_EQ(Out[28], 24) << "24 bits per pixel without alpha";

  // The container loader reads the same pixels back.
  S->SetPosition(0);
  TRef<TImage> Img = TRef<TImage>::Adopt(LoadImageEx(S.Get(), u".qzgfx", false));
  ASSERT_TRUE(Img);
  // Converting to one known format makes the comparison independent of the format the loader
  // chose.
  TRef<TBitmap> Back = TRef<TBitmap>::Adopt(ConvertBitmap(Img->GetOriginalBitmap(), PF_BGRA8, TDirectBitmap::Class()));
  ASSERT_TRUE(Back);
  ASSERT_EQ(Back->Width, 3);
  ASSERT_EQ(Back->Height, 2);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) {
      TFColorA Px[1];
      Back->GetPixels32(Px, 0, X, Y, 1);
      const TFColorA C = Px[0];
      EXPECT_EQ(C.R, 200);
      EXPECT_EQ(C.G, 20 * Y);
      EXPECT_EQ(C.B, 10 * X);
    }
}

TEST(CacheConvertor, ConvertsPngAndAtlasNamesAndRefusesMissing) {
  TTempFolder T;
  ASSERT_TRUE(testfiles::WriteSolidBmpFile(T.SysPath() + "/p.bmp", 5, 4, 255, 0, 0));
  ASSERT_TRUE(StillRun("convert '" + T.SysPath() + "/p.bmp' '" + T.SysPath() + "/photo.png'"));
  // Two frames of 4 x 3 pixels, which the atlas request below turns into a single picture.
  ASSERT_TRUE(StillRun("convert -size 4x3 xc:red xc:blue -loop 0 '" + T.SysPath() + "/anim.gif'"));
  TRef<TCacheConvertor> C = MakeRef<TCacheConvertor>(T / u"cache");
  const String Png = C->GetFile(T / u"photo.png");
  EXPECT_EQ(Png, T / u"cache/photo_kivconv_.qzgfx");
  const String Atlas = C->GetFile(T / u"anim.gif|framesatlas");
  // The "|framesatlas" part does not get into the copy's file name. It is kept in the container's
  // "File" field, as checked below.
  EXPECT_EQ(Atlas, T / u"cache/anim_kivconv_.qzgfx");
  // A source that cannot be read gives an empty name, and the copies already made stay usable, as
  // the loop then shows.
  EXPECT_EQ(C->GetFile(T / u"missing.png"), u"");
  for (const String& F : {Png, Atlas}) {
    TRef<TStream> S = TRef<TStream>::Adopt(ReadFile(F));
    ASSERT_TRUE(S);
    TRef<TImage> Img = TRef<TImage>::Adopt(LoadImageEx(S.Get(), u".qzgfx", false));
    ASSERT_TRUE(Img) << StringToSysPath(F);
  }
  // The atlas keeps its "|" part in "File" and holds both frames.
  TRef<TStream> S = TRef<TStream>::Adopt(ReadFile(Atlas));
  TRef<TGfxImage> G = MakeRef<TGfxImage>();
  ASSERT_TRUE(G->LoadFromStream(S.Get(), Atlas, true));
  EXPECT_EQ(G->File, T / u"anim.gif|framesatlas");
  // Two frames of 4 pixels side by side need at least 8. The check leaves room for a wider atlas.
  EXPECT_GE(G->Width, 8);
}
