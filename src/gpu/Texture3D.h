#pragma once
// Device textures and their surfaces (mip levels or render targets).

#include <cstddef>
#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"
#include "gpu/Forward.h"
#include "graphics/core/Forward.h"

class T3DTexture : public TRefObject {
public:
  TTextureType TextureType = tt_Managed;
  // The texels carry premultiplied colour (set by the scene layer).
  bool Premultiplied = false;
  // The scene object owning the texture stores its release routine here.
  TDestroyRequest OnDestroyRequest;

  // The surface of a mip level (not a new reference; the texture keeps it).
  virtual T3DSurface* GetSurface(int32_t Level) = 0;
  virtual void Preload() = 0;
  virtual int32_t GetLevelsCount() = 0;
  virtual void SetAddressMode(TTextureAddressMode U, TTextureAddressMode V) = 0;
  virtual void GetAddressMode(TTextureAddressMode& U, TTextureAddressMode& V) = 0;
  virtual void SetFiltering(TTextureFiltering Filtering) = 0;
  virtual void GetFiltering(TTextureFiltering& Filtering) = 0;
  virtual void SetMipLevelsUsage(bool Use) = 0;
  virtual void SetMipLODBias(float Bias) = 0;
};

class T3DSurface : public TRefObject {
public:
  // Copies the top-left part of the surface into Bitmap, converted to its
  // format, top row first.
  virtual bool GetData(TSysBitmap* Bitmap) = 0;
  virtual TSize GetSize() = 0;
  virtual TPixelFormat* GetPixelFormat() = 0;
  // A bitmap (new reference) whose pixels Unlock writes into Rect; the
  // surface's current contents are not read.
  virtual TSysBitmap* Lock(const TRect& Rect, bool Flag) = 0;
  // Writes and releases Bitmap; false (nothing written) for a bitmap of
  // another size.
  virtual bool Unlock(TSysBitmap*& Bitmap) = 0;
  // Writes Rect straight from the caller's rows, without the copy a Lock
  // makes: Rows is the top row, in the layout of GetPixelFormat, and each
  // further row lies Stride bytes after the one above. False (nothing
  // written) when the surface cannot take rows so; the caller then locks.
  virtual bool WriteRows(const TRect&, const uint8_t*, int32_t) { return false; }
  // For the back buffer of a window the window system shows from memory:
  // where that memory holds Rect's pixels (the top row; Stride set), nil
  // when there is no such memory. Rows written there and then passed to
  // WriteRows need not be read back for the present when nothing draws over
  // them before it (T3DRenderer::WrittenRowsShown). Good until the present.
  virtual uint8_t* WindowRows(const TRect&, int32_t&) { return nullptr; }
  // Copies Rect of the surface into the window's rows (WindowRows); false
  // when it cannot.
  virtual bool ReadWindowRows(const TRect&) { return false; }
  // Copies the first Count bytes of the surface's texels, rows of its whole
  // width top row first with nothing between them, into Dst (a surface of one
  // byte a texel gives planes laid out row after row). False, Dst untouched,
  // when the surface holds fewer bytes or cannot be read so.
  virtual bool ReadBytes(uint8_t*, size_t) { return false; }
  // ReadBytes in two steps: QueueReadBytes starts the copy of the first
  // Count bytes and answers its number (-1: cannot, ReadBytes serves),
  // drawing may go on, and TakeReadBytes waits for it and fills Dst (nil:
  // drops it). Every queued read is taken once.
  virtual int32_t QueueReadBytes(size_t) { return -1; }
  virtual bool TakeReadBytes(int32_t, uint8_t*, size_t) { return false; }
  // Rect of the surface (row 0 its first row) as four floats a texel, red,
  // green, blue, alpha, top row first, rows tightly packed, into Dst. False
  // when the rectangle does not lie within the surface or it cannot be read
  // so.
  virtual bool ReadRectFloats(const TRect&, float*) { return false; }
};

class TVolumeSurface : public T3DSurface {
public:
  // A 32-bit bitmap (new reference) of the slices Front..Back-1 stacked.
  virtual TSysBitmap* LockBox(int32_t Level, int32_t Left, int32_t Top, int32_t Front, int32_t Right, int32_t Bottom,
                              int32_t Back) = 0;
  virtual bool UnlockBox(int32_t Level, TSysBitmap* Bitmap) = 0;
};
