// The root item's choice of slides, transition and times for a frame, its
// motion-blur sub-frames, and frames of a two-slide show drawn on the GL back
// end through the output-frame wrapper: slides, quick cuts, hider bars,
// motion blur and unsharp masking.
#include "slideshow/engine/RootItem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "../../gpu/compositor/OffscreenOutput.h"
#include "PictureFiles.h"
#include "ShowTestUtil.h"
#include "TempFolder.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "gpu/compositor/TransitionFilters.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/SlideProducer.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivSlide.h"

namespace {

// An overlay that only counts its draws.
class TCountingItem : public TDrawItem {
public:
  int32_t Draws = 0;
  void DrawTo(T3DDrawer*) override { ++Draws; }
};

// The containers of a show for chosen slide indexes, on one clock.
class RootItemFixture : public testing::Test {
protected:
  TRef<TFileAccessor> Accessor;  // first: the show's slides and host go before it
  TRef<TKivSource> Source;
  TRef<TSlideProducer> Producer;
  TRef<TTiming> Clock = MakeRef<TTiming>();
  std::vector<TRef<TDrawContainer>> Held;
  std::vector<TDrawContainer*> List;
  TRef<TRootItem> Root = MakeRef<TRootItem>(true);

  void Open(const std::string& Text, TSize View = {64, 36}, TFileAccessor* Files = nullptr) {
    Source = ShowSource(Text, Files);
    Producer = TRef<TSlideProducer>::Adopt(new TSlideProducer(Source.Get(), false, true, nullptr, nullptr, nullptr));
    Producer->SetTiming(Clock.Get());
    Producer->SetSize(View, 100, 100, false);
  }
  void Hold(std::initializer_list<int32_t> Indexes) {
    List.clear();
    Held.clear();
    for (int32_t I : Indexes) {
      Held.push_back(TRef<TDrawContainer>::Adopt(Producer->GetDrawContainer(I)));
      List.push_back(Held.back().Get());
    }
  }
  bool At(double T, TDrawItem* Overlay = nullptr, bool Flag = false) {
    Clock->Time = T;
    return Root->SetParams(List.data(), int32_t(List.size()), Overlay, Flag);
  }
  TKivSlide* Slide(int32_t I) const { return Held[std::size_t(I)]->Item; }
  // The held slides' transitions resolve to nothing to draw.
  void DropEffects() {
    for (auto& C : Held)
      if (C->Filter) C->Filter->SetEffect(nullptr);
  }
};

TEST_F(RootItemFixture, NothingBeforeTheFirstStart) {
  Open(TwoSlideShow());
  Hold({1});
  EXPECT_FALSE(At(4000));
  EXPECT_EQ(Root->GetCount(), 0);
  EXPECT_FALSE(Root->SetParams(nullptr, 0, nullptr, false));
  EXPECT_EQ(Root->Filter, nullptr);
}

// In a transition with an effect: outgoing, incoming and overlay, the
// incoming slide's transition at its phase; after the outgoing slide's end
// the incoming slide alone.
TEST_F(RootItemFixture, TransitionWithAnEffect) {
  Open(TwoSlideShow());
  Hold({0, 1});
  TCountingItem Overlay;
  ASSERT_TRUE(At(5500, &Overlay, true));
  ASSERT_EQ(Root->GetCount(), 3);
  EXPECT_EQ(Root->GetItem(0), Slide(0));
  EXPECT_EQ(Root->GetItem(1), Slide(1));
  EXPECT_EQ(Root->GetItem(2), &Overlay);
  EXPECT_TRUE(Root->InTransition);
  ASSERT_EQ(Root->Filter, Held[1]->Filter);
  EXPECT_EQ(Root->Filter->Phase, 500);
  EXPECT_TRUE(Root->Filter->Flag);
  EXPECT_EQ(Root->Time, 5500);
  EXPECT_EQ(Slide(0)->LocalTime, 5500);
  EXPECT_EQ(Slide(1)->LocalTime, 500);
  EXPECT_TRUE(Root->FilterChanged);
  // Setting the same time again before a draw keeps the change; the drawn
  // frame is what the next frames compare with.
  ASSERT_TRUE(At(5500, &Overlay, true));
  EXPECT_TRUE(Root->FilterChanged);
  Root->MarkDrawn();
  EXPECT_EQ(Root->FilterPhase, 500);
  ASSERT_TRUE(At(5500, &Overlay, true));
  EXPECT_FALSE(Root->FilterChanged);
  ASSERT_TRUE(At(5540, &Overlay, true));
  EXPECT_TRUE(Root->FilterChanged);
  ASSERT_TRUE(At(5540, &Overlay, true));
  EXPECT_TRUE(Root->FilterChanged);  // the phase moved since the drawn frame
  Root->MarkDrawn();

  ASSERT_TRUE(At(6100, &Overlay));
  ASSERT_EQ(Root->GetCount(), 2);
  EXPECT_EQ(Root->GetItem(0), Slide(1));
  EXPECT_EQ(Root->GetItem(1), &Overlay);
  EXPECT_EQ(Root->Filter, nullptr);
  EXPECT_FALSE(Root->InTransition);
  // The same frame again, once drawn, changes nothing.
  Root->MarkDrawn();
  ASSERT_TRUE(At(6100, &Overlay));
  EXPECT_FALSE(Root->FilterChanged);
}

// A transition resolved to no effect: the outgoing slide stays alone until
// its end.
TEST_F(RootItemFixture, WithoutEffectTheOutgoingSlideStaysUntilItsEnd) {
  Open(TwoSlideShow());
  Hold({0, 1});
  DropEffects();
  for (double T : {5000.0, 5500.0, 6000.0}) {
    ASSERT_TRUE(At(T));
    ASSERT_EQ(Root->GetCount(), 2) << T;
    EXPECT_EQ(Root->GetItem(0), Slide(0)) << T;
    EXPECT_EQ(Root->GetItem(1), nullptr) << T;
    EXPECT_FALSE(Root->InTransition) << T;
    EXPECT_EQ(Root->Filter, nullptr) << T;
  }
  ASSERT_TRUE(At(6001));
  EXPECT_EQ(Root->GetItem(0), Slide(1));
}

// "quick" takes no time: the cut falls on the slide's start.
TEST_F(RootItemFixture, QuickCutsAtTheSlideStart) {
  Open(TwoSlideShow("", "quick"));
  Hold({0, 1});
  EXPECT_EQ(Held[0]->Times.FullEndTime(), 5000);
  ASSERT_TRUE(At(5000));
  EXPECT_EQ(Root->GetItem(0), Slide(0));
  ASSERT_TRUE(At(5001));
  EXPECT_EQ(Root->GetItem(0), Slide(1));
}

// The last slide of a show that stops keeps its state past its end; slides
// of later passes get their first pass's times.
TEST_F(RootItemFixture, TimesOfTheLastSlideAndOfLaterPasses) {
  Open(TwoSlideShow("opt_repeat=stop\n"));
  Hold({1});
  ASSERT_TRUE(At(12000));
  EXPECT_EQ(Root->Time, 10000);
  EXPECT_EQ(Slide(0)->LocalTime, 5000);
  Open(TwoSlideShow());
  Hold({2, 3});
  ASSERT_TRUE(At(15250));
  EXPECT_EQ(Root->GetItem(1), Slide(1));
  EXPECT_EQ(Slide(0)->LocalTime, 5250);
  EXPECT_EQ(Slide(1)->LocalTime, 250);
  EXPECT_EQ(Root->Filter->Phase, 250);
  // The time shift moves every container's clock.
  Root->TimeOffset = -1000;
  ASSERT_TRUE(At(16250));
  EXPECT_EQ(Root->Filter->Phase, 250);
}

TEST(RootItem, MotionBlurSubFrames) {
  struct TCase {
    int32_t Frames, Fade;
    std::vector<TMotionBlurSubFrame> Want;
  };
  const TCase Cases[] = {
      {4, 40, {{0, 0.25, 1}, {10, 0.25, 1}, {20, 0.25, 1}, {30, 0.25, 1}}},
      {3, 30, {{0, 0.25, 1}, {10, 0.25, 1}, {20, 0.25, 4.0 / 3}}},
      {2, 0, {{0, 0.5, 1}}},
      {1, 40, {}},
      {0, 40, {}},
  };
  auto Root = MakeRef<TRootItem>(false);
  for (const TCase& C : Cases) {
    Root->SetMotionBlurFrames(C.Frames);
    Root->MotionBlurFade = C.Fade;
    const auto Got = Root->GetMotionBlurSubFrames();
    ASSERT_EQ(Got.size(), C.Want.size()) << C.Frames << " over " << C.Fade;
    for (std::size_t I = 0; I < Got.size(); ++I) {
      EXPECT_DOUBLE_EQ(Got[I].Offset, C.Want[I].Offset) << C.Frames << " #" << I;
      EXPECT_DOUBLE_EQ(Got[I].Weight, C.Want[I].Weight) << C.Frames << " #" << I;
      EXPECT_DOUBLE_EQ(Got[I].Factor, C.Want[I].Factor) << C.Frames << " #" << I;
    }
  }
}

constexpr int32_t W = 64, H = 36;

// Frames of the two-slide show (virtual screen 4:3, so the 48 x 36 slide
// leaves 8 pixel bars) drawn into a 64 x 36 device and read back.
class RootItemDraw : public RootItemFixture, protected TOffscreenOutput {
protected:
  void SetUp() override {
    ASSERT_TRUE(OpenOutput(W, H));
    Root->HiderColor = {0, 255, 0};
  }
  void TearDown() override {
    Held.clear();
    CloseOutput();
  }
  void OpenShow(const std::string& Main = "", const std::string& Slide1 = "", const std::string& Slide2 = "",
                TFileAccessor* Files = nullptr) {
    std::string Text = TwoSlideShow("opt_scr_width=1440\nopt_scr_height=1080\n" + Main);
    Text.insert(Text.find("[Slide2]"), Slide1);
    Text += Slide2;
    Open(Text, {W, H}, Files);
    const TRect Port = Producer->GetViewPortRect();
    ASSERT_EQ(Port, TRect(8, 0, 56, 36));
    TScreenState S;
    S.ViewRect = {0, 0, W, H};
    S.SceneRect = {float(Port.Left), float(Port.Top), float(Port.Right), float(Port.Bottom)};
    S.SceneSize = {float(Producer->SlideWidth), float(Producer->SlideHeight)};
    Wrapper->ScreenState = S;
    Root->ScreenState = S;
  }
  void DrawAt(double T, TDrawItem* Overlay = nullptr) {
    ASSERT_TRUE(At(T, Overlay));
    ASSERT_TRUE(Wrapper->Draw(Root.Get()));
  }
  void Expect(int32_t X, int32_t Y, int R, int G, int B, const char* What) {
    const TFColorA P = Frame->Pixels32(Y)[X];
    EXPECT_NEAR(P.R, R, 2) << What << " at " << X << "," << Y;
    EXPECT_NEAR(P.G, G, 2) << What << " at " << X << "," << Y;
    EXPECT_NEAR(P.B, B, 2) << What << " at " << X << "," << Y;
  }
  void ExpectSlide(int R, int G, int B, const char* What) {
    for (int32_t X : {9, 32, 54})
      for (int32_t Y : {0, 18, 35}) Expect(X, Y, R, G, B, What);
  }
  void ExpectBars(int R, int G, int B) {
    for (int32_t X : {0, 7, 56, 63})
      for (int32_t Y : {0, 18, 35}) Expect(X, Y, R, G, B, "bar");
  }
};

TEST_F(RootItemDraw, QuickCutsBetweenTwoSlidesWithHiderBars) {
  OpenShow();
  Hold({0, 1});
  DropEffects();
  const struct {
    double T;
    int R, G, B;
  } Cases[] = {{2000, 255, 0, 0}, {5500, 255, 0, 0}, {6000, 255, 0, 0}, {6100, 0, 0, 255}, {9000, 0, 0, 255}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.T);
    DrawAt(C.T);
    ExpectSlide(C.R, C.G, C.B, "slide");
    ExpectBars(0, 255, 0);
  }
}

// An overlay takes the hider's place; without hider nothing covers the bars.
TEST_F(RootItemDraw, OverlayOrNoHider) {
  OpenShow();
  Hold({0, 1});
  TCountingItem Overlay;
  DrawAt(2000, &Overlay);
  EXPECT_EQ(Overlay.Draws, 1);
  ExpectSlide(255, 0, 0, "slide");
  Root->ShowHider = false;
  DrawAt(2000);
  ExpectSlide(255, 0, 0, "slide");
  for (int32_t Y : {0, 35}) Expect(0, Y, 0, 0, 0, "no bar");
}

// Motion blur of still slides keeps their colours; the sub-frames carry the
// slides' times on.
TEST_F(RootItemDraw, MotionBlurOfStillSlides) {
  OpenShow();
  Hold({0, 1});
  Root->SetMotionBlurFrames(4);
  Root->MotionBlurFade = 40;
  DrawAt(2000);
  ExpectSlide(255, 0, 0, "blurred slide");
  ExpectBars(0, 255, 0);
  EXPECT_EQ(Slide(0)->LocalTime, 2030);
  // In a transition the phase moves with the sub-frames and is then left at
  // the last one.
  DrawAt(5500);
  EXPECT_EQ(Root->Filter->Phase, 530);
  EXPECT_EQ(Slide(0)->LocalTime, 5530);
  EXPECT_EQ(Slide(1)->LocalTime, 530);
}

TEST_F(RootItemDraw, UnsharpMaskOfFlatSlides) {
  OpenShow();
  Hold({0, 1});
  Root->UnsharpAmount = 50;
  DrawAt(2000);
  ExpectSlide(255, 0, 0, "sharpened slide");
  ExpectBars(0, 255, 0);
}

// The slide's root container with one picture filling the slide.
std::string FullPicture(const std::string& File) {
  return "object Container:Root\n  object Pic:Image\n    ImageName=" + File +
         "\n    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n"
         "    end\n  end\nend\n";
}

// A project of two pictures made at test time, read through the show's file
// accessor: a PNG with a red left and a green right half, then a yellow
// JPEG, each 4:3 like the show and filling its slide.
TEST_F(RootItemDraw, PicturesOfATwoSlideProject) {
  TTempFolder Dir;
  const std::string D = Dir.SysPath();
  ASSERT_FALSE(D.empty());
  ASSERT_TRUE(Magick("-size 16x24 xc:'rgb(255,0,0)' -size 16x24 xc:'rgb(0,255,0)' +append '" + D + "/halves.png'"));
  ASSERT_TRUE(Magick("-size 32x24 xc:'rgb(255,255,0)' -quality 100 -sampling-factor 1x1 '" + D + "/yellow.jpg'"));
  Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  OpenShow("", FullPicture(D + "/halves.png"), FullPicture(D + "/yellow.jpg"), Accessor.Get());
  Root->HiderColor = {60, 60, 60};
  Hold({0, 1});
  DropEffects();
  for (double T : {2000.0, 5500.0}) {
    SCOPED_TRACE(T);
    DrawAt(T);
    for (int32_t Y : {1, 18, 34}) {
      Expect(10, Y, 255, 0, 0, "left half");
      Expect(30, Y, 255, 0, 0, "left half");
      Expect(34, Y, 0, 255, 0, "right half");
      Expect(54, Y, 0, 255, 0, "right half");
    }
    ExpectBars(60, 60, 60);
  }
  DrawAt(7000);
  ExpectSlide(255, 255, 0, "JPEG");
  ExpectBars(60, 60, 60);
}

}  // namespace
