#pragma once
// The look of the small progress bars of one style store: the track and bar
// nine-patches (SmallProgressRes.h), the two text colours and the insets,
// and a cache of the two images rendered per bar size.
//
// One theme lives in the tags of the style item "SmallProgressTheme" of a
// store (the sheet does not define the item; it only holds the theme), and
// every bar adds a reference. The cache gets one entry per size ever asked
// for; an entry's images exist while some bar of that size holds them and
// are rendered again when the size comes back. Main thread only.

#include <cstdint>
#include <vector>

#include "base/IntHashList.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/vector/NinePatch.h"

class TImage;

// The images of one size, borrowed from the theme's cache.
struct TSmallProgressLayers {
  int32_t Id = 0;  // the cache entry's index + 1; 0: no layers
  TImage* Bar = nullptr;
  TImage* Track = nullptr;
};

class TSmallProgressTheme : public TRefObject {
public:
  // Decodes the two built-in pictures into the nine-patch lists.
  TSmallProgressTheme();

  struct THashItem {
    TSmallProgressLayers Layers;
    int32_t RefCount = 0;  // bars holding the entry's images
  };

  std::vector<THashItem> Cache;  // the length is the capacity: 4, then doubling
  int32_t CacheCount = 0;
  TIntHashList CacheIndex;  // "W,H" to the entry's index
  T9PatchList TrackPatches;
  T9PatchList BarPatches;
  TFColor TrackTextColor = CL_BLACK;
  TFColor BarTextColor = CL_WHITE;
  // Device pixels at both ends of the track outside the bar's range.
  int32_t InsetLeft = 1, InsetRight = 1;

  // The images for W x H (rendered when no bar holds them), one more holder
  // counted; empty layers for a size below 1 x 1.
  TSmallProgressLayers GetLayers(int32_t W, int32_t H);
  // Gives up the holder's share: Layers becomes empty, and the entry's
  // images go with the last holder. Layers the cache does not count are
  // left alone.
  void ReleaseLayers(TSmallProgressLayers& Layers);

protected:
  void Dispose() override;
};
