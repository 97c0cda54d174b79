#pragma once
// The image loader registry and the image loading entry points.
//
// Every picture file becomes a store through LoadStore, which offers the
// stream to the load functions registered for the file's extension, in
// registration order. The order is fixed by the one install routine of the
// image units (InstallImageUnits), never by static initialisation.
//
// A load function reads from the stream's position; it returns nil with the
// position restored when the data is not its format. When it succeeds with
// TakeOwnership it takes over the caller's reference to the stream.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/images/BitmapStore.h"

class TStream;

using TImageLoadFunc = TBitmapStore* (*)(TStream* Src, const String& FN, bool TakeOwnership,
                                        const TLoadFilter& AFilter);

// The system's pixel cap for every decoder: declared sizes above it are
// refused before anything is allocated.
inline constexpr int64_t MAX_IMAGE_PIXELS = int64_t(1) << 28;
// True when W x H is within the system's pixel cap.
inline bool IsImageSizeWithinCap(int64_t W, int64_t H) {
  return W >= 0 && H >= 0 && W <= MAX_IMAGE_PIXELS && H <= MAX_IMAGE_PIXELS && W * H <= MAX_IMAGE_PIXELS;
}
// The most pixels a decoder of this thread may allocate for one picture:
// MAX_IMAGE_PIXELS, or less while a TImagePixelBudget lives on the thread.
int64_t ImagePixelBudget();
// Lowers the budget of the thread's decoders for its life (pictures made
// for a purpose that never needs them whole, such as thumbnails); a budget
// above the one in force changes nothing.
class TImagePixelBudget {
public:
  explicit TImagePixelBudget(int64_t Pixels);
  ~TImagePixelBudget();
  TImagePixelBudget(const TImagePixelBudget&) = delete;
  TImagePixelBudget& operator=(const TImagePixelBudget&) = delete;

private:
  int64_t FSaved;
};
// True when W x H is a picture size a decoder of this thread may allocate:
// within the cap and the thread's budget.
inline bool IsImageSizeAllowed(int64_t W, int64_t H) {
  return IsImageSizeWithinCap(W, H) && W * H <= ImagePixelBudget();
}

// Leading characters below 33 skipped, one leading '*' skipped, a '.' put in
// front when missing: "*.jpg", ".jpg" and "jpg" all give ".jpg".
String NormalizeImageExt(const String& Ext);

// Appends one registry entry. Install time only.
void RegisterImageLoader(TImageLoadFunc LoadFunc, std::initializer_list<String> Extensions);
void RegisterImageLoader(TImageLoadFunc LoadFunc, const std::vector<String>& Extensions);
// Inserts the entry in front of the first entry of Before (appends when
// Before has none): loaders of libraries above the image units take their
// fixed place in the order. Install time only.
void RegisterImageLoaderBefore(TImageLoadFunc Before, TImageLoadFunc LoadFunc, const std::vector<String>& Extensions);
struct TImageLoaderEntry {
  TImageLoadFunc Load;
  std::vector<String> Extensions;
};
// The registry as it stands (tests iterate it).
const std::vector<TImageLoaderEntry>& ImageLoaders();

// Unassigned until the project model installs its orientation filter.
extern TLoadFilter DEFLOADFILTER;

// The first store a matching loader makes (new reference), or nil; a stream
// handed over with TakeOwnership is consumed either way. An empty FN tries
// every loader; ".bmp" (lower case) holding PNG data counts as ".png".
TBitmapStore* LoadStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
// A new image over LoadStore(..., DEFLOADFILTER), or nil.
TImage* LoadImageEx(TStream* Src, const String& FN, bool TakeOwnership);
TImage* LoadImage(TStream* Src, const String& FN);
// Through the ReadFile hook; nil for a missing file, exceptions swallowed.
TImage* LoadImageFromFile(const String& FN);
// Pictures compiled into the program; FN only chooses the loader.
TImage* LoadImageFromStrRes(const std::string& Data, const String& FN);
