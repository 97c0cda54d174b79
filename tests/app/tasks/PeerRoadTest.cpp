// The plain conversion against the ffmpeg command line: clips made by the
// ffmpeg command line are named on the built program's command line and
// converted with the default preset; each output is compared, per stream or
// per plane, with the command line's own conversion of the same clip (the
// sound track taken, the language and colour tags, the colour of interlaced
// pictures, where the pictures end, sound that leads the picture, the
// stereo mix of surround sound, HDR light levels).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../../media/ffmpeg/TestClips.h"
#include "ChildProcess.h"
#include "CommandOutput.h"
#include "TaskTestTools.h"
#include "X264Settings.h"

namespace {

class PeerRoad : public testing::Test {
protected:
  int Run(const std::vector<std::string>& Args) {
    return RunChild(VC_PROGRAM, Args,
                    EnvironmentWith({{"HOME", Tmp.SysPath() + "/home"},
                                     {"XDG_DATA_HOME", Tmp.SysPath() + "/data"},
                                     {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"},
                                     {"VC_HEADLESS", "1"}}),
                    Out(), Err(), 300000);
  }
  std::string Out() const { return Tmp.SysPath() + "/stdout.txt"; }
  std::string Err() const { return Tmp.SysPath() + "/stderr.txt"; }
  // The ffmpeg command line's conversion of Clip with its own stream choice.
  std::string PeerConversion(const std::string& Clip, const std::string& Name) {
    const std::string Peer = Clips.Path(Name);
    const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Clip +
                                "' -c:v libx264 -preset ultrafast -crf 18 -c:a aac '" + Peer + "'";
    EXPECT_EQ(std::system(Command.c_str()), 0) << Command;
    return Peer;
  }

  // The 50p source (ffmpeg input arguments Source, then the filters Filter
  // where given) woven into a top-field-first MPEG-2 clip Name.mpg (each
  // frame's top field from one picture, its bottom field from the next;
  // ClipCoding codes it otherwise) and converted: Files the output, the
  // command line's motion-adaptive deinterlace (yadif) and its conversion
  // that keeps the fields woven, both in 4:2:0 coded by x264 with Coding;
  // Original the source's pictures, lossless.
  void ConvertWoven(const std::string& Name, const std::string& Source, const std::string& Filter,
                    const std::string& Coding, std::array<std::string, 3>& Files, std::string& Original,
                    const std::string& ClipCoding = "-c:v mpeg2video -q:v 2 -flags +ilme+ildct -top 1") {
    const std::string Chain = Filter.empty() ? "" : Filter + ",";
    const std::string Clip = Clips.Make(Name + ".mpg", Source + " -vf '" + Chain +
                                                           "tinterlace=mode=interleave_top,setfield=tff' " +
                                                           ClipCoding);
    Original = Clips.Make(Name + "-original.mkv",
                          Source + (Filter.empty() ? "" : " -vf '" + Filter + "'") + " -pix_fmt yuv420p -c:v ffv1");
    ASSERT_FALSE(Clip.empty() || Original.empty());
    ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
    Files = {Clips.Path(Name + ".converted.mp4"), Clips.Path("peer-" + Name + ".mp4"),
             Clips.Path(Name + "-peer.mp4")};
    for (const auto& [Into, Peer] :
         {std::pair{Files[1], "yadif=mode=send_frame,format=yuv420p"}, std::pair{Files[2], "format=yuv420p"}}) {
      const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Clip + "' -vf " + Peer +
                                  " -c:v libx264 " + Coding + " '" + Into + "'";
      ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    }
  }

  TTempFolder Tmp;
  TTestClips Clips;
  // Tasks read here measure nothing (the program measured).
  TFakeClips NoProbe;
};

// "<entries>" of the streams of a kind ("v", "a"), one value a line.
std::string PeerProbe(const std::string& File, const char* Kind, const std::string& Entries) {
  return CommandOutput(std::string("ffprobe -v error -select_streams ") + Kind + " -show_entries " + Entries +
                       " -of default=noprint_wrappers=1:nokey=1 '" + File + "'");
}

// The pitch of the file's first sound stream in Hz, from its zero crossings
// over the sound that is louder than an eighth of full scale.
double PeerPitch(const std::string& File) {
  const std::string Raw =
      CommandOutput("ffmpeg -nostdin -v error -i '" + File + "' -map 0:a:0 -ac 1 -ar 44100 -f s16le -");
  int64_t Crossings = 0, Loud = 0;
  int16_t Before = 0;
  for (size_t I = 0; I + 1 < Raw.size(); I += 2) {
    int16_t V;
    std::memcpy(&V, Raw.data() + I, 2);
    if (std::abs(int(V)) > 4096) ++Loud;
    if (I > 0 && (V < 0) != (Before < 0) && std::abs(int(V) - int(Before)) > 64) ++Crossings;
    Before = V;
  }
  return Loud == 0 ? 0 : double(Crossings) / 2 / (double(Raw.size() / 2) / 44100);
}

// Two sound tracks, the second flagged default (the one players play), each
// with its language, and a picture with its own: the output holds the default
// track (its tone, not the first track's) with its language and the
// picture's language, as the ffmpeg command line's conversion does.
TEST_F(PeerRoad, TheDefaultSoundTrackIsKeptWithItsLanguage) {
  struct {
    const char* Name;
    const char* Flags;  // dispositions of the two sound tracks
    double Pitch;       // of the track a player plays
    const char* Language;
  } Cases[] = {{"second.mkv", "-disposition:a:0 0 -disposition:a:1 default", 1000, "deu"},
               {"second.mp4", "-disposition:a:0 0 -disposition:a:1 default", 1000, "deu"},
               {"none.mkv", "-disposition:a:0 0 -disposition:a:1 0", 440, "eng"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Clip =
        Clips.Make(C.Name, "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -f lavfi -i "
                           "sine=frequency=440:duration=1 -f lavfi -i sine=frequency=1000:duration=1 -map 0 -map 1 "
                           "-map 2 -c:v libx264 -preset ultrafast -c:a aac -metadata:s:v:0 language=fra "
                           "-metadata:s:a:0 language=eng -metadata:s:a:1 language=deu " +
                               std::string(C.Flags));
    ASSERT_FALSE(Clip.empty());
    ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
    const std::string Output = Clips.Path(std::string(C.Name).substr(0, std::string(C.Name).find('.')) +
                                          ".converted.mp4");
    const std::string Peer = PeerConversion(Clip, std::string("peer-") + C.Name + ".mp4");
    EXPECT_EQ(PeerProbe(Output, "a", "stream_tags=language"), std::string(C.Language) + "\n");
    EXPECT_EQ(PeerProbe(Output, "a", "stream_tags=language"), PeerProbe(Peer, "a", "stream_tags=language"));
    EXPECT_EQ(PeerProbe(Output, "v", "stream_tags=language"), "fra\n");
    const double Ours = PeerPitch(Output), Theirs = PeerPitch(Peer);
    std::printf("%s: %.0f Hz / %.0f Hz (ours/the command line's)\n", C.Name, Ours, Theirs);
    EXPECT_NEAR(Ours, C.Pitch, C.Pitch * 0.15);
    EXPECT_NEAR(Ours, Theirs, C.Pitch * 0.15);
  }
}

// HDR10 (BT.2020 primaries, PQ transfer) and HLG sources: the pictures pass
// through as coded and the output keeps the source's primaries and transfer
// in its tags, as the ffmpeg command line's conversion does; read back by
// their tags, source and output show the same colours (a picture brought to
// BT.709 primaries scores far lower). The file's line says the pictures
// were not tone-mapped.
TEST_F(PeerRoad, HDRSourcesKeepTheirPrimariesAndTransfer) {
  struct {
    const char* Name;
    const char* Transfer;
  } Cases[] = {{"pq", "smpte2084"}, {"hlg", "arib-std-b67"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Clip = Clips.Make(
        std::string(C.Name) + ".mp4",
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=0.5 -vf "
        "scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le -c:v libx265 -x265-params "
        "log-level=error:lossless=1 -color_primaries bt2020 -color_trc " + std::string(C.Transfer) +
            " -colorspace bt2020nc -color_range tv");
    ASSERT_FALSE(Clip.empty());
    ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
    const std::string Output = Clips.Path(std::string(C.Name) + ".converted.mp4");
    const std::string Peer = PeerConversion(Clip, std::string("peer-") + C.Name + ".mp4");
    const std::string Tags = "stream=color_primaries,color_transfer";
    EXPECT_EQ(PeerProbe(Output, "v", Tags), std::string(C.Transfer) + "\nbt2020\n");
    EXPECT_EQ(PeerProbe(Output, "v", Tags), PeerProbe(Peer, "v", Tags));
    // Each side's R'G'B' as its own matrix decodes it.
    auto Picture = [](const std::string& File) {
      return CommandOutput("ffmpeg -nostdin -v error -i '" + File +
                           "' -ss 0.24 -frames:v 1 -vf format=rgb24 -f rawvideo -");
    };
    const std::string Want = Picture(Clip), Got = Picture(Output);
    ASSERT_EQ(Want.size(), Got.size());
    ASSERT_FALSE(Want.empty());
    double Sum = 0;
    for (size_t I = 0; I < Want.size(); ++I) Sum += std::pow(double(uint8_t(Want[I])) - double(uint8_t(Got[I])), 2);
    const double PSNR = 10 * std::log10(255.0 * 255.0 * double(Want.size()) / std::max(Sum, 1.0));
    std::printf("%s: RGB %.1f dB\n", C.Name, PSNR);
    EXPECT_GE(PSNR, 30.0);
    const std::string Said = ReadText(Out());
    const std::string Note = std::string("HDR (") + (C.Name == std::string("pq") ? "PQ" : "HLG") +
                             ") kept as coded, not tone-mapped";
    EXPECT_NE(Said.find(Output + ": finished ("), std::string::npos) << Said;
    EXPECT_NE(Said.find(Note), std::string::npos) << Said;
  }
}

// Picture Index of the file as grey bytes at 80x60 (its own timing; its
// pictures as decoded, none repeated).
std::string PeerPicture(const std::string& File, int Index) {
  return CommandOutput("ffmpeg -nostdin -v error -i '" + File + "' -vf 'select=eq(n\\," + std::to_string(Index) +
                       "),scale=80:60,format=gray' -fps_mode passthrough -frames:v 1 -f rawvideo -");
}

// The mean absolute difference of two pictures of one size; a large value
// when they cannot be compared.
double PeerPictureDistance(const std::string& A, const std::string& B) {
  if (A.empty() || A.size() != B.size()) return 1e9;
  double Sum = 0;
  for (size_t I = 0; I < A.size(); ++I) Sum += std::abs(int(uint8_t(A[I])) - int(uint8_t(B[I])));
  return Sum / double(A.size());
}

// The pictures end where their latest shown stamp and its duration end, as
// on the command line, though their decoding stamps (B-frames) trail: a
// variable-rate clip whose last picture comes after a gap, a stream-copy
// cut with an edit list (its track states the cut's length) and a faststart
// MP4 cut short after the last picture of a group coded ahead of its turn
// (its last readable picture after a gap), and clips of 50 and 60 pictures
// a second (faster than the decoder's guess of a picture's length). The
// output holds as many pictures as the command line's conversion, lasts as
// long, and ends on the source's last picture.
TEST_F(PeerRoad, PicturesEndWhereTheLastShownPictureEnds) {
  const std::string Gap = "-f lavfi -i testsrc2=size=320x240:rate=30:duration=4 -f lavfi -i sine=duration=4 -vf "
                          "\"select='not(between(n\\,58\\,60)+between(n\\,115\\,116))',settb=1/1000\" -fps_mode vfr "
                          "-enc_time_base:v 1/1000 -c:v libx264 -preset medium -c:a aac";
  const std::string Whole = Clips.Make("whole.mp4", "-f lavfi -i testsrc2=size=320x240:rate=30:duration=8 -f lavfi -i "
                                                    "sine=duration=8 -c:v libx264 -preset medium -g 30 -c:a aac");
  const std::string Faststart = Clips.Make("faststart.mp4", Gap + " -movflags +faststart");
  ASSERT_FALSE(Whole.empty() || Faststart.empty());
  // The faststart clip ends after its picture at 1.9 s, the last of its group
  // in decoding order: the group's later pictures (2.033 s after the gap and
  // 2.1 s) are in.
  const std::string Packets =
      CommandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,pos,size -of csv=p=0 '" +
                    Faststart + "'");
  const size_t At = Packets.find("\n1.900000,");
  ASSERT_NE(At, std::string::npos) << Packets;
  long Pos = 0, Size = 0;
  ASSERT_EQ(std::sscanf(Packets.c_str() + At + 10, "%ld,%ld", &Pos, &Size), 2);
  auto Rate = [](const std::string& FPS) {
    return "-f lavfi -i testsrc2=size=320x240:rate=" + FPS + ":duration=1 -c:v libx264 -pix_fmt yuv420p";
  };
  struct {
    const char* Name;
    std::string Clip;
    int Pictures;  // of the command line's conversion
  } Cases[] = {
      {"vfr", Clips.Make("vfr.mp4", Gap), 120},
      {"cut", Clips.Path("cut.mp4"), 125},
      {"truncated", Clips.Write("truncated.mp4", TTestClips::Read(Faststart).substr(0, size_t(Pos + Size))), 64},
      {"rate50", Clips.Make("rate50.mp4", Rate("50")), 50},
      {"rate60", Clips.Make("rate60.mp4", Rate("60")), 60}};
  const std::string Cut = "ffmpeg -nostdin -v error -y -ss 1.5 -i '" + Whole + "' -t 4.07 -c copy '" +
                          Clips.Path("cut.mp4") + "'";
  ASSERT_EQ(std::system(Cut.c_str()), 0) << Cut;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_FALSE(C.Clip.empty());
    ASSERT_EQ(Run({C.Clip}), 0) << ReadText(Err());
    const std::string Output = Clips.Path(std::string(C.Name) + ".converted.mp4");
    const std::string Peer = PeerConversion(C.Clip, std::string("peer-") + C.Name + ".mp4");
    auto Probe = [](const std::string& File, const char* Entries) {
      return CommandOutput(std::string("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=") +
                           Entries + " -of csv=p=0 '" + File + "'");
    };
    const std::string Theirs = Probe(Peer, "duration,nb_read_frames"), Ours = Probe(Output, "duration,nb_read_frames");
    std::printf("%s: %s / %s (ours/the command line's: length,pictures)\n", C.Name, Ours.substr(0, Ours.find('\n')).c_str(),
                Theirs.substr(0, Theirs.find('\n')).c_str());
    EXPECT_EQ(Ours, Theirs);
    int Pictures = 0, Shown = 0;
    double Seconds = 0;
    ASSERT_EQ(std::sscanf(Ours.c_str(), "%lf,%d", &Seconds, &Pictures), 2);
    EXPECT_EQ(Pictures, C.Pictures);
    ASSERT_EQ(std::sscanf(Probe(C.Clip, "nb_read_frames").c_str(), "%d", &Shown), 1);
    const std::string End = PeerPicture(Output, Pictures - 1);
    EXPECT_LT(PeerPictureDistance(End, PeerPicture(C.Clip, Shown - 1)),
              PeerPictureDistance(End, PeerPicture(C.Clip, Shown - 2)));
  }
}

// The seconds at which the file's first sound stream turns loud (above an
// eighth of full scale after 50 ms of quiet), read at 8 kHz.
std::vector<double> PeerOnsets(const std::string& File) {
  const std::string Raw =
      CommandOutput("ffmpeg -nostdin -v error -i '" + File + "' -map 0:a:0 -ac 1 -ar 8000 -f s16le -");
  std::vector<double> Onsets;
  size_t Quiet = 400;
  for (size_t I = 0; I + 1 < Raw.size(); I += 2) {
    int16_t V;
    std::memcpy(&V, Raw.data() + I, 2);
    if (std::abs(int(V)) <= 4096) {
      ++Quiet;
      continue;
    }
    if (Quiet >= 400) Onsets.push_back(double(I / 2) / 8000);
    Quiet = 0;
  }
  return Onsets;
}

// Sound that starts before the picture (the picture 2 s or 0.3 s in, by an
// MP4 edit list, in MKV and in MPEG-TS) keeps every sample at its time, as
// on the command line: the beeps at each whole second of the sound are all
// there, where the command line's conversion has them; the first picture is
// shown from the sound's start, the pictures keep their places against the
// sound (the source's picture 30 a second after the picture's start), and
// the output lasts as long as the command line's, with no silence added.
TEST_F(PeerRoad, SoundBeforeThePictureKeepsItsLead) {
  struct {
    const char* Name;
    double Lead;
  } Cases[] = {{"lead.mp4", 2.0}, {"matroska.mkv", 2.0}, {"transport.ts", 0.3}, {"short.mp4", 0.3}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    char Args[600];
    std::snprintf(Args, sizeof Args,
                  "-itsoffset %.1f -t 4 -f lavfi -i testsrc2=size=320x240:rate=30 -t %.1f -f lavfi -i "
                  "\"aevalsrc='0.5*sin(2*PI*1000*t)*lt(mod(t\\,1)\\,0.1)':s=48000\" -c:v libx264 -pix_fmt yuv420p "
                  "-c:a aac -fps_mode passthrough",
                  C.Lead, 4 + C.Lead);
    const std::string Clip = Clips.Make(C.Name, Args);
    ASSERT_FALSE(Clip.empty());
    ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
    const std::string Name = C.Name, Base = Name.substr(0, Name.find('.'));
    const std::string Output = Clips.Path(Base + ".converted.mp4");
    const std::string Peer = PeerConversion(Clip, "peer-" + Base + ".mp4");
    const std::vector<double> Ours = PeerOnsets(Output), Theirs = PeerOnsets(Peer);
    std::string Said;
    for (double T : Ours) Said += std::to_string(T) + " ";
    std::printf("%s: beeps at %s\n", C.Name, Said.c_str());
    const size_t Beeps = size_t(std::floor(4 + C.Lead - 0.1)) + 1;
    ASSERT_EQ(Ours.size(), Beeps) << Said;
    ASSERT_EQ(Theirs.size(), Beeps);
    for (size_t I = 0; I < Beeps; ++I) {
      EXPECT_NEAR(Ours[I], double(I), 0.035) << I;
      EXPECT_NEAR(Ours[I], Theirs[I], 0.025) << I;
    }
    double Length = 0, PeerLength = 0;
    ASSERT_EQ(std::sscanf(PeerProbe(Output, "v", "stream=duration").c_str(), "%lf", &Length), 1);
    ASSERT_EQ(std::sscanf(PeerProbe(Peer, "v", "stream=duration").c_str(), "%lf", &PeerLength), 1);
    EXPECT_NEAR(Length, PeerLength, 0.034);
    EXPECT_NEAR(Length, 4 + C.Lead, 0.05);
    double Heard = 0;
    ASSERT_EQ(std::sscanf(PeerProbe(Output, "a", "stream=duration").c_str(), "%lf", &Heard), 1);
    EXPECT_NEAR(Heard, 4 + C.Lead, 0.05);
    // The picture's start and a second into it, where the picture starts
    // against the sound (on the nearest picture: the muxers shift it a
    // little).
    double Shown = 0, Heard0 = 0;
    ASSERT_EQ(std::sscanf(PeerProbe(Clip, "v", "stream=start_time").c_str(), "%lf", &Shown), 1);
    ASSERT_EQ(std::sscanf(PeerProbe(Clip, "a", "stream=start_time").c_str(), "%lf", &Heard0), 1);
    EXPECT_NEAR(Shown - Heard0, C.Lead, 0.035);
    const std::string First = PeerPicture(Output, 0);
    EXPECT_LT(PeerPictureDistance(First, PeerPicture(Clip, 0)), PeerPictureDistance(First, PeerPicture(Clip, 1)));
    const std::string Later = PeerPicture(Output, int(std::lround((Shown - Heard0) * 30)) + 30);
    const double Same = PeerPictureDistance(Later, PeerPicture(Clip, 30));
    EXPECT_LT(Same, PeerPictureDistance(Later, PeerPicture(Clip, 29)));
    EXPECT_LT(Same, PeerPictureDistance(Later, PeerPicture(Clip, 31)));
  }
}

// The tone of each second of the file's first sound stream: its pitch in Hz
// from the zero crossings over the samples louder than an eighth of full
// scale (0 for a quiet second), where in the second it starts and how long
// it lasts (s).
struct TPeerTone {
  double Hz = 0, Onset = 0, Length = 0;
};
std::vector<TPeerTone> PeerTones(const std::string& File) {
  const std::string Raw =
      CommandOutput("ffmpeg -nostdin -v error -i '" + File + "' -map 0:a:0 -ac 1 -ar 44100 -f s16le -");
  std::vector<TPeerTone> Tones;
  const size_t Count = Raw.size() / 2;
  for (size_t From = 0; From < Count; From += 44100) {
    const size_t To = std::min(Count, From + 44100);
    std::vector<int16_t> V(To - From);
    std::memcpy(V.data(), Raw.data() + From * 2, V.size() * 2);
    size_t First = V.size(), Last = 0;
    for (size_t I = 0; I < V.size(); ++I)
      if (std::abs(int(V[I])) > 4096) {
        First = std::min(First, I);
        Last = I;
      }
    TPeerTone T;
    if (First < Last) {
      int64_t Crossings = 0;
      for (size_t I = First + 1; I <= Last; ++I) Crossings += (V[I] < 0) != (V[I - 1] < 0);
      T.Hz = double(Crossings) / 2 / (double(Last - First + 1) / 44100);
      T.Onset = double(First) / 44100;
      T.Length = double(Last - First + 1) / 44100;
    }
    Tones.push_back(T);
  }
  return Tones;
}

// A clip whose sound has a hole, or a damaged stretch, keeps every later
// second of sound at its time, as the command line's conversion placing
// the sound by its stamps (aresample=async) has it: each second begins with
// a beep of its own pitch (500 Hz and up), and each second's pitch and
// onset are the source's wherever the command line's conversion hears it
// whole (the beep of a second cut by the hole or the damage may be heard in
// part).
// The rows: the sound's frames from 2 s to 3 s left out (Matroska); an
// MPEG-TS recording with 64 KiB of garbage at half its size (1.5 s of
// packets lost; the encode says on standard error which stretch of the
// sound the recording lost); an MP4 with 256 KiB of garbage at half its size and its
// index intact, whose garbage the sound decoder takes for a new channel
// layout (the sound after the damage is decoded again, and the encode says
// on standard error which stretch of the sound could not be decoded); a
// variable-rate clip whose last two pictures are left out, its sound
// running 67 ms past its last picture (the sound is kept whole, the last
// picture held under it).
TEST_F(PeerRoad, SoundKeepsItsTimeAfterAHoleOrDamage) {
  auto Beeps = [](int Step, int Seconds) {
    return "-f lavfi -i \"aevalsrc='0.5*sin(2*PI*(500+" + std::to_string(Step) +
           "*floor(t))*t)*lt(mod(t\\,1)\\,0.1)':s=48000\" -t " + std::to_string(Seconds);
  };
  // Garbage of a fixed pattern over Bytes at half the clip's size.
  auto Damage = [this](const std::string& Clip, const std::string& Name, size_t Bytes) {
    if (Clip.empty()) return std::string();
    std::string Data = TTestClips::Read(Clip);
    uint32_t X = 12345;
    for (size_t I = Data.size() / 2; I < Data.size() / 2 + Bytes && I < Data.size(); ++I) {
      X = X * 1103515245u + 12345u;
      Data[I] = char(X >> 24);
    }
    return Clips.Write(Name, Data);
  };
  const std::string Picture = "-f lavfi -i testsrc2=size=320x240:rate=25 ";
  const std::string Coding = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac";
  struct {
    const char* Name;
    std::string Clip;
    int Step;        // Hz from one second's beep to the next
    double Seconds;  // of the output
    const char* Said;  // on standard error
  } Cases[] = {
      {"gap", Clips.Make("gap.mkv", Picture + Beeps(250, 6) + " -af \"aselect='not(between(t\\,2\\,2.9999))'\"" +
                                        Coding),
       250, 6, ""},
      {"recording", Damage(Clips.Make("whole.ts", Picture + Beeps(50, 20) + Coding), "recording.ts", 64 << 10), 50, 20,
       "recording.ts: part of the sound is damaged: 1 stretch between "},
      {"damaged", Damage(Clips.Make("whole.mp4", Picture + Beeps(50, 20) + Coding), "damaged.mp4", 256 << 10), 50, 20,
       "damaged.mp4: part of the sound is damaged: "},
      {"vfr", Clips.Make("vfr.mp4", "-f lavfi -i testsrc2=size=320x240:rate=30:duration=4 " + Beeps(250, 4) +
                                        " -vf \"select='not(between(n\\,118\\,119))',settb=1/1000\" -fps_mode vfr "
                                        "-enc_time_base:v 1/1000 -c:v libx264 -preset medium -c:a aac"),
       250, 4, ""}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_FALSE(C.Clip.empty());
    ASSERT_EQ(Run({C.Clip}), 0) << ReadText(Err());
    const std::string Output = Clips.Path(std::string(C.Name) + ".converted.mp4");
    const std::string Peer = Clips.Path(std::string("peer-") + C.Name + ".mp4");
    const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel quiet -y -i '" + C.Clip +
                                "' -vn -af aresample=async=1 -c:a aac '" + Peer + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    const std::vector<TPeerTone> Ours = PeerTones(Output), Theirs = PeerTones(Peer);
    std::string Heard;
    for (const TPeerTone& T : Ours) Heard += std::to_string(int(std::lround(T.Hz))) + " ";
    std::printf("%s: %s Hz a second\n", C.Name, Heard.c_str());
    double Sound = 0, Shown = 0;
    ASSERT_EQ(std::sscanf(PeerProbe(Output, "a", "stream=duration").c_str(), "%lf", &Sound), 1);
    ASSERT_EQ(std::sscanf(PeerProbe(Output, "v", "stream=duration").c_str(), "%lf", &Shown), 1);
    EXPECT_NEAR(Sound, C.Seconds, 0.05);
    EXPECT_NEAR(Shown, C.Seconds, 0.05);
    ASSERT_GE(Ours.size(), size_t(C.Seconds));
    int Heards = 0;
    for (size_t I = 0; I < size_t(C.Seconds) && I < Theirs.size(); ++I) {
      SCOPED_TRACE(I);
      const double Want = 500 + C.Step * double(I);
      if (Ours[I].Length > 0.05) {
        // A second's beep heard is the source's, at its place.
        EXPECT_NEAR(Ours[I].Hz, Want, Want * 0.06);
        EXPECT_LT(Ours[I].Onset, 0.05);
      }
      // Where the command line's conversion has the whole beep, so does
      // ours.
      if (Theirs[I].Length > 0.09 && std::abs(Theirs[I].Hz - Want) < Want * 0.02) {
        ++Heards;
        EXPECT_NEAR(Ours[I].Hz, Theirs[I].Hz, Want * 0.02);
        EXPECT_NEAR(Ours[I].Onset, Theirs[I].Onset, 0.01);
      }
    }
    EXPECT_GE(Heards, int(C.Seconds) - 8);
    const std::string Told = ReadText(Err());
    if (*C.Said) {
      EXPECT_NE(Told.find(std::string("videoconverter: ") + Clips.Path(C.Said)), std::string::npos) << Told;
    } else {
      EXPECT_EQ(Told.find("damaged"), std::string::npos) << Told;
    }
  }
  // The variable-rate clip's last picture is the source's, held to the end.
  const std::string Last = PeerPicture(Clips.Path("vfr.converted.mp4"), 119);
  EXPECT_LT(PeerPictureDistance(Last, PeerPicture(Clips.Path("vfr.mp4"), 117)),
            PeerPictureDistance(Last, PeerPicture(Clips.Path("vfr.mp4"), 116)));
}

// The level (dB against full scale) of the tone at each of Hz in each of
// the two channels of the file's first sound stream, over its second half
// second to its 1.5th, read at 8 kHz.
std::vector<std::array<double, 2>> PeerToneLevels(const std::string& File, const std::vector<int>& Hz) {
  const std::string Raw = CommandOutput("ffmpeg -nostdin -v error -i '" + File +
                                       "' -map 0:a:0 -ar 8000 -f s16le -");
  std::vector<std::array<double, 2>> Levels(Hz.size(), {-200.0, -200.0});
  const size_t From = 4000, Count = 8000;
  if (Raw.size() < (From + Count) * 4) return Levels;
  for (size_t F = 0; F < Hz.size(); ++F)
    for (size_t C = 0; C < 2; ++C) {
      double Re = 0, Im = 0;
      for (size_t I = 0; I < Count; ++I) {
        int16_t V;
        std::memcpy(&V, Raw.data() + ((From + I) * 2 + C) * 2, 2);
        const double Phase = 2 * M_PI * Hz[F] * double(I) / 8000;
        Re += V * std::cos(Phase);
        Im += V * std::sin(Phase);
      }
      Levels[F][C] = 20 * std::log10(std::max(2 * std::hypot(Re, Im) / double(Count) / 32768, 1e-9));
    }
  return Levels;
}

// 5.1 and 7.1 sound (a tone of its own in each channel at -18 dB) is mixed
// to stereo with the standard downmix coefficients: each front into its
// side, the centre into both 3 dB below the fronts, each surround into its
// side 3 dB below them (7.1's side and back pairs together as one: each
// 3 dB lower again), the LFE left out, the sum kept from clipping (all
// divided by 1 + 0.707 + 0.707 for 5.1, by 1 + 0.707 + 0.5 + 0.5 for 7.1:
// 7.1's fronts 8.7 dB down, not 10). No channel is lost
// and none crosses to the other side; the centre and fronts stand to each
// other as in the command line's own stereo mix (-ac 2).
TEST_F(PeerRoad, SurroundSoundIsMixedToStereoWithTheStandardCoefficients) {
  struct {
    const char* Name;
    const char* Layout;
    std::vector<const char*> Channels;
    double Scale;  // of the fronts, dB
  } Cases[] = {{"five", "5.1", {"FL", "FR", "FC", "LFE", "BL", "BR"}, -20 * std::log10(1 + 2 * M_SQRT1_2)},
               {"seven", "7.1", {"FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR"}, -20 * std::log10(2 + M_SQRT1_2)}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Inputs, Map, Join;
    std::vector<int> Hz;
    for (size_t I = 0; I < C.Channels.size(); ++I) {
      Hz.push_back(C.Channels[I] == std::string("LFE") ? 100 : 300 + 100 * int(I));
      Inputs += "sine=f=" + std::to_string(Hz.back()) + ":d=2[c" + std::to_string(I) + "];";
      Join += "[c" + std::to_string(I) + "]";
      Map += (I ? "|" : "") + std::to_string(I) + ".0-" + C.Channels[I];
    }
    const std::string Clip = Clips.Make(
        std::string(C.Name) + ".mp4", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -filter_complex \"" +
                                          Inputs + Join + "join=inputs=" + std::to_string(C.Channels.size()) +
                                          ":channel_layout=" + C.Layout + ":map=" + Map +
                                          "[s]\" -map 0:v -map [s] -c:v libx264 -preset ultrafast -c:a aac -b:a 768k");
    ASSERT_FALSE(Clip.empty());
    ASSERT_EQ(PeerProbe(Clip, "a", "stream=channel_layout"), std::string(C.Layout) + "\n");
    ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
    const std::string Output = Clips.Path(std::string(C.Name) + ".converted.mp4");
    ASSERT_EQ(PeerProbe(Output, "a", "stream=channels"), "2\n");
    const std::string Peer = Clips.Path(std::string("peer-") + C.Name + ".mp4");
    const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Clip +
                                "' -vn -ac 2 -c:a aac -b:a 256k '" + Peer + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    const auto Ours = PeerToneLevels(Output, Hz), Theirs = PeerToneLevels(Peer, Hz);
    const double Source = 20 * std::log10(0.125);
    for (size_t I = 0; I < Hz.size(); ++I) {
      const std::string Name = C.Channels[I];
      SCOPED_TRACE(Name);
      std::printf("%s %s: L %.1f R %.1f dB (the command line's: %.1f %.1f)\n", C.Layout, Name.c_str(), Ours[I][0],
                  Ours[I][1], Theirs[I][0], Theirs[I][1]);
      if (Name == "LFE") {
        EXPECT_LT(std::max(Ours[I][0], Ours[I][1]), Source - 40);
        continue;
      }
      const bool Centre = Name == "FC", Surround = Name[0] == 'B' || Name[0] == 'S';
      double Want = Source + C.Scale;
      if (Centre || Surround) Want -= 20 * std::log10(M_SQRT2);
      if (Surround && C.Channels.size() == 8) Want -= 20 * std::log10(M_SQRT2);
      const size_t Side = Name.back() == 'R' ? 1 : 0;
      EXPECT_NEAR(Ours[I][Side], Want, 0.5);
      if (Centre) {
        EXPECT_NEAR(Ours[I][1], Want, 0.5);
        // Against the fronts as on the command line.
        EXPECT_NEAR(Ours[I][0] - Ours[0][0], Theirs[I][0] - Theirs[0][0], 0.5);
      } else {
        EXPECT_LT(Ours[I][1 - Side], Want - 40);
      }
    }
  }
}

// An HDR10 source's mastering display (BT.2020 primaries, D65, 0.0001 to
// 1000 cd/m2) and content light level (MaxCLL 1000, MaxFALL 400), in the
// HEVC stream's own messages (MP4) or in the container too (Matroska), are
// carried into the output: its stream's side data (MP4's mdcv and clli
// boxes) and its H.264 stream's own messages (SEI 137 and 144), which the
// command line's conversion drops. The output stays 8-bit 4:2:0 with the
// source's primaries and transfer in its tags.
TEST_F(PeerRoad, HDRLightLevelsAreKept) {
  const std::string Coding =
      "-f lavfi -i testsrc2=size=320x240:rate=25:duration=0.5 -vf "
      "scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le -c:v libx265 -x265-params "
      "'log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):"
      "max-cll=1000,400' -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc -color_range tv";
  // Red, green, blue and white x and y, the luminances, MaxCLL and MaxFALL.
  const std::string Light = "34000/50000\n16000/50000\n13250/50000\n34500/50000\n7500/50000\n3000/50000\n"
                            "15635/50000\n16450/50000\n1/10000\n10000000/10000\n1000\n400\n";
  const std::string Entries = "stream_side_data=red_x,red_y,green_x,green_y,blue_x,blue_y,white_point_x,white_point_y,"
                              "min_luminance,max_luminance,max_content,max_average";
  for (const char* Name : {"hdr10.mp4", "hdr10.mkv"}) {
    SCOPED_TRACE(Name);
    const std::string Clip = Clips.Make(Name, Coding);
    ASSERT_FALSE(Clip.empty());
    ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
    const std::string Output = Clips.Path(std::string(Name) == "hdr10.mp4" ? "hdr10.converted.mp4"
                                                                           : "hdr10.converted2.mp4");
    ASSERT_EQ(PeerProbe(Output, "v", "stream=pix_fmt,color_transfer,color_primaries"),
              "yuv420p\nsmpte2084\nbt2020\n");
    EXPECT_EQ(PeerProbe(Output, "v", Entries), Light)
        << "the output's side data";
    const std::string Peer = PeerConversion(Clip, std::string("peer-") + Name + ".mp4");
    EXPECT_EQ(PeerProbe(Peer, "v", Entries), "");
    // The coded stream's own messages: x264's mastering display and content
    // light level SEI, with the source's values.
    const std::string Trace = CommandOutput("ffmpeg -nostdin -v trace -i '" + Output +
                                            "' -c copy -bsf:v trace_headers -frames:v 1 -f null - 2>&1");
    auto Values = [&](const std::string& Field) {
      std::string All;
      for (size_t At = Trace.find(" " + Field + " "); At != std::string::npos;
           At = Trace.find(" " + Field + " ", At + 1)) {
        const size_t End = Trace.find('\n', At), Is = Trace.rfind("= ", End);
        if (Is != std::string::npos && Is > At) All += Trace.substr(Is + 2, End - Is - 2) + " ";
      }
      return All;
    };
    EXPECT_EQ(Values("last_payload_type_byte"), "5 137 144 ");
    EXPECT_EQ(Values("display_primaries_x[0]"), "13250 ");
    EXPECT_EQ(Values("max_display_mastering_luminance"), "10000000 ");
    EXPECT_EQ(Values("min_display_mastering_luminance"), "1 ");
    EXPECT_EQ(Values("max_content_light_level"), "1000 ");
    EXPECT_EQ(Values("max_pic_average_light_level"), "400 ");
  }
}

// One picture of File at Seconds as 8-bit 4:2:0 in BT.601 studio range,
// read by its own colour tags (an untagged picture counts as BT.601), so
// that pictures coded with different matrices compare (an empty text when
// it cannot be read). Scale ("W:H") first scales it bicubic to that size.
std::string PeerPlanes(const std::string& File, const char* Seconds, const std::string& Scale = "") {
  const std::string Size = Scale.empty() ? std::string() : Scale + ":flags=bicubic:";
  return CommandOutput("ffmpeg -nostdin -v error -i '" + File + "' -ss " + Seconds + " -frames:v 1 -vf scale=" + Size +
                       "out_color_matrix=bt601:out_range=tv,format=yuv420p -f rawvideo -");
}

// The PSNR of each plane of two 8-bit 4:2:0 pictures of Width x Height.
std::array<double, 3> PeerPlanePSNR(const std::string& A, const std::string& B, int Width, int Height) {
  const size_t Luma = size_t(Width) * Height, Chroma = size_t((Width + 1) / 2) * ((Height + 1) / 2);
  if (A.size() != B.size() || A.size() != Luma + 2 * Chroma) return {0, 0, 0};
  const size_t Start[3] = {0, Luma, Luma + Chroma}, Count[3] = {Luma, Chroma, Chroma};
  std::array<double, 3> P{};
  for (size_t C = 0; C < 3; ++C) {
    double Sum = 0;
    for (size_t I = Start[C]; I < Start[C] + Count[C]; ++I)
      Sum += std::pow(double(uint8_t(A[I])) - double(uint8_t(B[I])), 2);
    P[C] = Sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(Count[C]) / Sum);
  }
  return P;
}

// Each plane's PSNR of three 320 x 240 conversions (Files) at Seconds
// against the original's picture, printed with Label and the conversions'
// Names.
std::array<std::array<double, 3>, 3> PeerPlanesAt(const std::string& Original, const std::array<std::string, 3>& Files,
                                                  const char* Seconds, const char* Label, const char* Names) {
  const std::string Want = PeerPlanes(Original, Seconds);
  std::array<std::array<double, 3>, 3> P{};
  for (size_t I = 0; I < 3; ++I) P[I] = PeerPlanePSNR(Want, PeerPlanes(Files[I], Seconds), 320, 240);
  std::printf("%s at %s s: Y %.1f/%.1f/%.1f, Cb %.1f/%.1f/%.1f, Cr %.1f/%.1f/%.1f dB (%s)\n", Label, Seconds, P[0][0],
              P[1][0], P[2][0], P[0][1], P[1][1], P[2][1], P[0][2], P[1][2], P[2][2], Names);
  return P;
}

// A top-field-first clip woven from a 50p source (each frame's top field
// from one picture, its bottom field from the next), in MPEG-2 4:2:0 and
// 4:2:2 and in H.264 4:4:4: against the picture its first field comes
// from, the output's Cb and Cr score above the command line's conversion
// that keeps the fields woven (chroma combed where the picture moves), by
// at least half a dB in 4:2:0 (in 4:2:2 and 4:4:4, whose woven chroma the
// conversion to 4:2:0 averages over both fields, by 0.5 to 1.3 dB: at
// least a fifth of a dB), and as well as the command line's motion-adaptive
// deinterlace (yadif), which also takes the other pictures into account, to
// half a dB (they score as well as it or up to 1.4 dB above it: the field's
// own chroma rows come through as they are; the half dB leaves room for the
// encoder's threads); its luma scores as well as yadif's.
TEST_F(PeerRoad, InterlacedColourIsTakenFieldByField) {
  const struct {
    const char* Name;
    const char* Coding;
    double AboveWoven;
  } Layouts[] = {{"woven", "-c:v mpeg2video -q:v 2 -flags +ilme+ildct -top 1", 0.5},
                 {"woven422", "-pix_fmt yuv422p -c:v mpeg2video -q:v 2 -flags +ilme+ildct -top 1", 0.2},
                 {"woven444", "-pix_fmt yuv444p -c:v libx264 -crf 6 -flags +ilme+ildct -x264-params interlaced=1:tff=1",
                  0.2}};
  for (const auto& L : Layouts) {
    SCOPED_TRACE(L.Name);
    std::array<std::string, 3> Files;
    std::string Original;
    ASSERT_NO_FATAL_FAILURE(ConvertWoven(L.Name, "-f lavfi -i testsrc2=size=320x240:rate=50:duration=1", "",
                                         "-crf 18", Files, Original, L.Coding));
    ASSERT_EQ(PeerProbe(Files[0], "v", "stream=width,height,pix_fmt"), "320\n240\nyuv420p\n");
    for (const char* Seconds : {"0.2", "0.52"}) {
      SCOPED_TRACE(Seconds);
      const auto [Ours, Theirs, Combed] = PeerPlanesAt(Original, Files, Seconds, L.Name, "ours/yadif/woven");
      EXPECT_GE(Ours[1], Combed[1] + L.AboveWoven);
      EXPECT_GE(Ours[2], Combed[2] + L.AboveWoven);
      EXPECT_GE(Ours[0], Theirs[0] - 0.5);
      EXPECT_GE(Ours[1], Theirs[1] - 0.5);
      EXPECT_GE(Ours[2], Theirs[2] - 0.5);
    }
  }
}

// A woven top-field-first MPEG-2 clip whose picture moves in colour alone:
// flat grey luma, Cb and Cr on a circle of 40 levels whose hue turns across
// the picture and by 30 degrees from each picture to the next, so its
// fields differ by 12 to 25 levels of chroma and none in luma. Each field
// keeps to its own chroma rows: against the picture its first field comes
// from, the output's Cb and Cr score within a dB of the command line's
// motion-adaptive deinterlace (yadif) coded at the same rate (x264's
// defaults, as the output is), and far above the conversion that keeps the
// fields woven (a comb of colour on every other row).
TEST_F(PeerRoad, InterlacedColourMotionAloneIsTakenFieldByField) {
  std::array<std::string, 3> Files;
  std::string Original;
  ASSERT_NO_FATAL_FAILURE(ConvertWoven("hue", "-f lavfi -i color=c=gray:size=320x240:rate=50:duration=1",
                                       "format=yuv420p,geq=lum=128:cb=128+40*cos(2*PI*(X/W+N/12)):"
                                       "cr=128+40*sin(2*PI*(X/W+N/12))",
                                       "", Files, Original));
  ASSERT_EQ(PeerProbe(Files[0], "v", "stream=width,height"), "320\n240\n");
  for (const char* Seconds : {"0.2", "0.52"}) {
    SCOPED_TRACE(Seconds);
    const auto [Ours, Theirs, Combed] =
        PeerPlanesAt(Original, Files, Seconds, "colour motion", "ours/yadif/woven");
    EXPECT_GE(Ours[0], 45);
    for (size_t C = 1; C < 3; ++C) {
      SCOPED_TRACE(C);
      EXPECT_GE(Ours[C], Theirs[C] - 1);
      EXPECT_GE(Ours[C], Combed[C] + 10);
    }
  }
}

// An H.264 clip flagged interlaced (top field first, coded as fields) whose
// pictures are progressive: no picture combs, so none is deinterlaced and
// each takes the road of a progressive clip. Against the source, every
// plane of the output scores within half a dB of the conversion of
// the same pictures coded progressive, and well above the command line's
// motion-adaptive deinterlace (yadif), which blurs their still detail.
TEST_F(PeerRoad, ProgressivePicturesOfAnInterlacedStreamAreTakenWhole) {
  const std::string Source = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -pix_fmt yuv420p";
  const std::string Coded = " -c:v libx264 -preset ultrafast -crf 8";
  const std::string Clip = Clips.Make("flagged.mp4", Source + Coded + " -flags +ildct+ilme -x264-params interlaced=1:tff=1");
  const std::string Plain = Clips.Make("plain.mp4", Source + Coded);
  const std::string Original = Clips.Make("progressive.mkv", Source + " -c:v ffv1");
  ASSERT_FALSE(Clip.empty() || Plain.empty() || Original.empty());
  ASSERT_EQ(PeerProbe(Clip, "v", "stream=field_order"), "tt\n");
  ASSERT_EQ(Run({Clip, Plain}), 0) << ReadText(Err());
  const std::string Output = Clips.Path("flagged.converted.mp4");
  const std::string Progressive = Clips.Path("plain.converted.mp4");
  const std::string Yadif = Clips.Path("yadif-peer.mp4");
  const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Clip +
                              "' -vf yadif=mode=send_frame -c:v libx264 -crf 18 '" + Yadif + "'";
  ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
  for (const char* Seconds : {"0.2", "0.6"}) {
    SCOPED_TRACE(Seconds);
    const auto [Ours, Whole, Blurred] =
        PeerPlanesAt(Original, {Output, Progressive, Yadif}, Seconds, "flagged progressive", "ours/progressive/yadif");
    for (size_t C = 0; C < 3; ++C) {
      SCOPED_TRACE(C);
      EXPECT_NEAR(Ours[C], Whole[C], 0.5);
      EXPECT_GE(Ours[C], Blurred[C] + 2);
    }
  }
}

// An odd-sized source (853 x 481, sharp edges and colour bars, coded
// losslessly) with square, 16:15 and 4:3 pixels: the default preset's
// "Auto" size rounds its shown size up to even (854 x 482, 910 x 482,
// 1138 x 482) and the picture is scaled whole into it, as the plain command
// line's bicubic scale to that size, which keeps the source's matrix and
// tags. So does the output: an SD source coded with the BT.601 matrix,
// tagged so (smpte170m, bt470bg) or untagged (which players read as BT.601
// at its size), is coded BT.601 and keeps its tags, an untagged one tagged
// smpte170m for what it is coded with; a BT.709 source stays BT.709.
// Against the source scaled so, each plane scores within 1 dB of the
// command line's conversion at the default preset's x264 settings (a
// change of matrix in 4:2:0 costs 1.6 to 2.4 dB, a picture fitted with a
// sub-pixel bar or its chroma a pixel off 2 to 9 dB); a BT.709 source scores
// as the command line's to 0.2 dB. The program's log names the matrix kept.
TEST_F(PeerRoad, OddSizesAreScaledWholeAsTheCommandLineScales) {
  struct {
    const char* Name;
    const char* Source;  // filters after the crop, and the coding's tags
    const char* Size;
    const char* Tags;  // of the output: range, matrix, transfer, primaries
    double Within;
  } Cases[] = {{"square", "setsar=1,format=yuv420p", "854:482", "tv\nsmpte170m\nunknown\nunknown\n", 1.0},
               {"wide", "setsar=16/15,format=yuv420p", "910:482", "tv\nsmpte170m\nunknown\nunknown\n", 1.0},
               {"pal", "setsar=4/3,format=yuv420p -colorspace bt470bg -color_primaries bt470bg -color_trc gamma28 "
                       "-color_range tv",
                "1138:482", "tv\nbt470bg\nbt470bg\nbt470bg\n", 1.0},
               {"ntsc", "setsar=1,format=yuv420p -colorspace smpte170m -color_primaries smpte170m -color_trc "
                        "smpte170m -color_range tv",
                "854:482", "tv\nsmpte170m\nsmpte170m\nsmpte170m\n", 1.0},
               {"hd", "setsar=1,scale=out_color_matrix=bt709,format=yuv420p -colorspace bt709 -color_primaries bt709 "
                      "-color_trc bt709",
                "854:482", "tv\nbt709\nbt709\nbt709\n", 0.2}};
  const std::string Entries = "stream=color_range,color_space,color_transfer,color_primaries";
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Clip =
        Clips.Make(std::string(C.Name) + ".mkv",
                   "-f lavfi -i testsrc2=size=854x482:rate=25:duration=0.5 -vf format=yuv444p,crop=853:481:0:0," +
                       std::string(C.Source) + " -c:v ffv1");
    ASSERT_FALSE(Clip.empty());
    ASSERT_EQ(Run({Clip}), 0) << ReadText(Err());
    const std::string Output = Clips.Path(std::string(C.Name) + ".converted.mp4");
    const std::string Size = C.Size;
    const int Width = std::stoi(Size), Height = std::stoi(Size.substr(Size.find(':') + 1));
    ASSERT_EQ(PeerProbe(Output, "v", "stream=width,height"),
              std::to_string(Width) + "\n" + std::to_string(Height) + "\n");
    const std::string Peer = Clips.Path(std::string("peer-") + C.Name + ".mp4");
    const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Clip + "' -vf scale=" + Size +
                                ":flags=bicubic,setsar=1 -c:v libx264 -preset medium -crf 23 '" + Peer + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    EXPECT_EQ(PeerProbe(Output, "v", Entries), C.Tags);
    // A tagged source keeps its tags, as on the command line; an untagged
    // one says the matrix it is coded with.
    if (std::string(C.Tags).find("unknown") == std::string::npos) {
      EXPECT_EQ(PeerProbe(Output, "v", Entries), PeerProbe(Peer, "v", Entries));
    }
    EXPECT_EQ(X264RateSetting(Output), "crf=23.0");
    EXPECT_EQ(X264RateSetting(Output), X264RateSetting(Peer));
    const std::string Want = PeerPlanes(Clip, "0.24", Size);
    const auto Ours = PeerPlanePSNR(Want, PeerPlanes(Output, "0.24"), Width, Height);
    const auto Theirs = PeerPlanePSNR(Want, PeerPlanes(Peer, "0.24"), Width, Height);
    std::printf("%s %s: Y %.1f/%.1f, Cb %.1f/%.1f, Cr %.1f/%.1f dB (ours/the command line's)\n", C.Name, C.Size,
                Ours[0], Theirs[0], Ours[1], Theirs[1], Ours[2], Theirs[2]);
    for (size_t P = 0; P < 3; ++P) EXPECT_GE(Ours[P], Theirs[P] - C.Within) << "plane " << P;
  }
  // Each BT.601 source's conversion said so, naming it; the BT.709 one's
  // did not.
  const std::string Log = ReadText(Tmp.SysPath() + "/data/videoconverter/Versions/1.0/videoconverter.log");
  for (const char* Name : {"square", "wide", "pal", "ntsc"})
    EXPECT_NE(Log.find(std::string("BT.601 matrix kept: ") + Clips.Path(std::string(Name) + ".mkv")),
              std::string::npos)
        << Name << "\n" << Log;
  EXPECT_EQ(Log.find("BT.601 matrix kept: " + Clips.Path("hd.mkv")), std::string::npos) << Log;
}

}  // namespace
