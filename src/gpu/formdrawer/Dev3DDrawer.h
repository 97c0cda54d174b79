#pragma once
// The GPU drawer of forms: every drawn form paints through one of these.
//
// A TDev3DDrawer draws with one scene screen over the form's device
// (TDrawDevice2): each repaint is one scene; fills become clears or
// untextured quads, images become tiled textures (one per image and drawer,
// ImageTexStore.h) placed by the toolkit's transform, and the clip rectangle
// becomes the screen's viewport with a state that maps scene point (x, y) to
// drawer pixel (x, y) whatever the clip. EndUpdate closes the scene without
// presenting; Present shows the update rectangle. The preview panel may draw
// 3-D scenes into Screen during a paint, saving and restoring its state; it
// calls FlushFills first.
//
// Fills and pictures are held back and drawn in their order when the paint
// ends (or FlushFills is called): the part of a held fill that a later
// opaque fill or opaque picture hides is never drawn (a window's background,
// its panels and the pictures over them cost one layer of pixels, not
// several, also where translucent pictures such as shadows lie between
// them). Held pictures of one texture are drawn together where nothing
// drawn between them overlaps them. A held picture keeps out of the first such hidden rectangle (a
// thumbnail's shadow is drawn only around the thumbnail). A picture is
// opaque when its level 0 has no alpha or only 255
// (TImageTex::Opaque) and it is drawn axis-aligned at full opacity. Opaque
// fills and pictures replace the pixels under them (no blending). A held
// picture keeps its texture and its pixels (the image's bitmap store) by
// reference until it is drawn, so the image may go before the paint ends;
// its pixels are read when it is drawn, so a picture changed in place during
// a paint shows its last pixels in each draw of that paint.
// Mip levels are made and sampled only for pictures drawn at less than half
// their size: down to half, bilinear sampling of level 0 reads every texel.
// Small pictures drawn without mip levels come from the drawer's atlas
// (PictureAtlas.h) instead of textures of their own, so the held pictures
// of one atlas page go to the device in one batch, whichever pictures they
// are; they are written into their cells only when the device draws them
// (a frame put together on the CPU reads their pixels).
// A whole picture reduced on the CPU is written straight into the back
// buffer (rows copied, no texture drawn) when that is the target.
//
// InstallHardwareFormDrawer makes this the drawer of every form
// (ALLOCFORMDRAWER, chained to the previous hook). Painting thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "gpu/DrawDevice.h"
#include "graphics/geometry/FloatTypes.h"
#include "platform/forms/DevDrawer.h"

class T3DScreen;
class TAtlasPage;
class TBitmapStore;
class TDrawForm;
class TImageTex;
class TPictureAtlas;
class TPictureTexture;
class TTextureManager6;

// The device of one form: the form's window handle.
class TDrawDevice2 : public TDrawDevice {
public:
  explicit TDrawDevice2(TDrawForm* AForm);
  TDrawForm* Form = nullptr;  // not owned
};

class TDev3DDrawer : public TDevDrawer {
public:
  // Takes over ADevice.
  explicit TDev3DDrawer(TDrawDevice* ADevice);

  TDrawDevice* Device = nullptr;              // owned
  T3DScreen* Screen = nullptr;                // owned, bound to Device
  TTextureManager6* TextureManager = nullptr;  // owned, made by GetManager
  TPictureAtlas* Atlas = nullptr;              // owned, made by GetAtlas
  bool UseAtlas = true;  // small pictures from the atlas; off: each from its own texture
  TRect Clip = NullRect;                      // the clip last applied to Screen
  TRect LastPresent = NullRect;               // the rectangle the last present was asked for
  int64_t FilledPixels = 0;                   // pixels of the fills drawn so far
  int64_t PicturePixels = 0;  // pixels of the pictures' boxes drawn so far, hidden parts left out
  int64_t PicturesWrittenFirst = 0;  // pictures written on the CPU ahead of the draws held before them
  int64_t FramesPutTogetherOnCPU = 0;  // frame ends drawn on the CPU (ComposeOnCPU)

  TDevDrawMode GetDrawMode() override { return ddm_Hardware; }
  void SetDevParams(uint64_t AHandle, const TRect& Rect) override;
  void BeginUpdate(const TRect& Rect) override;
  void FillRect(const TRect& Rect, const TFColorA& Color) override;
  void DrawImage(TImage* Image, const TRect& Rect, const TDrawTransform& Transform) override;
  TRect EndUpdate() override;
  bool Present(TRefreshParams* Params) override;

  TTextureManager6* GetManager();
  TPictureAtlas* GetAtlas();
  // Limits drawing to Rect within the drawer; false (state untouched, Clip
  // EmptyRect) when nothing of it is inside.
  bool SetClip(const TRect& Rect);
  bool ResetClip() { return SetClip(SizeToRect(Size)); }
  // Draws the held fills and pictures, in their order. FrameEnd: the last
  // drawing before the present (nothing else draws after it).
  void FlushFills(bool FrameEnd = false);
  // Whether frames may be put together on the CPU (ComposeOnCPU); on by
  // default. For tests.
  static void SetCPUFramesAllowed(bool Allowed);

protected:
  void Dispose() override;

private:
  // A fill (Tex nil) or a picture held back.
  struct THeldDraw {
    TRect Rect;  // the fill, or the picture's clip
    TFColorA Color;
    TImageTex* Tex = nullptr;  // one reference
    TBitmapStore* Pixels = nullptr;  // one reference: the picture's pixels, read until it is drawn
    TAtlasPage* Page = nullptr;  // the atlas page Tex's picture is drawn from, or nil
    TPoint Cell;                 // the page texel of the picture's pixel (0, 0)
    TFloatPoint Origin;
    TFlatVector VX, VY;
    int32_t Opacity = 255;
    bool Nearest = false, MipMaps = false, Opaque = false;
    TSize ImageSize;
    TRect Inner = EmptyRect;  // the pixels inside its edge pixels when axis-aligned
    TRect Hole = EmptyRect;   // the part of Inner a later opaque draw covers
    TRect Box;               // the pixels the draw may change
  };
  std::vector<THeldDraw> FHeld;
  // Releases what D holds.
  static void Release(THeldDraw& D);
  // The last picture DrawHeldImage drew was written on the CPU.
  bool FWroteOnCPU = false;
  // The renderer's device draws when the frame began.
  uint64_t FFrameDraws = 0;
  // At a frame's end, when the device has drawn nothing in the frame and
  // the window's rows are in memory: draws the held draws not yet drawn
  // (opaque fills and pictures, of the atlas or of tiled textures of their
  // own, placed pixel for pixel) into those
  // rows on the CPU and writes them into the back buffer, so that the
  // device's rasterizer has nothing to do for the frame. False, nothing
  // drawn, when any of them cannot be drawn so.
  bool ComposeOnCPU(std::span<const THeldDraw> Held, const std::vector<size_t>& Order, const std::vector<bool>& Early,
                    const std::vector<bool>& OnCPU);

  // Cuts R out of the held fills.
  void HideUnder(const TRect& R);
  void Hold(THeldDraw&& D);
  // The pixels a picture covers inside its edge pixels, within Clip; empty
  // when it is turned or slanted.
  static TRect InnerPixels(const TDrawTransform& Transform, const TSize& ImageSize, const TRect& Clip);
  void DrawFill(const TRect& Rect, const TFColorA& Color);
  // Fills that blend alike, in one draw.
  void DrawFills(std::span<const THeldDraw> Fills);
  // Without the opaque-drawing switch: the caller sets it.
  void DrawHeldImage(const THeldDraw& D);
  // A whole picture reduced on the CPU and written into the back buffer.
  static bool WritesOnCPU(const THeldDraw& D);
  // The pixels of the back buffer such a picture covers (its clip aside).
  TRect CPUWrittenPixels(const THeldDraw& D) const;
  // A held picture of the atlas: Part (image pixels) as one quad.
  void DrawAtlasPart(const THeldDraw& D, const TFloatRect& Part);
  // A picture reduced on the CPU, its pixels of Covered written straight
  // into the back buffer when that is the target; false when it is not.
  bool WriteReducedPicture(TPictureTexture* P, const THeldDraw& D, const TRect& Covered);
  // Whether B may go in one batch after A (same texture, or atlas page, and
  // state).
  static bool SameRun(const THeldDraw& A, const THeldDraw& B);
  // The order to draw Held in: each picture moves back to the last one of
  // its texture and state when nothing drawn between them touches its
  // pixels, so that runs of one texture (the shadows of a view's
  // thumbnails) go to the device together.
  static std::vector<size_t> DrawOrder(const std::vector<THeldDraw>& Held);
};

// Attaches a GPU drawer and its surface to Form when 3-D drawing is
// enabled; a software request gets the GPU drawer too.
bool AllocDev3DFormDrawer(TDrawForm* Form, TDevDrawMode Mode);
// Installs AllocDev3DFormDrawer as ALLOCFORMDRAWER, keeping the previous
// hook; once per process.
void InstallHardwareFormDrawer();
