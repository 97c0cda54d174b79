#pragma once
// Decoded FFmpeg frames into the program's pictures: 24- and 32-bit bitmaps,
// four-channel TYUVImages and the Y, U, V planes of a TYUVImage.
//
// The common 4:2:0 layouts (YUV420P, YUVJ420P, NV12, YUV420P10LE, P010LE) are
// copied plane by plane; every other format goes through swscale in a
// TFFVideoFormatConvertor that the caller keeps between calls (created on
// first need in the caller's variable). Format is always the frame's FFmpeg
// pixel format as the caller knows it. Nothing here logs; every function
// answers false for input that does not fit.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "graphics/core/Forward.h"
#include "graphics/core/VideoColorSpace.h"

struct AVFrame;
struct SwsContext;
class TYUVImage;

// Up to three planes of one picture, as 8- or 16-bit grey bitmaps.
struct TImagePlanes {
  TSysBitmap* Planes[3] = {};
  int32_t PlaneCount = 0;  // 1 or 3
  TSize Size;
  bool IsGray = false;  // the single plane is a grey plane

  // A W x H luma plane and two (W + 1) div 2 x (H + 1) div 2 chroma planes
  // of 8-bit grey; owned by the record until Free.
  void InitYUV422(int32_t W, int32_t H);
  void Free();
  // Y(x, y), U(x div 2, y div 2), V(x div 2, y div 2) into the first three
  // bytes of each pixel (the fourth 255); three planes and a 24- (32-) bit
  // bitmap only.
  bool CopyYUVToBitmap24(TSysBitmap* Bitmap) const;
  bool CopyYUVToBitmap32(TSysBitmap* Bitmap) const;
};

// swscale without scaling into its own buffer or into given planes; keeps the
// context while the source format and size stay the same.
class TFFVideoFormatConvertor : public TRefObject {
public:
  TFFVideoFormatConvertor(int32_t DstFormat, int32_t SwsFlags);

  uint8_t* Buffer = nullptr;
  int32_t BufferSize = 0;
  int32_t SwsFlags = 0;
  SwsContext* SwsCtx = nullptr;
  int32_t SrcFormat = -1;
  TSize SrcSize;
  uint8_t* DstData[8] = {};
  int32_t DstLinesize[8] = {};
  TSize DstSize;
  int32_t DstFormat = -1;
  TVideoYUVCoding SrcCoding;  // what an RGB destination decodes the source with

  void SetDstFormat(int32_t ADstFormat, int32_t ASwsFlags);
  // Planes of Size in the own buffer; false for an empty size.
  bool InitBuffer(const TSize& Size);
  // The destination becomes planes set with SetPicturePlane.
  void InitPicture(const TSize& Size);
  void SetPicturePlane(int32_t Index, uint8_t* Plane, int32_t LineSize);
  // Converts DstSize of the frame (which must be at least that large).
  bool ConvertFrame(const AVFrame* Frame, int32_t ASrcFormat);
  // A frame view of the destination planes (owned by the convertor).
  AVFrame* GetPAVFrame();

protected:
  void Dispose() override;

private:
  AVFrame* FDstFrame = nullptr;
};

// Scales decoded pictures straight into the encoder's 8-bit planar 4:2:0
// planes (Y, Cb, Cr): bicubic, each picture decoded by its own matrix and
// range (its tags, as the video programs read them) and written with the
// output's matrix in limited range. swscale only scales; the change of range
// and matrix is a linear map of the samples done after it (`RecodePlanes`),
// which keeps colours outside the RGB cube as the video programs do. Keeps its swscale context while the formats, sizes and
// codings stay; no allocation per picture.
class TFFPlanarScaler : public TRefObject {
public:
  // Frame (of pixel format Format) scaled whole into Width x Height planes,
  // chroma planes (Width + 1) div 2 x (Height + 1) div 2; false for a
  // picture swscale cannot take.
  bool Scale(const AVFrame* Frame, int32_t Format, uint8_t* const Planes[3], const int32_t Strides[3], int32_t Width,
             int32_t Height, TVideoMatrix OutMatrix);

protected:
  void Dispose() override;

private:
  SwsContext* FCtx = nullptr;
  int32_t FSrcFormat = -1;
  TSize FSrcSize, FDstSize;
  TVideoYUVCoding FSrcCoding;
  std::vector<int32_t> FRow;  // one row of chroma at every pixel, for the matrix change
};

// Re-codes 8-bit 4:2:0 planes (chroma left-sited, centred vertically) coded
// by From into limited range with matrix To, in place: chroma by the map's
// chroma part, luma adding the chroma filtered to each pixel. Nothing to do
// for limited range in the same matrix. Row is scratch of at least
// 2 x Width values (grown when smaller).
void RecodePlanes(uint8_t* const Planes[3], const int32_t Strides[3], int32_t Width, int32_t Height,
                  const TVideoYUVCoding& From, TVideoMatrix To, std::vector<int32_t>& Row);

// The matrix of a stream or frame by its tag (an AVColorSpace): BT.709,
// BT.601 (FCC, BT.470 B/G, SMPTE 170M), BT.2020 (either form); SMPTE 240M as
// BT.709, its near twin; untagged pictures below 720 lines are BT.601, the
// others BT.709.
TVideoMatrix VideoMatrixOf(int32_t ColorSpace, int32_t Height);
// The matrix and range of the planes AVPictureToImagePlanes makes from a
// picture of that format and tags (AVColorRange 2 or a "J" format is full
// range; swscale brings the "J" formats it converts to limited range).
TVideoYUVCoding PlaneCodingOf(int32_t PixelFormat, int32_t ColorSpace, int32_t ColorRange, int32_t Height);

// The image's planes (one for four-channel or grey pictures, else Y, U, V),
// locked; false, with nothing left locked, when a plane is missing.
bool LockYUVImage(TYUVImage* Image, TImagePlanes& Planes);
bool UnlockYUVImage(TYUVImage* Image, TImagePlanes& Planes);

bool AVPictureToImagePlanes(TImagePlanes& Planes, const AVFrame* Frame, int32_t Format,
                            TFFVideoFormatConvertor*& Convertor);
bool AVPictureToYUV(TYUVImage* Image, const AVFrame* Frame, int32_t Format, TFFVideoFormatConvertor*& Convertor);
// A decoded frame into the image as a frame source hands it out: packed
// formats with alpha as B, G, R, A bytes (`AVPictureToBGRA`), the others as
// planes (`AVPictureToYUV`); then preloaded.
bool DecodedFrameToYUV(TYUVImage* Image, const AVFrame* Frame, int32_t Format, TFFVideoFormatConvertor*& YUVConvertor,
                       TFFVideoFormatConvertor*& BGRAConvertor);
// Into a four-channel image only, as B, G, R, A bytes.
bool AVPictureToBGRA(TYUVImage* Image, const AVFrame* Frame, int32_t Format, TFFVideoFormatConvertor*& Convertor);
// Into a 24-bit (32-bit) bitmap of the frame's size, through BT.601 for the
// 4:2:0 layouts.
bool AVPictureToRGB(TSysBitmap* Bitmap, const AVFrame* Frame, int32_t Format, TFFVideoFormatConvertor*& Convertor);
bool AVPictureToRGBA(TSysBitmap* Bitmap, const AVFrame* Frame, int32_t Format, TFFVideoFormatConvertor*& Convertor);
