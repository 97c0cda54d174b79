#pragma once
// A decoded picture whose planes are textures of a scene screen.
//
// Frame sources fill a T3DYUV plane by plane through LockTexture and
// UnLockTexture, writing straight into the bitmap that stands for the
// texture's memory; the video frame draws the textures. A picture is held as
// Y, U and V planes (4:2:0, chroma at half width and height, truncated), as
// one packed RGBA plane when it has alpha, or as one grey plane on an engine
// without shaders or one-channel textures.
//
// The locked rectangle of a full-size plane is LockSize: up to 8 pixels wider
// and higher than the picture (never beyond the next power of two), and the
// unlock repeats the edge pixels of 8-bit planes into that margin so filtered
// sampling at the right and bottom edges reads copies of the edge.
//
// The image's monitor guards the textures, LockCount and Blocked for the whole
// of each operation; ReleaseTextures and SetBlocked wait while a plane is
// locked, so a producer thread may fill an image that another thread releases.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "gpu/CustomTexture.h"
#include "gpu/Forward.h"
#include "media/frames/VideoSource.h"

class T3DYUV;

// A texture whose pixels come only from lock and unlock, never from the
// texture's own update path.
class TYUVLockTexture : public TCustomTexture {
public:
  TYUVLockTexture(T3DScreen* Screen, int32_t Width, int32_t Height, TTextureType Type);

  T3DYUV* Owner = nullptr;  // not owned; read and cleared under the screen's object list

  // The owner lets the plane go: it no longer has an owner to wait for,
  // though the screen may keep it a little longer.
  void LeaveOwner();

  void DoUpdateTexture(TSysBitmap*) override {}
  // The screen takes its textures back (a new device after a resize) from
  // its own thread: the device texture goes once no producer has a plane of
  // the owner locked or is uploading one.
  void Clear3DObjects() override;
  // A device texture made again (the screen's new renderer) takes back the
  // picture the last one showed: a paused preview keeps its frame across a
  // resize, where nothing would upload it again until playback goes on.
  void PerformUpdateTexture() override;

private:
  std::vector<uint8_t> Kept;  // the last device texture's texels, rows of its allocation
  TSize KeptSize;
};

// One 8-bit normalised channel: the planes of 8-bit pictures.
class TVideoTexture : public TYUVLockTexture {
public:
  TVideoTexture(T3DScreen* Screen, int32_t Width, int32_t Height);
};

// One 16-bit normalised channel: the planes of deeper pictures.
class T16BitTexture : public TYUVLockTexture {
public:
  T16BitTexture(T3DScreen* Screen, int32_t Width, int32_t Height);
};

// Four 8-bit channels, blue first: the plane of a picture with alpha.
class TRGBATexture : public TYUVLockTexture {
public:
  TRGBATexture(T3DScreen* Screen, int32_t Width, int32_t Height);
};

// The grey plane of an engine without one-channel textures.
class TGrayScaleTexture : public TYUVLockTexture {
public:
  TGrayScaleTexture(T3DScreen* Screen, int32_t Width, int32_t Height);
};

class T3DYUV : public TYUVImage {
public:
  // Makes the textures on Screen (see the header comment for which), their
  // device textures at once, or with Deferred at the first lock of each
  // (which must then come from the thread that owns the device).
  T3DYUV(T3DScreen* Screen, int32_t Width, int32_t Height, bool IsRGBA, bool Is16Bit, bool Deferred = false);

  TYUVLockTexture* TexY = nullptr;  // all five owned; nil when not made
  TYUVLockTexture* TexU = nullptr;
  TYUVLockTexture* TexV = nullptr;
  TYUVLockTexture* TexRGBA = nullptr;
  TYUVLockTexture* TexGray = nullptr;
  int32_t LockCount = 0;
  TSize LockSize;
  bool Blocked = false;
  bool Is16Bit = false;
  // Called with the image when it is disposed; set by the 3-D drawer.
  std::function<void(T3DYUV*)> OnDispose;

  // A bitmap (new reference) of the plane's locked rectangle; nil when
  // blocked or the plane has no device texture. Pair with UnLockTexture.
  TSysBitmap* LockTexture(TFrameComponent Component) override;
  // Fills the margin and uploads (releasing Bitmap); false when blocked, when
  // the plane has no texture or the surface refuses the bitmap.
  bool UnLockTexture(TFrameComponent Component, TSysBitmap* Bitmap) override;
  void Preload() override;

  TSize GetLockSize() const { return LockSize; }
  // Repeats the last column and row of an 8-bit plane or of the RGBA plane
  // of the picture into the rest of Bitmap, the bottom-right corner taking
  // the last sample: the programs' filtering reaches past the picture's last
  // texel.
  void FillEdges(int32_t Component, TSysBitmap* Bitmap) const;
  // Waits until no plane is locked, then frees the textures for good and
  // forgets OnDispose.
  void ReleaseTextures();
  // Waits until no plane is locked before a change.
  void SetBlocked(bool Value);
  // Holder of the monitor only: waits until no plane is locked.
  void WaitUnlocked();

protected:
  void Dispose() override;

private:
  TYUVLockTexture* TextureOf(TFrameComponent Component) const;
};
