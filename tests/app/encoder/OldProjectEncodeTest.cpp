// Old projects through the built program's "-encoder" mode: a format-15
// project's flat music keys give the output its sound, pre-5.0 projects
// (formats 1, 6, 8, 9) show their pictures where the reader placed them, at
// the size and with the shadow their project options give, and
// one picture stored in every format from 1 to 34 encodes to the same frame,
// and a moved project finds its picture and music in every form of name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "CommandOutput.h"
#include "EncodedFrame.h"
#include "TempFolder.h"
#include "X264Settings.h"

namespace {

// Encodes Project (a file in D) to Out at W x H, x264 at CRF 4 (the program's
// output in D/stdout.txt and D/stderr.txt); the exit code.
int EncodeOld(const std::string& D, const std::string& Project, const std::string& Out, int W, int H) {
  const int Rc = RunEncoder(EncoderParams(Project, Out, W, H, X264Crf4), D, D + "/stdout.txt", D + "/stderr.txt");
  // The quality x264 really used.
  if (Rc == 0) {
    EXPECT_EQ(X264RateSetting(Out), X264Crf4.Recorded) << Out;
  }
  return Rc;
}

std::string OldTail(const std::string& D) { return CommandOutput("tail -n 5 '" + D + "/stdout.txt' '" + D + "/stderr.txt'"); }

void ExpectOldPixel(const std::string& Frame, int W, int X, int Y, TEncodedRgb Want, const std::string& What) {
  ExpectPixel(Frame, W, X, Y, Want, What, 40);
}

// The mean volume in dB that ffmpeg's volumedetect reports for one second
// from 0.5 s of the file's audio.
double OldMeanVolume(const std::string& File) {
  const std::string Text = CommandOutput("ffmpeg -nostdin -v info -ss 0.5 -t 1 -i '" + File +
                                         "' -vn -af volumedetect -f null - 2>&1 | grep mean_volume");
  const size_t P = Text.find("mean_volume:");
  return P == std::string::npos ? 999 : std::stod(Text.substr(P + 12));
}

TEST(OldProjectEncode, Format15MusicKeysGiveTheOutputItsSound) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=4:sample_rate=44100 "
                         "-ac 2 '" + D + "/song.wav'").c_str()),
            0);
  // The music is named as the old system stored it, and found next to the
  // project.
  std::ofstream(D + "/show.kivx") << "[main]\nMinorVersion=15\nopt_scr_width=320\nopt_scr_height=180\n"
                                     "opt_slidescount=1\nopt_synchpos1=2000\nopt_fx_enable=0\nopt_fx_time=0\n"
                                     "opt_music_count=1\nopt_music1=C:\\Old Shows\\song.wav\n"
                                     "[Slide1]\nobject Back:Box\n  Size=320,180\n  Color1=0,0,255\n"
                                     "  object KeyPoint1:KeyPoint\n  end\nend\n";
  const std::string Out = D + "/out.mp4";
  ASSERT_EQ(EncodeOld(D, D + "/show.kivx", Out, 320, 180), 0) << OldTail(D);
  const std::string Streams =
      CommandOutput("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + Out + "'");
  EXPECT_NE(Streams.find("audio"), std::string::npos) << Streams;
  const double Audio = std::stod("0" + CommandOutput("ffprobe -v error -select_streams a:0 -show_entries "
                                                     "stream=duration -of csv=p=0 '" + Out + "'"));
  const double Video = std::stod("0" + CommandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                                     "stream=duration -of csv=p=0 '" + Out + "'"));
  EXPECT_NEAR(Audio, Video, 0.15);
  EXPECT_NEAR(Audio, 2.0, 0.2);
  const double Source = OldMeanVolume(D + "/song.wav");
  const double Encoded = OldMeanVolume(Out);
  EXPECT_LT(Source, 0);
  EXPECT_NEAR(Encoded, Source, 1.5) << "source " << Source << " dB, encoded " << Encoded << " dB";
}

// An old project: a red main picture 400 x 200 and an old green picture
// object of 200 x 100 at 10, 20 in a group at 50.5 % and 25 % of the free
// space (its left top at 313, 145) on a fixed 800 x 600 show; a text and a
// button on top; a blue second slide. Encoded at 400 x 300, each slide's
// middle frame shows them where the reader placed them, halved.
TEST(OldProjectEncode, PreFiveProjectsShowTheirPicturesWhereTheReaderPlacedThem) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_EQ(std::system(("convert -size 400x200 xc:'#ff0000' '" + D + "/red.png' && convert -size 200x100 "
                         "xc:'#00ff00' '" + D + "/green.png' && convert -size 400x200 xc:'#0000ff' '" + D +
                         "/blue.png'").c_str()),
            0);
  for (const char* Format : {"1", "6", "8", "9"}) {
    SCOPED_TRACE(Format);
    std::ofstream(D + "/show.kivx")
        << "[main]\nMinorVersion=" << Format
        << "\nopt_scr_width=800\nopt_scr_height=600\nopt_slidescount=2\nopt_usetimer=1\nopt_timerint=1\n"
           "opt_fx_enable=0\nopt_fx_time=0\nopt_bstyle=3\nopt_bcolor1=0\nopt_bcolor2=0\n"
           "[Slide1]\nPicture=C:\\Shows\\red.png\n"
           "GroupsCount=1\nGroup1_Left=50,5\nGroup1_Top=25\nGroup1_Width=200\nGroup1_Height=100\n"
           "ObjectsCount=3\nObject1_Style=Picture\nobject1_PictureFN=C:\\Shows\\green.png\nobject1_Left=10\n"
           "object1_Top=20\nobject1_Width=200\nobject1_Height=100\nobject1_Group=0\n"
           "Object2_Style=Button\nobject2_Left=20\nobject2_Top=500\nobject2_Width=120\nobject2_Height=40\n"
           "object2_Caption=Next\nobject2_action=2\n"
           "Object3_Style=Text\nobject3_Left=600\nobject3_Top=20\nobject3_Width=150\nobject3_Height=40\n"
           "object3_TextCount=1\nobject3_Text1=Old\nobject3_Font_Size=24\n"
           "[Slide2]\nPicture=C:\\Shows\\blue.png\n";
    const std::string Out = D + "/out" + Format + ".mp4";
    ASSERT_EQ(EncodeOld(D, D + "/show.kivx", Out, 400, 300), 0) << OldTail(D);
    const std::string First = EncodedFrameAt(Out, 0.5);
    ASSERT_EQ(First.size(), size_t(400 * 300 * 3));
    ExpectOldPixel(First, 400, 200, 185, {255, 0, 0}, "the main picture");
    ExpectOldPixel(First, 400, 110, 110, {255, 0, 0}, "the main picture's left top");
    ExpectOldPixel(First, 400, 206, 97, {0, 255, 0}, "the old picture object");
    ExpectOldPixel(First, 400, 165, 80, {0, 255, 0}, "the old picture's left top");
    ExpectOldPixel(First, 400, 150, 65, {0, 0, 0}, "above the old picture");
    ExpectOldPixel(First, 400, 50, 150, {0, 0, 0}, "left of the main picture");
    const std::string Second = EncodedFrameAt(Out, 1.5);
    ASSERT_EQ(Second.size(), size_t(400 * 300 * 3));
    ExpectOldPixel(Second, 400, 200, 150, {0, 0, 255}, "the second slide's picture");
    ExpectOldPixel(Second, 400, 206, 97, {0, 0, 0}, "no old object on the second slide");
  }
}

// The old options for every main picture: "opt_scrpercent" 50 halves the
// red 400 x 200 picture of a fixed 800 x 600 show (encoded at 400 x 300, it
// spans 150..250 x 125..175 instead of 100..300 x 100..200), and
// "opt_Shadow" casts a shadow below and right of it on the white background.
TEST(OldProjectEncode, PreFiveMainPictureOptionsSizeAndShadowThePicture) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_EQ(std::system(("convert -size 400x200 xc:'#ff0000' '" + D + "/red.png'").c_str()), 0);
  struct TCase {
    const char* Options;
    bool Full;
    bool Shadow;
  } Cases[] = {{"", true, false}, {"opt_scrpercent=50\n", false, false}, {"opt_Shadow=1\n", true, true}};
  for (const char* Format : {"1", "9"})
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(Format) + " " + C.Options);
      std::ofstream(D + "/show.kivx")
          << "[main]\nMinorVersion=" << Format
          << "\nopt_scr_width=800\nopt_scr_height=600\nopt_slidescount=1\nopt_usetimer=1\nopt_timerint=1\n"
             "opt_fx_enable=0\nopt_fx_time=0\nopt_bstyle=1\nopt_bname=16777215\n"
          << C.Options << "[Slide1]\nPicture=C:\\Shows\\red.png\n";
      const std::string Out = D + "/out.mp4";
      ASSERT_EQ(EncodeOld(D, D + "/show.kivx", Out, 400, 300), 0) << OldTail(D);
      const std::string F = EncodedFrameAt(Out, 0.5);
      ASSERT_EQ(F.size(), size_t(400 * 300 * 3));
      ExpectOldPixel(F, 400, 200, 150, {255, 0, 0}, "the picture's middle");
      const TEncodedRgb FullOnly = C.Full ? TEncodedRgb{255, 0, 0} : TEncodedRgb{255, 255, 255};
      ExpectOldPixel(F, 400, 110, 110, FullOnly, "the full size's corner");
      ExpectOldPixel(F, 400, 145, 150, FullOnly, "left of the half size");
      // Just below and right of the picture: white without a shadow, a grey
      // of about 190 with one.
      const TEncodedRgb Below = RgbAt(F, 400, 250, 202), Right = RgbAt(F, 400, 302, 150);
      if (C.Shadow) {
        EXPECT_LT(Below.G, 225);
        EXPECT_LT(Right.G, 225);
        EXPECT_NEAR(Below.R, Below.B, 8);
      } else {
        EXPECT_GT(Below.G, 245);
        EXPECT_GT(Right.G, 245);
      }
    }
}

// One picture of the show's size, stored as each format keeps it, encodes
// to the same frame from format 1 to 34.
// MainKeys are added to [main] as they stand; the show lasts Ms.
std::string OneSlideProject(int MV, const std::string& Picture, int Ms = 400, const std::string& MainKeys = "") {
  std::string T = "[main]\nMinorVersion=" + std::to_string(MV) + "\nopt_scr_width=64\nopt_scr_height=48\n" + MainKeys;
  const std::string Len = std::to_string(Ms);
  const std::string Timing = "opt_slidescount=1\nopt_synchpos1=" + Len + "\n";
  if (MV < 26) T += Timing + "opt_fx_enable=0\nopt_fx_time=0\nopt_timerint=0\nopt_TimerMs=" + Len + "\n";
  else T += "DefDuration=" + Len + "\n";
  if (MV >= 22) T += "object TheEffect:AnEffect\n  time=0\nend\n";
  if (MV >= 26) T += "[Times]\n" + Timing;
  T += "[Slide1]\n";
  if (MV < 10) return T + "Picture=" + Picture + "\n";
  const std::string Type = MV < 21 ? "MainImage" : "Image";
  std::string Pic = "object Pic:" + Type + "\n  GUID={00000000-0000-0000-0000-000000000001}\n  ImageName=" + Picture + "\n";
  if (MV >= 21) Pic += "  ImageIndex=1\n";
  Pic += "  object KeyPoint1:KeyPoint\n  end\nend\n";
  if (MV >= 22) T += MV < 25 ? "object TheEffect:AnEffect\n  EffectClass=quick\nend\n" : "object TheEffect:AnEffect\n  ref=quick\nend\n";
  if (MV >= 23) {
    std::string Indented;
    for (size_t P = 0; P < Pic.size();) {
      const size_t E = Pic.find('\n', P);
      Indented += "  " + Pic.substr(P, E - P + 1);
      P = E + 1;
    }
    return T + "object Container:Root\n" + Indented + "end\n";
  }
  return T + Pic;
}

TEST(OldProjectEncode, EveryFormatFromOneEncodesTheSamePicture) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_EQ(std::system(("convert -size 32x48 xc:'#ff0000' -size 32x48 xc:'#0000ff' +append '" + D +
                         "/split.png'").c_str()),
            0);
  for (int MV = 1; MV <= 34; ++MV) {
    SCOPED_TRACE(MV);
    std::ofstream(D + "/show.kivx") << OneSlideProject(MV, D + "/split.png");
    const std::string Out = D + "/out" + std::to_string(MV) + ".mp4";
    ASSERT_EQ(EncodeOld(D, D + "/show.kivx", Out, 64, 48), 0) << OldTail(D);
    const std::string F = EncodedFrameAt(Out, 0.2);
    ASSERT_EQ(F.size(), size_t(64 * 48 * 3));
    ExpectOldPixel(F, 64, 12, 24, {255, 0, 0}, "the left half");
    ExpectOldPixel(F, 64, 52, 24, {0, 0, 255}, "the right half");
  }
}

// The music of one file as each format keeps it in [main]: flat keys before
// format 16, the items beside their track up to 18, then within it.
std::string OneMusicKeys(int MV, const std::string& File) {
  if (MV < 16) return "opt_music_count=1\nopt_music1=" + File + "\n";
  if (MV < 19)
    return "object Music:Music\n  object T:TMusicTrack\n  end\n  object I0:TMusicItem\n    FileName=" + File +
           "\n    StartTime=0\n    Duration=2000\n  end\nend\n";
  return "object Music:Music\n  object T:TMusicTrack\n    object I0:TMusicItem\n      FileName=" + File +
         "\n      StartTime=0\n      Duration=2000\n    end\n  end\nend\n";
}

// A project moved from the system that wrote it, with its picture in Pics/
// and its music in Audio/ below it: each form of name such a project holds
// (letters of another case in any component, a drive with either slash, a
// network share, a Mac's POSIX path, a relative name with backslashes) is
// found in every format, so the frame shows the picture's own colour and
// the output has the music at its level.
TEST(OldProjectEncode, AMovedProjectFindsItsFilesInEveryFormOfName) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_EQ(std::system(("mkdir -p '" + D + "/Pics' '" + D + "/Audio' && convert -size 64x48 xc:'#ff0000' '" + D +
                         "/Pics/red.png' && ffmpeg -nostdin -v error -f lavfi -i "
                         "sine=frequency=440:duration=4:sample_rate=44100 -ac 2 '" + D + "/Audio/tone440.wav'")
                            .c_str()),
            0);
  const double Source = OldMeanVolume(D + "/Audio/tone440.wav");
  const struct {
    const char* Recorded;
    const char* Picture;
    const char* Music;
  } Forms[] = {
      {"C:\\Shows\\Trip\\show.kiv", "C:\\Shows\\Trip\\Pics\\Red.PNG", "C:\\Shows\\Trip\\Audio\\Tone440.WAV"},
      {"C:/Shows/Trip/show.kiv", "C:/Shows/Trip/Pics/red.png", "C:/Shows/Trip/Audio/tone440.wav"},
      {"\\\\nas\\shows\\Trip\\show.kiv", "\\\\nas\\shows\\Trip\\PICS\\RED.PNG",
       "\\\\nas\\shows\\Trip\\Audio\\tone440.wav"},
      {"/Users/me/Trip/show.kiv", "/Users/me/Trip/pics/red.png", "/Users/me/Trip/Audio/Tone440.wav"},
      {"C:\\Shows\\Trip\\show.kiv", "pics\\red.png", "AUDIO\\tone440.wav"},
  };
  for (const int MV : {9, 16, 17, 34}) {
    for (const auto& F : Forms) {
      SCOPED_TRACE(std::to_string(MV) + " " + F.Picture);
      std::ofstream(D + "/show.kiv", std::ios::trunc)
          << OneSlideProject(MV, F.Picture, 2000,
                             std::string("ProjectFilePath=") + F.Recorded + "\n" + OneMusicKeys(MV, F.Music));
      const std::string Out = D + "/out.mp4";
      std::remove(Out.c_str());
      ASSERT_EQ(EncodeOld(D, D + "/show.kiv", Out, 64, 48), 0) << OldTail(D);
      const std::string Frame = EncodedFrameAt(Out, 1.0);
      ASSERT_EQ(Frame.size(), size_t(64 * 48 * 3));
      ExpectOldPixel(Frame, 64, 32, 24, {255, 0, 0}, "the picture");
      const double Encoded = OldMeanVolume(Out);
      EXPECT_NEAR(Encoded, Source, 1.5) << "source " << Source << " dB, encoded " << Encoded << " dB";
    }
  }
}

}  // namespace

// A pre-5.0 text (format 1, a white "Old" at 600, 20 of an 800 x 600 show)
// whose font size is 0 or negative is drawn at the default size, as the
// line "Use default font size" says, which goes to the log as well; at a
// given size it is drawn and says nothing.
TEST(OldProjectEncode, PreFiveTextsWithoutAFontSizeAreDrawnAtTheDefaultSize) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  std::map<std::string, int> Ink;
  for (const char* Size : {"24", "0", "-24"}) {
    SCOPED_TRACE(Size);
    const std::string Dir = D + "/size" + Size;
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir + "/show.kivx")
        << "[main]\nMinorVersion=1\nopt_scr_width=800\nopt_scr_height=600\nopt_slidescount=1\nopt_usetimer=1\n"
           "opt_timerint=1\nopt_fx_enable=0\nopt_fx_time=0\nopt_bstyle=3\nopt_bcolor1=0\nopt_bcolor2=0\n"
           "[Slide1]\nObjectsCount=1\nObject1_Style=Text\nobject1_Left=600\nobject1_Top=20\nobject1_Width=150\n"
           "object1_Height=40\nobject1_TextCount=1\nobject1_Text1=Old\nobject1_Font_Color=16777215\n"
           "object1_Font_Size=" << Size << "\n";
    const std::string Out = Dir + "/out.mp4";
    ASSERT_EQ(EncodeOld(Dir, Dir + "/show.kivx", Out, 800, 600), 0) << OldTail(Dir);
    const std::string F = EncodedFrameAt(Out, 0.5);
    ASSERT_EQ(F.size(), size_t(800 * 600 * 3));
    int Light = 0;
    for (int Y = 0; Y < 120; ++Y)
      for (int X = 500; X < 800; ++X) Light += RgbAt(F, 800, X, Y).G > 128;
    Ink[Size] = Light;
    EXPECT_GT(Light, 20) << "the text is drawn";
    const std::string Log = CommandOutput("cat '" + Dir + "/data/videoconverter/Versions/1.0/videoconverter.log'");
    EXPECT_EQ(Log.find("Use default font size") != std::string::npos, Size != std::string("24")) << Log;
  }
  // Sizes that give no size are the same default size.
  EXPECT_NEAR(Ink["0"], Ink["-24"], Ink["0"] / 10 + 5);
}
