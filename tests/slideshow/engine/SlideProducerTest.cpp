#include "slideshow/engine/SlideProducer.h"

#include <gtest/gtest.h>

#include "ShowTestUtil.h"
#include "gpu/compositor/TransitionFilters.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

TRef<TSlideProducer> Producer(TKivSource* S) {
  return TRef<TSlideProducer>::Adopt(new TSlideProducer(S, false, true, nullptr, nullptr, nullptr));
}

std::string Screen(int32_t W, int32_t H, int32_t Minor = 34) {
  return "opt_scr_width=" + std::to_string(W) + "\nopt_scr_height=" + std::to_string(H) +
         "\nMinorVersion=" + std::to_string(Minor) + "\n";
}

struct TGeometryCase {
  const char* Name;
  TSize Virt;
  TSize View;
  bool Overdrive;
  TSize Slide;
  TRect Port;
};

// Fit and cover of the virtual screen in the view; odd sides inside the view
// become even, odd sides beyond it stay; a shape within a pixel of the
// view's fills the view.
TEST(SlideProducer, FitAndCoverGeometry) {
  const TGeometryCase Cases[] = {
      {"same ratio", {1920, 1080}, {1920, 1080}, false, {1920, 1080}, {0, 0, 1920, 1080}},
      {"4:3 fitted", {1440, 1080}, {1920, 1080}, false, {1440, 1080}, {240, 0, 1680, 1080}},
      {"4:3 covering", {1440, 1080}, {1920, 1080}, true, {1920, 1440}, {0, 0, 1920, 1080}},
      {"odd width made even", {1081, 1000}, {1920, 1000}, false, {1082, 1000}, {419, 0, 1501, 1000}},
      {"odd width beyond the view", {1923, 1000}, {1920, 1000}, true, {1923, 1000}, {0, 0, 1920, 1000}},
      {"a pixel beyond the view fills it", {1921, 1000}, {1920, 1000}, true, {1920, 1000}, {0, 0, 1920, 1000}},
      {"853 x 481 fills 854 x 482", {853, 481}, {854, 482}, false, {854, 482}, {0, 0, 854, 482}},
      {"853 x 481 covers 854 x 482", {853, 481}, {854, 482}, true, {854, 482}, {0, 0, 854, 482}},
      {"tiny 16:9 in 4:3", {1920, 1080}, {64, 48}, false, {64, 36}, {0, 6, 64, 42}},
  };
  for (const TGeometryCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto S = ShowSource("[Main]\n" + Screen(C.Virt.cx, C.Virt.cy));
    auto P = Producer(S.Get());
    P->SetSize(C.View, 100, 100, C.Overdrive);
    EXPECT_EQ(P->GetOverdrive(), C.Overdrive);
    EXPECT_EQ(TSize(P->SlideWidth, P->SlideHeight), C.Slide);
    EXPECT_EQ(P->GetViewPortRect(), C.Port);
    EXPECT_EQ(P->OnGetSize(), TSize(C.Port.Right - C.Port.Left, C.Port.Bottom - C.Port.Top));
    TFloatSize Load;
    EXPECT_TRUE(P->GetLoadSlideSize(Load));
    EXPECT_EQ(Load.cx, C.Slide.cx);
    EXPECT_EQ(Load.cy, C.Slide.cy);
  }
}

TEST(SlideProducer, ScaledViewsAndOtherViewSizes) {
  auto S = ShowSource("[Main]\n" + Screen(1440, 1080));
  auto P = Producer(S.Get());
  // At 200 % a 1920 x 1080 view is a 960 x 540 view of doubled pixels.
  P->SetSize({1920, 1080}, 200, 200, false);
  EXPECT_EQ(TSize(P->SlideWidth, P->SlideHeight), TSize(1440, 1080));
  TFloatSize Load;
  EXPECT_TRUE(P->GetLoadSlideSize(Load));
  EXPECT_EQ(Load.cx, 720);
  EXPECT_EQ(Load.cy, 540);
  // Another view: fitted and clipped, or in overdrive unclipped.
  P->SetSize({1920, 1080}, 100, 100, false);
  EXPECT_EQ(P->GetViewPortEx({960, 540}), TRect(120, 0, 840, 540));
  P->SetSize({1920, 1080}, 100, 100, true);
  EXPECT_EQ(P->GetViewPortEx({960, 540}), TRect(0, -90, 960, 630));
  EXPECT_EQ(P->GetViewPortEx({0, 0}), NullRect);
  // The view size alone changes the view port; the virtual size is kept
  // until the next SetSize.
  P->SetVirtSize({1920, 1080});
  EXPECT_EQ(P->GetViewPortRect(), TRect(0, 0, 1920, 1080));
  P->SetViewSize({100, 100});
  EXPECT_EQ(P->GetViewPortRect(), TRect(0, 0, 100, 100));
  EXPECT_EQ(TSize(P->SlideWidth, P->SlideHeight), TSize(133, 100));  // wider than the view: stays odd
}

TEST(SlideProducer, OldProjectsTakeTheStoredRatio) {
  auto S = ShowSource("[Main]\n" + Screen(1920, 1080, 12) + "opt_scr_ratio=1.25\n");
  auto P = Producer(S.Get());
  P->SetSize({1000, 400}, 100, 100, false);
  EXPECT_EQ(P->Ratio, 1.25);
  EXPECT_EQ(TSize(P->SlideWidth, P->SlideHeight), TSize(500, 400));
  // Without the key the view's own ratio.
  auto S2 = ShowSource("[Main]\n" + Screen(1920, 1080, 12));
  auto P2 = Producer(S2.Get());
  P2->SetSize({1000, 400}, 100, 100, false);
  EXPECT_EQ(P2->Ratio, 2.5);
}

TEST(SlideProducer, NarrowSlidesLoadAtThirtyTwoPixels) {
  auto S = ShowSource("[Main]\n" + Screen(1000, 1500));
  auto P = Producer(S.Get());
  P->SetSize({20, 30}, 100, 100, false);
  ASSERT_EQ(TSize(P->SlideWidth, P->SlideHeight), TSize(20, 30));
  TFloatSize Load;
  EXPECT_FALSE(P->GetLoadSlideSize(Load));
  EXPECT_EQ(Load.cx, 32);
  EXPECT_EQ(Load.cy, 48);
  P->SetSize({0, 0}, 100, 100, false);
  EXPECT_FALSE(P->GetLoadSlideSize(Load));
  EXPECT_EQ(Load.cx, 32);
  EXPECT_EQ(Load.cy, 18);
  EXPECT_EQ(P->GetViewPortRect(), NullRect);
}

// Containers carry the times of the repeated time line, the pass offset, the
// clock, the slide of the first pass and its transition.
TEST(SlideProducer, DrawContainersOnTheRepeatedTimeLine) {
  auto S = ShowSource(TwoSlideShow());
  auto P = Producer(S.Get());
  auto Clock = MakeRef<TTiming>();
  P->SetTiming(Clock.Get());
  P->SetSize({64, 36}, 100, 100, false);
  struct TCase {
    int32_t Index;
    TSlideTimes Times;
    double Offset;
    int32_t SlideIndex;
  };
  const TCase Cases[] = {
      {0, {0, 5000, 1000, 1000}, 0, 0},
      {1, {5000, 10000, 1000, 1000}, 0, 1},
      {3, {15000, 20000, 1000, 1000}, 10000, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Index);
    auto D = TRef<TDrawContainer>::Adopt(P->GetDrawContainer(C.Index));
    EXPECT_EQ(D->Index, C.Index);
    EXPECT_EQ(D->Times.StartTime, C.Times.StartTime);
    EXPECT_EQ(D->Times.EndTime, C.Times.EndTime);
    EXPECT_EQ(D->Times.NextEffectTime, C.Times.NextEffectTime);
    EXPECT_EQ(D->ItemTimeOffset, C.Offset);
    EXPECT_EQ(D->Timing, Clock.Get());
    ASSERT_NE(D->Item, nullptr);
    EXPECT_EQ(D->Item->SlideIndex, C.SlideIndex);
    EXPECT_EQ(D->Item->OwnerIndex, C.Index / 2);
    EXPECT_EQ(D->SlideSize.cx, 64);
    EXPECT_EQ(D->SlideSize.cy, 36);
    ASSERT_EQ(D->Filter, D->Item->Filter);
    ASSERT_NE(D->Filter, nullptr);
    ASSERT_NE(GetKivEffect(D->Filter), nullptr);
    EXPECT_EQ(GetKivEffect(D->Filter)->Kind, 1);
    EXPECT_EQ(D->Filter->Time, 1000);
    // The slide runs on the first pass's time line; the phase counts from
    // the container's start.
    Clock->Time = C.Times.StartTime + 250;
    D->SetItemTime(Clock->Time, false);
    EXPECT_EQ(D->Item->LocalTime, 250);
    EXPECT_EQ(D->Filter->Phase, 250);
  }
  // The clock goes with the last holder.
  P->SetTiming(nullptr);
  EXPECT_EQ(Clock->RefCount(), 1);
}

TEST(SlideProducer, LeadInAndMissingSlides) {
  std::string Text = TwoSlideShow();
  Text.replace(Text.find("opt_slidescount=2"), 17, "opt_slidescount=3\nopt_synchpos3=12000");
  auto S = ShowSource(Text);
  ASSERT_EQ(S->SlidesCount, 3);
  auto P = Producer(S.Get());
  P->SetSize({64, 36}, 100, 100, false);
  // The lead-in has slide 0's background and no transition.
  auto Lead = TRef<TDrawContainer>::Adopt(P->GetDrawContainer(-1));
  ASSERT_NE(Lead->Item, nullptr);
  EXPECT_EQ(Lead->Filter, nullptr);
  EXPECT_EQ(Lead->Item->BeginTime, LeadInStartTime);
  EXPECT_EQ(Lead->Item->NextEffectBegin, 0);
  EXPECT_EQ(Lead->Item->NextEffectDuration, 1000);
  EXPECT_EQ(Lead->Item->Background1.FillMode, fm_Solid);
  EXPECT_TRUE(Lead->Item->Background1.Color1.IsEqual({0, 0, 255}));
  // Slide 2 has no section: a container without slide or transition.
  auto Missing = TRef<TDrawContainer>::Adopt(P->GetDrawContainer(2));
  EXPECT_EQ(Missing->Item, nullptr);
  EXPECT_EQ(Missing->Filter, nullptr);
  EXPECT_EQ(Missing->Times.StartTime, 10000);
  Missing->SetItemTime(11000, false);  // nothing to set
  EXPECT_EQ(P->GetKivSlide(5, 1), nullptr);
}

TEST(SlideProducer, SlidesOfCustomTransitions) {
  auto S = ShowSource(TwoSlideShow() + "[Custom]\nCustomEffTime=1500\nbstyle=1\nbcolor=65280\n[Plain]\n");
  auto P = Producer(S.Get());
  P->SetSize({64, 36}, 100, 100, false);
  auto A = TRef<TKivSlide>::Adopt(P->GetEffectSlide(S->Ini->FindSection(u"Custom")));
  auto B = TRef<TKivSlide>::Adopt(P->GetEffectSlide(S->Ini->FindSection(u"Plain")));
  ASSERT_TRUE(A && B);
  EXPECT_EQ(A->BeginTime, 0);
  EXPECT_EQ(A->NextEffectBegin, 1500);
  EXPECT_EQ(B->NextEffectBegin, 2000);
  EXPECT_EQ(B->OwnerIndex, A->OwnerIndex + 1);
  EXPECT_EQ(A->Size.cx, 64);
  EXPECT_TRUE(A->Background1.Color1.IsEqual({0, 255, 0}));
}

TEST(SlideProducer, QuickCutsHaveNoEffect) {
  auto S = ShowSource(TwoSlideShow("", "quick"));
  auto P = Producer(S.Get());
  P->SetSize({64, 36}, 100, 100, false);
  auto D = TRef<TDrawContainer>::Adopt(P->GetDrawContainer(1));
  ASSERT_NE(D->Filter, nullptr);
  EXPECT_EQ(D->Filter->Effect, nullptr);
  EXPECT_EQ(D->Filter->Time, 0);
}

// The visible interval follows the time forwards and backwards; at the very
// start of a slide its predecessor is still seen through the transition.
TEST(SlideProducer, VisibleIntervalFollowsTheClock) {
  auto S = ShowSource(TwoSlideShow());
  auto P = Producer(S.Get());
  const struct {
    double T;
    int32_t First, Last;
  } Cases[] = {{0, -1, 0}, {5000, 0, 1}, {5999, 0, 1}, {6001, 1, 1}, {10000, 1, 2}, {26000, 4, 5}, {500, -1, 0}};
  for (const auto& C : Cases) {
    int32_t First = 0, Last = 0;
    P->GetVisibleInterval(C.T, First, Last);
    EXPECT_EQ(First, C.First) << C.T;
    EXPECT_EQ(Last, C.Last) << C.T;
    EXPECT_EQ(P->Cursor, C.First) << C.T;
  }
}

// Without a host the producer makes one for the show and gives it the
// show's values and its own callbacks; a given host is only shared.
TEST(SlideProducer, HostOfItsOwnOrShared) {
  auto S = ShowSource(TwoSlideShow("opt_scr_width=1440\nopt_scr_height=1080\n"));
  auto P = Producer(S.Get());
  ASSERT_NE(P->Host, nullptr);
  EXPECT_TRUE(P->OwnsHost);
  EXPECT_EQ(P->Host->SlidesCount, 2);
  EXPECT_EQ(P->Host->ProjectScreenSize, TSize(1440, 1080));
  EXPECT_TRUE(P->Host->ForEncoding);
  EXPECT_TRUE(P->Host->OwnerSwitch1 && P->Host->OwnerSwitch2);
  P->SetSize({64, 36}, 100, 100, false);
  EXPECT_EQ(P->Host->GetSlideVisibleSize(), TSize(48, 36));
  EXPECT_EQ(P->Host->GetProjectSection(u"Times"), S->TimesSection);
  auto D = TRef<TDrawContainer>::Adopt(P->GetDrawContainer(0));
  ASSERT_NE(D->Item, nullptr);
  EXPECT_EQ(D->Item->Host, P->Host);
  P->SetVirtSize({800, 600});
  EXPECT_EQ(P->Host->ProjectScreenSize, TSize(800, 600));

  auto Shared = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(nullptr, false, u"", nullptr, nullptr, nullptr, nullptr));
  auto Q = TRef<TSlideProducer>::Adopt(new TSlideProducer(S.Get(), false, false, Shared.Get(), nullptr, nullptr));
  EXPECT_EQ(Q->Host, Shared.Get());
  EXPECT_FALSE(Q->OwnsHost);
  EXPECT_FALSE(Shared->ForEncoding);
  Q.Reset();
  EXPECT_EQ(Shared->RefCount(), 1);
}

TEST(SlideProducer, ProjectSectionsByName) {
  auto S = ShowSource(TwoSlideShow("PathToButtons=/buttons/\n"));
  auto P = Producer(S.Get());
  EXPECT_EQ(P->ButtonsPath, u"/buttons/");
  EXPECT_EQ(P->OnGetProjSect(u"Times"), S->TimesSection);
  EXPECT_EQ(P->OnGetProjSect(u"Nope"), nullptr);
  EXPECT_EQ(P->VirtSize, TSize(1920, 1080));
}

}  // namespace
