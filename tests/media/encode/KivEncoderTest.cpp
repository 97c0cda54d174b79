#include "media/encode/KivEncoder.h"

#include <gtest/gtest.h>

#include "CommandOutput.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SyntheticProducer.h"
#include "TempFolder.h"
#include "base/ByteString.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include <filesystem>
#include "media/ffmpeg/FFMpegEncoder.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegStartup.h"

namespace {

std::string Probe(const String& Path, const std::string& Stream, const std::string& Entries) {
  return CommandOutput("ffprobe -v error -count_frames -select_streams " + Stream + " -show_entries " + Entries +
                    " -of default=noprint_wrappers=1 '" + StringToSysPath(Path) + "'");
}

bool Has(const std::string& Info, const std::string& What) { return Info.find(What) != std::string::npos; }

TKivEncodeParams Params(const String& Project, const String& Output, int32_t W, int32_t H) {
  TKivEncodeParams P;
  P.ProjectFile = Project;
  P.OutputFile = Output;
  P.VideoCodec = u"libx264";
  P.AudioCodec = u"aac";
  P.VideoCmdLine = u"-preset ultrafast";
  P.QualityPrefix = u"-crf";
  P.QualityMode = true;
  P.VideoBitRate = 230;
  P.FrameSize = TSize{W, H};
  return P;
}

uint32_t FakeNow = 0;
uint32_t FakeClock() { return FakeNow; }

class KivEncoderTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(FFmpegInit(0)); InstallFFmpegMedia(); }

  // An encoder over a synthetic producer (which it takes over).
  TRef<TKivEncoder> MakeEncoder(TSyntheticProducer*& Producer) {
    auto E = MakeRef<TKivEncoder>();
    Producer = new TSyntheticProducer;
    E->SetProducer(Producer);
    return E;
  }
  TTempFolder T;
};

struct TContainerCase {
  const char* Ext;
  const char* VideoCodec;
  const char* AudioCodec;
  bool Music;
  const char* ProbeVideo;
  const char* ProbeAudio;  // nil: no audio stream
};

TEST_F(KivEncoderTest, EncodesEveryFrameOfTheShowIntoEachContainer) {
  const TContainerCase Cases[] = {
      {"mp4", "libx264", "aac", true, "h264", "aac"},
      {"mkv", "libx264", "aac", false, "h264", nullptr},
      {"avi", "mpeg4", "libmp3lame", true, "mpeg4", "mp3"},
  };
  for (const TContainerCase& C : Cases) {
    SCOPED_TRACE(C.Ext);
    const String Out = T / (u"out." + SysPathToString(C.Ext));
    TSyntheticProducer* Producer;
    TRef<TKivEncoder> E = MakeEncoder(Producer);
    TKivEncodeParams P = Params(WriteSyntheticProject(T, 2000, C.Music), Out, 128, 72);
    P.VideoCodec = SysPathToString(C.VideoCodec);
    P.AudioCodec = SysPathToString(C.AudioCodec);
    if (std::string(C.VideoCodec) == "mpeg4") P.QualityMode = false, P.VideoBitRate = 800, P.VideoCmdLine.clear();
    ASSERT_TRUE(E->Encode(P));
    E->WaitCloseActivity();
    EXPECT_TRUE(E->GetFileClosed());
    EXPECT_TRUE(E->GetFinished());
    EXPECT_FALSE(E->GetFailed());
    EXPECT_DOUBLE_EQ(E->GetTotalProgress(), 100);
    EXPECT_EQ(E->GetDuration(), 2000);
    // 2 s at 25 fps: the producer stores frames 0..50, the encoder takes
    // 0..49, the show's 50 pictures, and no more; the sound is as long.
    EXPECT_EQ(Producer->Params.FrameSize.cx, 128);
    const std::string V = Probe(Out, "v:0", "stream=codec_name,width,height,nb_read_frames,color_space,color_primaries");
    EXPECT_TRUE(Has(V, std::string("codec_name=") + C.ProbeVideo)) << V;
    EXPECT_TRUE(Has(V, "width=128") && Has(V, "height=72")) << V;
    EXPECT_TRUE(Has(V, "nb_read_frames=50")) << V;
    if (std::string(C.Ext) == "mp4") {
      EXPECT_TRUE(Has(V, "color_space=bt709")) << V;
    }
    const std::string A = Probe(Out, "a:0", "stream=codec_name,sample_rate,channels");
    if (C.ProbeAudio) {
      EXPECT_TRUE(Has(A, std::string("codec_name=") + C.ProbeAudio)) << A;
      EXPECT_TRUE(Has(A, "sample_rate=44100") && Has(A, "channels=2")) << A;
      if (std::string(C.Ext) == "mp4") {
        const std::string D = Probe(Out, "a:0", "stream=start_time,duration");
        EXPECT_TRUE(Has(D, "start_time=0.000000") && Has(D, "duration=2.000000")) << D;
      }
    } else {
      EXPECT_TRUE(A.empty()) << A;
    }
  }
}

// A show that claims sound (an audio object that is not muted) but whose
// soundtrack has no track (the object has no duration): encoded without an
// audio stream, as it plays.
TEST_F(KivEncoderTest, AShowWhoseSoundsGiveNoTrackEncodesWithoutSound) {
  WriteSyntheticProject(T, 1000, true);  // writes m.wav
  const std::string Text = "[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\nobject Container:Root\n"
                           "  object A:Audio\n    FileName=" + StringToSysPath(T / u"m.wav") + "\n  end\nend\n";
  const String Project = T / u"silent.kiv", Out = T / u"silent.mp4";
  ASSERT_TRUE(WriteBytesToFile(Project, TByteArray(Text.begin(), Text.end())));
  TSyntheticProducer* Producer;
  TRef<TKivEncoder> E = MakeEncoder(Producer);
  ASSERT_TRUE(E->Encode(Params(Project, Out, 128, 72))) << StringToSysPath(E->GetError());
  E->WaitCloseActivity();
  EXPECT_TRUE(E->GetFinished());
  EXPECT_FALSE(E->GetFailed());
  EXPECT_TRUE(Has(Probe(Out, "v:0", "stream=nb_read_frames"), "nb_read_frames=25"));
  EXPECT_EQ(Probe(Out, "a:0", "stream=codec_name"), "");
}

TEST_F(KivEncoderTest, PortraitOutputIsRotatedLandscapeWithATag) {
  const String Out = T / u"portrait.mp4";
  TSyntheticProducer* Producer;
  TRef<TKivEncoder> E = MakeEncoder(Producer);
  ASSERT_TRUE(E->Encode(Params(WriteSyntheticProject(T, 400, false), Out, 72, 128)));
  E->WaitCloseActivity();
  EXPECT_TRUE(E->GetFinished());
  const std::string V = Probe(Out, "v:0", "stream=width,height,nb_read_frames:stream_side_data=rotation");
  EXPECT_TRUE(Has(V, "width=128") && Has(V, "height=72")) << V;
  EXPECT_TRUE(Has(V, "nb_read_frames=10")) << V;
  EXPECT_TRUE(Has(V, "rotation=90") || Has(V, "rotation=-90")) << V;
  // The preview stays portrait and is RGB: Y 16 + 9 * 7 is a dark grey.
  TRef<TImage> Preview = TRef<TImage>::Adopt(E->GetPreview());
  ASSERT_TRUE(Preview);
  EXPECT_EQ(Preview->Width(), 72);
  EXPECT_EQ(Preview->Height(), 128);
  EXPECT_EQ(E->GetPreview(), nullptr);
}

TEST_F(KivEncoderTest, RefusedStartsRunNothing) {
  // No frame rate, no project, no output folder: Encode is false each time.
  {
    TSyntheticProducer* Producer;
    TRef<TKivEncoder> E = MakeEncoder(Producer);
    TKivEncodeParams P = Params(WriteSyntheticProject(T, 400, false), T / u"a.mp4", 64, 64);
    P.FrameRateNum = 0;
    EXPECT_FALSE(E->Encode(P));
  }
  {
    TSyntheticProducer* Producer;
    TRef<TKivEncoder> E = MakeEncoder(Producer);
    Producer->RefuseOpen = true;
    EXPECT_FALSE(E->Encode(Params(WriteSyntheticProject(T, 400, false), T / u"b.mp4", 64, 64)));
    EXPECT_FALSE(FileExists(T / u"b.mp4"));
  }
  {
    TSyntheticProducer* Producer;
    TRef<TKivEncoder> E = MakeEncoder(Producer);
    EXPECT_FALSE(E->Encode(Params(WriteSyntheticProject(T, 400, false), T / u"no/such/c.mp4", 64, 64)));
  }
  {
    // No producer can be made at all.
    auto E = MakeRef<TKivEncoder>();
    auto Old = AllocFrameProducer;
    AllocFrameProducer = nullptr;
    EXPECT_FALSE(E->Encode(Params(WriteSyntheticProject(T, 400, false), T / u"d.mp4", 64, 64)));
    AllocFrameProducer = Old;
  }
}

TEST_F(KivEncoderTest, AFrameThatIsNotProducedEndsTheEncodeAsFailed) {
  const String Out = T / u"fail.mp4";
  TSyntheticProducer* Producer;
  TRef<TKivEncoder> E = MakeEncoder(Producer);
  Producer->FailAt = 5;
  ASSERT_TRUE(E->Encode(Params(WriteSyntheticProject(T, 2000, true), Out, 64, 64)));
  E->WaitCloseActivity();
  EXPECT_TRUE(E->GetFileClosed());
  EXPECT_FALSE(E->GetFinished());
  EXPECT_TRUE(E->GetFailed());
  EXPECT_LT(E->GetTotalProgress(), 100);
  // (The failure aborts the pool: the frame reported is the first not had.)
  EXPECT_TRUE(Has(WideStringToUTF8(E->GetError()), " was not produced")) << WideStringToUTF8(E->GetError());
  // Nothing unplayable is left: neither the output nor its partial file.
  EXPECT_FALSE(FileExists(Out));
  EXPECT_FALSE(FileExists(PartialOutputName(Out)));
}

// Runs an encode in a child process whose files may grow to Limit bytes
// and writes what the encoder reported into Report.
void EncodeUnderFileSizeLimit(const TKivEncodeParams& P, rlim_t Limit, const String& Report) {
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit L;
    getrlimit(RLIMIT_FSIZE, &L);
    L.rlim_cur = Limit;
    if (setrlimit(RLIMIT_FSIZE, &L) != 0) _exit(2);
    auto E = MakeRef<TKivEncoder>();
    E->SetProducer(new TSyntheticProducer);
    if (!E->Encode(P)) _exit(3);
    E->WaitCloseActivity();
    const std::string Text = std::string("finished=") + (E->GetFinished() ? "1" : "0") +
                             " failed=" + (E->GetFailed() ? "1" : "0") + " error=" +
                             WideStringToUTF8(E->GetError());
    E.Reset();
    L.rlim_cur = RLIM_INFINITY;
    (void)setrlimit(RLIMIT_FSIZE, &L);
    if (!WriteBytesToFile(Report, TByteArray(Text.begin(), Text.end()))) _exit(4);
    _exit(0);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status)) << Status;
  ASSERT_EQ(WEXITSTATUS(Status), 0);
}

std::string EncoderReportText(const String& Report) {
  TByteArray Bytes;
  if (!ReadBytesFromFile(Report, Bytes)) return "no report";
  return std::string(Bytes.begin(), Bytes.end());
}

TEST_F(KivEncoderTest, AWriteErrorFailsTheEncodeWithItsReasonAndLeavesNoFile) {
  // 4 s of lossless pictures need far more than the 60000 bytes the child's
  // files may hold.
  const String Out = T / u"full.mkv";
  TKivEncodeParams P = Params(WriteSyntheticProject(T, 4000, false), Out, 320, 240);
  P.VideoCodec = u"ffvhuff";
  P.QualityMode = false;
  P.VideoCmdLine.clear();
  const String Report = T / u"report.txt";
  EncodeUnderFileSizeLimit(P, 60000, Report);
  std::string Text = EncoderReportText(Report);
  EXPECT_TRUE(Has(Text, "finished=0 failed=1 error=the output could not be written: ")) << Text;
  EXPECT_TRUE(Has(Text, "File too large")) << Text;
  EXPECT_FALSE(FileExists(Out));
  EXPECT_FALSE(FileExists(PartialOutputName(Out)));
  // The same encode with room enough renames its partial file over the output.
  EncodeUnderFileSizeLimit(P, RLIM_INFINITY, Report);
  Text = EncoderReportText(Report);
  EXPECT_EQ(Text, "finished=1 failed=0 error=");
  EXPECT_TRUE(Has(Probe(Out, "v:0", "stream=codec_name"), "codec_name=ffvhuff"));
  EXPECT_FALSE(FileExists(PartialOutputName(Out)));
}

TEST_F(KivEncoderTest, PausesLeaveTheElapsedTimeAndAStopIsNotFinished) {
  const String Out = T / u"stop.mp4";
  // An old file at the output path stays as it was until an encode completes.
  ASSERT_TRUE(WriteBytesToFile(Out, TByteArray(4 << 20, 0x55)));
  TSyntheticProducer* Producer;
  TRef<TKivEncoder> E = MakeEncoder(Producer);
  Producer->StallAfter = 2;
  FakeNow = 1000;
  E->Clock = FakeClock;
  ASSERT_TRUE(E->Encode(Params(WriteSyntheticProject(T, 60000, false), Out, 64, 64)));
  FakeNow = 3000;
  EXPECT_EQ(E->GetElapsedTime(), 2000);
  E->SetPaused(true);
  EXPECT_TRUE(E->GetPaused());
  FakeNow = 8000;
  EXPECT_EQ(E->GetElapsedTime(), 2000);
  E->SetPaused(false);
  FakeNow = 9500;
  EXPECT_EQ(E->GetElapsedTime(), 3500);
  E->Stop();
  FakeNow = 20000;
  EXPECT_EQ(E->GetElapsedTime(), 3500);
  E->WaitCloseActivity();
  EXPECT_TRUE(E->GetFileClosed());
  EXPECT_FALSE(E->GetFinished());
  // A stopped encode removes its partial file; the old file keeps its bytes.
  EXPECT_FALSE(FileExists(PartialOutputName(Out)));
  EXPECT_EQ(std::filesystem::file_size(StringToSysPath(Out)), 4u << 20);
}

// Whole frames of a show whose duration is rounded to milliseconds: the
// rounding never adds or loses a picture.
TEST(KivEncoderParts, ShowFrameCounts) {
  struct {
    int32_t Ms;
    double Rate;
    int32_t Frames;
  } const Cases[] = {{2000, 30, 60},          {2002, 30000.0 / 1001, 60}, {3971, 30000.0 / 1001, 119},
                     {4004, 30000.0 / 1001, 120}, {1250, 24, 30},          {1292, 24, 31},
                     {1017, 60, 61},           {1010, 30, 30},
                     {0, 25, 0},               {1000, 0, 0}};
  for (const auto& C : Cases) EXPECT_EQ(ShowFrameCount(C.Ms, C.Rate), C.Frames) << C.Ms << " ms at " << C.Rate;
}

// The show's length is the sync position after its last slide: a stored
// count beyond the slides the project holds is cut to them; a preview cuts
// it further.
struct TShowDurationOf : TFrameProducer {
  using TFrameProducer::ShowDuration;
};

TEST(KivEncoderParts, ShowDurationEndsWithTheLastSlide) {
  const std::string Times = "[Times]\nopt_synchpos1=2000\nopt_synchpos2=4000\nopt_synchpos3=9000\n";
  struct {
    std::string Text;
    int32_t Preview, Ms;
  } const Cases[] = {
      {Times + "opt_slidescount=3\n[Slide1]\n[Slide2]\n[Slide3]\n", 0, 9000},
      {Times + "opt_slidescount=3\n[Slide1]\n[Slide2]\n", 0, 4000},
      {Times + "opt_slidescount=7\n[Slide1]\n[Slide2]\n", 0, 4000},
      {Times + "opt_slidescount=2\n[Slide1]\n[Slide2]\n[Slide3]\n", 0, 4000},
      {Times + "opt_slidescount=3\n[Slide1]\n[Slide2]\n[Slide3]\n", 5, 5000},
      {Times + "opt_slidescount=3\n", 0, 0},
      {Times + "opt_slidescount=-1\n[Slide1]\n", 0, 0},
  };
  for (const auto& C : Cases) {
    TRef<TIniFile> Ini = MakeRef<TIniFile>();
    Ini->LoadFromText(Data2ByteString(C.Text));
    EXPECT_EQ(TShowDurationOf::ShowDuration(Ini.Get(), C.Preview), C.Ms) << C.Text;
  }
}

TEST(KivEncoderParts, VideoOptionStrings) {
  struct TCase {
    bool Lossless, Quality;
    int32_t Rate;
    const char16_t* Prefix;
    const char16_t* Want;
  } Cases[] = {
      {false, true, 230, u"-crf", u" -crf 23 -preset medium"},
      {false, true, 235, u"-q:v %quality% -x", u" -q:v 23.5 -x -preset medium"},
      {false, true, 230, u"-a %quality% -b %quality%", u" -a 23 -b 23 -preset medium"},
      {true, true, 230, u"-crf", u"-crf 0 -preset medium"},
      {false, false, 230, u"-crf", u"-preset medium"},
  };
  for (const TCase& C : Cases) {
    TKivEncodeParams P;
    P.Lossless = C.Lossless;
    P.QualityMode = C.Quality;
    P.VideoBitRate = C.Rate;
    P.QualityPrefix = C.Prefix;
    P.VideoCmdLine = u"-preset medium";
    EXPECT_EQ(KivVideoOptionString(P), C.Want);
  }
}

// A converted clip keeps the BT.601 matrix when its pictures are coded so
// (tagged bt470bg, smpte170m or fcc, or untagged below 720 lines, as its
// readers take it) and the output can say so; any other clip, and an
// output without colour tags, is coded BT.709 (FFmpeg's matrix numbers).
TEST(KivEncoderParts, ABT601ClipKeepsItsMatrixWhereTheOutputCanSayIt) {
  const struct {
    const char16_t* Codec;
    int32_t Space, Height;
    TVideoMatrix Want;
  } Cases[] = {
      {u"libx264", 6, 480, vm_BT601},   {u"libx264", 5, 576, vm_BT601},  {u"libsvtav1", 4, 480, vm_BT601},
      {u"libx264", 2, 481, vm_BT601},   {u"libx264", 6, 1080, vm_BT601}, {u"libx264", 2, 720, vm_BT709},
      {u"libx264", 1, 480, vm_BT709},   {u"libx264", 9, 480, vm_BT709},  {u"libx264", 0, 480, vm_BT709},
      {u"mpeg4", 6, 480, vm_BT709},     {u"libx264", 2, 0, vm_BT709},
  };
  for (const auto& C : Cases) {
    TFFSourceTags Tags;
    Tags.ColorSpace = C.Space;
    Tags.Height = C.Height;
    EXPECT_EQ(KeptSourceMatrix(C.Codec, Tags), C.Want) << StringToSysPath(C.Codec) << " " << C.Space << " " << C.Height;
  }
}

// Outputs that cannot carry colour tags are read as BT.601 below 720 lines:
// their pictures are re-coded from the output programs' BT.709.
TEST(KivEncoderParts, UntaggedOutputsAreRecodedForTheirReaders) {
  EXPECT_TRUE(OutputReadAsBT601(u"mpeg4", 576));
  EXPECT_FALSE(OutputReadAsBT601(u"mpeg4", 720));
  EXPECT_FALSE(OutputReadAsBT601(u"libx264", 480));
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(3, 1, PF_BGR8));
  // Cr, Cb, Y of BT.709 red, grey and black.
  B->Pixels24(0)[0] = TFColor{240, 102, 63};
  B->Pixels24(0)[1] = TFColor{128, 128, 126};
  B->Pixels24(0)[2] = TFColor{128, 128, 16};
  ConvertYCbCrMatrix(B.Get(), bt_709, bt_601);
  // BT.601 red is Y 81, Cb 90, Cr 240; neutral colours keep their bytes.
  EXPECT_NEAR(B->Pixels24(0)[0].R, 81, 1);
  EXPECT_NEAR(B->Pixels24(0)[0].G, 90, 1);
  EXPECT_NEAR(B->Pixels24(0)[0].B, 240, 1);
  EXPECT_EQ(B->Pixels24(0)[1], (TFColor{128, 128, 126}));
  EXPECT_EQ(B->Pixels24(0)[2], (TFColor{128, 128, 16}));
}

TEST(KivEncoderParts, PlaneCopySitesChromaOnEachBlocksLeftColumn) {
  EXPECT_EQ(ChromaOfBlock(0, 0), 0);
  EXPECT_EQ(ChromaOfBlock(255, 255), 255);
  EXPECT_EQ(ChromaOfBlock(100, 101), 101) << "halves round up";
  EXPECT_EQ(ChromaOfBlock(10, 41), 26);
  // Chroma that changes along both axes, so that the left column's two-row
  // average differs from the block's average (Cb 105, Cr 203 for the first
  // block), the top-left pick and the right column's average.
  const auto CbOfPixel = [](int32_t X, int32_t Y) { return 100 + 3 * X + 7 * Y; };
  const auto CrOfPixel = [](int32_t X, int32_t Y) { return 200 + X + 4 * Y; };
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(4, 2, PF_BGR8));
  for (int32_t X = 0; X < 4; ++X)
    for (int32_t Y = 0; Y < 2; ++Y)
      B->Pixels24(Y)[X] = TFColor{uint8_t(CrOfPixel(X, Y)), uint8_t(CbOfPixel(X, Y)), uint8_t(10 * Y + X)};
  // The reference: the sample halfway down the even column, rounded half up.
  std::vector<uint8_t> WantCb, WantCr;
  for (int32_t X = 0; X < 4; X += 2) {
    WantCb.push_back(uint8_t(std::lround((CbOfPixel(X, 0) + CbOfPixel(X, 1)) / 2.0)));
    WantCr.push_back(uint8_t(std::lround((CrOfPixel(X, 0) + CrOfPixel(X, 1)) / 2.0)));
  }
  ASSERT_EQ(WantCb, (std::vector<uint8_t>{104, 110}));
  ASSERT_EQ(WantCr, (std::vector<uint8_t>{202, 204}));
  // The slot's planes (4 x 2 luma, 2 x 1 chroma), then the encoder's picture.
  std::vector<uint8_t> Slot(4 * 2 + 2 * 2, 0);
  TPlanarPicture P;
  P.Width = 4, P.Height = 2;
  P.Plane[0] = Slot.data(), P.Plane[1] = Slot.data() + 8, P.Plane[2] = Slot.data() + 10;
  P.Stride[0] = 4, P.Stride[1] = P.Stride[2] = 2;
  PackedYCbCrToPlanes(B.Get(), Rect(0, 0, 4, 2), P);
  for (int32_t Format : {ffPixYUV420P, ffPixNV12}) {
    // Rows of 8 bytes, room for the turned picture's 4 rows.
    std::vector<uint8_t> Y(8 * 4, 0), U(8 * 2, 0), V(8 * 2, 0);
    TFFPicture F;
    F.Data[0] = Y.data(), F.Data[1] = U.data(), F.Data[2] = V.data();
    F.Linesize[0] = 8, F.Linesize[1] = 8, F.Linesize[2] = 8;
    F.Width = 4, F.Height = 2, F.PixelFormat = Format;
    CopyPlanesToPicture(P, F, false);
    EXPECT_EQ((std::vector<uint8_t>(Y.begin(), Y.begin() + 4)), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ((std::vector<uint8_t>(Y.begin() + 8, Y.begin() + 12)), (std::vector<uint8_t>{10, 11, 12, 13}));
    if (Format == ffPixNV12) {
      EXPECT_EQ((std::vector<uint8_t>(U.begin(), U.begin() + 4)),
                (std::vector<uint8_t>{WantCb[0], WantCr[0], WantCb[1], WantCr[1]}));
    } else {
      EXPECT_EQ((std::vector<uint8_t>(U.begin(), U.begin() + 2)), WantCb);
      EXPECT_EQ((std::vector<uint8_t>(V.begin(), V.begin() + 2)), WantCr);
    }
    // A quarter turn counter-clockwise: the 2 x 4 picture's row Y is the
    // slot's column 3 - Y read downwards; the chroma turns with its blocks.
    std::fill(Y.begin(), Y.end(), 0);
    F.Width = 2, F.Height = 4;
    CopyPlanesToPicture(P, F, true);
    EXPECT_EQ((std::vector<uint8_t>{Y[0], Y[1], Y[8], Y[9], Y[16], Y[17]}),
              (std::vector<uint8_t>{3, 13, 2, 12, 1, 11}));
    if (Format == ffPixNV12) {
      EXPECT_EQ((std::vector<uint8_t>{U[0], U[1], U[8], U[9]}),
                (std::vector<uint8_t>{WantCb[1], WantCr[1], WantCb[0], WantCr[0]}));
    } else {
      EXPECT_EQ((std::vector<uint8_t>{U[0], U[8], V[0], V[8]}),
                (std::vector<uint8_t>{WantCb[1], WantCb[0], WantCr[1], WantCr[0]}));
    }
  }
  // Limited-range black and white come back as RGB black and white.
  Slot[0] = 16, Slot[1] = 235, Slot[8] = 128, Slot[10] = 128;
  TRef<TSysBitmap> RGB = TRef<TSysBitmap>::Adopt(PlanesToRGBBitmap(P, bt_709));
  EXPECT_EQ(RGB->Pixels24(0)[0].R, 0);
  EXPECT_EQ(RGB->Pixels24(0)[1].G, 255);
  // BT.709 red (Y 63, Cb 102, Cr 240) is full red; BT.601 weights would give
  // R 233.
  Slot[2] = 63, Slot[9] = 102, Slot[11] = 240;
  RGB = TRef<TSysBitmap>::Adopt(PlanesToRGBBitmap(P, bt_709));
  EXPECT_GE(RGB->Pixels24(0)[2].R, 253);
  EXPECT_LE(RGB->Pixels24(0)[2].G, 2);
  RGB = TRef<TSysBitmap>::Adopt(PlanesToRGBBitmap(P, bt_601));
  EXPECT_NEAR(RGB->Pixels24(0)[2].R, 233, 2);
}

}  // namespace
