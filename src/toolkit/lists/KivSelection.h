#pragma once
// The themed selection frame, drawn from nine-patch masks tinted with the
// view's focus tone (the focus ring for the focused item, a ring with a
// light fill for a selected one, both for a selected focused item), and the
// drop-shadow images laid under thumbnails. The masks load on first use
// from the built-in pictures; frames of the same size and state share one
// stretched bitmap. InstallKivSelection puts the themed frames into
// ALLOCSELECTION. The caches are process-wide and main thread only.

#include <cstdint>

#include "base/Types.h"
#include "toolkit/lists/VirtualSelection.h"

class TControlStyles;
class TImage;
class TListTheme;

// A shadow image and where it lies relative to the shaded rectangle's
// coordinates; the image is owned by the record's holder.
struct TShadowImageParams {
  TImage* Image = nullptr;
  TPoint Offset;
};

// The shadow reaches 8 pixels left and above, 12 right and below.
inline constexpr TMargins DEFSHMARG{8, 8, 12, 12};

class TKivSelection : public TVirtualSelection {
public:
  using TVirtualSelection::TVirtualSelection;

  TListTheme* FallbackTheme = nullptr;  // a reference, made on the first fallback paint
  TImage* FrameImage = nullptr;         // a reference, named by its cache key

  void SetActive(bool Value) override;
  void DoPaint(TDrawSurface* Surface) override;

protected:
  void Dispose() override;
};

TVirtualSelection* AllocKivSelection(TDrawFrame* AFrame, const TPoint& Origin, const TSize& Size);
// Loads the masks and makes ALLOCSELECTION the themed frames.
void InstallKivSelection();
// Frees the masks, the last frame image and the shadow cache.
void ReleaseKivSelectionTheme();
// False when the focus ring could not be decoded.
bool KivSelectionMasksLoaded();

// Brings Image (a reference or nil) up to date for a frame of W x H in that
// state: released when nothing is to be drawn; true when it was replaced or
// released.
bool UpdateSelectionImage(TImage*& Image, int32_t W, int32_t H, bool Active, bool IsActiveChild, bool Shown,
                          TControlStyles* Styles);

// The shadow image of W x H stretched from the shadow nine-patch (borders
// 30), cached by size; a new reference, nil for a side below 1.
TImage* GetShadow32Image(int32_t W, int32_t H);
// The shadow of R grown by Margins: true when the image was replaced or the
// offset changed; the image is replaced only when its size differs.
bool UpdateShadow32Ex(TShadowImageParams& Shadow, const TRect& R, const TMargins& Margins);
bool UpdateShadow32(TShadowImageParams& Shadow, const TRect& R);
// Releases the record's image.
void FreeShadowParams(TShadowImageParams& Shadow);
// Shadow images cached so far.
int32_t ShadowImageCacheCount();
