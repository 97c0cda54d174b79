// Old projects as their authors saw them, through the built program's
// "-encoder" mode: counts of a tiny file that size nothing it does not hold,
// each slide's own transition, projects written on another system, pictures
// found by path recovery and relative picture names.
// Each project is encoded by x264 at CRF 15 (read back from the output's own
// settings) and probed, as the ffmpeg command line decodes it, at the pixels
// and samples that decide.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CommandOutput.h"
#include "EncodedFrame.h"
#include "TempFolder.h"

namespace {

int OldShowShell(const std::string& Cmd) { return std::system(Cmd.c_str()); }

// Every count an old or current project gives, at 2^31 - 1 in a file of
// under 200 bytes: the encode ends (the child is killed after a generous
// wait and may not take more than a few gigabytes) with a short video.
TEST(OldShowEncode, CountsSizeNothingTheFileDoesNotHold) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  const std::string Old = "[main]\nMinorVersion=1\nopt_timerint=1\nopt_slidescount=1\n";
  const std::string Big = "2147483647";
  struct TCase {
    std::string Name, Text;
  };
  const std::vector<TCase> Cases = {
      {"defcomment", Old + "opt_defcomment_count=" + Big + "\n[Slide1]\n"},
      {"slidescount1", "[main]\nMinorVersion=1\nopt_timerint=1\nopt_slidescount=" + Big + "\n[Slide1]\n"},
      {"slidescount16", "[main]\nMinorVersion=16\nopt_slidescount=" + Big + "\nopt_synchpos1=1000\n[Slide1]\n"},
      {"fxcustom", Old + "opt_fx_custom_count=" + Big + "\nopt_fx_custom0=x\n[Slide1]\n"},
      {"fxeffects", Old + "opt_fx_effectscount=" + Big + "\nopt_fx_neweffectscount=" + Big + "\n[Slide1]\n"},
      {"music", Old + "opt_music_count=" + Big + "\nopt_music1=a.wav\n[Slide1]\n"},
      {"slidemusic", Old + "[Slide1]\nMusicCount=" + Big + "\nSubMusic1=a.wav\n"},
      {"comments", Old + "[Slide1]\nCommentsCount=" + Big + "\nComment1=Hi\n"},
      {"objects", Old + "[Slide1]\nGroupsCount=" + Big + "\nObjectsCount=" + Big + "\n"},
      {"text", Old + "[Slide1]\nObjectsCount=1\nObject1_Style=Text\nobject1_TextCount=" + Big + "\n"},
      {"synch", Old + "opt_synch=1\nopt_advsynch=1\nopt_synch_count=" + Big + "\nopt_synchpos1=1000\n[Slide1]\n"},
      {"cpbuttons", Old + "opt_cpbuttons_count=" + Big + "\n[Slide1]\n"},
      {"custom22", "[main]\nMinorVersion=22\nopt_slidescount=1\nopt_synchpos1=1000\nobject TheEffect:AnEffect\n"
                   "  custom_count=" + Big + "\nend\n[Slide1]\n"},
      {"times", "[main]\nMinorVersion=34\n[Times]\nopt_slidescount=" + Big + "\nopt_synchpos1=1000\n[Slide1]\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_LT(C.Text.size(), 200u);
    const std::string Project = D + "/" + C.Name + ".kivx";
    std::ofstream(Project) << C.Text;
    const std::string Out = D + "/" + C.Name + ".mp4";
    const std::string Params = EncoderParams(Project, Out, 64, 48, X264Crf15);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves its shadow memory as address space: the
    // resident size is bounded instead.
    auto Env = EncoderEnvironment(D);
    Env["ASAN_OPTIONS"] = "hard_rss_limit_mb=4096";
    const int Rc = RunChild(VC_PROGRAM, {"-encoder", Params}, Env, Out + ".out.txt", Out + ".err.txt", 240000);
#else
    const int Rc = RunChild("/usr/bin/prlimit", {"--as=8589934592", VC_PROGRAM, "-encoder", Params},
                            EncoderEnvironment(D), Out + ".out.txt", Out + ".err.txt", 240000);
#endif
    ASSERT_EQ(Rc, 0) << CommandOutput("tail -n 5 '" + Out + ".out.txt' '" + Out + ".err.txt'");
    const double Seconds = std::atof(
        CommandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" + Out + "'")
            .c_str());
    EXPECT_GT(Seconds, 0.0);
    EXPECT_LT(Seconds, 10.0);
  }
}

// The mean of each colour channel over a frame.
TEncodedRgb OldShowMean(const std::string& Rgb) {
  double R = 0, G = 0, B = 0;
  const size_t N = Rgb.size() / 3;
  for (size_t I = 0; I < N; ++I) {
    R += uint8_t(Rgb[I * 3]);
    G += uint8_t(Rgb[I * 3 + 1]);
    B += uint8_t(Rgb[I * 3 + 2]);
  }
  if (N == 0) return {-1, -1, -1};
  return TEncodedRgb{int(R / double(N)), int(G / double(N)), int(B / double(N))};
}

// Seconds from the start of File to its first audio sample above -30 dB.
double OldShowSoundStart(const std::string& File) {
  const std::string Text = CommandOutput("ffmpeg -nostdin -v info -i '" + File +
                                         "' -vn -af silencedetect=noise=-30dB:d=0.05 -f null - 2>&1 | grep -m 1 "
                                         "silence_end");
  const size_t P = Text.find("silence_end:");
  return P == std::string::npos ? -1 : std::stod(Text.substr(P + 12));
}

// A red and a blue picture of the show's size (320 x 180) and a 440 Hz tone.
void OldShowMedia(const std::string& D) {
  ASSERT_EQ(OldShowShell("convert -size 320x180 xc:'#ff0000' '" + D + "/red.png' && convert -size 320x180 "
                         "xc:'#0000ff' '" + D + "/blue.png'"),
            0);
  ASSERT_EQ(OldShowShell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=6:sample_rate=44100 "
                         "-ac 2 '" + D + "/tone.wav'"),
            0);
}

// A format-16 slide holding one main picture.
std::string OldShowSlide16(int N, const std::string& Picture, const std::string& Keys) {
  return "[Slide" + std::to_string(N) + "]\n" + Keys + "object Pic:MainImage\n  ImageName=" + Picture +
         "\n  ImageIndex=1\n  object KeyPoint1:KeyPoint\n  end\nend\n";
}

// Each slide that names its own dissolve or mosaic gets it, though the
// show's own switches of both are off: half-way through the transition the
// frame holds both slides, not the first one standing still.
TEST(OldShowEncode, SlidesKeepTheirOwnDissolveAndMosaic) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  ASSERT_NO_FATAL_FAILURE(OldShowMedia(D));
  struct TCase {
    std::string Name, Keys;
  };
  const std::vector<TCase> Cases = {
      {"dissolve", "Pers_Effect=1\nEffect_Class=2\nEffectTime=1000\n"},
      {"mosaic", "Pers_Effect=1\nEffect_Class=1\nEffectTime=1000\nEffectMosaicDX=8\nEffectMosaicDY=6\n"
                 "EffectMosaicSC=50\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Project = D + "/" + C.Name + ".kivx";
    std::ofstream(Project) << "[main]\nMinorVersion=16\nopt_scr_width=320\nopt_scr_height=180\nopt_slidescount=2\n"
                              "opt_synchpos1=2000\nopt_synchpos2=4000\nopt_fx_enable=1\nopt_fx_time=1000\n"
                           << OldShowSlide16(1, D + "/red.png", "") << OldShowSlide16(2, D + "/blue.png", C.Keys);
    TEncodedVideo V;
    ASSERT_NO_FATAL_FAILURE(V.Encode(Project, D + "/" + C.Name + ".mp4"));
    V.Expect(V.Frame(1.0), 160, 90, {255, 0, 0}, "the first slide");
    V.Expect(V.Frame(3.6), 160, 90, {0, 0, 255}, "the second slide");
    const TEncodedRgb Mid = OldShowMean(V.Frame(2.5));
    EXPECT_GT(Mid.R, 50) << "the first slide half-way";
    EXPECT_GT(Mid.B, 50) << "the second slide half-way";
  }
}

// A format-9 show: the second slide's own dissolve and its sound begin
// together.
TEST(OldShowEncode, FormatNineSoundStartsWithItsSlidesDissolve) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  ASSERT_NO_FATAL_FAILURE(OldShowMedia(D));
  const std::string Project = D + "/nine.kivx";
  std::ofstream(Project) << "[main]\nMinorVersion=9\nopt_scr_width=320\nopt_scr_height=180\nopt_slidescount=2\n"
                            "opt_usetimer=1\nopt_timerint=2\nopt_fx_enable=1\nopt_fx_time=1000\n"
                            "[Slide1]\nPicture=" + D + "/red.png\n"
                            "[Slide2]\nPicture=" + D + "/blue.png\nSound=" + D + "/tone.wav\nUsePersonal=1\n"
                            "Pers_Effect=1\nEffect_Class=2\nEffect_Type=0\nEffectTime=1000\n";
  TEncodedVideo V;
  ASSERT_NO_FATAL_FAILURE(V.Encode(Project, D + "/nine.mp4"));
  const double Sound = OldShowSoundStart(V.Out);
  ASSERT_GT(Sound, 0.5) << V.Log;
  // A fifth of the way into the dissolve the second slide shows through.
  const TEncodedRgb Early = OldShowMean(V.Frame(Sound + 0.3));
  EXPECT_GT(Early.R, 40) << "at " << Sound + 0.3 << " s";
  EXPECT_GT(Early.B, 40) << "at " << Sound + 0.3 << " s";
  V.Expect(V.Frame(Sound - 0.3), 160, 90, {255, 0, 0}, "before the sound");
}

// A transition that resolves to no effect shows the next slide at its
// start, as a cut: slide 2 at 3.0 s, not after 2.04 s of the first slide
// standing still. (An entry of another name than its transition's is a
// custom transition, which dissolves.)
TEST(OldShowEncode, TransitionsOfNoEffectCutAtTheSlidesStart) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  struct TCase {
    std::string Name, Store, Slide;
  };
  const std::vector<TCase> Cases = {
      {"no direction", "  object Push:push\n    key=direction\n    direction=0000\n  end\n", "ref=Push\n"},
      {"dissolve switched off",
       "  object dissolve:dissolve\n    key=checked\n    checked=0\n  end\n", "ref=dissolve\n"},
  };
  const std::string Box = "object Container:Root\n  object Back:Box\n    Size=320,180\n    Color1=";
  const std::string BoxEnd =
      "\n    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n"
      "    end\n  end\nend\n";
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& C = Cases[I];
    SCOPED_TRACE(C.Name);
    const std::string Name = D + "/nil" + std::to_string(I);
    std::ofstream(Name + ".kivx") << "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n"
                                     "object TheEffect:AnEffect\n  time=2040\n" + C.Store + "end\n"
                                     "[Times]\nopt_slidescount=2\nopt_synchpos1=3000\nopt_synchpos2=7000\n"
                                     "[Slide1]\n" + Box + "255,0,0" + BoxEnd +
                                     "[Slide2]\nobject TheEffect:AnEffect\n  " + C.Slide + "  time=2040\nend\n" + Box +
                                     "0,0,255" + BoxEnd;
    TEncodedVideo V;
    ASSERT_NO_FATAL_FAILURE(V.Encode(Name + ".kivx", Name + ".mp4"));
    V.Expect(V.Frame(2.8), 160, 90, {255, 0, 0}, "the first slide");
    V.Expect(V.Frame(3.2), 160, 90, {0, 0, 255}, "the second slide at its start");
    V.Expect(V.Frame(4.5), 160, 90, {0, 0, 255}, "the second slide");
  }
}

// A project written on another system names its files by drive letter and
// backslashes; they now lie beside it in Audio/ and Pics/. Its music plays
// and its picture is drawn at its own size, as the same project naming the
// files where they are.
TEST(OldShowEncode, ProjectsFromAnotherSystemFindTheirFilesBesideThem) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  std::filesystem::create_directories(D + "/Audio");
  std::filesystem::create_directories(D + "/Pics");
  ASSERT_EQ(OldShowShell("convert -size 160x90 xc:'#ff0000' '" + D + "/Pics/red.png'"), 0);
  ASSERT_EQ(OldShowShell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=4:sample_rate=44100 "
                         "-ac 2 '" + D + "/Audio/tone440.wav'"),
            0);
  auto Project = [&](const std::string& Folder, const std::string& Sep) {
    return "[main]\nMinorVersion=15\nProjectFilePath=" + Folder + Sep + "show.kiv\nopt_scr_width=320\n"
           "opt_scr_height=180\nopt_slidescount=1\nopt_synchpos1=2000\nopt_fx_enable=0\nopt_fx_time=0\n"
           "opt_music_count=1\nopt_music1=" + Folder + Sep + "Audio" + Sep + "tone440.wav\n"
           "[Slide1]\nobject Pic:MainImage\n  ImageName=" + Folder + Sep + "Pics" + Sep + "red.png\n"
           "  ImageIndex=1\n  object KeyPoint1:KeyPoint\n  end\nend\n";
  };
  std::filesystem::create_directories(D + "/here");
  std::ofstream(D + "/show.kivx") << Project("C:\\Shows\\Trip", "\\");
  std::ofstream(D + "/here/show.kivx") << Project(D, "/");
  TEncodedVideo Moved, Here;
  ASSERT_NO_FATAL_FAILURE(Moved.Encode(D + "/show.kivx", D + "/moved.mp4"));
  ASSERT_NO_FATAL_FAILURE(Here.Encode(D + "/here/show.kivx", D + "/here.mp4"));
  EXPECT_NE(Moved.Streams().find("audio"), std::string::npos) << Moved.Streams();
  EXPECT_NEAR(EncodedMeanVolume(Moved.Out), EncodedMeanVolume(D + "/Audio/tone440.wav"), 1.5);
  const std::string A = Moved.Frame(1.0), B = Here.Frame(1.0);
  Moved.Expect(A, 160, 90, {255, 0, 0}, "the picture, not its placeholder");
  for (const auto& [X, Y] : std::vector<std::pair<int, int>>{{160, 90}, {30, 20}, {70, 40}, {250, 140}, {300, 170}}) {
    const TEncodedRgb Want = Here.At(B, X, Y);
    Moved.Expect(A, X, Y, Want, "as the project naming its files where they are");
  }
}

// A current project naming its files relative to its own folder draws and
// plays them wherever the program was started.
TEST(OldShowEncode, RelativeNamesAreTakenFromTheProjectsFolder) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  std::filesystem::create_directories(D + "/show/pics");
  std::filesystem::create_directories(D + "/show/audio");
  ASSERT_EQ(OldShowShell("convert -size 100x100 xc:'#ff0000' '" + D + "/show/pics/red.png'"), 0);
  // A mask: a white square in black, its black made transparent.
  ASSERT_EQ(OldShowShell("convert -size 100x100 xc:black -fill white -draw 'rectangle 20,20 79,79' -define "
                         "png:color-type=2 '" + D + "/show/pics/mask.png'"),
            0);
  ASSERT_EQ(OldShowShell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=4:sample_rate=44100 "
                         "-ac 2 '" + D + "/show/audio/tone.wav'"),
            0);
  auto Object = [](const std::string& Name, const std::string& Keys, const std::string& Position) {
    return "  object " + Name + ":Image\n" + Keys + "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=" +
           Position + "\n      ScaleX=40\n      ScaleY=40\n    end\n  end\n";
  };
  std::ofstream(D + "/show/show.kivx")
      << "[main]\nMinorVersion=34\nopt_scr_width=320\nopt_scr_height=180\n"
         "object Music:Music\n  object T:TMusicTrack\n    object I0:TMusicItem\n      FileName=audio/tone.wav\n"
         "      Duration=2000\n    end\n  end\nend\n"
         "[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n"
         "[Slide1]\nobject Container:Root\n"
         "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
         "  end\n"
      << Object("Pic", "    ImageName=pics/red.png\n", "-50,0") << Object("Mask", "    ImageName=pics/mask.png\n"
                                                                                "    RestoreAlpha=1\n", "50,0")
      << "end\n";
  TEncodedVideo V;
  // Started in another folder than the project's.
  ASSERT_NO_FATAL_FAILURE(V.Encode(D + "/show/show.kivx", D + "/out.mp4"));
  const std::string F = V.Frame(1.0);
  V.Expect(F, 80, 90, {255, 0, 0}, "the picture");
  V.Expect(F, 240, 90, {255, 255, 255}, "the mask's white square");
  V.Expect(F, 240 - 33, 90 - 33, {0, 0, 255}, "the mask's transparent corner");
  EXPECT_NE(V.Streams().find("audio"), std::string::npos) << V.Streams();
  EXPECT_NEAR(EncodedMeanVolume(V.Out), EncodedMeanVolume(D + "/show/audio/tone.wav"), 1.5);
}

}  // namespace
