// Bitmap stores, mip levels, images, tags and the turn filters.
#include "graphics/images/BitmapStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/List.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"

namespace {

// A store whose loader gives level 0 only, counting how often it is asked.
class TTestStore : public TSysBitmapStore {
public:
  // Takes over the caller's reference to B: nothing is added here, and Dispose frees it. B must
  // not be null, as its size and format are read for the base class.
  TTestStore(TBitmap* B, const TLoadFilter& F = nullptr)
      : TSysBitmapStore(u"test", B->GetSize(), B->PixelFormat, F), FBitmap(B) {}
  // Atomic because the thread test reaches GetOriginal from several threads.
  std::atomic<int32_t> OriginalCalls{0};

protected:
  TMipLevelResult GetOriginal(int32_t Level) override {
    ++OriginalCalls;
    // An empty result tells the store to derive the level from a larger one.
    if (Level != 0) return {};
    // The result is marked as owned, so its receiver releases one reference. Without this extra
    // one, FBitmap would be freed once too often by the time Dispose runs.
    TRefObject::AddRef(FBitmap);
    return {FBitmap, true, 0};
  }
  void Dispose() override {
    TSysBitmapStore::Dispose();
    TRefObject::Free(FBitmap);
  }

private:
  TBitmap* FBitmap;
};

TDirectBitmap* Filled(int32_t W, int32_t H, TPixelFormat* PF, TFColorA C) {
  auto* B = new TDirectBitmap(W, H, PF);
  B->FillRect(Rect(0, 0, W, H), C);
  return B;
}

TEST(MipLevelIndex, DeepestLevelStillLarger) {
  struct {
    int32_t W, H, Want;
  } Table[] = {{300, 300, 1}, {1000, 800, 0}, {100, 100, 2}, {2000, 2000, 0}, {999, 799, 0}, {1, 1, 9}};
  // A level must be larger than the request in both directions. For 100 x 100, level 2 is 250 x
  // 200 but level 3 is 125 x 100, whose height only equals the request, so the answer is 2.
  // Requests beyond the full size get level 0.
  for (auto& E : Table) EXPECT_EQ(GetMipLevelIndex({1000, 800}, E.W, E.H), E.Want) << E.W;
}

TEST(ScaleFactorIndex, FirstFactorAtLeastTheScale) {
  const int32_t F[] = {25, 50, 100, 200};
  // The factors are percentages: 0.5 matches 50 exactly, 0.51 needs the next one up, 100. A scale
  // above them all gets the last index within the given count.
  EXPECT_EQ(GetScaleFactorIndex(0.5f, F, 4), 1);
  EXPECT_EQ(GetScaleFactorIndex(0.51f, F, 4), 2);
  EXPECT_EQ(GetScaleFactorIndex(9.0f, F, 4), 3);
  EXPECT_EQ(GetScaleFactorIndex(9.0f, F, 2), 1);
  EXPECT_EQ(GetScaleFactorIndex(0.1f, F, 10), 0);
}

TEST(BitmapStore, CachesPerLevelFormatAndClass) {
  auto* S = new TTestStore(Filled(10, 6, PF_BGR8, {10, 20, 30, 255}));
  // The cache keeps the bitmaps it hands out, so the test frees only the store.
  TBitmap* A = S->GetBitmap(0, nullptr, nullptr);
  EXPECT_EQ(S->GetBitmap(0, nullptr, nullptr), A);
  TBitmap* B = S->GetBitmap(0, PF_BGRA8, nullptr);
  ASSERT_NE(B, nullptr);
  EXPECT_NE(B, A);
  EXPECT_EQ(B->PixelFormat, PF_BGRA8);
  EXPECT_EQ(S->GetBitmap(0, PF_BGRA8, nullptr), B);
  EXPECT_EQ(S->CachedCount(0), 2);
  // A TDirectBitmap wrapped in the cache is handed out itself.
  TBitmap* D = S->GetBitmap(0, PF_BGR8, TDirectBitmap::Class());
  EXPECT_EQ(D, A);
  // The other formats were made from the cached original, without asking the loader again.
  EXPECT_EQ(S->OriginalCalls, 1);
  TRefObject::Free(S);
}

// Level 0 changed in place: the conversions cached for it are made again in
// the bitmaps already handed out, and the version moves on.
TEST(BitmapStore, PixelsChangedRemakesLevelZeroConversionsInPlace) {
  TDirectBitmap* Base = Filled(4, 3, PF_BGRA8, {10, 20, 30, 255});
  auto* S = new TTestStore(Base);
  EXPECT_EQ(S->GetVersion(), 0u);
  S->PixelsChanged();  // nothing cached yet
  EXPECT_EQ(S->GetVersion(), 1u);
  TBitmap* Own = S->GetBitmap(0, nullptr, nullptr);
  auto* Premul = dynamic_cast<TSysBitmap*>(S->GetBitmap(0, PF_PREMULBGRA8, TSysBitmap::Class()));
  auto* Packed = dynamic_cast<TSysBitmap*>(S->GetBitmap(0, PF_BGR8, TSysBitmap::Class()));
  ASSERT_TRUE(Own && Premul && Packed);
  // Base is still the bitmap the store holds, so this fill changes its pixels behind the cache;
  // PixelsChanged has to announce it.
  Base->FillRect(Rect(0, 0, 4, 3), {200, 100, 50, 128});
  S->PixelsChanged();
  EXPECT_EQ(S->GetVersion(), 2u);
  EXPECT_EQ(S->GetBitmap(0, PF_PREMULBGRA8, TSysBitmap::Class()), Premul);
  EXPECT_EQ(S->CachedCount(0), 3);
  const TFColorA P = Premul->Pixels32(2)[3];
  EXPECT_NEAR(P.B, 100, 1);  // 200 x 128 / 255
  EXPECT_NEAR(P.G, 50, 1);
  EXPECT_NEAR(P.R, 25, 1);
  EXPECT_EQ(P.A, 128);
  // Dropping alpha does not multiply it in: B stays 200, where the premultiplied bitmap has 100.
  const TFColor C = Packed->Pixels24(0)[0];
  EXPECT_EQ(C.B, 200);
  EXPECT_EQ(C.R, 50);
  TRefObject::Free(S);
}

TEST(BitmapStore, DerivedLevelsHalveAndStayPremultipliedInTheCache) {
  auto* S = new TTestStore(Filled(11, 7, PF_BGRA8, {200, 100, 50, 128}));
  TBitmap* L2 = S->GetBitmap(2, PF_BGRA8, nullptr);
  ASSERT_NE(L2, nullptr);
  EXPECT_EQ(L2->Width, 3);  // ((11 + 1) div 2 + 1) div 2
  EXPECT_EQ(L2->Height, 2);
  EXPECT_EQ(L2->PixelFormat, PF_BGRA8);
  auto* P = dynamic_cast<TSysBitmap*>(L2);
  ASSERT_NE(P, nullptr);
  const TFColorA C = P->Pixels32(1)[2];
  // The tolerance covers the trip through premultiplied bytes: 200 × 128 / 255 is stored as 100,
  // and 100 × 255 / 128 gives back about 199.
  EXPECT_NEAR(C.B, 200, 3);
  EXPECT_NEAR(C.G, 100, 3);
  EXPECT_NEAR(C.A, 128, 1);
  // Level 1 was made on the way, premultiplied, and is reused.
  EXPECT_EQ(S->CachedCount(1), 1);
  TBitmap* L1 = S->GetBitmap(1, PF_PREMULBGRA8, TSysBitmap::Class());
  ASSERT_NE(L1, nullptr);
  EXPECT_EQ(L1->Width, 6);
  EXPECT_EQ(S->CachedCount(1), 1);
  // Opaque pictures are halved in 24 bits.
  auto* O = new TTestStore(Filled(4, 4, PF_BGR8, {1, 2, 3, 255}));
  TBitmap* O1 = O->GetBitmap(1, nullptr, nullptr);
  ASSERT_NE(O1, nullptr);
  EXPECT_EQ(O1->PixelFormat, PF_BGR8);
  EXPECT_TRUE(O1->InheritsFrom(TSysBitmap::Class()));
  EXPECT_EQ(dynamic_cast<TSysBitmap*>(O1)->Pixels24(1)[1], (TFColor{1, 2, 3}));
  TRefObject::Free(O);
  TRefObject::Free(S);
}

TEST(BitmapStore, ManyThreadsAskOneStore) {
  auto* S = new TTestStore(Filled(64, 48, PF_BGRA8, {9, 8, 7, 255}));
  std::vector<std::thread> T;
  // Sized before the threads start, so the vector never reallocates under them; each thread writes
  // its own three slots and needs no lock.
  std::vector<TBitmap*> Got(8 * 3);
  for (int I = 0; I < 8; ++I)
    T.emplace_back([&, I] {
      Got[size_t(I * 3)] = S->GetBitmap(3, PF_BGRA8, nullptr);
      Got[size_t(I * 3 + 1)] = S->GetBitmap(1, PF_BGR8, TSysBitmap::Class());
      Got[size_t(I * 3 + 2)] = S->GetBitmap(0, PF_PREMULBGRA8, nullptr);
    });
  for (auto& Th : T) Th.join();
  // Equal pointers show that racing requests ended up with one cached bitmap, not a copy per
  // thread.
  for (int I = 1; I < 8; ++I)
    for (int K = 0; K < 3; ++K) EXPECT_EQ(Got[size_t(I * 3 + K)], Got[size_t(K)]);
  EXPECT_EQ(S->OriginalCalls.load(), 4);  // levels 0 to 3 asked once each
  TRefObject::Free(S);
}

TEST(BitmapStore, TagsOfStoresAndImagesAreSeparate) {
  auto* S = new TTestStore(Filled(2, 2, PF_BGR8, {}));
  EXPECT_EQ(S->FindTag<TTilesTag>(), nullptr);
  // Unlock must follow even though no list came back.
  EXPECT_EQ(S->Lock(false), nullptr);  // finding created no list
  S->Unlock();
  auto* I = new TImage(S);
  // The constructor attaches the tag to the store, which holds its own reference beside the
  // test's; hence the two Free calls below.
  auto* Tag = new TTilesTag(S);
  EXPECT_EQ(S->FindTag<TTilesTag>(), Tag);
  EXPECT_EQ(FindTilesTag(I), Tag);
  EXPECT_EQ(FindTilesTag(nullptr), nullptr);
  EXPECT_EQ(I->GetTags()->GetCount(), 0);
  EXPECT_TRUE(S->RemoveTag(Tag));
  EXPECT_FALSE(S->RemoveTag(Tag));
  EXPECT_EQ(S->FindTag<TTilesTag>(), nullptr);
  TRefObject::Free(Tag);  // the store's reference, now removed
  TRefObject::Free(Tag);  // ours
  TRefObject::Free(I);
  TRefObject::Free(S);
}

TEST(ImageWrapper, OwnershipOfTheWrappedBitmap) {
  for (bool Owns : {false, true}) {
    auto* D = Filled(5, 4, PF_BGR8, {1, 2, 3, 255});
    TRefObject::AddRef(D);  // the test's own watch reference
    TImage* I = AllocImageWrapper(D, Owns, u"w.bmp");
    ASSERT_NE(I, nullptr);
    EXPECT_EQ(I->Params.Size, (TSize{5, 4}));
    EXPECT_EQ(I->Params.FileName, u"w.bmp");
    EXPECT_EQ(I->Store->RefCount(), 1);
    EXPECT_EQ(GetDirectBitmap(I), D);
    EXPECT_EQ(GetImageSysBitmap(I, true, false, false)->PixelFormat, PF_BGR8);
    // The count is 2 either way, for different reasons. An owning wrapper took over the creation
    // reference, which leaves that and the watch reference; a non-owning one added none, so the
    // test still holds both. Freeing the image tells them apart: 1 is left in the first case, 2 in
    // the second.
    EXPECT_EQ(D->RefCount(), Owns ? 2 : 2);
    TImage* Dup = I->Duplicate();
    EXPECT_EQ(Dup->Store, I->Store);
    TRefObject::Free(Dup);
    TRefObject::Free(I);
    EXPECT_EQ(D->RefCount(), Owns ? 1 : 2);
    TRefObject::Free(D);
    if (!Owns) TRefObject::Free(D);
  }
  EXPECT_EQ(AllocImageWrapper(nullptr, true, u""), nullptr);
}

TEST(ImageWrapper, SysBitmapFormatsByRequest) {
  TImage* I = AllocImageWrapper(Filled(3, 3, PF_BGRA8, {10, 20, 30, 100}), true, u"");
  EXPECT_EQ(GetImageSysBitmap(I, true, false, false)->PixelFormat, PF_BGRA8);
  // The last flag asks for premultiplied pixels and counts only when the first is true; with the
  // first false the result is plain 24-bit.
  EXPECT_EQ(GetImageSysBitmap(I, true, false, true)->PixelFormat, PF_PREMULBGRA8);
  EXPECT_EQ(GetImageSysBitmap(I, false, false, true)->PixelFormat, PF_BGR8);
  EXPECT_EQ(GetDirectBitmap(I)->PixelFormat, PF_BGRA8);
  std::vector<TImage*> Images{I, I->Duplicate(), nullptr};
  // A negative count frees nothing, and one past the end is cut to the vector's size. The null
  // entry is counted too, which makes 3.
  EXPECT_EQ(FreeImages(Images, -1), 0);
  EXPECT_EQ(FreeImages(Images, 10), 3);
  EXPECT_EQ(Images[0], nullptr);
  TImage* None = nullptr;
  EXPECT_FALSE(FreeImage(None));
}

// A filter works in two steps: it adjusts the parameters at once and returns the function that
// later turns each loaded level. The swapped size has to match that turn.
TBitmapFilter QuarterTurnFilter(TImageParams& P) {
  std::swap(P.Size.cx, P.Size.cy);
  return ROTATE90CW;
}

TEST(TurnFilters, TurnEveryLevelTheLoaderGives) {
  auto* B = Filled(40, 30, PF_BGR8, {0, 0, 0, 255});
  B->Row24(0)[0] = {255, 0, 0};  // top left
  auto* S = new TTestStore(B, &QuarterTurnFilter);
  EXPECT_EQ(S->Params.Size, (TSize{30, 40}));
  auto* L0 = dynamic_cast<TSysBitmap*>(S->GetBitmap(0, nullptr, nullptr));
  ASSERT_NE(L0, nullptr);
  EXPECT_EQ(L0->GetSize(), (TSize{30, 40}));
  // The turned picture is 30 wide, so the old top left pixel lands in the last column, 29, of row
  // 0.
  EXPECT_EQ(L0->Pixels24(0)[29], (TFColor{255, 0, 0}));  // top left turned to top right
  TRefObject::Free(S);

  // A half turn of a level the store does not own works on a copy.
  TMipLevelResult R{Filled(4, 2, PF_BGRA8, {1, 1, 1, 255}), false, 0};
  TBitmap* Orig = R.Bitmap;
  static_cast<TDirectBitmap*>(Orig)->Row32(0)[0] = {9, 9, 9, 255};
  // R arrives marked as not owned, so the turn must leave Orig alone and put a new, owned bitmap
  // into R. The test then has two bitmaps to free.
  ROTATE180(nullptr, R);
  ASSERT_NE(R.Bitmap, Orig);
  EXPECT_TRUE(R.Owned);
  // A half turn of 4 x 2 pixels moves column 0 of row 0 to column 3 of row 1.
  EXPECT_EQ(static_cast<TSysBitmap*>(R.Bitmap)->Pixels32(1)[3], (TFColorA{9, 9, 9, 255}));
  EXPECT_EQ(static_cast<TDirectBitmap*>(Orig)->Row32(0)[0], (TFColorA{9, 9, 9, 255}));
  TRefObject::Free(R.Bitmap);
  TRefObject::Free(Orig);
}

}  // namespace
