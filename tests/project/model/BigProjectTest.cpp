// A project of 2,000 slides written by a Python script at test time; the
// script computes on its own what the queries must answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ProjectTestUtil.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "base/StringList.h"
#include "project/format/IniQueries.h"
#include "project/model/MainObjects.h"
#include "project/model/MediaQueries.h"
#include "project/model/ObjectFilesScanner.h"
#include "project/model/RenderQueries.h"

namespace {

// Generates and loads the project once, because all tests here share the static members. They must
// leave Ini unchanged, or the save comparison would depend on test order; the test that edits
// works on a copy.
class BigProject : public testing::Test {
protected:
  static void SetUpTestSuite() {
    Dir = new TTempFolder();
    const std::string Script = std::string(TestDataDir()) + "/project/make_big_project.py";
    const std::string Cmd = "python3 '" + Script + "' '" + Dir->SysPath() + "/big.kiv' '" + Dir->SysPath() + "/expected.txt'";
    // A failed assertion leaves only this function, so Ini stays null and SetUp then fails each
    // test before it can use the pointer.
    ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    std::ifstream In(Dir->SysPath() + "/expected.txt");
    std::string Line;
    while (std::getline(In, Line)) {
      const size_t Eq = Line.find('=');
      // Lines have the form key=number, split at the first equals sign; lines without one are
      // ignored.
      if (Eq != std::string::npos) Expected[Line.substr(0, Eq)] = std::stoll(Line.substr(Eq + 1));
    }
    // Binary mode keeps the raw bytes, so CRLF can be checked and the saved form compared exactly.
    std::ifstream Bytes(Dir->SysPath() + "/big.kiv", std::ios::binary);
    std::stringstream S;
    S << Bytes.rdbuf();
    Text = S.str();
    Ini = new TIniFile();
    ASSERT_TRUE(Ini->LoadFromFile(Dir->Path() + u"/big.kiv"));
  }
  static void TearDownTestSuite() {
    TRefObject::Free(Ini);
    Ini = nullptr;
    delete Dir;
    Dir = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(Ini);
    ASSERT_FALSE(Expected.empty());
  }
  // An unknown key gives -1, which no real count can equal, so a renamed key in the script shows
  // up as a failed comparison.
  static int64_t Want(const char* Key) {
    const auto It = Expected.find(Key);
    return It == Expected.end() ? -1 : It->second;
  }

  static inline TTempFolder* Dir = nullptr;
  static inline TIniFile* Ini = nullptr;
  static inline std::map<std::string, int64_t> Expected;
  static inline std::string Text;
};

TEST_F(BigProject, FileIsUTF8WithMarkAndCRLF) {
  ASSERT_TRUE(Text.starts_with("\xEF\xBB\xBF[Main]\r\n"));
  size_t LF = 0, CRLF = 0;
  for (size_t I = 0; I < Text.size(); ++I)
    if (Text[I] == '\n') {
      ++LF;
      CRLF += I > 0 && Text[I - 1] == '\r';
    }
  EXPECT_EQ(LF, CRLF);
  // At least ten lines per slide are expected, more than 20,000 for 2,000 slides, which catches a
  // file cut short.
  EXPECT_GT(LF, size_t(Want("slides")) * 10);
  // It saves back byte for byte.
  EXPECT_EQ(IniBytes(Ini), Text);
}

TEST_F(BigProject, SlideTimesAndCounts) {
  TIniSection* Times = Ini->FindSection(u"Times");
  EXPECT_EQ(GetSlideCount(Times), Want("slides"));
  // The argument is the number of slides already passed, so the full slide count gives the end of
  // the show. GetSlideTime below counts from 1 instead, and its sum must reach the same length.
  EXPECT_EQ(GetSlideStartTime(Times, int32_t(Want("slides"))), Want("show_length"));
  int64_t Sum = 0;
  for (int32_t N = 1; N <= Want("slides"); ++N) Sum += GetSlideTime(Times, N);
  EXPECT_EQ(Sum, Want("show_length"));
  EXPECT_EQ(GetSlidePos(int32_t(Want("slides")), Ini), Want("show_length"));
}

TEST_F(BigProject, MediaQueries) {
  const String Clip7 = u"{000186A7-0000-4000-8000-0000000186A7}";
  EXPECT_EQ(FindStartTimeOfFirstSlideWhereClipGUIDIsIsed(Ini, Clip7), double(Want("clip7_start")));
  EXPECT_EQ(FindClipIndexByGUID(Ini->FindSection(u"Tracks"), Clip7), 7);
  EXPECT_TRUE(FindVideoRecByGUID(Ini->FindSectionNum(u"Slide", int32_t(Want("clip7_first_slide"))), Clip7, false));
  EXPECT_EQ(IsNotMuteVideoInProject(Ini), Want("audible_video") == 1);
  std::vector<double> Starts, Ends;
  std::vector<int32_t> Strengths;
  TRef<TStringList> Stab = TRef<TStringList>::Adopt(FindVideoFilesToStabilize(Ini, Starts, Ends, Strengths));
  EXPECT_EQ(Stab->GetCount(), Want("stabilize"));
  // Stops before element 0 is read; the count check above lets the test go on after a failure.
  ASSERT_FALSE(Starts.empty());
  EXPECT_EQ(Ends[0] - Starts[0], 3000.0);
  EXPECT_EQ(FirstVideoFN(Ini), u"/media/vid2.mp4");
}

// Walks the slides once and adds up the answers, then compares the totals with the script's. A
// boolean answer adds 1 when true. Totals can hide two errors that cancel out, so the smallest
// object index is checked slide by slide.
TEST_F(BigProject, SlideObjectQueries) {
  int64_t NonStatic = 0, NonStaticIgnoringDelays = 0, MainVideos = 0, Listed = 0, Clip7Uses = 0;
  TIniSection* Clips = Ini->FindSection(u"Tracks");
  for (int32_t N = 1; N <= Want("slides"); ++N) {
    TIniSection* S = Ini->FindSectionNum(u"Slide", N);
    ASSERT_TRUE(S);
    NonStatic += !IsStaticSlide(S, false);
    NonStaticIgnoringDelays += !IsStaticSlide(S, true);
    EXPECT_EQ(GetMinObjIndex(S), 1);
    TVideoIniParams P;
    MainVideos += GetMainVideoParams(S, Clips, P);
    TObjectFilesScanner Scanner(Clips, nullptr, u"/shows/big.kiv");
    TRef<TStringList> Files = TRef<TStringList>::Adopt(Scanner.GetFilesList(S));
    Listed += Files->GetCount();
    // Clip index 7 belongs to the file clip8.mp4: the number in the file name is one higher than
    // the index.
    for (int32_t I = 0; I < Files->GetCount(); ++I) Clip7Uses += Files->GetString(I) == u"/clips/clip8.mp4";
  }
  EXPECT_EQ(NonStatic, Want("non_static"));
  EXPECT_EQ(NonStaticIgnoringDelays, Want("non_static_ignoring_delays"));
  EXPECT_EQ(MainVideos, Want("main_videos"));
  EXPECT_EQ(Listed, Want("files_listed"));
  EXPECT_EQ(Clip7Uses, Want("clip7_uses"));
}

TEST_F(BigProject, MusicGUIDsRestoredOnACopy) {
  TRef<TIniFile> Copy = MakeRef<TIniFile>();
  // RestoreAudioGuids writes into the project, so it gets a copy and the shared Ini keeps its
  // missing GUIDs.
  Copy->Assign(Ini);
  TObjectFilesScanner Scanner(nullptr, nullptr, u"/shows/big.kiv");
  TRef<TStringList> Music = TRef<TStringList>::Adopt(Scanner.GetFilesList(Copy->FindSection(u"Main")));
  EXPECT_EQ(Music->GetCount(), Want("music_files"));
  EXPECT_EQ(RestoreAudioGuids(Copy.Get()), Want("restored_guids"));
  // The second run finds nothing left to fill in, so restoring is repeatable.
  EXPECT_EQ(RestoreAudioGuids(Copy.Get()), 0);
  int32_t Checked = 0;
  WalkIniObjects(FindMusicObject(Copy->FindSection(u"Main")), false, [&](TIniObject* O) {
    EXPECT_TRUE(IsGUIDText(O->GetString(u"GUID", u""))) << U8(O->GetName());
    ++Checked;
    // Returning false lets the walk go on to the next object.
    return false;
  });
  // Without this count, a walk that visited no objects would pass unnoticed.
  EXPECT_EQ(Checked, 33);
}

}  // namespace
