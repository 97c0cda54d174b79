// The batched thumbnail loader and its pool: the same pictures as the
// one-slot loader, text records that carry "," and "#", batches of ten that
// end after an icon task, cached icons answered at once with message 0, and
// a burst of results delivered in one list after one post.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "StateWait.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "base/Application.h"
#include "base/List.h"
#include "base/UTF8.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/thumbnails/BatchImageLoader.h"
#include "toolkit/thumbnails/BatchTaskPool.h"
#include "toolkit/thumbnails/ImageTaskPool.h"

namespace {

// A 24-bit BMP of W x H in a gradient seeded by Seed.
void WriteBatchBmp(const std::string& Path, int32_t W, int32_t H, int32_t Seed) {
  // BMP rows are padded to a multiple of four bytes: a width of 20 gives 60 bytes and no padding,
  // a width of 23 gives 69 rounded up to 72.
  const int32_t Row = (W * 3 + 3) & ~3;
  // The pixels start after the 14-byte file header and the 40-byte info header, 54 bytes together;
  // the offset written at byte 10 must agree with this.
  const int32_t Size = 54 + Row * H;
  std::string B(size_t(Size), '\0');
  auto Put32 = [&B](size_t At, uint32_t V) {
    // Header fields are little-endian, so the lowest byte goes first: 54 is stored as 54, 0, 0, 0.
    for (int I = 0; I < 4; ++I) B[At + size_t(I)] = char(V >> (8 * I));
  };
  B[0] = 'B';
  B[1] = 'M';
  Put32(2, uint32_t(Size));
  Put32(10, 54);
  Put32(14, 40);
  Put32(18, uint32_t(W));
  Put32(22, uint32_t(H));
  // The plane count and the bit depth are 16-bit fields; their high bytes keep the zero of the
  // initial fill.
  B[26] = 1;
  B[28] = 24;
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      // A positive height means the rows are stored from the bottom up, so Y 0 is the lowest line
      // of the picture. Each pixel is written blue, green, red.
      const size_t At = 54 + size_t(Y * Row + X * 3);
      // The seed shifts each channel, so the first blue byte is 0 for seed 0 and 13 for seed 1.
      // Pictures delivered under each other's keys would therefore differ in the comparison.
      B[At] = char((X * 7 + Seed * 13) & 255);
      B[At + 1] = char((Y * 5 + Seed * 29) & 255);
      B[At + 2] = char((X + Y + Seed * 3) & 255);
    }
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a task can name it.
  std::ofstream(Path, std::ios::binary) << B;
}

// A delivered picture: its size and pixels.
struct TBatchPicture {
  int32_t MessageID = -1;
  TSize Size;
  TSize Source;
  std::vector<uint32_t> Pixels;
};

// Copies the size and the pixels out of T, so the tests can compare pictures after the callback
// has returned. Without an image the record keeps its message and source size, and its pixel list
// stays empty.
TBatchPicture PictureOf(int32_t MessageID, TThreadImageData* T) {
  TBatchPicture P{MessageID, {}, T->SourceSize, {}};
  if (!T->Image) return P;
  P.Size = {T->Image->Width(), T->Image->Height()};
  // One common 32-bit format lets pictures be compared by colour even if their bitmaps are stored
  // in different formats.
  TRef<TBitmap> B = TRef<TBitmap>::Adopt(ConvertBitmap(T->Image->GetOriginalBitmap(), PF_BGRA8, nullptr));
  std::vector<TFColorA> Row(size_t(P.Size.cx));
  for (int32_t Y = 0; Y < P.Size.cy; ++Y) {
    B->GetPixels32(Row, 0, 0, Y, P.Size.cx);
    // Blue goes into the lowest byte and alpha into the highest, so opaque red becomes 0xFFFF0000.
    for (const TFColorA& C : Row) P.Pixels.push_back(uint32_t(C.B) | uint32_t(C.G) << 8 | uint32_t(C.R) << 16 | uint32_t(C.A) << 24);
  }
  return P;
}

class BatchThumbnailPool : public testing::Test {
public:
  void SetUp() override {
    // An application left from before goes first, then a new one is made; PumpUntil relies on its
    // message loop to deliver results.
    TRefObject::Free(App);
    CreateQzApplication();
    SetDefIconsPath(UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/Resources/icons.qzres"));
    SetIconUtils(new TDefIconUtils());
    // The one-slot loader's pacing is not what these cases compare.
    THUMBNAILCLOCK.Sleep = [](uint32_t) {};
  }
  void TearDown() override {
    // The pools go first, while the application and the icon settings still exist. Their callbacks
    // are bound to this fixture, so they must not outlive it.
    Batch = nullptr;
    Single = nullptr;
    // Assigning a fresh value drops the empty Sleep set above, which would otherwise stay in this
    // global for later tests in the process.
    THUMBNAILCLOCK = {};
    SetIconUtils(nullptr);
    SetDefIconsPath(String());
    TRefObject::Free(App);
  }

  // Each call appends the list's length to Lists, so Lists gives both the number of deliveries and
  // their sizes. Order keeps the keys as they arrive, while the maps keep only the latest picture
  // of a key.
  void ReceiveBatch(int32_t MessageID, TRefObject*& Data) {
    auto* L = static_cast<TList*>(Data);
    Lists.push_back(L->GetCount());
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      auto* T = static_cast<TThreadImageData*>(L->GetItems(I));
      Order.push_back(T->Key);
      BatchPictures[T->Key] = PictureOf(MessageID, T);
      FileNames[T->Key] = T->FileName;
    }
  }
  void ReceiveSingle(int32_t MessageID, TRefObject*& Data) {
    auto* T = static_cast<TThreadImageData*>(Data);
    SinglePictures[T->Key] = PictureOf(MessageID, T);
  }
  void MakeBatch() {
    Batch = TRef<TBatchTaskPool>::Adopt(AllocBatchImagePool(MakeMethod<&BatchThumbnailPool::ReceiveBatch>(this)));
  }
  // The static cast relies on the pool being a TBatchTaskPoolEx, and MakeBatch must have run
  // first.
  TBatchImageLoader* Loader() { return static_cast<TBatchTaskPoolEx*>(Batch.Get())->Loader; }
  // Main-loop passes until Test holds (under the hang guard).
  template <class F>
  testing::AssertionResult PumpUntil(F Test, const std::string& State = "the batch's pictures delivered") {
    return testwait::WaitFor(State, Test, [] {
      App->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }

  TTempFolder Scratch;
  TRef<TBatchTaskPool> Batch;
  TRef<TImageTaskPool> Single;
  std::vector<int32_t> Lists;
  std::vector<String> Order;
  std::map<String, TBatchPicture> BatchPictures, SinglePictures;
  std::map<String, String> FileNames;
};

TEST_F(BatchThumbnailPool, FiftyFilesGiveTheOneSlotLoadersPictures) {
  std::vector<std::pair<String, String>> Files;  // key, file
  for (int32_t I = 0; I < 46; ++I) {
    const std::string P = Scratch.SysPath() + "/pic" + std::to_string(I) + ".bmp";
    // Sizes run from 20x60 to 155x15, so in the 48x40 box the height limits some pictures and the
    // width limits others.
    WriteBatchBmp(P, 20 + I * 3, 60 - I, I);
    Files.push_back({u"k" + IntToStr(I), SysPathToString(P)});
  }
  // These four entries have no readable picture: a text file, a damaged PNG, a folder and a
  // missing path. Both loaders must still answer them, and with the same pixels.
  std::ofstream(Scratch.SysPath() + "/notes.txt") << "text";
  std::ofstream(Scratch.SysPath() + "/broken.png") << "no picture";
  Files.push_back({u"txt", SysPathToString(Scratch.SysPath() + "/notes.txt")});
  Files.push_back({u"broken", SysPathToString(Scratch.SysPath() + "/broken.png")});
  Files.push_back({u"folder", Scratch.Path()});
  Files.push_back({u"missing", Scratch.Path() + u"/missing.bmp"});
  ASSERT_EQ(Files.size(), 50u);
  MakeBatch();
  Single = TRef<TImageTaskPool>::Adopt(AllocImagePool(MakeMethod<&BatchThumbnailPool::ReceiveSingle>(this)));
  for (const auto& [Key, File] : Files) {
    Batch->AddTask(Key, File, {48, 40}, true, false);
    Single->AddTask(Key, File, {48, 40}, true, false);
  }
  // The map sizes can serve as counters because the fifty keys are distinct.
  ASSERT_TRUE(PumpUntil([&] { return BatchPictures.size() == 50 && SinglePictures.size() == 50; }));
  for (const auto& [Key, File] : Files) {
    SCOPED_TRACE(WideStringToUTF8(Key));
    const TBatchPicture& A = BatchPictures[Key];
    const TBatchPicture& B = SinglePictures[Key];
    EXPECT_EQ(A.MessageID, 1);
    EXPECT_EQ(A.Size, B.Size);
    EXPECT_EQ(A.Source, B.Source);
    EXPECT_TRUE(A.Pixels == B.Pixels);
    // Two empty lists would compare equal, so this keeps a picture missing from both loaders from
    // passing.
    EXPECT_FALSE(A.Pixels.empty());
  }
  // Pictures come in the order queued.
  ASSERT_EQ(Order.size(), 50u);
  for (size_t I = 0; I < Files.size(); ++I) EXPECT_EQ(Order[I], Files[I].first);
}

TEST_F(BatchThumbnailPool, TextRecordsCarryCommasAndHashes) {
  // The comma becomes #2C and the hash #23. A literal "#2C" in the text turns into "#232C", so it
  // decodes to "#2C" again and not to a comma.
  EXPECT_EQ(EscapeTaskText(u"a,b#c#2C"), u"a#2Cb#23c#232C");
  EXPECT_EQ(UnescapeTaskText(EscapeTaskText(u"a,b#c#2C,#23")), u"a,b#c#2C,#23");
  auto T = MakeRef<TThreadTaskData>(u"key,#1");
  T->SetData(u"/x/a,b#c.bmp", {30, 20}, true);
  EXPECT_EQ(T->GetID(), u"key,#1");
  EXPECT_EQ(T->GetFileName(), u"/x/a,b#c.bmp");
  EXPECT_EQ(T->GetFitSize(), (TSize{30, 20}));
  EXPECT_TRUE(T->GetPreview());
  // The record holds key, file, width, height and the preview flag. After escaping, the only bare
  // commas left are the four separators.
  EXPECT_EQ(T->GetData().View(), "key#2C#231,/x/a#2Cb#23c.bmp,30,20,1");

  const std::string P = Scratch.SysPath() + "/a,b#c.bmp";
  WriteBatchBmp(P, 40, 20, 3);
  MakeBatch();
  Batch->AddTask(u"key,#1", SysPathToString(P), {30, 30}, true, false);
  ASSERT_TRUE(PumpUntil([&] { return !Order.empty(); }));
  EXPECT_EQ(Order[0], u"key,#1");
  EXPECT_EQ(FileNames[u"key,#1"], SysPathToString(P));
  // 40x20 in a 30x30 box is scaled by 30/40, which gives 30x15.
  EXPECT_EQ(BatchPictures[u"key,#1"].Size, (TSize{30, 15}));
  EXPECT_EQ(BatchPictures[u"key,#1"].Source, (TSize{40, 20}));
}

TEST_F(BatchThumbnailPool, BatchesOfTenEndingAfterAnIconTask) {
  MakeBatch();
  const std::string P = Scratch.SysPath() + "/p.bmp";
  WriteBatchBmp(P, 8, 8, 1);
  // Twelve pictures: the worker gets ten, the last two after a delivery.
  Batch->SetPaused(true);
  for (int32_t I = 0; I < 12; ++I) Batch->AddTask(u"p" + IntToStr(I), SysPathToString(P), {8, 8}, true, false);
  EXPECT_EQ(Batch->GetCount(), 12);
  Batch->SetPaused(false);
  // GetCount covers the tasks still waiting in the pool, so 12 less the batch of ten leaves 2. No
  // messages are processed before this check, so no delivery can release the rest yet.
  EXPECT_EQ(Batch->GetCount(), 2);
  ASSERT_TRUE(PumpUntil([&] { return Order.size() == 12; }));
  EXPECT_EQ(Batch->GetCount(), 0);

  // Preview, icon, preview: the first batch holds the first two only.
  Batch->SetPaused(true);
  Batch->AddTask(u"a", SysPathToString(P), {8, 8}, true, false);
  Batch->AddTask(u"b", u"dlg_warning", {16, 16}, false, false);
  Batch->AddTask(u"c", SysPathToString(P), {8, 8}, true, false);
  Batch->SetPaused(false);
  // The icon task "b" closes the batch, so "c" stays behind. If only the limit of ten counted, the
  // result would be 0.
  EXPECT_EQ(Batch->GetCount(), 1);

  // The loader refuses a side below 1.
  EXPECT_FALSE(Loader()->AddTask(u"z", SysPathToString(P), {0, 8}, true, false));
  EXPECT_FALSE(Loader()->AddTaskEx(Data2ByteString(std::string_view("z,f,0,8,1"))));
  // The twelve earlier keys and a, b, c make 15; the two refused tasks add nothing.
  ASSERT_TRUE(PumpUntil([&] { return Order.size() == 15; }));
}

TEST_F(BatchThumbnailPool, CachedIconsAnsweredAtOnceInAListOfTheirOwn) {
  MakeBatch();
  // This first load goes through the worker and leaves the icon in the cache, which the rest of
  // the test needs.
  Batch->AddTask(u"first", u"dlg_error", {24, 24}, false, false);
  ASSERT_TRUE(PumpUntil([&] { return Order.size() == 1; }));
  ASSERT_NE(Batch->FindIcon(u"dlg_error", {24, 24}), nullptr);
  const std::string P = Scratch.SysPath() + "/p.bmp";
  WriteBatchBmp(P, 8, 8, 1);
  Batch->SetPaused(true);
  Batch->AddTask(u"pic", SysPathToString(P), {8, 8}, true, false);
  // The cached 24x24 picture also answers this 24x40 request, as the size check below shows.
  Batch->AddTask(u"second", u"dlg_error", {24, 40}, false, false);
  // Forgets the delivery of the first load, so that Lists shows only what SetPaused delivers.
  Lists.clear();
  Batch->SetPaused(false);  // the cached icon is answered inside, the picture goes to the worker
  ASSERT_EQ(Lists, (std::vector<int32_t>{1}));
  EXPECT_EQ(Order.back(), u"second");
  EXPECT_EQ(BatchPictures[u"second"].MessageID, 0);
  EXPECT_EQ(BatchPictures[u"second"].Size, (TSize{24, 24}));
  ASSERT_TRUE(PumpUntil([&] { return Order.size() == 3; }));
  // "pic" was queued before "second" but arrives after it, since the cached icon does not wait for
  // the worker.
  EXPECT_EQ(Order.back(), u"pic");
}

TEST_F(BatchThumbnailPool, ABurstOfResultsArrivesInOneListAfterOnePost) {
  MakeBatch();
  const std::string P = Scratch.SysPath() + "/p.bmp";
  WriteBatchBmp(P, 8, 8, 1);
  Batch->SetPaused(true);
  for (int32_t I = 0; I < 3; ++I) Batch->AddTask(u"r" + IntToStr(I), SysPathToString(P), {8, 8}, true, false);
  Batch->SetPaused(false);  // one batch of three
  // The main thread is busy: the worker finishes all three meanwhile.
  ASSERT_TRUE(testwait::WaitFor(
      "the worker's three results", [&] { return Loader()->GetResultCount() >= 3; },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }));
  ASSERT_EQ(Loader()->GetResultCount(), 3);
  ASSERT_TRUE(PumpUntil([&] { return Order.size() == 3; }));
  // Further passes give a second delivery the chance to show up; Lists must still hold the single
  // entry 3.
  for (int I = 0; I < 10; ++I) App->ProcessMessages();
  EXPECT_EQ(Lists, (std::vector<int32_t>{3}));
  // Clearing drops waiting tasks and undelivered results alike.
  Batch->SetPaused(true);
  // The pause keeps this task in the pool, so Clear has something to drop.
  Batch->AddTask(u"w", SysPathToString(P), {8, 8}, true, false);
  Batch->Clear();
  EXPECT_EQ(Batch->GetCount(), 0);
  EXPECT_EQ(Loader()->GetQueueCount(), 0);
}

}  // namespace
