#pragma once
// Textures of a scene screen whose pixels come from the CPU.
//
// TCustomTexture is allocated on the device at power-of-two sizes of at
// least 32 texels per side and uploaded on first need: the subclass writes
// its image into the locked level 0 (DoUpdateTexture); further mip levels are
// averaged down from the level above. Texture positions are given in image
// pixels and normalised by the allocation size. Level L's image lies at the
// top-left of that level, row 0 on top.

#include <cstdint>

#include "base/BasicTypes.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Object3D.h"
#include "graphics/core/SysBitmap.h"

// The smallest power of two not below Size, at least 32; 0 (and Inv 0) for
// Size 0 or below. Inv := 1 / answer.
int32_t NearestTexSize(int32_t Size, double& Inv);

// A view of premultiplied BGRA pixels handed to DoUpdateTexture.
class TSysBitmapPrem : public TSysBitmap {
public:
  VC_BITMAP_CLASS(TSysBitmapPrem, TSysBitmap::Class())
  using TSysBitmap::TSysBitmap;
};

class TCustomTexture : public T3DObject {
public:
  explicit TCustomTexture(T3DScreen* Screen);

  T3DTexture* Texture = nullptr;  // owned
  TTextureType TextureType = tt_Managed;
  TSize Size;
  int32_t TexWidth = 0, TexHeight = 0;
  double InvTexWidth = 0, InvTexHeight = 0;
  bool MipMaps = false;
  double MipLODBias = 0;
  bool MipLevelsNeeded = false;
  bool Premultiplied = false;
  bool Uploaded = false;
  bool NearestFilter = false;
  uint8_t Opacity = 255;

  void Clear3DObjects() override;
  // The device texture, made and uploaded when needed (not a new
  // reference); nil while it cannot be made.
  virtual T3DTexture* GetTexture();
  virtual void SetSize(const TSize& ASize);
  // Size with a device texture of exactly that size (no power-of-two
  // allocation): for targets drawn and read whole, never tiled or mipmapped.
  void SetExactSize(const TSize& ASize);
  // Size with a device texture of Alloc (at least Size): planes that are
  // sampled together at one coordinate need allocations in proportion.
  void SetAllocatedSize(const TSize& ASize, const TSize& Alloc);
  // Writes the image into the locked level 0.
  virtual void DoUpdateTexture(TSysBitmap* Bitmap) = 0;
  virtual void PerformUpdateTexture();
  virtual void Preload();

  void SetTextureType(TTextureType T);
  void SetAnisotropic(bool Value);
  void SetPremultipled(bool Value);
  void SetTexturePos(TVertexParams& V, double X, double Y) const;
  void SetTexturePosEx(TVertexParams& V, double X, double Y, int32_t Stage) const;
  // Rect in level Level's own pixels, clipped to the level's allocation.
  bool LockTexture(const TRect& Rect, TSysBitmap*& Bitmap, int32_t Level);
  bool UnlockTexture(TSysBitmap*& Bitmap, int32_t Level);
};

// A device texture a subclass makes itself.
class TCustomColoringTexture : public T3DObject {
public:
  using T3DObject::T3DObject;
  T3DTexture* Texture = nullptr;  // owned
  void Clear3DObjects() override;
  virtual T3DTexture* GetTexture() = 0;
};
