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
// 3-D scenes into Screen during a paint, saving and restoring its state.
//
// InstallHardwareFormDrawer makes this the drawer of every form
// (ALLOCFORMDRAWER, chained to the previous hook). Painting thread only.

#include <cstdint>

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

protected:
  void Dispose() override;
};

// Attaches a GPU drawer and its surface to Form when 3-D drawing is
// enabled; a software request gets the GPU drawer too.
bool AllocDev3DFormDrawer(TDrawForm* Form, TDevDrawMode Mode);
// Installs AllocDev3DFormDrawer as ALLOCFORMDRAWER, keeping the previous
// hook; once per process.
void InstallHardwareFormDrawer();
