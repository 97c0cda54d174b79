#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CommandOutput.h"
#include "TestClips.h"
#include "TestPaths.h"
#include "files/Log.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/ffmpeg/FFMpegVideo.h"
#include "media/ffmpeg/FFmpegImports.h"

namespace {

// Collects the log lines of one test.
class TLogCapture {
public:
  TLogCapture() : FSaved(LogOutProc) {
    Lines().clear();
    LogOutProc = [](const String& S) { Lines().push_back(WideStringToUTF8(S)); };
  }
  ~TLogCapture() { LogOutProc = FSaved; }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> L;
    return L;
  }
  int Count(const std::string& Line) const {
    int N = 0;
    for (const auto& L : Lines()) N += L == Line;
    return N;
  }

private:
  void (*FSaved)(const String&);
};

// A decoder over a file, open.
struct TOpenVideo {
  TRef<TStream> Stream;
  TRef<TFFMpegVideo> Video = MakeRef<TFFMpegVideo>();
  explicit TOpenVideo(const std::string& Path) : Stream(OpenRead(Path)) {
    EXPECT_TRUE(Stream) << Path;
    EXPECT_TRUE(Video->Open(Stream.Get(), SysPathToString(Path))) << WideStringToUTF8(Video->AVStream()->ErrorText);
  }
  TFFMpegVideo* operator->() const { return Video.Get(); }
};

// The command-line tool's decode of every frame, in the given format.
std::vector<std::string> ReferenceFrames(TTestClips& Clips, const std::string& Clip, AVPixelFormat Format,
                                         const std::string& Options = {}) {
  const std::string Raw = Clips.Make("reference.raw", "-i '" + Clip + "' " + Options +
                                                          " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt " +
                                                          FF.av_pix_fmt_desc_get(Format)->name);
  const std::string All = TTestClips::Read(Raw);
  std::remove(Raw.c_str());
  return {All};
}

// Compares the planes of Frame with frame Index of the reference (frames of
// Frame's size and format, packed one after another).
::testing::AssertionResult SamePlanes(const AVFrame* Frame, const std::string& Reference, int Index) {
  if (!Frame) return ::testing::AssertionFailure() << "no frame";
  const AVPixelFormat F = AVPixelFormat(Frame->format);
  const int Size = FF.av_image_get_buffer_size(F, Frame->width, Frame->height, 1);
  if (Size <= 0 || size_t(Size) * (Index + 1) > Reference.size())
    return ::testing::AssertionFailure() << "reference has no frame " << Index;
  uint8_t* Data[4] = {};
  int Line[4] = {};
  auto* Base = reinterpret_cast<const uint8_t*>(Reference.data()) + size_t(Size) * Index;
  FF.av_image_fill_arrays(Data, Line, Base, F, Frame->width, Frame->height, 1);
  const AVPixFmtDescriptor* D = FF.av_pix_fmt_desc_get(F);
  for (int P = 0; P < 4 && Line[P] > 0; ++P) {
    const int Rows = (P == 1 || P == 2) ? -((-Frame->height) >> D->log2_chroma_h) : Frame->height;
    for (int Y = 0; Y < Rows; ++Y)
      if (std::memcmp(Data[P] + size_t(Line[P]) * Y, Frame->data[P] + ptrdiff_t(Frame->linesize[P]) * Y,
                      size_t(Line[P])) != 0)
        return ::testing::AssertionFailure() << "frame " << Index << " plane " << P << " row " << Y << " differs";
  }
  return ::testing::AssertionSuccess();
}

// A copy of an MP4 clip whose track matrix turns the picture 90 degrees
// counter-clockwise (the identity matrix of the track header replaced).
std::string RotatedCopy(const std::string& Clip) {
  std::string Bytes = TTestClips::Read(Clip);
  static const uint8_t Identity[36] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0};
  static const uint8_t Turned[36] = {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0};
  const size_t Track = Bytes.find("tkhd");
  const size_t At = Bytes.find(std::string(reinterpret_cast<const char*>(Identity), 36), Track);
  EXPECT_NE(At, std::string::npos);
  if (At != std::string::npos) Bytes.replace(At, 36, reinterpret_cast<const char*>(Turned), 36);
  const std::string Out = Clip + ".rotated.mp4";
  std::ofstream(Out, std::ios::binary) << Bytes;
  return Out;
}

class VideoDecoder : public testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));  // as the program starts
    Clips = new TTestClips();
    H264 = Clips->Make("h264.mp4", TestSource("64x48", "25", "2") + " " + SineSource(44100, "2") +
                                       " -c:v libx264 -pix_fmt yuv420p -g 12 -bf 2 -c:a aac -shortest");
  }
  static void TearDownTestSuite() { delete Clips; }
  static inline TTestClips* Clips = nullptr;
  static inline std::string H264;
};

struct TCodecCase {
  const char* File;
  const char* Args;
  AVPixelFormat Format;
  int Frames;
  const char* Codec;  // display name
};

class DecodedPlanes : public VideoDecoder, public testing::WithParamInterface<TCodecCase> {};

// Every frame, in order, equals the command-line tool's decode byte for byte;
// the last frames come out of the decoder's drain.
TEST_P(DecodedPlanes, EqualTheToolsDecode) {
  const TCodecCase& C = GetParam();
  const std::string Clip = Clips->Make(C.File, C.Args);
  ASSERT_FALSE(Clip.empty());
  const std::string Ref = ReferenceFrames(*Clips, Clip, C.Format)[0];
  TOpenVideo V(Clip);
  EXPECT_EQ(V->VideoInfo.CodecName, UTF8ToWideString(C.Codec)) << C.File;
  int N = 0;
  while (V->DecodeFrame(0)) {
    ASSERT_EQ(V->FrameInfo.PixelFormat, C.Format);
    ASSERT_TRUE(SamePlanes(V->OutputFrame(), Ref, N)) << C.File;
    ++N;
  }
  EXPECT_EQ(N, C.Frames) << C.File;
  EXPECT_TRUE(V->EndOfStream);
  EXPECT_TRUE(V->GetEndOfFile());
  EXPECT_FALSE(V->DecodeFrame(0));
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, DecodedPlanes,
    testing::Values(
        TCodecCase{"h264.mkv", "-f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -c:v libx264 -bf 2 -g 10",
                   AV_PIX_FMT_YUV420P, 25, "H.264"},
        TCodecCase{"hevc10.mkv",
                   "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.4 -c:v libx265 -pix_fmt yuv420p10le "
                   "-x265-params log-level=none",
                   AV_PIX_FMT_YUV420P10LE, 10, "HEVC"},
        TCodecCase{"vp9.webm",
                   "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.4 -c:v libvpx-vp9 -deadline realtime "
                   "-cpu-used 8",
                   AV_PIX_FMT_YUV420P, 10, "VP9"},
        TCodecCase{"av1.mkv",
                   "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.2 -c:v libaom-av1 -cpu-used 8 -row-mt 1",
                   AV_PIX_FMT_YUV420P, 5, "LIBDAV1D"},
        TCodecCase{"mpeg4.avi", "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.4 -c:v mpeg4",
                   AV_PIX_FMT_YUV420P, 10, "MPEG4"},
        TCodecCase{"prores.mov", "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.2 -c:v prores_ks -profile:v 0",
                   AV_PIX_FMT_YUV422P10LE, 5, "PRORES"},
        TCodecCase{"odd.mkv", "-f lavfi -i testsrc2=size=65x49:rate=25:duration=0.2 -pix_fmt yuv420p -c:v ffv1",
                   AV_PIX_FMT_YUV420P, 5, "FFV1"}),
    [](const testing::TestParamInfo<TCodecCase>& I) {
      std::string N = I.param.File;
      return N.substr(0, N.find('.'));
    });

// Frames the command-line tool decodes from the clip's first video stream.
int ToolDecodedFrames(const std::string& Clip) {
  const std::string Out = CommandOutput("ffmpeg -nostdin -v quiet -i '" + Clip +
                                        "' -map 0:v:0 -fps_mode passthrough -f framecrc - 2>/dev/null");
  int N = 0;
  for (size_t At = 0; At < Out.size();) {
    const size_t End = std::min(Out.find('\n', At), Out.size());
    if (End > At && Out[At] != '#') ++N;
    At = End + 1;
  }
  return N;
}

// Frames our decoder gives until it reports the end of the stream.
int OurDecodedFrames(const std::string& Clip, bool& Ended) {
  TOpenVideo V(Clip);
  int N = 0;
  while (V->DecodeFrame(0) && N < 10000) ++N;
  Ended = V->EndOfStream;
  return N;
}

// A PNG-in-AVI clip of 2 s with 64 bytes overwritten inside one picture: the
// damaged packet costs its own frame, the clip goes on to its end and the
// decoder is drained, as the command-line tool does.
TEST_F(VideoDecoder, DamagedPacketIsSkippedAsTheToolSkipsIt) {
  const std::string Clip = Clips->Make("png.avi", TestSource("64x48", "25", "2") + " -c:v png");
  std::string Bytes = TTestClips::Read(Clip);
  size_t At = 0;
  for (int I = 0; I < 21 && At != std::string::npos; ++I) At = Bytes.find("00dc", At + 1);
  ASSERT_NE(At, std::string::npos);
  At += 8 + 60;  // past the chunk header, the signature and the header chunk: inside the picture data
  ASSERT_LT(At + 64, Bytes.size());
  Bytes.replace(At, 64, std::string(64, '\x55'));
  const std::string Damaged = Clips->Write("damaged.avi", Bytes);

  TLogCapture Log;
  bool Ended = false;
  const int Tool = ToolDecodedFrames(Damaged);
  EXPECT_GE(Tool, 45);
  EXPECT_EQ(OurDecodedFrames(Damaged, Ended), Tool);
  EXPECT_TRUE(Ended);
  int Skipped = 0;
  for (const std::string& L : TLogCapture::Lines()) Skipped += L.find("packet that cannot be decoded") != std::string::npos;
  EXPECT_EQ(Skipped, 1);
  // The whole clip, for comparison.
  EXPECT_EQ(OurDecodedFrames(Clip, Ended), ToolDecodedFrames(Clip));
}

TEST_F(VideoDecoder, StreamFacts) {
  TOpenVideo V(H264);
  EXPECT_EQ(V->StreamCount, 2);
  EXPECT_EQ(V->FirstVideoStream, 0);
  EXPECT_EQ(V->VideoStreamCount, 1);
  EXPECT_EQ(V->FrameCount, 50);
  EXPECT_EQ(V->VideoInfo.Width, 64);
  EXPECT_EQ(V->VideoInfo.Height, 48);
  EXPECT_EQ(V->VideoInfo.CodecID, AV_CODEC_ID_H264);
  EXPECT_EQ(V->VideoInfo.FrameRate.Num, 25);
  EXPECT_EQ(V->VideoInfo.FrameRate.Den, 1);
  EXPECT_EQ(V->VideoInfo.PixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(V->VideoInfo.BitDepth, 8);
  EXPECT_FALSE(V->VideoInfo.HasAlpha);
  EXPECT_FLOAT_EQ(V->VideoInfo.DisplayAspect, 64.0f / 48);
  EXPECT_EQ(V->VideoInfo.Rotation, 0);
  EXPECT_NEAR(double(V->Duration), 2e6, 1e5);
  EXPECT_TRUE(V->IsVideoCodecSupportsThreading());
  EXPECT_FALSE(V->IsVideoCodecNeedHW());
}

// Decoding forward, skipping one, and seeking both ways all land on the
// requested frame.
TEST_F(VideoDecoder, FrameNumbersByDecodingOrSeeking) {
  const std::string Ref = ReferenceFrames(*Clips, H264, AV_PIX_FMT_YUV420P)[0];
  TOpenVideo V(H264);
  V->Threads = 3;
  for (int64_t N : {0, 1, 2, 4, 30, 31, 7, 12, 45, 47, 48, 0}) {
    ASSERT_TRUE(V->DecodeFrameEx(N)) << N;
    const int64_t Expected = N;
    EXPECT_EQ(V->FrameInfo.Pts, Expected * 40000) << N;
    EXPECT_TRUE(SamePlanes(V->OutputFrame(), Ref, int(Expected))) << N;
  }
}

TEST_F(VideoDecoder, SeekLandsOnTheFrameNearestThePosition) {
  TOpenVideo V(H264);
  struct {
    int64_t Position;
    int64_t Pts;
  } const Cases[] = {{0, 0}, {400000, 400000}, {410000, 400000}, {1000000, 1000000}, {200000, 200000},
                     {1960000, 1960000}, {1230000, 1240000}};
  for (const auto& C : Cases) {
    ASSERT_TRUE(V->Seek(C.Position, 0)) << C.Position;
    EXPECT_EQ(V->FrameInfo.Pts, C.Pts) << C.Position;
    EXPECT_TRUE(V->FrameInfo.Valid);
  }
}

TEST_F(VideoDecoder, PositionBeyondTheNextFramePreparesNothing) {
  TOpenVideo V(H264);
  ASSERT_TRUE(V->DecodeFrame(1000000));
  EXPECT_EQ(V->OutputFrame(), nullptr);
  EXPECT_FALSE(V->FrameInfo.Valid);
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(64, 48, PF_BGR8));
  EXPECT_FALSE(V->GetBitmap(B.Get()));
}

TEST_F(VideoDecoder, FrameIndexAndFrameTimes) {
  TOpenVideo V(H264);
  EXPECT_EQ(V->GetFrameIndex(), 0);
  EXPECT_EQ(V->FrameToPts(0), 0);
  EXPECT_EQ(V->FrameToPts(10), 10 * V->Duration / 50);
  // The last frames map to the frame five before the end.
  EXPECT_EQ(V->FrameToPts(49), 45 * V->Duration / 50);
  // So a seek to one of the last five frames lands five before the end.
  ASSERT_TRUE(V->DecodeFrameEx(49));
  EXPECT_EQ(V->FrameInfo.Pts, 45 * 40000);
  ASSERT_TRUE(V->DecodeFrameEx(20));
  EXPECT_EQ(V->GetFrameIndex(), 20);
}

TEST_F(VideoDecoder, BitmapsOfTheFrameSize) {
  const std::string Red = Clips->Make("red.mp4", "-f lavfi -i color=c=red:size=32x16:rate=10:duration=0.3 "
                                                 "-c:v libx264 -qp 0 -pix_fmt yuv420p");
  TOpenVideo V(Red);
  ASSERT_TRUE(V->DecodeFrame(0));
  TRef<TSysBitmap> B24 = TRef<TSysBitmap>::Adopt(AllocSysBitmap(32, 16, PF_BGR8));
  TRef<TSysBitmap> B32 = TRef<TSysBitmap>::Adopt(AllocSysBitmap(32, 16, PF_BGRA8));
  TRef<TSysBitmap> Wrong = TRef<TSysBitmap>::Adopt(AllocSysBitmap(16, 16, PF_BGR8));
  ASSERT_TRUE(V->GetBitmap(B24.Get()));
  ASSERT_TRUE(V->GetBitmap(B32.Get()));
  EXPECT_FALSE(V->GetBitmap(Wrong.Get()));
  const TFColor P = B24->Pixels24(8)[16];
  EXPECT_GE(P.R, 250);
  EXPECT_LE(P.G, 5);
  EXPECT_LE(P.B, 5);
  EXPECT_EQ(B32->Pixels32(15)[31].A, 255);
}

// A file may tag its pictures with colour values no enumeration holds: they
// read as unspecified, and its pictures convert by the size's matrix.
TEST_F(VideoDecoder, ColourValuesOutsideTheEnumerationsReadAsUnspecified) {
  const std::string Tagged = Clips->Make("tagged.mkv", "-f lavfi -i color=c=red:size=32x16:rate=10:duration=0.3 "
                                                       "-c:v mpeg4 -colorspace bt709 -color_range tv "
                                                       "-color_primaries bt709 -color_trc bt709");
  std::string Bytes = TTestClips::Read(Tagged);
  // Matroska's matrix, range, primaries and transfer elements, each one byte.
  for (auto [Id, Value] : {std::pair<const char*, char>{"\x55\xB1\x81", 18}, {"\x55\xB9\x81", 9},
                           {"\x55\xBB\x81", 30}, {"\x55\xBA\x81", 40}}) {
    const size_t At = Bytes.find(Id);
    ASSERT_NE(At, std::string::npos);
    Bytes[At + 3] = Value;
  }
  TOpenVideo V(Clips->Write("odd-colours.mkv", Bytes));
  EXPECT_EQ(V->VideoInfo.ColorSpace, AVCOL_SPC_UNSPECIFIED);
  EXPECT_EQ(V->VideoInfo.ColorRange, AVCOL_RANGE_UNSPECIFIED);
  EXPECT_EQ(V->VideoInfo.ColorPrimaries, AVCOL_PRI_UNSPECIFIED);
  EXPECT_EQ(V->VideoInfo.ColorTrc, AVCOL_TRC_UNSPECIFIED);
  ASSERT_TRUE(V->DecodeFrame(0));
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocSysBitmap(32, 16, PF_BGR8));
  ASSERT_TRUE(V->GetBitmap(B.Get()));
  EXPECT_GE(B->Pixels24(8)[16].R, 240);
  EXPECT_LE(B->Pixels24(8)[16].G, 16);
}

TEST_F(VideoDecoder, AnamorphicAndRotatedStreams) {
  const std::string Sar = Clips->Make("sar.avi", TestSource("48x36", "10", "0.2") + " -vf setsar=4/3 -c:v mpeg4");
  const std::string Rot = RotatedCopy(Clips->Make("rot.mp4", TestSource("32x24", "10", "0.2") + " -c:v libx264"));
  TOpenVideo A(Sar);
  EXPECT_EQ(A->VideoInfo.SampleAspectRatio.Num, 4);
  EXPECT_EQ(A->VideoInfo.SampleAspectRatio.Den, 3);
  EXPECT_EQ(A->VideoInfo.DisplayAspectRatio.Num, 16);
  EXPECT_EQ(A->VideoInfo.DisplayAspectRatio.Den, 9);
  EXPECT_NEAR(A->VideoInfo.DisplayAspect, 1.778, 0.001);
  EXPECT_NEAR(A->VideoInfo.PixelAspect, 4.0 / 3, 1e-6);
  // The display matrix turns +90 degrees counter-clockwise: 270 clockwise.
  TOpenVideo R(Rot);
  EXPECT_EQ(R->VideoInfo.Rotation, 270);
}

TEST_F(VideoDecoder, CoverPictureIsNotCounted) {
  const std::string Cover = Clips->Make("cover.png", "-f lavfi -i color=c=blue:size=16x16 -frames:v 1");
  const std::string Both = Clips->Make("covered.mp4", "-i '" + Cover + "' -i '" + H264 +
                                                          "' -map 0 -map 1:v -c:v:0 png -c:v:1 copy "
                                                          "-disposition:v:0 attached_pic");
  TOpenVideo V(Both);
  ASSERT_EQ(V->StreamCount, 2);
  const int32_t CoverIndex = V->FirstVideoStream == 0 ? 1 : 0;
  EXPECT_TRUE(V->AVStream()->FormatCtx()->streams[CoverIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC);
  EXPECT_EQ(V->VideoStreamCount, 1);
  EXPECT_NE(V->FirstVideoStream, CoverIndex);
  ASSERT_TRUE(V->DecodeFrame(0));
  EXPECT_EQ(V->VideoStreamIndex(), V->FirstVideoStream);
  EXPECT_EQ(V->FrameInfo.Width, 64);
}

TEST_F(VideoDecoder, FileWithoutVideo) {
  const std::string Audio = Clips->Make("tone.m4a", SineSource(44100, "0.5") + " -c:a aac");
  TLogCapture Log;
  TOpenVideo V(Audio);
  EXPECT_EQ(Log.Count("ffmpeg: no video stream."), 1);
  EXPECT_EQ(V->VideoInfo.Width, -1);
  EXPECT_EQ(V->FrameCount, 0);
  EXPECT_FALSE(V->DecodeFrame(0));
}

TEST_F(VideoDecoder, InterlacedFieldRateBecomesFrameRate) {
  const std::string Clip = Clips->Make(
      "interlaced.ts", "-f lavfi -i testsrc2=size=64x48:rate=60000/1001:duration=0.5 -c:v mpeg2video "
                       "-flags +ildct+ilme -top 1 -vf setfield=tff");
  TOpenVideo V(Clip);
  const int32_t Num = V->VideoInfo.FrameRate.Num;
  const int64_t Frames = V->FrameCount;
  ASSERT_EQ(Num, 60000);
  ASSERT_EQ(V->VideoInfo.FrameRate.Den, 1001);
  EXPECT_EQ(V->VideoInfo.CodecName, u"MPEG2");
  ASSERT_TRUE(V->DecodeFrame(0));
  EXPECT_TRUE(V->FrameInfo.Interlaced);
  EXPECT_TRUE(V->FrameInfo.TopFieldFirst);
  EXPECT_EQ(V->VideoInfo.FrameRate.Num, 30000);
  EXPECT_EQ(V->FrameCount, Frames / 2);
  ASSERT_TRUE(V->DecodeFrame(0));
  EXPECT_EQ(V->VideoInfo.FrameRate.Num, 30000);
}

TEST_F(VideoDecoder, FilterGraphAppliesToEveryFrame) {
  const std::string Ref = ReferenceFrames(*Clips, H264, AV_PIX_FMT_YUV420P, "-vf hflip")[0];
  TOpenVideo V(H264);
  V->FilterGraphText = u"hflip";
  for (int N = 0; N < 5; ++N) {
    ASSERT_TRUE(V->DecodeFrame(0));
    EXPECT_TRUE(V->FilterActive());
    EXPECT_EQ(V->FrameInfo.Width, 64);
    EXPECT_TRUE(SamePlanes(V->OutputFrame(), Ref, N)) << N;
  }
}

// A graph that cannot be built leaves the frames as decoded, with one line.
TEST_F(VideoDecoder, BrokenFilterGraphGivesUnfilteredFrames) {
  const std::string Ref = ReferenceFrames(*Clips, H264, AV_PIX_FMT_YUV420P)[0];
  TLogCapture Log;
  TOpenVideo V(H264);
  V->FilterGraphText = u"nosuchfilter=1";
  for (int N = 0; N < 3; ++N) {
    ASSERT_TRUE(V->DecodeFrame(0));
    EXPECT_TRUE(SamePlanes(V->OutputFrame(), Ref, N)) << N;
  }
  EXPECT_FALSE(V->FilterActive());
  EXPECT_EQ(Log.Count("ffmpeg: Error while parsing filter graph"), 1);
}

// Frames 0.1 s apart, then 0.3 s apart: each keeps its own time.
TEST_F(VideoDecoder, VariableFrameRate) {
  const std::string Clip = Clips->Make(
      "vfr.mkv", TestSource("32x24", "10", "1") +
                     " -vf \"settb=1/10,setpts='if(lt(N,5),N,5+(N-5)*3)'\" -fps_mode vfr -c:v mpeg4 -g 1");
  const std::string Ref = ReferenceFrames(*Clips, Clip, AV_PIX_FMT_YUV420P)[0];
  TOpenVideo V(Clip);
  std::vector<int64_t> Times;
  for (int N = 0; V->DecodeFrame(0); ++N) {
    Times.push_back(V->FrameInfo.Pts);
    EXPECT_TRUE(SamePlanes(V->OutputFrame(), Ref, N)) << N;
  }
  ASSERT_EQ(Times.size(), 10u);
  EXPECT_EQ(Times[1], 100000);
  EXPECT_EQ(Times[6], 800000);
  EXPECT_EQ(Times[9], 1700000);
  ASSERT_TRUE(V->Seek(1400000, 0));
  EXPECT_EQ(V->FrameInfo.Pts, 1400000);
  EXPECT_TRUE(SamePlanes(V->OutputFrame(), Ref, 8));
}

// A clip of 30 fps for 2 s, then 10 fps (average 20.5): it counts at the
// rate of its fast part, so a conversion at the clip's own rate keeps every
// picture and the clip's length; constant rates keep their exact value.
TEST_F(VideoDecoder, VariableRateCountsAtItsFastestPart) {
  const std::string Vfr = Clips->Make(
      "slowing.mp4", "-f lavfi -i testsrc2=size=64x48:rate=30:duration=2 -f lavfi -i "
                     "testsrc2=size=64x48:rate=10:duration=2 -filter_complex \"[0:v][1:v]concat=n=2:v=1:a=0\" "
                     "-fps_mode vfr -c:v libx264 -preset ultrafast");
  const std::string Ntsc = Clips->Make("ntsc.mp4", TestSource("64x48", "30000/1001", "1") + " -c:v libx264 -preset ultrafast");
  struct {
    const std::string* Clip;
    int32_t Num, Den;
    int64_t Frames;
  } const Cases[] = {{&Vfr, 30, 1, 117}, {&Ntsc, 30000, 1001, 30}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(*C.Clip);
    TOpenVideo V(*C.Clip);
    EXPECT_EQ(V->VideoInfo.FrameRate.Num, C.Num);
    EXPECT_EQ(V->VideoInfo.FrameRate.Den, C.Den);
    EXPECT_EQ(V->FrameCount, C.Frames);
  }
}

// A file whose index is whole but whose second half is missing (a download
// cut short) ends where its data does: 61 of 120 pictures at 30 fps are
// present, the 62nd starts at 2.033 s. A whole file has no such end.
TEST_F(VideoDecoder, AFileCutShortEndsWhereItsDataDoes) {
  const std::string Whole = Clips->Make("whole.mp4", TestSource("320x240", "30", "4") +
                                                          " -c:v libx264 -preset ultrafast -movflags +faststart");
  const std::string Bytes = TTestClips::Read(Whole);
  const std::string Half = Clips->Write("half.mp4", Bytes.substr(0, Bytes.size() / 2));
  {
    TOpenVideo V(Whole);
    EXPECT_EQ(V->DataEndUs, -1);
    EXPECT_EQ(V->FrameCount, 120);
  }
  TOpenVideo V(Half);
  int64_t Decoded = 0, Last = 0;
  while (V->DecodeFrame(0)) {
    ++Decoded;
    Last = V->FrameInfo.Pts;
  }
  ASSERT_GT(Decoded, 10);
  // The end falls right after the last picture that decodes.
  EXPECT_NEAR(double(V->DataEndUs), double(Last) + 1e6 / 30, 1e6 / 30 + 1);
  EXPECT_EQ(V->FrameCount, std::llround(V->DataEndUs * 30 / 1e6));
  EXPECT_LE(V->Duration, V->DataEndUs);
}

// Clips whose index the demuxer extends while their end is sought (reading
// on from the index's last entries reallocates it): the end is found from
// what was copied before, and the clip decodes as the command-line tool
// decodes it, picture for picture.
TEST_F(VideoDecoder, AnIndexThatGrowsWhileTheEndIsSought) {
  const struct {
    const char* Crash;
    const char* Name;
  } Cases[] = {{"index-realloc-avi", "a.avi"}, {"index-realloc-min-avi", "min.avi"}, {"index-realloc-mkv", "m.mkv"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Crash);
    const std::string Clip = Clips->Write(
        C.Name, TTestClips::Read(std::string(TestDataDir()) + "/../../fuzz/crashes/ffmpeg_stream/" + C.Crash));
    bool Ended = false;
    const int Tool = ToolDecodedFrames(Clip);
    EXPECT_EQ(OurDecodedFrames(Clip, Ended), Tool);
    TOpenVideo V(Clip);
    for (int I = 0; I < Tool; ++I) {
      ASSERT_TRUE(V->DecodeFrame(0)) << I;
      const std::string Ref = ReferenceFrames(*Clips, Clip, AVPixelFormat(V->FrameInfo.PixelFormat))[0];
      EXPECT_TRUE(SamePlanes(V->OutputFrame(), Ref, I)) << I;
    }
  }
}

TEST_F(VideoDecoder, HardwareThresholds) {
  struct {
    int32_t Codec;
    int W, H, Num, Den;
    bool Need;
  } const Cases[] = {
      {AV_CODEC_ID_H264, 1280, 720, 30, 1, false},  {AV_CODEC_ID_H264, 1920, 1080, 25, 1, true},
      {AV_CODEC_ID_HEVC, 1920, 1080, 0, 0, true},   {AV_CODEC_ID_VP9, 1280, 720, 60, 1, true},
      {AV_CODEC_ID_MPEG4, 3840, 2160, 60, 1, false}, {AV_CODEC_ID_AV1, 3840, 2160, 60, 1, false},
  };
  TRef<TFFMpegVideo> V = MakeRef<TFFMpegVideo>();
  for (const auto& C : Cases) {
    V->VideoInfo.CodecID = C.Codec;
    V->VideoInfo.Width = C.W;
    V->VideoInfo.Height = C.H;
    V->VideoInfo.FrameRate = {C.Num, C.Den};
    EXPECT_EQ(V->IsVideoCodecNeedHW(), C.Need) << C.Codec << " " << C.W << "x" << C.H;
  }
  EXPECT_FALSE(V->IsAV1HardwareSupported());
}

}  // namespace
