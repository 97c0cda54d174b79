// Slides that hold everything their project names, through the built
// program's "-encoder" mode: shadows of buttons and masked pictures, cropped
// pictures, buttons of a project without its buttons folder, damaged
// pictures and old buttons. Each project is encoded by x264 at CRF 15 (read
// back from the output's own settings) and probed, as the ffmpeg command line
// decodes it, at the pixels that decide.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CommandOutput.h"
#include "EncodedFrame.h"
#include "TempFolder.h"
#include "TestPaths.h"

namespace {

int Shell(const std::string& Cmd) { return std::system(Cmd.c_str()); }

// A current-format 320 x 180 project: a blue box under Objects.
std::string SeamProject(const std::string& MainKeys, const std::string& Objects) {
  return "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n" + MainKeys +
         "[Times]\nopt_slidescount=1\nopt_synchpos1=400\n"
         "[Slide1]\nobject Container:Root\n"
         "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
         "  end\n" +
         Objects + "end\n";
}

std::string SeamKeyPoint(const std::string& Position, int Scale) {
  return "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=" + Position + "\n      ScaleX=" +
         std::to_string(Scale) + "\n      ScaleY=" + std::to_string(Scale) + "\n    end\n";
}

// A red shadow 20 % of the object's size down and right of it.
const char* const SeamShadow =
    "    ShadowEnable=1\n    ShadowColor=255,0,0\n    ShadowOpacity=100\n    ShadowAngle=45\n"
    "    ShadowDistance=20\n    ShadowSize=4\n";

// A one-picture style: the 60 x 40 Picture cut 10 pixels from every edge.
void WriteSeamStyle(const std::string& Folder, const std::string& Picture) {
  std::filesystem::create_directories(Folder);
  std::string S;
  for (const char* Section : {"NormalState", "HoverState", "ClickState"}) {
    S += std::string("[") + Section + "]\n";
    S += "LeftTop=p.png,0,0,10,10\nTop=p.png,10,0,50,10\nRightTop=p.png,50,0,60,10\n"
         "Right=p.png,50,10,60,30\nRightBottom=p.png,50,30,60,40\nBottom=p.png,10,30,50,40\n"
         "LeftBottom=p.png,0,30,10,40\nLeft=p.png,0,10,10,30\nCenter=p.png,10,10,50,30\n";
  }
  std::ofstream(Folder + "/btn.ini") << S << "[TextParams]\nColor=0,0,0\nBtnOffset=20\nBtnMinWidth=0\n";
  ASSERT_EQ(Shell("convert -size 60x40 " + Picture + " -define png:color-type=6 '" + Folder + "/p.png'"), 0);
}

// Greys of the placeholder (100, 100, 100) are neither style.
bool SeamIsAquaBlue(TEncodedRgb C) { return C.B > 190 && C.R < 150 && C.B - C.R > 80; }
bool SeamIsSilver(TEncodedRgb C) {
  return C.R > 150 && C.R < 250 && std::abs(C.B - C.R) < 24 && std::abs(C.G - C.R) < 24;
}

TEST(SlideSeamEncode, ButtonsAndMaskedPicturesCastTheirShadows) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  ASSERT_NO_FATAL_FAILURE(WriteSeamStyle(D + "/buttons/Plain", "xc:white"));
  // A mask: a white square inside a black 100 x 100 picture without alpha;
  // its black is made transparent.
  ASSERT_EQ(Shell("convert -size 100x100 xc:black -fill white -draw 'rectangle 20,20 79,79' -define "
                  "png:color-type=2 '" + D + "/mask.png'"),
            0);
  struct TCase {
    std::string Name, Object;
    // The object (white, or the shipped style's blue), its shadow down and
    // right of it, the box beyond both.
    int ObjX, ObjY, ShadowX, ShadowY, FreeX, FreeY;
  };
  // Each object is 90 pixels high around (160, 67.5); its shadow lies 20 %
  // of the root of its area further down and right: the project's 135 x 90
  // button at x 92.5..227.5, y 22.5..112.5, its shadow down to y 150; the
  // shipped style's, 180 wide; the mask's 54 x 54 square at x 133..187,
  // y 40.5..94.5, its shadow 13.5 pixels further.
  const std::vector<TCase> Cases = {
      {"a button of the project's style",
       "  object Btn:Button\n    Theme=Plain\n" + std::string(SeamShadow) + SeamKeyPoint("0,-25", 50) + "  end\n", 120,
       45, 245, 130, 280, 40},
      {"a button of the shipped style",
       "  object Btn:Button\n    Theme=Aqua\n" + std::string(SeamShadow) + SeamKeyPoint("0,-25", 50) + "  end\n",
       160, 95, 200, 135, 300, 40},
      {"a masked picture",
       "  object Pic:Image\n    ImageName=" + D + "/mask.png\n    RestoreAlpha=1\n" + SeamShadow +
           SeamKeyPoint("0,-25", 50) + "  end\n",
       160, 65, 190, 102, 95, 45},
  };
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& C = Cases[I];
    SCOPED_TRACE(C.Name);
    const std::string Name = D + "/shadow" + std::to_string(I);
    std::ofstream(Name + ".kivx") << SeamProject("PathToButtons=" + D + "/buttons/\n", C.Object);
    TEncodedVideo F;
    ASSERT_NO_FATAL_FAILURE(F.EncodeAndRead(Name + ".kivx", Name + ".mp4"));
    if (C.Object.find("Aqua") == std::string::npos) {
      F.Expect(C.ObjX, C.ObjY, {255, 255, 255}, "the object");
    } else {
      const TEncodedRgb Body = F.At(C.ObjX, C.ObjY);
      EXPECT_TRUE(SeamIsAquaBlue(Body)) << Body.R << "," << Body.G << "," << Body.B;
    }
    F.Expect(C.ShadowX, C.ShadowY, {255, 0, 0}, "its shadow");
    F.Expect(C.FreeX, C.FreeY, {0, 0, 255}, "beyond both");
  }
}

// The crop rectangle cuts percent of the picture's width and height from
// each side once "EnableCrop" is set, as a clip's does.
TEST(SlideSeamEncode, PicturesAreCroppedAsClipsAre) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  // White, with a red band of 10 rows on top, green on the bottom and yellow
  // columns of 5 on either side: all of it cut by 5,10,5,10.
  ASSERT_EQ(Shell("convert -size 100x100 xc:white -fill red -draw 'rectangle 0,0 99,9' -fill lime -draw "
                  "'rectangle 0,90 99,99' -fill yellow -draw 'rectangle 0,10 4,89' -draw 'rectangle 95,10 99,89' "
                  "-define png:color-type=2 '" + D + "/framed.png'"),
            0);
  const std::string Picture = "  object Pic:Image\n    ImageName=" + D + "/framed.png\n";
  for (const bool Enabled : {true, false}) {
    SCOPED_TRACE(Enabled ? "EnableCrop=1" : "no EnableCrop");
    const std::string Name = D + (Enabled ? "/cropped" : "/whole");
    std::ofstream(Name + ".kivx")
        << SeamProject("", Picture + (Enabled ? "    EnableCrop=1\n" : "") + "    CropRect=5,10,5,10\n" +
                               SeamKeyPoint("0,0", 80) + "  end\n");
    TEncodedVideo F;
    ASSERT_NO_FATAL_FAILURE(F.EncodeAndRead(Name + ".kivx", Name + ".mp4"));
    // 144 pixels high: cropped, 90 x 80 pixels shown at x 79..241, y 18..162;
    // whole, x 88..232.
    if (Enabled) {
      F.Expect(160, 24, {255, 255, 255}, "the top row, its red band cut");
      F.Expect(160, 156, {255, 255, 255}, "the bottom row, its green band cut");
      F.Expect(84, 90, {255, 255, 255}, "the left column, its yellow cut");
      F.Expect(236, 90, {255, 255, 255}, "the right column");
    } else {
      F.Expect(160, 24, {255, 0, 0}, "the red band");
      F.Expect(160, 156, {0, 255, 0}, "the green band");
      F.Expect(84, 90, {0, 0, 255}, "left of the picture");
    }
  }
}

// A current-format project without a buttons folder of its own, or naming
// one that is missing or empty, still draws the program's own styles.
TEST(SlideSeamEncode, ButtonsWithoutTheirFolderFindTheShippedStyles) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  std::filesystem::create_directories(D + "/empty");
  struct TCase {
    std::string Name, MainKeys, Theme;
    bool Silver;
  };
  const std::vector<TCase> Cases = {
      {"no buttons folder", "", "Aqua", false},
      {"a missing folder", "PathToButtons=" + D + "/gone/\n", "Aqua", false},
      {"an empty folder, a style not installed", "PathToButtons=" + D + "/empty/\n", "NoSuchStyle", false},
      {"an empty folder, the shipped silver style", "PathToButtons=" + D + "/empty/\n", "Silver", true},
  };
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& C = Cases[I];
    SCOPED_TRACE(C.Name);
    const std::string Name = D + "/btn" + std::to_string(I);
    std::ofstream(Name + ".kivx") << SeamProject(
        C.MainKeys, "  object Btn:Button\n    Theme=" + C.Theme + "\n" + SeamKeyPoint("0,0", 50) + "  end\n");
    TEncodedVideo F;
    ASSERT_NO_FATAL_FAILURE(F.EncodeAndRead(Name + ".kivx", Name + ".mp4"));
    // The button's body, a quarter of its height below its middle, away
    // from the gloss.
    const TEncodedRgb Body = F.At(160, 112);
    EXPECT_TRUE(C.Silver ? SeamIsSilver(Body) : SeamIsAquaBlue(Body)) << Body.R << "," << Body.G << "," << Body.B;
    F.Expect(160, 160, {0, 0, 255}, "below the button");
  }
}

// A picture that cannot be read is the placeholder; the rest of the slide
// and the encode go on.
TEST(SlideSeamEncode, DamagedPicturesAreDrawnAsPlaceholders) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  std::ofstream(D + "/cache.qzgfx") << "QZGFX";
  std::ofstream(D + "/text.png") << "not a picture";
  for (const char* File : {"cache.qzgfx", "text.png"}) {
    SCOPED_TRACE(File);
    const std::string Name = D + "/" + File + ".show";
    std::ofstream(Name + ".kivx") << SeamProject(
        "", "  object Pic:Image\n    ImageName=" + D + "/" + File + "\n" + SeamKeyPoint("-25,0", 40) + "  end\n" +
                "  object Mark:Box\n    Size=320,180\n    Color1=255,255,0\n" + SeamKeyPoint("40,0", 20) + "  end\n");
    TEncodedVideo F;
    ASSERT_NO_FATAL_FAILURE(F.EncodeAndRead(Name + ".kivx", Name + ".mp4"));
    F.Expect(80, 90, {100, 100, 100}, "the placeholder");
    F.Expect(224, 90, {255, 255, 0}, "the object after it");
  }
  // The same in a project of an old format, which the converter measures.
  std::ofstream(D + "/old.kivx") << "[main]\nMinorVersion=16\nopt_scr_width=320\nopt_scr_height=180\n"
                                    "opt_slidescount=1\nopt_synchpos1=400\nopt_fx_enable=0\nopt_fx_time=0\n"
                                    "opt_timerint=0\nopt_TimerMs=400\n"
                                    "[Slide1]\nobject Pic:MainImage\n  ImageName=" + D + "/cache.qzgfx\n"
                                    "  ImageIndex=1\n  object KeyPoint1:KeyPoint\n  end\nend\n";
  TEncodedVideo F;
  ASSERT_NO_FATAL_FAILURE(F.EncodeAndRead(D + "/old.kivx", D + "/old.mp4"));
  F.Expect(160, 90, {100, 100, 100}, "the placeholder of the old project");
}

namespace {

// Encodes Name.kivx into Name.mp4 (320 x 180) in a data folder of its own,
// so that its log holds it alone, under a memory bound that ends a run
// decoding what its checks did not see; the encode must end with 0 within a
// peak resident memory of 1000 MB. Answers the program log.
std::string EncodeHostile(const std::string& Name) {
  const std::string Data = Name + ".data";
  std::map<std::string, std::string> Env = EncoderEnvironment(Data);
#if defined(__SANITIZE_ADDRESS__)
  const char* Given = std::getenv("ASAN_OPTIONS");
  Env["ASAN_OPTIONS"] = std::string(Given ? Given : "") + (Given && *Given ? ":" : "") + "hard_rss_limit_mb=1500";
  const std::string Program = VC_PROGRAM;
  std::vector<std::string> Args;
#else
  const std::string Program = "/usr/bin/prlimit";
  std::vector<std::string> Args = {"--as=" + std::to_string(int64_t(1500) << 20), "--", VC_PROGRAM};
#endif
  Args.push_back("-encoder");
  Args.push_back(EncoderParams(Name + ".kivx", Name + ".mp4", 320, 180, X264Crf15));
  long PeakKb = 0;
  const int Rc = RunChild(Program, Args, Env, Name + ".out.txt", Name + ".err.txt", 300000, &PeakKb);
  EXPECT_EQ(Rc, 0) << CommandOutput("tail -n 20 '" + Name + ".out.txt' '" + Name + ".err.txt'");
  // The sanitizer build encodes such a slide within about 700 MB; a
  // picture decoded at a size its checks did not see goes far past.
  EXPECT_LT(PeakKb, 1000 * 1024) << "peak resident memory in KB";
  return CommandOutput("cat '" + Data + "/data/videoconverter/Versions/1.0/videoconverter.log'");
}

}  // namespace

// Hostile pictures are refused before anything of their declared size is
// made, each drawn as the placeholder with a log line naming its file; the
// encode goes on and ends with 0 within a bounded peak resident memory:
// AVIFs whose derivations or overlays made libheif abort, allocate
// gigabytes or read past its buffers; AVIFs and a HEIC whose streams state
// a second size after the one their configuration states (in the item's
// data, in the alpha image), a grid of more tiles than libheif decodes and
// one whose later tile leaves its place black; an AVIF libheif fails to
// decode (libheif's reason told); a 75-byte ".qzgfx" declaring 16384 x
// 16384; PSDs that
// FFmpeg cannot decode (one cut inside its header, a run-length one cut
// inside its rows). The slide's other object is drawn.
TEST(SlideSeamEncode, HostilePicturesAreRefusedAsPlaceholdersNamedInTheLog) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  std::vector<std::string> Files;
  // The HEIF files' log lines say why each was refused.
  std::map<std::string, std::string> Reasons;
  const std::string Crashes = std::string(TestDataDir()) + "/../../fuzz/crashes/heif_still/";
  for (const auto& [F, Why] : std::vector<std::pair<std::string, std::string>>{
           {"iden-unknown-type", "a derived image names an item of a type no decoder reads (av02)"},
           {"iden-chain-undeclared", "a derived image names an item that is not declared (1)"},
           {"overlay-canvas-65534x13000", "an overlay's size is outside the picture limits (65534 x 13000)"},
           {"overlay-canvas-16384", ""},
           {"overlay-outside-bounds", "an overlay's image lies outside its canvas (80 x 60 at -40, -40 of 160 x 140)"},
           {"ispe-64-codes-20480x16384", "an image's coded size is outside the picture limits (20480 x 16384) (item 1)"},
           {"ispe-64-codes-8192x8192", ""},
           {"grid-canvas-16384", ""},
           // The decoder takes the last header before the frame: every one
           // is read, in the configuration and in the data, colour and alpha.
           {"av1c-header-64-codes-20480x16384",
            "an image's coded size is outside the picture limits (20480 x 16384) (item 1)"},
           {"av1-data-second-header-20480x16384",
            "an image's coded size is outside the picture limits (20480 x 16384) (item 1)"},
           {"av1-alpha-codes-20480x16384",
            "an image's coded size is outside the picture limits (20480 x 16384) (item 2)"},
           {"av1-headers-64-and-128", "an image's stream states more than one size (64 x 64 and 128 x 128) (item 1)"},
           {"hevc-sps-64-and-4096", "an image's stream states more than one size (64 x 64 and 4096 x 4096) (item 1)"},
           {"grid-4096-tile-references",
            "the picture needs more than 2000 image decodes, past what libheif makes for one picture"},
           {"grid-later-tile-smaller",
            "a grid's tile is smaller than its place in the grid (8 x 8 for 256 x 256 at column 2, row 1)"}}) {
    // The crash inputs' first byte picks the fuzz target's name.
    ASSERT_EQ(Shell("tail -c +2 '" + Crashes + F + "' > '" + D + "/" + F + ".avif'"), 0) << F;
    Files.push_back(F + ".avif");
    // The rest depend on the encoder's pixel budget.
    if (!Why.empty()) Reasons[F + ".avif"] = "the HEIF file is refused: " + Why;
  }
  // A file that passes the checks and that libheif fails to decode keeps
  // libheif's reason.
  ASSERT_EQ(Shell("tail -c +2 '" + Crashes + "decoder-fails-64' > '" + D + "/decoder-fails-64.avif'"), 0);
  Files.push_back("decoder-fails-64.avif");
  Reasons["decoder-fails-64.avif"] = "libheif cannot decode it: Decoder plugin generated an error: Unspecified";
  {
    std::string Q = "QZGF";
    Q += std::string("\x04\x00", 2);
    for (const char* F : {"File", "p.bmp", "Width", "16384", "Height", "16384", "OriginalSize", "1"}) {
      Q += char(std::strlen(F));
      Q += '\0';
      Q += F;
    }
    Q += std::string(75 - Q.size(), 'Z');
    ASSERT_EQ(Q.size(), 75u);
    std::ofstream(D + "/declared.qzgfx", std::ios::binary) << Q;
    Files.push_back("declared.qzgfx");
  }
  ASSERT_EQ(Shell("convert -size 64x48 xc:'rgb(200,40,60)' -compress None '" + D + "/raw.psd' && head -c 2000 '" + D +
                  "/raw.psd' > '" + D + "/cut.psd' && convert -size 64x48 plasma:fractal -compress RLE '" + D +
                  "/rle.psd' && head -c $(( $(stat -c %s '" + D + "/rle.psd') - 200 )) '" + D + "/rle.psd' > '" + D +
                  "/cutrows.psd'"),
            0);
  Files.push_back("cut.psd");
  Files.push_back("cutrows.psd");
  for (const std::string& File : Files) {
    SCOPED_TRACE(File);
    const std::string Name = D + "/" + File + ".show";
    std::ofstream(Name + ".kivx") << SeamProject(
        "", "  object Pic:Image\n    ImageName=" + D + "/" + File + "\n" + SeamKeyPoint("-25,0", 40) + "  end\n" +
                "  object Mark:Box\n    Size=320,180\n    Color1=255,255,0\n" + SeamKeyPoint("40,0", 20) + "  end\n");
    const std::string Log = EncodeHostile(Name);
    const std::string Rgb = EncodedFirstFrame(Name + ".mp4");
    ASSERT_EQ(Rgb.size(), size_t(320 * 180 * 3));
    ExpectPixel(Rgb, 320, 80, 90, {100, 100, 100}, "the placeholder");
    ExpectPixel(Rgb, 320, 224, 90, {255, 255, 0}, "the object after it");
    EXPECT_NE(Log.find("(" + D + "/" + File + "): "), std::string::npos) << Log;
    if (File.ends_with(".avif")) {
      EXPECT_EQ(Log.find("no picture reader knows its contents"), std::string::npos) << Log;
      if (File != "decoder-fails-64.avif") {
        EXPECT_NE(Log.find("(" + D + "/" + File + "): the HEIF file is refused: "), std::string::npos) << Log;
      }
    }
    if (Reasons.count(File)) {
      EXPECT_NE(Log.find("(" + D + "/" + File + "): " + Reasons[File]), std::string::npos) << Log;
    }
  }
}

// A HEIF file the picture road refuses is refused as a slide's clip too,
// before FFmpeg decodes it at a size the check refused: the clip's grey
// placeholder, the check's reason on standard error and in the log, and a
// peak within the bound.
TEST(SlideSeamEncode, RefusedHeifFilesAreRefusedAsClipsWithTheirReason) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  const std::string Crashes = std::string(TestDataDir()) + "/../../fuzz/crashes/heif_still/";
  for (const auto& [F, Why] : std::vector<std::pair<std::string, std::string>>{
           {"av1c-header-64-codes-20480x16384",
            "an image's coded size is outside the picture limits (20480 x 16384) (item 1)"},
           {"av1-alpha-codes-20480x16384",
            "an image's coded size is outside the picture limits (20480 x 16384) (item 2)"},
           {"hevc-sps-64-and-4096", "an image's stream states more than one size (64 x 64 and 4096 x 4096) (item 1)"},
           {"grid-4096-tile-references",
            "the picture needs more than 2000 image decodes, past what libheif makes for one picture"}}) {
    SCOPED_TRACE(F);
    const std::string File = D + "/" + F + ".avif";
    // The crash inputs' first byte picks the fuzz target's name.
    ASSERT_EQ(Shell("tail -c +2 '" + Crashes + F + "' > '" + File + "'"), 0);
    const std::string Name = D + "/" + F + ".clip";
    std::ofstream(Name + ".kivx") << SeamProject(
        "", "  object Clip:Video\n    FileName=" + File + "\n    Duration=400\n" + SeamKeyPoint("-25,0", 40) +
                "  end\n  object Mark:Box\n    Size=320,180\n    Color1=255,255,0\n" + SeamKeyPoint("40,0", 20) +
                "  end\n");
    const std::string Log = EncodeHostile(Name);
    const std::string Rgb = EncodedFirstFrame(Name + ".mp4");
    ASSERT_EQ(Rgb.size(), size_t(320 * 180 * 3));
    ExpectPixel(Rgb, 320, 80, 90, {100, 100, 100}, "the placeholder");
    ExpectPixel(Rgb, 320, 224, 90, {255, 255, 0}, "the object after it");
    const std::string Said = File + ": a video clip of the project cannot be read (the HEIF file is refused: " + Why +
                             "): a grey placeholder shows in its place";
    const std::string Err = CommandOutput("cat '" + Name + ".err.txt'");
    EXPECT_NE(Err.find(Said), std::string::npos) << Err;
    EXPECT_NE(Log.find(Said), std::string::npos) << Log;
  }
}

// An old project's button (format 1, 120 x 40 at 50, 200 of a 400 x 300
// show, over a white picture) is converted to the "Silver" or
// "Transparent" style and lands in its old rectangle, not 2.2 times larger.
TEST(SlideSeamEncode, OldButtonsLandInTheirOldRectangle) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  ASSERT_EQ(Shell("convert -size 400x300 xc:white '" + D + "/white.png'"), 0);
  for (const bool Transparent : {false, true}) {
    SCOPED_TRACE(Transparent ? "Transparent" : "Silver");
    const std::string Name = D + (Transparent ? "/clear" : "/silver");
    std::ofstream(Name + ".kivx") << "[main]\nMinorVersion=1\nopt_scr_width=400\nopt_scr_height=300\n"
                                     "opt_slidescount=1\nopt_usetimer=1\nopt_timerint=1\nopt_fx_enable=0\n"
                                     "opt_fx_time=0\n"
                                     "[Slide1]\nPicture=C:\\Shows\\white.png\nObjectsCount=1\n"
                                     "Object1_Style=Button\nobject1_Left=50\nobject1_Top=200\nobject1_Width=120\n"
                                     "object1_Height=40\nobject1_Caption=Next\nobject1_action=2\n"
                                  << (Transparent ? "object1_Transparent=1\n" : "");
    TEncodedVideo F;
    F.W = 400, F.H = 300;
    ASSERT_NO_FATAL_FAILURE(F.EncodeAndRead(Name + ".kivx", Name + ".mp4", 0.5));
    if (!Transparent) {
      for (const auto& [X, Y] : std::vector<std::pair<int, int>>{{60, 210}, {70, 230}, {158, 230}}) {
        const TEncodedRgb In = F.At(X, Y);
        EXPECT_TRUE(SeamIsSilver(In)) << X << "," << Y << ": " << In.R << "," << In.G << "," << In.B;
      }
    }
    // Around the old rectangle the picture shows; an "Aqua" button measured
    // as 0 x 0 reached x 300 and y 180.
    F.Expect(40, 220, {255, 255, 255}, "left of the button");
    F.Expect(190, 220, {255, 255, 255}, "right of the button");
    F.Expect(110, 185, {255, 255, 255}, "above the button");
    F.Expect(250, 220, {255, 255, 255}, "where a button too large reached");
  }
}

}  // namespace
