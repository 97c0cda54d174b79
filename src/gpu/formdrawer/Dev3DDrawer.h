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
// Opaque fills are held back until something else is drawn: the part of a
// held fill that a later opaque fill or opaque picture hides is never drawn
// (a window's background, its panels and a picture over them cost one layer
// of pixels, not four). A picture is opaque when its level 0 has no alpha or
// only 255 (TImageTex::Opaque) and it is drawn axis-aligned at full opacity.
// Opaque fills and pictures replace the pixels under them (no blending).
// Mip levels are made and sampled only for pictures drawn at less than half
// their size: down to half, bilinear sampling of level 0 reads every texel.
//
// InstallHardwareFormDrawer makes this the drawer of every form
// (ALLOCFORMDRAWER, chained to the previous hook). Painting thread only.

#include <cstdint>
#include <vector>

#include "gpu/DrawDevice.h"
#include "platform/forms/DevDrawer.h"

class T3DScreen;
class TDrawForm;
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
  TRect Clip = NullRect;                      // the clip last applied to Screen
  TRect LastPresent = NullRect;               // the rectangle the last present was asked for
  int64_t FilledPixels = 0;                   // pixels of the fills drawn so far

  TDevDrawMode GetDrawMode() override { return ddm_Hardware; }
  void SetDevParams(uint64_t AHandle, const TRect& Rect) override;
  void BeginUpdate(const TRect& Rect) override;
  void FillRect(const TRect& Rect, const TFColorA& Color) override;
  void DrawImage(TImage* Image, const TRect& Rect, const TDrawTransform& Transform) override;
  TRect EndUpdate() override;
  bool Present(TRefreshParams* Params) override;

  TTextureManager6* GetManager();
  // Limits drawing to Rect within the drawer; false (state untouched, Clip
  // EmptyRect) when nothing of it is inside.
  bool SetClip(const TRect& Rect);
  bool ResetClip() { return SetClip(SizeToRect(Size)); }
  // Draws the held fills, in their order.
  void FlushFills();

protected:
  void Dispose() override;

private:
  struct THeldFill {
    TRect Rect;
    TFColorA Color;
  };
  std::vector<THeldFill> FHeld;

  // Cuts R out of the held fills.
  void HideUnder(const TRect& R);
  void DrawFill(const TRect& Rect, const TFColorA& Color);
};

// Attaches a GPU drawer and its surface to Form when 3-D drawing is
// enabled; a software request gets the GPU drawer too.
bool AllocDev3DFormDrawer(TDrawForm* Form, TDevDrawMode Mode);
// Installs AllocDev3DFormDrawer as ALLOCFORMDRAWER, keeping the previous
// hook; once per process.
void InstallHardwareFormDrawer();
