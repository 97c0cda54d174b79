#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameSourceSuite.h"
#include "../ffmpeg/TestClips.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "media/ffmpeg/FrameConversion.h"
#include "media/sources/ReverseSource.h"
#include "media/sources/SimpleYUV.h"
#include "media/sources/VideoFrameExtractor.h"
#include "media/sources/VideoSource2.h"

namespace {

String VideoSourcePath(const std::string& S) { return SysPathToString(S); }

class FFmpegFrameSource : public FrameSourceSuite {
protected:
  static void SetUpTestSuite() {
    SetUpFrameSources();
    // 50 frames at 25 fps; a key frame every 12 frames, with B-frames.
    H264 = Clips->Make("clip.mp4", TestSource("64x48", "25", "2") + " -c:v libx264 -pix_fmt yuv420p -g 12 -bf 2");
  }
  static void TearDownTestSuite() { TearDownFrameSources(); }

  static TRef<TVideoSource2> Open(const std::string& Path, const TVideoExtParams& Ext = DefVideoExtParams) {
    TFrameSource* S = OpenVideoEx(FileStreamReadFile(VideoSourcePath(Path)), true, VideoSourcePath(Path), Ext);
    return TRef<TVideoSource2>::Adopt(dynamic_cast<TVideoSource2*>(S));
  }
  // The current frame of a source as B, G, R bytes.
  static std::vector<uint8_t> Pixels(TVideoSource2* S) {
    TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(S->Params.Size, PF_BGR8));
    EXPECT_TRUE(S->GetFrameRGB(B.Get()));
    std::vector<uint8_t> R;
    for (int32_t Y = 0; Y < B->Height; ++Y)
      R.insert(R.end(), B->Pixels8(Y), B->Pixels8(Y) + B->Width * 3);
    return R;
  }

  static inline std::string H264;
};

TEST_F(FFmpegFrameSource, OpensAndReportsTheStream) {
  auto S = Open(H264);
  ASSERT_TRUE(S);
  EXPECT_EQ(S->Params.Size.cx, 64);
  EXPECT_EQ(S->Params.Size.cy, 48);
  EXPECT_DOUBLE_EQ(S->Params.FPS, 25);
  EXPECT_EQ(S->Params.FrameCount, 50);
  EXPECT_EQ(S->Params.Codec, u"H264");
  EXPECT_FALSE(S->Params.Is10Bit);
  EXPECT_TRUE(S->FirstFrameDecoded);
  EXPECT_EQ(S->CurFrame, 0);
  EXPECT_EQ(S->GetFramePixelFormat(), u"YUV420P");
  EXPECT_FALSE(S->IsHWDecoder());
}

TEST_F(FFmpegFrameSource, RandomAccessGivesTheFramesOfSequentialDecoding) {
  auto Seq = Open(H264);
  ASSERT_TRUE(Seq);
  std::vector<std::vector<uint8_t>> Frames;
  for (int32_t I = 0; I < 50; ++I) {
    ASSERT_TRUE(Seq->DecodeFrame(I)) << I;  // within 0.1 s ahead: decodes forward
    EXPECT_EQ(Seq->CurFrame, I);
    Frames.push_back(Pixels(Seq.Get()));
  }
  // Stepping past the end serves the last frame and remembers it.
  ASSERT_TRUE(Seq->DecodeFrame(50));
  EXPECT_EQ(Seq->LastFrame, 49);
  EXPECT_EQ(Pixels(Seq.Get()), Frames[49]);
  auto R = Open(H264);
  ASSERT_TRUE(R);
  for (int32_t I : {30, 29, 5, 41, 43, 13, 0, 49}) {  // jumps and one frame back: seeks
    ASSERT_TRUE(R->DecodeFrame(I)) << I;
    EXPECT_EQ(R->CurFrame, I);
    EXPECT_EQ(Pixels(R.Get()), Frames[size_t(I)]) << "frame " << I;
  }
  ASSERT_TRUE(R->DecodeFrame(-5));
  EXPECT_EQ(Pixels(R.Get()), Frames[0]);
  // Past the end: the last frame, remembered.
  ASSERT_TRUE(R->DecodeFrame(400));
  EXPECT_EQ(R->LastFrame, 49);
  EXPECT_EQ(Pixels(R.Get()), Frames[49]);
  ASSERT_TRUE(R->DecodeFrame(60));
  EXPECT_EQ(Pixels(R.Get()), Frames[49]);
}

TEST_F(FFmpegFrameSource, AnOpenWithoutTheFirstDecodeServesTheSameFrames) {
  auto Plain = Open(H264);
  ASSERT_TRUE(Plain);
  std::vector<std::vector<uint8_t>> Frames;
  for (int32_t I = 0; I < 50; ++I) {
    ASSERT_TRUE(Plain->DecodeFrame(I)) << I;
    Frames.push_back(Pixels(Plain.Get()));
  }
  TVideoExtParams Ext = DefVideoExtParams;
  Ext.SkipFirstDecode = true;
  Ext.UseThreads = true;
  // The preview's open (one picture: threads on it near its key frame, a
  // picture on each further on) serves them alike.
  for (int32_t First : {25, 0, 1, 49, -1, -25, -49}) {
    Ext.OnePicture = First < 0;
    First = std::abs(First);
    SCOPED_TRACE(testing::Message() << First << (Ext.OnePicture ? " one picture" : ""));
    auto S = Open(H264, Ext);
    ASSERT_TRUE(S);
    // Nothing decoded yet: no frame to hand out.
    EXPECT_FALSE(S->FirstFrameDecoded);
    EXPECT_EQ(S->CurFrame, -1);
    EXPECT_EQ(S->GetFramePixelFormat(), u"None");
    TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(S->Params.Size, PF_BGR8));
    EXPECT_FALSE(S->GetFrameRGB(B.Get()));
    // The stream's parameters come from the headers all the same.
    EXPECT_EQ(S->Params.Size, Plain->Params.Size);
    EXPECT_DOUBLE_EQ(S->Params.FPS, 25);
    EXPECT_EQ(S->Params.FrameCount, 50);
    EXPECT_EQ(S->Params.Codec, u"H264");
    // The first request seeks; later ones step or seek as usual.
    for (int32_t I : {First, First + 1 < 50 ? First + 1 : 10, 3}) {
      ASSERT_TRUE(S->DecodeFrame(I)) << I;
      EXPECT_EQ(S->CurFrame, I);
      EXPECT_EQ(Pixels(S.Get()), Frames[size_t(I)]) << "frame " << I;
    }
  }
  // A file without video opens as no source either way.
  const std::string Tone =
      Clips->Make("tone.mp4", "-f lavfi -i sine=frequency=440:duration=1 -c:a aac");
  EXPECT_FALSE(Open(Tone, Ext));
}

TEST_F(FFmpegFrameSource, SeekStandsOnTheFrameOfTheTime) {
  auto S = Open(H264);
  ASSERT_TRUE(S);
  TFrameInfo Info;
  ASSERT_TRUE(S->Seek(1000, Info));
  EXPECT_EQ(Info.Index, -1);
  EXPECT_NEAR(Info.StartTime, 1000, 40.001);
  EXPECT_LE(Info.StartTime, 1000);
  EXPECT_NEAR(Info.EndTime - Info.StartTime, 1000.0 / 30, 1e-9);
  const double At = Info.StartTime;
  ASSERT_TRUE(S->Decode(Info));
  EXPECT_NEAR(Info.StartTime, At + 40, 0.001);
  ASSERT_TRUE(S->Seek(0, Info));
  EXPECT_DOUBLE_EQ(Info.StartTime, 0);
}

TEST_F(FFmpegFrameSource, HooksAcceptVideosAndRefuseOtherBytes) {
  EXPECT_TRUE(CheckVideoFunc(u"a/B.MTS"));
  EXPECT_TRUE(CheckVideoFunc(u"clip.webm"));
  const std::string Junk = Clips->Write("junk.mp4", std::string(4096, 'x'));
  EXPECT_FALSE(Open(Junk));
  TRef<TStream> Kept = OpenRead(H264);  // not owned: still usable afterwards
  TFrameSource* S = OpenVideoEx(Kept.Get(), false, VideoSourcePath(H264), DefVideoExtParams);
  ASSERT_NE(S, nullptr);
  S->Free();
  EXPECT_EQ(OpenVideoEx(nullptr, false, u"x.mp4", DefVideoExtParams), nullptr);
}

TEST_F(FFmpegFrameSource, DenoiseUsesTheShippedFiltersAndNoHardware) {
  TVideoExtParams Ext = DefVideoExtParams;
  Ext.Denoise = true;
  Ext.UseHWDecoder = true;
  auto S = Open(H264, Ext);
  ASSERT_TRUE(S);
  EXPECT_FALSE(S->HWDecoding);
  EXPECT_EQ(S->BuildFilterText().substr(0, 7), u"hqdn3d=");
  S->DenoiseStrength = 1;
  EXPECT_NE(S->BuildFilterText(), u"");
  ASSERT_TRUE(S->DecodeFrame(20));
  EXPECT_EQ(Pixels(S.Get()).size(), size_t(64 * 48 * 3));
}

// Timestamps far from the rest (a jump of 46,000,000 s after ten frames at
// 60 fps) give frame numbers clamped to the int range, never wrapped.
TEST_F(FFmpegFrameSource, TimesBeyondTheFrameRangeGiveClampedFrameNumbers) {
  const std::string Jump =
      Clips->Make("jump.mkv", TestSource("16x16", "60", "0.3") +
                                  " -c:v mpeg4 -g 1 -vf 'setpts=if(gte(N\\,10)\\,PTS+46000000/TB\\,PTS)'"
                                  " -fps_mode passthrough");
  auto S = Open(Jump);
  ASSERT_TRUE(S);
  EXPECT_TRUE(S->DecodeFrame(5));
  EXPECT_EQ(S->CurFrame, 5);
  // Frame 15 is sought: the decoder lands on the first picture after the jump.
  S->DecodeFrame(15);
  EXPECT_EQ(S->CurFrame, INT32_MAX);
  EXPECT_TRUE(S->DecodeFrame(0));
  EXPECT_EQ(S->CurFrame, 0);
}

TEST(FilterEscaping, ValuesKeepTheirCharacters) {
  struct {
    const char16_t* In;
    const char16_t* Out;
  } const Cases[] = {
      {u"/tmp/a/v.trf", u"/tmp/a/v.trf"},
      {u"/tmp/x:y/v.trf", u"/tmp/x\\\\:y/v.trf"},
      {u"a,b;c[d]", u"a\\,b\\;c\\[d\\]"},
      {u"it's", u"it\\\\\\'s"},
      {u"back\\slash", u"back\\\\\\\\slash"},
  };
  for (const auto& C : Cases) EXPECT_EQ(EscapeFilterValue(C.In), String(C.Out));
  EXPECT_EQ(MakeFilter(u"/t:x", u"vidstabdetect=result="), u"vidstabdetect=result=/t\\\\:x");
}

TEST_F(FFmpegFrameSource, TransformNamesOnePerFullPath) {
  const String A = Name2TrfName(u"/one/clip.mp4");
  EXPECT_EQ(Name2TrfName(u"/one/clip.mp4"), A);
  const String B = Name2TrfName(u"/two/clip.mp4");
  EXPECT_NE(A, B);
  const String Name = ExtractFileName(A);
  ASSERT_EQ(Name.size(), 42u);
  EXPECT_EQ(Name.front(), u'{');
  EXPECT_EQ(Name.substr(37), u"}.trf");
  EXPECT_EQ(ExtractFilePath(A, false), ExtractFilePath(B, false));
  EXPECT_FALSE(FileExists(A));
}

TEST_F(FFmpegFrameSource, StabilisationFirstPassFeedsTheSecond) {
  const String Clip = VideoSourcePath(H264);
  // A transform path whose folder holds the characters filter texts split at.
  const std::string Folder = Clips->Path("odd:name,[x]");
  std::filesystem::create_directory(Folder);
  const String Trf = VideoSourcePath(Folder + "/v.trf");
  auto Ini = MakeRef<TIniFile>();
  ASSERT_TRUE(Ini->LoadFromFile(VideoFiltersFileName()));
  const String FirstPass = Ini->ReadString(u"Main", u"StabilizationFirstPassMedium", u"");
  ASSERT_FALSE(FirstPass.empty());
  std::vector<double> Progress;
  ASSERT_TRUE(StabilizeVideo(Clip, Trf, FirstPass + u":result=", {64, 48}, 0, 49,
                             [&](double P, TSysBitmap* B) {
                               EXPECT_NE(B, nullptr);
                               Progress.push_back(P);
                               return true;
                             },
                             0));
  ASSERT_FALSE(Progress.empty());
  EXPECT_GT(Progress.back(), 0.9);
  ASSERT_TRUE(FileExists(Trf));
  EXPECT_GT(std::filesystem::file_size(Folder + "/v.trf"), 0u);

  // The second pass reads the run's transform file of the clip.
  const String Mapped = Name2TrfName(Clip);
  std::filesystem::copy_file(Folder + "/v.trf", StringToSysPath(Mapped));
  TVideoExtParams Ext = DefVideoExtParams;
  Ext.Stabilize = true;
  Ext.Zoom = 5;
  auto S = Open(H264, Ext);
  ASSERT_TRUE(S);
  const String Text = S->BuildFilterText();
  EXPECT_EQ(Text.substr(0, 17), u"vidstabtransform=");
  EXPECT_NE(Text.find(u":zoom=5:input="), String::npos);
  ASSERT_TRUE(S->DecodeFrame(25));
  EXPECT_EQ(Pixels(S.Get()).size(), size_t(64 * 48 * 3));

  // A callback that stops ends the pass with false.
  EXPECT_FALSE(StabilizeVideo(Clip, Trf, FirstPass + u":result=", {64, 48}, 0, 49,
                              [](double, TSysBitmap*) { return false; }, 0));
}

// The extractor over a real clip shows, at each time, the frame the source
// decodes for that time.
TEST_F(FFmpegFrameSource, ExtractorFramesEqualTheSourcesFrames) {
  auto Reference = Open(H264);
  ASSERT_TRUE(Reference);
  auto Factory = MakeRef<TVideoFrameFactory>();
  Factory->UseHWDecoder = false;
  TVideoFrameExtractor* E = Factory->OpenFile(VideoSourcePath(H264), 0);
  ASSERT_NE(E, nullptr);
  for (double T : {0.0, 400.0, 1000.0, 1500.0, 600.0, 1960.0}) {
    E->Seek(T);
    ASSERT_TRUE(E->WaitPlayReady()) << T;
    TVideoFrame* V = E->GetFrame(0);
    ASSERT_NE(V, nullptr);
    auto* B = dynamic_cast<TSysBitmap*>(V->GetImage()->GetOriginalBitmap());
    ASSERT_NE(B, nullptr);
    std::vector<uint8_t> Shown;
    for (int32_t Y = 0; Y < B->Height; ++Y) Shown.insert(Shown.end(), B->Pixels8(Y), B->Pixels8(Y) + B->Width * 3);
    ASSERT_TRUE(Reference->DecodeFrame(int32_t(T * 25 / 1000)));
    EXPECT_EQ(Shown, Pixels(Reference.Get())) << "at " << T;
  }
  E->Close();
}

// Reversed, the clip gives the forward frames walking back.
TEST_F(FFmpegFrameSource, ReversedClipServesTheForwardFrames) {
  auto Forward = Open(H264);
  ASSERT_TRUE(Forward);
  auto Src = Open(H264);
  ASSERT_TRUE(Src);
  TRefObject::AddRef(Src.Get());  // the wrapper takes over a reference of its own
  auto R = MakeRef<TReverseSource>(Src.Get());
  TFrameInfo Info;
  ASSERT_TRUE(R->Seek(0, Info));  // the clip's end first: index 50, served as the last frame
  for (int32_t Step = 0; Step < 25; ++Step) {
    ASSERT_TRUE(R->Decode(Info)) << Step;
    EXPECT_EQ(Info.Index, 50 - Step);
    const int32_t I = std::min(Info.Index, 49);
    ASSERT_TRUE(Forward->DecodeFrame(I));
    TRef<TSysBitmap> A = TRef<TSysBitmap>::Adopt(AllocSysBitmap(64, 48, PF_BGR8));
    TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(64, 48, PF_BGR8));
    ASSERT_TRUE(R->GetFrameRGB(A.Get()));
    // The reverse source keeps 4:2:0 planes: compare with the forward
    // frame's planes converted the same way.
    auto Planes = MakeRef<TSimpleYUV>(64, 48);
    ASSERT_TRUE(Forward->GetFrameYUV(Planes.Get()));
    TImagePlanes P;
    ASSERT_TRUE(LockYUVImage(Planes.Get(), P));
    ASSERT_TRUE(P.CopyYUVToBitmap24(B.Get()));
    UnlockYUVImage(Planes.Get(), P);
    for (int32_t Y = 0; Y < 48; ++Y)
      ASSERT_EQ(std::memcmp(A->Pixels8(Y), B->Pixels8(Y), 64 * 3), 0) << "frame " << I << " row " << Y;
  }
}

TEST(PixelFormatNames, ByFFmpegValue) {
  EXPECT_EQ(VideoPixelFormatName(-1), u"None");
  EXPECT_EQ(VideoPixelFormatName(0), u"YUV420P");
  EXPECT_EQ(VideoPixelFormatName(12), u"YUVJ420P");
  EXPECT_EQ(VideoPixelFormatName(23), u"NV12");
  EXPECT_EQ(VideoPixelFormatName(62), u"YUV420P10LE");
  EXPECT_EQ(VideoPixelFormatName(158), u"YUVP010LE");
  EXPECT_EQ(VideoPixelFormatName(5), u"Unknown #5");
}

}  // namespace
