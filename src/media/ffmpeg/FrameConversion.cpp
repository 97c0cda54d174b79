/*
 * Turns decoded FFmpeg pictures into image planes or packed bitmaps, and scales pictures into
 * 4:2:0 planes of the caller. Common 4:2:0 formats are copied sample by sample; other formats go
 * through a TFFVideoFormatConvertor, which is created on first need and handed back through the
 * caller's pointer for reuse. That convertor needs its target format first, then a buffer or
 * outside planes, and only then ConvertFrame. Images are locked, filled and unlocked, while
 * bitmaps receive Y'CbCr in their pixels and are decoded in place. The planar scaler lets swscale
 * change only size and depth, and RecodePlanes afterwards changes range and matrix.
 */
#include "media/ffmpeg/FrameConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/color/FloatColorUtils.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegUtils.h"
#include "media/frames/VideoSource.h"

namespace {

// Shared by the convertors and the planar scaler. SetDstFormat compares the flags with the last
// ones, so passing a different value on alternate calls would rebuild the context each time.
constexpr int32_t BicubicFlags = SWS_BICUBIC;

// Luminance byte to a 5-6-5 grey pixel of limited range.
const uint16_t* GreyTable() {
  // Built once, on the first call, and kept for the life of the program. Byte 255 gives G = 235,
  // stored as 29, 58, 29 in the 5, 6 and 5 bit fields; byte 0 gives 16, stored as 2, 4, 2.
  static const auto Table = [] {
    std::array<uint16_t, 256> T{};
    for (int I = 0; I < 256; ++I) {
      const int G = I * 219 / 255 + 16;
      T[size_t(I)] = uint16_t(((G >> 3) << 11) | ((G >> 2) << 5) | (G >> 3));
    }
    return T;
  }();
  return Table.data();
}

// A null bitmap has depth 0, which matches none of the depths asked for here.
int32_t DepthOf(TSysBitmap* B) { return B ? B->PixelFormat->BitsPerPixel : 0; }

// The source planes of one picture: three sample planes, or luma and an
// interleaved U/V plane (Interleaved).
struct TSource {
  // Borrowed pointers: the frame or convertor they come from must outlive the copy. With
  // Interleaved set, the third entry is not read.
  const uint8_t* Data[3] = {};
  // Bytes from one row to the next, also for 16-bit samples.
  int32_t Line[3] = {};
  int32_t W = 0, H = 0;
  bool Wide = false;         // 16-bit samples
  bool Interleaved = false;  // U and V alternate in plane 1
};

// How a source sample becomes a target sample.
enum TSampleMap { sm_Copy, sm_Shr2, sm_Shl6, sm_Shr8 };

// X counts samples, not bytes, and for an interleaved plane the caller has already worked the U or
// V offset into it. The row offset is widened before the multiplication, so large pictures do not
// overflow 32 bits. The memcpy reads a 16-bit sample without asking for an aligned address.
uint32_t Sample(const TSource& S, int Plane, int32_t X, int32_t Y) {
  const uint8_t* Row = S.Data[Plane] + ptrdiff_t(Y) * S.Line[Plane];
  if (S.Wide) {
    uint16_t V;
    std::memcpy(&V, Row + size_t(X) * 2, 2);
    return V;
  }
  return Row[X];
}

// The 10-bit sources hold their value either in the low bits (YUV420P10LE) or in the high bits
// (P010LE) of a 16-bit word. For the value 940, sm_Shr2 gives 235 from the low form, sm_Shl6 turns
// the low form into the high form 60160, and sm_Shr8 gives 235 from that.
uint32_t MapSample(uint32_t V, TSampleMap M) {
  switch (M) {
    // Stray bits above the tenth would give more than 255 here and wrap when cut to a byte, so
    // they saturate instead.
    case sm_Shr2: return std::min<uint32_t>(V >> 2, 255);
    case sm_Shl6: return (V << 6) & 0xFFFF;
    case sm_Shr8: return V >> 8;
    default: return V;
  }
}

// Copies one plane of W x H samples (clipped to the target) through the map.
// Component 0 is luma; 1 and 2 are U and V (from plane 1 of an interleaved
// source, at offsets 0 and 1).
void CopyPlane(TSysBitmap* Dst, const TSource& S, int Component, int32_t W, int32_t H, TSampleMap M) {
  const int32_t CW = std::min(W, Dst->Width), CH = std::min(H, Dst->Height);
  const bool Wide = DepthOf(Dst) == 16;
  // V of an interleaved source lives in plane 1 together with U; the column offset below tells the
  // two apart.
  const int Plane = S.Interleaved && Component == 2 ? 1 : Component;
  // Row copies work only where source and target both hold one byte per sample side by side. An
  // interleaved luma plane qualifies, its chroma does not.
  if (M == sm_Copy && !S.Wide && !Wide && !(S.Interleaved && Component > 0)) {
    // Bytes as they stand: a row at a time.
    for (int32_t Y = 0; Y < CH; ++Y)
      std::memcpy(Dst->Pixels8(Y), S.Data[Plane] + ptrdiff_t(Y) * S.Line[Plane], size_t(CW));
    return;
  }
  for (int32_t Y = 0; Y < CH; ++Y) {
    for (int32_t X = 0; X < CW; ++X) {
      // For column 3, U is read from sample 6 and V from sample 7 of the shared row.
      const int32_t SX = S.Interleaved && Component > 0 ? X * 2 + (Component - 1) : X;
      const uint32_t V = MapSample(Sample(S, Plane, SX, Y), M);
      if (Wide)
        Dst->Pixels16(Y)[X] = uint16_t(V);
      else
        Dst->Pixels8(Y)[X] = uint8_t(V);
    }
  }
}

// Luma into a grey plane: the byte itself for 8 bits, the grey table for 16.
void CopyGrey(TSysBitmap* Dst, const TSource& S, TSampleMap ToByte) {
  // Only the area common to source and target is written; target samples beyond the source keep
  // what they held.
  const int32_t CW = std::min(S.W, Dst->Width), CH = std::min(S.H, Dst->Height);
  const bool Wide = DepthOf(Dst) == 16;
  const uint16_t* Table = GreyTable();
  for (int32_t Y = 0; Y < CH; ++Y)
    for (int32_t X = 0; X < CW; ++X) {
      // ToByte must bring the sample down to 8 bits, since the result is either stored as a byte
      // or used as an index into the table of 256 entries.
      const uint32_t V = MapSample(Sample(S, 0, X, Y), ToByte);
      if (Wide)
        Dst->Pixels16(Y)[X] = Table[V & 0xFF];
      else
        Dst->Pixels8(Y)[X] = uint8_t(V);
    }
}

// Takes the first three entries of FFmpeg's plane arrays, so those arrays must have at least
// three, unused ones included. No sample is copied.
TSource SourceOf(const uint8_t* const* Data, const int* Line, int32_t W, int32_t H, bool Wide, bool Interleaved) {
  TSource S;
  for (int I = 0; I < 3; ++I) {
    S.Data[I] = Data[I];
    S.Line[I] = Line[I];
  }
  S.W = W;
  S.H = H;
  S.Wide = Wide;
  S.Interleaved = Interleaved;
  return S;
}

// Copies a 4:2:0 source into the planes: whole chroma planes of
// (W + 1) div 2 x (H + 1) div 2, so odd sizes keep their last column and row.
bool CopyYUV420(TImagePlanes& P, const TSource& S, TSampleMap M) {
  // A single plane takes luma only, and M is ignored: the grey path needs bytes whatever the
  // target depth, so the shift is chosen from the source layout. Wide interleaved samples sit in
  // the high bits (shift by 8), wide planar ones in the low ten (shift by 2).
  if (P.PlaneCount == 1) {
    if (!P.IsGray || !P.Planes[0]) return false;
    CopyGrey(P.Planes[0], S, S.Wide ? (S.Interleaved ? sm_Shr8 : sm_Shr2) : sm_Copy);
    return true;
  }
  if (P.PlaneCount != 3) return false;
  // Checked before the first copy, so a missing plane leaves the others untouched.
  for (auto* B : P.Planes)
    if (!B) return false;
  CopyPlane(P.Planes[0], S, 0, S.W, S.H, M);
  CopyPlane(P.Planes[1], S, 1, (S.W + 1) / 2, (S.H + 1) / 2, M);
  CopyPlane(P.Planes[2], S, 2, (S.W + 1) / 2, (S.H + 1) / 2, M);
  return true;
}

// Packs three 8-bit planes into the pixels of a bitmap without converting them: the pixel's bytes
// 0, 1 and 2 become Y, U and V. PictureToBitmap then decodes those pixels in place. Row picks the
// accessor that matches TPixel, and Bits must agree with both.
template <class TPixel>
bool CopyYUVToBitmap(const TImagePlanes& P, TSysBitmap* Bitmap, int32_t Bits, TPixel* (TSysBitmap::*Row)(int32_t) const) {
  if (P.PlaneCount != 3 || !Bitmap || DepthOf(Bitmap) != Bits) return false;
  for (auto* B : P.Planes)
    if (!B || DepthOf(B) != 8) return false;
  const int32_t W = std::min(Bitmap->Width, P.Planes[0]->Width), H = std::min(Bitmap->Height, P.Planes[0]->Height);
  for (int32_t Y = 0; Y < H; ++Y) {
    TPixel* D = (Bitmap->*Row)(Y);
    const uint8_t* PY = P.Planes[0]->Pixels8(Y);
    // Each chroma row serves two luma rows and each chroma column two luma columns, with no
    // interpolation. The clamps repeat the last chroma row or column when the chroma planes are
    // smaller than half the luma.
    const int32_t CY = std::min(Y / 2, P.Planes[1]->Height - 1);
    const uint8_t* PU = P.Planes[1]->Pixels8(std::min(CY, P.Planes[1]->Height - 1));
    const uint8_t* PV = P.Planes[2]->Pixels8(std::min(CY, P.Planes[2]->Height - 1));
    for (int32_t X = 0; X < W; ++X) {
      uint8_t* B = D[X].Bytes();
      B[0] = PY[X];
      B[1] = PU[std::min(X / 2, P.Planes[1]->Width - 1)];
      B[2] = PV[std::min(X / 2, P.Planes[2]->Width - 1)];
      // The fourth byte exists only in the 32-bit pixel; it is set opaque because the planes carry
      // no alpha.
      if constexpr (sizeof(TPixel) == 4) B[3] = 255;
    }
  }
  return true;
}

// The formats CopyYUV420 can read without swscale. PlaneCodingOf relies on this list to tell
// whether samples were copied unchanged, so it must stay in step with the direct branches of
// AVPictureToImagePlanes.
bool IsDirect420(int32_t F) {
  return F == AV_PIX_FMT_YUV420P || F == AV_PIX_FMT_YUVJ420P || F == AV_PIX_FMT_NV12 || F == AV_PIX_FMT_YUV420P10LE ||
         F == AV_PIX_FMT_P010LE;
}

// In these formats full range is part of the format itself, so they count as full range even where
// the frame's range tag says nothing.
bool IsJPEGFormat(int32_t F) {
  return F == AV_PIX_FMT_YUVJ420P || F == AV_PIX_FMT_YUVJ422P || F == AV_PIX_FMT_YUVJ444P ||
         F == AV_PIX_FMT_YUVJ440P || F == AV_PIX_FMT_YUVJ411P;
}

bool IsRGBFormat(int32_t F) {
  // Negative formats are kept from the descriptor lookup, and a format without a descriptor counts
  // as not RGB.
  const AVPixFmtDescriptor* D = F >= 0 ? FF.av_pix_fmt_desc_get(AVPixelFormat(F)) : nullptr;
  return D && (D->flags & AV_PIX_FMT_FLAG_RGB);
}

// The coding of a frame by its own tags.
TVideoYUVCoding FrameCoding(const AVFrame* Frame, int32_t F) {
  // A frame without a usable matrix tag gets one from its height, through VideoMatrixOf. Full
  // range comes from the tag or from the pixel format, whichever says so.
  return {VideoMatrixOf(ColorSpaceOf(Frame->colorspace), Frame->height),
          ColorRangeOf(Frame->color_range) == AVCOL_RANGE_JPEG || IsJPEGFormat(F)};
}

int SwsColorspace(TVideoMatrix M) {
  return M == vm_BT709 ? SWS_CS_ITU709 : M == vm_BT2020 ? SWS_CS_BT2020 : SWS_CS_ITU601;
}

// Creates the caller's convertor or points the existing one at Dst. The reference stores the new
// object in the caller's variable, which keeps it between frames; an unchanged format leaves the
// swscale context and the buffer in place.
TFFVideoFormatConvertor* Need(TFFVideoFormatConvertor*& C, int32_t Dst) {
  if (!C)
    C = new TFFVideoFormatConvertor(Dst, BicubicFlags);
  else
    C->SetDstFormat(Dst, BicubicFlags);
  return C;
}

// A single plane that is not grey must still prove to be 32 bits deep, as AVPictureToBGRA writes
// four bytes per pixel.
bool IsFourChannelTarget(const TImagePlanes& P) {
  return P.PlaneCount == 1 && !P.IsGray && P.Planes[0] && DepthOf(P.Planes[0]) == 32;
}

}  // namespace

// ---- TImagePlanes -----------------------------------------------------------------------

void TImagePlanes::InitYUV422(int32_t W, int32_t H) {
  Free();
  Planes[0] = AllocSysBitmap(W, H, PF_GRAY8);
  Planes[1] = AllocSysBitmap((W + 1) / 2, (H + 1) / 2, PF_GRAY8);
  Planes[2] = AllocSysBitmap((W + 1) / 2, (H + 1) / 2, PF_GRAY8);
  PlaneCount = 3;
  Size = {W, H};
  IsGray = false;
}

void TImagePlanes::Free() {
  // Each pointer is cleared as it is released, so a second Free finds nothing left to release.
  // This is for planes from InitYUV422; planes locked from an image go back through
  // UnlockYUVImage.
  for (auto*& B : Planes) TRefObject::Free(std::exchange(B, nullptr));
  PlaneCount = 0;
  Size = {};
}

bool TImagePlanes::CopyYUVToBitmap24(TSysBitmap* Bitmap) const {
  return CopyYUVToBitmap<TFColor>(*this, Bitmap, 24, &TSysBitmap::Pixels24);
}

bool TImagePlanes::CopyYUVToBitmap32(TSysBitmap* Bitmap) const {
  return CopyYUVToBitmap<TFColorA>(*this, Bitmap, 32, &TSysBitmap::Pixels32);
}

// ---- TFFVideoFormatConvertor ---------------------------------------------------------

TFFVideoFormatConvertor::TFFVideoFormatConvertor(int32_t ADstFormat, int32_t ASwsFlags) {
  SetDstFormat(ADstFormat, ASwsFlags);
}

// A real change clears both SrcFormat and DstSize: the first makes ConvertFrame ask for a new
// context, the second makes InitBuffer lay out the planes again for the new format. The memory
// itself stays, to be reused if it is large enough.
void TFFVideoFormatConvertor::SetDstFormat(int32_t ADstFormat, int32_t ASwsFlags) {
  if (ADstFormat == DstFormat && ASwsFlags == SwsFlags) return;
  DstFormat = ADstFormat;
  SwsFlags = ASwsFlags;
  SrcFormat = -1;
  DstSize = {};
}

bool TFFVideoFormatConvertor::InitBuffer(const TSize& Size) {
  if (Size.cx < 1 || Size.cy < 1) return false;
  // The buffer must exist as well as the size match, because InitPicture sets a size without
  // having one.
  if (Size == DstSize && Buffer) return true;
  // An alignment of 1 packs the rows without padding, so 4:2:0 at 5 x 3 needs 15 + 6 + 6 = 27
  // bytes. The call that fills the plane pointers must use the same alignment, or its strides
  // would not fit this size.
  const int N = FF.av_image_get_buffer_size(AVPixelFormat(DstFormat), Size.cx, Size.cy, 1);
  if (N <= 0) return false;
  // The buffer grows but does not shrink, so BufferSize may exceed what the present size needs.
  // BufferSize drops to 0 with a failed allocation, and the next call tries again.
  if (!Buffer || BufferSize < N) {
    FF.av_free(Buffer);
    Buffer = static_cast<uint8_t*>(FF.av_malloc(size_t(N)));
    BufferSize = Buffer ? N : 0;
    if (!Buffer) return false;
  }
  FF.av_image_fill_arrays(DstData, DstLinesize, Buffer, AVPixelFormat(DstFormat), Size.cx, Size.cy, 1);
  DstSize = Size;
  SrcFormat = -1;
  return true;
}

// Prepares for writing into planes the caller supplies: the convertor's own buffer is released and
// only the size is noted. The plane pointers are not set here, so SetPicturePlane has to follow
// before ConvertFrame.
void TFFVideoFormatConvertor::InitPicture(const TSize& Size) {
  const bool HadBuffer = Buffer != nullptr;
  if (Buffer) {
    FF.av_free(Buffer);
    Buffer = nullptr;
    BufferSize = 0;
  }
  if (!HadBuffer && Size == DstSize) return;
  DstSize = Size;
  SrcFormat = -1;
}

// The plane stays the caller's and must remain valid through the conversion. Indexes outside the
// eight entries are ignored.
void TFFVideoFormatConvertor::SetPicturePlane(int32_t Index, uint8_t* Plane, int32_t LineSize) {
  if (Index < 0 || Index >= 8) return;
  DstData[Index] = Plane;
  DstLinesize[Index] = LineSize;
}

// Converts the top left DstSize part of the frame into the planes set up by InitBuffer or by
// InitPicture and SetPicturePlane. A 720 x 576 frame with a 704 x 576 target loses its last 16
// columns; a frame smaller than the target in either direction is refused.
bool TFFVideoFormatConvertor::ConvertFrame(const AVFrame* Frame, int32_t ASrcFormat) {
  if (ASrcFormat == -1 || !Frame || DstSize.cx < 1 || DstSize.cy < 1) return false;
  // No scaling: the source rows read are those of DstSize, so the frame must
  // hold at least that much.
  if (Frame->width < DstSize.cx || Frame->height < DstSize.cy) return false;
  if (ASrcFormat != SrcFormat || DstSize != SrcSize) {
    // sws_getCachedContext takes over the context passed in and returns it or a replacement, so
    // the result must overwrite SwsCtx even when it is null.
    SwsCtx = FF.sws_getCachedContext(SwsCtx, DstSize.cx, DstSize.cy, AVPixelFormat(ASrcFormat), DstSize.cx, DstSize.cy,
                                     AVPixelFormat(DstFormat), SwsFlags, nullptr, nullptr, nullptr);
    SrcFormat = ASrcFormat;
    SrcSize = DstSize;
  }
  if (!SwsCtx) {
    // Forgetting the format makes the next call try for a context again, instead of taking the
    // failed one as current.
    SrcFormat = -1;
    return false;
  }
  // Into RGB, the source is decoded by its own matrix and range (swscale
  // would take BT.601 for every picture).
  if (IsRGBFormat(DstFormat) && !IsRGBFormat(ASrcFormat)) {
    // Done for each frame, since the tags can change while format and size stay the same and the
    // context is kept.
    const TVideoYUVCoding C = FrameCoding(Frame, ASrcFormat);
    const int* Table = FF.sws_getCoefficients(SwsColorspace(C.Matrix));
    FF.sws_setColorspaceDetails(SwsCtx, Table, C.FullRange ? 1 : 0, FF.sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                1 << 16, 1 << 16);
    SrcCoding = C;
  }
  FF.sws_scale(SwsCtx, Frame->data, Frame->linesize, 0, DstSize.cy, DstData, DstLinesize);
  return true;
}

// Shows the present planes as an AVFrame without giving it ownership. The same frame object is
// refilled on each call, and its pointers hold only until the buffer or planes change. Null means
// the frame could not be allocated.
AVFrame* TFFVideoFormatConvertor::GetPAVFrame() {
  if (!FDstFrame) FDstFrame = FF.av_frame_alloc();
  if (!FDstFrame) return nullptr;
  for (int I = 0; I < 8; ++I) {
    FDstFrame->data[I] = DstData[I];
    FDstFrame->linesize[I] = DstLinesize[I];
  }
  FDstFrame->width = DstSize.cx;
  FDstFrame->height = DstSize.cy;
  FDstFrame->format = DstFormat;
  return FDstFrame;
}

void TFFVideoFormatConvertor::Dispose() {
  // An empty size makes this release the convertor's own buffer; planes supplied by the caller are
  // left alone.
  InitPicture({});
  if (SwsCtx) FF.sws_freeContext(std::exchange(SwsCtx, nullptr));
  if (FDstFrame) {
    // The planes belong to the buffer or to the caller, not to the view.
    for (auto*& D : FDstFrame->data) D = nullptr;
    FF.av_frame_free(&FDstFrame);
  }
  TRefObject::Dispose();
}

TVideoMatrix VideoMatrixOf(int32_t ColorSpace, int32_t Height) {
  switch (ColorSpace) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_SMPTE240M: return vm_BT709;
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return vm_BT601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return vm_BT2020;
    // Unspecified and other tags are settled by height: 576 rows give BT.601, 720 and more give
    // BT.709. Callers must pass the picture's height, not that of a scaled target.
    default: return Height < 720 ? vm_BT601 : vm_BT709;
  }
}

TVideoYUVCoding PlaneCodingOf(int32_t PixelFormat, int32_t ColorSpace, int32_t ColorRange, int32_t Height) {
  const bool J = IsJPEGFormat(PixelFormat);
  // Says what range the samples have after AVPictureToImagePlanes. Directly copied formats keep
  // theirs. The others pass through swscale, which knows a J format as full range and narrows it,
  // but is not told of the frame's range tag. So YUVJ422P ends limited, while YUV422P tagged as
  // full range keeps its full range numbers.
  const bool Full = IsDirect420(PixelFormat) ? J || ColorRange == AVCOL_RANGE_JPEG : !J && ColorRange == AVCOL_RANGE_JPEG;
  return {VideoMatrixOf(ColorSpace, Height), Full};
}

// ---- TFFPlanarScaler ---------------------------------------------------------------------

bool TFFPlanarScaler::Scale(const AVFrame* Frame, int32_t Format, uint8_t* const Planes[3], const int32_t Strides[3],
                            int32_t Width, int32_t Height, TVideoMatrix OutMatrix) {
  if (!Frame || Format < 0 || Frame->width < 1 || Frame->height < 1 || Width < 1 || Height < 1) return false;
  // The steps below start from a Y'CbCr source and its range, which an RGB picture does not have.
  if (IsRGBFormat(Format)) return false;
  const TSize Src{Frame->width, Frame->height}, Dst{Width, Height};
  const TVideoYUVCoding Coding = FrameCoding(Frame, Format);
  // Size and format decide whether the context can be kept. The coding is compared separately
  // below, because it can be changed on an existing context.
  const bool NewContext = !FCtx || Format != FSrcFormat || Src != FSrcSize || Dst != FDstSize;
  if (NewContext) {
    FCtx = FF.sws_getCachedContext(FCtx, Src.cx, Src.cy, AVPixelFormat(Format), Dst.cx, Dst.cy, AV_PIX_FMT_YUV420P,
                                   BicubicFlags, nullptr, nullptr, nullptr);
    // A failed context leaves the format at -1, which no accepted call can match, so the next call
    // starts afresh.
    FSrcFormat = FCtx ? Format : -1;
    FSrcSize = Src;
    FDstSize = Dst;
  }
  if (!FCtx) return false;
  if (NewContext || !(Coding == FSrcCoding)) {
    // swscale only scales (and narrows deeper samples to 8 bits): its range
    // change is skipped by its plain copy of a picture of the output's size,
    // and its change of matrix goes through 8-bit R'G'B'. Both come after it.
    const int* Table = FF.sws_getCoefficients(SwsColorspace(Coding.Matrix));
    const int Range = Coding.FullRange ? 1 : 0;
    // Source and target get the same table and the same range, which leaves swscale no colour
    // change to make.
    if (FF.sws_setColorspaceDetails(FCtx, Table, Range, Table, Range, 0, 1 << 16, 1 << 16) < 0) return false;
    FSrcCoding = Coding;
  }
  // swscale takes four planes, the last for alpha, so the three of the caller are widened with an
  // empty one.
  uint8_t* D[4] = {Planes[0], Planes[1], Planes[2], nullptr};
  int L[4] = {Strides[0], Strides[1], Strides[2], 0};
  // The return value is the number of rows written; fewer than the target height means the picture
  // is incomplete, and it must not be recoded.
  if (FF.sws_scale(FCtx, Frame->data, Frame->linesize, 0, Src.cy, D, L) != Dst.cy) return false;
  // Works in place on the scaled planes. FRow is scratch space kept by the scaler, so that
  // repeated calls at one size do not allocate.
  RecodePlanes(Planes, Strides, Width, Height, Coding, OutMatrix, FRow);
  return true;
}

namespace {

// The weights of red and blue in luma; green's is what remains to 1, which is why only two are
// returned.
void MatrixWeights(TVideoMatrix M, double& Kr, double& Kb) {
  switch (M) {
    case vm_BT601: Kr = 0.299; Kb = 0.114; break;
    case vm_BT2020: Kr = 0.2627; Kb = 0.0593; break;
    default: Kr = 0.2126; Kb = 0.0722; break;
  }
}

// Normalised Y'CbCr (y 0..1, u and v -0.5..0.5) of From as that of To.
std::array<double, 3> RecodeSample(double Y, double U, double V, TVideoMatrix From, TVideoMatrix To) {
  double Kr, Kb, Kr2, Kb2;
  MatrixWeights(From, Kr, Kb);
  MatrixWeights(To, Kr2, Kb2);
  // Decodes to R'G'B' with one set of weights and encodes again with the other. The whole map is
  // linear, so RecodePlanes can find its coefficients by sending one step of U and one step of V
  // through it. With U and V at 0, R, G and B all equal Y and luma comes back unchanged.
  const double R = Y + 2 * (1 - Kr) * V, B = Y + 2 * (1 - Kb) * U, G = (Y - Kr * R - Kb * B) / (1 - Kr - Kb);
  const double Y2 = Kr2 * R + (1 - Kr2 - Kb2) * G + Kb2 * B;
  return {Y2, (B - Y2) / (2 * (1 - Kb2)), (R - Y2) / (2 * (1 - Kr2))};
}

inline uint8_t ClampByte(int32_t V) { return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V); }

}  // namespace

void RecodePlanes(uint8_t* const Planes[3], const int32_t Strides[3], int32_t Width, int32_t Height,
                  const TVideoYUVCoding& From, TVideoMatrix To, std::vector<int32_t>& Row) {
  // Output is limited range, so only limited samples already in the wanted matrix can stay as they
  // are.
  if ((From.Matrix == To && !From.FullRange) || Width < 1 || Height < 1) return;
  // The map in sample steps, 16.16 fixed point: Y' = 16 + KY (Y - Y0) +
  // A u + B v, Cb' = 128 + C u + D v, Cr' = 128 + E u + F v, u and v the
  // chroma minus 128; grey stays grey, so luma does not reach the chroma.
  constexpr double One = 65536;
  const double SY = From.FullRange ? 255 : 219, SC = From.FullRange ? 255 : 224, Y0 = From.FullRange ? 0 : 16;
  // One chroma sample step is fed in as a normalised value. Scaling the results by 219 and 224
  // below gives the effect in limited range steps of luma and chroma.
  const std::array<double, 3> MU = RecodeSample(0, 1 / SC, 0, From.Matrix, To);
  const std::array<double, 3> MV = RecodeSample(0, 0, 1 / SC, From.Matrix, To);
  // From full range this is 219 / 255 x 65536, rounded to 56284: luma 255 becomes 16 + 219 = 235
  // and luma 0 becomes 16. From limited range it is exactly 65536, a factor of 1.
  const int32_t KY = int32_t(std::lround(219 / SY * One));
  const int32_t A = int32_t(std::lround(MU[0] * 219 * One)), B = int32_t(std::lround(MV[0] * 219 * One));
  const int32_t C = int32_t(std::lround(MU[1] * 224 * One)), D = int32_t(std::lround(MV[1] * 224 * One));
  const int32_t E = int32_t(std::lround(MU[2] * 224 * One)), F = int32_t(std::lround(MV[2] * 224 * One));
  const int32_t Y0i = int32_t(Y0);
  const int32_t CW = (Width + 1) / 2, CH = (Height + 1) / 2;
  // One block holds two rows, U then V, each of Width entries, though only the first CW of each
  // are used. It grows when needed and is not shrunk.
  if (Row.size() < size_t(2) * size_t(Width)) Row.resize(size_t(2) * size_t(Width));
  int32_t* RU = Row.data();
  int32_t* RV = RU + Width;
  // Luma first, from the chroma as it stands: each row's chroma filtered to
  // its pixels (a quarter from the nearer neighbouring chroma row; odd
  // columns halfway between two left-sited samples), in sixteenths.
  for (int32_t Y = 0; Y < Height; ++Y) {
    // Luma row 5 lies in chroma row 2 and leans towards row 3; luma row 4 leans towards row 1. At
    // the top and bottom the clamp makes both rows the same, and the weights 3 and 1 then give
    // that row alone.
    const int32_t J = Y / 2, N = std::clamp(Y % 2 ? J + 1 : J - 1, 0, CH - 1);
    const uint8_t* U0 = Planes[1] + ptrdiff_t(J) * Strides[1];
    const uint8_t* U1 = Planes[1] + ptrdiff_t(N) * Strides[1];
    const uint8_t* V0 = Planes[2] + ptrdiff_t(J) * Strides[2];
    const uint8_t* V1 = Planes[2] + ptrdiff_t(N) * Strides[2];
    for (int32_t K = 0; K < CW; ++K) {
      // Four times the vertically filtered sample, centred on 0.
      RU[K] = 3 * U0[K] + U1[K] - 512;
      RV[K] = 3 * V0[K] + V1[K] - 512;
    }
    uint8_t* L = Planes[0] + ptrdiff_t(Y) * Strides[0];
    for (int32_t X = 0; X < Width; ++X) {
      // The last odd column has no chroma sample to its right, so the clamp uses its own sample
      // twice.
      const int32_t K = X / 2, K1 = std::min(K + 1, CW - 1);
      const int32_t U4 = X % 2 ? (RU[K] + RU[K1]) : 2 * RU[K];  // eight times u
      const int32_t V4 = X % 2 ? (RV[K] + RV[K1]) : 2 * RV[K];
      // The chroma terms are eight times too large, so the luma term is shifted by 3 to match. The
      // 16 fraction bits and these 3 make the final shift of 19, and 1 << 18 is the half that
      // rounds it.
      const int64_t Sum = (int64_t(KY) * (L[X] - Y0i) << 3) + int64_t(A) * U4 + int64_t(B) * V4;
      L[X] = ClampByte(16 + int32_t((Sum + (int64_t(1) << 18)) >> 19));
    }
  }
  for (int32_t J = 0; J < CH; ++J) {
    uint8_t* U = Planes[1] + ptrdiff_t(J) * Strides[1];
    uint8_t* V = Planes[2] + ptrdiff_t(J) * Strides[2];
    for (int32_t K = 0; K < CW; ++K) {
      // Both values are read before either is written, because each new chroma sample depends on
      // the old U and the old V.
      const int32_t Uc = U[K] - 128, Vc = V[K] - 128;
      // Rounds to the nearest step. With an unchanged matrix and full range input, C is 57569 and
      // D is 0, so U = 255 becomes 128 + 112 = 240.
      U[K] = ClampByte(128 + int32_t((int64_t(C) * Uc + int64_t(D) * Vc + 32768) >> 16));
      V[K] = ClampByte(128 + int32_t((int64_t(E) * Uc + int64_t(F) * Vc + 32768) >> 16));
    }
  }
}

void TFFPlanarScaler::Dispose() {
  if (FCtx) FF.sws_freeContext(std::exchange(FCtx, nullptr));
  TRefObject::Dispose();
}

// ---- Images ------------------------------------------------------------------------------

bool LockYUVImage(TYUVImage* Image, TImagePlanes& Planes) {
  if (!Image) return false;
  static constexpr TFrameComponent YUV[3] = {fc_y, fc_u, fc_v};
  const bool Single = Image->IsRGBA || Image->IsGray;
  Planes.PlaneCount = Single ? 1 : 3;
  Planes.IsGray = Single && Image->IsGray;
  for (int I = 0; I < Planes.PlaneCount; ++I) {
    // UnlockYUVImage must reach the same component from PlaneCount and IsGray alone, so a change
    // of this choice has to be made there too.
    const TFrameComponent C = Single ? (Image->IsGray ? fc_gray : fc_alpha) : YUV[I];
    Planes.Planes[I] = Image->LockTexture(C);
    if (!Planes.Planes[I]) {
      // Gives back the planes locked before the one that failed, so the caller has nothing to
      // unlock after a false result.
      for (int J = 0; J < I; ++J) Image->UnLockTexture(Single ? C : YUV[J], std::exchange(Planes.Planes[J], nullptr));
      Planes.PlaneCount = 0;
      return false;
    }
  }
  Planes.Size = {Image->Width, Image->Height};
  return true;
}

bool UnlockYUVImage(TYUVImage* Image, TImagePlanes& Planes) {
  if (!Image) return false;
  static constexpr TFrameComponent YUV[3] = {fc_y, fc_u, fc_v};
  bool Ok = Planes.PlaneCount > 0;
  for (int I = 0; I < Planes.PlaneCount; ++I) {
    const TFrameComponent C = Planes.PlaneCount == 1 ? (Planes.IsGray ? fc_gray : fc_alpha) : YUV[I];
    // Goes on after a failure, so one plane that cannot be unlocked does not leave the later ones
    // locked. The pointers are cleared as well, and a second call returns false without unlocking
    // again.
    if (!Planes.Planes[I] || !Image->UnLockTexture(C, Planes.Planes[I])) Ok = false;
    Planes.Planes[I] = nullptr;
  }
  return Ok;
}

// Fills planes that are already locked or allocated. The depth of the first plane stands for the
// others, and P.Size sets the size wherever a conversion is needed. Convertor is touched only on
// that slower path.
bool AVPictureToImagePlanes(TImagePlanes& P, const AVFrame* Frame, int32_t F, TFFVideoFormatConvertor*& Convertor) {
  if (!Frame || F < 0 || P.PlaneCount < 1 || !P.Planes[0]) return false;
  const int32_t B = DepthOf(P.Planes[0]);
  const int32_t W = Frame->width, H = Frame->height;
  const bool Grey = P.PlaneCount == 1 && P.IsGray;
  if (P.PlaneCount == 1 && !Grey) return false;  // a four-channel plane takes no Y'CbCr samples
  if ((F == AV_PIX_FMT_YUV420P || F == AV_PIX_FMT_YUVJ420P) && B == 8)
    return CopyYUV420(P, SourceOf(Frame->data, Frame->linesize, W, H, false, false), sm_Copy);
  if (F == AV_PIX_FMT_NV12 && B == 8)
    return CopyYUV420(P, SourceOf(Frame->data, Frame->linesize, W, H, false, true), sm_Copy);
  // 16-bit colour planes hold the ten bits at the top of the word, hence the shift up by 6 here
  // and the plain copy for P010LE. A 16-bit grey plane is left out of both branches and takes the
  // convertor path, where its luma goes through the grey table.
  if (F == AV_PIX_FMT_YUV420P10LE && (B == 8 || B == 16) && !(Grey && B == 16))
    return CopyYUV420(P, SourceOf(Frame->data, Frame->linesize, W, H, true, false), B == 8 ? sm_Shr2 : sm_Shl6);
  if (F == AV_PIX_FMT_P010LE && (B == 8 || B == 16) && !(Grey && B == 16))
    return CopyYUV420(P, SourceOf(Frame->data, Frame->linesize, W, H, true, true), B == 8 ? sm_Shr8 : sm_Copy);
  if (B != 8 && B != 16) return false;
  TFFVideoFormatConvertor* C = Need(Convertor, B == 8 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV420P10LE);
  // Without a size in P the frame's own is used. ConvertFrame refuses a frame smaller than this
  // size, whereas the direct branches above clip to the smaller of the two.
  const TSize Size = P.Size.cx > 0 ? P.Size : TSize{W, H};
  if (!C->InitBuffer(Size) || !C->ConvertFrame(Frame, F)) return false;
  if (B == 8) return CopyYUV420(P, SourceOf(C->DstData, C->DstLinesize, Size.cx, Size.cy, false, false), sm_Copy);
  const AVFrame* V = C->GetPAVFrame();
  // The view describes 10-bit samples in 16-bit words, so the source is marked wide. For a grey
  // plane CopyYUV420 replaces the shift given here with its own.
  return V && CopyYUV420(P, SourceOf(V->data, V->linesize, Size.cx, Size.cy, true, false), sm_Shl6);
}

bool AVPictureToYUV(TYUVImage* Image, const AVFrame* Frame, int32_t Format, TFFVideoFormatConvertor*& Convertor) {
  TImagePlanes P;
  if (!LockYUVImage(Image, P)) return false;
  const bool Ok = AVPictureToImagePlanes(P, Frame, Format, Convertor);
  // The unlock stands first in the expression so that it also runs when the copy failed.
  return UnlockYUVImage(Image, P) && Ok;
}

bool DecodedFrameToYUV(TYUVImage* Image, const AVFrame* Frame, int32_t Format, TFFVideoFormatConvertor*& YUVConvertor,
                       TFFVideoFormatConvertor*& BGRAConvertor) {
  if (!Image || !Frame) return false;
  // The two convertors are kept apart because their target formats differ; sharing one would reset
  // its context when the kinds of picture alternate.
  const bool Ok = IsBGRAPixelFormat(Format) ? AVPictureToBGRA(Image, Frame, Format, BGRAConvertor)
                                            : AVPictureToYUV(Image, Frame, Format, YUVConvertor);
  if (Ok) Image->Preload();
  return Ok;
}

bool AVPictureToBGRA(TYUVImage* Image, const AVFrame* Frame, int32_t F, TFFVideoFormatConvertor*& Convertor) {
  TImagePlanes P;
  if (!LockYUVImage(Image, P)) return false;
  bool Ok = false;
  // Every branch writes rows of width x 4 bytes: only a four-channel plane
  // of 32 bits per pixel takes them.
  if (Frame && F != -1 && IsFourChannelTarget(P)) {
    TSysBitmap* D = P.Planes[0];
    const int32_t W = std::min(Frame->width, D->Width), H = std::min(Frame->height, D->Height);
    // Reads packed four-byte pixels from the frame's first plane and writes the common area of
    // frame and bitmap. Pixel receives the source and target addresses and sets the byte order.
    auto CopyRows = [&](const uint8_t* const* Data, const int* Line, auto Pixel) {
      for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* S = Data[0] + ptrdiff_t(Y) * Line[0];
        uint8_t* T = D->Pixels8(Y);
        for (int32_t X = 0; X < W; ++X) Pixel(S + X * 4, T + X * 4);
      }
    };
    if (F == AV_PIX_FMT_BGRA) {
      CopyRows(Frame->data, Frame->linesize, [](const uint8_t* S, uint8_t* T) { std::memcpy(T, S, 4); });
      Ok = true;
    } else if (F == AV_PIX_FMT_RGBA) {
      CopyRows(Frame->data, Frame->linesize, [](const uint8_t* S, uint8_t* T) {
        // The target order is B, G, R, A, so red and blue change places.
        T[0] = S[2], T[1] = S[1], T[2] = S[0], T[3] = S[3];
      });
      Ok = true;
    } else if (F == AV_PIX_FMT_ARGB) {
      CopyRows(Frame->data, Frame->linesize, [](const uint8_t* S, uint8_t* T) {
        // A, R, G, B is the target order backwards, so the four bytes are reversed.
        T[0] = S[3], T[1] = S[2], T[2] = S[1], T[3] = S[0];
      });
      Ok = true;
    } else {
      TFFVideoFormatConvertor* C = Need(Convertor, AV_PIX_FMT_BGRA);
      // Unlike the three direct orders, which clip, this path fails when the frame is smaller than
      // the image.
      if (C->InitBuffer(P.Size) && C->ConvertFrame(Frame, F)) {
        const int32_t CW = std::min(W, P.Size.cx), CH = std::min(H, P.Size.cy);
        for (int32_t Y = 0; Y < CH; ++Y)
          std::memcpy(D->Pixels8(Y), C->DstData[0] + ptrdiff_t(Y) * C->DstLinesize[0], size_t(CW) * 4);
        Ok = true;
      }
    }
  }
  return UnlockYUVImage(Image, P) && Ok;
}

namespace {

// Writes a frame into a 24 or 32-bit bitmap of exactly Bits depth. The direct 4:2:0 formats go by
// way of temporary planes and DecodeYUVLine; the others are converted by swscale to BGR.
bool PictureToBitmap(TSysBitmap* Bitmap, const AVFrame* Frame, int32_t F, TFFVideoFormatConvertor*& Convertor,
                     int32_t Bits) {
  if (!Bitmap || DepthOf(Bitmap) != Bits || !Frame || F == -1) return false;
  const TSize Size{Bitmap->Width, Bitmap->Height};
  if (IsDirect420(F)) {
    TImagePlanes P;
    // The planes take the bitmap's size, not the frame's, so the copies into them clip a larger
    // frame.
    P.InitYUV422(Size.cx, Size.cy);
    bool Ok = AVPictureToImagePlanes(P, Frame, F, Convertor) &&
              (Bits == 24 ? P.CopyYUVToBitmap24(Bitmap) : P.CopyYUVToBitmap32(Bitmap));
    if (Ok) {
      // The planes keep the frame's range, and its matrix.
      const TVideoYUVCoding C = PlaneCodingOf(F, ColorSpaceOf(Frame->colorspace), ColorRangeOf(Frame->color_range), Frame->height);
      const TYUVColorSpace Space = C.Matrix == vm_BT709 ? bt_709 : C.Matrix == vm_BT2020 ? bt_2020 : bt_601;
      for (int32_t Y = 0; Y < Size.cy; ++Y) {
        if (Bits == 24)
          DecodeYUVLine(std::span(Bitmap->Pixels24(Y), size_t(Size.cx)), Space, C.FullRange);
        else
          DecodeYUVLine(std::span(Bitmap->Pixels32(Y), size_t(Size.cx)), Space, C.FullRange);
      }
    }
    // Reached on success and on failure, as the temporary planes belong to this call.
    P.Free();
    return Ok;
  }
  TFFVideoFormatConvertor* C = Need(Convertor, Bits == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA);
  // With a known stride swscale writes straight into the bitmap, with no second copy. The
  // convertor still holds the bitmap's address afterwards, so the plane is set again on each call.
  if (Bitmap->Stride != 0) {
    C->InitPicture(Size);
    C->SetPicturePlane(0, Bitmap->Pixels8(0), Bitmap->Stride);
    return C->ConvertFrame(Frame, F);
  }
  if (!C->InitBuffer(Size) || !C->ConvertFrame(Frame, F)) return false;
  // Copied row by row because the buffer's rows are tightly packed, while those of the bitmap need
  // not follow one another.
  for (int32_t Y = 0; Y < Size.cy; ++Y)
    std::memcpy(Bitmap->Pixels8(Y), C->DstData[0] + ptrdiff_t(Y) * C->DstLinesize[0], size_t(Size.cx) * (Bits / 8));
  return true;
}

}  // namespace

bool AVPictureToRGB(TSysBitmap* Bitmap, const AVFrame* Frame, int32_t Format, TFFVideoFormatConvertor*& Convertor) {
  return PictureToBitmap(Bitmap, Frame, Format, Convertor, 24);
}

bool AVPictureToRGBA(TSysBitmap* Bitmap, const AVFrame* Frame, int32_t Format, TFFVideoFormatConvertor*& Convertor) {
  return PictureToBitmap(Bitmap, Frame, Format, Convertor, 32);
}
