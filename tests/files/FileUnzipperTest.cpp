/*
 * Builds small ZIP archives in memory, unpacks them into a temporary folder and checks the files
 * that appear on disk. Archives reach the unzipper in two ways: Unpack opens one by file name,
 * while UnpackStream reads a stream that the caller holds. Failure cases check the exception as
 * well as what was, or was not, left on disk. The last two tests use no archive: they build a tree
 * item by hand and pass a payload through the callback's SetExtractStream to the unzipper's
 * OnExtractStream.
 */
#include "files/FileUnzipper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/UTF8.h"
#include "files/ArchiveTree.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "files/ZipArchive.h"
#include "TempFolder.h"
#include "ZipTestTools.h"

using namespace ziptest;
namespace fs = std::filesystem;

namespace {

String U16(const std::string& S) { return UTF8ToWideString(S); }

// Passes the stream on just as Write left it, with no SetPosition call, so the tests using this
// helper rely on UnpackStream needing no rewind by the caller.
void Unpack(const std::string& Archive, const String& Dest) {
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  M->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Archive.data()), Archive.size()),
           int32_t(Archive.size()));
  TRef<TFileUnzipper> U = MakeRef<TFileUnzipper>();
  U->UnpackStream(M.Get(), Dest);
}

TEST(FileUnzipper, UnpacksAFileIntoItsFolder) {
  TTempFolder T;
  // A path with non-ASCII characters, destination with and without a trailing '/'.
  const std::string Archive = T.SysPath() + "/pr\xC3\xA9set \xF0\x9F\x8E\xAC.kivjx";
  // The C++ literal holds a single backslash. The check below expects one file with that character
  // in its name, not a folder "back" with a file "slash".
  WriteAll(Archive, BuildZip({{"preset.xml", "<preset/>"}, {"a/b/deep.txt", "deep"}, {"back\\slash", "bs"}}));
  for (const char* Suffix : {"/dest", "/dest2/"}) {
    TRef<TFileUnzipper> U = MakeRef<TFileUnzipper>();
    U->Unpack(SysPathToString(Archive), T.Path() + U16(Suffix));
    const std::string D = T.SysPath() + Suffix;
    EXPECT_EQ(ReadAll(D + "/preset.xml"), "<preset/>");
    EXPECT_EQ(ReadAll(D + "/a/b/deep.txt"), "deep");
    EXPECT_EQ(ReadAll(D + "/back\\slash"), "bs");
  }
}

TEST(FileUnzipper, ExistingFileIsReplacedWithoutItsOldTail) {
  TTempFolder T;
  // The old content is 1000 bytes and the new one 3, so without truncation 997 'o' characters
  // would follow "new".
  WriteAll(T.SysPath() + "/f.txt", std::string(1000, 'o'));
  Unpack(BuildZip({{"f.txt", "new"}}), T.Path());
  EXPECT_EQ(ReadAll(T.SysPath() + "/f.txt"), "new");
}

TEST(FileUnzipper, MissingArchiveFailsAndCreatesNothing) {
  TTempFolder T;
  TRef<TFileUnzipper> U = MakeRef<TFileUnzipper>();
  EXPECT_THROW(U->Unpack(T / u"none.zip", T / u"dest"), EFileOpenError);
  // A missing archive has to be detected before the destination folder is made.
  EXPECT_FALSE(fs::exists(T.SysPath() + "/dest"));
}

TEST(FileUnzipper, CallerKeepsItsStream) {
  TTempFolder T;
  const std::string Archive = BuildZip({{"x", "y"}});
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  M->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Archive.data()), Archive.size()),
           int32_t(Archive.size()));
  TRef<TFileUnzipper> U = MakeRef<TFileUnzipper>();
  U->UnpackStream(M.Get(), T.Path());
  EXPECT_EQ(U->SourceStream, nullptr);
  // A count of 1 means only M still refers to the stream; a reference kept by U would make it 2.
  EXPECT_EQ(M->RefCount(), 1);
  // A failing run also hands the stream back.
  M->SetSize(10);
  // Ten bytes cannot hold even a ZIP end record, which takes at least 22, so the run has to fail.
  EXPECT_THROW(U->UnpackStream(M.Get(), T.Path()), EZipError);
  EXPECT_EQ(U->SourceStream, nullptr);
  EXPECT_EQ(M->RefCount(), 1);
}

TEST(FileUnzipper, UntrustedEntriesStopTheRun) {
  TTempFolder T;
  fs::create_directories(T.SysPath() + "/d");
  // Entries are handled in order: ok.txt is written before the second name is refused, and it
  // stays on disk afterwards.
  EXPECT_THROW(Unpack(BuildZip({{"ok.txt", "ok"}, {"../escape.txt", "x"}}), T / u"d"), EZipError);
  EXPECT_EQ(ReadAll(T.SysPath() + "/d/ok.txt"), "ok");
  EXPECT_FALSE(fs::exists(T.SysPath() + "/escape.txt"));
}

TEST(FileUnzipper, ErrorsNameTheArchive) {
  TTempFolder T;
  const std::string Archive = BuildZip({{"a.txt", "a"}});
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  // Only the first 30 bytes are stored, so the central directory at the archive's end is absent.
  M->Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Archive.data()), Archive.size()), 30);
  TRef<TFileUnzipper> U = MakeRef<TFileUnzipper>();
  try {
    U->UnpackStream(M.Get(), T.Path());
    ADD_FAILURE() << "no error";
  } catch (const EZipError& E) {
    EXPECT_STREQ(E.what(), "Corrupt ZIP file archive stream.");
  }
  // A file stream gives its file's name.
  WriteAll(T.SysPath() + "/cut.zip", Archive.substr(0, 30));
  TRef<TFileStream> F = MakeRef<TFileStream>(T / u"cut.zip", am_Read, dm_DenyWrite, om_OpenExisting);
  try {
    U->UnpackStream(F.Get(), T.Path());
    ADD_FAILURE() << "no error";
  } catch (const EZipError& E) {
    EXPECT_EQ(std::string(E.what()), "Corrupt ZIP file " + T.SysPath() + "/cut.zip.");
  }
}

TEST(FileUnzipper, ExtractStreamHandlerRefusesNamesLeavingTheFolder) {
  TTempFolder T;
  fs::create_directories(T.SysPath() + "/d");
  TRef<TDefaultCallBack> CB = MakeRef<TDefaultCallBack>();
  TRef<TFileUnzipper> U = MakeRef<TFileUnzipper>();
  // Set directly, since no Unpack call runs here to supply the destination.
  U->ExtractFolder = T.Path() + u"/d/";
  CB->OnExtractStream = [&](TRefObject* Sender, TStream* S) { U->OnExtractStream(Sender, S); };
  TArchItem* Root = new TArchItem(u"", u"", nullptr);
  Root->SetAttribs(ArchAttr(faFolder));
  // The plain name would be harmless; it is the path in the second argument that climbs out of
  // "d".
  TArchItem* Item = new TArchItem(u"e.txt", u"../e.txt", Root);
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  M->WriteAnsiString("payload");
  EXPECT_THROW(CB->SetExtractStream(Item, M.Get()), EZipError);
  EXPECT_FALSE(fs::exists(T.SysPath() + "/e.txt"));
  Root->Free();
}

TEST(FileUnzipper, ExtractStreamHandlerWritesTheCurrentItem) {
  TTempFolder T;
  TRef<TDefaultCallBack> CB = MakeRef<TDefaultCallBack>();
  TRef<TFileUnzipper> U = MakeRef<TFileUnzipper>();
  U->ExtractFolder = T.Path() + u"/";
  CB->OnExtractStream = [&](TRefObject* Sender, TStream* S) { U->OnExtractStream(Sender, S); };
  TArchItem* Root = new TArchItem(u"", u"", nullptr);
  Root->SetAttribs(ArchAttr(faFolder));
  // Nothing creates "sub" beforehand, so the handler has to make the folder itself.
  TArchItem* Item = new TArchItem(u"f.txt", u"sub/f.txt", Root);
  Item->ModificationTime = {{2010, 7, 0, 8}, {9, 10, 11, 0}};
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  M->WriteAnsiString("payload");
  CB->SetExtractStream(Item, M.Get());
  EXPECT_EQ(ReadAll(T.SysPath() + "/sub/f.txt"), "payload");
  Root->Free();
}

}  // namespace
