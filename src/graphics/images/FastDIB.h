#pragma once
// Device-independent bitmaps laid out exactly like a BMP file's pixel array.
//
// A TFastDIB holds one block of rows padded to four bytes, memory row 0 first
// (the bottom row of the picture when the height is positive), with its own
// BMP information header carrying the colour table or the bit-field masks.
// TDibBitmap presents a DIB as a TSysBitmap whose row 0 is the top of the
// picture (Stride is minus RowStride). InstallDibAllocLink puts the DIB link
// at the head of ALLOCBITMAP, so requests for row-table bitmaps yield DIBs
// that the GPU and platform code can read directly.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/SysBitmap.h"

class TStream;

#pragma pack(push, 1)
struct TBitmapFileHeader {
  uint16_t bfType = 0;
  uint32_t bfSize = 0;
  uint16_t bfReserved1 = 0;
  uint16_t bfReserved2 = 0;
  uint32_t bfOffBits = 0;
};
struct TBitmapCoreHeader {
  uint32_t bcSize = 0;
  uint16_t bcWidth = 0;
  uint16_t bcHeight = 0;
  uint16_t bcPlanes = 0;
  uint16_t bcBitCount = 0;
};
struct TBMInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
struct TRGBTriple {
  uint8_t rgbtBlue, rgbtGreen, rgbtRed;
};
struct TRGBQuad {
  uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
using TFColorTable = TFColorA[256];
// The header followed by the colour table or, in its first 12 bytes, the
// red, green and blue masks.
struct TBMInfo {
  TBMInfoHeader bmiHeader;
  union {
    TFColorTable bmiColors;
    uint32_t Masks[3];
  };
  TBMInfo() : bmiHeader(), bmiColors() {}
};
#pragma pack(pop)
static_assert(sizeof(TBitmapFileHeader) == 14 && sizeof(TBMInfoHeader) == 40 && sizeof(TBMInfo) == 1064);

class TFastDIB : public TRefObject {
public:
  TFastDIB();

  std::function<void(TFastDIB* Sender)> OnResize;
  int32_t RowStride = 0;
  int32_t RowCount = 0;
  int32_t RowPadding = 0;
  uint8_t* PixelData = nullptr;
  TFColorTable* ColorTable = nullptr;  // always Info's own table
  TBMInfo Info;
  uint8_t BlueBits = 0, GreenBits = 0, RedBits = 0;
  uint8_t BlueLoss = 0, GreenLoss = 0, RedLoss = 0;
  uint8_t GreenShift = 0, RedShift = 0;
  bool OwnsPixelData = true;

  int32_t Width() const { return Info.bmiHeader.biWidth; }
  int32_t Height() const { return Info.bmiHeader.biHeight; }
  int32_t BitCount() const { return Info.bmiHeader.biBitCount; }
  // Memory row I (0 is the first in memory).
  uint8_t* Row(int32_t I) const { return FRows[size_t(I)]; }
  uint8_t* const* RowTable() const { return FRows.data(); }

  void SetSize(int32_t W, int32_t H, int32_t BitCount);
  void SetSizeEx(int32_t W, int32_t H, int32_t BitCount, int32_t RBits, int32_t GBits, int32_t BBits);
  void SetSizeIndirect(const TBMInfo& AInfo);
  // Bits only decides whether an unchanged layout may be kept; the DIB
  // always allocates its own memory. A size beyond the picture cap
  // (MAX_IMAGE_PIXELS) is refused with a log line and leaves the DIB 0 x 0.
  void SetInterface(const void* Bits, int32_t W, int32_t H, int32_t BitCount, int32_t RBits, int32_t GBits,
                    int32_t BBits);
  void SetInterfaceIndirect(const void* Bits, const TBMInfo& AInfo);
  // Creates DIB when nil; lays it out unless size and bit count match.
  static void NeedDIB(TFastDIB*& DIB, int32_t W, int32_t H, int32_t BitCount);
  void MakeCopy(TFastDIB* Src, bool CopyBits);
  TFastDIB* Duplicate();
  // Takes over Src's layout and memory, then releases Src.
  void Assign(TFastDIB* Src);

  uint8_t GetPixelB(int32_t X, int32_t Y) const;
  void SetPixelB(int32_t X, int32_t Y, uint8_t Index);
  TFColor GetPixel(int32_t X, int32_t Y) const;
  void SetPixel(int32_t X, int32_t Y, const TFColor& Color);

  void ClearB(uint32_t Value);
  void Clear(const TFColor&) {}  // the method form does nothing
  void CopyRect(TFastDIB* Src, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SrcX, int32_t SrcY);
  void FillColors(int32_t From, int32_t To, std::span<const TFColor> Colors);
  void ShiftColors(int32_t From, int32_t To, int32_t Amount);
  // No effect on this platform.
  void SetSubset(TFastDIB*, int32_t, int32_t, int32_t, int32_t) {}
  void UpdateColors() {}

  // Never raises: false on failure, and after an exception the DIB is an
  // empty 24-bit one. Sizes are checked against the data present.
  bool LoadFromStream(TStream* Stream, bool FixAlpha);
  bool LoadFromFile(const String& FileName, bool FixAlpha);
  void SaveToStream(TStream* Stream);
  void SaveToFile(const String& FileName);

protected:
  void Dispose() override;

private:
  std::vector<uint8_t> FMemory;
  std::vector<uint8_t*> FRows;
};

// Reads the headers from a buffer of N bytes holding a BMP file's start; the
// result is bfOffBits. Never reads past N; an unknown header size leaves Info
// zeroed.
uint32_t LoadHeader(std::span<const uint8_t> Buffer, TBMInfo& Info);
// Run-length decoders into DIB's memory rows; they stop at the data's end,
// the row's end and the last row.
void DecodeRLE8(TFastDIB* DIB, std::span<const uint8_t> Data);
void DecodeRLE4(TFastDIB* DIB, std::span<const uint8_t> Data);

void ClearB(TFastDIB* DIB, uint32_t Value);
void Clear(TFastDIB* DIB, const TFColor& Color);
void SetAlphaChannel(TFastDIB* Dst, TFastDIB* Src);
void MultiplyAlpha(TFastDIB* DIB);
void SwapChannels(TFastDIB* DIB);
void CorrectDIB32Alpha(TFastDIB* DIB);
uint32_t CountColors(TFastDIB* DIB);
// The header part of Info followed by the pixels (the caller owns it).
std::vector<uint8_t> PackedDIB(TFastDIB* DIB);

TFColor FRGB(uint8_t R, uint8_t G, uint8_t B);
TFColorA FRGBA(uint8_t R, uint8_t G, uint8_t B, uint8_t A);
uint32_t ColorToInt(const TFColor& C);
TFColor IntToColor(uint32_t I);
uint32_t ColorToIntA(const TFColorA& C);
TFColorA IntToColorA(uint32_t I);
uint8_t ClosestColor(const TFColorTable& Table, int32_t MaxIndex, const TFColor& Color);
uint32_t Scale8(uint32_t Value, int32_t Bits);
void IntToMask(int32_t RBits, int32_t GBits, int32_t BBits, uint32_t& RMask, uint32_t& GMask, uint32_t& BMask);
void MaskToInt(uint32_t RMask, uint32_t GMask, uint32_t BMask, int32_t& RBits, int32_t& GBits, int32_t& BBits);
inline int32_t Get16Bpg() { return 0; }

class TDibBitmap : public TSysBitmap {
public:
  VC_BITMAP_CLASS(TDibBitmap, TSysBitmap::Class())

  TDibBitmap(TFastDIB* ADIB, bool AOwnsDIB, TPixelFormat* PF);

  TFastDIB* DIB = nullptr;
  bool OwnsDIB = false;

protected:
  void Dispose() override;
};

// A view of DIB in the format its bit count names (8 PF_GRAY8, 15 PF_RGB555,
// 16 PF_RGB565, 24 PF_BGR8, 32 PF_BGRA8).
TDibBitmap* GetDIBBitmap(TFastDIB* DIB, bool OwnsDIB);
// A new DIB bitmap of W x H; nil when W x H is beyond the picture cap
// (MAX_IMAGE_PIXELS), which SetSize refuses with a log line.
TDibBitmap* AllocDIBBitmap(int32_t W, int32_t H, int32_t BitCount);
TSysBitmap* AllocDIBBitmap(int32_t W, int32_t H, TPixelFormat* PF);

// Puts the DIB link at the head of ALLOCBITMAP; idempotent.
void InstallDibAllocLink();
