#pragma once
// The built program's "-encoder" mode on a 320 x 180 project in a test
// folder, and probes of the first encoded frame as the ffmpeg command line
// reads it back (RGB after 4:2:0, hence the tolerance).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ChildProcess.h"
#include "CommandOutput.h"

struct TEncodedFrame {
  static constexpr int W = 320, H = 180;
  struct TRgb {
    int R, G, B;
  };
  std::string Rgb;  // W x H x 3 bytes; empty when the encode failed

  // Encodes Folder + "/show.kivx" into Folder + "/out.mp4" (the program's
  // output in stdout.txt and stderr.txt there) and reads its first frame.
  void Encode(const std::string& Folder) {
    const std::string Out = Folder + "/out.mp4";
    const std::string Params = Folder + "/show.kivx|0|" + Out +
                               "|||||||320|180|aac|libx264|230|25|1|128|44100|0|64|-crf 4|-preset ultrafast|[320x180, 4]";
    const int Rc = RunChild(VC_PROGRAM, {"-encoder", Params},
                            EnvironmentWith({{"XDG_DATA_HOME", Folder + "/data"}, {"XDG_CACHE_HOME", Folder + "/cache"},
                                             {"VC_HEADLESS", "1"}}),
                            Folder + "/stdout.txt", Folder + "/stderr.txt", 300000);
    ASSERT_EQ(Rc, 0) << CommandOutput("tail -5 '" + Folder + "/stdout.txt' '" + Folder + "/stderr.txt'");
    EXPECT_EQ(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                            Out + "'"),
              "320,180\n");
    Rgb = CommandOutput("ffmpeg -nostdin -v error -i '" + Out + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(Rgb.size(), size_t(W * H * 3));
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
