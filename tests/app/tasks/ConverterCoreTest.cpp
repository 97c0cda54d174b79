#include "app/tasks/ConverterCore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <string>
#include <vector>

#include "TaskTestTools.h"
#include "TestPaths.h"
#include "app/core/AppFolders.h"
#include "app/core/EncoderSettings.h"
#include "app/presets/VideoPreset.h"
#include "base/ByteStringList.h"
#include "base/List.h"
#include "base/StringList.h"
#include "files/FileStream.h"
#include "files/FolderList.h"
#include "files/PartialFile.h"
#include "ini/IniFile.h"

namespace {

TEST(OneToOneOutputs, NamesAreConvertedAndNumberedWhileTaken) {
  TTempFolder T;
  WriteText(T.SysPath() + "/out/b.converted.mp4", "taken");
  struct TCase {
    std::string Field2;
    std::vector<std::string> Sources, Outputs;
    std::string Ext = "mp4";
  };
  const std::string O = T.SysPath() + "/out/";
  const TCase Cases[] = {
      // Same names from two folders; an existing file is never taken.
      {O, {"/x/a.mov", "/y/a.avi", "/z/b.mkv"}, {O + "a.converted.mp4", O + "a.converted2.mp4", O + "b.converted2.mp4"}},
      // A single source takes the named output as it is.
      {O + "mine.mp4", {"/x/a.mov"}, {O + "mine.mp4"}},
      // Without an output: beside each source.
      {"", {T.SysPath() + "/out/b.mov"}, {O + "b.converted2.mp4"}},
      // Several sources and a file name: its folder.
      {O + "mine.mp4", {"/x/c.mov", "/y/c.mov"}, {O + "c.converted.mp4", O + "c.converted2.mp4"}},
      // Every output of a format ends with its container's extension (AV1 in WebM).
      {O, {"/x/a.mov", "/y/a.avi", "/z/b.mkv"},
       {O + "a.converted.webm", O + "a.converted2.webm", O + "b.converted.webm"}, "webm"}};
  for (const TCase& C : Cases) {
    TRef<TStringList> Files = MakeRef<TStringList>(), Outputs = MakeRef<TStringList>();
    for (const auto& F : C.Sources) Files->Add(U(F));
    OneToOneOutputs(U(C.Field2), U(C.Ext), Files.Get(), Outputs.Get());
    std::vector<std::string> Got;
    for (int32_t I = 0; I < Outputs->GetCount(); ++I) Got.push_back(S(Outputs->GetString(I)));
    EXPECT_EQ(Got, C.Outputs) << C.Field2;
  }
}

TEST(OneToOneOutputs, NamesOfQueuedTasksAreTaken) {
  // Two tasks for one source: the first is queued and will write
  // "a.converted.mp4"; a finished task's output exists no more.
  TTaskFolder F;
  const std::string O = F.Tmp.SysPath() + "/out/";
  const std::string Queued = "{AAAAAAAA-0000-0000-0000-000000000000}", Done = "{BBBBBBBB-0000-0000-0000-000000000000}";
  F.Write(Queued, IniText({"PresetName=Main", "PresetMode=1", "item1=/x/a.mov", "item2=/x/b.mov",
                           "output1=" + O + "a.converted.mp4", "output2=" + O + "b.converted.mp4", "time1=1",
                           "time2=1", "[file2]", "State=1"}));
  F.Write(Done, IniText({"PresetName=Main", "PresetMode=1", "item1=/x/c.mov", "output1=" + O + "c.converted.mp4",
                         "time1=1", "[file1]", "State=1"}));
  TRef<TStringList> Held = MakeRef<TStringList>();
  QueuedTaskOutputs(F.RootU(), Held.Get());
  ASSERT_EQ(Held->GetCount(), 1);
  EXPECT_EQ(S(Held->GetString(0)), O + "a.converted.mp4");
  TRef<TStringList> Files = MakeRef<TStringList>(), Outputs = MakeRef<TStringList>();
  for (const char* N : {"/y/a.mp4", "/y/b.mp4", "/y/c.mp4"}) Files->Add(U(N));
  OneToOneOutputs(U(O), u"mp4", Files.Get(), Outputs.Get(), Held.Get());
  ASSERT_EQ(Outputs->GetCount(), 3);
  EXPECT_EQ(S(Outputs->GetString(0)), O + "a.converted2.mp4");
  EXPECT_EQ(S(Outputs->GetString(1)), O + "b.converted.mp4");
  EXPECT_EQ(S(Outputs->GetString(2)), O + "c.converted.mp4");
  // The task being rewritten does not hold its own names.
  TRef<TStringList> Others = MakeRef<TStringList>();
  QueuedTaskOutputs(F.RootU(), Others.Get(), U(Queued));
  EXPECT_EQ(Others->GetCount(), 0);
}

class ConverterCoreTest : public testing::Test {
protected:
  ConverterCoreTest() {
    ResourcesDirOverride = U(std::string(TestDataDir()) + "/../../resources");
    for (const char* N : {"a", "b"}) {
      WriteText(Src(N), "clip");
      Clips.Add(Src(N), N[0] == 'a' ? 320 : 640, N[0] == 'a' ? 240 : 360, N[0] == 'a' ? 2000 : 3000);
    }
    Core = MakeRef<TConverterCore>(U(Tmp.SysPath() + "/TaksList"), U(Tmp.SysPath() + "/data"),
                                   U(std::string(TestDataDir()) + "/../../resources"));
    std::filesystem::create_directories(Tmp.SysPath() + "/data");
    std::filesystem::create_directories(Tmp.SysPath() + "/out");
  }
  ~ConverterCoreTest() override { ResourcesDirOverride.clear(); }
  std::string Src(const std::string& N) const { return Tmp.SysPath() + "/v/" + N + ".mp4"; }
  void AddFiles(std::initializer_list<std::string> Names) {
    TRef<TStringList> L = MakeRef<TStringList>();
    for (const auto& N : Names) L->Add(U(N));
    Core->AddNewFilesEx(L.Get());
  }
  std::string TaskFolder() { return S(Core->TaskFolder() + Core->TaskID()); }
  // Options that confirm with a fixed string and note what they were given.
  TEncoderOptionsFunc Options(const std::string& ParamStr, bool Confirm = true) {
    return [=, this](const String& ProjectFile, TIniFile*, const String& SourceFolder, bool Single, TIniFile*,
                     String& Out) {
      Seen.push_back(S(ProjectFile));
      Seen.push_back(S(SourceFolder));
      Seen.push_back(Single ? "single" : "several");
      ProjectExisted = std::filesystem::exists(S(ProjectFile));
      Out = U(ParamStr);
      return Confirm;
    };
  }

  TTempFolder Tmp;
  TFakeClips Clips;
  TRef<TConverterCore> Core;
  std::vector<std::string> Seen;
  bool ProjectExisted = false;
};

TEST_F(ConverterCoreTest, ThePresetListDefaultsToMain) {
  ASSERT_TRUE(Core->InitPreset());
  ASSERT_GE(Core->PresetList->GetCount(), 1);
  EXPECT_EQ(S(Core->CurrentPreset->GetName()), "Main");
  // The shipped list describes it.
  auto* Section = static_cast<TIniSection*>(Core->PresetList->GetObject(0));
  EXPECT_EQ(S(Section->GetName()), "Main");
  EXPECT_FALSE(Section->GetString(u"PresetName", u"").empty());
}

TEST_F(ConverterCoreTest, OneOutputPerFileWritesTheTask) {
  ASSERT_TRUE(Core->InitPreset());
  AddFiles({Src("a"), Tmp.SysPath() + "/v/gone.mp4", Src("b")});
  Core->SetGlobalResolution(u"1280x720");
  String Error;
  ASSERT_TRUE(Core->Convert(Options("/p.kiv|0|" + Tmp.SysPath() + "/out/|x"), Error)) << S(Error);
  EXPECT_TRUE(Error.empty());
  const std::string Id = S(Core->TaskID());
  // The project existed while the options were open, and went afterwards.
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_TRUE(ProjectExisted);
  EXPECT_EQ(Seen[0], TaskFolder() + "/src.kiv");
  EXPECT_FALSE(std::filesystem::exists(Seen[0]));
  EXPECT_EQ(Seen[1], Tmp.SysPath() + "/v/");
  EXPECT_EQ(Seen[2], "several");
  const std::string O = Tmp.SysPath() + "/out/";
  const std::string Text = ReadText(TaskFolder() + "/TaskData");
  const std::string Head = IniText({"GUID=" + Id, "PresetName=Main", "PresetMode=1", "GlobalAspect=1280x720",
                                    "item1=" + Src("a"), "item2=" + Src("b"),
                                    "Params=/p.kiv|0|" + Tmp.SysPath() + "/out/|x", "output1=" + O + "a.converted.mp4",
                                    "time1=2000", "output2=" + O + "b.converted.mp4", "time2=3000", "[file1]"});
  EXPECT_EQ(Text.substr(0, Head.size()), Head);
  // Each file's preset values, with the global resolution.
  EXPECT_NE(Text.find("\r\n[file2]\r\n"), std::string::npos);
  EXPECT_NE(Text.find("value=1280x720"), std::string::npos) << Text;
  EXPECT_TRUE(std::filesystem::exists(Tmp.SysPath() + "/data/EncoderSettings.ini"));

  // The task list reads it back as queued, with the converter's lengths.
  TRef<TTaskData> T = MakeRef<TTaskData>(Core->TaskFolder(), Core->TaskID());
  EXPECT_EQ(T->GetTotalTaskState(), tsQueue);
  EXPECT_EQ(T->GetTasksCount(), 2);
  EXPECT_EQ(T->GetTaskTime(1), 3000);
  EXPECT_EQ(S(T->GetOutput(1)), O + "b.converted.mp4");
}

// Every output of a format gets that format's container: the outputs of
// several files from an AV1 string are WebM files, as a single output is.
TEST_F(ConverterCoreTest, EveryOutputOfAFormatEndsWithItsContainersExtension) {
  const String Resources = U(std::string(TestDataDir()) + "/../../resources");
  const struct {
    const char* Type;
    const char* Codec;
    const char* Ext;
  } Formats[] = {{"0", "libx264", "mp4"}, {"0", "libsvtav1", "webm"}, {"1", "mpeg4", "avi"},
                 {"2", "libx264", "mp4"}, {"0", "huffyuv", "mp4"}};
  auto Params = [&](const char* Type, const char* Codec) {
    return "/p.kiv|" + std::string(Type) + "|" + Tmp.SysPath() + "/out/|||||||1280|720|aac|" + Codec +
           "|241|25|1|128|48000|0|67|-crf||[1280x720, Normal]";
  };
  for (const auto& F : Formats)
    EXPECT_EQ(S(ParamStrOutputExt(Resources, U(Params(F.Type, F.Codec)))), F.Ext) << F.Type << " " << F.Codec;
  ASSERT_TRUE(Core->InitPreset());
  AddFiles({Src("a"), Src("b")});
  String Error;
  ASSERT_TRUE(Core->Convert(Options(Params("0", "libsvtav1")), Error)) << S(Error);
  TRef<TTaskData> T = MakeRef<TTaskData>(Core->TaskFolder(), Core->TaskID());
  ASSERT_EQ(T->GetTasksCount(), 2);
  EXPECT_EQ(S(T->GetOutput(0)), Tmp.SysPath() + "/out/a.converted.webm");
  EXPECT_EQ(S(T->GetOutput(1)), Tmp.SysPath() + "/out/b.converted.webm");
}

// A queue lock that cannot be taken (a link or a folder at its name) does
// not stop the task, and is said: two tasks queued at once could then choose
// one output.
TEST_F(ConverterCoreTest, ABrokenQueueLockIsSaid) {
  const std::string Lock = Tmp.SysPath() + "/data/queue.lock";
  const struct {
    const char* Kind;
    std::function<void()> Make;
  } Cases[] = {{"it is a folder", [&] { std::filesystem::create_directory(Lock); }},
               {"it is a link", [&] { std::filesystem::create_symlink(Tmp.SysPath() + "/nowhere", Lock); }}};
  ASSERT_TRUE(Core->InitPreset());
  AddFiles({Src("a")});
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Kind);
    std::filesystem::remove_all(Lock);
    C.Make();
    String Error;
    ASSERT_TRUE(Core->Convert(Options("/p.kiv|0|" + Tmp.SysPath() + "/out/|x"), Error)) << S(Error);
    ASSERT_EQ(Core->Notes.size(), 1u);
    EXPECT_EQ(S(Core->Notes[0]), Lock + ": the queue lock cannot be taken (" + C.Kind +
                                     "): tasks queued at the same time may choose the same output");
    EXPECT_FALSE(std::filesystem::exists(Tmp.SysPath() + "/nowhere"));
  }
  std::filesystem::remove_all(Lock);
  String Error;
  ASSERT_TRUE(Core->Convert(Options("/p.kiv|0|" + Tmp.SysPath() + "/out/|x"), Error)) << S(Error);
  EXPECT_TRUE(Core->Notes.empty());
}

TEST_F(ConverterCoreTest, LoadTaskReadsAWrittenTaskBack) {
  ASSERT_TRUE(Core->InitPreset());
  AddFiles({Src("a"), Src("b")});
  Core->BuilderMode = bmAll2One;
  Core->SetGlobalResolution(u"1280x720");
  String Error;
  ASSERT_TRUE(Core->Convert(Options("/p.kiv|0|" + Tmp.SysPath() + "/out/x.mp4|x"), Error)) << S(Error);
  const String Id = Core->TaskID();
  // b's file went since.
  std::filesystem::remove(Src("b"));
  TRef<TConverterCore> Edit = MakeRef<TConverterCore>(Core->TaskFolder(), U(Tmp.SysPath() + "/data"),
                                                      U(std::string(TestDataDir()) + "/../../resources"));
  int32_t Missing = -1;
  ASSERT_TRUE(Edit->LoadTask(Id, Missing));
  EXPECT_EQ(Missing, 1);
  EXPECT_TRUE(Edit->TaskEdit);
  EXPECT_EQ(Edit->TaskID(), Id);
  EXPECT_EQ(Edit->BuilderMode, bmAll2One);
  ASSERT_TRUE(Edit->CurrentPreset);
  EXPECT_EQ(S(Edit->CurrentPreset->GetName()), "Main");
  ASSERT_EQ(Edit->FileList->GetCount(), 1);
  EXPECT_EQ(S(Edit->FileList->GetString(0)), Src("a"));
  // The file's own values came back with it.
  auto* P = static_cast<TKIVVideoPreset*>(Edit->FileList->GetObject(0));
  ASSERT_NE(P, nullptr);
  TJXPropItem* R = P->FindProp(StringToByteString(u"Resolution"));
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->PropValue(), StringToByteString(u"1280x720"));
}

TEST_F(ConverterCoreTest, LoadTaskEdgeCases) {
  struct {
    const char* Name;
    const char* Text;  // nullptr: no TaskData
    bool Loaded;
    bool TaskTaken;
    TBuilderMode Mode;
  } Cases[] = {
      {"no task data", nullptr, false, false, bmOne2One},
      {"no preset name", "PresetMode=0\r\n", false, true, bmOne2One},
      {"mode missing", "PresetName=Main\r\n", true, true, bmOne2One},
      {"mode not a number", "PresetName=Main\r\nPresetMode=x\r\n", true, true, bmOne2One},
      {"mode 0", "PresetName=Main\r\nPresetMode=0\r\n", true, true, bmAll2One},
  };
  int N = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Id = "{00000000-0000-4000-8000-00000000000" + std::to_string(++N) + "}";
    if (C.Text) WriteText(Tmp.SysPath() + "/TaksList/" + Id + "/TaskData", C.Text);
    TRef<TConverterCore> Edit = MakeRef<TConverterCore>(U(Tmp.SysPath() + "/TaksList"), U(Tmp.SysPath() + "/data"),
                                                        U(std::string(TestDataDir()) + "/../../resources"));
    Edit->BuilderMode = bmOne2One;
    int32_t Missing = -1;
    EXPECT_EQ(Edit->LoadTask(U(Id), Missing), C.Loaded);
    EXPECT_EQ(Edit->TaskEdit, C.Loaded);
    EXPECT_EQ(Edit->TaskID() == U(Id), C.TaskTaken);
    EXPECT_EQ(Edit->BuilderMode, C.Mode);
    EXPECT_EQ(Edit->FileList->GetCount(), 0);
  }
}

TEST_F(ConverterCoreTest, AllIntoOneWritesOutputAndTotalTime) {
  ASSERT_TRUE(Core->InitPreset());
  AddFiles({Src("a"), Src("b")});
  Core->BuilderMode = bmAll2One;
  String Error;
  const std::string All = Tmp.SysPath() + "/out/all.mp4";
  ASSERT_TRUE(Core->Convert(Options("/p.kiv|0|" + All + "|x"), Error)) << S(Error);
  EXPECT_EQ(Seen[2], "single");
  const std::string Text = ReadText(TaskFolder() + "/TaskData");
  EXPECT_NE(Text.find("PresetMode=0\r\nGlobalAspect=Auto\r\nitem1=" + Src("a") + "\r\nitem2=" + Src("b") +
                      "\r\nParams=/p.kiv|0|" + All + "|x\r\noutput1=" + All + "\r\ntime1=5000\r\n"),
            std::string::npos)
      << Text;
}

// A name with a control character never reaches the task file, where a line
// break would start keys and sections of its own, nor one with "|" or "?",
// which the encoder parameters cannot carry (its project and output take its
// name); the file is left out of the batch and its refusal names it. A plain
// name is written and read back as it is.
TEST_F(ConverterCoreTest, NamesWithControlCharactersAreRefusedByName) {
  ASSERT_TRUE(Core->InitPreset());
  const std::pair<std::string, std::string> Cases[] = {
      {"a\nb.mp4", "a\\nb.mp4"}, {"a\rb.mp4", "a\\rb.mp4"}, {"a\tb.mp4", "a\\tb.mp4"}, {"a\x01" "b.mp4", "a\\x01b.mp4"},
      {"a\x7F" "b.mp4", "a\\x7Fb.mp4"},
      // C1 controls (8-bit CSI, NEL): escapes to a terminal that shows the name.
      {"a\xC2\x9B" "2Jb.mp4", "a\\u009B2Jb.mp4"}, {"a\xC2\x85" "b.mp4", "a\\u0085b.mp4"},
      {"a|b.mp4", "a|b.mp4"},   {"a?b.mp4", "a?b.mp4"}};
  for (const auto& [Name, Shown] : Cases) {
    SCOPED_TRACE(Shown);
    const std::string Path = Tmp.SysPath() + "/v/" + Name;
    WriteText(Path, "clip");
    Clips.Add(Path, 320, 240, 2000);
    Core->FileList->ClearEx(true);
    AddFiles({Path});
    const size_t Asked = Seen.size();
    String Error;
    EXPECT_FALSE(Core->Convert(Options("/p.kiv|0|" + Tmp.SysPath() + "/out/|x"), Error));
    // Left out of the batch and named among the refused files.
    ASSERT_EQ(Core->Refused.size(), 1u);
    EXPECT_NE(S(Core->Refused[0]).find("\"" + Tmp.SysPath() + "/v/" + Shown + "\""), std::string::npos)
        << S(Core->Refused[0]);
    EXPECT_EQ(Seen.size(), Asked);
    EXPECT_FALSE(std::filesystem::exists(TaskFolder()));
  }
  Core->FileList->ClearEx(true);
  const std::string Plain = Tmp.SysPath() + "/v/caf\xC3\xA9 #1 (x).mp4";
  WriteText(Plain, "clip");
  Clips.Add(Plain, 320, 240, 2000);
  AddFiles({Plain});
  String Error;
  ASSERT_TRUE(Core->Convert(Options("/p.kiv|0|" + Tmp.SysPath() + "/out/|x"), Error)) << S(Error);
  TRef<TTaskData> T = MakeRef<TTaskData>(Core->TaskFolder(), Core->TaskID());
  EXPECT_EQ(S(T->GetFiles(0)), Plain);
}

// The output never is one of the sources, also when it names the source
// through a link.
TEST_F(ConverterCoreTest, AnOutputThatIsASourceIsRefused) {
  ASSERT_TRUE(Core->InitPreset());
  AddFiles({Src("a"), Src("b")});
  std::filesystem::create_directory_symlink(Tmp.SysPath() + "/v", Tmp.SysPath() + "/linked");
  Core->BuilderMode = bmAll2One;
  for (const std::string& Out : {Src("b"), Tmp.SysPath() + "/linked/a.mp4", Tmp.SysPath() + "/v/../v/b.mp4"}) {
    SCOPED_TRACE(Out);
    String Error;
    EXPECT_FALSE(Core->Convert(Options("/p.kiv|0|" + Out + "|x"), Error));
    EXPECT_NE(S(Error).find("is the source"), std::string::npos) << S(Error);
    EXPECT_FALSE(std::filesystem::exists(TaskFolder()));
    EXPECT_EQ(ReadText(Src("a")), "clip");
  }
  String Error;
  EXPECT_TRUE(Core->Convert(Options("/p.kiv|0|" + Tmp.SysPath() + "/v/all.mp4|x"), Error)) << S(Error);
}

// A name that is no UTF-8 is queued as its own bytes, beside a look-alike
// whose name is the UTF-8 of U+FFFD: the task names the one the user chose
// and its output takes that name's bytes.
TEST_F(ConverterCoreTest, ANameThatIsNoUTF8IsQueuedAsItsOwnBytes) {
  ASSERT_TRUE(Core->InitPreset());
  const std::string V = Tmp.SysPath() + "/v/";
  WriteText(V + "lat\xE9.mp4", "chosen");
  WriteText(V + "lat\xEF\xBF\xBD.mp4", "look-alike");
  Clips.Add(V + "lat\xE9.mp4", 320, 240, 2000);
  // The name as a folder listing gives it.
  TRef<TList> Entries = MakeRef<TList>();
  ReadFolder(U(V), Entries.Get());
  String Chosen;
  for (int32_t I = 0; I < Entries->GetCount(); ++I) {
    TRef<TFileInfo> Info = TRef<TFileInfo>::Adopt(static_cast<TFileInfo*>(Entries->GetItems(I)));
    if (S(Info->Params.Name) == "lat\xE9.mp4") Chosen = U(V) + Info->Params.Name;
  }
  Entries->Clear();
  ASSERT_FALSE(Chosen.empty());
  TRef<TStringList> L = MakeRef<TStringList>();
  L->Add(Chosen);
  Core->AddNewFilesEx(L.Get());
  String Error;
  ASSERT_TRUE(Core->Convert(Options("/p.kiv|0|" + V + "|x"), Error)) << S(Error);
  TRef<TTaskData> T = MakeRef<TTaskData>(Core->TaskFolder(), Core->TaskID());
  ASSERT_EQ(T->GetFilesCount(), 1);
  EXPECT_EQ(S(T->GetFiles(0)), V + "lat\xE9.mp4");
  EXPECT_EQ(S(T->GetOutput(0)), V + "lat\xE9.converted.mp4");
  EXPECT_EQ(ReadText(S(T->GetFiles(0))), "chosen");
}

TEST_F(ConverterCoreTest, CancelOrNothingToConvertLeavesNoTask) {
  ASSERT_TRUE(Core->InitPreset());
  String Error;
  EXPECT_FALSE(Core->Convert(Options("x"), Error));
  EXPECT_TRUE(Seen.empty());
  AddFiles({Src("a")});
  EXPECT_FALSE(Core->Convert(Options("x", false), Error));
  EXPECT_TRUE(Error.empty());
  EXPECT_FALSE(std::filesystem::exists(TaskFolder()));
  EXPECT_FALSE(std::filesystem::exists(Tmp.SysPath() + "/data/EncoderSettings.ini"));
  // An edited task keeps its folder.
  Core->TaskEdit = true;
  EXPECT_FALSE(Core->Convert(Options("x", false), Error));
  EXPECT_TRUE(std::filesystem::exists(TaskFolder()));
}

TEST_F(ConverterCoreTest, FailedSavesStartNothingAndSaySo) {
  ASSERT_TRUE(Core->InitPreset());
  AddFiles({Src("a")});
  String Error;
  const std::string Params = "/p|0|" + Tmp.SysPath() + "/out/a.mp4";
  // The settings cannot be written: a folder holds their name.
  std::filesystem::create_directories(Tmp.SysPath() + "/data/EncoderSettings.ini");
  EXPECT_FALSE(Core->Convert(Options(Params), Error));
  EXPECT_NE(S(Error).find("EncoderSettings.ini"), std::string::npos) << S(Error);
  EXPECT_FALSE(std::filesystem::exists(TaskFolder()));
  std::filesystem::remove(Tmp.SysPath() + "/data/EncoderSettings.ini");
  // The task file cannot be written.
  std::filesystem::create_directories(TaskFolder() + "/TaskData");
  EXPECT_FALSE(Core->Convert(Options(Params), Error));
  EXPECT_NE(S(Error).find("TaskData"), std::string::npos) << S(Error);
  EXPECT_FALSE(std::filesystem::exists(TaskFolder()));
  // The output folder cannot take a file: said when the task is made. A
  // folder below a plain file cannot be written by any user, root included.
  WriteText(Tmp.SysPath() + "/plain", "x");
  for (const std::string& Into : {Tmp.SysPath() + "/plain/sub/", Tmp.SysPath() + "/none/"}) {
    EXPECT_FALSE(Core->Convert(Options("/p|0|" + Into + "a.mp4"), Error));
    EXPECT_EQ(S(Error), "cannot write into " + Into);
    EXPECT_FALSE(std::filesystem::exists(TaskFolder()));
  }
  EXPECT_EQ(Seen.size(), 12u);
}

// Files that cannot be converted are left out, each named with its reason;
// the others make the task.
TEST_F(ConverterCoreTest, FilesThatCannotBeConvertedAreNamedAndLeftOut) {
  ASSERT_TRUE(Core->InitPreset());
  const std::string V = Tmp.SysPath() + "/v/";
  WriteText(V + "noise.mp4", "x");
  std::filesystem::create_directories(V + "a folder.mp4");
  AddFiles({V + "noise.mp4", Src("a"), V + "a folder.mp4", V + "gone.mp4"});
  String Error;
  ASSERT_TRUE(Core->Convert(Options("/p|0|" + Tmp.SysPath() + "/out/"), Error)) << S(Error);
  std::vector<std::string> Refused;
  for (const String& Line : Core->Refused) Refused.push_back(S(Line));
  EXPECT_EQ(Refused, (std::vector<std::string>{V + "noise.mp4: the video file cannot be read",
                                               V + "a folder.mp4: is a folder", V + "gone.mp4: does not exist"}));
  TRef<TTaskData> T = MakeRef<TTaskData>(Core->TaskFolder(), Core->TaskID());
  ASSERT_EQ(T->GetFilesCount(), 1);
  EXPECT_EQ(S(T->GetFiles(0)), Src("a"));
  // None left: nothing is written, and no error beyond the names.
  Core->FileList->ClearEx(true);
  AddFiles({V + "a folder.mp4"});
  EXPECT_FALSE(Core->Convert(Options("x"), Error));
  EXPECT_TRUE(Error.empty());
  ASSERT_EQ(Core->Refused.size(), 1u);
  EXPECT_EQ(S(Core->Refused[0]), V + "a folder.mp4: is a folder");
}

// One output per file beside its source: the files of a folder that cannot
// be written are named and left out, the others queued. (The folder refuses
// new files for root too: the immutable flag, else its mode.)
TEST_F(ConverterCoreTest, AFolderThatCannotBeWrittenLeavesOnlyItsFilesOut) {
  ASSERT_TRUE(Core->InitPreset());
  const std::string Ro = Tmp.SysPath() + "/ro";
  WriteText(Ro + "/c.mp4", "clip");
  Clips.Add(Ro + "/c.mp4", 320, 240, 1000);
  const bool Root = geteuid() == 0;
  ASSERT_EQ(std::system(((Root ? "chattr +i '" : "chmod 555 '") + Ro + "'").c_str()), 0);
  AddFiles({Ro + "/c.mp4", Src("b")});
  String Error;
  const bool Queued = Core->Convert(Options("/p.kiv|0||x"), Error);
  std::vector<std::string> Refused;
  for (const String& Line : Core->Refused) Refused.push_back(S(Line));
  TRef<TTaskData> T = MakeRef<TTaskData>(Core->TaskFolder(), Core->TaskID());
  // One file alone in it (a new task): nothing is queued, the folder said
  // once.
  TRef<TConverterCore> Alone = MakeRef<TConverterCore>(U(Tmp.SysPath() + "/TaksList"), U(Tmp.SysPath() + "/data"),
                                                       U(std::string(TestDataDir()) + "/../../resources"));
  ASSERT_TRUE(Alone->InitPreset());
  TRef<TStringList> L = MakeRef<TStringList>();
  L->Add(U(Ro + "/c.mp4"));
  Alone->AddNewFilesEx(L.Get());
  String AloneError;
  const bool AloneQueued = Alone->Convert(Options("/p.kiv|0||x"), AloneError);
  ASSERT_EQ(std::system(((Root ? "chattr -i '" : "chmod 755 '") + Ro + "'").c_str()), 0);
  ASSERT_TRUE(Queued) << S(Error);
  EXPECT_EQ(Refused, (std::vector<std::string>{Ro + "/c.mp4: cannot write into " + Ro + "/"}));
  ASSERT_EQ(T->GetFilesCount(), 1);
  EXPECT_EQ(S(T->GetFiles(0)), Src("b"));
  EXPECT_EQ(S(T->GetOutput(0)), Tmp.SysPath() + "/v/b.converted.mp4");
  EXPECT_EQ(T->GetTaskTime(0), 3000);
  EXPECT_FALSE(AloneQueued);
  EXPECT_EQ(S(AloneError), "cannot write into " + Ro + "/");
  EXPECT_TRUE(Alone->Refused.empty());
}

// A chosen output that exists is marked as the user's to replace; one that
// another encode writes now (its partial file exists) gets a number.
TEST_F(ConverterCoreTest, AChosenOutputIsMarkedOrNumbered) {
  ASSERT_TRUE(Core->InitPreset());
  AddFiles({Src("a")});
  String Error;
  const std::string Chosen = Tmp.SysPath() + "/out/chosen.mp4";
  WriteText(Chosen, "old");
  ASSERT_TRUE(Core->Convert(Options("/p.kiv|0|" + Chosen + "|x"), Error)) << S(Error);
  TRef<TTaskData> T = MakeRef<TTaskData>(Core->TaskFolder(), Core->TaskID());
  EXPECT_EQ(S(T->GetOutput(0)), Chosen);
  EXPECT_TRUE(T->ReplacesOutput(0));
  TRef<TConverterCore> Second = MakeRef<TConverterCore>(U(Tmp.SysPath() + "/TaksList"), U(Tmp.SysPath() + "/data"),
                                                        U(std::string(TestDataDir()) + "/../../resources"));
  ASSERT_TRUE(Second->InitPreset());
  TRef<TStringList> L = MakeRef<TStringList>();
  L->Add(U(Src("b")));
  Second->AddNewFilesEx(L.Get());
  // A name a live encode writes (its partial file locked) is numbered.
  const std::string Busy = Tmp.SysPath() + "/out/busy.mp4";
  String LiveName;
  TRef<TFileStream> Live = TRef<TFileStream>::Adopt(CreatePartialFile(U(Busy), LiveName));
  ASSERT_TRUE(Second->Convert(Options("/p.kiv|0|" + Busy + "|x"), Error)) << S(Error);
  T = MakeRef<TTaskData>(Second->TaskFolder(), Second->TaskID());
  EXPECT_EQ(S(T->GetOutput(0)), Tmp.SysPath() + "/out/busy2.mp4");
  EXPECT_FALSE(T->ReplacesOutput(0));
  // One a killed encode left (nobody holds it) takes nothing.
  const std::string Left = Tmp.SysPath() + "/out/left.mp4";
  WriteText(Left + ".partial", "half");
  TRef<TConverterCore> Third = MakeRef<TConverterCore>(U(Tmp.SysPath() + "/TaksList"), U(Tmp.SysPath() + "/data"),
                                                       U(std::string(TestDataDir()) + "/../../resources"));
  ASSERT_TRUE(Third->InitPreset());
  Third->AddNewFilesEx(L.Get());
  ASSERT_TRUE(Third->Convert(Options("/p.kiv|0|" + Left + "|x"), Error)) << S(Error);
  EXPECT_EQ(S(MakeRef<TTaskData>(Third->TaskFolder(), Third->TaskID())->GetOutput(0)), Left);
}

TEST_F(ConverterCoreTest, HostedDefaultsTakeTheProjectsSizeAndAFreeOutput) {
  ASSERT_TRUE(Core->InitPreset());
  AddFiles({Src("a")});
  TRef<TStringList> Files = MakeRef<TStringList>();
  Core->GetFileList(Files.Get());
  const String Resources = U(std::string(TestDataDir()) + "/../../resources");
  std::string Params;
  String Error;
  WriteText(Tmp.SysPath() + "/v/a.converted.mp4", "taken");
  ASSERT_TRUE(Core->Convert(
      [&](const String& ProjectFile, TIniFile* Project, const String& Folder, bool Single, TIniFile* Settings,
          String& Out) {
        const bool R = HostedDefaultEncoderOptions(Resources, ProjectFile, Project, Folder, Single, Settings, Out);
        Params = S(Out);
        return R;
      },
      Error));
  const TCommaList F = StringToCommaList(U(Params), '|');
  ASSERT_EQ(F.GetCount(), 23) << Params;
  EXPECT_EQ(S(F.GetItem(0)), TaskFolder() + "/src.kiv");
  EXPECT_EQ(S(F.GetItem(2)), Tmp.SysPath() + "/v/a.converted2.mp4");
  EXPECT_EQ(S(F.GetItem(9)) + "x" + S(F.GetItem(10)), "320x240");
  EXPECT_EQ(S(F.GetItem(12)), "libx264");
  EXPECT_EQ(S(F.GetItem(14)) + S(F.GetItem(15)), "autoauto");
  // The single file takes that output; the settings remember the choices.
  TRef<TTaskData> T = MakeRef<TTaskData>(Core->TaskFolder(), Core->TaskID());
  EXPECT_EQ(S(T->GetOutput(0)), Tmp.SysPath() + "/v/a.converted2.mp4");
  EXPECT_NE(ReadText(Tmp.SysPath() + "/data/EncoderSettings.ini").find("QualityIdx="), std::string::npos);
}

}  // namespace
