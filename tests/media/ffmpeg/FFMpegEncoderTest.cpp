/*
 * Drives TFFEncoder through whole encodes and checks the results with ffprobe, ffmpeg or a byte
 * comparison. A test fills in the options and the callbacks, calls CreateFile, repeats Encode
 * until it returns false or enough steps are done, and calls CloseFile before it looks at the
 * output. During the steps the encoder pulls its input: OnGetVideo fills or lends a picture and
 * returns false at the end, and OnGetAudio fills a buffer and returns the bytes delivered. Other
 * tests cover refused settings, failing writes and callbacks, and TAVEncodeHelper as the source of
 * both callbacks.
 */
#include "media/ffmpeg/FFMpegEncoder.h"

#include <gtest/gtest.h>

#include "CommandOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <memory>
#include <vector>

#include "TestClips.h"
#include "media/ffmpeg/AVEncodeHelper.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "files/FileUtils.h"
#include "files/Log.h"

namespace {

// Returns plain key=value lines for the first video stream, which the tests search by substring.
// With -count_frames ffprobe decodes the stream, so nb_read_frames is the number of pictures
// really found rather than a figure from the header.
std::string Probe(const std::string& Path, const std::string& Entries) {
  return CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries " + Entries +
             " -of default=noprint_wrappers=1 '" + Path + "'");
}

// Pictures that change with their number: Y ramps, chroma flat.
bool FillPicture(const TFFPicture& P, int32_t Index) {
  // Row 10 of picture 2 gets 10 * 3 + 2 * 7 = 44; the mask wraps larger values, so row 86 of
  // picture 0 gets 258 & 255 = 2. Rows are Linesize apart but only Width bytes are written, which
  // leaves the padding alone.
  for (int32_t Y = 0; Y < P.Height; ++Y)
    std::memset(P.Data[0] + ptrdiff_t(Y) * P.Linesize[0], (Y * 3 + Index * 7) & 0xFF, size_t(P.Width));
  // Rounded up, so that an odd height keeps a chroma row for its last line: 49 rows need 25.
  const int32_t CH = (P.Height + 1) / 2;
  if (P.PixelFormat == ffPixNV12) {
    // NV12 interleaves both chroma components in one plane, so a row is Width bytes long, and one
    // value serves both: 128 is neutral grey. The planar branch below has two planes of half the
    // width, and their different values (100 and 150) would show up swapped planes.
    for (int32_t Y = 0; Y < CH; ++Y) std::memset(P.Data[1] + ptrdiff_t(Y) * P.Linesize[1], 128, size_t(P.Width));
  } else {
    for (int32_t Y = 0; Y < CH; ++Y) {
      std::memset(P.Data[1] + ptrdiff_t(Y) * P.Linesize[1], 100, size_t((P.Width + 1) / 2));
      std::memset(P.Data[2] + ptrdiff_t(Y) * P.Linesize[2], 150, size_t((P.Width + 1) / 2));
    }
  }
  // Lets a callback be written as Index < Count && FillPicture(P, Index).
  return true;
}

// The extension of Name selects the container. Codec is the encoder asked for and ProbeCodec the
// name ffprobe gives its output, which can differ: libx264 produces h264.
struct TEncodeCase {
  const char* Name;
  const char* Codec;
  int32_t PixelFormat;
  const char* ProbeCodec;
};

class FFMpegEncoderTest : public testing::TestWithParam<TEncodeCase> {
protected:
  void SetUp() override { ASSERT_TRUE(FFmpegInit(0)); }
  TTestClips Clips;
};

// Encodes Count pictures of W x H at 25 fps into Name.
bool EncodeFile(const std::string& Path, const String& Codec, int32_t PixelFormat, int32_t W, int32_t H,
                int32_t Count, const String& Options, double Rotation = 0) {
  // Declared before the encoder, so on return the encoder's reference is dropped first and the
  // stream's last. Callers probe the file only after that.
  auto Stream = TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
  auto E = MakeRef<TFFEncoder>();
  E->VideoOptions.Codec = Codec;
  E->VideoOptions.Width = W;
  E->VideoOptions.Height = H;
  E->VideoOptions.PixelFormat = PixelFormat;
  E->VideoOptions.FrameRateNum = 25;
  E->VideoOptions.FrameRateDen = 1;
  E->VideoOptions.Rotation = Rotation;
  // Returning false for picture number Count is what ends the Encode loop below. Count is captured
  // by value, so the callback does not depend on this function's parameter.
  E->OnGetVideo = [Count](const TFFPicture& P, int32_t Index) { return Index < Count && FillPicture(P, Index); };
  if (!E->CreateFile(Stream.Get(), SysPathToString(Path), Options, u"", osVideo, true)) return false;
  while (E->Encode()) {
  }
  E->CloseFile(true);
  return true;
}

// A memory stream that stores at most Room bytes and then fails like a
// full disk.
class TFullDiskStream : public TMemoryStream {
public:
  int64_t Room = 0;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    // Tested before anything is stored, so a write that would cross the limit leaves no part
    // behind: with Room 20000 and the position at 19990, 20 bytes throw and 10 still fit. The
    // position counts, not the total written, so going back to rewrite earlier bytes still works.
    if (GetPosition() + Count > Room) throw EStreamWriteError(u"No space left on device");
    return TMemoryStream::Write(Buffer, Offset, Count);
  }
};

TEST(FFMpegEncoderErrors, TheFirstWriteErrorIsRemembered) {
  ASSERT_TRUE(FFmpegInit(0));
  // The first limit is hit during the encode; the second, 1 GiB, is far more than 30 small
  // pictures take and gives the undisturbed run to compare with.
  for (const int64_t Room : {int64_t(20000), int64_t(1) << 30}) {
    auto Stream = TRef<TFullDiskStream>::Adopt(new TFullDiskStream);
    Stream->Room = Room;
    auto E = MakeRef<TFFEncoder>();
    E->VideoOptions.Codec = u"ffvhuff";
    E->VideoOptions.Width = 320;
    E->VideoOptions.Height = 240;
    E->OnGetVideo = [](const TFFPicture& P, int32_t Index) { return Index < 30 && FillPicture(P, Index); };
    ASSERT_TRUE(E->CreateFile(Stream.Get(), u"x.mkv", u"", u"", osVideo, true));
    int32_t Steps = 0;
    while (E->Encode()) ++Steps;
    E->CloseFile(true);
    // Encode returns true for all 30 pictures even when the disk is full, so its result does not
    // tell a caller that the file is good. WriteError has to be asked as well.
    EXPECT_EQ(Steps, 30);
    if (Room < (int64_t(1) << 30)) {
      // The steps went on; the file is known to be incomplete, and why.
      EXPECT_EQ(E->WriteError().rfind(u"No space left on device", 0), 0u) << StringToSysPath(E->WriteError());
    } else {
      EXPECT_EQ(E->WriteError(), u"");
    }
  }
}

TEST_P(FFMpegEncoderTest, EncodesEveryPicture) {
  const TEncodeCase& C = GetParam();
  const std::string Path = Clips.Path(C.Name);
  // -crf belongs to libx264 but is passed in the mpeg4 case too, where the encode must succeed all
  // the same.
  ASSERT_TRUE(EncodeFile(Path, UTF8ToWideString(C.Codec), C.PixelFormat, 64, 48, 10, u"-crf 30"));
  const std::string Info = Probe(Path, "stream=codec_name,width,height,nb_read_frames,color_range,color_space,"
                                       "color_primaries,color_transfer");
  EXPECT_NE(Info.find(std::string("codec_name=") + C.ProbeCodec), std::string::npos) << Info;
  // Every codec that can carry them says what the pictures are: BT.709
  // studio range. MPEG-4 Part 2 in AVI has no place for them (FFmpeg's
  // encoder writes no video signal type); its pictures are re-coded for
  // their readers instead.
  if (std::string(C.ProbeCodec) != "mpeg4") {
    for (const char* Tag : {"color_range=tv", "color_space=bt709", "color_primaries=bt709", "color_transfer=bt709"})
      EXPECT_NE(Info.find(Tag), std::string::npos) << Tag << "\n" << Info;
  }
  EXPECT_NE(Info.find("width=64"), std::string::npos) << Info;
  EXPECT_NE(Info.find("height=48"), std::string::npos) << Info;
  EXPECT_NE(Info.find("nb_read_frames=10"), std::string::npos) << Info;
}

INSTANTIATE_TEST_SUITE_P(Containers, FFMpegEncoderTest,
                         testing::Values(TEncodeCase{"a.mp4", "libx264", ffPixYUV420P, "h264"},
                                         TEncodeCase{"b.mkv", "libx264", ffPixNV12, "h264"},
                                         TEncodeCase{"c.avi", "mpeg4", ffPixYUV420P, "mpeg4"}),
                         [](const testing::TestParamInfo<TEncodeCase>& I) { return std::string(I.param.Codec) + "_" + std::to_string(I.index); });

// Lent pictures (TFFLoan): the file is byte for byte the one the filled
// pictures give, and every loan comes back exactly once, only when no codec
// holds its picture any more: the planes are scrambled and freed on return,
// so a codec that read them later would encode the scramble (or touch freed
// memory). ffvhuff with four threads encodes pictures on threads of its own
// and keeps them past the step that sent them. A loan whose planes are not
// aligned is copied and comes back within the step.
struct TLoanCase {
  const char* Name;
  const char16_t* Codec;
  const char16_t* Options;
  int32_t Offset;  // of the planes in their block: 0 aligned, else not
};

class FFMpegEncoderLoans : public testing::TestWithParam<TLoanCase> {
protected:
  void SetUp() override { ASSERT_TRUE(FFmpegInit(0)); }
};

TEST_P(FFMpegEncoderLoans, LentPicturesEncodeAsFilledOnesAndComeBackOnce) {
  const TLoanCase& C = GetParam();
  constexpr int32_t W = 128, H = 48, Count = 12;
  // 4:2:0 planes: 128 * 48 = 6144 bytes of luma and 64 * 24 = 1536 for each chroma plane. Both are
  // multiples of 64, so planes laid end to end stay 64-aligned when the first one is.
  constexpr size_t LumaBytes = size_t(W) * H, ChromaBytes = size_t(W / 2) * (H / 2);
  // Encodes the same pictures filled or lent and returns the file's bytes. Returned is atomic
  // because a loan may come back on a codec's thread, and it belongs to the caller because the
  // Return functions hold a reference to it.
  auto Encode = [&](bool Lend, int32_t& Lent, std::atomic<int32_t>& Returned, int32_t& ReturnedInStep) {
    auto Stream = TRef<TMemoryStream>::Adopt(new TMemoryStream);
    auto E = MakeRef<TFFEncoder>();
    E->VideoOptions.Codec = C.Codec;
    E->VideoOptions.Width = W;
    E->VideoOptions.Height = H;
    E->OnGetVideo = [&](const TFFPicture& P, int32_t Index) {
      if (Index >= Count) return false;
      if (!Lend) return FillPicture(P, Index);
      // An ASSERT cannot be used in a lambda that returns bool, so the failure is recorded here
      // and the line below ends the encode.
      EXPECT_NE(P.Loan, nullptr);
      if (!P.Loan) return false;
      // A block of its own: the planes one after the other, 64-aligned
      // unless the case shifts them.
      const size_t Bytes = size_t(C.Offset) + LumaBytes + 2 * ChromaBytes;
      // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding: with
      // Offset 16 the 9232 bytes become 9280, while 9216 with Offset 0 already fits.
      auto* Block = static_cast<uint8_t*>(std::aligned_alloc(64, (Bytes + 63) / 64 * 64));
      // The copy keeps the size and pixel format but gets planes of its own, so FillPicture draws
      // the usual picture into the lent block and leaves the encoder's buffer untouched.
      TFFPicture View = P;
      View.Data[0] = Block + C.Offset;
      View.Data[1] = View.Data[0] + LumaBytes;
      View.Data[2] = View.Data[1] + ChromaBytes;
      View.Linesize[0] = W;
      View.Linesize[1] = View.Linesize[2] = W / 2;
      FillPicture(View, Index);
      for (int I = 0; I < 3; ++I) {
        P.Loan->Data[I] = View.Data[I];
        P.Loan->Linesize[I] = View.Linesize[I];
      }
      P.Loan->Block = Block;
      P.Loan->Bytes = Bytes;
      // Block and Bytes are captured by value because this can run long after the callback has
      // returned. The count goes up last, so a loan counted as returned has already been scrambled
      // and freed.
      P.Loan->Return = [Block, Bytes, &Returned] {
        std::memset(Block, 0x5A, Bytes);
        std::free(Block);
        ++Returned;
      };
      ++Lent;
      return true;
    };
    EXPECT_TRUE(E->CreateFile(Stream.Get(), u"x.avi", C.Options, u"", osVideo, true));
    // Counts the steps after which no loan is outstanding. When filling, both counters stay 0 and
    // the count means nothing, so only the lending run's figure is checked.
    while (E->Encode())
      if (Lent == Returned.load()) ++ReturnedInStep;
    E->CloseFile(true);
    // Copied out after CloseFile, so the bytes include whatever closing writes, and before the
    // stream is released.
    return std::vector<uint8_t>(Stream->GetMemory(), Stream->GetMemory() + Stream->GetSize());
  };
  int32_t FilledLent = 0, FilledInStep = 0, Lent = 0, InStep = 0;
  std::atomic<int32_t> FilledReturned{0}, Returned{0};
  const std::vector<uint8_t> Filled = Encode(false, FilledLent, FilledReturned, FilledInStep);
  const std::vector<uint8_t> Borrowed = Encode(true, Lent, Returned, InStep);
  ASSERT_GT(Filled.size(), 1000u);
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of the whole
  // contents.
  EXPECT_TRUE(Filled == Borrowed) << Filled.size() << " " << Borrowed.size();
  EXPECT_EQ(Lent, Count);
  EXPECT_EQ(Returned.load(), Count);
  // Aligned planes may be kept past their step, so the number is fixed only for shifted ones: each
  // of the 12 steps must end with its loan already back.
  if (C.Offset != 0) {
    EXPECT_EQ(InStep, Count);
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, FFMpegEncoderLoans,
                         testing::Values(TLoanCase{"x264", u"libx264", u"-preset ultrafast -threads 1", 0},
                                         TLoanCase{"ffvhuff_threads", u"ffvhuff", u"-threads 4", 0},
                                         TLoanCase{"unaligned", u"libx264", u"-preset ultrafast -threads 1", 16}),
                         [](const testing::TestParamInfo<TLoanCase>& I) { return std::string(I.param.Name); });

TEST(FFMpegEncoderTags, ColourTagsRotationAndFrameCount) {
  ASSERT_TRUE(FFmpegInit(0));
  TTestClips Clips;
  const std::string Path = Clips.Path("r.mp4");
  // 10 s at 25 fps plus the closing picture.
  ASSERT_TRUE(EncodeFile(Path, u"libx264", ffPixYUV420P, 64, 112, 251, u"-preset ultrafast", 90));
  const std::string Info = Probe(Path, "stream=color_range,color_space,color_primaries,color_transfer,nb_read_frames"
                                       ":stream_side_data=rotation");
  EXPECT_NE(Info.find("nb_read_frames=251"), std::string::npos) << Info;
  EXPECT_NE(Info.find("color_range=tv"), std::string::npos) << Info;
  EXPECT_NE(Info.find("color_space=bt709"), std::string::npos) << Info;
  EXPECT_NE(Info.find("color_primaries=bt709"), std::string::npos) << Info;
  EXPECT_NE(Info.find("color_transfer=bt709"), std::string::npos) << Info;
  // Either sign is accepted, so the test checks that a quarter turn is recorded but not its
  // direction.
  EXPECT_TRUE(Info.find("rotation=90") != std::string::npos || Info.find("rotation=-90") != std::string::npos) << Info;
}

TEST(FFMpegEncoderErrors, RefusesBadSettings) {
  ASSERT_TRUE(FFmpegInit(0));
  TTestClips Clips;
  // The rows try a name without an extension, an unknown extension, an empty codec, an unknown
  // codec and a frame rate of 0.
  struct {
    const char* File;
    const char16_t* Codec;
    int32_t FrameRateNum;
  } const Table[] = {{"noext", u"libx264", 25}, {"x.unknownext", u"libx264", 25}, {"y.mp4", u"", 25},
                     {"z.mp4", u"nosuchcodec", 25}, {"w.mp4", u"libx264", 0}};
  for (const auto& R : Table) {
    const std::string Path = Clips.Path(R.File);
    auto Stream =
        TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
    auto E = MakeRef<TFFEncoder>();
    E->VideoOptions.Codec = R.Codec;
    E->VideoOptions.Width = 64;
    E->VideoOptions.Height = 48;
    E->VideoOptions.FrameRateNum = R.FrameRateNum;
    EXPECT_FALSE(E->CreateFile(Stream.Get(), SysPathToString(Path), u"", u"", osVideo, true)) << R.File;
    // CloseFile has to be harmless after a refused CreateFile too, and must leave the encoder not
    // open.
    E->CloseFile(true);
    EXPECT_FALSE(E->IsOpen());
  }
  // Closing an encoder that never opened does nothing.
  auto E = MakeRef<TFFEncoder>();
  E->CloseFile(true);
  // Halves round to the even neighbour before scaling by 118, FFmpeg's FF_QP2LAMBDA: 2.5 becomes 2
  // and gives 236, 3.5 becomes 4 and gives 472. Rounding halves up would turn the first into 354.
  EXPECT_EQ(MacQualityToGlobalQuality(2.5), 236);
  EXPECT_EQ(MacQualityToGlobalQuality(3.5), 472);
}

TEST(FFMpegEncoderErrors, FileOptionsAreRefused) {
  ASSERT_TRUE(FFmpegInit(0));
  TTestClips Clips;
  const std::string Stats = Clips.Path("stats.log");
  const std::string Path = Clips.Path("s.mp4");
  // The statistics file is asked for twice, as an option of its own and inside -x264-params. The
  // encode must succeed regardless, with neither request creating a file.
  ASSERT_TRUE(EncodeFile(Path, u"libx264", ffPixYUV420P, 64, 48, 3,
                         UTF8ToWideString("-stats " + Stats + " -x264-params stats=" + Stats + ":pass=1")));
  EXPECT_FALSE(FileExists(SysPathToString(Stats)));
  // x264 writes its statistics under a .temp name until it closes, so that name is checked as
  // well.
  EXPECT_FALSE(FileExists(SysPathToString(Stats + ".temp")));
  EXPECT_NE(Probe(Path, "stream=nb_read_frames").find("nb_read_frames=3"), std::string::npos);
}

// Interleaved signed 16-bit stereo of a 441 Hz square wave, as OnGetAudio
// delivers it.
int32_t FillSquare(uint8_t* Buffer, int32_t Size, int64_t& Frame) {
  auto* S = reinterpret_cast<int16_t*>(Buffer);
  // Size is in bytes: 4096 make 2048 samples, or 1024 stereo frames. The level flips every 50
  // frames, a period of 100, which is 441 Hz at 44100 Hz and proportionally other at other rates.
  // Frame lives with the caller, so the wave runs on unbroken from one call to the next and ends
  // up as the number of frames delivered.
  for (int32_t I = 0; I + 1 < Size / 2; I += 2, ++Frame) S[I] = S[I + 1] = (Frame / 50) % 2 ? 8000 : -8000;
  return Size;
}

// Duration is requested for the format section only, so the output holds a single duration line,
// that of the whole file.
std::string ProbeAudio(const std::string& Path) {
  return CommandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels:format=duration"
             " -of default=noprint_wrappers=1 '" + Path + "'");
}

double ProbedDuration(const std::string& Info) {
  const size_t At = Info.find("duration=");
  // The 9 skips the text "duration=". A missing entry gives -1, which no expected duration comes
  // near, so the caller's check fails.
  return At == std::string::npos ? -1 : std::atof(Info.c_str() + At + 9);
}

// Rate serves as both source and output rate, so these cases involve no rate conversion.
struct TAudioCase {
  const char* Name;
  const char16_t* Codec;
  int32_t Rate;
  const char* ProbeCodec;
};

class FFMpegAudioEncoderTest : public testing::TestWithParam<TAudioCase> {
protected:
  void SetUp() override { ASSERT_TRUE(FFmpegInit(0)); }
  TTestClips Clips;
};

// Audio alone: two seconds of the source encoded frame by frame.
TEST_P(FFMpegAudioEncoderTest, EncodesAudioAlone) {
  const TAudioCase& C = GetParam();
  const std::string Path = Clips.Path(C.Name);
  auto Stream = TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
  auto E = MakeRef<TFFEncoder>();
  E->AudioOptions.Codec = C.Codec;
  E->AudioOptions.BitRate = 128000;
  E->AudioOptions.SampleRate = C.Rate;
  // Two bits set, front left and front right: the stereo that FillSquare writes.
  E->AudioSourceFormat.ChannelMask = 3;
  E->AudioSourceFormat.SampleRate = C.Rate;
  E->AudioSourceFormat.SampleFormat = 1;  // signed 16-bit
  int64_t Frame = 0;
  E->OnGetAudio = [&Frame](TFFEncoder*, uint8_t* B, int32_t Size) { return FillSquare(B, Size, Frame); };
  ASSERT_TRUE(E->CreateFile(Stream.Get(), SysPathToString(Path), u"", u"", osAudio, true));
  // Asked after CreateFile, because the frame size depends on the codec that was opened.
  const int32_t PerFrame = E->GetAudioDstSamplesCount();
  ASSERT_GT(PerFrame, 0);
  // Rounded up to whole frames: AAC with 1024 samples at 44100 Hz needs (88200 + 1023) / 1024 = 87
  // steps, or 89088 samples, about 2.02 s. The callback never reports an end, so this count is
  // what stops the encode.
  const int32_t Steps = (2 * C.Rate + PerFrame - 1) / PerFrame;
  for (int32_t I = 0; I < Steps; ++I) ASSERT_TRUE(E->Encode()) << I;
  // With equal rates each step must draw exactly one codec frame from the callback, no more and no
  // less.
  EXPECT_EQ(Frame, int64_t(Steps) * PerFrame);
  E->CloseFile(true);
  const std::string Info = ProbeAudio(Path);
  EXPECT_NE(Info.find(std::string("codec_name=") + C.ProbeCodec), std::string::npos) << Info;
  EXPECT_NE(Info.find("sample_rate=" + std::to_string(C.Rate)), std::string::npos) << Info;
  EXPECT_NE(Info.find("channels=2"), std::string::npos) << Info;
  EXPECT_NEAR(ProbedDuration(Info), 2.0, 0.15) << Info;
}

INSTANTIATE_TEST_SUITE_P(Codecs, FFMpegAudioEncoderTest,
                         testing::Values(TAudioCase{"a.m4a", u"aac", 44100, "aac"},
                                         TAudioCase{"b.mp3", u"libmp3lame", 48000, "mp3"},
                                         TAudioCase{"c.wav", u"pcm_s16le", 22050, "pcm_s16le"}),
                         [](const testing::TestParamInfo<TAudioCase>& I) { return std::string(I.param.ProbeCodec); });

// A PCM encoder without a frame size of its own takes 1024 samples a frame;
// the first frame is stamped 0 and the next one frame on; an undeclared source is 16-bit
// stereo at 44100 Hz; a short read ends in silence, not in the samples the
// previous read left in the buffer.
TEST(FFMpegAudioEncoder, ShortReadEndsInSilence) {
  ASSERT_TRUE(FFmpegInit(0));
  TTestClips Clips;
  const std::string Path = Clips.Path("short.wav");
  auto Stream = TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
  auto E = MakeRef<TFFEncoder>();
  E->AudioOptions.Codec = u"pcm_s16le";
  E->AudioOptions.SampleRate = 44100;
  int32_t Calls = 0;
  E->OnGetAudio = [&Calls](TFFEncoder*, uint8_t* B, int32_t Size) {
    auto* S = reinterpret_cast<int16_t*>(B);
    if (Calls++ == 0) {
      for (int32_t I = 0; I < Size / 2; ++I) S[I] = 1000;
      return Size;
    }
    // Size / 4 samples of two bytes fill half the buffer, matching the Size / 2 bytes reported
    // below. The other half is left unwritten on purpose.
    for (int32_t I = 0; I < Size / 4; ++I) S[I] = 2000;
    return Size / 2;
  };
  ASSERT_TRUE(E->CreateFile(Stream.Get(), SysPathToString(Path), u"", u"", osAudio, true));
  ASSERT_EQ(E->GetAudioDstSamplesCount(), 1024);
  ASSERT_TRUE(E->Encode());
  EXPECT_EQ(E->LastAudioPts(), 0);
  ASSERT_TRUE(E->Encode());
  // Audio timestamps count samples, so the second frame starts at 1024.
  EXPECT_EQ(E->LastAudioPts(), 1024);
  E->CloseFile(true);
  const std::string Raw = CommandOutput("ffmpeg -v error -nostdin -i '" + Path + "' -f s16le -");
  // Two frames of 1024 samples, at 4 bytes for each stereo pair.
  ASSERT_EQ(Raw.size(), size_t(2048 * 4));
  const auto* S = reinterpret_cast<const int16_t*>(Raw.data());
  EXPECT_EQ(S[0], 1000);
  EXPECT_EQ(S[2047], 1000);
  // Indices count single channel values, 2048 to a frame. The second frame holds 2000 up to index
  // 3071 and silence from 3072; leftovers of the first read would show there as 1000.
  EXPECT_EQ(S[2048], 2000);
  EXPECT_EQ(S[3071], 2000);
  EXPECT_EQ(S[3072], 0);
  EXPECT_EQ(S[4095], 0);
}

// Num / Den is the frame rate and Frames the number of pictures, so 37 pictures at 30000/1001 last
// 37 * 1001 / 30000 = 1.2346 s.
struct TTimingCase {
  const char* Name;
  int32_t Num, Den, Frames;
};

class FFMpegTimingTest : public testing::TestWithParam<TTimingCase> {};

// Pictures and sound at the common frame rates: the file holds exactly the
// pictures given, both streams start at 0 and the sound ends with the
// pictures (AAC takes a short last frame), so the file is as long as its
// pictures.
TEST_P(FFMpegTimingTest, SoundStartsAndEndsWithThePictures) {
  const TTimingCase& C = GetParam();
  ASSERT_TRUE(FFmpegInit(0));
  TTestClips Clips;
  const std::string Path = Clips.Path("av.mp4");
  auto Stream = TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
  auto E = MakeRef<TFFEncoder>();
  E->VideoOptions.Codec = u"libx264";
  E->VideoOptions.Width = 64;
  E->VideoOptions.Height = 48;
  E->VideoOptions.FrameRateNum = C.Num;
  E->VideoOptions.FrameRateDen = C.Den;
  E->AudioOptions.Codec = u"aac";
  E->AudioOptions.BitRate = 96000;
  E->AudioOptions.SampleRate = 48000;
  E->AudioSourceFormat.SampleRate = 48000;
  int64_t Frame = 0;
  E->OnGetAudio = [&Frame](TFFEncoder*, uint8_t* B, int32_t Size) { return FillSquare(B, Size, Frame); };
  const int32_t Count = C.Frames;
  E->OnGetVideo = [Count](const TFFPicture& P, int32_t Index) { return Index < Count && FillPicture(P, Index); };
  ASSERT_TRUE(E->CreateFile(Stream.Get(), SysPathToString(Path), u"-preset ultrafast", u"", osVideoAndAudio, true));
  while (E->Encode()) {
  }
  E->CloseFile(true);
  const double Seconds = double(C.Frames) * C.Den / C.Num;
  EXPECT_NE(Probe(Path, "stream=nb_read_frames").find("nb_read_frames=" + std::to_string(C.Frames)),
            std::string::npos);
  const std::string Info = ProbeAudio(Path);
  EXPECT_NE(Info.find("codec_name=aac"), std::string::npos) << Info;
  // The callback must have been asked for the pictures' length to within half a sample: 1.234567 s
  // at 48000 Hz is 59259.2, so 59259 frames.
  EXPECT_NEAR(double(Frame) / 48000, Seconds, 0.5 / 48000);
  EXPECT_NEAR(ProbedDuration(Info), Seconds, 0.0015) << Info;
  const std::string Times = CommandOutput(
      "ffprobe -v error -show_entries stream=codec_type,start_time,duration -of csv=p=0 '" + Path + "'");
  double VStart = -1, VDuration = -1, AStart = -1, ADuration = -1;
  // Relies on the video stream being listed before the audio. All four numbers must be read, or
  // the checks below would compare the -1 start values.
  ASSERT_EQ(std::sscanf(Times.c_str(), "video,%lf,%lf\naudio,%lf,%lf", &VStart, &VDuration, &AStart, &ADuration), 4)
      << Times;
  EXPECT_NEAR(VStart, 0, 1e-6) << Times;
  EXPECT_NEAR(AStart, 0, 1e-6) << Times;
  EXPECT_NEAR(VDuration, Seconds, 1e-3) << Times;
  EXPECT_NEAR(ADuration, Seconds, 1e-3) << Times;
}

// None of these lengths is a whole number of 1024-sample AAC frames. 61 pictures at 60 fps need
// 48800 samples, 47 full frames and 672 more, so each case exercises the short last frame.
INSTANTIATE_TEST_SUITE_P(Rates, FFMpegTimingTest,
                         testing::Values(TTimingCase{"fps24", 24, 1, 31}, TTimingCase{"fps25", 25, 1, 30},
                                         TTimingCase{"fps2997", 30000, 1001, 37}, TTimingCase{"fps30", 30, 1, 40},
                                         TTimingCase{"fps60", 60, 1, 61}),
                         [](const testing::TestParamInfo<TTimingCase>& I) { return std::string(I.param.Name); });

TEST(FFMpegAudioEncoder, RefusesBadAudioSettings) {
  ASSERT_TRUE(FFmpegInit(0));
  TTestClips Clips;
  // libx264 is a real encoder but one for video, so finding a codec by its name is not enough.
  for (const char16_t* Codec : {u"", u"nosuchcodec", u"libx264"}) {
    const std::string Path = Clips.Path("bad.m4a");
    auto Stream =
        TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
    auto E = MakeRef<TFFEncoder>();
    E->AudioOptions.Codec = Codec;
    E->AudioOptions.SampleRate = 44100;
    E->OnGetAudio = [](TFFEncoder*, uint8_t*, int32_t) { return -1; };
    EXPECT_FALSE(E->CreateFile(Stream.Get(), SysPathToString(Path), u"", u"", osAudio, true));
    // Encode after a refused CreateFile must simply return false.
    EXPECT_FALSE(E->Encode());
    E->CloseFile(true);
  }
  // A failing callback fails the step.
  const std::string Path = Clips.Path("fail.m4a");
  auto Stream = TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
  auto E = MakeRef<TFFEncoder>();
  E->AudioOptions.Codec = u"aac";
  E->AudioOptions.SampleRate = 44100;
  E->OnGetAudio = [](TFFEncoder*, uint8_t*, int32_t) { return -1; };
  // The failing callback does not stop the file from being created; the error surfaces at the
  // first Encode.
  ASSERT_TRUE(E->CreateFile(Stream.Get(), SysPathToString(Path), u"", u"", osAudio, true));
  EXPECT_FALSE(E->Encode());
  E->CloseFile(true);
}

// A media file passed through: its decoded pictures and its sound, both
// from the helper's callbacks.
TEST(FFMpegAudioEncoder, HelperPassesAFileThrough) {
  ASSERT_TRUE(FFmpegInit(0));
  InstallFFmpegMedia();
  TTestClips Clips;
  const std::string In = Clips.Make("in.mp4", TestSource("64x48", "25", "1") + " " + SineSource(44100, "1") +
                                                  " -pix_fmt yuv420p -c:v libx264 -c:a aac -shortest");
  ASSERT_FALSE(In.empty());
  auto Helper = MakeRef<TAVEncodeHelper>();
  // A failed Open returns false and leaves the helper usable, as the next line opens a real file
  // with the same object.
  EXPECT_FALSE(Helper->Open(SysPathToString(Clips.Path("missing.mp4"))));
  ASSERT_TRUE(Helper->Open(SysPathToString(In)));
  const std::string Path = Clips.Path("out.mkv");
  auto Stream = TRef<TStream>::Adopt(new TFileStream(SysPathToString(Path), am_Write, dm_DenyNone, om_CreateAlways));
  auto E = MakeRef<TFFEncoder>();
  E->VideoOptions.Codec = u"libx264";
  E->VideoOptions.Width = 64;
  E->VideoOptions.Height = 48;
  E->AudioOptions.Codec = u"aac";
  E->AudioOptions.SampleRate = 44100;
  // The test sets no callback itself, so the pictures and the samples both come from the helper.
  // It is bound before CreateFile, like the callbacks in the other tests.
  Helper->BindEncoder(E.Get());
  ASSERT_TRUE(E->CreateFile(Stream.Get(), SysPathToString(Path), u"-preset ultrafast", u"", osVideoAndAudio, true));
  while (E->Encode()) {
  }
  E->CloseFile(true);
  // One second at 25 fps: no picture lost or doubled on the way through.
  EXPECT_NE(Probe(Path, "stream=nb_read_frames").find("nb_read_frames=25"), std::string::npos);
  const std::string Info = ProbeAudio(Path);
  EXPECT_NE(Info.find("codec_name=aac"), std::string::npos) << Info;
  EXPECT_NE(Info.find("channels=2"), std::string::npos) << Info;
  // The pictures are the file's own: the first one's luma matches the source's.
  const std::string A = CommandOutput("ffmpeg -v error -nostdin -i '" + In + "' -frames:v 1 -f rawvideo -pix_fmt gray -");
  const std::string B = CommandOutput("ffmpeg -v error -nostdin -i '" + Path + "' -frames:v 1 -f rawvideo -pix_fmt gray -");
  // Gray output is one byte a pixel, so the first picture is 64 * 48 = 3072 bytes.
  ASSERT_EQ(A.size(), size_t(64 * 48));
  ASSERT_EQ(B.size(), A.size());
  int64_t Diff = 0;
  // Cast to uint8_t first, because char may be signed: a luma of 200 would otherwise read as -56
  // and spoil the difference.
  for (size_t I = 0; I < A.size(); ++I) Diff += std::abs(int(uint8_t(A[I])) - int(uint8_t(B[I])));
  // The mean difference for a pixel, in steps of 0 to 255. Encoding again is lossy, so the
  // pictures must be close rather than equal.
  EXPECT_LT(double(Diff) / double(A.size()), 8.0);
}

}  // namespace
