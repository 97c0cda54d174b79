#pragma once
// Bilinear resizing of whole bitmaps and rectangles of bitmaps, over a
// neutral description of pixel rows so that row-table bitmaps, direct bitmaps
// and plain memory all go through the same code.
//
// Horizontal interpolation follows a per-column map built once per width
// pair; vertical interpolation mixes two source rows into a row buffer
// (MixBytesAlpha) and runs the same horizontal step. Weights are 8-bit
// (0 to 256); each byte is a + floor((b - a) * w / 256). No prefiltering:
// shrinking uses the two nearest columns and rows only. Reentrant; a
// TBilinearParams must not be shared by threads running at once.

#include <cstdint>
#include <vector>

#include "graphics/core/SysBitmap.h"
#include "graphics/ops/Forward.h"

// Rows of pixels of (BitsPerPixel - 1) div 8 + 1 bytes each; rows may lie
// anywhere. The record copies row addresses, never pixels.
struct TBitmapParams {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 0;
  TScanLines Rows;

  int32_t BytesPerPixel() const { return (BitsPerPixel - 1) / 8 + 1; }
  bool IsEmpty() const { return Width < 1 || Height < 1 || Rows.empty(); }
};

// One destination column: the left source column and the weight (0 to 256)
// of the column after it.
struct TMap {
  uint32_t Index = 0;
  uint32_t Weight = 0;
};

// Writes one destination row of DstW pixels from one source row.
using TXResizeProc = void (*)(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);

// Reusable state of BilinearResizeCustom: the map is rebuilt only when a width
// changes; the buffer and the map only grow.
struct TBilinearParams {
  TXResizeProc Proc = nullptr;
  std::vector<uint8_t> Buffer;
  std::vector<TMap> Map;
  int32_t SrcW = -1;
  int32_t DstW = -1;
};

// Whole Src into whole Dst; false (nothing written) unless both carry the same
// format object of 8, 24 or 32 bits per pixel and each is a row-table or a
// direct bitmap.
bool BilinearResizeAuto(TBitmap* Dst, TBitmap* Src);
// Destination first. Sizes below 1 write nothing.
void BilinearResize8(const TBitmapParams& Dst, const TBitmapParams& Src);
void BilinearResize24(const TBitmapParams& Dst, const TBitmapParams& Src);
void BilinearResize32(const TBitmapParams& Dst, const TBitmapParams& Src);
// Reads 3-byte pixels and writes the first three bytes of 4-byte pixels
// (the fourth bytes become 0 for a one-row source, else they are kept).
void BilinearResize24To32(const TBitmapParams& Dst, const TBitmapParams& Src);
// The resampling loop with a caller-chosen row procedure.
void BilinearResizeCustom(TBilinearParams& Params, const TBitmapParams& Dst, const TBitmapParams& Src);

// The bitmap's own rows; the Ex forms a rectangle of them (cut to the bitmap,
// an empty cut giving a 0 x 0 record).
TBitmapParams SysBitmap2BitmapParams(TSysBitmap* Bitmap);
TBitmapParams SysBitmap2BitmapParamsEx(TSysBitmap* Bitmap, const TRect& R);
TBitmapParams DirectBitmap2BitmapParams(TDirectBitmap* Bitmap);
TBitmapParams DirectBitmap2BitmapParamsEx(TDirectBitmap* Bitmap, const TRect& R);
// Rows in Buffer (set to height x width x bytes zeroed bytes), following each
// other without gaps. Buffer must outlive every use of the record.
TBitmapParams AllocMemBitmap(int32_t Width, int32_t Height, int32_t BitsPerPixel, std::vector<uint8_t>& Buffer);

// The column map for DstW destination columns from SrcW source columns.
void BuildColumnMap(std::vector<TMap>& Map, int32_t DstW, int32_t SrcW);

// Row procedures: resize (by the map), copy (DstW pixels unchanged) and fill
// (source pixel 0 everywhere), for 1, 3 and 4-byte pixels and 3 to 4 bytes
// (the fourth destination byte left as it is).
void XResizeBytes(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XCopyBytes(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XFillBytes(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XResizeFColors(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XCopyFColors(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XFillFColors(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XResizeFColorsA(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XCopyFColorsA(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XFillFColorsA(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XResize24To32(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XCopy24To32(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
void XFill24To32(uint8_t* Dst, const uint8_t* Src, const TMap* Maps, int32_t DstW);
