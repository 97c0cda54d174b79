#pragma once
// Row-table bitmaps: views over rows that live anywhere.
//
// A TSysBitmap never owns row memory; its descendants say who does:
// TRefBitmap keeps the owner of foreign memory alive, TCropBitmap views a
// rectangle of another bitmap, TSysDirectWrapper views a TDirectBitmap. A view
// must not outlive memory it does not own.

#include <vector>

#include "graphics/core/Bitmap.h"

using TScanLines = std::vector<uint8_t*>;

class TSysBitmap : public TBitmap {
public:
  VC_BITMAP_CLASS(TSysBitmap, TBitmap::Class())

  // Stride: bytes from one row to the next when rows are evenly spaced
  // (negative for bottom-up memory), 0 when they are not.
  TSysBitmap(const TSize& Size, TPixelFormat* PF, TScanLines Scanlines, int32_t Stride);
  // Re-points the bitmap; the caller answers for the new rows.
  void SetParams(const TSize& Size, TPixelFormat* PF, TScanLines Scanlines, int32_t Stride);

  int32_t Stride = 0;
  uint8_t* const* Scanlines() const { return FScanlines.data(); }
  uint8_t* Pixels8(int32_t Y) const { return FScanlines[size_t(Y)]; }
  uint16_t* Pixels16(int32_t Y) const { return reinterpret_cast<uint16_t*>(FScanlines[size_t(Y)]); }
  TFColor* Pixels24(int32_t Y) const { return reinterpret_cast<TFColor*>(FScanlines[size_t(Y)]); }
  TFColorA* Pixels32(int32_t Y) const { return reinterpret_cast<TFColorA*>(FScanlines[size_t(Y)]); }
  TFColor16* Pixels64(int32_t Y) const { return reinterpret_cast<TFColor16*>(FScanlines[size_t(Y)]); }
  int32_t PixelSize() const { return PixelFormat->BytesPerPixel; }
  // Bytes from one row to the next over rows Top..Bottom-1 when they lie
  // evenly spaced top-down in memory, declared by Stride or not (rows of one
  // block seen through a table); 0 when they do not.
  int32_t DownStride(int32_t Top, int32_t Bottom) const;

  int32_t GetPixels(std::span<uint8_t> Dst, int32_t DstOffset, int32_t X, int32_t Y, int32_t Count) override;
  // The typed forms read the bitmap's own bytes into the array's storage at
  // element DstIndex, as far as the array has room.
  void GetPixels8(std::span<uint8_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels16(std::span<uint16_t> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels24(std::span<TFColor> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels32(std::span<TFColorA> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;
  void GetPixels64(std::span<TFColor16> Dst, int32_t DstIndex, int32_t X, int32_t Y, int32_t Count) override;

  // Copies the block of Src at SrcPos into DstRect (both clipped), converting
  // formats, with progress per row (a false answer stops; 1.0 is reported at
  // the end either way). PremulMode 255 then premultiplies each written pixel
  // of alpha below 255 by c * a div 255, 256 by c * a shr 8; any other value,
  // and any destination without 4-byte pixels with alpha, leaves them.
  virtual void AssignPixels(const TRect& DstRect, TBitmap* Src, const TPoint& SrcPos, int32_t PremulMode = 0);
  void Assign(TBitmap* Src) { AssignPixels(Rect(0, 0, Width, Height), Src, {0, 0}, 0); }
  // Fills R (clipped) with Color converted from PF_BGRA8 into the bitmap's
  // format; reports 1.0 at the end.
  void FillRect(const TRect& R, const TFColorA& Color);

protected:
  TScanLines FScanlines;
};

// Rows owned by Owner, released with the view when OwnsOwner.
class TRefBitmap : public TSysBitmap {
public:
  VC_BITMAP_CLASS(TRefBitmap, TSysBitmap::Class())

  TRefBitmap(const TSize& Size, TPixelFormat* PF, TScanLines Scanlines, int32_t Stride, TRefObject* Owner,
             bool OwnsOwner);

  TRefObject* Owner = nullptr;
  bool OwnsOwner = false;

protected:
  void Dispose() override;
};

// A rectangle of Src (clipped to it; an empty result gives a 0 x 0 view),
// with Src's format and stride; Src is released with the view when OwnsSrc.
class TCropBitmap : public TRefBitmap {
public:
  VC_BITMAP_CLASS(TCropBitmap, TRefBitmap::Class())

  TCropBitmap(const TRect& R, TSysBitmap* Src, bool OwnsSrc);
};

// The rows of a TDirectBitmap, released with the view when OwnsDirect.
class TSysDirectWrapper : public TSysBitmap {
public:
  VC_BITMAP_CLASS(TSysDirectWrapper, TSysBitmap::Class())

  TSysDirectWrapper(TDirectBitmap* Direct, bool OwnsDirect);

  TDirectBitmap* Direct = nullptr;
  bool OwnsDirect = false;

protected:
  void Dispose() override;
};

// ALLOCBITMAP with AClass TSysBitmap: a new reference, or nil.
TSysBitmap* AllocSysBitmap(int32_t W, int32_t H, TPixelFormat* PF);
TSysBitmap* AllocSysBitmap(const TSize& Size, TPixelFormat* PF);
// A new TDirectBitmap inside a TSysDirectWrapper that owns it.
TSysBitmap* AllocDirectSysBitmap(int32_t W, int32_t H, TPixelFormat* PF);
TSysBitmap* AllocDirectSysBitmapSize(const TSize& Size, TPixelFormat* PF);
