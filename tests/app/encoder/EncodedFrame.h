#pragma once
// The built program's "-encoder" mode on a 320 x 180 project in a test
// folder, and probes of the first encoded frame as the ffmpeg command line
// reads it back (RGB after 4:2:0, hence the tolerance); the text of a
// project fixture of tests/data/app/encoder/ with its placeholders filled.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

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

struct TEncodedFrame {
  static constexpr int W = 320, H = 180;
  struct TRgb {
    int R, G, B;
  };
  std::string Rgb;  // W x H x 3 bytes; empty when the encode failed

  // Encodes Folder + "/" + Name + ".kivx" into Folder + "/out.mp4" (the
  // program's output in stdout.txt and stderr.txt there; with another Name,
  // Name + ".mp4", ".out.txt" and ".err.txt") and reads its first frame.
  // Lossless keeps the frame exact but for 4:2:0; else x264 at CRF 4 (the
  // video rate 40 in quality mode).
  void Encode(const std::string& Folder, const std::string& Name = "show", bool Lossless = false) {
    const bool Show = Name == "show";
    const std::string Out = Folder + "/" + (Show ? std::string("out") : Name) + ".mp4";
    const std::string Params = Folder + "/" + Name + ".kivx|0|" + Out +
                               "|||||||320|180|aac|libx264|" + (Lossless ? "0" : "40") + "|25|1|128|44100|0|" +
                               (Lossless ? "32|" : "64|-crf") + "|-preset ultrafast|[320x180, 4]";
    const int Rc = RunChild(VC_PROGRAM, {"-encoder", Params},
                            EnvironmentWith({{"XDG_DATA_HOME", Folder + "/data"}, {"XDG_CACHE_HOME", Folder + "/cache"},
                                             {"VC_HEADLESS", "1"}}),
                            StdOut(Folder, Name), StdErr(Folder, Name), 300000);
    ASSERT_EQ(Rc, 0) << CommandOutput("tail -n 5 '" + StdOut(Folder, Name) + "' '" + StdErr(Folder, Name) + "'");
    // The quality the encoder really used, as it recorded it.
    EXPECT_EQ(X264RateSetting(Out), Lossless ? "qp=0" : "crf=4.0");
    EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                            Out + "'"),
              "320,180\n");
    Rgb = CommandOutput("ffmpeg -nostdin -v error -i '" + Out + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(Rgb.size(), size_t(W * H * 3));
  }
  static std::string StdOut(const std::string& Folder, const std::string& Name = "show") {
    return Folder + "/" + (Name == "show" ? std::string("stdout") : Name + ".out") + ".txt";
  }
  static std::string StdErr(const std::string& Folder, const std::string& Name = "show") {
    return Folder + "/" + (Name == "show" ? std::string("stderr") : Name + ".err") + ".txt";
  }
  TRgb At(int X, int Y) const {
    const size_t I = size_t((Y * W + X) * 3);
    return TRgb{uint8_t(Rgb[I]), uint8_t(Rgb[I + 1]), uint8_t(Rgb[I + 2])};
  }
  void Expect(int X, int Y, TRgb Want, const char* What) const {
    const TRgb G = At(X, Y);
    EXPECT_NEAR(G.R, Want.R, 24) << What << " at " << X << "," << Y;
    EXPECT_NEAR(G.G, Want.G, 24) << What << " at " << X << "," << Y;
    EXPECT_NEAR(G.B, Want.B, 24) << What << " at " << X << "," << Y;
  }
};
