#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "TempFolder.h"
#include "base/List.h"
#include "base/UTF8.h"
#include "files/MemoryStream.h"
#include "media/frames/VideoSource.h"

namespace {

// A hand-over text with every mention of file A made one of file B: what a
// process that had probed B would have handed on.
std::string WithFileRenamed(std::string Text, const String& A, const String& B) {
  const std::string NameA = WideStringToUTF8(A), NameB = WideStringToUTF8(B);
  for (size_t At = Text.find(NameA); At != std::string::npos; At = Text.find(NameA, At + 1))
    Text.replace(At, NameA.size(), NameB);
  return Text;
}

// A source at a given rate that records what it was asked to decode.
class TFakeSource : public TFrameSource {
public:
  TFakeSource(double FPS, int32_t Frames) {
    Params.FPS = FPS;
    Params.FrameCount = Frames;
  }
  std::vector<int32_t> Decoded;
  bool DecodeFrame(int32_t Index) override {
    Decoded.push_back(Index);
    return true;
  }
  bool GetFrameYUV(TYUVImage*) override { return false; }
  bool GetFrameRGB(TSysBitmap*) override { return false; }
};

TEST(VideoParams, DurationsFromFrameCountAndRate) {
  TVideoParams P;
  EXPECT_EQ(P.FPSNum, 1);
  EXPECT_EQ(P.FPSDen, 1);
  EXPECT_EQ(GetDuration(P), 0);
  P.FPS = 25;
  P.FrameCount = 250;
  EXPECT_EQ(GetDuration(P), 10000);
  EXPECT_DOUBLE_EQ(P.GetDurationInMs(), 10000);
  P.FPS = 30;
  P.FrameCount = 1;
  EXPECT_EQ(GetDuration(P), 33);
  // The product is formed in 64 bits: no overflow for long streams.
  P.FrameCount = 3000000;
  EXPECT_DOUBLE_EQ(P.GetDurationInMs(), 100000000);
}

// A source cut short is said with the end of its last picture (minutes,
// seconds, hundredths); a whole one says nothing.
TEST(VideoParams, ASourceThatEndsEarlySaysWhere) {
  TVideoParams P;
  P.FPS = 30;
  P.FrameCount = 61;
  EXPECT_EQ(SourceEndsEarlyTime(P), u"");
  P.EndsEarly = true;
  EXPECT_EQ(SourceEndsEarlyTime(P), u"00:02.03");
  P.FPS = 25;
  P.FrameCount = 25 * 61 * 60 + 12;
  EXPECT_EQ(SourceEndsEarlyTime(P), u"61:00.48");
}

TEST(FrameSource, FrameTimesIndexesAndLastFrame) {
  TRef<TFakeSource> S = MakeRef<TFakeSource>(25, 10);
  bool Last = false;
  EXPECT_EQ(S->GetFrameTime(0, Last), 0);
  EXPECT_FALSE(Last);
  EXPECT_DOUBLE_EQ(S->GetFrameTime(9, Last), 360);
  EXPECT_TRUE(Last);
  EXPECT_EQ(S->GetFrameIndex(79.9), 1);
  EXPECT_EQ(S->GetFrameIndex(80), 2);
  EXPECT_EQ(S->GetFrameIndex(-39), 0);  // truncation toward zero

  TFrameInfo I;
  EXPECT_TRUE(S->Seek(125, I));
  EXPECT_EQ(I.Index, 3);
  EXPECT_DOUBLE_EQ(I.StartTime, 120);
  EXPECT_DOUBLE_EQ(I.EndTime, 160);
  EXPECT_TRUE(S->Decode(I));
  EXPECT_EQ(I.Index, 4);
  EXPECT_EQ(S->CurrentIndex, 5);
  EXPECT_EQ(S->Decoded, (std::vector<int32_t>{3, 4}));
}

TEST(FrameSource, WithoutRateFramesSpanNothingAndAreLast) {
  TRef<TFakeSource> S = MakeRef<TFakeSource>(0, 0);
  TFrameInfo I;
  bool Last = false;
  EXPECT_EQ(S->GetFrameTime(5, Last), 0);
  EXPECT_FALSE(Last);  // not written without a rate
  EXPECT_TRUE(S->DecodeFrameEx(7, I));
  EXPECT_EQ(I.Index, 7);
  EXPECT_EQ(I.StartTime, 0);
  EXPECT_EQ(I.EndTime, 0);
  EXPECT_TRUE(I.IsLast);
  EXPECT_EQ(S->Decoded, (std::vector<int32_t>{7}));
}

TEST(FrameSource, LerpAndDefaults) {
  TRef<TFakeSource> S = MakeRef<TFakeSource>(25, 1);
  EXPECT_DOUBLE_EQ(S->GetFrameTimeLerp(100, 140, 120), 0.5);
  EXPECT_EQ(S->GetFrameTimeLerp(100, 140, 100), 0);
  EXPECT_EQ(S->GetFrameTimeLerp(100, 140, 150), 0);
  EXPECT_EQ(S->GetFramePixelFormat(), u"PF_BGRA8");
  EXPECT_FALSE(S->IsHWDecoder());
  // Tags are made on first use and freed with the source.
  TList* Tags = S->GetTags();
  EXPECT_EQ(Tags, S->GetTags());
  Tags->Add(new TFakeSource(1, 1));
}

// Installs fake hooks for one test and restores the previous ones.
class OpenHooks : public testing::Test {
protected:
  static inline int Opens = 0;
  static inline bool Refuse = false;
  static inline double OpenedFPS = 25;

  static TFrameSource* Open(TStream* Stream, bool OwnStream, const String&, const TVideoExtParams&) {
    ++Opens;
    if (OwnStream) TRefObject::Free(Stream);
    if (OpenedFPS < 0) return nullptr;
    return new TFakeSource(OpenedFPS, 50);
  }
  static bool Check(const String&) { return !Refuse; }

  void SetUp() override {
    FSavedOpen = OpenVideoFunc;
    FSavedCheck = CheckVideoFunc;
    OpenVideoFunc = Open;
    CheckVideoFunc = Check;
    Opens = 0;
    Refuse = false;
    OpenedFPS = 25;
  }
  void TearDown() override {
    OpenVideoFunc = FSavedOpen;
    CheckVideoFunc = FSavedCheck;
  }

  String MakeFile(const char* Name) {
    std::ofstream(FFolder.SysPath() + "/" + Name) << "frames";
    return FFolder / UTF8ToWideString(Name);
  }
  void SetTime(const String& File, int Seconds, int Nanos = 0) {
    const std::string P = WideStringToUTF8(File);
    using namespace std::chrono;
    const auto T = std::filesystem::file_time_type(seconds(1700000000 + Seconds) + nanoseconds(Nanos));
    std::filesystem::last_write_time(P, T);
  }

  // File's key as the cache forms it, read from the handed text of a probe
  // of it; empty when the text does not name it.
  static std::string HandedKey(const String& File) {
    (void)GetVideoFileParams(File);
    const std::string All = ProbeHandOverText(), Name = WideStringToUTF8(File);
    const size_t At = All.find(Name);
    if (At == std::string::npos) return {};
    const size_t Colon = All.rfind(';', At);
    const size_t Start = Colon == std::string::npos ? 0 : Colon + 1;
    const size_t LengthEnd = All.find(':', Start);
    return All.substr(LengthEnd + 1, std::stoul(All.substr(Start, LengthEnd - Start)));
  }

  TTempFolder FFolder;

private:
  TOpenVideoFunc FSavedOpen = nullptr;
  TCheckVideoFunc FSavedCheck = nullptr;
};

TEST_F(OpenHooks, NoHookOpensNothing) {
  OpenVideoFunc = nullptr;
  EXPECT_EQ(OpenVideo(nullptr, false, u"a.mp4"), nullptr);
}

TEST_F(OpenHooks, RefusedNameFreesAnOwnedStream) {
  Refuse = true;
  // The leak check of the test main sees a stream left behind.
  EXPECT_EQ(OpenVideo(new TMemoryStream(), true, u"a.mp4"), nullptr);
  EXPECT_EQ(Opens, 0);
  TRef<TMemoryStream> Kept = MakeRef<TMemoryStream>();
  EXPECT_EQ(OpenVideo(Kept.Get(), false, u"a.mp4"), nullptr);
  EXPECT_EQ(Kept->RefCount(), 1);
}

TEST_F(OpenHooks, MissingFileGivesDefaultsWithoutOpening) {
  const TVideoParams P = GetVideoFileParams(FFolder / u"none.mp4");
  EXPECT_EQ(Opens, 0);
  EXPECT_EQ(P.FPS, 0);
  EXPECT_EQ(P.FPSNum, 1);
  EXPECT_EQ(GetDuration(P), 0);
}

TEST_F(OpenHooks, ProbesOncePerModification) {
  const String File = MakeFile("clip.mp4");
  SetTime(File, 0);
  EXPECT_EQ(GetVideoFileParams(File).FPS, 25);
  EXPECT_EQ(GetVideoFileParams(File).FrameCount, 50);
  EXPECT_EQ(Opens, 1);
  // A change within the same second, at the same size, is seen.
  OpenedFPS = 30;
  SetTime(File, 0, 500000000);
  EXPECT_EQ(GetVideoFileParams(File).FPS, 30);
  EXPECT_EQ(Opens, 2);
  // Another file put in its place with the same time and size too.
  OpenedFPS = 40;
  const String Other = MakeFile("other.mp4");
  SetTime(Other, 0, 500000000);
  std::filesystem::rename(WideStringToUTF8(Other), WideStringToUTF8(File));
  EXPECT_EQ(GetVideoFileParams(File).FPS, 40);
  EXPECT_EQ(Opens, 3);
  EXPECT_EQ(GetVideoFileParams(File).FPS, 40);
  EXPECT_EQ(Opens, 3);
}

TEST_F(OpenHooks, OpenOfAFileFillsTheCacheFirstValueWins) {
  const String File = MakeFile("opened.mp4");
  SetTime(File, 5);
  TRef<TFrameSource> S = TRef<TFrameSource>::Adopt(OpenVideo(new TMemoryStream(), true, File));
  ASSERT_TRUE(S);
  OpenedFPS = 50;
  TRef<TFrameSource> S2 = TRef<TFrameSource>::Adopt(OpenVideo(new TMemoryStream(), true, File));
  EXPECT_EQ(GetVideoFileParams(File).FPS, 25);
  EXPECT_EQ(Opens, 2);
  // A stream whose name is no file leaves nothing behind.
  TRef<TFrameSource> S3 = TRef<TFrameSource>::Adopt(OpenVideo(new TMemoryStream(), true, u"memory"));
  EXPECT_TRUE(S3);
}

// A file rewritten within the same second under a new size is a new file.
TEST_F(OpenHooks, ANewSizeIsProbedAgain) {
  const String File = MakeFile("sized.mp4");
  SetTime(File, 20);
  EXPECT_EQ(GetVideoFileParams(File).FPS, 25);
  std::ofstream(WideStringToUTF8(File)) << "more frames";
  SetTime(File, 20);
  OpenedFPS = 30;
  EXPECT_EQ(GetVideoFileParams(File).FPS, 30);
  EXPECT_EQ(Opens, 2);
}

// What one process probed, handed on as text, is what the next one finds
// for the same file without opening it; a file changed since is probed.
TEST_F(OpenHooks, HandedOnProbesServeTheSameFileOnly) {
  // B is a second name of A's file (a hard link): what another process
  // probed under B is the same file.
  const String A = MakeFile("handA.mp4"), B = FFolder / u"handB.mp4";
  std::filesystem::create_hard_link(WideStringToUTF8(A), WideStringToUTF8(B));
  SetTime(A, 30);
  OpenedFPS = 29.97002997002997;
  (void)GetVideoFileParams(A);
  ASSERT_EQ(Opens, 1);
  const std::string Text = ProbeHandOverText();
  ASSERT_LE(Text.size(), ProbeHandOverLimit);
  EXPECT_GE(TakeProbeHandOver(Text), 1);
  // The same text names B: as another process would have probed it.
  const std::string ForB = WithFileRenamed(Text, A, B);
  EXPECT_GE(TakeProbeHandOver(ForB), 1);
  OpenedFPS = 50;
  const TVideoParams P = GetVideoFileParams(B);
  EXPECT_EQ(Opens, 1);
  EXPECT_EQ(P.FPS, 29.97002997002997);
  EXPECT_EQ(P.FrameCount, 50);
  EXPECT_EQ(P.FPSNum, 1);
  EXPECT_EQ(P.Coding, TVideoYUVCoding{});
  // B rewritten: its handed-on probe no longer applies.
  SetTime(B, 31);
  EXPECT_EQ(GetVideoFileParams(B).FPS, 50);
  EXPECT_EQ(Opens, 2);
  const std::vector<std::string> Env = ProbeHandOverEnvironment();
  ASSERT_FALSE(Env.empty());
  EXPECT_EQ(Env[0].rfind(std::string(ProbeHandOverName) + "=", 0), 0u);
}

// Text that is not a whole entry stops the reading and stores nothing of
// the bad entry; the entries before it stay.
TEST_F(OpenHooks, MalformedHandedProbesAreRefused) {
  const String File = MakeFile("refused.mp4");
  SetTime(File, 40);
  const std::string Key = HandedKey(File);
  ASSERT_FALSE(Key.empty());
  const std::string Good = " 64 48 0 0 0 25 25 1 0 0 1 0 1 0 0 50 0 0;";
  const std::string Head = std::to_string(Key.size()) + ":" + Key + "4:H264";
  const std::string Bad[] = {
      Head + " 64 48 0 0 0 25 25 1 0 0 1 0 1 0 0 50 0;",     // a number short
      Head + " 64 48 0 0 0 25 25 1 0 0 1 0 1 0 0 50 0 0",    // no end
      Head + " 64 48 3 0 0 25 25 1 0 0 1 0 1 0 0 50 0 0;",   // no such aspect
      Head + " 64 48 0 0 0 nan 25 1 0 0 1 0 1 0 0 50 0 0;",  // no number
      Head + " 64 48 0 0 0 25 25 1 0 0 1 0 1 0 0 50 360 0;", // rotation past a turn
      Head + " -64 48 0 0 0 25 25 1 0 0 1 0 1 0 0 50 0 0;",  // negative size
      Head + " 64.5 48 0 0 0 25 25 1 0 0 1 0 1 0 0 50 0 0;", // half a pixel
      std::to_string(Key.size() + 100) + ":" + Key + "4:H264" + Good,  // the count runs past the end
      "x:" + Key + "4:H264" + Good,
      "0:4:H264" + Good,  // no key
  };
  for (const std::string& T : Bad) EXPECT_EQ(TakeProbeHandOver(T), -1) << T;
  EXPECT_EQ(TakeProbeHandOver(std::string()), 0);
  // None of them replaced the probe of the file.
  EXPECT_EQ(GetVideoFileParams(File).Size.cx, 0);
  EXPECT_EQ(Opens, 1);
}

// What measuring a file's sound gave, counted.
int Measures = 0;
double MeasuredMs = 0;
double Measure(const String&) {
  ++Measures;
  return MeasuredMs;
}

// The length of a file's sound is measured once per file as its probe is;
// handed on as text it serves another process for the same file without a
// measure, and a file changed since is measured again.
TEST_F(OpenHooks, SoundLengthsAreMeasuredOnceAndHandedOnForTheSameFile) {
  const String A = MakeFile("soundA.mp4"), B = FFolder / u"soundB.mp4";
  std::filesystem::create_hard_link(WideStringToUTF8(A), WideStringToUTF8(B));
  SetTime(A, 50);
  Measures = 0;
  MeasuredMs = 4000.0 / 3;
  EXPECT_EQ(GetFileSoundLength(A, &Measure), 4000.0 / 3);
  EXPECT_EQ(GetFileSoundLength(A, &Measure), 4000.0 / 3);
  EXPECT_EQ(Measures, 1);
  const std::string Text = SoundHandOverText();
  ASSERT_LE(Text.size(), ProbeHandOverLimit);
  // The same text names B, as another process would have measured it.
  const std::string ForB = WithFileRenamed(Text, A, B);
  EXPECT_GE(TakeSoundHandOver(ForB), 1);
  MeasuredMs = 2000;
  EXPECT_EQ(GetFileSoundLength(B, &Measure), 4000.0 / 3);
  EXPECT_EQ(Measures, 1);
  // B rewritten: what was handed on for it no longer applies.
  SetTime(B, 51);
  EXPECT_EQ(GetFileSoundLength(B, &Measure), 2000);
  EXPECT_EQ(Measures, 2);
  // A failed measure is not kept; a missing file is measured each time.
  const String C = MakeFile("soundC.mp4");
  MeasuredMs = -1;
  EXPECT_EQ(GetFileSoundLength(C, &Measure), -1);
  EXPECT_EQ(GetFileSoundLength(C, &Measure), -1);
  EXPECT_EQ(GetFileSoundLength(FFolder / u"none.mp4", &Measure), -1);
  EXPECT_EQ(Measures, 5);
  bool Handed = false;
  for (const std::string& E : ProbeHandOverEnvironment())
    Handed = Handed || E.rfind(std::string(SoundHandOverName) + "=", 0) == 0;
  EXPECT_TRUE(Handed);
}

// A handed-on length that is not a whole entry is not taken: the file's
// sound is measured.
TEST_F(OpenHooks, MalformedHandedSoundLengthsAreRefused) {
  const String File = MakeFile("soundbad.mp4");
  SetTime(File, 60);
  const std::string Key = HandedKey(File);
  ASSERT_FALSE(Key.empty());
  const std::string Head = std::to_string(Key.size()) + ":" + Key;
  const std::string Bad[] = {
      Head + " 1500",       // no end
      Head + " -1500;",     // negative
      Head + " nan;",       // no number
      Head + " ;",          // no number at all
      Head + "1500;",       // no space
      std::to_string(Key.size() + 100) + ":" + Key + " 1500;",  // the count runs past the end
      "0: 1500;",           // no key
  };
  for (const std::string& T : Bad) EXPECT_EQ(TakeSoundHandOver(T), -1) << T;
  EXPECT_EQ(TakeSoundHandOver(std::string()), 0);
  Measures = 0;
  MeasuredMs = 2500;
  EXPECT_EQ(GetFileSoundLength(File, &Measure), 2500);
  EXPECT_EQ(Measures, 1);
  // A whole entry after them reads.
  EXPECT_EQ(TakeSoundHandOver(Head + " 1500;" + Head + " 1600;"), 2);
  EXPECT_EQ(GetFileSoundLength(File, &Measure), 2500);
}

TEST_F(OpenHooks, FailedOpenGivesDefaults) {
  const String File = MakeFile("broken.mp4");
  SetTime(File, 9);
  OpenedFPS = -1;
  EXPECT_EQ(GetVideoFileParams(File).FPS, 0);
  EXPECT_EQ(Opens, 1);
}

}  // namespace
