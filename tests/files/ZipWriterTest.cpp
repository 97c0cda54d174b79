#include "files/ZipWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "base/DateTime.h"
#include "base/UTF8.h"
#include "TempFolder.h"
#include "ZipTestTools.h"

using namespace ziptest;
namespace fs = std::filesystem;

namespace {

std::string ZipWriterErrorText(const Exception& E) { return WideStringToUTF8(E.Message()); }

// Reads an archive back with our reader into memory: name -> data.
std::map<std::string, std::string> ReadBack(const std::string& Archive, TFullZipFileEntries* Entries = nullptr) {
  std::map<std::string, std::string> Got;
  TUnZipper Z;
  Z.OnOpenArchiveFile = [&](void*, const std::string&, uint16_t) -> TZipIOStream* {
    return new TZipStringStream(Archive);
  };
  Z.OnCreateEntryStream = [](void*, TZipIOStream*& S, TFullZipFileEntry*) { S = new TZipStringStream(); };
  Z.OnDoneEntryStream = [&](void*, TZipIOStream*& S, TFullZipFileEntry* Item) {
    Got[Item->GetArchiveFileName()] = static_cast<TZipStringStream*>(S)->GetDataString();
    delete S;
  };
  Z.UnZipAllFiles();
  if (Entries) Entries->Assign(Z.GetEntries());
  return Got;
}

const char* PythonCheck = R"PY(
import sys, zipfile, json
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    out = {i.filename: [i.file_size, i.compress_type, z.read(i.filename).hex()[:64]] for i in z.infolist()}
    print(json.dumps({"bad": bad, "comment": z.comment.decode(), "n": len(z.infolist())}))
)PY";

TEST(ZipWriter, ArchivesPassUnzipAndPythonChecks) {
  TTempFolder T;
  const std::string Root = T.SysPath();
  fs::create_directories(Root + "/src/sub");
  WriteAll(Root + "/src/text.txt", std::string(20000, 't'));
  WriteAll(Root + "/src/sub/noise.bin", NoiseBytes(300000));  // above the in-memory limit, stored
  WriteAll(Root + "/src/empty", "");
  TZipper Z;
  Z.UTF8Names = true;
  Z.ArchiveComment = "made here";
  Z.GetEntries().AddFileEntry(Root + "/src/text.txt", "text.txt");
  Z.GetEntries().AddFileEntry(Root + "/src/sub/noise.bin", "sub/noise.bin");
  Z.GetEntries().AddFileEntry(Root + "/src/empty", "empty");
  TZipStringStream Mem("streamed \xE2\x82\xAC data");
  Z.GetEntries().AddFileEntry(&Mem, "\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.txt");
  Z.GetEntries().AddFileEntry(Root + "/src/sub/", "sub/");
  const std::string Archive = Root + "/out.zip";
  Z.SaveToFile(Archive);

  const auto Got = ReadBack(ReadAll(Archive));
  EXPECT_EQ(Got.at("text.txt"), std::string(20000, 't'));
  EXPECT_EQ(Got.at("sub/noise.bin"), ReadAll(Root + "/src/sub/noise.bin"));
  EXPECT_EQ(Got.at("empty"), "");
  EXPECT_EQ(Got.at("\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.txt"), "streamed \xE2\x82\xAC data");

  if (!HaveTool("unzip") || !HaveTool("python3")) GTEST_SKIP() << "unzip or python3 missing (tools/setup.sh)";
  EXPECT_EQ(RunTool("unzip -tq " + Quote(Archive) + " >/dev/null"), 0);
  WriteAll(Root + "/check.py", PythonCheck);
  EXPECT_EQ(RunTool("python3 " + Quote(Root + "/check.py") + " " + Quote(Archive) + " > " + Quote(Root + "/py.json")), 0);
  const std::string Json = ReadAll(Root + "/py.json");
  EXPECT_NE(Json.find("\"bad\": null"), std::string::npos) << Json;
  EXPECT_NE(Json.find("\"comment\": \"made here\""), std::string::npos) << Json;
  EXPECT_NE(Json.find("\"n\": 5"), std::string::npos) << Json;
  // Unix modes travel: the extracted text file keeps the source's permissions.
  fs::permissions(Root + "/src/text.txt", fs::perms(0640));
  Z.SaveToFile(Archive);
  EXPECT_EQ(RunTool("cd " + Quote(Root) + " && mkdir x && cd x && unzip -q ../out.zip"), 0);
  struct stat St;
  ASSERT_EQ(::stat((Root + "/x/text.txt").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadAll(Root + "/x/\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.txt"), "streamed \xE2\x82\xAC data");
}

TEST(ZipWriter, StoresWhatDeflateCannotShrink) {
  TFullZipFileEntries E;
  const std::string Noise = NoiseBytes(5000);
  ReadBack(BuildZip({{"noise", Noise},
                     {"none", std::string(5000, 'n'), 0, TCompressionLevel::clnone},
                     {"empty", ""},
                     {"text", std::string(5000, 'x')}}),
           &E);
  ASSERT_EQ(E.GetCount(), 4);
  EXPECT_EQ(E[0]->CompressedSize, 5000);  // stored: compressed equals size
  EXPECT_EQ(E[1]->CompressedSize, 5000);
  EXPECT_EQ(E[2]->Size, 0);
  EXPECT_EQ(E[2]->CompressedSize, 0);
  EXPECT_LT(E[3]->CompressedSize, 100);
}

TEST(ZipWriter, NothingIsWrittenWithoutEntries) {
  TZipper Z;
  TZipStringStream Out;
  Z.SaveToStream(&Out);
  EXPECT_EQ(Out.GetSize(), 0);
}

TEST(ZipWriter, FileTimesAreRoundedAndClamped) {
  TTempFolder T;
  struct TCase {
    TDateTime Time;
    TDateTime Expected;
  } Cases[] = {
      {{{2021, 6, 0, 15}, {13, 7, 43, 0}}, {{2021, 6, 0, 15}, {13, 7, 42, 0}}},
      {{{1975, 3, 0, 4}, {10, 0, 0, 0}}, {{1980, 1, 0, 1}, {0, 0, 0, 0}}},
  };
  for (auto& C : Cases) {
    TZipper Z;
    TZipStringStream Src("x");
    Z.GetEntries().AddFileEntry(&Src, "x")->DateTime = DateTimeToDayCount(C.Time);
    TZipStringStream Out;
    Z.SaveToStream(&Out);
    TFullZipFileEntries E;
    ReadBack(Out.GetDataString(), &E);
    TDateTime Got = DayCountToDateTime(E[0]->DateTime);
    Got.DayOfWeek = 0;
    EXPECT_EQ(Got, C.Expected);
  }
}

TEST(ZipWriter, FilesListIsUndoneAfterTheWrite) {
  TTempFolder T;
  WriteAll(T.SysPath() + "/a", "A");
  WriteAll(T.SysPath() + "/b", "B");
  TZipper Z;
  TZipStringStream Src("s");
  Z.GetEntries().AddFileEntry(&Src, "s");
  Z.ZipFiles(T.SysPath() + "/two.zip", {T.SysPath() + "/a", T.SysPath() + "/b"});
  EXPECT_EQ(Z.GetEntries().GetCount(), 1);
  const auto Got = ReadBack(ReadAll(T.SysPath() + "/two.zip"));
  EXPECT_EQ(Got.size(), 3u);
  EXPECT_EQ(Got.at(T.SysPath() + "/b"), "B");
}

TEST(ZipWriter, LargeSourcesGoThroughATemporaryFile) {
  TTempFolder T;
  TZipper Z;
  Z.InMemoryLimit = 1000;
  std::vector<std::string> Made;
  Z.OnCreateFileStream = [&](void*, const std::string& Name, uint16_t Mode) -> TZipIOStream* {
    if (Mode == fmCreate) Made.push_back(Name);
    return nullptr;
  };
  TZipStringStream Big(std::string(5000, 'b'));
  Z.GetEntries().AddFileEntry(&Big, "big");
  Z.SaveToFile(T.SysPath() + "/arch.tmp");
  ASSERT_EQ(Made.size(), 1u);
  EXPECT_EQ(Made[0], T.SysPath() + "/arch.tmp.tmp");
  EXPECT_FALSE(fs::exists(Made[0]));
  EXPECT_EQ(ReadBack(ReadAll(T.SysPath() + "/arch.tmp")).at("big"), std::string(5000, 'b'));
}

TEST(ZipWriter, EntryErrors) {
  TTempFolder T;
  struct TCase {
    std::function<void(TZipper&)> Fill;
    std::string Text;
  } Cases[] = {
      {[](TZipper& Z) { Z.GetEntries().AddFileEntry(""); }, "Missing filename in entry 0."},
      {[&](TZipper& Z) { Z.GetEntries().AddFileEntry(T.SysPath() + "/none"); },
       "File \"" + T.SysPath() + "/none\" does not exist."},
      {[](TZipper& Z) {
         static TZipStringStream S("x");
         Z.GetEntries().AddFileEntry(&S, "ok");
         Z.GetEntries().AddFileEntry(&S, "");
       },
       "Missing archive filename in streamed entry 1."},
  };
  for (auto& C : Cases) {
    TZipper Z;
    C.Fill(Z);
    TZipStringStream Out;
    try {
      Z.SaveToStream(&Out);
      ADD_FAILURE() << C.Text;
    } catch (const EZipError& E) {
      EXPECT_EQ(ZipWriterErrorText(E), C.Text);
    }
  }
  TZipper Z;
  Z.SetBufSize(1000);
  EXPECT_EQ(Z.GetBufSize(), 16384u);
  EXPECT_EQ(Z.GetFileName().size(), 38u);  // a GUID in braces
}

// A writer that shrinks (method 1) instead of deflating.
class TShrinkingZipper : public TZipper {
protected:
  TCompressor* CreateCompressor(TZipFileEntry*, TZipIOStream* InFile, TZipIOStream* ZipStream) override {
    return new TShrinker(InFile, ZipStream, GetBufSize(), UTF8Names);
  }
};

TEST(ZipWriter, ShrunkEntriesUnpackWithAnOutsideReader) {
  // Text over a small alphabet fills the code table many times over (13-bit
  // codes, partial clearings); runs use each code as soon as it is made.
  std::string Text;
  uint32_t Seed = 7;
  for (int I = 0; I < 150000; ++I) {
    Seed = Seed * 1103515245u + 12345u;
    Text += char('a' + (Seed >> 16) % 8);
  }
  const std::string Runs = std::string(3000, 'x') + std::string(2000, 'y');
  TShrinkingZipper Z;
  TZipStringStream A(Text), B(Runs);
  Z.GetEntries().AddFileEntry(&A, "text.txt");
  Z.GetEntries().AddFileEntry(&B, "runs.txt");
  TZipStringStream Out;
  Z.SaveToStream(&Out);
  const std::string Archive = Out.GetDataString();
  EXPECT_EQ(Get32(Archive, 0), 0x04034B50u);
  EXPECT_EQ(uint8_t(Archive[8]), 1) << "method of the first entry";
  EXPECT_LT(Get32(Archive, 18), Text.size() / 2) << "compressed size";

  TShrinker S(nullptr, nullptr, 0, true);
  EXPECT_EQ(S.ZipBitFlag(), 0x800);
  EXPECT_EQ(S.ZipVersionReqd(), 10);

  if (!HaveTool("unzip")) GTEST_SKIP() << "unzip missing (tools/setup.sh)";
  TTempFolder T;
  WriteAll(T.SysPath() + "/s.zip", Archive);
  ASSERT_EQ(RunTool("cd " + Quote(T.SysPath()) + " && unzip -q s.zip"), 0);
  EXPECT_EQ(ReadAll(T.SysPath() + "/text.txt"), Text);
  EXPECT_EQ(ReadAll(T.SysPath() + "/runs.txt"), Runs);
}

TEST(ZipWriter, LinkedSourceIsStoredWithTheModeOfItsTarget) {
  TTempFolder T;
  WriteAll(T.SysPath() + "/target.txt", "target data");
  ::chmod((T.SysPath() + "/target.txt").c_str(), 0640);
  fs::create_symlink(T.SysPath() + "/target.txt", T.SysPath() + "/link.txt");
  TZipper Z;
  Z.GetEntries().AddFileEntry(T.SysPath() + "/link.txt", "link.txt");
  TZipStringStream Out;
  Z.SaveToStream(&Out);
  TFullZipFileEntries Entries;
  EXPECT_EQ(ReadBack(Out.GetDataString(), &Entries).at("link.txt"), "target data");
  ASSERT_EQ(Entries.GetCount(), 1);
  EXPECT_EQ(Entries[0]->Attributes, 0100640u);
  EXPECT_FALSE(Entries[0]->IsLink());
}

TEST(ZipWriter, ManyEntriesGetZip64Records) {
  TZipper Z;
  TZipStringStream Src("");
  for (int I = 0; I < 65535; ++I)
    Z.GetEntries().AddFileEntry(&Src, std::to_string(I))->CompressionLevel = TCompressionLevel::clnone;
  TZipStringStream Out;
  Z.SaveToStream(&Out);
  const std::string B = Out.GetDataString();
  // End record counts read 65535 and a zip64 end record precedes the locator.
  EXPECT_EQ(uint8_t(B[B.size() - 22 + 10]), 0xFF);
  EXPECT_EQ(uint8_t(B[B.size() - 22 + 11]), 0xFF);
  EXPECT_EQ(B.compare(B.size() - 22 - 20, 4, "PK\x06\x07"), 0);
  EXPECT_EQ(B.compare(B.size() - 22 - 20 - 56, 4, "PK\x06\x06"), 0);
  TUnZipper R;
  R.OnOpenArchiveFile = [&](void*, const std::string&, uint16_t) -> TZipIOStream* { return new TZipStringStream(B); };
  R.SetFileName("many");
  R.Examine();
  EXPECT_EQ(R.GetEntries().GetCount(), 65535);
  EXPECT_EQ(R.GetEntries()[65534]->GetArchiveFileName(), "65534");
  if (!HaveTool("unzip")) GTEST_SKIP() << "unzip missing (tools/setup.sh)";
  TTempFolder T;
  WriteAll(T.SysPath() + "/many.zip", B);
  EXPECT_EQ(RunTool("unzip -tq " + Quote(T.SysPath() + "/many.zip") + " >/dev/null"), 0);
}

}  // namespace
