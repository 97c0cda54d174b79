// The weak image cache: entries live exactly as long as their stores.
#include "graphics/images/ImageCache.h"

#include <gtest/gtest.h>

#include <string>

#include "base/List.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/SysImage.h"

namespace {

// A new image over a new 4 x 3 wrapper store; the image holds the store's
// only reference.
TImage* NewCacheTestImage() { return AllocImageWrapper(new TDirectBitmap(4, 3, PF_BGRA8), true, u"cached"); }

TByteString CacheKey(int32_t W, int32_t H) {
  const std::string S = std::to_string(W) + "," + std::to_string(H);
  return Data2ByteString(S.data(), int32_t(S.size()));
}

int32_t TagCountOf(TBitmapStore* Store) { return Store->GetTags()->GetCount(); }

TEST(ImageCache, EntryEndsWithTheLastImageOfItsStore) {
  TRef<TImageCache> Cache = MakeRef<TImageCache>();
  TImage* First = NewCacheTestImage();
  Cache->SetImage(CacheKey(10, 20), First);
  EXPECT_EQ(Cache->GetCount(), 1);
  EXPECT_EQ(TagCountOf(First->Store), 1);

  // A second image over the cached store keeps the entry alive.
  TImage* Second = Cache->GetImage(CacheKey(10, 20));
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->Store, First->Store);
  EXPECT_EQ(Second->Width(), 4);
  FreeImage(First);
  EXPECT_EQ(Cache->FindStore(CacheKey(10, 20)), Second->Store);

  FreeImage(Second);
  EXPECT_EQ(Cache->GetImage(CacheKey(10, 20)), nullptr);
  EXPECT_EQ(Cache->FindStore(CacheKey(10, 20)), nullptr);
  EXPECT_EQ(Cache->GetCount(), 0);
}

TEST(ImageCache, SetImageNilRemovesButEarlierImagesStayValid) {
  TRef<TImageCache> Cache = MakeRef<TImageCache>();
  TImage* Made = NewCacheTestImage();
  Cache->SetImage(CacheKey(1, 1), Made);
  TImage* Taken = Cache->GetImage(CacheKey(1, 1));
  Cache->SetImage(CacheKey(1, 1), nullptr);
  EXPECT_EQ(Cache->GetImage(CacheKey(1, 1)), nullptr);
  EXPECT_EQ(Cache->GetCount(), 0);
  EXPECT_EQ(TagCountOf(Made->Store), 0);
  EXPECT_NE(Taken->GetOriginalBitmap(), nullptr);
  EXPECT_FALSE(Cache->Remove(CacheKey(1, 1)));
  FreeImage(Taken);
  FreeImage(Made);
  EXPECT_EQ(Cache->GetCount(), 0);
}

TEST(ImageCache, TableGrowsTo32ThenTo64AndKeepsEveryKey) {
  TRef<TImageCache> Cache = MakeRef<TImageCache>();
  EXPECT_EQ(Cache->GetBucketCount(), 0);
  std::vector<TImage*> Images;
  for (int32_t I = 0; I < 33; ++I) {
    Images.push_back(NewCacheTestImage());
    Cache->SetImage(CacheKey(I, I + 1), Images.back());
    EXPECT_EQ(Cache->GetBucketCount(), I < 32 ? 32 : 64) << I;
  }
  EXPECT_EQ(Cache->GetCount(), 33);
  for (int32_t I = 0; I < 33; ++I) EXPECT_EQ(Cache->FindStore(CacheKey(I, I + 1)), Images[size_t(I)]->Store) << I;
  // Keys compare byte for byte: no near miss is found.
  EXPECT_EQ(Cache->FindStore(Data2ByteString("1,2 ", 4)), nullptr);
  // Freeing every other store removes exactly those entries.
  for (size_t I = 0; I < Images.size(); I += 2) FreeImage(Images[I]);
  EXPECT_EQ(Cache->GetCount(), 16);
  for (int32_t I = 0; I < 33; ++I)
    EXPECT_EQ(Cache->FindStore(CacheKey(I, I + 1)) != nullptr, I % 2 == 1) << I;
  FreeImages(Images, int32_t(Images.size()));
}

TEST(ImageCache, AddStoreMovesTheEntryOffTheFirstStore) {
  TRef<TImageCache> Cache = MakeRef<TImageCache>();
  TImage* A = NewCacheTestImage();
  TImage* B = NewCacheTestImage();
  Cache->AddStore(CacheKey(5, 5), A->Store);
  Cache->AddStore(CacheKey(5, 5), B->Store);
  EXPECT_EQ(Cache->GetCount(), 1);
  EXPECT_EQ(TagCountOf(A->Store), 0);
  EXPECT_EQ(TagCountOf(B->Store), 1);
  FreeImage(A);  // the first store goes without touching the cache
  EXPECT_EQ(Cache->FindStore(CacheKey(5, 5)), B->Store);
  FreeImage(B);
  EXPECT_EQ(Cache->GetCount(), 0);
}

TEST(ImageCache, ClearDetachesSoLaterStoreDisposalLeavesTheCacheAlone) {
  TRef<TImageCache> Cache = MakeRef<TImageCache>();
  TImage* A = NewCacheTestImage();
  TImage* B = NewCacheTestImage();
  Cache->SetImage(CacheKey(1, 2), A);
  Cache->SetImage(CacheKey(3, 4), B);
  Cache->Clear();
  EXPECT_EQ(Cache->GetCount(), 0);
  EXPECT_EQ(Cache->GetBucketCount(), 0);
  EXPECT_EQ(TagCountOf(A->Store), 0);
  FreeImage(A);
  FreeImage(B);
  EXPECT_EQ(Cache->GetCount(), 0);
  EXPECT_EQ(Cache->FindStore(CacheKey(1, 2)), nullptr);
  // The cache goes on working after a clear.
  TImage* C = NewCacheTestImage();
  Cache->SetImage(CacheKey(1, 2), C);
  EXPECT_EQ(Cache->GetBucketCount(), 32);
  // A cache freed before its stores leaves them without its tags.
  Cache = nullptr;
  EXPECT_EQ(TagCountOf(C->Store), 0);
  FreeImage(C);
}

TEST(ImageCache, EmptyCacheAnswersNilWithoutMakingATable) {
  TRef<TImageCache> Cache = MakeRef<TImageCache>();
  EXPECT_EQ(Cache->FindStore(CacheKey(0, 0)), nullptr);
  EXPECT_EQ(Cache->FindLink(CacheKey(0, 0), false), nullptr);
  EXPECT_FALSE(Cache->Remove(CacheKey(0, 0)));
  EXPECT_EQ(Cache->GetBucketCount(), 0);
}

}  // namespace
