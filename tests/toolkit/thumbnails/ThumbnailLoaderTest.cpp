// The thumbnail task pool and its loader: queue order, hand-over, the icon
// cache, pacing on a fake clock and the end of a pool with results on their
// way.
#include "toolkit/thumbnails/ImageTaskPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StateWait.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "app/core/FileTypes.h"
#include "base/Application.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "files/Stream.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/thumbnails/ThumbnailImages.h"

namespace {

// The fake clock of the pacing: sleeping moves it on, and each picture of
// the ".slowthumb" loader takes 10 ms of it.
std::atomic<uint32_t> FakeThumbNow{1000};
std::mutex SlowLoadLock;
std::vector<uint32_t> SlowLoadStarts;
// The loader reads the clock once per result and posts after the pause:
// each read, moved on by the pause that follows it, is a post's time.
std::vector<uint32_t> ThumbPostTimes;

TBitmapStore* LoadSlowThumbStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter&) {
  if (TakeOwnership) TRefObject::Free(Src);  // nothing of it is read
  {
    std::lock_guard G(SlowLoadLock);
    SlowLoadStarts.push_back(FakeThumbNow.load());
  }
  FakeThumbNow += 10;
  auto* B = new TDirectBitmap(40, 30, PF_BGR8);
  B->FillRect(Rect(0, 0, 40, 30), TFColorA{200, 100, 50, 255});
  return new TWrapperBitmapStore(FN, B, true, nullptr);
}

class TThumbnailEnvironment : public testing::Environment {
  void SetUp() override {
    InstallImageUnits();
    InstallThumbnailPictures();
    RegisterImageLoader(&LoadSlowThumbStore, {u".slowthumb"});
  }
};
testing::Environment* const ThumbnailEnvironment = testing::AddGlobalTestEnvironment(new TThumbnailEnvironment);

// What a receiver got, in order.
struct TThumbDelivery {
  int32_t MessageID;
  String Key;
  TSize ImageSize;
  TSize SourceSize;
  bool Grey;
};

class ThumbnailPool : public testing::Test {
protected:
  void SetUp() override {
    // Results come through the application's queue: each test gets a fresh one.
    TRefObject::Free(App);
    CreateQzApplication();
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    SetIconUtils(new TDefIconUtils());
    SavedImageExts = ImageExtList;
    ImageExtList += u" slowthumb";
    THUMBNAILCLOCK.Now = [] {
      std::lock_guard G(SlowLoadLock);
      ThumbPostTimes.push_back(FakeThumbNow.load());
      return ThumbPostTimes.back();
    };
    THUMBNAILCLOCK.Sleep = [](uint32_t Ms) {
      std::lock_guard G(SlowLoadLock);
      FakeThumbNow += Ms;
      ThumbPostTimes.back() += Ms;
    };
    {
      std::lock_guard G(SlowLoadLock);
      SlowLoadStarts.clear();
      ThumbPostTimes.clear();
    }
  }
  void TearDown() override {
    Pool = nullptr;
    THUMBNAILCLOCK = {};
    ImageExtList = SavedImageExts;
    SetIconUtils(nullptr);
    SetDefIconsPath(String());
    TRefObject::Free(App);
  }

  void Receive(int32_t MessageID, TRefObject*& Data) {
    auto* Task = static_cast<TThreadImageData*>(Data);
    TThumbDelivery D{MessageID, Task->Key, {}, Task->SourceSize, false};
    if (Task->Image) {
      D.ImageSize = {Task->Image->Width(), Task->Image->Height()};
      TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(Task->Image->GetOriginalBitmap(), PF_BGRA8, nullptr));
      TFColorA C[1];
      B->GetPixels32(C, 0, 0, 0, 1);
      D.Grey = C[0].R == 128 && C[0].G == 128 && C[0].B == 128 && C[0].A == 255;
    }
    Delivered.push_back(D);
  }

  void MakePool() {
    Pool = TRef<TImageTaskPool>::Adopt(AllocImagePool(MakeMethod<&ThumbnailPool::Receive>(this)));
  }
  // Runs main-loop passes until Count deliveries arrived.
  testing::AssertionResult WaitForDeliveries(size_t Count) {
    return testwait::WaitFor(std::to_string(Count) + " deliveries", [&] { return Delivered.size() >= Count; }, [] {
      App->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }

  // A file for the ".slowthumb" loader (which reads nothing of it).
  String SlowFile(const std::string& Name) {
    std::ofstream(Scratch.SysPath() + "/" + Name) << "slow";
    return Scratch.Path() + u"/" + UTF8ToWideString(Name);
  }

  TTempFolder Scratch;
  TRef<TImageTaskPool> Pool;
  std::vector<TThumbDelivery> Delivered;
  String SavedImageExts;
};

TEST_F(ThumbnailPool, QueueOrderUpdatesAndRemovalsBeforeTheWorker) {
  MakePool();
  Pool->SetPaused(true);
  const TSize Box{32, 32};
  Pool->AddTask(u"a", SlowFile("a.slowthumb"), Box, true, false);
  Pool->AddTask(u"b", SlowFile("b.slowthumb"), Box, true, false);
  Pool->AddTask(u"c", SlowFile("c.slowthumb"), Box, true, true);  // first
  Pool->AddTask(u"a", SlowFile("a.slowthumb"), {20, 20}, true, false);  // updated in place, loaded once
  EXPECT_EQ(Pool->GetCount(), 3);
  EXPECT_TRUE(Pool->UpTask(u"b"));
  EXPECT_FALSE(Pool->UpTask(u"zz"));
  EXPECT_FALSE(Pool->DelTask(u"zz"));
  EXPECT_TRUE(Pool->DelTask(u"c"));
  EXPECT_FALSE(Pool->DelTask(u"c"));
  EXPECT_EQ(Pool->GetCount(), 2);
  Pool->SetPaused(false);
  ASSERT_TRUE(WaitForDeliveries(2));
  ASSERT_EQ(Delivered.size(), 2u);
  EXPECT_EQ(Delivered[0].Key, u"b");
  EXPECT_EQ(Delivered[1].Key, u"a");
  EXPECT_EQ(Delivered[1].ImageSize, (TSize{20, 15})) << "the last size given counts";
  EXPECT_EQ(Delivered[1].SourceSize, (TSize{40, 30}));
  EXPECT_EQ(Delivered[0].MessageID, 0);
  EXPECT_EQ(Pool->GetCount(), 0);
}

TEST_F(ThumbnailPool, PostsOfOneLoaderLieAtLeast100MsApart) {
  MakePool();
  for (int I = 0; I < 5; ++I)
    Pool->AddTask(u"k" + IntToStr(I), SlowFile("p" + std::to_string(I) + ".slowthumb"), {16, 16}, true, false);
  ASSERT_TRUE(WaitForDeliveries(5));
  std::lock_guard G(SlowLoadLock);
  ASSERT_EQ(SlowLoadStarts.size(), 5u);
  ASSERT_EQ(ThumbPostTimes.size(), 5u);
  for (size_t I = 1; I < ThumbPostTimes.size(); ++I) {
    EXPECT_GE(ThumbPostTimes[I] - ThumbPostTimes[I - 1], 100u) << I;
    // Loading the next picture overlaps the pause: no more than the interval.
    EXPECT_LE(ThumbPostTimes[I] - ThumbPostTimes[I - 1], 100u) << I;
  }
  for (const TThumbDelivery& D : Delivered) EXPECT_FALSE(D.Grey);
}

TEST_F(ThumbnailPool, FilesNoLoaderReadsGetIconsOrTheGreyPlaceholder) {
  TTempFolder Folder;
  std::ofstream(Folder.SysPath() + "/song.mp3") << "no sound in here";
  std::ofstream(Folder.SysPath() + "/broken.png") << "no picture in here";
  MakePool();
  const String Base = Folder.Path() + u"/";
  Pool->AddTask(u"song", Base + u"song.mp3", {48, 32}, true, false);
  Pool->AddTask(u"broken", Base + u"broken.png", {48, 32}, true, false);
  Pool->AddTask(u"text", Base + u"readme.txt", {48, 32}, true, false);
  Pool->AddTask(u"missing", Base + u"missing.slowthumbx", {48, 32}, true, false);
  Pool->AddTask(u"folder", Folder.Path(), {48, 32}, true, false);
  ASSERT_TRUE(WaitForDeliveries(5));
  for (const TThumbDelivery& D : Delivered) {
    SCOPED_TRACE(WideStringToUTF8(D.Key));
    EXPECT_FALSE(D.Grey);
    EXPECT_EQ(D.SourceSize, (TSize{0, 0}));
    // Icons are square at the box's smaller side; the folder picture is
    // square as well.
    EXPECT_EQ(D.ImageSize, (TSize{32, 32}));
  }
}

TEST_F(ThumbnailPool, IconTasksAnsweredFromTheCacheWithMessageZero) {
  MakePool();
  Pool->AddTask(u"first", u"dlg_error", {24, 24}, false, false);
  ASSERT_TRUE(WaitForDeliveries(1));
  auto* Ex = static_cast<TImageTaskPoolEx*>(Pool.Get());
  ASSERT_NE(Pool->FindIcon(u"dlg_error", {24, 24}), nullptr);
  EXPECT_EQ(Pool->FindIcon(u"dlg_error", {16, 16}), nullptr);
  // The cached icon is delivered inside AddTask, without the worker.
  Pool->AddTask(u"second", u"dlg_error", {24, 40}, false, false);
  ASSERT_EQ(Delivered.size(), 2u);
  EXPECT_EQ(Delivered[1].Key, u"second");
  EXPECT_EQ(Delivered[1].MessageID, 0);
  EXPECT_EQ(Delivered[1].ImageSize, (TSize{24, 24}));
  EXPECT_TRUE(Ex->Loader->GetIsEmpty());
}

TEST_F(ThumbnailPool, FreeingThePoolDropsResultsOnTheirWay) {
  MakePool();
  for (int I = 0; I < 3; ++I)
    Pool->AddTask(u"k" + IntToStr(I), SlowFile("p" + std::to_string(I) + ".slowthumb"), {16, 16}, true, false);
  // Let the worker post without the main loop delivering anything.
  ASSERT_TRUE(testwait::WaitFor(
      "the worker's first load",
      [] {
        std::lock_guard G(SlowLoadLock);
        return !SlowLoadStarts.empty();
      },
      testwait::Nap(1)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Pool = nullptr;
  for (int I = 0; I < 20; ++I) App->ProcessMessages();
  EXPECT_TRUE(Delivered.empty());
  // The test main's object count catches anything not freed.
}

TEST(ThumbnailPictures, DefaultFolderIconIsSharedAndFolderPicturesAre200) {
  TImage* Icon = GetDefIcon();
  ASSERT_NE(Icon, nullptr);
  EXPECT_EQ(Icon, GetDefIcon());
  EXPECT_EQ(Icon->Width(), 200);
  EXPECT_EQ(Icon->Height(), 200);
  EXPECT_EQ(Space, 5);
  EXPECT_TRUE(TImageTaskPool::CanLoadPreview(u"x.webm"));
  EXPECT_FALSE(TImageTaskPool::CanLoadPreview(u"x.wav"));
  EXPECT_TRUE(TThreadImageLoader::CheckPreview(u"x.wav"));
}

}  // namespace
