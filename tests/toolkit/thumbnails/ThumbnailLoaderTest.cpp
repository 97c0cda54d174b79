// The thumbnail task pool and its loader: queue order, hand-over, the icon
// cache, pacing on a fake clock and the end of a pool with results on their
// way.
#include "toolkit/thumbnails/ImageTaskPool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegStartup.h"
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
  TFColorA Corner{};  // the thumbnail's top-left pixel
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
      D.Corner = C[0];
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

namespace {

// A grey PNG of W x H, its rows deflated as they are made (the file stays
// small whatever its size).
bool WriteLargeGreyPng(const std::string& Path, uint32_t W, uint32_t H) {
  std::string Idat;
  z_stream Z{};
  if (deflateInit(&Z, 9) != Z_OK) return false;
  std::vector<uint8_t> Row(size_t(W) + 1, 0);
  Row[0] = 0;  // no filter
  std::fill(Row.begin() + 1, Row.end(), uint8_t(90));
  std::vector<uint8_t> Out(1 << 16);
  for (uint32_t Y = 0; Y < H; ++Y) {
    Z.next_in = Row.data();
    Z.avail_in = uInt(Row.size());
    const int Flush = Y + 1 == H ? Z_FINISH : Z_NO_FLUSH;
    do {
      Z.next_out = Out.data();
      Z.avail_out = uInt(Out.size());
      deflate(&Z, Flush);
      Idat.append(reinterpret_cast<char*>(Out.data()), Out.size() - Z.avail_out);
    } while (Z.avail_out == 0 || (Flush == Z_FINISH && Z.avail_in > 0));
  }
  deflateEnd(&Z);
  auto Be32 = [](uint32_t V) {
    return std::string{char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
  };
  auto Chunk = [&](const std::string& Type, const std::string& Data) {
    const std::string Body = Type + Data;
    return Be32(uint32_t(Data.size())) + Body +
           Be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Body.data()), uInt(Body.size()))));
  };
  const std::string Ihdr = Be32(W) + Be32(H) + std::string{8, 0, 0, 0, 0};  // 8-bit grey
  std::ofstream F(Path, std::ios::binary);
  F << std::string("\x89PNG\r\n\x1a\n", 8) << Chunk("IHDR", Ihdr) << Chunk("IDAT", Idat) << Chunk("IEND", "");
  return bool(F);
}

// The peak resident memory since the last reset, or the resident memory
// now, in bytes (0 when unknown).
int64_t ThumbMemoryField(const char* Field) {
  std::ifstream F("/proc/self/status");
  for (std::string Line; std::getline(F, Line);)
    if (Line.rfind(Field, 0) == 0) return std::atoll(Line.c_str() + std::strlen(Field)) * 1024;
  return 0;
}

}  // namespace

// A 16384 x 16384 PNG (a small file) is past the thumbnail budget: it gets
// its file icon and is left out of its folder's picture, without being
// decoded. An 8192 x 8192 JPEG is decoded at 1/8 of its size for its
// thumbnail. Neither takes anything near the size of the picture.
TEST_F(ThumbnailPool, LargePicturesAreDecodedSmallOrRefusedByTheBudget) {
  TTempFolder Folder;
  const std::string Png = Folder.SysPath() + "/huge.png", Jpeg = Folder.SysPath() + "/big.jpg";
  ASSERT_TRUE(WriteLargeGreyPng(Png, 16384, 16384));
  ASSERT_LT(std::filesystem::file_size(Png), 2u << 20);
  ASSERT_EQ(std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=8192x8192 "
                         "-frames:v 1 -q:v 5 '" + Jpeg + "'")
                            .c_str()),
            0);
  TTempFolder OnlyHuge;
  std::filesystem::copy_file(Png, OnlyHuge.SysPath() + "/huge.png");
  MakePool();
  std::ofstream("/proc/self/clear_refs") << "5";
  const int64_t Before = std::max(ThumbMemoryField("VmRSS:"), ThumbMemoryField("VmHWM:"));
  Pool->AddTask(u"png", SysPathToString(Png), {48, 32}, true, false);
  Pool->AddTask(u"jpeg", SysPathToString(Jpeg), {48, 32}, true, false);
  Pool->AddTask(u"folder", OnlyHuge.Path(), {48, 32}, true, false);
  ASSERT_TRUE(WaitForDeliveries(3));
  const int64_t Peak = ThumbMemoryField("VmHWM:");
  if (Before > 0 && Peak > 0) {
    EXPECT_LT(Peak - Before, int64_t(64) << 20);
  }
  for (const TThumbDelivery& D : Delivered) {
    SCOPED_TRACE(WideStringToUTF8(D.Key));
    EXPECT_FALSE(D.Grey);
    if (D.Key == u"jpeg") {
      EXPECT_EQ(D.SourceSize, (TSize{8192, 8192}));
      EXPECT_EQ(D.ImageSize, (TSize{32, 32}));
    } else {
      // The file icon, and the bare folder picture.
      EXPECT_EQ(D.SourceSize, (TSize{0, 0}));
      EXPECT_EQ(D.ImageSize, (TSize{32, 32}));
    }
  }
  // Outside a thumbnail the picture loads whole as before.
  EXPECT_EQ(ImagePixelBudget(), MAX_IMAGE_PIXELS);
  {
    TImagePixelBudget Small(ThumbnailPixelBudget);
    EXPECT_EQ(LoadImageFromFile(SysPathToString(Png)), nullptr);
    TRef<TImage> J = TRef<TImage>::Adopt(LoadImageFromFile(SysPathToString(Jpeg)));
    ASSERT_TRUE(J);
    EXPECT_EQ(J->Store->GetBitmap(0, nullptr, nullptr), nullptr) << "the whole picture is past the budget";
    TBitmap* Eighth = J->Store->GetBitmap(3, nullptr, nullptr);
    ASSERT_NE(Eighth, nullptr);
    EXPECT_EQ(Eighth->GetSize(), (TSize{1024, 1024}));
  }
  // The refusal was the budget's: the whole picture decodes without it.
  TRef<TImage> Whole = TRef<TImage>::Adopt(LoadImageFromFile(SysPathToString(Jpeg)));
  ASSERT_TRUE(Whole);
  TBitmap* Full = Whole->Store->GetBitmap(0, nullptr, nullptr);
  ASSERT_NE(Full, nullptr);
  EXPECT_EQ(Full->GetSize(), (TSize{8192, 8192}));
}

// A FIFO named like a video is refused at once: it gets its file icon, and
// the worker is free for the next file and for the pool's end.
TEST_F(ThumbnailPool, AFifoNamedLikeAVideoGetsItsIconAtOnce) {
  TTempFolder Folder;
  const std::string Fifo = Folder.SysPath() + "/x.mp4";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  MakePool();
  Pool->AddTask(u"fifo", SysPathToString(Fifo), {48, 32}, true, false);
  const bool Answered = WaitForDeliveries(1);
  if (!Answered) {
    // A worker held in open() is let go, so that the pool can end.
    const int Other = open(Fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    Pool = nullptr;
    if (Other >= 0) close(Other);
  }
  ASSERT_TRUE(Answered) << "the worker waited in open()";
  EXPECT_EQ(Delivered[0].SourceSize, (TSize{0, 0}));
  EXPECT_EQ(Delivered[0].ImageSize, (TSize{32, 32}));
  EXPECT_FALSE(Delivered[0].Grey);
}

// HEIC, HEIF and AVIF through libheif, WebP, TIFF and PSD through FFmpeg:
// each gets a thumbnail of its picture (its size and colour), not its file
// icon.
TEST_F(ThumbnailPool, StillPicturesOfLibheifAndFFmpegGetThumbnails) {
  ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));
  InstallFFmpegMedia();
  TTempFolder Folder;
  const std::string Png = Folder.SysPath() + "/src.png";
  // A true-colour PNG: heif-enc 1.15 reads palette PNGs with green and blue
  // exchanged.
  ASSERT_TRUE(std::system(("convert -size 96x64 xc:'rgb(160,120,100)' -alpha off 'PNG24:" + Png + "'").c_str()) == 0);
  struct TStillCase {
    const char* Name;
    std::string Cmd;
  };
  const std::string Out = Folder.SysPath() + "/";
  const TStillCase Cases[] = {
      {"a.heic", "heif-enc -q 95 -o '" + Out + "a.heic' '" + Png + "'"},
      {"a.heif", "cp '" + Out + "a.heic' '" + Out + "a.heif'"},
      {"a.avif", "avifenc -y 444 '" + Png + "' '" + Out + "a.avif'"},
      {"a.webp", "ffmpeg -nostdin -y -i '" + Png + "' -c:v libwebp -lossless 1 '" + Out + "a.webp'"},
      {"a.tiff", "ffmpeg -nostdin -y -i '" + Png + "' '" + Out + "a.tiff'"},
      {"a.psd", "convert '" + Png + "' -compress None '" + Out + "a.psd'"},
  };
  for (const TStillCase& C : Cases) ASSERT_EQ(std::system((C.Cmd + " >/dev/null 2>&1").c_str()), 0) << C.Cmd;
  MakePool();
  for (const TStillCase& C : Cases) Pool->AddTask(UTF8ToWideString(C.Name), SysPathToString(Out + C.Name), {48, 32}, true, false);
  ASSERT_TRUE(WaitForDeliveries(std::size(Cases)));
  for (const TThumbDelivery& D : Delivered) {
    SCOPED_TRACE(WideStringToUTF8(D.Key));
    EXPECT_EQ(D.SourceSize, (TSize{96, 64}));
    EXPECT_EQ(D.ImageSize, (TSize{48, 32}));
    // Lossy 4:2:0 HEIC moves a colour by a few levels.
    EXPECT_NEAR(D.Corner.R, 160, 8);
    EXPECT_NEAR(D.Corner.G, 120, 8);
    EXPECT_NEAR(D.Corner.B, 100, 8);
  }
}
