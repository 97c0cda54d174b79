#pragma once
// Drop shadows of thumbnails by fitted image size, one per size for the
// whole process (items of the same size share it); sizes of 1024 or more
// are made every time. Main thread only.

#include <cstdint>
#include <unordered_map>

#include "base/RefObject.h"
#include "base/Types.h"
#include "toolkit/lists/KivSelection.h"

class TShadowCache : public TRefObject {
public:
  static constexpr int32_t MaxCachedSide = 1024;

  // Shadow gets the offset and a new reference of the image of Size (made
  // and kept on a miss); false when no shadow could be made.
  bool GetShadow(const TSize& Size, TShadowImageParams& Shadow);
  int32_t GetCount() const { return int32_t(FEntries.size()); }
  void Clear();

protected:
  void Dispose() override;

private:
  std::unordered_map<int32_t, TShadowImageParams> FEntries;  // by width x 1025 + height
};

// The process's cache.
TShadowCache* GetShadowCache();
// Frees the process's cache with its images (program end, tests).
void ReleaseShadowCache();
