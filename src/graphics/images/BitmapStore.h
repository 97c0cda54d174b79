#pragma once
// Bitmap stores and images.
//
// A TBitmapStore is a picture that hands out its pixels at any mip level, in
// any pixel format and bitmap class, and caches every bitmap it makes for as
// long as it lives: level n's first bitmap is its base, the others are
// conversions of that base. GetBitmap runs under the store's re-entrant level
// lock, so one store makes one level at a time while any number of threads
// ask it. TImage is the small reference-counted handle the rest of the system
// holds a picture by; stores and images carry separate tag lists where other
// subsystems cache what they derived from a picture.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/Bitmap.h"

class TColorProfile;
class TList;
class TBitmapStore;

struct TImageParams {
  String FileName;
  TSize Size;
  TPixelFormat* PixelFormat = nullptr;  // the format the file stores
};

struct TMipLevelResult {
  TBitmap* Bitmap = nullptr;
  bool Owned = false;  // the store frees the bitmap
  int32_t Level = 0;
};

// Adjusts a level a loader provides (turns it, for instance).
using TBitmapFilter = void (*)(TBitmapStore* Store, TMipLevelResult& Res);
// Given the picture's parameters (which it may change) as a loader starts;
// answers the filter for every level, or nil.
using TLoadFilter = std::function<TBitmapFilter(TImageParams& Params)>;

class TBitmapStore : public TRefObject {
public:
  TBitmapStore() = default;

  TImageParams Params;
  TColorProfile* ColorProfile = nullptr;  // found in the file; owned
  TOnBitmapProgress OnProgress;           // given to every bitmap the store makes

  // The cached or newly made bitmap of Level in PF (nil: the level's own) and
  // AClass (nil: any). The store keeps it; nil when none can be made.
  TBitmap* GetBitmap(int32_t Level, TPixelFormat* PF, TBitmapClass AClass);
  // Bitmaps stay cached: does nothing.
  bool ReleaseBitmap(int32_t Level, TBitmap* Bitmap);
  // Bitmap when it fits PF and AClass, else nil.
  virtual TBitmap* GetContainBitmapIfAvailable(TBitmap* Bitmap, TBitmapClass AClass, TPixelFormat* PF);

  // Tags (TRefObject descendants owned by the list). Lock enters the tag
  // lock and returns the list (created when CreateTags); Unlock leaves.
  TList* Lock(bool CreateTags);
  void Unlock();
  // The list, created when missing, under the tag lock.
  TList* GetTags();
  void AddTag(TRefObject* Tag);
  // The first tag of class T or derived; nil when none (no list is created).
  template <class T>
  T* FindTag() {
    return static_cast<T*>(FindTagIf([](TRefObject* O) { return dynamic_cast<T*>(O) != nullptr; }));
  }
  TRefObject* FindTagIf(const std::function<bool(TRefObject*)>& Match);
  bool RemoveTag(TRefObject* Tag);

  // Number of bitmaps cached for Level (tests and diagnostics).
  int32_t CachedCount(int32_t Level);

  // Counts the in-place changes of the picture: what others derived from it
  // (device textures, for instance) is stale when made at another version.
  uint32_t GetVersion() const { return FVersion.load(std::memory_order_acquire); }
  // Tells the store that level 0's base bitmap was changed in place: the
  // conversions of level 0 it keeps are made again from the base (in the
  // same bitmaps, so pointers handed out stay valid) and the version moves
  // on. Levels below 0 are not made again.
  void PixelsChanged();

protected:
  // The level's base bitmap, made anew.
  virtual TMipLevelResult GetMipLevel(int32_t Level, TPixelFormat* PF, TBitmapClass AClass) = 0;
  void Dispose() override;

  std::recursive_mutex FLevelLock;

private:
  struct TLevelCache {
    std::vector<TBitmap*> Bitmaps;
    int32_t FirstOwned = 0;  // 1 when the base belongs to someone else
  };
  std::recursive_mutex FTagLock;
  std::vector<TLevelCache> FLevels;
  TList* FTags = nullptr;
  std::atomic<uint32_t> FVersion{0};
};

class TImage : public TRefObject {
public:
  // References Store and copies its Params.
  explicit TImage(TBitmapStore* AStore);

  TBitmapStore* Store = nullptr;
  TImageParams Params;

  // A new image over the same store.
  virtual TImage* Duplicate();
  // Level 0 in its own format and class.
  TBitmap* GetOriginalBitmap();
  // The image's own tag list (not the store's), created on first call.
  TList* GetTags();

  int32_t Width() const { return Params.Size.cx; }
  int32_t Height() const { return Params.Size.cy; }

protected:
  void Dispose() override;

private:
  TList* FTags = nullptr;
};

// Releases Image and sets it nil; false when it was nil.
bool FreeImage(TImage*& Image);
// FreeImage on the first min(Count, size) entries (none for Count < 0).
int32_t FreeImages(std::vector<TImage*>& Images, int32_t Count);
