#include "slideshow/engine/SlideCache.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/Threads.h"

#include "ShowTestUtil.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/SlideProducer.h"
#include "slideshow/scene/KivSlide.h"

namespace {

std::vector<int32_t> Indexes(TDrawContainer* const* List, int32_t Count) {
  std::vector<int32_t> R;
  for (int32_t I = 0; I < Count; ++I) R.push_back(List[I]->Index);
  return R;
}

// A cache over the two-slide show that records what its listeners hear.
class SlideCacheFixture : public testing::Test {
protected:
  TRef<TKivSource> Source = ShowSource(TwoSlideShow());
  TRef<TSlideCache> Cache;
  std::vector<std::vector<int32_t>> Synchs;
  std::vector<int32_t> Preloaded;

  void Make(int32_t MaxCount) {
    auto* P = new TSlideProducer(Source.Get(), false, true, nullptr, nullptr, nullptr);
    P->SetSize({64, 36}, 100, 100, false);
    Cache = TRef<TSlideCache>::Adopt(new TSlideCache(P, true, MaxCount));
    Cache->OnSlideSynch = [this](TSlideCache* Sender, TDrawContainer* const* List, int32_t Count) {
      EXPECT_EQ(Sender, Cache.Get());
      Synchs.push_back(Indexes(List, Count));
    };
    Cache->OnPreload = [this](TSlideCache*, TDrawContainer* C) { Preloaded.push_back(C->Index); };
    Cache->RefreshPause = 0;
  }
  std::vector<int32_t> Held() const { return Indexes(Cache->Items, Cache->Count); }
};

// The windows of the encoder's cache of two.
TEST_F(SlideCacheFixture, WindowsAtShowTimes) {
  Make(2);
  const struct {
    double T;
    std::vector<int32_t> Held;
  } Cases[] = {{0, {-1, 0}}, {2000, {0, 1}}, {5500, {0, 1}}, {6100, {1, 2}}, {10500, {1, 2}}, {11500, {2, 3}}};
  for (const auto& C : Cases) {
    Cache->Update(C.T);
    EXPECT_EQ(Held(), C.Held) << C.T;
    EXPECT_EQ(Cache->First, C.Held[0]) << C.T;
  }
  // Slide 2 is slide 0 of the second pass.
  EXPECT_EQ(Cache->Items[0]->ItemTimeOffset, 10000);
  EXPECT_EQ(Cache->Items[0]->Item->SlideIndex, 0);
}

TEST_F(SlideCacheFixture, SecondUpdateAtTheSameTimeChangesNothing) {
  Make(2);
  EXPECT_TRUE(Cache->Update(2000));
  EXPECT_EQ(Preloaded, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Synchs, (std::vector<std::vector<int32_t>>{{0, 1}}));
  EXPECT_FALSE(Cache->Update(2000));
  EXPECT_FALSE(Cache->Update(5900));
  EXPECT_EQ(Synchs.size(), 1u);
}

// Forwards one slide is made per step; a jump back frees the held slides
// after the listeners heard the set without them, then makes the new ones
// in index order.
TEST_F(SlideCacheFixture, MovingForwardAndJumpingBack) {
  Make(2);
  Cache->Update(2000);
  TDrawContainer* Kept = Cache->Items[1];
  Synchs.clear();
  Preloaded.clear();
  Cache->Update(6100);
  EXPECT_EQ(Cache->Items[0], Kept);
  EXPECT_EQ(Preloaded, (std::vector<int32_t>{2}));
  EXPECT_EQ(Synchs, (std::vector<std::vector<int32_t>>{{1}, {1, 2}}));

  Cache->Update(21000);  // slides 3 and 4
  Synchs.clear();
  Preloaded.clear();
  Cache->Update(0);
  EXPECT_EQ(Held(), (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(Preloaded, (std::vector<int32_t>{-1, 0}));
  EXPECT_EQ(Synchs, (std::vector<std::vector<int32_t>>{{}, {-1, 0}}));
  // One step back keeps the overlapping slide.
  Cache->Update(6100);
  Synchs.clear();
  Cache->Update(2000);
  EXPECT_EQ(Held(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Synchs, (std::vector<std::vector<int32_t>>{{1}, {0, 1}}));
}

TEST_F(SlideCacheFixture, MaxCountIsClampedAndReachesAhead) {
  for (auto [Asked, Got] : {std::pair{0, 1}, {5, 3}, {2, 2}}) {
    Make(Asked);
    EXPECT_EQ(Cache->MaxCount, Got);
  }
  Make(3);
  Cache->Update(2000);
  EXPECT_EQ(Held(), (std::vector<int32_t>{0, 1, 2}));
  Make(1);
  Cache->Update(2000);
  EXPECT_EQ(Held(), (std::vector<int32_t>{0}));
  // During a transition both slides are held even with a count of one.
  Cache->Update(5500);
  EXPECT_EQ(Held(), (std::vector<int32_t>{0, 1}));
  Cache->Clear();
  EXPECT_EQ(Cache->Count, 0);
  EXPECT_EQ(Cache->First, TSlideCache::NoFirst);
}

// A show that plays once ends with its last slide: nothing after it is held
// or preloaded, neither by the encoder's window nor by the loader's steps,
// also at the very end where the next pass would begin.
TEST_F(SlideCacheFixture, NothingAfterTheLastSlideOfAShowPlayedOnce) {
  Make(2);
  Cache->LastIndex = 1;
  const struct {
    double T;
    std::vector<int32_t> Held;
  } Cases[] = {{0, {-1, 0}}, {2000, {0, 1}}, {5500, {0, 1}}, {6100, {1}}, {9999, {1}}, {10000, {1}}};
  for (const auto& C : Cases) {
    Cache->Update(C.T);
    EXPECT_EQ(Held(), C.Held) << C.T;
  }
  EXPECT_FALSE(Cache->Update(10000));
  EXPECT_EQ(Preloaded, (std::vector<int32_t>{-1, 0, 1}));
  Make(2);
  Cache->LastIndex = 1;
  Preloaded.clear();
  EXPECT_TRUE(Cache->UpdateOne(6100));
  EXPECT_EQ(Held(), (std::vector<int32_t>{1}));
  Cache->LastRefresh = TimeGetTime();
  EXPECT_FALSE(Cache->UpdateOne(10000));
  EXPECT_EQ(Preloaded, (std::vector<int32_t>{1}));
}

// The loader's steps: one slide per call, old ones dropped one by one while
// one always stays, then reloads of slides made for another output size.
TEST_F(SlideCacheFixture, UpdateOneDoesOneStepPerCall) {
  Make(2);
  EXPECT_TRUE(Cache->UpdateOne(2000));
  EXPECT_EQ(Held(), (std::vector<int32_t>{0}));
  EXPECT_TRUE(Cache->UpdateOne(5500));
  EXPECT_EQ(Held(), (std::vector<int32_t>{0, 1}));
  Cache->LastRefresh = TimeGetTime();
  EXPECT_FALSE(Cache->UpdateOne(5500));
  // Far ahead: the old slides go but one stays until the new one is there.
  EXPECT_TRUE(Cache->UpdateOne(16500));
  EXPECT_EQ(Held(), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(Cache->First, 1);
  // The last old slide goes once nothing else is left to drop; only visible
  // slides are loaded.
  EXPECT_FALSE(Cache->UpdateOne(16500));
  EXPECT_EQ(Held(), (std::vector<int32_t>{3}));
  // A new output size reloads every held slide once the pause has passed.
  Cache->Producer->SetSize({128, 72}, 100, 100, false);
  Cache->LastRefresh = TimeGetTime() - 200;
  Synchs.clear();
  EXPECT_TRUE(Cache->UpdateOne(16500));
  EXPECT_EQ(Held(), (std::vector<int32_t>{3}));
  EXPECT_EQ(Synchs.size(), 1u);
  EXPECT_EQ(Cache->Items[0]->SlideSize.cx, 128);
  EXPECT_EQ(Cache->Items[0]->SlideSize.cy, 72);
  Cache->LastRefresh = TimeGetTime() - 200;
  EXPECT_FALSE(Cache->UpdateOne(16500));
}

}  // namespace
