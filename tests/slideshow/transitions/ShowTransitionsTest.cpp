// A two-slide show (red, then blue with a transition of 2000 ms into it)
// rendered as the encoder renders it, frame by frame through the
// transition, against ffmpeg's xfade of the same two pictures made at test
// time (25 frames per second, the transition starting on a frame, so the
// second picture's weight at frame k is k / 50).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../ShowProxyRenderer.h"
#include "TempFolder.h"
#include "slideshow/transitions/InstallTransitions.h"

namespace {

constexpr int ShowW = 100, ShowH = 50, ShowFrames = 50;

// The transition of Slide2: its ref and its own values.
std::string ShowOf(const std::string& Effect) {
  return "[Main]\nopt_scr_width=" + std::to_string(ShowW) + "\nopt_scr_height=" + std::to_string(ShowH) +
         "\n[Times]\nopt_slidescount=2\nopt_synchpos1=3000\nopt_synchpos2=9000\n"
         "[Slide1]\nbstyle=1\nbcolor=255\nobject TheEffect:AnEffect\n  ref=quick\n  time=1000\nend\n"
         "[Slide2]\nbstyle=1\nbcolor=16711680\nobject TheEffect:AnEffect\n  time=2000\n" +
         Effect + "end\n";
}

class ShowTransitions : public testing::Test {
protected:
  TAllocEffecterFunc SavedAlloc = nullptr;
  TGetFilterFunc SavedHook = nullptr;
  TTempFolder Tmp;
  void SetUp() override {
    SavedAlloc = AllocD3DEffecter;
    SavedHook = GetFilterHook;
    InstallTransitions();
  }
  void TearDown() override {
    AllocD3DEffecter = SavedAlloc;
    GetFilterHook = SavedHook;
  }

  // ffmpeg's frames of the xfade Transition (with Extra options) from the
  // red picture to the blue one: frame k of the transition at [k].
  std::vector<std::vector<uint8_t>> Reference(const std::string& Transition) {
    const std::string Out = Tmp.SysPath() + "/ref.rgb";
    const std::string Size = std::to_string(ShowW) + "x" + std::to_string(ShowH);
    const std::string Cmd = "ffmpeg -v error -y -f lavfi -i color=c=0xFF0000:s=" + Size +
                            ":r=25:d=4 -f lavfi -i color=c=0x0000FF:s=" + Size +
                            ":r=25:d=4 -filter_complex \"[0]format=gbrp[a];[1]format=gbrp[b];[a][b]xfade=transition=" +
                            Transition + ":duration=2:offset=1,format=rgb24\" -f rawvideo '" + Out + "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << "Debian's ffmpeg could not make the reference: " << Cmd;
    std::ifstream F(Out, std::ios::binary);
    const std::vector<uint8_t> All((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
    const size_t Frame = size_t(ShowW * ShowH * 3);
    std::vector<std::vector<uint8_t>> R;
    for (int K = 0; K <= ShowFrames && (25 + K + 1) * Frame <= All.size(); ++K)
      R.emplace_back(All.begin() + std::ptrdiff_t((25 + K) * Frame), All.begin() + std::ptrdiff_t((25 + K + 1) * Frame));
    EXPECT_EQ(R.size(), size_t(ShowFrames + 1)) << Cmd;
    return R;
  }

  // Renders the show at the frames Ks of its transition and compares each
  // pixel with the reference, skipping pixels Skip says are near an edge.
  void Compare(const std::string& Effect, const std::string& Transition, int Tol,
               const std::vector<int>& Ks = {0, 5, 13, 25, 37, 49},
               const std::function<bool(int K, int X, int Y)>& Skip = {}) {
    const auto Ref = Reference(Transition);
    ASSERT_EQ(Ref.size(), size_t(ShowFrames + 1));
    TShowProxyRenderer S(ShowOf(Effect), {ShowW, ShowH});
    const TSlideTimes T2 = S.Cache->Producer->GetTimesWithOffs(1);
    ASSERT_EQ(T2.EffectTime, 2000);
    for (int K : Ks) {
      ASSERT_TRUE(S.Render(T2.StartTime + K * 40));
      int Bad = 0, Probed = 0;
      for (int Y = 0; Y < ShowH; ++Y)
        for (int X = 0; X < ShowW; ++X) {
          if (Skip && Skip(K, X, Y)) continue;
          ++Probed;
          const TFColorA G = S.At(X, Y);
          const uint8_t* W = &Ref[size_t(K)][size_t((Y * ShowW + X) * 3)];
          if (std::abs(G.R - W[0]) > Tol || std::abs(G.G - W[1]) > Tol || std::abs(G.B - W[2]) > Tol) {
            if (Bad++ < 3)
              ADD_FAILURE() << Effect << " frame " << K << " at " << X << "," << Y << ": got " << int(G.R) << ","
                            << int(G.G) << "," << int(G.B) << " want " << int(W[0]) << "," << int(W[1]) << ","
                            << int(W[2]);
          }
        }
      EXPECT_EQ(Bad, 0) << Effect << " frame " << K;
      EXPECT_GT(Probed, ShowW * ShowH / 2);
    }
  }
};

// Pixels whose centre lies within D of the position E of a moving edge.
bool NearEdge(double Pos, double E, double D) { return std::abs(Pos + 0.5 - E) <= D; }

TEST_F(ShowTransitions, DissolveFollowsFade) { Compare("  ref=dissolve\n", "fade", 2); }

TEST_F(ShowTransitions, PageFollowsWipes) {
  struct TCase {
    const char* Dir;
    const char* Wipe;
    bool Vertical, FromFar;
  };
  for (const TCase& C : {TCase{"00010000", "wipeleft", false, true}, TCase{"00001000", "wiperight", false, false},
                         TCase{"01000000", "wipeup", true, true}, TCase{"00000010", "wipedown", true, false}}) {
    SCOPED_TRACE(C.Wipe);
    Compare(std::string("  ref=page\n  smoothline=0\n  direction=") + C.Dir + "\n", C.Wipe, 1, {0, 5, 13, 25, 37, 49},
            [&](int K, int X, int Y) {
              const double Size = C.Vertical ? ShowH : ShowW, Moved = Size * K / ShowFrames;
              return NearEdge(C.Vertical ? Y : X, C.FromFar ? Size - Moved : Moved, 1);
            });
  }
}

TEST_F(ShowTransitions, PushFollowsSlides) {
  struct TCase {
    const char* Dir;
    const char* Slide;
    bool Vertical, FromFar;
  };
  for (const TCase& C : {TCase{"0100", "slideleft", false, true}, TCase{"0010", "slideright", false, false},
                         TCase{"1000", "slideup", true, true}, TCase{"0001", "slidedown", true, false}}) {
    SCOPED_TRACE(C.Slide);
    // xfade's first frame of a slide wraps round at the far edge: from frame 1.
    Compare(std::string("  ref=push\n  direction=") + C.Dir + "\n", C.Slide, 2, {1, 5, 13, 25, 37, 49}, [&](int K, int X, int Y) {
      const double Size = C.Vertical ? ShowH : ShowW, Moved = Size * K / ShowFrames;
      return NearEdge(C.Vertical ? Y : X, C.FromFar ? Size - Moved : Moved, 2);
    });
  }
}

// The fronts of the other kinds against xfade's custom expressions (P runs
// from 1 to 0), away from 1.5 px of the front (and the half pixel between
// ffmpeg's pixel corners and our pixel centres).
TEST_F(ShowTransitions, FrontsFollowCustomExpressions) {
  const double W = ShowW, H = ShowH, Cx = W / 2, Cy = H / 2;
  struct TCase {
    const char* Name;
    std::string Effect, Expr;
    // The signed distance of a point from the front at relative phase T.
    std::function<double(double T, double X, double Y)> Front;
  };
  const TCase Cases[] = {
      {"slide", "  ref=slide\n  direction=0100\n", "if(gte(X,P*W),B,A)",
       [&](double T, double X, double) { return X - W * (1 - T); }},
      {"gates", "  ref=gates\n  smoothline=0\n  direction=00001000\n", "if(lte(abs(X-W/2),(1-P)*W/2),B,A)",
       [&](double T, double X, double) { return std::abs(X - Cx) - T * Cx; }},
      {"gates reversed", "  ref=gates\n  smoothline=0\n  direction=10000000\n", "if(gt(abs(X-W/2),P*W/2),B,A)",
       [&](double T, double X, double) { return std::abs(X - Cx) - (1 - T) * Cx; }},
      {"circle", "  ref=shapes\n  smoothline=0\n  action=01\n  direction=100\n  centerx=50\n  centery=50\n",
       "if(lte(hypot(X-W/2,Y-H/2),(1-P)*hypot(W/2,H/2)),B,A)",
       [&](double T, double X, double Y) { return std::hypot(X - Cx, Y - Cy) - T * std::hypot(Cx, Cy); }},
      {"rhomb", "  ref=shapes\n  smoothline=0\n  action=01\n  direction=010\n  centerx=50\n  centery=50\n",
       "if(lte(abs(X-W/2)+abs(Y-H/2),(1-P)*(W/2+H/2)),B,A)",
       [&](double T, double X, double Y) { return std::abs(X - Cx) + std::abs(Y - Cy) - T * (Cx + Cy); }},
      {"square", "  ref=shapes\n  smoothline=0\n  action=01\n  direction=001\n  centerx=50\n  centery=50\n",
       "if(lte(max(abs(X-W/2),abs(Y-H/2)*W/H),(1-P)*W/2),B,A)",
       [&](double T, double X, double Y) { return std::max(std::abs(X - Cx), std::abs(Y - Cy) * W / H) - T * Cx; }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Compare(C.Effect, "custom:expr='" + C.Expr + "'", 1, {0, 5, 13, 25, 37, 49}, [&](int K, int X, int Y) {
      const double T = double(K) / ShowFrames;
      // Near the front at our pixel centre or at ffmpeg's pixel corner.
      return std::abs(C.Front(T, X + 0.5, Y + 0.5)) <= 2.2 || std::abs(C.Front(T, X, Y)) <= 1.5;
    });
  }
}

// The clock with a hard edge against xfade's custom expression of a sector
// swept clockwise from 12 o'clock, away from 2 px of the start line and
// the hand.
TEST_F(ShowTransitions, ClockFollowsASweptSector) {
  const double Cx = ShowW / 2.0, Cy = ShowH / 2.0, TwoPi = 2 * 3.14159265358979323846;
  const std::string Expr = "if(lt(mod(atan2(X-W/2,H/2-Y)+2*PI,2*PI),2*PI*(1-P)),B,A)";
  Compare("  ref=hourhand\n  smoothline=0\n  action=10\n  direction=000010000\n", "custom:expr='" + Expr + "'", 1,
          {0, 5, 13, 25, 37, 49}, [&](int K, int X, int Y) {
            const double A = TwoPi * K / ShowFrames;
            const auto Near = [&](double Px, double Py) {
              return std::abs(Px - Cx) <= 2 || std::abs((Px - Cx) * std::cos(A) + (Py - Cy) * std::sin(A)) <= 2;
            };
            return Near(X + 0.5, Y + 0.5) || Near(X, Y);
          });
}

}  // namespace
