// Transition frames through the built program's "-encoder" mode, held to
// the bytes they had when they were pinned: a two-slide 96 x 54 project of
// two pictures (tests/data/app/encoder/transitions/a.png and b.png) with
// one transition of each kind into its second slide, encoded lossless (x264
// at qp 0, read back from the output's own settings), so the file holds the
// 4:2:0 planes the program drew. Frames of the transition and one frame of
// each slide alone are compared with the pinned planes
// (transitions/<kind>.yuv.gz) within one level: a change of how the frames
// are drawn may cost less, never change the pictures. The kind "opaque"
// is a dissolve out of c.png, a.png without its alpha: an opaque picture
// over its whole slide, whose background is then left undrawn (its pin was
// made while the background was still drawn under it); "translucent" the
// same out of d.png, c.png at half opacity, whose background must show.
// The second slide's b.png is opaque and covers its slide: a dissolve draws
// it straight into the frame with the phase's opacity, where the others go
// through the transition's cell; "into-translucent" is a dissolve from c.png
// into d.png, which takes the cell with d.png's background under it. A push
// or a slide draws an opaque picture that covers its slide moved straight
// into the frame, without the fringe of its edges: b.png in "push" and
// "slide", both slides in "push-opaque".
//
// VC_PIN_TRANSITIONS=1 writes the pins from the program's frames instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CommandOutput.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "X264Settings.h"

namespace {

constexpr int PinW = 96, PinH = 54;
constexpr size_t PinFrame = size_t(PinW * PinH * 3 / 2);
// Slide 1 alone, the transition (1000 ms from 2 s, frames 50 to 74 at
// 25 frames a second) at a fifth, two fifths, three fifths and four
// fifths, slide 2 alone.
const char* const PinFrames = "eq(n,20)+eq(n,55)+eq(n,60)+eq(n,65)+eq(n,70)+eq(n,90)";
constexpr int PinCount = 6;

std::string PinDir() { return std::string(TestDataDir()) + "/app/encoder/transitions"; }

std::string PinProject(const std::string& Effect, const std::string& First, const std::string& Second) {
  auto Slide = [](int N, const std::string& Picture, const std::string& Transition) {
    return "[Slide" + std::to_string(N) + "]\nobject TheEffect:AnEffect\n" + Transition +
           "end\nobject Container:Root\n  object Pic:Image\n    GUID={00000000-0000-0000-0000-00000000000" +
           std::to_string(N) + "}\n    ImageName=" + PinDir() + "/" + Picture +
           "\n    ImageIndex=1\n    object KeyPoint1:KeyPoint\n    end\n  end\nend\n";
  };
  return "[main]\nMinorVersion=34\nopt_scr_width=96\nopt_scr_height=54\nobject TheEffect:AnEffect\n  time=1000\nend\n"
         "[Times]\nopt_slidescount=2\nopt_synchpos1=2000\nopt_synchpos2=4000\n" +
         Slide(1, First, "  ref=quick\n  time=1000\n") + Slide(2, Second, "  time=1000\n" + Effect);
}

// The pinned frames of Name's project: PinCount planes of 4:2:0, empty when
// the encode failed.
std::string EncodePinned(const std::string& Folder, const std::string& Name, const std::string& Effect,
                         const std::string& First, const std::string& Second) {
  const std::string Project = Folder + "/" + Name + ".kivx", Out = Folder + "/" + Name + ".mp4";
  std::ofstream(Project) << PinProject(Effect, First, Second);
  // Flags 32: lossless.
  const std::string Params = Project + "|0|" + Out + "|||||||96|54|aac|libx264|0|25|1|128|44100|0|32||" +
                             "-preset ultrafast|[96x54, 4]";
  const int Rc = RunChild(VC_PROGRAM, {"-encoder", Params},
                          EnvironmentWith({{"XDG_DATA_HOME", Folder + "/data"}, {"XDG_CACHE_HOME", Folder + "/cache"},
                                           {"VC_HEADLESS", "1"}}),
                          Out + ".out.txt", Out + ".err.txt", 300000);
  EXPECT_EQ(Rc, 0) << CommandOutput("tail -n 5 '" + Out + ".out.txt' '" + Out + ".err.txt'");
  EXPECT_EQ(X264RateSetting(Out), "qp=0");
  return CommandOutput("ffmpeg -nostdin -v error -i '" + Out + "' -vf \"select='" + PinFrames +
                       "'\" -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -");
}

TEST(TransitionFramesEncode, FramesKeepTheirPinnedBytes) {
  TTempFolder Tmp;
  const std::string D = Tmp.SysPath();
  ASSERT_FALSE(D.empty());
  const bool Write = std::getenv("VC_PIN_TRANSITIONS") && std::string(std::getenv("VC_PIN_TRANSITIONS")) == "1";
  struct TKind {
    const char* Name;
    const char* Effect;  // the second slide's own values
    const char* First = "a.png";  // the first slide's picture
    const char* Second = "b.png";  // the second slide's
  };
  const std::vector<TKind> Kinds = {
      {"dissolve", "  ref=dissolve\n"},
      {"page", "  ref=page\n  direction=00010000\n"},
      {"push", "  ref=push\n  direction=0100\n"},
      {"slide", "  ref=slide\n  direction=0010\n"},
      {"clock", "  ref=hourhand\n  action=10\n  direction=000010000\n"},
      {"broom", "  ref=hourhand\n  action=01\n  direction=000001000\n"},
      {"circle", "  ref=shapes\n  action=01\n  direction=100\n  centerx=50\n  centery=50\n"},
      {"gates", "  ref=gates\n  direction=00001000\n"},
      {"curling", "  ref=curling\n  action=10\n  direction=00010000\n"},
      {"flip", "  ref=flip\n  direction=0100\n"},
      {"swap", "  ref=swap\n  direction=0100\n"},
      {"opaque", "  ref=dissolve\n", "c.png"},
      {"translucent", "  ref=dissolve\n", "d.png"},
      {"into-translucent", "  ref=dissolve\n", "c.png", "d.png"},
      {"push-opaque", "  ref=push\n  direction=0100\n", "c.png"},
  };
  for (const TKind& K : Kinds) {
    SCOPED_TRACE(K.Name);
    const std::string Got = EncodePinned(D, K.Name, K.Effect, K.First, K.Second);
    ASSERT_EQ(Got.size(), PinFrame * PinCount);
    const std::string Pin = PinDir() + "/" + K.Name + ".yuv.gz";
    if (Write) {
      std::ofstream(D + "/pin.yuv", std::ios::binary) << Got;
      ASSERT_EQ(std::system(("gzip -9 -n -c '" + D + "/pin.yuv' > '" + Pin + "'").c_str()), 0);
      continue;
    }
    const std::string Want = CommandOutput("gzip -dc '" + Pin + "'");
    ASSERT_EQ(Want.size(), Got.size()) << Pin;
    for (int F = 0; F < PinCount; ++F) {
      int Off = 0, Worst = 0;
      size_t At = 0;
      for (size_t I = PinFrame * F; I < PinFrame * (F + 1); ++I) {
        const int Diff = std::abs(int(uint8_t(Got[I])) - int(uint8_t(Want[I])));
        if (Diff > 1) ++Off;
        if (Diff > Worst) Worst = Diff, At = I - PinFrame * F;
      }
      EXPECT_EQ(Off, 0) << "frame " << F << ": " << Off << " bytes off by more than one level, the worst by " << Worst
                        << " at byte " << At << " of the 4:2:0 planes";
    }
  }
}

}  // namespace
