// Time true to the source on a plain conversion: clips made by the ffmpeg
// command line are named on the built program's command line, queued and
// converted by its task list; the outputs are read back by the command-line
// tools and compared with what the sources hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../../media/ffmpeg/TestClips.h"
#include "ChildProcess.h"
#include "CommandOutput.h"
#include "TaskTestTools.h"

namespace {

class SourceTiming : public testing::Test {
protected:
  int Run(const std::vector<std::string>& Args, std::map<std::string, std::string> Env = {}) {
    Env.insert({{"XDG_DATA_HOME", Tmp.SysPath() + "/data"},
                {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"},
                {"VC_HEADLESS", "1"}});
    return RunChild(VC_PROGRAM, Args, EnvironmentWith(Env), Out(), Err(), 300000);
  }
  std::string Out() const { return Tmp.SysPath() + "/stdout.txt"; }
  std::string Err() const { return Tmp.SysPath() + "/stderr.txt"; }

  TTempFolder Tmp;
  TTestClips Clips;
  // Tasks read here measure nothing (the program measured).
  TFakeClips NoProbe;
};

// "<entries>" of the first stream of a kind, one value a line.
std::string TimingProbe(const std::string& File, const char* Stream, const std::string& Entries) {
  return CommandOutput(std::string("ffprobe -v error -count_frames -select_streams ") + Stream +
                       " -show_entries " + Entries + " -of default=noprint_wrappers=1:nokey=1 '" + File + "'");
}

// Seconds from the start of the file's sound to its first sample louder than
// a quarter of full scale; -1 when none is.
double TimingSoundOnset(const std::string& File) {
  const std::string Raw =
      CommandOutput("ffmpeg -nostdin -v error -i '" + File + "' -map 0:a:0 -ac 1 -ar 44100 -f s16le -");
  for (size_t I = 0; I + 1 < Raw.size(); I += 2) {
    int16_t V;
    std::memcpy(&V, Raw.data() + I, 2);
    if (std::abs(int(V)) > 8192) return double(I / 2) / 44100;
  }
  return -1;
}

// Picture Index of the file as grey bytes at 80x60 (its own timing).
std::string TimingPicture(const std::string& File, int Index) {
  return CommandOutput("ffmpeg -nostdin -v error -i '" + File + "' -vf 'select=eq(n\\," + std::to_string(Index) +
                       "),scale=80:60,format=gray' -frames:v 1 -f rawvideo -");
}

// The mean absolute difference of two pictures of one size; a large value
// when they cannot be compared.
double TimingPictureDistance(const std::string& A, const std::string& B) {
  if (A.empty() || A.size() != B.size()) return 1e9;
  double Sum = 0;
  for (size_t I = 0; I < A.size(); ++I) Sum += std::abs(int(uint8_t(A[I])) - int(uint8_t(B[I])));
  return Sum / double(A.size());
}

// An MP4's boxes between Begin and End: (type, offset, size) each; boxes of
// 64-bit size end the walk (the test clips hold none).
struct TTimingBox {
  std::string Type;
  size_t At = 0, Size = 0;
};

uint32_t TimingBig32(const std::string& B, size_t At) {
  return uint32_t(uint8_t(B[At])) << 24 | uint32_t(uint8_t(B[At + 1])) << 16 | uint32_t(uint8_t(B[At + 2])) << 8 |
         uint32_t(uint8_t(B[At + 3]));
}

void TimingPutBig32(std::string& B, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I) B[At + I] = char(V >> (24 - 8 * I));
}

std::vector<TTimingBox> TimingBoxes(const std::string& B, size_t Begin, size_t End) {
  std::vector<TTimingBox> Boxes;
  while (Begin + 8 <= End) {
    const uint32_t Size = TimingBig32(B, Begin);
    if (Size < 8 || Begin + Size > End) break;
    Boxes.push_back({B.substr(Begin + 4, 4), Begin, Size});
    Begin += Size;
  }
  return Boxes;
}

// The child box of Parent (inside its 8-byte header) of a type; Size 0 when
// there is none.
TTimingBox TimingChild(const std::string& B, const TTimingBox& Parent, const char* Type) {
  for (const TTimingBox& Box : TimingBoxes(B, Parent.At + 8, Parent.At + Parent.Size))
    if (Box.Type == Type) return Box;
  return {};
}

// The MP4 in B with the length its picture track and its header state
// (movie header, track header, media header; version 0 boxes) set to Seconds;
// the edit list and the sample tables are left as they are, so every
// picture is still in the file. False when a box is missing.
bool TimingStateVideoLength(std::string& B, double Seconds) {
  TTimingBox Moov;
  for (const TTimingBox& Box : TimingBoxes(B, 0, B.size()))
    if (Box.Type == "moov") Moov = Box;
  const TTimingBox Mvhd = TimingChild(B, Moov, "mvhd");
  if (!Mvhd.Size || B[Mvhd.At + 8] != 0) return false;
  const uint32_t MovieLength = uint32_t(std::lround(Seconds * TimingBig32(B, Mvhd.At + 20)));
  TimingPutBig32(B, Mvhd.At + 24, MovieLength);
  for (const TTimingBox& Trak : TimingBoxes(B, Moov.At + 8, Moov.At + Moov.Size)) {
    if (Trak.Type != "trak") continue;
    const TTimingBox Mdia = TimingChild(B, Trak, "mdia");
    const TTimingBox Hdlr = TimingChild(B, Mdia, "hdlr");
    if (!Hdlr.Size || B.compare(Hdlr.At + 16, 4, "vide") != 0) continue;
    const TTimingBox Tkhd = TimingChild(B, Trak, "tkhd"), Mdhd = TimingChild(B, Mdia, "mdhd");
    if (!Tkhd.Size || !Mdhd.Size || B[Tkhd.At + 8] != 0 || B[Mdhd.At + 8] != 0) return false;
    TimingPutBig32(B, Tkhd.At + 28, MovieLength);
    TimingPutBig32(B, Mdhd.At + 24, uint32_t(std::lround(Seconds * TimingBig32(B, Mdhd.At + 20))));
    return true;
  }
  return false;
}

// NTSC pictures with a sound that starts half a second after them (a tone
// 0.3 s into it) and so runs half a second past them: the output holds
// every picture (the last one held to the end of the sound), its sound
// starts with the pictures and keeps the tone at 0.8 s, and it ends with the
// sound.
TEST_F(SourceTiming, LateSoundKeepsItsPlaceAndTheOutputItsLength) {
  const std::string Clip =
      Clips.Make("late.mov", "-f lavfi -i testsrc2=size=320x240:rate=30000/1001:duration=1.5 -itsoffset 0.5 -f lavfi "
                             "-i 'aevalsrc=if(gte(t\\,0.3)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=1.5' -c:v libx264 "
                             "-preset ultrafast -c:a pcm_s16le");
  ASSERT_FALSE(Clip.empty());
  ASSERT_EQ(TimingProbe(Clip, "v:0", "stream=nb_read_frames"), "45\n");
  ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
  const std::string Output = Clips.Path("late.converted.mp4");
  // 2.0 s at 30000/1001: 59 or 60 pictures, the first 45 the source's.
  int Count = 0;
  ASSERT_EQ(std::sscanf(TimingProbe(Output, "v:0", "stream=start_time,nb_read_frames").c_str(), "0.000000\n%d", &Count),
            1);
  EXPECT_GE(Count, 59);
  EXPECT_LE(Count, 60);
  EXPECT_LT(TimingPictureDistance(TimingPicture(Output, Count - 1), TimingPicture(Output, 44)), 1.0);
  EXPECT_LT(TimingPictureDistance(TimingPicture(Output, 44), TimingPicture(Clip, 44)),
            TimingPictureDistance(TimingPicture(Output, 44), TimingPicture(Clip, 40)));
  EXPECT_EQ(TimingProbe(Output, "a:0", "stream=start_time"), "0.000000\n");
  double Length = 0;
  ASSERT_EQ(std::sscanf(TimingProbe(Output, "a:0", "format=duration").c_str(), "%lf", &Length), 1);
  EXPECT_NEAR(Length, 2.0, 0.04);
  EXPECT_NEAR(TimingSoundOnset(Output), 0.8, 0.023);
}

// Sound that runs past the last picture (4 s of it under 2 s of pictures)
// is kept, as the ffmpeg command line keeps it: the output lasts as long as
// its sound, holds the source's last picture to the end, and its sound
// matches the command line's conversion; the file's line says nothing of a
// cut. Sound that ends with the pictures leaves the length as it was.
TEST_F(SourceTiming, SoundPastTheLastPictureIsKeptUnderTheLastPicture) {
  const std::string Long = Clips.Make("long.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i "
                                                  "sine=duration=4 -c:v libx264 -preset ultrafast -c:a aac");
  const std::string Even = Clips.Make("even.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i "
                                                  "sine=duration=2 -c:v libx264 -preset ultrafast -c:a aac");
  ASSERT_FALSE(Long.empty() || Even.empty());
  ASSERT_EQ(Run({Long, Even}), 0) << ReadText(Err());
  const std::string Said = ReadText(Out());
  EXPECT_EQ(Said.find("of sound were cut"), std::string::npos) << Said;
  struct {
    const char* Name;
    double Length;
  } Cases[] = {{"long", 4.0}, {"even", 2.0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Source = Clips.Path(std::string(C.Name) + ".mp4");
    const std::string Output = Clips.Path(std::string(C.Name) + ".converted.mp4");
    EXPECT_NE(Said.find(Output + ": finished ("), std::string::npos) << Said;
    const std::string Peer = Clips.Path(std::string("peer-") + C.Name + ".mp4");
    const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Source +
                                "' -c:v libx264 -crf 18 -c:a aac '" + Peer + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    double Ours = 0, Theirs = 0;
    ASSERT_EQ(std::sscanf(TimingProbe(Output, "a:0", "stream=duration").c_str(), "%lf", &Ours), 1);
    ASSERT_EQ(std::sscanf(TimingProbe(Peer, "a:0", "stream=duration").c_str(), "%lf", &Theirs), 1);
    EXPECT_NEAR(Ours, C.Length, 0.05);
    EXPECT_NEAR(Ours, Theirs, 0.05);
    ASSERT_EQ(std::sscanf(TimingProbe(Output, "v:0", "format=duration").c_str(), "%lf", &Ours), 1);
    EXPECT_NEAR(Ours, C.Length, 0.05);
    // The sound's tone runs to its end.
    const std::string Raw =
        CommandOutput("ffmpeg -nostdin -v error -ss " + std::to_string(C.Length - 0.3) + " -i '" + Output +
                      "' -map 0:a:0 -ac 1 -ar 44100 -t 0.2 -f s16le -");
    int Loud = 0;
    for (size_t I = 0; I + 1 < Raw.size(); I += 2) {
      int16_t V;
      std::memcpy(&V, Raw.data() + I, 2);
      if (std::abs(int(V)) > 2048) ++Loud;
    }
    EXPECT_GT(Loud, 1000);
  }
  // The last picture is held: the output's picture near its end is the
  // source's last one, not an earlier or an empty one.
  const std::string Output = Clips.Path("long.converted.mp4");
  const std::string Last = TimingPicture(Long, 49);
  int Count = 0;
  ASSERT_EQ(std::sscanf(TimingProbe(Output, "v:0", "stream=nb_read_frames").c_str(), "%d", &Count), 1);
  ASSERT_GT(Count, 90);
  // (Compared in luma: the output's matrix may differ from the source's.)
  const std::string Held = TimingPicture(Output, Count - 1);
  EXPECT_LT(TimingPictureDistance(Held, TimingPicture(Output, 49)), 1.0);
  EXPECT_LT(TimingPictureDistance(Held, Last), TimingPictureDistance(Held, TimingPicture(Long, 45)));
}

// The length of a source's sound the converter measured is handed on to the
// task list it starts, with the probes; what a process finds handed on for
// the file as it was before a change, or malformed, it does not take: it
// measures the sound itself, and the output keeps the sound to its end.
TEST_F(SourceTiming, AHandedOnSoundLengthOfAnotherVersionOfTheSourceIsMeasuredAgain) {
  const std::string Long = Clips.Make("stale.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i "
                                                   "sine=duration=4 -c:v libx264 -preset ultrafast -c:a aac");
  ASSERT_FALSE(Long.empty());
  struct stat St {};
  ASSERT_EQ(stat(Long.c_str(), &St), 0);
  // The file's key with the time it had a nanosecond before: a length of
  // 2 s handed on for that version, then an entry cut short.
  const std::string Key = Long + ":" + std::to_string(int64_t(St.st_mtim.tv_sec)) + "." +
                          std::to_string(int64_t(St.st_mtim.tv_nsec) - 1) + ":" + std::to_string(int64_t(St.st_size)) +
                          ":" + std::to_string(uint64_t(St.st_dev)) + ":" + std::to_string(uint64_t(St.st_ino));
  const std::string Handed = std::to_string(Key.size()) + ":" + Key + " 2000;" + std::to_string(Long.size()) + ":" + Long;
  ASSERT_EQ(Run({Long}, {{"VC_HEARD_SOURCES", Handed}}), 0) << ReadText(Err());
  double Heard = 0;
  const std::string Output = Clips.Path("stale.converted.mp4");
  ASSERT_EQ(std::sscanf(TimingProbe(Output, "a:0", "stream=duration").c_str(), "%lf", &Heard), 1);
  EXPECT_NEAR(Heard, 4.0, 0.05);
  ASSERT_EQ(std::sscanf(TimingProbe(Output, "v:0", "format=duration").c_str(), "%lf", &Heard), 1);
  EXPECT_NEAR(Heard, 4.0, 0.05);
}

// A variable-rate MP4 (steps of 40, 60 and 70 ms; the last picture at
// 2.01 s, to 2.05 s) whose picture track and header state 1.93 s: the
// ffmpeg command line reads every picture and keeps the sound to its end,
// and so does the program. Its output is the one the same file with its
// true lengths gives, it ends on the source's last picture, and its sound
// lasts as long as the command line's conversion's, within one AAC frame.
TEST_F(SourceTiming, PicturesStampedPastTheStatedLengthAreKept) {
  const std::string True =
      Clips.Make("true.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i sine=duration=2.05 "
                             "-vf \"settb=1/1000,setpts='N*0.04/TB+if(gte(N\\,10)\\,0.02/TB\\,0)+"
                             "if(gte(N\\,30)\\,0.03/TB\\,0)'\" -fps_mode vfr -enc_time_base:v 1/1000 "
                             "-c:v libx264 -preset ultrafast -c:a aac");
  ASSERT_FALSE(True.empty());
  std::string Bytes = TTestClips::Read(True);
  ASSERT_TRUE(TimingStateVideoLength(Bytes, 1.93));
  const std::string Clip = Clips.Write("stated.mp4", Bytes);
  ASSERT_EQ(TimingProbe(Clip, "v:0", "stream=duration,nb_read_frames"), "1.930000\n50\n");
  ASSERT_EQ(TimingProbe(Clip, "v:0", "format=duration"), "1.930000\n");
  ASSERT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" + Clip +
                          "' | tail -n 1"),
            "2.010000\n");
  ASSERT_EQ(Run({True, Clip}), 0) << ReadText(Err());
  const std::string Ours = Clips.Path("stated.converted.mp4"), Whole = Clips.Path("true.converted.mp4");
  const std::string Peer = Clips.Path("peer-stated.mp4");
  const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Clip +
                              "' -c:v libx264 -crf 18 -c:a aac '" + Peer + "'";
  ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
  const std::string Pictures = TimingProbe(Ours, "v:0", "stream=nb_read_frames");
  EXPECT_EQ(Pictures, TimingProbe(Whole, "v:0", "stream=nb_read_frames"));
  double Length = 0, PeerLength = 0;
  ASSERT_EQ(std::sscanf(TimingProbe(Ours, "v:0", "stream=duration").c_str(), "%lf", &Length), 1);
  ASSERT_EQ(std::sscanf(TimingProbe(Peer, "v:0", "stream=duration").c_str(), "%lf", &PeerLength), 1);
  EXPECT_NEAR(Length, 2.05, 0.011);
  // The command line ends on the last picture's stamp plus one of its
  // (faster) output frames: within one source frame.
  EXPECT_NEAR(Length, PeerLength, 0.04);
  const int Count = std::atoi(Pictures.c_str());
  ASSERT_GT(Count, 0);
  // (Compared in luma: the output's matrix may differ from the source's.)
  const std::string End = TimingPicture(Ours, Count - 1);
  EXPECT_LT(TimingPictureDistance(End, TimingPicture(Whole, Count - 1)), 1.0);
  EXPECT_LT(TimingPictureDistance(End, TimingPicture(Clip, 49)), TimingPictureDistance(End, TimingPicture(Clip, 48)));
  double Heard = 0, PeerHeard = 0;
  ASSERT_EQ(std::sscanf(TimingProbe(Ours, "a:0", "stream=duration").c_str(), "%lf", &Heard), 1);
  ASSERT_EQ(std::sscanf(TimingProbe(Peer, "a:0", "stream=duration").c_str(), "%lf", &PeerHeard), 1);
  EXPECT_NEAR(Heard, 2.05, 0.024);
  EXPECT_NEAR(Heard, PeerHeard, 1024.0 / 44100);
}

// A file cut short (a faststart MP4 whose end is missing) converts what it
// holds: every picture the decoder gives before the cut, to the end of the
// latest shown of them, as many pictures as the command line's conversion
// holds, and its line says where the source ends. Pictures coded ahead of
// their turn (B-frames) count too: the decoder hands out the ones it holds
// back at the end (pictures of the cut group that are missing are filled by
// the one before, as on the command line).
TEST_F(SourceTiming, ASourceCutShortKeepsEveryPictureBeforeTheCutAndSaysSo) {
  struct {
    const char* Name;
    const char* Coding;
    double Kept;  // the part of the file kept
  } Cases[] = {{"half", "-preset ultrafast", 0.5}, {"b-frames", "-preset medium -bf 3", 0.97}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Whole = Clips.Make(std::string(C.Name) + "-whole.mp4",
                                         "-f lavfi -i testsrc2=size=320x240:rate=30:duration=2 -f lavfi -i "
                                         "sine=duration=2 -c:v libx264 " + std::string(C.Coding) +
                                             " -c:a aac -movflags +faststart");
    ASSERT_FALSE(Whole.empty());
    const std::string Bytes = TTestClips::Read(Whole);
    const std::string Clip =
        Clips.Write(std::string(C.Name) + ".mp4", Bytes.substr(0, size_t(double(Bytes.size()) * C.Kept)));
    int Present = 0;
    ASSERT_EQ(std::sscanf(TimingProbe(Clip, "v:0", "stream=nb_read_frames").c_str(), "%d", &Present), 1);
    ASSERT_GT(Present, 10);
    ASSERT_LT(Present, 60);
    ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
    const std::string Output = Clips.Path(std::string(C.Name) + ".converted.mp4");
    const std::string Peer = Clips.Path(std::string("peer-") + C.Name + ".mp4");
    const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel quiet -y -i '" + Clip +
                                "' -c:v libx264 -preset ultrafast -an '" + Peer + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    int Shown = 0;
    ASSERT_EQ(std::sscanf(TimingProbe(Peer, "v:0", "stream=nb_read_frames").c_str(), "%d", &Shown), 1);
    EXPECT_GE(Shown, Present);
    EXPECT_LE(Shown, Present + 3);
    EXPECT_EQ(TimingProbe(Output, "v:0", "stream=nb_read_frames"), std::to_string(Shown) + "\n");
    const int Hundredths = int(std::lround(Shown * 100 / 30.0));
    char End[40];
    std::snprintf(End, sizeof End, "00:%02d.%02d", Hundredths / 100, Hundredths % 100);
    const std::string Said = ReadText(Out());
    EXPECT_NE(Said.find(Output + ": finished ("), std::string::npos) << Said;
    EXPECT_NE(Said.find(std::string("the source ends early at ") + End + " (damaged)"), std::string::npos) << Said;
  }
}

// An MPEG-2 transport stream starts its pictures and sound at its own clock
// (about 1.43 s here, its sound 11 ms before): the output holds the same
// pictures at the same places, none a picture late or early, and both of
// its streams start at 0.
TEST_F(SourceTiming, ATransportStreamKeepsItsPicturesInPlace) {
  const std::string Clip = Clips.Make("stream.ts", "-f lavfi -i testsrc2=size=320x240:rate=30:duration=1 -f lavfi -i "
                                                   "sine=duration=1 -c:v mpeg2video -q:v 2 -c:a mp2");
  ASSERT_FALSE(Clip.empty());
  int Count = 0;
  ASSERT_EQ(std::sscanf(TimingProbe(Clip, "v:0", "stream=nb_read_frames").c_str(), "%d", &Count), 1);
  ASSERT_EQ(Count, 30);
  ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
  const std::string Output = Clips.Path("stream.converted.mp4");
  EXPECT_EQ(TimingProbe(Output, "v:0", "stream=nb_read_frames,start_time"), "0.000000\n30\n");
  EXPECT_EQ(TimingProbe(Output, "a:0", "stream=start_time"), "0.000000\n");
  for (int Index : {5, 20}) {
    SCOPED_TRACE(Index);
    const std::string Got = TimingPicture(Output, Index);
    const double Same = TimingPictureDistance(Got, TimingPicture(Clip, Index));
    EXPECT_LT(Same, TimingPictureDistance(Got, TimingPicture(Clip, Index - 1)));
    EXPECT_LT(Same, TimingPictureDistance(Got, TimingPicture(Clip, Index + 1)));
  }
}

// Two recordings joined end to end (put together as they are, each part's
// stamps starting again at its own clock): the whole file converts, as many
// pictures as the command line's conversion writes (600), the second
// part's pictures after the first's at their places, its sound (a tone of
// its own) under them and the length both parts' (24 s), and the line
// says nothing of an early end.
TEST_F(SourceTiming, RecordingsJoinedEndToEndConvertWhole) {
  const std::string Coding = " -t 12 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac";
  const std::string First = Clips.Make("first.ts", "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
                                                   "sine=frequency=440:sample_rate=48000" + Coding);
  const std::string Second = Clips.Make("second.ts", "-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i "
                                                     "sine=frequency=880:sample_rate=48000 -vf negate" + Coding);
  ASSERT_FALSE(First.empty() || Second.empty());
  const std::string Clip = Clips.Write("joined.ts", TTestClips::Read(First) + TTestClips::Read(Second));
  // (The stream is listed under its program too.)
  ASSERT_EQ(TimingProbe(Clip, "v:0", "stream=nb_read_frames").substr(0, 4), "600\n");
  ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
  const std::string Output = Clips.Path("joined.converted.mp4");
  const std::string Said = ReadText(Out());
  EXPECT_NE(Said.find(Output + ": finished ("), std::string::npos) << Said;
  EXPECT_EQ(Said.find("ends early"), std::string::npos) << Said;
  int Count = 0;
  ASSERT_EQ(std::sscanf(TimingProbe(Output, "v:0", "stream=nb_read_frames").c_str(), "%d", &Count), 1);
  EXPECT_NEAR(Count, 600, 1);
  double Length = 0;
  ASSERT_EQ(std::sscanf(TimingProbe(Output, "a:0", "stream=duration").c_str(), "%lf", &Length), 1);
  EXPECT_NEAR(Length, 24.0, 0.1);
  // Pictures of either part at their places (compared in luma): each the
  // source picture of its time, or the one before it for all alike (the
  // sound leads the pictures by 21 ms, which puts them one picture later).
  std::vector<int> Offsets;
  for (const auto& [Index, Source, From] : {std::tuple{100, First, 100}, std::tuple{450, Second, 150},
                                            std::tuple{590, Second, 290}}) {
    SCOPED_TRACE(Index);
    const std::string Got = TimingPicture(Output, Index);
    int Best = 0;
    double Least = 1e9;
    for (int Offset = -3; Offset <= 3; ++Offset) {
      const double D = TimingPictureDistance(Got, TimingPicture(Source, From + Offset));
      if (D < Least) Least = D, Best = Offset;
    }
    EXPECT_LE(std::abs(Best), 1);
    Offsets.push_back(Best);
  }
  EXPECT_EQ(Offsets, std::vector<int>(3, Offsets.front()));
  // Each part's tone under its pictures: counted by zero crossings over a
  // second in the middle of each part.
  for (const auto& [At, Hz] : {std::pair{5.5, 440.0}, std::pair{17.5, 880.0}}) {
    SCOPED_TRACE(At);
    const std::string Raw = CommandOutput("ffmpeg -nostdin -v error -ss " + std::to_string(At) + " -i '" + Output +
                                          "' -map 0:a:0 -ac 1 -ar 44100 -t 1 -f s16le -");
    ASSERT_GE(Raw.size(), 88000u);
    int Crossings = 0;
    int16_t Before = 0;
    for (size_t I = 0; I + 1 < Raw.size(); I += 2) {
      int16_t V;
      std::memcpy(&V, Raw.data() + I, 2);
      Crossings += I > 0 && (V < 0) != (Before < 0);
      Before = V;
    }
    EXPECT_NEAR(Crossings / 2.0 / (double(Raw.size()) / 2 / 44100), Hz, Hz * 0.03);
  }
}

}  // namespace
