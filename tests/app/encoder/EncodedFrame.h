#pragma once
// The built program's "-encoder" mode on a project in a test folder, and
// probes of its output as the ffmpeg command line reads it back (RGB after
// 4:2:0, hence the tolerance): the parameter string for an x264 quality, the
// run that checks the quality x264 recorded in the file, frames and pixels;
// the text of a project fixture of tests/data/app/encoder/ with its
// placeholders filled.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CommandOutput.h"
#include "TestPaths.h"
#include "X264Settings.h"

inline std::string EncoderDataFile(const std::string& Name) {
  std::ifstream F(std::string(TestDataDir()) + "/app/encoder/" + Name);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

inline std::string ReplaceAll(std::string S, const std::string& From, const std::string& To) {
  for (size_t P = S.find(From); P != std::string::npos; P = S.find(From, P + To.size())) S.replace(P, From.size(), To);
  return S;
}

// An x264 quality as the parameter string asks for it and as x264 records
// it in the file (X264RateSetting).
struct TX264Quality {
  const char* VideoRate;
  const char* Flags;       // 64: quality mode, the video rate over 10 the CRF; 32: lossless
  const char* RateOption;  // the codec option of the quality mode
  const char* Recorded;
};
inline constexpr TX264Quality X264Crf15{"150", "64", "-crf", "crf=15.0"};
inline constexpr TX264Quality X264Crf4{"40", "64", "-crf", "crf=4.0"};
inline constexpr TX264Quality X264Lossless{"0", "32", "", "qp=0"};

// The parameter string of "-encoder": Project into Out at W x H, AAC sound,
// x264 at Quality with the ultrafast preset.
inline std::string EncoderParams(const std::string& Project, const std::string& Out, int W, int H,
                                 const TX264Quality& Quality) {
  const std::string Size = std::to_string(W) + "x" + std::to_string(H);
  return Project + "|0|" + Out + "|||||||" + std::to_string(W) + "|" + std::to_string(H) + "|aac|libx264|" +
         Quality.VideoRate + "|25|1|128|44100|0|" + Quality.Flags + "|" + Quality.RateOption +
         "|-preset ultrafast|[" + Size + ", 4]";
}

// The program's environment: its data and cache folders in Dir, no window.
inline std::map<std::string, std::string> EncoderEnvironment(const std::string& Dir) {
  return EnvironmentWith({{"XDG_DATA_HOME", Dir + "/data"}, {"XDG_CACHE_HOME", Dir + "/cache"}, {"VC_HEADLESS", "1"}});
}

// Runs "-encoder" with Params, its standard output and error written to
// OutLog and ErrLog; the exit code (see RunChild).
inline int RunEncoder(const std::string& Params, const std::string& Dir, const std::string& OutLog,
                      const std::string& ErrLog) {
  return RunChild(VC_PROGRAM, {"-encoder", Params}, EncoderEnvironment(Dir), OutLog, ErrLog, 300000);
}

// A child's memory bound of LimitMb: an address-space limit (prlimit), or
// under the address sanitizer, whose shadow alone passes any such limit, its
// own resident-size limit.
template <int LimitMb>
struct TBoundedChild {
  static std::string Program() {
#if defined(__SANITIZE_ADDRESS__)
    return VC_PROGRAM;
#else
    return "/usr/bin/prlimit";
#endif
  }
  static std::vector<std::string> Args(std::vector<std::string> A) {
#if !defined(__SANITIZE_ADDRESS__)
    A.insert(A.begin(), {"--as=" + std::to_string(int64_t(LimitMb) << 20), "--", VC_PROGRAM});
#endif
    return A;
  }
  static std::map<std::string, std::string> Env(std::map<std::string, std::string> E) {
#if defined(__SANITIZE_ADDRESS__)
    const char* Given = std::getenv("ASAN_OPTIONS");
    E["ASAN_OPTIONS"] = std::string(Given ? Given : "") + (Given && *Given ? ":" : "") +
                        "hard_rss_limit_mb=" + std::to_string(LimitMb);
#endif
    return EnvironmentWith(E);
  }
  // "-encoder" with Params within the bound, as RunEncoder runs it.
  static int RunEncoder(const std::string& Params, const std::string& Dir, const std::string& OutLog,
                        const std::string& ErrLog) {
    return RunChild(Program(), Args({"-encoder", Params}),
                    Env({{"XDG_DATA_HOME", Dir + "/data"}, {"XDG_CACHE_HOME", Dir + "/cache"}, {"VC_HEADLESS", "1"}}),
                    OutLog, ErrLog, 300000);
  }
};

// The frame shown at Seconds, as RGB bytes (ffmpeg seeking the input).
inline std::string EncodedFrameAt(const std::string& Video, double Seconds) {
  return CommandOutput("ffmpeg -nostdin -v error -ss " + std::to_string(Seconds) + " -i '" + Video +
                       "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// The first frame, as RGB bytes.
inline std::string EncodedFirstFrame(const std::string& Video) {
  return CommandOutput("ffmpeg -nostdin -v error -i '" + Video + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// The mean volume in dB of one second of File's audio from 0.5 s; 999 when
// it has no audio.
inline double EncodedMeanVolume(const std::string& File) {
  const std::string Text = CommandOutput("ffmpeg -nostdin -v info -ss 0.5 -t 1 -i '" + File +
                                         "' -vn -af volumedetect -f null - 2>&1 | grep mean_volume");
  const size_t P = Text.find("mean_volume:");
  return P == std::string::npos ? 999 : std::stod(Text.substr(P + 12));
}

struct TEncodedRgb {
  int R, G, B;
};

// The pixel (X, Y) of a W wide RGB frame; -1s outside it.
inline TEncodedRgb RgbAt(const std::string& Rgb, int W, int X, int Y) {
  const size_t I = size_t((Y * W + X) * 3);
  if (I + 2 >= Rgb.size()) return {-1, -1, -1};
  return TEncodedRgb{uint8_t(Rgb[I]), uint8_t(Rgb[I + 1]), uint8_t(Rgb[I + 2])};
}

inline void ExpectRgb(TEncodedRgb Got, TEncodedRgb Want, const std::string& What, int Tolerance = 24) {
  EXPECT_NEAR(Got.R, Want.R, Tolerance) << What;
  EXPECT_NEAR(Got.G, Want.G, Tolerance) << What;
  EXPECT_NEAR(Got.B, Want.B, Tolerance) << What;
}

inline void ExpectPixel(const std::string& Rgb, int W, int X, int Y, TEncodedRgb Want, const std::string& What,
                        int Tolerance = 24) {
  ExpectRgb(RgbAt(Rgb, W, X, Y), Want, What + " at " + std::to_string(X) + "," + std::to_string(Y), Tolerance);
}

// A project encoded at W x H by x264 at Quality, its frames read back.
struct TEncodedVideo {
  int W = 320, H = 180;
  TX264Quality Quality = X264Crf15;
  std::string Out, Log;  // the output; the program's standard output and error
  std::string Rgb;       // the frame EncodeAndRead read

  // Encodes Project into Output (the program's output in Output + ".out.txt"
  // and ".err.txt"): it ends with 0, reports no failure, and x264 recorded
  // the quality asked for.
  void Encode(const std::string& Project, const std::string& Output) {
    Out = Output;
    const int Rc = RunEncoder(EncoderParams(Project, Out, W, H, Quality), Out.substr(0, Out.rfind('/')),
                              Out + ".out.txt", Out + ".err.txt");
    Log = CommandOutput("cat '" + Out + ".out.txt' '" + Out + ".err.txt'");
    ASSERT_EQ(Rc, 0) << Log;
    EXPECT_EQ(Log.find("encoding failed"), std::string::npos) << Log;
    EXPECT_EQ(X264RateSetting(Out), Quality.Recorded) << Out;
  }
  // Encode, then the frame at Seconds into Rgb.
  void EncodeAndRead(const std::string& Project, const std::string& Output, double Seconds = 0) {
    ASSERT_NO_FATAL_FAILURE(Encode(Project, Output));
    Rgb = Frame(Seconds);
    ASSERT_EQ(Rgb.size(), size_t(W * H * 3));
  }
  std::string Frame(double Seconds) const { return EncodedFrameAt(Out, Seconds); }
  TEncodedRgb At(const std::string& F, int X, int Y) const { return RgbAt(F, W, X, Y); }
  TEncodedRgb At(int X, int Y) const { return At(Rgb, X, Y); }
  void Expect(const std::string& F, int X, int Y, TEncodedRgb Want, const std::string& What) const {
    ExpectPixel(F, W, X, Y, Want, What);
  }
  void Expect(int X, int Y, TEncodedRgb Want, const std::string& What) const { Expect(Rgb, X, Y, Want, What); }
  std::string Streams() const {
    return CommandOutput("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + Out + "'");
  }
};

// The first frame of a 320 x 180 project encoded by x264 at CRF 4 (the video
// rate 40 in quality mode) or lossless.
struct TEncodedFrame {
  static constexpr int W = 320, H = 180;
  using TRgb = TEncodedRgb;
  std::string Rgb;  // W x H x 3 bytes; empty when the encode failed

  // Encodes Folder + "/" + Name + ".kivx" into Folder + "/out.mp4" (the
  // program's output in stdout.txt and stderr.txt there; with another Name,
  // Name + ".mp4", ".out.txt" and ".err.txt") and reads its first frame.
  // Lossless keeps the frame exact but for 4:2:0.
  void Encode(const std::string& Folder, const std::string& Name = "show", bool Lossless = false) {
    const TX264Quality& Quality = Lossless ? X264Lossless : X264Crf4;
    const std::string Out = Folder + "/" + (Name == "show" ? std::string("out") : Name) + ".mp4";
    const int Rc = RunEncoder(EncoderParams(Folder + "/" + Name + ".kivx", Out, W, H, Quality), Folder,
                              StdOut(Folder, Name), StdErr(Folder, Name));
    ASSERT_EQ(Rc, 0) << CommandOutput("tail -n 5 '" + StdOut(Folder, Name) + "' '" + StdErr(Folder, Name) + "'");
    EXPECT_EQ(X264RateSetting(Out), Quality.Recorded);
    EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                            Out + "'"),
              "320,180\n");
    Rgb = EncodedFirstFrame(Out);
    ASSERT_EQ(Rgb.size(), size_t(W * H * 3));
  }
  static std::string StdOut(const std::string& Folder, const std::string& Name = "show") {
    return Folder + "/" + (Name == "show" ? std::string("stdout") : Name + ".out") + ".txt";
  }
  static std::string StdErr(const std::string& Folder, const std::string& Name = "show") {
    return Folder + "/" + (Name == "show" ? std::string("stderr") : Name + ".err") + ".txt";
  }
  TRgb At(int X, int Y) const { return RgbAt(Rgb, W, X, Y); }
  void Expect(int X, int Y, TRgb Want, const char* What) const { ExpectPixel(Rgb, W, X, Y, Want, What); }
};
