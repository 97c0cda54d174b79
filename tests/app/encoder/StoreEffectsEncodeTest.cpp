// The effect stores reached by the built program's "-encoder" mode: a
// two-slide project (red 3000 ms, then blue after a 2000 ms transition)
// naming a transition whose copy in the user's effect store (in the private
// data folder) is newer than the project's is encoded with the store's
// version; a user transition whose source section lives only in its own
// effect file gets it through the user-effect store (the log tells); a
// project whose copies are as new as the store's encodes byte for byte as
// without any store.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "CommandOutput.h"
#include "TempFolder.h"
#include "X264Settings.h"

namespace {

constexpr int W = 64, H = 48;

struct TStoreRgb {
  int R, G, B;
};

class StoreEffectsEncode : public testing::Test {
protected:
  TTempFolder Tmp;
  std::string D = Tmp.SysPath();

  // The user's store of styles and transitions in the private data folder.
  std::string UserTransitions() const { return D + "/data/videoconverter/Styles and Transitions/Transitions"; }

  static void Put(const std::string& File, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(File).parent_path());
    std::ofstream(File, std::ios::binary) << Text;
  }

  void PutUserStore(const std::string& Effects) {
    Put(UserTransitions() + "/effectuser.ini", "[Main]\nobject TheEffect:AnEffect\n  time=2000\n" + Effects + "end\n");
  }

  // The project: Effects in its effects root, Slide2Effect the keys of the
  // second slide's transition object.
  void PutProject(const std::string& Name, const std::string& Effects, const std::string& Slide2Effect) {
    Put(D + "/" + Name + ".kiv",
        "[Main]\nMinorVersion=34\nopt_scr_width=64\nopt_scr_height=48\nobject TheEffect:AnEffect\n  time=2000\n" +
            Effects +
            "end\n[Times]\nopt_slidescount=2\nopt_synchpos1=3000\nopt_synchpos2=8000\n"
            "[Slide1]\nbstyle=1\nbcolor=255\nobject TheEffect:AnEffect\n  ref=quick\n  time=1000\nend\n"
            "[Slide2]\nbstyle=1\nbcolor=16711680\nobject TheEffect:AnEffect\n  time=2000\n" +
            Slide2Effect + "end\n");
  }

  // Encodes D/Name.kiv into D/Out.mp4 at 25 frames per second (CRF 15)
  // with the private data folder; the output's file name.
  std::string Encode(const std::string& Name, const std::string& Out) {
    const std::string File = D + "/" + Out + ".mp4";
    const std::string Params = D + "/" + Name + ".kiv|0|" + File + "|||||||64|48|aac|libx264|150|25|1|128|44100|0|64|" +
                               "-crf|-preset ultrafast|[64x48, 15]";
    const int Rc = RunChild(VC_PROGRAM, {"-encoder", Params},
                            EnvironmentWith({{"XDG_DATA_HOME", D + "/data"}, {"XDG_CACHE_HOME", D + "/cache"},
                                             {"VC_HEADLESS", "1"}}),
                            D + "/" + Out + ".out.txt", D + "/" + Out + ".err.txt", 300000);
    EXPECT_EQ(Rc, 0) << CommandOutput("tail -n 5 '" + D + "/" + Out + ".out.txt' '" + D + "/" + Out + ".err.txt'");
    // The quality the encoder really used: quality mode with the video rate 150.
    EXPECT_EQ(X264RateSetting(File), "crf=15.0") << Out;
    return File;
  }

  // The frame at 4000 ms, half way through the transition, as RGB bytes.
  static std::string HalfPhase(const std::string& File) {
    return CommandOutput("ffmpeg -nostdin -v error -i '" + File +
                         "' -vf select='eq(n\\,100)' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  }

  static TStoreRgb Pixel(const std::string& Frame, int X, int Y) {
    const size_t I = size_t((Y * W + X) * 3);
    if (I + 2 >= Frame.size()) return {-1, -1, -1};
    return TStoreRgb{uint8_t(Frame[I]), uint8_t(Frame[I + 1]), uint8_t(Frame[I + 2])};
  }

  static bool Near(TStoreRgb A, TStoreRgb B, int Tol) {
    return std::abs(A.R - B.R) <= Tol && std::abs(A.G - B.G) <= Tol && std::abs(A.B - B.B) <= Tol;
  }

  static std::string Bytes(const std::string& File) {
    std::ifstream F(File, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  }
};

const TStoreRgb Red{255, 0, 0}, Blue{0, 0, 255}, Purple{128, 0, 128};

// The project's wipe runs one way; the user's store holds a newer wipe of
// the same id that runs the other way. Encoded without the store the
// project's runs, with it the store's; a store copy as old as the project's
// changes nothing, to the byte.
TEST_F(StoreEffectsEncode, ANewerStoreTransitionIsTheOneEncoded) {
  PutProject("wipe",
             "  object page:page\n    caption=page\n    direction=00010000\n    smoothline=0\n    revision=1\n  end\n",
             "  ref=page\n");
  const std::string Own = HalfPhase(Encode("wipe", "own"));
  PutUserStore("  object page:page\n    caption=page\n    direction=00100000\n    smoothline=0\n    revision=1\n  end\n");
  const std::string SameAge = Encode("wipe", "same-age");
  PutUserStore("  object page:page\n    caption=page\n    direction=00100000\n    smoothline=0\n    revision=5\n  end\n");
  const std::string Newer = HalfPhase(Encode("wipe", "newer"));
  ASSERT_EQ(Own.size(), size_t(W * H * 3));
  ASSERT_EQ(Newer.size(), size_t(W * H * 3));
  // Half way, each wipe has covered half the picture with the blue slide:
  // the project's the right half, the store's the left.
  const TStoreRgb OwnLeft = Pixel(Own, W / 8, H / 2), OwnRight = Pixel(Own, W - 1 - W / 8, H / 2);
  const TStoreRgb NewLeft = Pixel(Newer, W / 8, H / 2), NewRight = Pixel(Newer, W - 1 - W / 8, H / 2);
  EXPECT_TRUE(Near(OwnLeft, Red, 12)) << OwnLeft.R << "," << OwnLeft.G << "," << OwnLeft.B;
  EXPECT_TRUE(Near(OwnRight, Blue, 12)) << OwnRight.R << "," << OwnRight.G << "," << OwnRight.B;
  EXPECT_TRUE(Near(NewLeft, Blue, 12)) << NewLeft.R << "," << NewLeft.G << "," << NewLeft.B;
  EXPECT_TRUE(Near(NewRight, Red, 12)) << NewRight.R << "," << NewRight.G << "," << NewRight.B;
  EXPECT_EQ(Bytes(SameAge), Bytes(D + "/own.mp4"));
}

// A user transition whose newer copy keeps its source section only in its
// effect file ("<store>/fader/fader.effsrc", under its id), not in the
// store's INI: the encode takes the store's copy into the project, and the
// log says so; the section comes with it only through the user-effect store
// reading that file. Without the file the log says the section is missing,
// and reading the store makes nothing there. (A custom transition draws
// the same dissolve whatever its section holds: the pictures are the same.)
TEST_F(StoreEffectsEncode, AUserTransitionGetsItsSectionFromItsEffectFile) {
  PutProject("fader",
             "  object fader:custom\n    caption=Fader\n    group=GroupCustom\n    slide_1={FADER-OLD}\n"
             "    key=checked\n    checked=1\n    revision=1\n  end\n",
             "  ref=fader\n  revision=1\n");
  const std::string Log = D + "/data/videoconverter/Versions/1.0/videoconverter.log";
  const std::string Taken = "/fader.kiv: the transition \"fader\" is taken from " + UserTransitions() +
                            "/effectuser.ini (revision 5)";
  const std::string Lacks = "/fader.kiv: the transition \"fader\" taken from " + UserTransitions() +
                            "/effectuser.ini lacks its source section \"{FADER-NEW}\"";
  Encode("fader", "alone");
  EXPECT_EQ(Bytes(Log).find("the transition"), std::string::npos);
  PutUserStore("  object fader:custom\n    caption=Fader\n    group=GroupCustom\n    slide_1={FADER-NEW}\n"
               "    key=checked\n    checked=1\n    revision=5\n  end\n");
  const std::string Store = Bytes(UserTransitions() + "/effectuser.ini");
  Encode("fader", "no-file");
  std::string Lines = Bytes(Log);
  EXPECT_NE(Lines.find(Taken), std::string::npos) << Lines;
  EXPECT_NE(Lines.find(Lacks), std::string::npos) << Lines;
  EXPECT_FALSE(std::filesystem::exists(UserTransitions() + "/fader"));
  EXPECT_FALSE(std::filesystem::exists(D + "/data/videoconverter/Versions/12.0"));
  Put(UserTransitions() + "/fader/fader.effsrc",
      "[Main]\nMinorVersion=34\n[effect_{FADER-NEW}]\nCustomEffTime=2000\nbstyle=1\nbcolor=0\n");
  std::filesystem::remove(Log);
  const std::string Faded = HalfPhase(Encode("fader", "with-file"));
  Lines = Bytes(Log);
  EXPECT_NE(Lines.find(Taken), std::string::npos) << Lines;
  EXPECT_EQ(Lines.find("lacks its source section"), std::string::npos) << Lines;
  ASSERT_EQ(Faded.size(), size_t(W * H * 3));
  EXPECT_TRUE(Near(Pixel(Faded, W / 2, H / 2), Purple, 6));
  // The encodes read the store and wrote nothing into it.
  EXPECT_EQ(Bytes(UserTransitions() + "/effectuser.ini"), Store);
}

}  // namespace
