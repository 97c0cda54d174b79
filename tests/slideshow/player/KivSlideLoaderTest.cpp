#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../base/FakeApplication.h"
#include "../SlideIniUtil.h"
#include "base/Threads.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/SlideCache.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/KivSlideLoader.h"

namespace {

TDrawContainer* LoaderTestContainer(int32_t Index, double Start, double Effect, double End, double NextEffect) {
  auto* C = new TDrawContainer();
  C->Index = Index;
  C->Times = {Start, End, Effect, NextEffect};
  return C;
}

// Two slides of 5000 ms joined by 1000 ms transitions; solid backgrounds.
std::string LoaderTestShow() {
  // Every transition is the show's default of 1000 ms over one dissolve.
  return "[Main]\nopt_scr_width=64\nopt_scr_height=36\n"
         "object TheEffect:AnEffect\n  time=1000\n  object f:dissolve\n    stdidx=2\n    checked=1\n  end\nend\n"
         "[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=10000\n"
         "[Slide1]\nbstyle=1\nbcolor=255\n"
         "[Slide2]\nbstyle=1\nbcolor=65280\n";
}

// Stops and frees the loader when the test leaves.
struct TLoaderTestStopper {
  TKivSlideLoader* L;
  ~TLoaderTestStopper() { L->StopAndFree(); }
  TKivSlideLoader* operator->() const { return L; }
};

template <class F>
bool LoaderWaitFor(F Cond) {
  for (int I = 0; I < 2000 && !Cond(); ++I) Sleep(5);
  return Cond();
}

}  // namespace

TEST(SlidesCache, ReadinessForDrawing) {
  // Slide 0: 0..5000, the transition into slide 1 over 5000..6000.
  auto A = TRef<TDrawContainer>::Adopt(LoaderTestContainer(0, 0, 1000, 5000, 1000));
  auto B = TRef<TDrawContainer>::Adopt(LoaderTestContainer(1, 5000, 1000, 10000, 1000));
  TDrawContainer* Both[] = {A.Get(), B.Get()};
  TDrawContainer* OnlyB[] = {B.Get()};
  auto S = MakeRef<TSlidesCache>(nullptr);
  S->Append(OnlyB, 1, false);
  EXPECT_TRUE(S->IsReadyForDraw(7000));   // B's hold phase
  EXPECT_FALSE(S->IsReadyForDraw(5500));  // B in its transition, A missing
  S->Append(Both, 2, false);
  EXPECT_TRUE(S->IsReadyForDraw(5500));  // both slides of the transition
  EXPECT_TRUE(S->IsReadyForDraw(2000));
  S->Clear();
  EXPECT_FALSE(S->IsReadyForDraw(2000));  // empty
  EXPECT_EQ(TSlidesCache::GetCount(nullptr), 0);
  EXPECT_EQ(TSlidesCache::GetItem(nullptr, 0), nullptr);
  EXPECT_EQ(S->GetItem(-1), nullptr);
}

TEST(SlidesCache, AppendSkipsNilEntriesAndKeepsThree) {
  auto A = TRef<TDrawContainer>::Adopt(LoaderTestContainer(0, 0, 0, 10, 0));
  TDrawContainer* Items[] = {nullptr, A.Get(), A.Get(), nullptr, A.Get(), A.Get()};
  {
    auto S = MakeRef<TSlidesCache>(nullptr);
    S->Append(Items, 6, true);
    EXPECT_EQ(S->GetCount(), 3);
    EXPECT_EQ(A->RefCount(), 4);
  }  // the snapshot releases its three references
  EXPECT_EQ(A->RefCount(), 1);
}

TEST(KivSlideLoader, SnapshotsArePostedOnceAndDeliveredOldestFirst) {
  TFakeApp* FakeApp = new TFakeApp;
  {
    TRef<TIniFile> Ini = IniFromText(LoaderTestShow());
    TRefObject::AddRef(Ini.Get());
    auto Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    auto* Source = new TKivSource(Accessor.Get(), Ini.Get(), true);
    std::vector<std::vector<int32_t>> Delivered;
    std::vector<int32_t> KeptIndexes;
    TLoaderTestStopper Loader{new TKivSlideLoader(
        Source, true, nullptr, 3, 5500, {}, {}, {}, [&](TSlidesCache* S) {
          std::vector<int32_t> L;
          for (int32_t I = 0; I < S->GetCount(); ++I) L.push_back(S->GetItem(I)->Index);
          Delivered.push_back(L);
        })};
    EXPECT_EQ(Loader->GetLookAhead(), 3);
    // At 5500 the transition into slide 1 runs: slides 0 and 1, one change
    // each, before the user-interface thread runs.
    ASSERT_TRUE(LoaderWaitFor([&] { return Loader->GetCache()->Count == 2; }));
    Sleep(50);
    EXPECT_EQ(FakeApp->ScheduledCount(), 1u);  // one post box message
    EXPECT_TRUE(Delivered.empty());
    FakeApp->Deliver();
    EXPECT_EQ(Delivered, (std::vector<std::vector<int32_t>>{{0}, {0, 1}}));
    // A later move brings another snapshot with the next message.
    Loader->SetShowTime(6500);
    ASSERT_TRUE(LoaderWaitFor([&] { return FakeApp->ScheduledCount() == 1; }));
    ASSERT_TRUE(LoaderWaitFor([&] { return Loader->GetCache()->Count == 1; }));
    Sleep(50);
    FakeApp->Deliver();
    ASSERT_GE(Delivered.size(), 3u);
    EXPECT_EQ(Delivered.back(), std::vector<int32_t>{1});
    // The producer never goes below 10 x 10 without a draw rectangle.
    EXPECT_EQ(Loader->GetProducer()->ViewSize, (TSize{10, 10}));
  }
  FakeApp->Free();
}
