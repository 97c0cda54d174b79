#include "files/ZipArchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <map>

#include "base/DateTime.h"
#include "base/StrUtils.h"
#include "base/UTF8.h"
#include "files/ZLib.h"
#include "TempFolder.h"
#include "ZipTestTools.h"

using namespace ziptest;
namespace fs = std::filesystem;

namespace {

std::string Utf8(const String& S) { return WideStringToUTF8(S); }

std::string ZipArchiveErrorText(const Exception& E) { return Utf8(E.Message()); }

// Extracts Archive (bytes) into Folder with a fresh reader; returns the reader's entries count.
int32_t ExtractBytes(const std::string& Archive, const std::string& Folder, TUnZipper* Z = nullptr) {
  TUnZipper Local;
  if (!Z) Z = &Local;
  Z->OnOpenArchiveFile = [&](void*, const std::string&, uint16_t) -> TZipIOStream* {
    return new TZipStringStream(Archive);
  };
  Z->SetOutputPath(Folder);
  Z->UnZipAllFiles();
  return Z->GetEntries().GetCount();
}

// The tree every interoperability archive holds.
struct TSourceTree {
  std::vector<std::pair<std::string, std::string>> Files = {
      {"a.txt", [] {
         std::string S;
         for (int I = 0; I < 2000; ++I) S += "line " + std::to_string(I) + "\n";
         return S;
       }()},
      {"dir/b.bin", NoiseBytes(70000)},
      {"empty.txt", ""},
      {"\xC3\xBCn\xC3\xAF/\xC3\xA7.txt", "utf-8 names\n"},
  };
  void Write(const std::string& Root) const {
    for (auto& [N, D] : Files) {
      fs::create_directories(fs::path(Root + "/" + N).parent_path());
      WriteAll(Root + "/" + N, D);
    }
  }
};

const char* PythonWriter = R"PY(
import sys, zipfile, os
src, out = sys.argv[1], sys.argv[2]
names = []
for root, dirs, files in os.walk(src):
    for f in sorted(files):
        p = os.path.join(root, f)
        names.append((p, os.path.relpath(p, src)))
class Unseekable:
    def __init__(s, f): s.f = f
    def write(s, b): return s.f.write(b)
    def flush(s): s.f.flush()
def build(path, method, comment=b"", zip64=False, unseekable=False):
    with open(path, "wb") as raw:
        fp = Unseekable(raw) if unseekable else raw
        with zipfile.ZipFile(fp, "w", method) as z:
            z.comment = comment
            for p, n in names:
                with open(p, "rb") as f: data = f.read()
                with z.open(zipfile.ZipInfo(n, (2020, 5, 17, 10, 20, 30)), "w", force_zip64=zip64) as w:
                    w.write(data)
build(out + "/py-stored.zip", zipfile.ZIP_STORED)
build(out + "/py-deflated.zip", zipfile.ZIP_DEFLATED, comment=b"python comment")
build(out + "/py-zip64.zip", zipfile.ZIP_DEFLATED, zip64=True)
build(out + "/py-descriptor.zip", zipfile.ZIP_DEFLATED, unseekable=True)
build(out + "/py-stored-descriptor.zip", zipfile.ZIP_STORED, unseekable=True)
)PY";

class ZipInterop : public testing::TestWithParam<const char*> {
public:
  static void SetUpTestSuite() {
    Tmp = new TTempFolder();
    Tree.Write(Tmp->SysPath() + "/src");
    const std::string Src = Quote(Tmp->SysPath() + "/src"), Out = Tmp->SysPath();
    if (HaveTool("zip")) {
      RunTool("cd " + Src + " && zip -q -0 -r " + Quote(Out + "/iz-stored.zip") + " .");
      RunTool("cd " + Src + " && zip -q -9 -r " + Quote(Out + "/iz-deflated.zip") + " .");
      WriteAll(Out + "/comment.txt", "info-zip comment\n");
      RunTool("cd " + Src + " && zip -q -r -z " + Quote(Out + "/iz-comment.zip") + " . < " + Quote(Out + "/comment.txt"));
      RunTool("cd " + Src + " && zip -q -fz -r " + Quote(Out + "/iz-zip64.zip") + " .");
      RunTool("cd " + Src + " && zip -q -fd -r " + Quote(Out + "/iz-descriptor.zip") + " .");
      RunTool("cd " + Src + " && find . -type f | sort | zip -q - -@ > " + Quote(Out + "/iz-streamed.zip"));
    }
    if (HaveTool("python3")) {
      WriteAll(Out + "/writer.py", PythonWriter);
      RunTool("python3 " + Quote(Out + "/writer.py") + " " + Src + " " + Quote(Out));
    }
  }
  static void TearDownTestSuite() {
    delete Tmp;
    Tmp = nullptr;
  }
  static TTempFolder* Tmp;
  static TSourceTree Tree;
};
TTempFolder* ZipInterop::Tmp = nullptr;
TSourceTree ZipInterop::Tree;

TEST_P(ZipInterop, ExtractsEveryFileByteForByte) {
  const std::string Name = GetParam();
  const std::string Archive = Tmp->SysPath() + "/" + Name;
  if (!fs::exists(Archive))
    GTEST_SKIP() << "tool to make " << Name << " is missing (zip or python3, see tools/setup.sh)";
  const std::string Out = Tmp->SysPath() + "/out-" + Name;
  TUnZipper Z;
  Z.SetFileName(Archive);
  Z.SetOutputPath(Out);
  Z.UnZipAllFiles();
  for (auto& [N, D] : Tree.Files) {
    const std::string Stored = N.rfind("./", 0) == 0 ? N.substr(2) : N;
    EXPECT_EQ(ReadAll(Out + "/" + Stored), D) << Stored;
    EXPECT_TRUE(fs::is_regular_file(Out + "/" + Stored)) << Stored;
  }
  if (Name == "py-deflated.zip") {
    EXPECT_EQ(Z.GetArchiveComment(), "python comment");
  }
  if (Name == "iz-comment.zip") {
    EXPECT_EQ(Z.GetArchiveComment(), "info-zip comment");
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, ZipInterop,
                         testing::Values("iz-stored.zip", "iz-deflated.zip", "iz-comment.zip", "iz-zip64.zip",
                                         "iz-descriptor.zip", "py-stored.zip", "py-deflated.zip", "py-zip64.zip",
                                         "py-descriptor.zip", "py-stored-descriptor.zip"),
                         [](const auto& Info) {
                           std::string S = Info.param;
                           for (auto& C : S)
                             if (!isalnum(static_cast<unsigned char>(C))) C = '_';
                           return S;
                         });

// Streamed Info-ZIP output names entries "./x"; it is checked on its own.
TEST(ZipReader, ReadsInfoZipStreamedOutput) {
  if (!HaveTool("zip")) GTEST_SKIP() << "zip is missing (tools/setup.sh)";
  TTempFolder T;
  WriteAll(T.SysPath() + "/big.bin", NoiseBytes(50000) + std::string(50000, 'x'));
  RunTool("cd " + Quote(T.SysPath()) + " && echo big.bin | zip -q - -@ > s.zip");
  TUnZipper Z;
  Z.SetFileName(T.SysPath() + "/s.zip");
  Z.SetOutputPath(T.SysPath() + "/out");
  Z.UnZipAllFiles();
  EXPECT_EQ(ReadAll(T.SysPath() + "/out/big.bin"), ReadAll(T.SysPath() + "/big.bin"));
}

// ---------------------------------------------------------------- format errors

TEST(ZipReader, DamagedArchivesFailWithTheirTexts) {
  const std::string Good = BuildZip({{"a.txt", std::string(1000, 'a')}});
  std::string EndOnly("PK\x05\x06", 4);
  EndOnly.resize(22, '\0');
  std::string Trailing = BuildZip({{"a.txt", "x"}}, "note");
  Trailing += "junk";
  std::string BadCentral = Good;
  BadCentral[CentralOffset(Good) + 1] = 'X';
  std::string Split = Good;
  Put16(Split, Split.size() - 22 + 8, 2);  // entries on this disk differ from the total
  struct TCase {
    const char* What;
    std::string Bytes;
    std::string Text;
  } Cases[] = {
      {"only an end record", EndOnly, "Corrupt ZIP file mem.zip."},
      {"bytes after the comment", Trailing, "Corrupt ZIP file mem.zip."},
      {"central header signature", BadCentral, "Corrupt ZIP file mem.zip."},
      {"split directory", Split, "A central directory split over multiple disks is unsupported."},
      {"empty stream", "", "Corrupt ZIP file mem.zip."},
  };
  for (auto& C : Cases) {
    TTempFolder T;
    TUnZipper Z;
    Z.SetFileName("mem.zip");
    try {
      ExtractBytes(C.Bytes, T.SysPath(), &Z);
      ADD_FAILURE() << C.What << ": no error";
    } catch (const EZipError& E) {
      EXPECT_EQ(ZipArchiveErrorText(E), C.Text) << C.What;
    }
  }
}

TEST(ZipReader, CommentRunningToTheEndIsFound) {
  TTempFolder T;
  TUnZipper Z;
  ExtractBytes(BuildZip({{"a.txt", "x"}}, "a comment"), T.SysPath(), &Z);
  EXPECT_EQ(Z.GetArchiveComment(), "a comment");
  EXPECT_EQ(ReadAll(T.SysPath() + "/a.txt"), "x");
}

TEST(ZipReader, RefusedEntryFlagsAndMethods) {
  const std::string Good = BuildZip({{"a.txt", std::string(1000, 'a')}});
  struct TCase {
    const char* What;
    size_t Offset;  // in the local header
    uint16_t Value;
    std::string Text;
  } Cases[] = {
      {"encrypted", 6, 1, "Cannot unzip item \"a.txt\" : encryption is not supported."},
      {"patch data", 6, 32, "Cannot unzip item \"a.txt\" : Patch sets are not supported."},
      {"method 12", 8, 12, "Unsupported compression format 12"},
  };
  for (auto& C : Cases) {
    std::string B = Good;
    Put16(B, C.Offset, C.Value);
    TTempFolder T;
    try {
      ExtractBytes(B, T.SysPath());
      ADD_FAILURE() << C.What << ": no error";
    } catch (const EZipError& E) {
      EXPECT_EQ(ZipArchiveErrorText(E), C.Text) << C.What;
    }
    EXPECT_FALSE(fs::exists(T.SysPath() + "/a.txt")) << C.What;
  }
}

TEST(ZipReader, CrcFailureRemovesTheFileForStoredAndDeflatedEntries) {
  for (TCompressionLevel Level : {TCompressionLevel::clnone, TCompressionLevel::cldefault}) {
    std::string B = BuildZip({{"ok.txt", "fine"}, {"bad.txt", std::string(5000, 'b'), 0, Level}});
    // Damage the CRC in both headers of the second entry.
    const size_t Local = B.find(std::string("PK\x03\x04", 4), 1);
    const size_t Central = B.find(std::string("PK\x01\x02", 4), CentralOffset(B) + 1);
    Put32(B, Local + 14, Get32(B, Local + 14) ^ 1);
    Put32(B, Central + 16, Get32(B, Central + 16) ^ 1);
    TTempFolder T;
    try {
      ExtractBytes(B, T.SysPath());
      ADD_FAILURE() << "no CRC error";
    } catch (const EZipError& E) {
      EXPECT_EQ(ZipArchiveErrorText(E), "Invalid CRC checksum while unzipping bad.txt.");
    }
    EXPECT_EQ(ReadAll(T.SysPath() + "/ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(T.SysPath() + "/bad.txt"));
  }
}

TEST(ZipReader, TruncatedDeflateDataRaisesADecompressionError) {
  std::string Data = NoiseBytes(3000) + std::string(20000, 'z');
  const std::string Good = BuildZip({{"t.bin", Data}});
  // Cut the deflate stream short by shrinking the declared compressed size;
  // with 0 the inflater must not read on into the following records.
  for (uint32_t Cut : {Get32(Good, 18) / 2, 0u}) {
    std::string B = Good;
    Put32(B, 18, Cut);
    Put32(B, CentralOffset(B) + 20, Cut);
    TTempFolder T;
    EXPECT_THROW(ExtractBytes(B, T.SysPath()), EZDecompressionError) << Cut;
    EXPECT_FALSE(fs::exists(T.SysPath() + "/t.bin")) << Cut;
  }
}

TEST(ZipReader, TruncatedCentralDirectoryFailsWithoutExtracting) {
  std::string B = BuildZip({{"a.txt", "1"}, {"b.txt", "2"}});
  const size_t Central = CentralOffset(B), End = B.rfind(std::string("PK\x05\x06", 4));
  B = B.substr(0, Central + 20) + B.substr(End);
  // The end record still points at the directory offset; only its count lies.
  TTempFolder T;
  try {
    ExtractBytes(B, T.SysPath());
    ADD_FAILURE() << "no error";
  } catch (const EZipError& E) {
    EXPECT_EQ(ZipArchiveErrorText(E), "Corrupt ZIP file archive stream.");
  }
  EXPECT_TRUE(fs::is_empty(T.SysPath()));
}

TEST(ZipReader, LocalHeaderDecidesTheMethod) {
  std::string B = BuildZip({{"a.txt", std::string(4000, 'q')}});
  Put16(B, CentralOffset(B) + 10, 0);  // central header says stored
  TTempFolder T;
  ExtractBytes(B, T.SysPath());
  EXPECT_EQ(ReadAll(T.SysPath() + "/a.txt"), std::string(4000, 'q'));
}

TEST(ZipReader, StoredEntryWithLocalSizeZeroIsEmpty) {
  std::string B = BuildZip({{"a.txt", "", 0, TCompressionLevel::clnone}});
  TTempFolder T;
  ExtractBytes(B, T.SysPath());
  EXPECT_TRUE(fs::is_regular_file(T.SysPath() + "/a.txt"));
  EXPECT_EQ(fs::file_size(T.SysPath() + "/a.txt"), 0u);
}

TEST(ZipReader, ExamineListsEntriesWithoutExtracting) {
  TTempFolder T;
  const std::string Path = T.SysPath() + "/x.zip";
  WriteAll(Path, BuildZip({{"one", "1"}, {"two/three", std::string(300, '3')}}));
  TUnZipper Z;
  Z.SetFileName(Path);
  Z.Examine();
  ASSERT_EQ(Z.GetEntries().GetCount(), 2);
  EXPECT_EQ(Z.GetEntries()[1]->GetArchiveFileName(), "two/three");
  EXPECT_EQ(Z.GetEntries()[1]->Size, 300);
  EXPECT_LT(Z.GetEntries()[1]->CompressedSize, 300);
  EXPECT_EQ(Z.GetEntries()[1]->CRC32, crc32(0, reinterpret_cast<const Bytef*>(std::string(300, '3').data()), 300));
  EXPECT_EQ(fs::directory_iterator(T.SysPath()) == fs::directory_iterator(), false);
  EXPECT_FALSE(fs::exists(T.SysPath() + "/one"));

  TUnZipper NoName;
  try {
    NoName.Examine();
    ADD_FAILURE();
  } catch (const EZipError& E) {
    EXPECT_EQ(ZipArchiveErrorText(E), "No archive filename for examine operation.");
  }
}

TEST(ZipReader, FilesSelectEntriesIgnoringCase) {
  TTempFolder T;
  TUnZipper Z;
  Z.GetFiles() = {"B.TXT"};
  ExtractBytes(BuildZip({{"a.txt", "a"}, {"b.txt", "b"}}), T.SysPath(), &Z);
  EXPECT_FALSE(fs::exists(T.SysPath() + "/a.txt"));
  EXPECT_EQ(ReadAll(T.SysPath() + "/b.txt"), "b");
}

TEST(ZipReader, SettersAndBufferSize) {
  TUnZipper Z;
  Z.SetBufSize(1000);
  EXPECT_EQ(Z.GetBufSize(), 16384u);
  Z.SetBufSize(65536);
  EXPECT_EQ(Z.GetBufSize(), 65536u);
  // Changing names while extracting is refused.
  TTempFolder T;
  std::string Seen;
  Z.OnStartFile = [&](void*, const std::string&) {
    try {
      Z.SetOutputPath("/elsewhere");
    } catch (const EZipError& E) {
      Seen = ZipArchiveErrorText(E);
    }
  };
  ExtractBytes(BuildZip({{"a", "a"}}), T.SysPath(), &Z);
  EXPECT_EQ(Seen, "Changing output file name is not allowed while (un)zipping.");
  Z.SetFileName("after.zip");  // allowed again afterwards
}

TEST(ZipReader, EntryStreamsReceiveTheData) {
  std::map<std::string, std::string> Got;
  TUnZipper Z;
  Z.OnCreateEntryStream = [](void*, TZipIOStream*& S, TFullZipFileEntry*) { S = new TZipStringStream(); };
  Z.OnDoneEntryStream = [&](void*, TZipIOStream*& S, TFullZipFileEntry* Item) {
    Got[Item->GetArchiveFileName()] = static_cast<TZipStringStream*>(S)->GetDataString();
    delete S;
  };
  const std::string Big = NoiseBytes(40000);
  const std::string B = BuildZip({{"x", Big}, {"y", "small"}});
  Z.OnOpenArchiveFile = [&](void*, const std::string&, uint16_t) -> TZipIOStream* { return new TZipStringStream(B); };
  Z.UnZipAllFiles();
  EXPECT_EQ(Got["x"], Big);
  EXPECT_EQ(Got["y"], "small");
}

TEST(ZipReader, FileOutputsGoToTheDoneHandlerAndReportTheirEnd) {
  TTempFolder T;
  std::vector<std::string> Done;
  std::vector<double> Ratios;
  TUnZipper Z;
  Z.OnDoneEntryStream = [&](void*, TZipIOStream*& S, TFullZipFileEntry* Item) {
    Done.push_back(Item->GetArchiveFileName());
    delete S;  // handed over: the reader forgets it
  };
  Z.OnEndOfFile = [&](void*, double Ratio) { Ratios.push_back(Ratio); };
  std::string B = BuildZip({{"a.txt", std::string(1000, 'a')}, {"b.txt", "bbbb", 0, TCompressionLevel::clnone}});
  // A failing entry still closes its output and reports its end.
  const size_t Local2 = B.find(std::string("PK\x03\x04", 4), 1);
  Put32(B, Local2 + 14, Get32(B, Local2 + 14) ^ 1);
  EXPECT_THROW(ExtractBytes(B, T.SysPath(), &Z), EZipError);
  EXPECT_EQ(Done, (std::vector<std::string>{"a.txt", "b.txt"}));
  ASSERT_EQ(Ratios.size(), 2u);
  EXPECT_GT(Ratios[0], 90.0);
  EXPECT_EQ(Ratios[1], 0.0);
  EXPECT_EQ(ReadAll(T.SysPath() + "/a.txt"), std::string(1000, 'a'));
  EXPECT_FALSE(fs::exists(T.SysPath() + "/b.txt"));
}

// ---------------------------------------------------------------- untrusted archives

TEST(ZipReader, NamesLeavingTheOutputFolderAreRefused) {
  const char* Names[] = {"../evil.txt", "a/../../evil.txt", "/tmp/evil.txt", "C:/evil.txt", "..\\evil.txt",
                         "a\\..\\..\\evil.txt", "\\evil.txt", ".."};
  for (const char* N : Names) {
    TTempFolder T;
    const std::string Out = T.SysPath() + "/out/inner";
    fs::create_directories(Out);
    try {
      ExtractBytes(BuildZip({{N, "evil"}}), Out);
      ADD_FAILURE() << N << ": accepted";
    } catch (const EZipError& E) {
      EXPECT_NE(ZipArchiveErrorText(E).find("leaves the output folder"), std::string::npos) << N;
    }
    EXPECT_FALSE(fs::exists(T.SysPath() + "/out/evil.txt")) << N;
    EXPECT_FALSE(fs::exists(T.SysPath() + "/evil.txt")) << N;
  }
}

// Overlong forms of "." and "/" pass a check on the raw bytes; the check
// must see the decoded name, which holds U+FFFD instead.
TEST(ZipReader, OverlongNamesNeverLeaveTheOutputFolder) {
  for (const char* N : {"\xC0\xAE\xC0\xAE/x.txt", "..\xC0\xAFx.txt", "a/\xC0\xAE\xC0\xAE/\xC0\xAE\xC0\xAE/x.txt",
                        "\xE0\x80\xAE\xE0\x80\xAE\xE0\x80\xAFx.txt"}) {
    TTempFolder T;
    const std::string Out = T.SysPath() + "/out/inner";
    fs::create_directories(Out);
    TUnZipper Z;
    std::vector<std::string> Made;
    Z.OnStartFile = [&](void*, const std::string& F) { Made.push_back(F); };
    ExtractBytes(BuildZip({{N, "data"}}), Out, &Z);
    ASSERT_EQ(Made.size(), 1u);
    EXPECT_EQ(Made[0].compare(0, Out.size() + 1, Out + "/"), 0) << Made[0];
    EXPECT_NE(Made[0].find("\xEF\xBF\xBD"), std::string::npos) << Made[0];  // U+FFFD
    EXPECT_EQ(ReadAll(Made[0]), "data");
    EXPECT_FALSE(fs::exists(T.SysPath() + "/out/x.txt"));
    EXPECT_FALSE(fs::exists(T.SysPath() + "/x.txt"));
    EXPECT_FALSE(fs::exists(Out + "/../x.txt"));
  }
}

// Older archives carry code page 437 names without the UTF-8 flag.
TEST(ZipReader, NamesThatAreNotUTF8AreCodePage437) {
  TTempFolder T;
  TUnZipper Z;
  ExtractBytes(BuildZip({{"caf\x82.txt", "1"}, {"\x8E\x99/\xE1.txt", "2"}}), T.SysPath(), &Z);
  EXPECT_EQ(ReadAll(T.SysPath() + "/caf\xC3\xA9.txt"), "1");
  EXPECT_EQ(ReadAll(T.SysPath() + "/\xC3\x84\xC3\x96/\xC3\x9F.txt"), "2");
  EXPECT_EQ(Z.GetEntries()[0]->GetArchiveFileName(), "caf\xC3\xA9.txt");
  EXPECT_EQ(ZipEntryNameText("plain/\xC3\xA9.txt"), "plain/\xC3\xA9.txt");
  EXPECT_EQ(ZipEntryNameText("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");  // UTF-8 stays byte for byte
  EXPECT_EQ(ZipEntryNameText("\xC0\xAF"), "\xEF\xBF\xBD");
}

// An output that cannot be made names the entry and the archive.
TEST(ZipReader, OutputErrorsNameTheEntryAndTheArchive) {
  TTempFolder T;
  fs::create_directories(T.SysPath() + "/caf\xC3\xA9.txt/taken");
  TUnZipper Z;
  Z.SetFileName("old.zip");
  try {
    ExtractBytes(BuildZip({{"caf\x82.txt", "1"}}), T.SysPath(), &Z);
    ADD_FAILURE() << "no error";
  } catch (const EZipError& E) {
    EXPECT_EQ(ZipArchiveErrorText(E).rfind("Cannot unzip item \"caf\xC3\xA9.txt\" of old.zip : Error Open File: ", 0), 0u)
        << ZipArchiveErrorText(E);
  }
}

TEST(ZipReader, DataRunningPastTheEndNamesTheEntry) {
  std::string B = BuildZip({{"a.bin", NoiseBytes(5000), 0, TCompressionLevel::clnone}});
  // Stored data said to be far longer than the archive.
  Put32(B, 18, 900000);
  Put32(B, 22, 900000);
  Put32(B, CentralOffset(B) + 20, 900000);
  Put32(B, CentralOffset(B) + 24, 900000);
  TTempFolder T;
  TUnZipper Z;
  Z.SetFileName("short.zip");
  try {
    ExtractBytes(B, T.SysPath(), &Z);
    ADD_FAILURE() << "no error";
  } catch (const EZipError& E) {
    EXPECT_EQ(ZipArchiveErrorText(E), "Cannot unzip item \"a.bin\" : its data run past the end of short.zip.");
  }
  EXPECT_FALSE(fs::exists(T.SysPath() + "/a.bin"));
}

// Many entries each under the entry limit may not add up beyond the total.
TEST(ZipReader, AllThatOneRunWritesIsLimited) {
  std::vector<TEntrySpec> Specs;
  for (int I = 0; I < 20; ++I) Specs.push_back({"z" + std::to_string(I) + ".bin", std::string(1 << 20, '\0')});
  const std::string B = BuildZip(Specs);
  ASSERT_LT(B.size(), 100000u);
  TTempFolder T;
  TUnZipper Z;
  Z.SetFileName("bomb.zip");
  Z.MaxEntrySize = 2 << 20;
  Z.MaxTotalSize = 5 << 20;
  try {
    ExtractBytes(B, T.SysPath(), &Z);
    ADD_FAILURE() << "no error";
  } catch (const EZipError& E) {
    EXPECT_EQ(ZipArchiveErrorText(E), "Cannot unzip item \"z5.bin\" : the archive bomb.zip unpacks to more than 5242880 bytes, the limit for all entries.");
  }
  uintmax_t Written = 0;
  for (auto& F : fs::directory_iterator(T.SysPath())) Written += fs::file_size(F.path());
  EXPECT_EQ(Written, 5u << 20);
  // Streams count as well.
  TUnZipper S;
  S.MaxTotalSize = 3 << 20;
  S.OnCreateEntryStream = [](void*, TZipIOStream*& Out, TFullZipFileEntry*) { Out = new TZipMemoryStream; };
  EXPECT_THROW(ExtractBytes(B, T.SysPath(), &S), EZipError);
}

TEST(ZipReader, EntriesLargerThanTheFreeDiskAreRefusedEarly) {
  std::string B = BuildZip({{"huge.bin", std::string(1000, 'h')}});
  // A local zip64 field declares 2^50 bytes; the limits allow it, the disk cannot.
  const size_t ExtraAt = 30 + 8 + (Get32(B, 28) & 0xFFFF);
  std::string Field("\x01\x00\x10\x00", 4);
  for (uint64_t V : {uint64_t(1) << 50, uint64_t(Get32(B, 18))})
    for (int K = 0; K < 8; ++K) Field += char(V >> (8 * K));
  B.insert(ExtraAt, Field);
  Put16(B, 28, uint16_t((Get32(B, 28) & 0xFFFF) + Field.size()));
  Put32(B, 22, 0xFFFFFFFFu);
  const size_t End = B.rfind(std::string("PK\x05\x06", 4));
  Put32(B, End + 16, Get32(B, End + 16) + uint32_t(Field.size()));
  TTempFolder T;
  TUnZipper Z;
  Z.SetFileName("huge.zip");
  Z.MaxEntrySize = INT64_MAX;
  Z.MaxTotalSize = -1;
  try {
    ExtractBytes(B, T.SysPath(), &Z);
    ADD_FAILURE() << "no error";
  } catch (const EZipError& E) {
    EXPECT_EQ(ZipArchiveErrorText(E), "Cannot unzip item \"huge.bin\" of huge.zip : 1125899906842624 bytes do not fit on the disk.");
  }
  EXPECT_FALSE(fs::exists(T.SysPath() + "/huge.bin"));
}

TEST(ZipReader, NoLinkIsCreatedOrWrittenThrough) {
  TTempFolder T;
  const std::string Out = T.SysPath() + "/out";
  fs::create_directories(Out);
  fs::create_directories(T.SysPath() + "/outside");
  // A link entry followed by an entry that would write through it.
  ExtractBytes(BuildZip({{"link", T.SysPath() + "/outside", 0120777}, {"plain.txt", "p"}}), Out);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Out + "/link")));
  EXPECT_EQ(ReadAll(Out + "/plain.txt"), "p");
  // A link already in the destination is not followed.
  fs::create_directory_symlink(T.SysPath() + "/outside", Out + "/pre");
  fs::create_symlink(T.SysPath() + "/outside/victim", Out + "/file-link");
  for (const char* N : {"pre/x.txt", "file-link"}) {
    try {
      ExtractBytes(BuildZip({{N, "evil"}}), Out);
      ADD_FAILURE() << N << ": accepted";
    } catch (const EZipError& E) {
      EXPECT_NE(ZipArchiveErrorText(E).find("symbolic link"), std::string::npos) << N;
    }
  }
  EXPECT_TRUE(fs::is_empty(T.SysPath() + "/outside"));
}

TEST(ZipReader, ModesBecomePlainPermissions) {
  struct TCase {
    uint8_t OS;
    uint32_t Attributes;
    mode_t Expected;  // permission bits; 0 means "left as created"
  } Cases[] = {
      {OS_UNIX, 0104777, 0775},  // set-uid and world write dropped
      {OS_UNIX, 0102640, 0640},
      {OS_UNIX, 0100600, 0600},
      {OS_FAT, 0x01, 0544},
      {OS_FAT, 0x20, 0744},
  };
  for (auto& C : Cases) {
    std::string B = BuildZip({{"f", "data", C.Attributes}});
    const size_t Central = CentralOffset(B);
    B[Central + 5] = char(C.OS);  // host of version made by
    if (C.OS == OS_FAT) Put32(B, Central + 38, C.Attributes);
    TTempFolder T;
    ExtractBytes(B, T.SysPath());
    struct stat St;
    ASSERT_EQ(::stat((T.SysPath() + "/f").c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, C.Expected) << std::oct << C.Attributes;
  }
}

TEST(ZipReader, EntriesCannotInflateBeyondTheirLimits) {
  const std::string Zeros(4 << 20, '\0');
  // Declares 1000 bytes, inflates to 4 MiB.
  std::string Lying = BuildZip({{"bomb.bin", Zeros}});
  Put32(Lying, 22, 1000);
  Put32(Lying, CentralOffset(Lying) + 24, 1000);
  // Declares its true size, above the reader's cap.
  const std::string Honest = BuildZip({{"bomb.bin", Zeros}});
  for (const std::string* B : std::vector<const std::string*>{&Lying, &Honest}) {
    TTempFolder T;
    TUnZipper Z;
    Z.MaxEntrySize = 1 << 20;
    try {
      ExtractBytes(*B, T.SysPath(), &Z);
      ADD_FAILURE() << "no error";
    } catch (const EZipError& E) {
      // The honest entry is refused by the limit of one entry, the lying one
      // where its data pass the size it declared.
      const char* Want = B == &Honest ? "more than the limit of 1048576 bytes for one entry" : "exceed the limit of 1000";
      EXPECT_NE(ZipArchiveErrorText(E).find(Want), std::string::npos) << ZipArchiveErrorText(E);
    }
    EXPECT_FALSE(fs::exists(T.SysPath() + "/bomb.bin"));
  }
}

TEST(ZipReader, EntriesSharingTheirDataAreRefused) {
  std::string B = BuildZip({{"a.bin", std::string(100000, 'a')}, {"b.bin", "b"}});
  // The second entry points at the first one's local header.
  const size_t Central2 = B.find(std::string("PK\x01\x02", 4), CentralOffset(B) + 1);
  Put32(B, Central2 + 42, 0);
  TTempFolder T;
  TUnZipper Z;
  Z.SetFileName("shared.zip");
  try {
    ExtractBytes(B, T.SysPath(), &Z);
    ADD_FAILURE() << "no error";
  } catch (const EZipError& E) {
    // The entry refused is the second one, named by the directory, not by
    // the local header it borrowed.
    EXPECT_EQ(ZipArchiveErrorText(E), "Cannot unzip item \"b.bin\" : its data overlap those of \"a.bin\" in shared.zip.");
  }
  EXPECT_EQ(fs::file_size(T.SysPath() + "/a.bin"), 100000u);
  EXPECT_FALSE(fs::exists(T.SysPath() + "/b.bin"));
}

TEST(ZipReader, FolderEntriesAndTimes) {
  TTempFolder T;
  std::string B = BuildZip({{"d/", "", 040755}, {"d/e/f.txt", "f"}});
  // 2001-02-03 04:05:06 on the file.
  const size_t Central2 = B.find(std::string("PK\x01\x02", 4), CentralOffset(B) + 1);
  const size_t Local2 = B.find(std::string("PK\x03\x04", 4), 1);
  const uint16_t Date = uint16_t((21 << 9) | (2 << 5) | 3), Time = uint16_t((4 << 11) | (5 << 5) | 3);
  Put16(B, Local2 + 10, Time);
  Put16(B, Local2 + 12, Date);
  Put16(B, Central2 + 12, Time);
  Put16(B, Central2 + 14, Date);
  ExtractBytes(B, T.SysPath());
  EXPECT_TRUE(fs::is_directory(T.SysPath() + "/d/e"));
  struct stat St;
  ASSERT_EQ(::stat((T.SysPath() + "/d/e/f.txt").c_str(), &St), 0);
  std::tm L{};
  localtime_r(&St.st_mtime, &L);
  EXPECT_EQ(L.tm_year + 1900, 2001);
  EXPECT_EQ(L.tm_mday, 3);
  EXPECT_EQ(L.tm_hour, 4);
  EXPECT_EQ(L.tm_sec, 6);
}

// ---------------------------------------------------------------- conversions

TEST(ZipDates, DosDateTimeDecoding) {
  struct TCase {
    uint16_t Date, Time;
    TDateTime Expected;
  } Cases[] = {
      {uint16_t((44 << 9) | (0 << 5) | 0), 0, {{2024, 1, 0, 1}, {0, 0, 0, 0}}},           // month and day 0
      {uint16_t((0 << 9) | (12 << 5) | 31), uint16_t((23 << 11) | (59 << 5) | 29), {{1980, 12, 0, 31}, {23, 59, 58, 0}}},
      {uint16_t((20 << 9) | (2 << 5) | 29), 0, {{2000, 2, 0, 29}, {0, 0, 0, 0}}},        // leap day
  };
  for (auto& C : Cases) {
    TDateTime D = DayCountToDateTime(DecodeDosDateTime(C.Date, C.Time));
    D.DayOfWeek = 0;
    EXPECT_EQ(D, C.Expected) << C.Date << " " << C.Time;
  }
  try {
    DecodeDosDateTime(uint16_t((44 << 9) | (13 << 5) | 1), 0);
    ADD_FAILURE();
  } catch (const EConvertError& E) {
    EXPECT_EQ(ZipArchiveErrorText(E), "2024-13-1 is not a valid date");
  }
  try {
    DecodeDosDateTime(uint16_t((44 << 9) | (1 << 5) | 1), uint16_t(24 << 11));
    ADD_FAILURE();
  } catch (const EConvertError& E) {
    EXPECT_EQ(ZipArchiveErrorText(E), "24:0:0.0 is not a valid time");
  }
  EXPECT_THROW(DecodeDosDateTime(uint16_t((21 << 9) | (2 << 5) | 29), 0), EConvertError);  // 2001 has no 29 Feb
}

TEST(ZipDates, DosDateTimeEncoding) {
  auto Encode = [](TDateTime DT) {
    uint16_t D = 0, T = 0;
    EncodeDosDateTime(DateTimeToDayCount(DT), D, T);
    return std::pair<uint16_t, uint16_t>(D, T);
  };
  EXPECT_EQ(Encode({{2021, 6, 0, 15}, {13, 7, 43, 0}}),
            (std::pair<uint16_t, uint16_t>(uint16_t((41 << 9) | (6 << 5) | 15), uint16_t((13 << 11) | (7 << 5) | 21))));
  EXPECT_EQ(Encode({{2021, 6, 0, 15}, {13, 7, 44, 0}}).second, uint16_t((13 << 11) | (7 << 5) | 22));
  EXPECT_EQ(Encode({{1975, 3, 0, 4}, {10, 0, 0, 0}}), (std::pair<uint16_t, uint16_t>(uint16_t((1 << 5) | 1), 0)));
}

TEST(ZipAttributes, ConversionsBothWays) {
  EXPECT_EQ(FatAttributesToUnixMode(0), 0100744u);
  EXPECT_EQ(FatAttributesToUnixMode(0x01), 0100544u);
  EXPECT_EQ(FatAttributesToUnixMode(0x10), 0040744u);
  EXPECT_EQ(FatAttributesToUnixMode(0x410), 0120744u);
  EXPECT_EQ(UnixModeToFatAttributes("dir/.hidden", 0100444), 0x20u | 0x02u | 0x01u);
  EXPECT_EQ(UnixModeToFatAttributes("..", 0040755), 0x20u | 0x10u);
  EXPECT_EQ(UnixModeToFatAttributes("l", 0120777), 0x20u | 0x400u);
  EXPECT_EQ(UnixModeToFatAttributes("fifo", 0010644), 0x20u | 0x04u);
}

TEST(ZipEntries, DirectoryAndLinkTestsFollowTheHost) {
  TZipFileEntry E;
  E.DiskFileName = "d/";
  EXPECT_TRUE(E.IsDirectory());
  E.OS = OS_UNIX;
  E.Attributes = 0100644;  // a Unix file type overrides the name
  EXPECT_FALSE(E.IsDirectory());
  E.Attributes = 0120777;
  EXPECT_TRUE(E.IsLink());
  E.OS = OS_FAT;
  E.Attributes = 0x10;
  EXPECT_TRUE(E.IsDirectory());
  EXPECT_FALSE(E.IsLink());
  E.OS = OS_NTFS;  // other hosts: the name decides, never a link
  E.Attributes = 0x400;
  EXPECT_TRUE(E.IsDirectory());
  EXPECT_FALSE(E.IsLink());
  E.SetArchiveFileName("");
  EXPECT_EQ(E.GetArchiveFileName(), "d/");
}

TEST(ZipCrc, MatchesTheTableWalk) {
  EXPECT_EQ(CRC_32_TAB[1], 0x77073096u);
  EXPECT_EQ(CRC_32_TAB[255], 0x2D02EF8Du);
  const std::string S = NoiseBytes(1000);
  uint32_t Walk = 0xFFFFFFFF;
  for (unsigned char C : S) Walk = CRC_32_TAB[(Walk ^ C) & 0xFF] ^ (Walk >> 8);
  EXPECT_EQ(UpdateZipCRC32(0xFFFFFFFFu, S.data(), S.size()), Walk);
  EXPECT_EQ(~UpdateZipCRC32(0xFFFFFFFFu, "123456789", 9), 0xCBF43926u);
}

}  // namespace
