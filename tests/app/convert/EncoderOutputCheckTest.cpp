// The checks of the encoder options without a window: which existing
// outputs a conversion would write (the names Convert gives, numbered ones
// included), the name lists of the questions, the writability probe, files
// in use, and the frame-rate choices' texts.
#include "app/convert/EncoderOutputCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"
#include "app/tasks/ConverterCore.h"
#include "base/ByteString.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"

namespace {

void TouchOutputFile(const String& Path) {
  std::filesystem::create_directories(std::filesystem::path(StringToSysPath(Path)).parent_path());
  std::ofstream(StringToSysPath(Path), std::ios::binary) << "old";
}

std::vector<String> OutputListOf(TStringList* L) {
  std::vector<String> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->GetString(I));
  return R;
}

TEST(EncoderOutputCheckTest, ExistingOutputsAreTheNamesConvertWrites) {
  TTempFolder Tmp;
  const String Out = Tmp / u"out/";
  const String A = Tmp / u"src1/a.mov", B = Tmp / u"src2/a.avi", C = Tmp / u"src1/c.mp4";
  for (const String& S : {A, B, C}) TouchOutputFile(S);
  struct {
    const char* Name;
    std::vector<String> Present;   // outputs already on disk
    std::vector<String> Sources;
    bool Single;
    std::vector<String> Expected;  // what the check reports
  } Cases[] = {
      // One output: the file itself, whatever its name.
      {"single output that exists", {u"show.mp4"}, {A}, true, {Out + u"show.mp4"}},
      {"single output that does not exist", {}, {A}, true, {}},
      // Several: Convert numbers past what exists and past its own names, so
      // the names it writes are free and nothing is asked.
      {"converted name taken", {u"a.converted.mp4"}, {A, B}, false, {}},
      {"numbered name taken", {u"a.converted2.mp4"}, {A, B}, false, {}},
      {"names of another extension do not count", {u"c.converted.webm"}, {C}, false, {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::filesystem::remove_all(StringToSysPath(Out));
    std::filesystem::create_directories(StringToSysPath(Out));
    for (const String& P : Case.Present) TouchOutputFile(Out + P);
    TRef<TStringList> Sources = MakeRef<TStringList>();
    for (const String& S : Case.Sources) Sources->Add(S);
    TRef<TStringList> Existing = MakeRef<TStringList>();
    ExistingOutputs(Case.Single ? Out + u"show.mp4" : Out, u"mp4", Case.Single, Sources.Get(), Existing.Get());
    EXPECT_EQ(OutputListOf(Existing.Get()), Case.Expected);
    if (!Case.Single) {
      // The outputs Convert then writes are the ones the check looked at.
      TRef<TStringList> Written = MakeRef<TStringList>();
      OneToOneOutputs(Out, u"mp4", Sources.Get(), Written.Get());
      for (const String& W : OutputListOf(Written.Get())) EXPECT_FALSE(FileExists(W)) << StringToSysPath(W);
    }
  }
  // Two sources of one name: the second is numbered.
  std::filesystem::remove_all(StringToSysPath(Out));
  std::filesystem::create_directories(StringToSysPath(Out));
  TRef<TStringList> Sources = MakeRef<TStringList>();
  Sources->Add(A);
  Sources->Add(B);
  TRef<TStringList> Written = MakeRef<TStringList>();
  OneToOneOutputs(Out, u"mp4", Sources.Get(), Written.Get());
  EXPECT_EQ(OutputListOf(Written.Get()),
            (std::vector<String>{Out + u"a.converted.mp4", Out + u"a.converted2.mp4"}));
}

// An HTML5 job replaces the page beside each video too: an existing page is
// asked about like an existing video.
TEST(EncoderOutputCheckTest, AnHtml5JobCountsItsExistingPages) {
  TTempFolder Tmp;
  const String Out = Tmp / u"out/";
  const String A = Tmp / u"src/a.mov";
  TouchOutputFile(A);
  TouchOutputFile(Out + u"show.html");
  TouchOutputFile(Out + u"a.converted.html");
  TRef<TStringList> Sources = MakeRef<TStringList>();
  Sources->Add(A);
  for (const bool Page : {false, true})
    for (const bool Single : {true, false}) {
      TRef<TStringList> Existing = MakeRef<TStringList>();
      ExistingOutputs(Single ? Out + u"show.mp4" : Out, u"mp4", Single, Sources.Get(), Existing.Get(), Page);
      const std::vector<String> Want =
          !Page ? std::vector<String>{} : std::vector<String>{Single ? Out + u"show.html" : Out + u"a.converted.html"};
      EXPECT_EQ(OutputListOf(Existing.Get()), Want) << Page << Single;
    }
}

TEST(EncoderOutputCheckTest, NameListsStopAfterFive) {
  TRef<TStringList> L = MakeRef<TStringList>();
  EXPECT_EQ(OutputNamesText(L.Get()), u"");
  for (const char16_t* N : {u"1", u"2", u"3", u"4", u"5"}) L->Add(N);
  EXPECT_EQ(OutputNamesText(L.Get()), u"1\r2\r3\r4\r5");
  L->Add(u"6");
  L->Add(u"7");
  EXPECT_EQ(OutputNamesText(L.Get()), u"1\r2\r3\r4\r5\r...");
}

TEST(EncoderOutputCheckTest, FolderProbeLeavesNothingBehind) {
  TTempFolder Tmp;
  EXPECT_TRUE(FolderTakesFiles(Tmp.Path()));
  EXPECT_TRUE(std::filesystem::is_empty(Tmp.SysPath()));
  EXPECT_FALSE(FolderTakesFiles(Tmp / u"missing"));
  // A file where the folder should be.
  TouchOutputFile(Tmp / u"plain");
  EXPECT_FALSE(FolderTakesFiles(Tmp / u"plain"));
}

TEST(EncoderOutputCheckTest, FilesLockedByAWriterStayInUse) {
  TTempFolder Tmp;
  const String Free = Tmp / u"free.mp4", Held = Tmp / u"held.mp4", Gone = Tmp / u"gone.mp4";
  TouchOutputFile(Free);
  TouchOutputFile(Held);
  TRef<TFileStream> Writer = MakeRef<TFileStream>(Held, am_Write, dm_DenyReadWrite, om_OpenExisting);
  TRef<TStringList> L = MakeRef<TStringList>();
  for (const String& S : {Free, Held, Gone}) L->Add(S);
  KeepFilesInUse(L.Get());
  EXPECT_EQ(OutputListOf(L.Get()), (std::vector<String>{Held, Gone}));
  Writer.Reset();
  L->Clear();
  L->Add(Held);
  KeepFilesInUse(L.Get());
  EXPECT_EQ(L->GetCount(), 0);
}

TEST(EncoderOutputCheckTest, FrameRateChoicesCarryTheirRates) {
  auto Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(StringToByteString(u"[main]\r\nFPS=8,25,29.97,100\r\n"));
  EXPECT_EQ(FrameRateItems(Ini.Get(), false, u"Auto"), (TDynStringArray{u"8p", u"25p", u"29.97p", u"100p"}));
  EXPECT_EQ(FrameRateItems(Ini.Get(), true, u"Auto"),
            (TDynStringArray{u"Auto", u"8p", u"25p", u"29.97p", u"100p"}));
  EXPECT_EQ(FrameRateItems(nullptr, true, u"Auto"), (TDynStringArray{u"Auto"}));
}

}  // namespace
