// Small projects written from the format text, through the built program's
// "-encoder" mode: a transition of an id that names no standard transition,
// old projects whose files lie in subfolders beside them and are named by
// the folder of another system in another letter case, a slide count beyond
// the slides, a slide of odd width in a wider frame, the placeholders of
// missing or unreadable videos and pictures (names of a million letters
// too), and a picture cropped inside a white frame. Each project is encoded
// by x264 at CRF 15 (read back from the output's own settings) and probed,
// as the ffmpeg command line decodes it, at the pixel or sample that
// decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CommandOutput.h"
#include "EncodedFrame.h"
#include "TempFolder.h"

namespace {

int CasesShell(const std::string& Cmd) { return std::system(Cmd.c_str()); }

// A W x H picture of one colour at Path (its folder made).
void CasesPicture(const std::string& Path, const std::string& Colour, int W, int H) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  ASSERT_EQ(CasesShell("convert -size " + std::to_string(W) + "x" + std::to_string(H) + " xc:'" + Colour + "' '" +
                       Path + "'"),
            0);
}

// Four seconds of a 440 Hz tone at Path (its folder made).
void CasesTone(const std::string& Path) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  ASSERT_EQ(CasesShell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=4:sample_rate=44100 -ac 2 '" +
                       Path + "'"),
            0);
}

// A box filling a 320 x 180 slide in Colour, as a current project's object.
std::string CasesBox(const std::string& Colour) {
  return "object Container:Root\n  object Back:Box\n    Size=320,180\n    Color1=" + Colour +
         "\n    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n"
         "    end\n  end\nend\n";
}

// The music object of formats 16 to 18: the items beside their track.
std::string CasesOldMusic(const std::string& File) {
  return "object Music:Music\n  object T:TMusicTrack\n  end\n  object I0:TMusicItem\n    FileName=" + File +
         "\n    StartTime=0\n    Duration=3000\n  end\nend\n";
}

// The music object of the current format.
std::string CasesMusic(const std::string& File) {
  return "object Music:Music\n  object T:TMusicTrack\n    object I0:TMusicItem\n      FileName=" + File +
         "\n      StartTime=0\n      Duration=3000\n    end\n  end\nend\n";
}

// A format-16 or 17 slide holding one main picture.
std::string CasesOldSlide(const std::string& Picture) {
  return "[Slide1]\nobject Pic:MainImage\n  ImageName=" + Picture +
         "\n  ImageIndex=1\n  object KeyPoint1:KeyPoint\n  end\nend\n";
}

// A transition into the second of two slides (red, then blue; 3 s and
// 4 s): the project's own store holds Store, the second slide's entry Slide.
std::string CasesTransition(const std::string& Store, const std::string& Slide) {
  return "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n"
         "object TheEffect:AnEffect\n  time=2000\n" + Store + "end\n"
         "[Times]\nopt_slidescount=2\nopt_synchpos1=3000\nopt_synchpos2=7000\n"
         "[Slide1]\n" + CasesBox("255,0,0") +
         "[Slide2]\nobject TheEffect:AnEffect\n  " + Slide + "  time=2000\nend\n" + CasesBox("0,0,255");
}

struct TProbe {
  double Seconds;
  int X, Y;
  TEncodedRgb Want;
  std::string What;
  int Tolerance = 24;
};

struct TCase {
  std::string Name;
  // Writes Dir/show.kivx and the files it names.
  std::function<void(const std::string& Dir)> Write;
  std::vector<TProbe> Probes;
  int W = 320, H = 180;
  bool Tone = false;          // the 440 Hz tone of Dir/Audio/tone440.wav plays
  double MaxSeconds = 0;      // when above 0: the video is not longer
  // Further probes of the output (the frames read back) or nil.
  std::function<void(const TEncodedVideo&, const std::string& Dir)> Check = nullptr;
};

// Old projects name their files by the folder they were saved in on another
// system ("C:\Shows\Trip"); the files now lie in Pics/ and Audio/ beside the
// project.
const char* const Windows = "C:\\Shows\\Trip\\";

void WriteTripMedia(const std::string& D, int W, int H) {
  ASSERT_NO_FATAL_FAILURE(CasesPicture(D + "/Pics/red.png", "#ff0000", W, H));
  ASSERT_NO_FATAL_FAILURE(CasesTone(D + "/Audio/tone440.wav"));
}

// A band of rows holding light text pixels (near 230) of a frame: its rows
// and columns (the last ones included) and its light pixels.
struct TTextBand {
  int Top = 0, Bottom = 0, Left = 1 << 30, Right = -1, Pixels = 0;
};

std::vector<TTextBand> LightTextBands(const TEncodedVideo& V, const std::string& F) {
  std::vector<TTextBand> Bands;
  bool In = false;
  for (int Y = 0; Y < V.H; ++Y) {
    int N = 0;
    for (int X = 0; X < V.W; ++X) {
      const TEncodedRgb P = V.At(F, X, Y);
      if (P.R > 190 && P.G > 190 && P.B > 190) {
        if (!In && N == 0) Bands.push_back({Y, Y});
        TTextBand& B = Bands.back();
        B.Bottom = Y;
        B.Left = std::min(B.Left, X);
        B.Right = std::max(B.Right, X);
        ++B.Pixels;
        ++N;
      }
    }
    In = N > 0;
  }
  return Bands;
}

// A placeholder filling the frame's width: its grey (100) at both ends of
// the middle row and two lines of light text (230, not white) on it.
std::vector<TTextBand> ExpectPlaceholder(const TEncodedVideo& V, const std::string& F) {
  V.Expect(F, 3, V.H / 2, {100, 100, 100}, "the placeholder's grey");
  V.Expect(F, V.W - 4, V.H / 2, {100, 100, 100}, "the placeholder's grey");
  int Brightest = 0;
  for (char Byte : F) Brightest = std::max(Brightest, int(uint8_t(Byte)));
  EXPECT_NEAR(Brightest, 230, 12);
  const std::vector<TTextBand> Bands = LightTextBands(V, F);
  EXPECT_EQ(Bands.size(), 2u) << "two lines of text";
  for (const TTextBand& B : Bands) EXPECT_GT(B.Pixels, 150) << "light text pixels in rows " << B.Top << "-" << B.Bottom;
  return Bands;
}

// A slide of a current project holding one object filling it.
std::string CasesOneObject(const std::string& Object) {
  return "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n"
         "[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n[Slide1]\nobject Container:Root\n" + Object +
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n"
         "    end\n  end\nend\n";
}

// A 64 x 36 picture: a blue band (rows 8 to 27, columns 8 to 55) framed in
// white, at Path.
void CasesFramedBand(const std::string& Path) {
  ASSERT_EQ(CasesShell("convert -size 64x36 xc:white -fill 'rgb(0,0,255)' -draw 'rectangle 8,8 55,27' '" + Path + "'"),
            0);
}

std::vector<TCase> Cases() {
  std::vector<TCase> C;
  // An id that names no standard transition dissolves for its time: half-way
  // the frame is half red, half blue; it has not cut at the slide's start.
  for (const auto& [Name, Store, Slide] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"user entry", "  object mywipe:page\n    key=direction\n    direction=10000000\n  end\n", "ref=mywipe\n"},
           {"unknown id", "", "ref=nosucheffect\n"}}) {
    C.push_back({"transition " + Name,
                 [Store, Slide](const std::string& D) { std::ofstream(D + "/show.kivx") << CasesTransition(Store, Slide); },
                 {{2.8, 160, 90, {255, 0, 0}, "the first slide"},
                  {4.0, 160, 90, {127, 0, 128}, "half-way through the dissolve", 30},
                  {3.3, 160, 90, {218, 0, 37}, "early in the dissolve", 30},
                  {5.5, 160, 90, {0, 0, 255}, "the second slide"}}});
  }
  // Format 16: a music object naming the Windows folder; the file in Audio/.
  // Format 17 (and 34 below): the project's recorded folder in another
  // letter case than the files' names.
  for (const auto& [Minor, Recorded] : std::vector<std::pair<int, std::string>>{
           {16, std::string(Windows) + "show.kiv"}, {17, "c:\\shows\\trip\\show.kiv"}}) {
    C.push_back({"format " + std::to_string(Minor) + " files in Pics and Audio",
                 [Minor, Recorded](const std::string& D) {
                   ASSERT_NO_FATAL_FAILURE(WriteTripMedia(D, 320, 180));
                   std::ofstream(D + "/show.kivx")
                       << "[main]\nMinorVersion=" << Minor << "\nProjectFilePath=" << Recorded << "\n"
                       << "opt_scr_width=320\nopt_scr_height=180\nopt_slidescount=1\nopt_synchpos1=3000\n"
                          "opt_fx_enable=0\n"
                       << CasesOldMusic(std::string(Windows) + "Audio\\tone440.wav")
                       << CasesOldSlide(std::string(Windows) + "Pics\\red.png");
                 },
                 {{1.0, 160, 90, {255, 0, 0}, "the picture"}, {1.0, 20, 20, {255, 0, 0}, "the picture's corner"}},
                 320, 180, true});
  }
  C.push_back({"format 34 files in Pics and Audio",
               [](const std::string& D) {
                 ASSERT_NO_FATAL_FAILURE(WriteTripMedia(D, 320, 180));
                 std::ofstream(D + "/show.kivx")
                     << "[Main]\nMinorVersion=34\nProjectFilePath=c:\\shows\\trip\\show.kiv\n"
                     << "opt_scr_width=320\nopt_scr_height=180\n"
                     << CasesMusic(std::string(Windows) + "Audio\\tone440.wav")
                     << "[Times]\nopt_slidescount=1\nopt_synchpos1=3000\n[Slide1]\nobject Container:Root\n"
                        "  object Pic:Image\n    ImageName=" << Windows << "Pics\\red.png\n"
                     << "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n"
                        "      ScaleY=100\n    end\n  end\nend\n";
               },
               {{1.0, 160, 90, {255, 0, 0}, "the picture"}, {1.0, 20, 20, {255, 0, 0}, "the picture's corner"}},
               320, 180, true});
  // The picture named through thirty folders of another letter case, each the
  // project's folder again (a link to itself), beside 3,000 other entries:
  // found, the folder read once for all of them.
  C.push_back({"format 34 files named through a folder linked to itself",
               [](const std::string& D) {
                 ASSERT_NO_FATAL_FAILURE(WriteTripMedia(D, 320, 180));
                 for (int I = 0; I < 3000; ++I) std::ofstream(D + "/e" + std::to_string(I));
                 std::filesystem::create_directory_symlink(".", D + "/a");
                 std::string Deep = Windows;
                 for (int I = 0; I < 30; ++I) Deep += "A\\";
                 std::ofstream(D + "/show.kivx")
                     << "[Main]\nMinorVersion=34\nProjectFilePath=c:\\shows\\trip\\show.kiv\n"
                     << "opt_scr_width=320\nopt_scr_height=180\n"
                     << "[Times]\nopt_slidescount=1\nopt_synchpos1=3000\n[Slide1]\nobject Container:Root\n"
                        "  object Pic:Image\n    ImageName=" << Deep << "PICS\\Red.PNG\n"
                     << "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n"
                        "      ScaleY=100\n    end\n  end\nend\n";
               },
               {{1.0, 160, 90, {255, 0, 0}, "the picture"}, {1.0, 20, 20, {255, 0, 0}, "the picture's corner"}},
               320, 180, false});
  // Format 9: music and a picture named relative to the project's folder.
  // The music plays for its measured length; the picture is drawn at its
  // own size, as the same project naming its files by full paths draws it.
  C.push_back({"format 9 relative names",
               [](const std::string& D) {
                 ASSERT_NO_FATAL_FAILURE(WriteTripMedia(D, 160, 90));
                 auto Project = [](const std::string& Pics, const std::string& Audio) {
                   return "[main]\nMinorVersion=9\nopt_scr_width=320\nopt_scr_height=180\nopt_slidescount=1\n"
                          "opt_usetimer=1\nopt_timerint=3\nopt_fx_enable=0\nopt_music_count=1\nopt_music1=" +
                          Audio + "tone440.wav\n[Slide1]\nPicture=" + Pics + "red.png\n";
                 };
                 std::ofstream(D + "/show.kivx") << Project("Pics\\", "Audio\\");
                 std::filesystem::create_directories(D + "/full");
                 std::ofstream(D + "/full/show.kivx") << Project(D + "/Pics/", D + "/Audio/");
               },
               {{1.0, 160, 90, {255, 0, 0}, "the picture"}},
               320, 180, true, 0,
               [](const TEncodedVideo& V, const std::string& D) {
                 TEncodedVideo Full;
                 ASSERT_NO_FATAL_FAILURE(Full.Encode(D + "/full/show.kivx", D + "/full.mp4"));
                 const std::string A = V.Frame(1.0), B = Full.Frame(1.0);
                 for (const auto& [X, Y] : std::vector<std::pair<int, int>>{{160, 90}, {30, 20}, {70, 40}, {300, 170}})
                   V.Expect(A, X, Y, Full.At(B, X, Y), "as the project naming its files by full paths");
               }});
  // A [Times] count beyond the slides: the show ends with its last slide.
  C.push_back({"count beyond the slides",
               [](const std::string& D) {
                 std::ofstream(D + "/show.kivx")
                     << "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n"
                        "[Times]\nopt_slidescount=3\nopt_synchpos1=2000\nopt_synchpos2=4000\nopt_synchpos3=9000\n"
                        "[Slide1]\n" + CasesBox("255,0,0") + "[Slide2]\n" + CasesBox("0,0,255");
               },
               {{1.0, 160, 90, {255, 0, 0}, "the first slide"}, {3.5, 160, 90, {0, 0, 255}, "the second slide"}},
               320, 180, false, 4.2});
  // A slide of odd width (451 x 360) in a 640 x 360 frame: the view port
  // runs from 94 to 546 and the slide's white background covers it up to
  // its last column.
  C.push_back({"odd width slide",
               [](const std::string& D) {
                 std::ofstream(D + "/show.kivx")
                     << "[main]\nMinorVersion=34\nopt_scr_width=451\nopt_scr_height=360\nopt_bstyle=1\n"
                        "opt_bcolor=16777215\n[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n[Slide1]\n";
               },
               {{1.0, 320, 180, {255, 255, 255}, "the slide"},
                {1.0, 94, 180, {255, 255, 255}, "the slide's first column"},
                {1.0, 545, 180, {255, 255, 255}, "the slide's last column"},
                {1.0, 60, 180, {0, 0, 0}, "the bar left of the slide"},
                {1.0, 580, 180, {0, 0, 0}, "the bar right of the slide"}},
               640, 360});
  // A video object whose file is missing: the placeholder shows two lines
  // of light text (230) on its grey (100).
  C.push_back({"missing video placeholder",
               [](const std::string& D) {
                 std::ofstream(D + "/show.kivx") << CasesOneObject("  object Clip:Video\n    FileName=" + D +
                                                                   "/gone.mp4\n    Duration=2000\n");
               },
               {},
               320, 180, false, 0,
               [](const TEncodedVideo& V, const std::string&) { (void)ExpectPlaceholder(V, V.Frame(1.0)); }});
  // Pictures that are missing or cannot be read show the same two lines
  // ("Image not found" or "Image load error:", then the name), in a current
  // project and in an old one. The name is the wider line, so both are
  // drawn at one scale: the first line of the load error is the wider.
  C.push_back({"picture placeholders",
               [](const std::string& D) {
                 const std::string Name = "/a-rather-long-name-of-a-picture.png";
                 std::ofstream(D + "/show.kivx") << CasesOneObject("  object Pic:Image\n    ImageName=" + D + Name +
                                                                   "\n");
                 std::filesystem::create_directories(D + "/broken");
                 std::ofstream(D + "/broken" + Name) << "not a picture";
                 std::ofstream(D + "/broken/show.kivx")
                     << CasesOneObject("  object Pic:Image\n    ImageName=" + D + "/broken" + Name + "\n");
                 std::ofstream(D + "/old.kivx") << "[main]\nMinorVersion=9\nopt_scr_width=320\nopt_scr_height=180\n"
                                                   "opt_slidescount=1\nopt_usetimer=1\nopt_timerint=3\n"
                                                   "opt_fx_enable=0\n[Slide1]\nPicture=" + D + Name + "\n";
               },
               {},
               320, 180, false, 0,
               [](const TEncodedVideo& V, const std::string& D) {
                 const std::vector<TTextBand> Missing = ExpectPlaceholder(V, V.Frame(1.0));
                 TEncodedVideo Broken, Old;
                 ASSERT_NO_FATAL_FAILURE(Broken.Encode(D + "/broken/show.kivx", D + "/broken.mp4"));
                 const std::vector<TTextBand> Unreadable = ExpectPlaceholder(Broken, Broken.Frame(1.0));
                 ASSERT_NO_FATAL_FAILURE(Old.Encode(D + "/old.kivx", D + "/old.mp4"));
                 (void)ExpectPlaceholder(Old, Old.Frame(1.0));
                 ASSERT_EQ(Missing.size(), 2u);
                 ASSERT_EQ(Unreadable.size(), 2u);
                 // "Image not found" and "Image load error:" over the same name.
                 EXPECT_GT(Unreadable[0].Right - Unreadable[0].Left, Missing[0].Right - Missing[0].Left + 2);
                 EXPECT_NEAR(Unreadable[1].Right - Unreadable[1].Left, Missing[1].Right - Missing[1].Left, 3);
               }});
  // A blue band framed in white, cropped to the band (its margins in
  // percent of each side; in format 14 the pixels shown) and drawn five
  // times its size: its first and last rows and columns are the band's
  // blue, not mixed with the white cut away.
  for (const auto& [Minor, Object] : std::vector<std::pair<int, std::string>>{
           {34, "  object Pic:Image\n    ImageName=@band.png\n    EnableCrop=1\n"
                "    CropRect=12.5,22.222222,12.5,22.222222\n"},
           {14, ""}}) {
    C.push_back({"cropped picture format " + std::to_string(Minor),
                 [Minor, Object](const std::string& D) {
                   ASSERT_NO_FATAL_FAILURE(CasesFramedBand(D + "/band.png"));
                   if (Minor == 14)
                     std::ofstream(D + "/show.kivx")
                         << "[main]\nMinorVersion=14\nopt_scr_width=320\nopt_scr_height=180\nopt_slidescount=1\n"
                            "opt_synchpos1=2000\n\n[Slide1]\nobject Pic:MainImage\n  ImageName=" + D + "/band.png\n"
                            "  CropRect=8,8,56,28\nend\n";
                   else
                     std::ofstream(D + "/show.kivx") << CasesOneObject(ReplaceAll(Object, "@", D + "/"));
                 },
                 // 48 x 20 pixels fitted into 320 x 180: 320 x 133.3, rows 23 to 156.
                 {{1.0, 160, 24, {0, 0, 255}, "the band's first row", 12},
                  {1.0, 160, 155, {0, 0, 255}, "the band's last row", 12},
                  {1.0, 0, 90, {0, 0, 255}, "the band's first column", 12},
                  {1.0, 319, 90, {0, 0, 255}, "the band's last column", 12},
                  {1.0, 160, 90, {0, 0, 255}, "the band", 12}}});
  }
  return C;
}

TEST(ProjectCasesEncode, PixelsAndSamplesThatDecide) {
  TTempFolder Tmp;
  const std::string Root = Tmp.SysPath();
  ASSERT_FALSE(Root.empty());
  int I = 0;
  for (const TCase& C : Cases()) {
    SCOPED_TRACE(C.Name);
    const std::string D = Root + "/case" + std::to_string(I++);
    std::filesystem::create_directories(D);
    ASSERT_NO_FATAL_FAILURE(C.Write(D));
    TEncodedVideo V;
    V.W = C.W;
    V.H = C.H;
    ASSERT_NO_FATAL_FAILURE(V.Encode(D + "/show.kivx", D + "/out.mp4"));
    for (const TProbe& P : C.Probes)
      ExpectPixel(V.Frame(P.Seconds), C.W, P.X, P.Y, P.Want,
                  P.What + " at " + std::to_string(P.Seconds) + " s", P.Tolerance);
    if (C.Tone) {
      EXPECT_NE(V.Streams().find("audio"), std::string::npos) << V.Streams();
      EXPECT_NEAR(EncodedMeanVolume(V.Out), EncodedMeanVolume(D + "/Audio/tone440.wav"), 1.5);
    }
    if (C.MaxSeconds > 0) {
      const double Seconds = std::atof(
          CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" + V.Out +
                        "'").c_str());
      EXPECT_GT(Seconds, C.MaxSeconds - 0.5);
      EXPECT_LE(Seconds, C.MaxSeconds);
    }
    if (C.Check) C.Check(V, D);
  }
}

}  // namespace

namespace {

// A missing video's and picture's name of a million letters: the encode
// ends within the memory of a plain one (it took gigabytes for every 10,000
// letters), the placeholder shows its two lines within the frame, and its
// name is cut as the log cuts a long line: 75 units, the count left out,
// the last 25.
TEST(ProjectCasesEncode, MissingFilesOfLongNamesCostWhatShortOnesCost) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  const std::string Letters(1000000, 'n');
  for (const auto& [Kind, Object, Ext] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"Video", "  object Clip:Video\n    Duration=2000\n    FileName=", ".mp4"},
           {"Image", "  object Pic:Image\n    ImageName=", ".png"}}) {
    SCOPED_TRACE(Kind);
    const std::string Dir = D + "/" + Kind;
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir + "/show.kivx") << CasesOneObject(Object + "/nowhere/" + Letters + Ext + "\n");
    // Large enough that the placeholder's lines read at every size.
    TEncodedVideo V;
    V.W = 1280;
    V.H = 720;
    V.Out = Dir + "/out.mp4";
    const int Rc = TBoundedChild<1500>::RunEncoder(EncoderParams(Dir + "/show.kivx", V.Out, V.W, V.H, V.Quality), Dir,
                                                   V.Out + ".out.txt", V.Out + ".err.txt");
    ASSERT_EQ(Rc, 0) << CommandOutput("tail -c 3000 '" + V.Out + ".out.txt' '" + V.Out + ".err.txt'");
    const std::vector<TTextBand> Bands = ExpectPlaceholder(V, V.Frame(1.0));
    for (const TTextBand& B : Bands) EXPECT_TRUE(B.Left > 0 && B.Right < V.W - 1) << B.Left << "-" << B.Right;
    const std::string Log = CommandOutput("cat '" + Dir + "/data/videoconverter/Versions/1.0/videoconverter.log'");
    const std::string Shown = std::string(75, 'n') + "\u2026[999904 characters]\u2026" + std::string(21, 'n') + Ext;
    EXPECT_NE(Log.find(" " + Kind + " not found  " + Shown + " "), std::string::npos) << Log.substr(0, 3000);
  }
}

}  // namespace
