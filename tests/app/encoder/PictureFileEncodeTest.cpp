// Picture and GIF files on slides through the built program's "-encoder"
// mode: GIF clips from their first picture (endless, a finite loop count, a
// clip shorter than its first frame, a GIF without a looping block), a GIF
// picture named in upper case, TIFF, WebP and run-length PSD pictures with
// an embedded profile against the PNG of the same picture, and old projects
// sized from picture headers. Each project is encoded by x264 at CRF 15 (read
// back from the output's own settings) and probed, as the ffmpeg command line
// decodes it, at the pixels that decide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CommandOutput.h"
#include "EncodedFrame.h"
#include "TempFolder.h"
#include "TestPaths.h"

namespace {

int PfShell(const std::string& Cmd) { return std::system(Cmd.c_str()); }

// The first frame shown at or after Seconds (frame 0 at 0) of the encoded
// video, as RGB bytes.
std::string PfFrame(const TEncodedVideo& E, double Seconds) {
  const std::string F = CommandOutput("ffmpeg -nostdin -v error -i '" + E.Out + "' -vf 'select=gte(t\\," +
                                      std::to_string(Seconds) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  EXPECT_EQ(F.size(), size_t(E.W * E.H * 3)) << "no frame at " << Seconds;
  return F;
}

// A current-format 320 x 180 project of one slide of Seconds: a blue box
// under Objects.
std::string PfProject(const std::string& Objects, int Seconds = 4) {
  return "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n"
         "[Times]\nopt_slidescount=1\nopt_synchpos1=" + std::to_string(Seconds * 1000) + "\n"
         "[Slide1]\nobject Container:Root\n"
         "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
         "  end\n" +
         Objects + "end\n";
}

// The project of Objects (PfProject) written as Name.kivx and encoded to
// Name.mp4 into E.
void PfEncode(TEncodedVideo& E, const std::string& Name, const std::string& Objects) {
  std::ofstream(Name + ".kivx") << PfProject(Objects);
  E.Encode(Name + ".kivx", Name + ".mp4");
}

const char* const PfKeyPoint =
    "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n";

// ImageMagick's coalesced frame N of a GIF at (X, Y) of its screen.
TEncodedRgb PfCoalesced(const std::string& Gif, int N, int X, int Y) {
  const std::string T = CommandOutput("convert '" + Gif + "[" + std::to_string(N) + "]' -coalesce -crop 1x1+" +
                                      std::to_string(X) + "+" + std::to_string(Y) + " -depth 8 rgb:- 2>/dev/null");
  // The last frame of the coalesced list is the one asked for.
  if (T.size() < 3) return {-1, -1, -1};
  return TEncodedRgb{uint8_t(T[T.size() - 3]), uint8_t(T[T.size() - 2]), uint8_t(T[T.size() - 1])};
}

// Sets the looping block's count of a GIF ImageMagick wrote (it writes
// one always); a negative Count removes the block.
void PfSetLoopCount(const std::string& Gif, int Count) {
  std::ifstream In(Gif, std::ios::binary);
  std::string B((std::istreambuf_iterator<char>(In)), {});
  const size_t P = B.find("NETSCAPE2.0");
  ASSERT_NE(P, std::string::npos);
  ASSERT_GE(P, 3u);
  if (Count < 0) {
    B.erase(P - 3, 19);  // 21 FF 0B, the name, 03 01, the count, 00
  } else {
    B[P + 13] = char(Count & 255);
    B[P + 14] = char(Count >> 8);
  }
  std::ofstream(Gif, std::ios::binary) << B;
}

// A GIF of Images (x, y, w, h, colour) on a W x H screen, each image of
// one colour of a 256-entry table: 0 red, 1 green, 2 blue, 3 yellow; with
// DelayCs < 0 without any graphic control extension or looping block (a
// tiled GIF, or an animation of the first GIF version), else each image
// shown for DelayCs hundredths, looping.
void PfWriteTiledGif(const std::string& Path, int W, int H, const std::vector<std::vector<int>>& Images,
                     int DelayCs = -1, const char* Version = "89a") {
  std::string B = std::string("GIF") + Version;
  auto Put16 = [&](int V) { B += char(V & 255), B += char(V >> 8); };
  Put16(W);
  Put16(H);
  B += char(0xF7), B += char(0), B += char(0);
  const uint8_t Colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  for (int I = 0; I < 256; ++I)
    for (int C = 0; C < 3; ++C) B += char(I < 4 ? Colours[I][C] : 0);
  if (DelayCs >= 0) B += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const std::vector<int>& Im : Images) {
    if (DelayCs >= 0) {
      B += std::string("\x21\xF9\x04\x04", 4);  // disposal 1: kept
      Put16(DelayCs);
      B += std::string("\x00\x00", 2);
    }
    B += ',';
    for (int K = 0; K < 4; ++K) Put16(Im[size_t(K)]);
    B += char(0);
    // 9-bit codes: a clear code every 250 pixels keeps the table below 512.
    std::string Data;
    uint32_t Acc = 0;
    int Bits = 0;
    auto Code = [&](int C) {
      Acc |= uint32_t(C) << Bits;
      for (Bits += 9; Bits >= 8; Bits -= 8, Acc >>= 8) Data += char(Acc & 255);
    };
    const int Pixels = Im[2] * Im[3];
    for (int P = 0; P < Pixels; ++P) {
      if (P % 250 == 0) Code(256);
      Code(Im[4]);
    }
    Code(257);
    if (Bits > 0) Data += char(Acc & 255);
    B += char(8);
    for (size_t At = 0; At < Data.size(); At += 255) {
      const size_t N = std::min<size_t>(255, Data.size() - At);
      B += char(N);
      B += Data.substr(At, N);
    }
    B += char(0);
  }
  B += ';';
  std::ofstream(Path, std::ios::binary) << B;
}

// A tiled GIF (four 20 x 15 images at the corners of a 40 x 30 screen, no
// control extension, no looping block) shows composed, as ImageMagick shows
// it, as a picture, as a clip and as an animated picture, of one cell or of
// the four-frame layout a project stored for its four images; not its first
// tile stretched, nor its tiles one after another, nor strips of it.
TEST(PictureFileEncode, TiledGifsShowComposed) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  const std::string Gif = D + "/tiled.gif";
  PfWriteTiledGif(Gif, 40, 30, {{0, 0, 20, 15, 0}, {20, 0, 20, 15, 1}, {0, 15, 20, 15, 2}, {20, 15, 20, 15, 3}});
  ASSERT_EQ(CommandOutput("identify -format '%n %W %H,' '" + Gif + "'"), "4 40 30,4 40 30,4 40 30,4 40 30,");
  ASSERT_EQ(CommandOutput("convert '" + Gif + "' -coalesce -delete 0--2 -format '%[pixel:p{5,5}] %[pixel:p{35,25}]' "
                          "info:"),
            "srgb(255,0,0) srgb(255,255,0)");
  const struct {
    const char* Name;
    std::string Object;
  } Cases[] = {
      {"a picture", "  object Pic:Image\n    ImageName=" + Gif + "\n" + PfKeyPoint + "  end\n"},
      {"a clip", "  object Clip:Video\n    FileName=" + Gif + "\n    Duration=4000\n" + PfKeyPoint + "  end\n"},
      {"an animated picture",
       "  object Pic:Image\n    ImageName=" + Gif + "\n    AnimEnable=1\n    AnimColumns=1\n    AnimRows=1\n"
       "    AnimCount=1\n    AnimRepCount=0\n    AnimInterval=500\n    AnimOffset=0\n" + PfKeyPoint + "  end\n"},
      {"an animated picture of a stored four-frame layout",
       "  object Pic:Image\n    ImageName=" + Gif + "\n    AnimEnable=1\n    AnimColumns=4\n    AnimRows=1\n"
       "    AnimCount=4\n    AnimRepCount=0\n    AnimInterval=500\n    AnimOffset=0\n" + PfKeyPoint + "  end\n"},
  };
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const auto& C = Cases[I];
    SCOPED_TRACE(C.Name);
    TEncodedVideo E;
    ASSERT_NO_FATAL_FAILURE(PfEncode(E, D + "/road" + std::to_string(I), C.Object));
    // The picture fills the frame's height: 240 x 180 at x 40..280.
    for (const double T : {0.0, 1.0, 2.5}) {
      const std::string F = PfFrame(E, T);
      ExpectRgb(E.At(F, 90, 45), {255, 0, 0}, "the top left tile at " + std::to_string(T));
      ExpectRgb(E.At(F, 230, 45), {0, 255, 0}, "the top right tile at " + std::to_string(T));
      ExpectRgb(E.At(F, 90, 135), {0, 0, 255}, "the bottom left tile at " + std::to_string(T));
      ExpectRgb(E.At(F, 230, 135), {255, 255, 0}, "the bottom right tile at " + std::to_string(T));
    }
  }
}

// An animation of the first GIF version (four images that each cover the
// screen, no control extension, no looping block) is four frames, not
// tiles: as a picture it shows its first image, as ImageMagick's first
// frame, and as an animated picture of a four-frame layout each image in
// turn. A GIF whose first image is a part of its screen (200 x 100, a
// 60 x 40 image at 70, 30, then one covering the screen) is sized by its
// screen, as ffmpeg and ImageMagick show it: the first image in its place
// with the slide behind the rest, then the second whole.
TEST(PictureFileEncode, GifFramesAreSizedAndPlayedAsTheirScreen) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  const std::string Old = D + "/87a.gif", Part = D + "/part.gif";
  PfWriteTiledGif(Old, 40, 30, {{0, 0, 40, 30, 0}, {0, 0, 40, 30, 1}, {0, 0, 40, 30, 2}, {0, 0, 40, 30, 3}}, -1,
                  "87a");
  ASSERT_EQ(CommandOutput("identify -format '%n %W %H %w %h,' '" + Old + "'"),
            "4 40 30 40 30,4 40 30 40 30,4 40 30 40 30,4 40 30 40 30,");
  ExpectRgb(PfCoalesced(Old, 0, 20, 15), {255, 0, 0}, "ImageMagick's first frame");
  PfWriteTiledGif(Part, 200, 100, {{70, 30, 60, 40, 0}, {0, 0, 200, 100, 1}}, 100);
  ASSERT_EQ(CommandOutput("ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 '" + Part +
                          "'"),
            "200,100\n");
  ExpectRgb(PfCoalesced(Part, 0, 100, 50), {255, 0, 0}, "ImageMagick's first frame inside its first image");
  auto Animated = [](const std::string& Gif, int Frames) {
    return "  object Pic:Image\n    ImageName=" + Gif + "\n    AnimEnable=1\n    AnimColumns=" +
           std::to_string(Frames) + "\n    AnimRows=1\n    AnimCount=" + std::to_string(Frames) +
           "\n    AnimRepCount=0\n    AnimInterval=1000\n    AnimOffset=0\n" + PfKeyPoint + "  end\n";
  };
  const std::string Still = "  object Pic:Image\n    ImageName=";
  struct TProbe {
    double T;
    int X, Y;
    TEncodedRgb Rgb;
  };
  const TEncodedRgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, Yellow{255, 255, 0};
  const struct {
    const char* Name;
    std::string Object;
    std::vector<TProbe> Probes;
  } Cases[] = {
      // 40 x 30 fills the frame's height: 240 x 180 at x 40..280.
      {"the first version's animation as a picture", Still + Old + "\n" + PfKeyPoint + "  end\n",
       {{0.5, 160, 90, Red}, {1.5, 160, 90, Red}, {3.5, 160, 90, Red}}},
      {"the first version's animation as an animated picture", Animated(Old, 4),
       {{0.5, 160, 90, Red}, {1.5, 160, 90, Green}, {2.5, 160, 90, Blue}, {3.5, 160, 90, Yellow},
        {3.5, 30, 90, Blue}}},
      // 200 x 100 fills the frame's width: 320 x 160 at y 10..170; the
      // first image at 112..208 x 58..122.
      {"a first image smaller than the screen as a picture", Still + Part + "\n" + PfKeyPoint + "  end\n",
       {{0.5, 160, 90, Red}, {0.5, 118, 64, Red}, {0.5, 202, 116, Red}, {0.5, 104, 90, Blue}, {0.5, 216, 90, Blue},
        {0.5, 160, 50, Blue}, {0.5, 160, 130, Blue}, {0.5, 20, 20, Blue}, {2.5, 160, 90, Red}}},
      {"a first image smaller than the screen as an animated picture", Animated(Part, 2),
       {{0.5, 160, 90, Red}, {0.5, 104, 90, Blue}, {0.5, 20, 20, Blue}, {1.5, 160, 90, Green},
        {1.5, 20, 20, Green}, {1.5, 300, 160, Green}}},
  };
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const auto& C = Cases[I];
    SCOPED_TRACE(C.Name);
    TEncodedVideo E;
    ASSERT_NO_FATAL_FAILURE(PfEncode(E, D + "/screen" + std::to_string(I), C.Object));
    for (const TProbe& Pr : C.Probes)
      ExpectRgb(E.At(PfFrame(E, Pr.T), Pr.X, Pr.Y), Pr.Rgb,
                "at " + std::to_string(Pr.X) + ", " + std::to_string(Pr.Y) + ", " + std::to_string(Pr.T) + " s");
  }
}

// GIF clips (Video objects) show their first picture from the slide's first
// frame on; a finite loop count plays that many loops, then holds the last
// frame; a GIF without a looping block, which the frame source refuses,
// shows as its still picture.
TEST(PictureFileEncode, GifClipsShowTheirFirstPictureAtTheStart) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  // 40 x 30 frames, red, green and blue; the clip fills the frame's height
  // (240 x 180 at x 40..280).
  auto MakeGif = [&](const std::string& Name, int Delay, const std::string& Loop) {
    const std::string Out = D + "/" + Name;
    EXPECT_EQ(PfShell("convert -delay " + std::to_string(Delay) + " -size 40x30 xc:red xc:lime xc:blue " + Loop +
                      " '" + Out + "'"),
              0);
    return Out;
  };
  struct TCase {
    std::string Name, Gif;
    int Duration;                   // of the clip, ms
    std::vector<double> Later;      // seconds, with the frame expected
    std::vector<int> LaterFrames;
    std::string Ref = "";           // the GIF of the same frames to compare with, when not Gif
  };
  const std::string Fast = MakeGif("fast.gif", 4, "-loop 0");
  const std::string Slow = MakeGif("slow.gif", 50, "-loop 0");
  const std::string Five = MakeGif("five.gif", 20, "-loop 0");
  ASSERT_NO_FATAL_FAILURE(PfSetLoopCount(Five, 5));
  const std::string Still = MakeGif("noloop.gif", 20, "");
  ASSERT_NO_FATAL_FAILURE(PfSetLoopCount(Still, -1));
  ASSERT_EQ(CommandOutput("convert '" + Still + "' info: | wc -l"), "3\n");
  // The same frames placed on a 16384 x 16384 screen: the clip is what
  // they cover.
  const std::string Ref = MakeGif("ref.gif", 20, "-loop 0");
  const std::string Huge = D + "/huge.gif";
  ASSERT_EQ(PfShell("convert '" + Ref + "' -set page 16384x16384+100+200 '" + Huge + "'"), 0);
  ASSERT_LT(CommandOutput("stat -c %s '" + Huge + "'").size(), 5u);  // under 10 KB
  const std::vector<TCase> Cases = {
      // The output's 25 frames a second meet each GIF frame once.
      {"three frames of 40 ms, endless", Fast, 4000, {0.04, 0.08, 0.12}, {1, 2, 0}},
      {"three frames of 500 ms, endless", Slow, 4000, {0.6, 1.6}, {1, 0}},
      // 600 ms a loop, five loops: the last frame from 3 s on.
      {"a loop count of 5", Five, 4000, {0.25, 0.65, 3.5}, {1, 0, 2}},
      {"a clip shorter than the first frame", Slow, 200, {1.0}, {0}},
      {"no looping block", Still, 4000, {1.0}, {0}},
      {"a 16384 x 16384 screen", Huge, 4000, {0.25, 0.45}, {1, 2}, Ref},
  };
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& C = Cases[I];
    SCOPED_TRACE(C.Name);
    const std::string Name = D + "/gif" + std::to_string(I);
    std::ofstream(Name + ".kivx") << PfProject("  object Clip:Video\n    FileName=" + C.Gif + "\n    Duration=" +
                                               std::to_string(C.Duration) + "\n" + PfKeyPoint + "  end\n");
    TEncodedVideo E;
    ASSERT_NO_FATAL_FAILURE(E.Encode(Name + ".kivx", Name + ".mp4"));
    const std::string F0 = PfFrame(E, 0);
    const std::string& Want = C.Ref.empty() ? C.Gif : C.Ref;
    ExpectRgb(E.At(F0, 160, 90), PfCoalesced(Want, 0, 20, 15), "the first picture at frame 0");
    ExpectRgb(E.At(F0, 20, 90), {0, 0, 255}, "the box beside the clip");
    for (size_t K = 0; K < C.Later.size(); ++K) {
      const std::string F = PfFrame(E, C.Later[K]);
      ExpectRgb(E.At(F, 160, 90), PfCoalesced(Want, C.LaterFrames[K], 20, 15),
                "at " + std::to_string(C.Later[K]) + " s");
    }
  }
}

// An enlarged GIF clip keeps its colour to its last row and column: the
// texture's margin below and right of the picture repeats its edge, so the
// filtering of the last texels does not reach transparency (a 64 x 36 clip
// at 180 rows gave (19, 145, 95) at row 178 where its green was (0, 254, 0)).
// Encoded losslessly, its colour read back.
TEST(PictureFileEncode, EnlargedGifClipsKeepTheirEdges) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  const struct {
    int W, H;
    std::vector<std::pair<int, int>> Edge;  // pixels of the output on the clip's last rows or columns
  } Cases[] = {
      {64, 36, {{160, 178}, {160, 179}, {5, 179}, {314, 179}, {319, 90}}},
      // Drawn 317.6 wide, from x 1.2.
      {60, 34, {{160, 178}, {160, 179}, {316, 90}, {316, 179}, {4, 90}}},
  };
  for (const auto& C : Cases) {
    const std::string Size = std::to_string(C.W) + "x" + std::to_string(C.H);
    SCOPED_TRACE(Size);
    const std::string Gif = D + "/g" + Size + ".gif";
    ASSERT_EQ(PfShell("convert -delay 50 -size " + Size + " xc:lime xc:lime -loop 0 '" + Gif + "'"), 0);
    std::ofstream(Gif + ".kivx") << PfProject("  object Clip:Video\n    FileName=" + Gif + "\n    Duration=4000\n" +
                                              PfKeyPoint + "  end\n");
    TEncodedVideo E;
    E.Quality = X264Lossless;
    ASSERT_NO_FATAL_FAILURE(E.Encode(Gif + ".kivx", Gif + ".mp4"));
    for (const double T : {0.0, 0.6}) {
      const std::string F = PfFrame(E, T);
      ExpectRgb(E.At(F, 160, 90), {0, 255, 0}, "the middle", 4);
      for (const auto& [X, Y] : C.Edge)
        ExpectRgb(E.At(F, X, Y), {0, 255, 0}, "at " + std::to_string(X) + "," + std::to_string(Y), 4);
    }
  }
}

// A GIF picture named ".GIF" plays its frames as one named ".gif" does: the
// first frame whole at the start, not halves of it.
TEST(PictureFileEncode, UpperCaseGifPicturesPlayTheirFrames) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  // Two 40 x 30 frames: red left, yellow right; then all green.
  ASSERT_EQ(PfShell("convert -delay 100 '(' -size 20x30 xc:red -size 20x30 xc:yellow +append ')' -size 40x30 "
                    "xc:lime -loop 0 '" + D + "/ANIM.GIF'"),
            0);
  std::ofstream(D + "/show.kivx") << PfProject(
      "  object Pic:Image\n    ImageName=" + D + "/ANIM.GIF\n    AnimEnable=1\n    AnimColumns=2\n"
      "    AnimRows=1\n    AnimCount=2\n    AnimRepCount=0\n    AnimInterval=1000,1000\n    AnimOffset=0\n" +
      PfKeyPoint + "  end\n");
  TEncodedVideo E;
  ASSERT_NO_FATAL_FAILURE(E.Encode(D + "/show.kivx", D + "/show.mp4"));
  const std::string F0 = PfFrame(E, 0);
  // The picture spans x 40..280.
  ExpectRgb(E.At(F0, 80, 90), {255, 0, 0}, "the first frame's left half");
  ExpectRgb(E.At(F0, 240, 90), {255, 255, 0}, "the first frame's right half");
  const std::string F1 = PfFrame(E, 1.5);
  ExpectRgb(E.At(F1, 240, 90), {0, 255, 0}, "the second frame");
}

// TIFF, WebP and run-length PSD pictures holding an Adobe RGB profile are
// converted as the PNG of the same picture is (and as ImageMagick converts
// it).
TEST(PictureFileEncode, TiffAndWebPProfilesAreApplied) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  ASSERT_EQ(PfShell("convert -size 64x64 xc:'rgb(199,48,49)' -profile /usr/share/color/icc/ghostscript/a98.icc '" +
                    D + "/red.png' && convert '" + D + "/red.png' '" + D + "/red.tif' && convert '" + D +
                    "/red.png' -define webp:lossless=true '" + D + "/red.webp' && convert '" + D +
                    "/red.png' -compress RLE '" + D + "/red.psd'"),
            0);
  // Every file holds the profile (ImageMagick cannot read back its
  // one-colour PSD, which it writes indexed; the profile's text is in it).
  for (const char* Ext : {"png", "tif", "webp"})
    EXPECT_NE(CommandOutput("identify -verbose '" + D + "/red." + Ext + "' | grep -c 'Profile-icc'"), "0\n") << Ext;
  EXPECT_EQ(CommandOutput("grep -ac Artifex '" + D + "/red.psd'"), "1\n");
  std::vector<TEncodedRgb> Got;
  for (const char* Ext : {"png", "tif", "webp", "psd"}) {
    SCOPED_TRACE(Ext);
    const std::string Name = D + "/" + Ext;
    std::ofstream(Name + ".kivx") << PfProject("  object Pic:Image\n    ImageName=" + D + "/red." + Ext + "\n" +
                                               PfKeyPoint + "  end\n");
    TEncodedVideo E;
    ASSERT_NO_FATAL_FAILURE(E.Encode(Name + ".kivx", Name + ".mp4"));
    Got.push_back(E.At(PfFrame(E, 0), 160, 90));
  }
  // ImageMagick: 231, 44, 45; unconverted: 199, 48, 49.
  ExpectRgb(Got[0], {231, 44, 45}, "the PNG", 8);
  ExpectRgb(Got[1], Got[0], "the TIFF against the PNG", 4);
  ExpectRgb(Got[2], Got[0], "the WebP against the PNG", 4);
  // A run-length PSD (ImageMagick's form here) shows, with its profile.
  ExpectRgb(Got[3], Got[0], "the PSD against the PNG", 4);
}

// Old projects size their pictures from the file headers: a GIF whose first
// delay is 0.44 s and a BMP stored top-down are placed as the PNG of the
// same picture, not filling the frame.
TEST(PictureFileEncode, OldProjectsSizePicturesFromTheirHeaders) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  // 200 x 100, red; a GIF of two frames, the first 0.44 s long (a 44 in its
  // graphic control block).
  ASSERT_EQ(PfShell("convert -size 200x100 xc:red '" + D + "/pic.png' && convert -delay 44 -size 200x100 xc:red "
                    "xc:red -loop 0 '" + D + "/pic.gif' && convert -size 200x100 xc:red -define "
                    "bmp:format=bmp3 -type truecolor '" + D + "/up.bmp'"),
            0);
  // The top-down BMP: the same header with a negative height (the rows
  // of one colour read the same either way).
  {
    std::ifstream In(D + "/up.bmp", std::ios::binary);
    std::string B((std::istreambuf_iterator<char>(In)), {});
    ASSERT_GE(B.size(), 54u);
    const int32_t Height = -100;
    for (int K = 0; K < 4; ++K) B[size_t(22 + K)] = char((uint32_t(Height) >> (8 * K)) & 255);
    std::ofstream(D + "/pic.bmp", std::ios::binary) << B;
  }
  // A GIF of the same screen whose first image is a red 60 x 40 part of it
  // at 70, 30 (then one covering it): sized by its screen as well.
  PfWriteTiledGif(D + "/pic.part.gif", 200, 100, {{70, 30, 60, 40, 0}, {0, 0, 200, 100, 0}}, 44);
  std::vector<std::string> Frames;
  for (const char* Ext : {"png", "gif", "bmp", "part.gif"}) {
    SCOPED_TRACE(Ext);
    const std::string Name = D + "/old" + Ext;
    std::ofstream(Name + ".kivx") << "[main]\nMinorVersion=16\nopt_scr_width=320\nopt_scr_height=180\n"
                                     "opt_slidescount=1\nopt_synchpos1=400\nopt_fx_enable=0\nopt_fx_time=0\n"
                                     "opt_timerint=0\nopt_TimerMs=400\n"
                                     "[Slide1]\nobject Pic:MainImage\n  ImageName=" + D + "/pic." + Ext + "\n"
                                     "  ImageIndex=1\n  object KeyPoint1:KeyPoint\n  end\nend\n";
    TEncodedVideo E;
    ASSERT_NO_FATAL_FAILURE(E.Encode(Name + ".kivx", Name + ".mp4"));
    Frames.push_back(PfFrame(E, 0));
  }
  TEncodedVideo Probe;
  // The picture red in the middle, the background at the corner, the same
  // for each.
  for (size_t I = 0; I < Frames.size(); ++I) {
    ExpectRgb(Probe.At(Frames[I], 160, 90), {255, 0, 0}, "the middle, file " + std::to_string(I));
    for (const auto& [X, Y] : std::vector<std::pair<int, int>>{{2, 2}, {317, 177}, {2, 90}, {160, 2}}) {
      // The part GIF's first image leaves its screen's edge clear.
      if (I == 3 && X == 2 && Y == 90) continue;
      const TEncodedRgb Want = Probe.At(Frames[0], X, Y), Got = Probe.At(Frames[I], X, Y);
      ExpectRgb(Got, Want, "file " + std::to_string(I) + " at " + std::to_string(X) + "," + std::to_string(Y), 8);
    }
  }
}

// A run-length CMYK PSD (which FFmpeg fails on) shows its colours, as
// ImageMagick makes RGB of it, at 8 and 16 bits.
TEST(PictureFileEncode, RunLengthCmykPsdShowsItsColours) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  for (const char* Depth : {"8", "16"}) {
    SCOPED_TRACE(std::string(Depth) + " bits");
    const std::string Psd = D + "/cmyk" + Depth + ".psd";
    ASSERT_EQ(PfShell(std::string("convert -size 64x64 xc:'rgb(200,40,60)' -colorspace CMYK -depth ") + Depth +
                      " -compress RLE '" + Psd + "'"),
              0);
    ASSERT_NE(PfShell("ffmpeg -nostdin -v error -i '" + Psd + "' -f null - 2>/dev/null"), 0) << "FFmpeg reads it";
    const std::string Want = CommandOutput("convert '" + Psd + "' -crop 1x1+32+32 -depth 8 rgb:- | od -An -tu1");
    std::ofstream(Psd + ".kivx") << PfProject("  object Pic:Image\n    ImageName=" + Psd + "\n" + PfKeyPoint +
                                              "  end\n");
    TEncodedVideo E;
    ASSERT_NO_FATAL_FAILURE(E.Encode(Psd + ".kivx", Psd + ".mp4"));
    int R = 0, G = 0, B = 0;
    ASSERT_EQ(std::sscanf(Want.c_str(), "%d %d %d", &R, &G, &B), 3) << Want;
    ExpectRgb(E.At(PfFrame(E, 0), 160, 90), {R, G, B}, "the picture's middle", 8);
  }
}

// A GIF at the frames atlas's limit: a 7240 x 7240 first frame of one
// colour, then 199 frames of 1 x 1, every frame of 10 ms with disposal 3,
// looping (76 KB: runs of one colour make codes of ever longer runs).
std::string PfAtlasLimitGif() {
  std::string B = "GIF89a";
  auto Put16 = [&](int V) { B += char(V & 255), B += char(V >> 8); };
  Put16(7240);
  Put16(7240);
  B += std::string("\xF1\x00\x00", 3);
  B += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12);
  B += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  // N pixels of colour Index: each code one run longer than the last, a
  // clear code when the table is full.
  auto Image = [&](int X, int Y, int W, int H, int Index) {
    B += std::string("\x21\xF9\x04\x0C\x01\x00\x00\x00", 8);  // disposal 3, 10 ms
    B += ',';
    Put16(X), Put16(Y), Put16(W), Put16(H);
    B += char(0);
    std::string Data;
    uint32_t Acc = 0;
    int Bits = 0, Size = 3;
    auto Code = [&](int C) {
      Acc |= uint32_t(C) << Bits;
      for (Bits += Size; Bits >= 8; Bits -= 8, Acc >>= 8) Data += char(Acc & 255);
    };
    int64_t Left = int64_t(W) * H, Prev = 0;
    // The code of each run length the table holds.
    std::map<int64_t, int> RunCode = {{1, Index}};
    int Next = 6;
    Code(4);
    while (Left > 0) {
      const auto It = std::prev(RunCode.upper_bound(Left));
      const int64_t Take = It->first;
      Code(It->second);
      Left -= Take;
      if (Prev > 0 && Next < 4096) {
        // The decoder's new entry: the last run and one more pixel.
        RunCode[Prev + 1] = Next++;
        if (Next == (1 << Size) && Size < 12) ++Size;
      } else if (Prev > 0) {
        Code(4);
        Size = 3, Next = 6, Prev = 0;
        RunCode = {{1, Index}};
        continue;
      }
      Prev = Take;
    }
    Code(5);
    if (Bits > 0) Data += char(Acc & 255);
    B += char(2);
    for (size_t At = 0; At < Data.size(); At += 255) {
      const size_t N = std::min<size_t>(255, Data.size() - At);
      B += char(N);
      B += Data.substr(At, N);
    }
    B += char(0);
  };
  Image(0, 0, 7240, 7240, 1);
  for (int I = 0; I < 199; ++I) Image(I % 100, I / 100, 1, 1, 2);
  return B + ';';
}

// A 2 s clip of that GIF encodes within a bounded memory (it took 5.2 GB
// and three minutes under the address sanitizer, 4.8 GB without): its
// pictures are composed smaller, in place. The first frame shows the first
// picture; its disposal then leaves the 1 x 1 frames on the background.
TEST(PictureFileEncode, AGifClipAtTheAtlasLimitEncodesInBoundedMemory) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  const std::string Gif = D + "/large.gif";
  std::ofstream(Gif, std::ios::binary) << PfAtlasLimitGif();
  ASSERT_EQ(CommandOutput("identify -format '%W %H %w %h %T,' '" + Gif + "' | cut -d, -f1,2,200,201"),
            "7240 7240 7240 7240 1,7240 7240 1 1 1,7240 7240 1 1 1,\n");
  std::ofstream(D + "/large.kivx") << PfProject("  object Clip:Video\n    FileName=" + Gif + "\n    Duration=2000\n" +
                                                PfKeyPoint + "  end\n", 2);
  std::map<std::string, std::string> Env = EncoderEnvironment(D);
#if defined(__SANITIZE_ADDRESS__)
  const char* Given = std::getenv("ASAN_OPTIONS");
  Env["ASAN_OPTIONS"] = std::string(Given ? Given : "") + (Given && *Given ? ":" : "") + "hard_rss_limit_mb=2000";
  const std::string Program = VC_PROGRAM;
  std::vector<std::string> Args;
#else
  const std::string Program = "/usr/bin/prlimit";
  std::vector<std::string> Args = {"--as=" + std::to_string(int64_t(3000) << 20), "--", VC_PROGRAM};
#endif
  const std::string Out = D + "/large.mp4";
  Args.push_back("-encoder");
  Args.push_back(EncoderParams(D + "/large.kivx", Out, 320, 180, X264Crf15));
  const int Rc = RunChild(Program, Args, Env, Out + ".out.txt", Out + ".err.txt", 600000);
  ASSERT_EQ(Rc, 0) << CommandOutput("tail -n 20 '" + Out + ".out.txt' '" + Out + ".err.txt'");
  EXPECT_EQ(X264RateSetting(Out), "crf=15.0");
  TEncodedVideo E;
  E.Out = Out;
  // The clip fills the frame's height: 180 x 180 at x 70..250.
  const std::string F0 = PfFrame(E, 0);
  ExpectRgb(E.At(F0, 160, 90), {0, 255, 0}, "the first picture");
  ExpectRgb(E.At(F0, 30, 90), {0, 0, 255}, "the box beside the clip");
  ExpectRgb(E.At(PfFrame(E, 1.0), 160, 90), {0, 0, 255}, "the background after the first picture's disposal");
}

// A GIF clip whose first frame (7240 x 7240) covers a 1 x 1 screen, then a
// 1 x 1 frame, 10 ms each, looping (22 KB): as a 2 s clip its large frame
// is decoded for the one pixel on the screen, once, not into a 200 MB
// picture on every loop. The peak memory of the encode stays near a plain
// encode's; the clip shows its frames in turn.
TEST(PictureFileEncode, AGifFrameFarLargerThanItsScreenIsDecodedForTheScreen) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  const std::string Gif = std::string(TestDataDir()) + "/../../fuzz/corpus/gif_source/large-frame-small-screen.gif";
  ASSERT_EQ(CommandOutput("identify -format '%W %H %w %h %T,' '" + Gif + "'"), "1 1 7240 7240 1,1 1 1 1 1,");
  std::map<std::string, std::string> Env = EncoderEnvironment(D);
  // The peak resident memory of each encode, in KB.
  auto Encode = [&](const std::string& Name, const std::string& Objects) -> int64_t {
    std::ofstream(D + "/" + Name + ".kivx") << PfProject(Objects, 2);
    const std::string Out = D + "/" + Name + ".mp4", Peak = Out + ".peak";
    const int Rc = RunChild("/usr/bin/time",
                            {"-f", "%M", "-o", Peak, VC_PROGRAM, "-encoder",
                             EncoderParams(D + "/" + Name + ".kivx", Out, 320, 180, X264Crf15)},
                            Env, Out + ".out.txt", Out + ".err.txt", 600000);
    EXPECT_EQ(Rc, 0) << CommandOutput("tail -n 20 '" + Out + ".out.txt' '" + Out + ".err.txt'");
    return std::atoll(CommandOutput("tail -n 1 '" + Peak + "'").c_str());
  };
  const int64_t Plain = Encode("plain", "");
  const int64_t Clip =
      Encode("clip", "  object Clip:Video\n    FileName=" + Gif + "\n    Duration=2000\n" + PfKeyPoint + "  end\n");
  ASSERT_GT(Plain, 0);
  // The whole frame alone would take 200 MB more (its indexes 50 MB).
  EXPECT_LT(Clip, Plain + 100 * 1024) << Plain << " KB for a plain encode";
  TEncodedVideo E;
  E.Out = D + "/clip.mp4";
  // The clip fills the frame's height: 180 x 180 at x 70..250; its frames
  // (blue, then red) change every 10 ms, faster than the 25 frames a second.
  std::set<std::string> Seen;
  for (const double T : {0.0, 0.04, 0.08, 0.12, 0.16, 0.2}) {
    const TEncodedRgb C = E.At(PfFrame(E, T), 160, 90);
    Seen.insert(std::to_string(C.R / 128) + std::to_string(C.G / 128) + std::to_string(C.B / 128));
  }
  EXPECT_TRUE(Seen.count("001") || Seen.count("100")) << "neither of the GIF's colours";
  for (const std::string& S : Seen) EXPECT_TRUE(S == "001" || S == "100") << S;
}

}  // namespace
