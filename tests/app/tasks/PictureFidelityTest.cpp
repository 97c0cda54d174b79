// Pictures true to the source on a plain conversion: clips made by the ffmpeg
// command line (turned by a display matrix, wide pixels, BT.601, BT.709 and
// full-range coding, odd sizes) are queued with the converter's hand-over and
// converted by the built program in "-TaskListMode"; each output is read
// back by the ffmpeg command line, which honours rotation and colour tags,
// and compared with the source read the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../presets/FFProbe.h"
#include "ChildProcess.h"
#include "CommandOutput.h"
#include "TaskTestTools.h"
#include "TestPaths.h"
#include "app/tasks/ConverterCore.h"
#include "base/StringList.h"

namespace {

// One frame at Seconds as RGB (by the file's own tags and rotation) or in Format,
// optionally scaled to Scale ("WxH") with the same filter for both sides.
std::string FidelityFrameRGB(const std::string& File, const char* Seconds, const std::string& Scale = "",
                             const std::string& Format = "rgb24") {
  const std::string Filter = (Scale.empty() ? std::string() : "scale=" + Scale + ":flags=bicubic,") + "format=" + Format;
  return CommandOutput("ffmpeg -nostdin -hide_banner -loglevel error -i '" + File + "' -ss " + Seconds +
                       " -frames:v 1 -vf " + Filter + " -f rawvideo -");
}

// The PSNR of each of R, G and B.
std::array<double, 3> FidelityChannelPSNR(const std::string& A, const std::string& B) {
  std::array<double, 3> Sum{};
  if (A.size() != B.size() || A.empty()) return {0, 0, 0};
  for (size_t I = 0; I < A.size(); ++I) {
    const double D = double(uint8_t(A[I])) - double(uint8_t(B[I]));
    Sum[I % 3] += D * D;
  }
  std::array<double, 3> P{};
  for (size_t C = 0; C < 3; ++C) {
    const double MSE = Sum[C] / double(A.size() / 3);
    P[C] = MSE == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / MSE);
  }
  return P;
}

std::string FidelityProbe(const std::string& File, const std::string& Entries) {
  return CommandOutput("ffprobe -v error -select_streams v -show_entries " + Entries +
                       " -of default=noprint_wrappers=1:nokey=1 '" + File + "'");
}

// The width and height a player shows (rotation applied), as "WxH".
std::string FidelityShownSize(const std::string& File) {
  return CommandOutput("ffmpeg -nostdin -hide_banner -loglevel info -i '" + File +
                       "' -frames:v 1 -vf \"format=rgb24,showinfo\" -f null - 2>&1 | grep -o 's:[0-9]*x[0-9]*' | "
                       "head -n 1 | cut -c3-");
}

// The PSNR of each plane of two 8-bit 4:2:0 pictures of Width x Height.
std::array<double, 3> FidelityPlanePSNR(const std::string& A, const std::string& B, int Width, int Height) {
  const size_t Luma = size_t(Width) * Height, Chroma = size_t((Width + 1) / 2) * ((Height + 1) / 2);
  if (A.size() != B.size() || A.size() != Luma + 2 * Chroma) return {0, 0, 0};
  const size_t Start[3] = {0, Luma, Luma + Chroma}, Count[3] = {Luma, Chroma, Chroma};
  std::array<double, 3> P{};
  for (size_t C = 0; C < 3; ++C) {
    double Sum = 0;
    for (size_t I = Start[C]; I < Start[C] + Count[C]; ++I) Sum += std::pow(double(uint8_t(A[I])) - double(uint8_t(B[I])), 2);
    P[C] = Sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(Count[C]) / Sum);
  }
  return P;
}

// The ffmpeg command line's own conversion of Source into Output: the
// picture as it reads it (turned by its tag) with Filter, coded as the
// program's default preset codes it (x264 medium, crf 23, 4:2:0) and tagged
// with the matrix Matrix ("bt709" or "smpte170m").
bool FidelityToolConversion(const std::string& Source, const std::string& Output, const std::string& Filter,
                            const std::string& Matrix) {
  const std::string Scale = Matrix == "bt709" ? "bt709" : "bt601";
  const std::string Command = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Source + "' -vf '" + Filter +
                              (Filter.empty() ? "" : ",") + "scale=flags=bicubic:out_color_matrix=" + Scale +
                              ":out_range=tv,format=yuv420p' -c:v libx264 -preset medium -crf 23 -colorspace " +
                              Matrix + " '" + Output + "'";
  return std::system(Command.c_str()) == 0;
}

// One clip to make and convert: the ffmpeg arguments of its video part and
// an optional turn ("90", "270") written as its display matrix by a stream
// copy (the command line takes it only there).
struct TFidelityClip {
  std::string Name, VideoArgs, Turn = {};
};

class PictureFidelity : public testing::Test {
protected:
  // Makes the clips, converts them all in one task-list run and answers the
  // outputs' paths in order (empty on failure).
  std::vector<std::string> ConvertAll(const std::vector<TFidelityClip>& Clips, const std::string& Resolution = "Auto") {
    TRef<TStringList> Files = MakeRef<TStringList>();
    for (const TFidelityClip& C : Clips) {
      const std::string Clip = SourceOf(C.Name);
      const std::string Made = C.Turn.empty() ? Clip : Tmp.SysPath() + "/" + C.Name + "-upright.mp4";
      std::string Make = "ffmpeg -nostdin -hide_banner -loglevel error -y " + C.VideoArgs + " -t 0.5 -r 25 '" + Made + "'";
      if (!C.Turn.empty())
        Make += " && ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Made +
                "' -c copy -metadata:s:v:0 rotate=" + C.Turn + " '" + Clip + "'";
      if (std::system(Make.c_str()) != 0) {
        ADD_FAILURE() << Make;
        return {};
      }
      Files->Add(U(Clip));
    }
    const std::string Data = Tmp.SysPath() + "/data/videoconverter/Versions/1.0";
    const String Resources = U(std::string(TestDataDir()) + "/../../resources");
    {
      auto Saved = ProbeVideoFile;
      ProbeVideoFile = &FFProbeVideoFile;
      const bool Queued = !QueueAsConvert(Data, Resources, Files.Get(), Resolution).empty();
      ProbeVideoFile = Saved;
      if (!Queued) return {};
    }
    const std::string Out = Tmp.SysPath() + "/stdout.txt", Err = Tmp.SysPath() + "/stderr.txt";
    const int Rc = RunChild(VC_PROGRAM, {"-TaskListMode"},
                            EnvironmentWith({{"VC_HEADLESS", "1"},
                                           {"XDG_DATA_HOME", Tmp.SysPath() + "/data"},
                                             {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"}}),
                            Out, Err, 240000);
    if (Rc != 0) {
      ADD_FAILURE() << "exit " << Rc << "\n" << ReadText(Err);
      return {};
    }
    std::vector<std::string> Outputs;
    for (const TFidelityClip& C : Clips) Outputs.push_back(Tmp.SysPath() + "/" + C.Name + ".converted.mp4");
    return Outputs;
  }

  std::string SourceOf(const std::string& Name) const { return Tmp.SysPath() + "/" + Name + ".mp4"; }

  TTempFolder Tmp;
};

// A clip filmed upright on a phone is stored turned, with a display matrix:
// the output shows upright (and at the shown size) in a player that honours
// the tag.
TEST_F(PictureFidelity, TurnedClipsShowUpright) {
  const std::string Args = "-f lavfi -i testsrc2=size=160x120:rate=25 -c:v libx264 -crf 12 -pix_fmt yuv420p "
                           "-colorspace bt709 -color_primaries bt709 -color_trc bt709";
  const auto Outputs = ConvertAll({{"turned90", Args, "90"}, {"turned270", Args, "270"}});
  ASSERT_EQ(Outputs.size(), 2u);
  for (size_t I = 0; I < 2; ++I) {
    const std::string Source = SourceOf(I == 0 ? "turned90" : "turned270");
    SCOPED_TRACE(Source);
    ASSERT_EQ(FidelityShownSize(Source), "120x160\n");
    EXPECT_EQ(FidelityShownSize(Outputs[I]), "120x160\n");
    // The picture's orientation: a turned or sideways picture scores about
    // 10 dB (colour fidelity is the colour case's).
    const auto P = FidelityChannelPSNR(FidelityFrameRGB(Source, "0.24"), FidelityFrameRGB(Outputs[I], "0.24"));
    for (double C : P) EXPECT_GE(C, 18.0);
  }
}

// A clip tagged to be turned keeps its chroma where it belongs: each plane
// turned on its own grid, as the ffmpeg command line turns it. Against the
// source as the command line reads it (turned), the output's Cb and Cr score
// within 1 dB of the command line's own conversion at the same settings
// (a picture drawn turned mixes a 2-pixel band at colour edges, 9-12 dB
// lower).
TEST_F(PictureFidelity, TurnedClipsKeepTheirChroma) {
  const std::string Args = "-f lavfi -i testsrc2=size=320x240:rate=25 -c:v libx264 -crf 12 -pix_fmt yuv420p "
                           "-colorspace bt709 -color_primaries bt709 -color_trc bt709";
  const auto Outputs = ConvertAll({{"chroma90", Args, "90"}, {"chroma270", Args, "270"}});
  ASSERT_EQ(Outputs.size(), 2u);
  for (size_t I = 0; I < 2; ++I) {
    const std::string Source = SourceOf(I == 0 ? "chroma90" : "chroma270");
    SCOPED_TRACE(Source);
    ASSERT_EQ(FidelityShownSize(Outputs[I]), "240x320\n");
    const std::string Tool = Tmp.SysPath() + "/tool" + std::to_string(I) + ".mp4";
    ASSERT_TRUE(FidelityToolConversion(Source, Tool, "", "bt709"));
    const std::string Want = FidelityFrameRGB(Source, "0.24", "", "yuv420p");
    const auto Ours = FidelityPlanePSNR(Want, FidelityFrameRGB(Outputs[I], "0.24", "", "yuv420p"), 240, 320);
    const auto Theirs = FidelityPlanePSNR(Want, FidelityFrameRGB(Tool, "0.24", "", "yuv420p"), 240, 320);
    std::printf("turned: Y %.1f/%.1f, Cb %.1f/%.1f, Cr %.1f/%.1f dB (ours/the command line's)\n", Ours[0], Theirs[0],
                Ours[1], Theirs[1], Ours[2], Theirs[2]);
    for (size_t C = 0; C < 3; ++C) EXPECT_GE(Ours[C], Theirs[C] - 1.0) << "plane " << C;
  }
}

// A picture that only a scale separates from the output (853 x 481 into
// 856 x 482: less than a pixel of bars if fitted) is scaled whole as the
// ffmpeg command line scales it, bicubic into the output's matrix: its fine
// texture scores within 1 dB of the command line's conversion in RGB.
TEST_F(PictureFidelity, ScaledPicturesKeepTheirTexture) {
  const auto Outputs =
      ConvertAll({{"texture", "-f lavfi -i mandelbrot=size=853x481:rate=25 -vf setsar=1 -c:v libx264 -crf 12 "
                              "-pix_fmt yuv444p -colorspace bt709 -color_primaries bt709 -color_trc bt709"}},
                 "856x482");
  ASSERT_EQ(Outputs.size(), 1u);
  ASSERT_EQ(FidelityProbe(Outputs[0], "stream=width,height"), "856\n482\n");
  std::string Matrix = FidelityProbe(Outputs[0], "stream=color_space");
  Matrix = Matrix.substr(0, Matrix.find('\n'));
  ASSERT_TRUE(Matrix == "bt709" || Matrix == "smpte170m") << Matrix;
  const std::string Tool = Tmp.SysPath() + "/tool.mp4";
  ASSERT_TRUE(FidelityToolConversion(SourceOf("texture"), Tool, "scale=856:482", Matrix));
  const std::string Want = FidelityFrameRGB(SourceOf("texture"), "0.24", "856:482");
  const auto Ours = FidelityChannelPSNR(Want, FidelityFrameRGB(Outputs[0], "0.24"));
  const auto Theirs = FidelityChannelPSNR(Want, FidelityFrameRGB(Tool, "0.24"));
  std::printf("scaled: R %.1f/%.1f, G %.1f/%.1f, B %.1f/%.1f dB (ours/the command line's)\n", Ours[0], Theirs[0],
              Ours[1], Theirs[1], Ours[2], Theirs[2]);
  for (size_t C = 0; C < 3; ++C) EXPECT_GE(Ours[C], Theirs[C] - 1.0) << "channel " << C;
}

// The output keeps the picture's shape: PAL 720 x 576 with 4:3 pixels
// (display aspect 1.667, here at half size) keeps its display aspect, and an
// odd size is rounded up to even with the picture scaled into it whole.
TEST_F(PictureFidelity, ShapesKeepTheirDisplayAspect) {
  const auto Outputs = ConvertAll(
      {{"pal", "-f lavfi -i testsrc2=size=360x288:rate=25 -vf setsar=4/3 -c:v libx264 -crf 12 -pix_fmt yuv420p "
               "-colorspace bt470bg -color_primaries bt470bg -color_trc gamma28"},
       {"odd", "-f lavfi -i testsrc2=size=214x122:rate=25 -vf scale=213:121,setsar=1 -c:v libx264 -crf 12 -pix_fmt yuv444p "
               "-colorspace bt709 -color_primaries bt709 -color_trc bt709"}});
  ASSERT_EQ(Outputs.size(), 2u);
  {
    SCOPED_TRACE("pal");
    const std::string Info = FidelityProbe(Outputs[0], "stream=width,height,sample_aspect_ratio");
    int W = 0, H = 0, SN = 1, SD = 1;
    ASSERT_GE(std::sscanf(Info.c_str(), "%d\n%d\n%d:%d", &W, &H, &SN, &SD), 2) << Info;
    if (SN <= 0 || SD <= 0) SN = SD = 1;  // "N/A" or "0:1": square pixels
    EXPECT_NEAR(double(W) * SN / SD / H, 360.0 * 4 / 3 / 288, 0.01) << Info;
    // A squeezed picture scores far lower (colour fidelity is the colour case's).
    const auto P = FidelityChannelPSNR(FidelityFrameRGB(SourceOf("pal"), "0.24", "480:288"),
                                       FidelityFrameRGB(Outputs[0], "0.24", "480:288"));
    for (double C : P) EXPECT_GE(C, 22.0);
  }
  {
    SCOPED_TRACE("odd");
    EXPECT_EQ(FidelityProbe(Outputs[1], "stream=width,height"), "214\n122\n");
    // The source scaled to the output's size, compared in luma: a picture
    // drawn 1:1 with an empty edge, or shifted by a pixel, scores about
    // 26 dB; scaled into the frame it scores above 32 dB.
    const std::string Want = FidelityFrameRGB(SourceOf("odd"), "0.24", "214:122", "gray");
    const std::string Got = FidelityFrameRGB(Outputs[1], "0.24", "", "gray");
    ASSERT_EQ(Want.size(), Got.size());
    double Sum = 0;
    for (size_t I = 0; I < Want.size(); ++I) Sum += std::pow(double(uint8_t(Want[I])) - double(uint8_t(Got[I])), 2);
    const double Luma = 10 * std::log10(255.0 * 255.0 * double(Want.size()) / std::max(Sum, 1.0));
    std::printf("odd size: luma %.1f dB\n", Luma);
    EXPECT_GE(Luma, 30.0);
  }
}

// Tiny clips fill their frame as large ones do: each output, read in luma
// and set against the source scaled to the output's size, has the source's
// mean and the source's picture along all four edges. A slide narrower than
// the width slides are loaded at (32) once showed its picture shrunk inside
// a dark border (a 16 x 16 clip's frame averaged 21 against the source's
// 68, its edges about 1 against 70 to 90); the clips at 32 and above are
// the control. Odd sides are raised to even as every conversion raises
// them.
TEST_F(PictureFidelity, TinyClipsFillTheirFrame) {
  struct TCase {
    int W, H, OutW, OutH;
  };
  const TCase Cases[] = {{8, 8, 8, 8},     {16, 16, 16, 16}, {17, 9, 18, 10}, {24, 24, 24, 24},
                         {31, 17, 32, 18}, {48, 48, 48, 48}, {64, 64, 64, 64}};
  std::vector<TFidelityClip> Clips;
  for (const TCase& C : Cases)
    Clips.push_back({"tiny" + std::to_string(C.W) + "x" + std::to_string(C.H),
                     "-f lavfi -i testsrc2=size=128x128:rate=25 -vf scale=" + std::to_string(C.W) + ":" +
                         std::to_string(C.H) + ":flags=area,setsar=1 -c:v libx264 -crf 0 -pix_fmt yuv444p "
                         "-colorspace bt709 -color_primaries bt709 -color_trc bt709"});
  const auto Outputs = ConvertAll(Clips);
  ASSERT_EQ(Outputs.size(), std::size(Cases));
  for (size_t K = 0; K < std::size(Cases); ++K) {
    const TCase& C = Cases[K];
    SCOPED_TRACE(Clips[K].Name);
    ASSERT_EQ(FidelityProbe(Outputs[K], "stream=width,height"),
              std::to_string(C.OutW) + "\n" + std::to_string(C.OutH) + "\n");
    const std::string Size = std::to_string(C.OutW) + ":" + std::to_string(C.OutH);
    const std::string Want = FidelityFrameRGB(SourceOf(Clips[K].Name), "0.24", Size, "gray");
    const std::string Got = FidelityFrameRGB(Outputs[K], "0.24", "", "gray");
    ASSERT_EQ(Want.size(), size_t(C.OutW) * C.OutH);
    ASSERT_EQ(Got.size(), Want.size());
    // The mean of the whole frame and of its top and bottom rows and its left
    // and right columns.
    auto Means = [&](const std::string& P) {
      std::array<double, 5> M{};
      for (int Y = 0; Y < C.OutH; ++Y)
        for (int X = 0; X < C.OutW; ++X) {
          const double V = uint8_t(P[size_t(Y) * C.OutW + X]);
          M[0] += V / (C.OutW * C.OutH);
          if (Y == 0) M[1] += V / C.OutW;
          if (Y == C.OutH - 1) M[2] += V / C.OutW;
          if (X == 0) M[3] += V / C.OutH;
          if (X == C.OutW - 1) M[4] += V / C.OutH;
        }
      return M;
    };
    const auto Ours = Means(Got), Source = Means(Want);
    std::printf("%dx%d: mean %.1f/%.1f, edges top %.1f/%.1f bottom %.1f/%.1f left %.1f/%.1f right %.1f/%.1f "
                "(ours/the source's)\n",
                C.W, C.H, Ours[0], Source[0], Ours[1], Source[1], Ours[2], Source[2], Ours[3], Source[3], Ours[4],
                Source[4]);
    EXPECT_NEAR(Ours[0], Source[0], 4.0) << "the frame's mean";
    const char* Edges[] = {"top", "bottom", "left", "right"};
    for (size_t E = 0; E < 4; ++E) EXPECT_NEAR(Ours[E + 1], Source[E + 1], 10.0) << Edges[E] << " edge";
  }
}

// BT.601, BT.709 and full-range sources, each tagged as it was made: the
// output, read by its own tags, matches the source read by its own, within
// 6 dB of the BT.709 source (a BT.601 source decoded as BT.709 drops to about
// 19 dB in green). The goal is 38 dB per channel; the road still loses about
// 7 dB in red and blue against the command line at the same settings, which
// holds every coding near 31 dB there today.
TEST_F(PictureFidelity, ColourCodingsMatchTheSourceInRGB) {
  const char* Names[] = {"bt709", "bt601", "full"};
  const std::string Make = "-f lavfi -i testsrc2=size=320x240:rate=25 -c:v libx264 -crf 12 ";
  const auto Outputs = ConvertAll(
      {{Names[0], Make + "-vf scale=out_color_matrix=bt709:out_range=tv,format=yuv420p -colorspace bt709 "
                         "-color_primaries bt709 -color_trc bt709 -color_range tv"},
       {Names[1], Make + "-vf scale=out_color_matrix=bt601:out_range=tv,format=yuv420p -colorspace smpte170m "
                         "-color_primaries smpte170m -color_trc smpte170m -color_range tv"},
       {Names[2], Make + "-vf scale=out_color_matrix=bt601:out_range=pc,format=yuvj420p -colorspace smpte170m "
                         "-color_primaries smpte170m -color_trc smpte170m -color_range pc"}});
  ASSERT_EQ(Outputs.size(), 3u);
  std::array<double, 3> Reference{};
  for (size_t K = 0; K < 3; ++K) {
    SCOPED_TRACE(Names[K]);
    const auto P = FidelityChannelPSNR(FidelityFrameRGB(SourceOf(Names[K]), "0.24"), FidelityFrameRGB(Outputs[K], "0.24"));
    std::printf("%s: R %.1f dB, G %.1f dB, B %.1f dB\n", Names[K], P[0], P[1], P[2]);
    if (K == 0) Reference = P;
    for (size_t I = 0; I < 3; ++I) {
      EXPECT_GE(P[I], 23.0) << "channel " << I;
      EXPECT_GE(P[I], Reference[I] - 6.0) << "channel " << I << " against BT.709";
    }
  }
}

}  // namespace
