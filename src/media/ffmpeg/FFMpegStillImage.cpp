#include "media/ffmpeg/FFMpegStillImage.h"

#include <cstring>
#include <utility>

#include "base/SysString.h"
#include "files/FileUtils.h"
#include "files/Stream.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/formats/HeifClapProxyStream.h"
#include "graphics/formats/PictureLimits.h"
#include "graphics/images/ImageLoaders.h"
#include "media/ffmpeg/FFAVStream.h"
#include "media/ffmpeg/FFmpegImports.h"
#include "media/ffmpeg/FFmpegUtils.h"
#include "media/ffmpeg/FrameConversion.h"

namespace {

// A profile past this is no profile a picture carries.
constexpr size_t MaxStillICCBytes = size_t(1) << 26;

void CopyICC(TByteArray& Dst, const uint8_t* Data, size_t Size) {
  if (Data && Size > 0 && Size <= MaxStillICCBytes) Dst.assign(Data, Data + Size);
}

// Reads Count bytes at At of a file that starts at Base; false past the
// end or on a stream error.
bool ReadAt(TStream* S, int64_t Base, int64_t At, void* Buf, int64_t Count) {
  if (At < 0 || Count < 0 || Count > INT32_MAX) return false;
  S->SetPosition(Base + At);
  return S->ReadBuffer(Buf, int32_t(Count)) == int32_t(Count);
}

// The profile a TIFF holds in its first directory (tag 34675), empty when
// none. Classic TIFF only: FFmpeg reads no BigTIFF.
TByteArray TiffICC(TStream* S, int64_t Base, int64_t Size) {
  uint8_t H[8];
  if (!ReadAt(S, Base, 0, H, 8)) return {};
  const bool LE = H[0] == 'I' && H[1] == 'I';
  if (!LE && !(H[0] == 'M' && H[1] == 'M')) return {};
  auto U16 = [LE](const uint8_t* P) { return LE ? uint32_t(P[0] | P[1] << 8) : uint32_t(P[0] << 8 | P[1]); };
  auto U32 = [LE](const uint8_t* P) {
    return LE ? uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24
              : uint32_t(P[3]) | uint32_t(P[2]) << 8 | uint32_t(P[1]) << 16 | uint32_t(P[0]) << 24;
  };
  if (U16(H + 2) != 42) return {};
  const int64_t Ifd = U32(H + 4);
  uint8_t N2[2];
  if (!ReadAt(S, Base, Ifd, N2, 2)) return {};
  const int64_t N = U16(N2);
  if (Ifd + 2 + N * 12 > Size) return {};
  for (int64_t I = 0; I < N; ++I) {
    uint8_t E[12];
    if (!ReadAt(S, Base, Ifd + 2 + I * 12, E, 12)) return {};
    if (U16(E) != 34675 || (U16(E + 2) != 7 && U16(E + 2) != 1)) continue;
    const int64_t Count = U32(E + 4);
    if (Count <= 4 || size_t(Count) > MaxStillICCBytes || Count > Size) return {};
    TByteArray Data(static_cast<size_t>(Count));
    if (!ReadAt(S, Base, U32(E + 8), Data.data(), Count)) return {};
    return Data;
  }
  return {};
}

// The profile of a WebP's "ICCP" chunk, which comes before the picture's
// data; empty when none.
TByteArray WebPICC(TStream* S, int64_t Base, int64_t Size) {
  uint8_t H[12];
  if (!ReadAt(S, Base, 0, H, 12) || std::memcmp(H, "RIFF", 4) != 0 || std::memcmp(H + 8, "WEBP", 4) != 0) return {};
  for (int64_t At = 12; At + 8 <= Size;) {
    uint8_t C[8];
    if (!ReadAt(S, Base, At, C, 8)) return {};
    const int64_t Len = int64_t(C[4]) | int64_t(C[5]) << 8 | int64_t(C[6]) << 16 | int64_t(C[7]) << 24;
    if (std::memcmp(C, "ICCP", 4) == 0) {
      if (Len < 1 || size_t(Len) > MaxStillICCBytes || At + 8 + Len > Size) return {};
      TByteArray Data(static_cast<size_t>(Len));
      if (!ReadAt(S, Base, At + 8, Data.data(), Len)) return {};
      return Data;
    }
    if (std::memcmp(C, "VP8 ", 4) == 0 || std::memcmp(C, "VP8L", 4) == 0 || std::memcmp(C, "ANMF", 4) == 0)
      return {};
    At += 8 + Len + (Len & 1);
  }
  return {};
}

void ClearBitmap(TSysBitmap* B) {
  const size_t Row = size_t(B->Width) * size_t(B->PixelFormat->BytesPerPixel);
  for (int32_t Y = 0; Y < B->Height; ++Y) std::memset(B->Pixels8(Y), 0, Row);
}

}  // namespace

TFFMpegStillImageDecoder::TFFMpegStillImageDecoder() : AVStream(new TFFAVStream()) {}

void TFFMpegStillImageDecoder::Dispose() {
  Close();
  TRefObject::Free(std::exchange(Convertor, nullptr));
  TRefObject::Free(std::exchange(AVStream, nullptr));
  TRefObject::Dispose();
}

void TFFMpegStillImageDecoder::FreeAllFrames() {
  for (TFFHeifTile& T : Tiles)
    if (T.Frame) FF.av_frame_free(&T.Frame);
}

void TFFMpegStillImageDecoder::Close() {
  if (FF.av_frame_free) FreeAllFrames();
  Tiles.clear();
  if (Packet) FF.av_packet_free(&Packet);
  if (Frame) FF.av_frame_free(&Frame);
  if (CodecCtx) FF.avcodec_free_context(&CodecCtx);
  if (AVStream) AVStream->CloseFile();
  TRefObject::Free(std::exchange(Stream, nullptr));
  CodecID = 0;
  Width = Height = OffsetX = OffsetY = 0;
  HasAlpha = false;
  ICCProfile.clear();
}

bool TFFMpegStillImageDecoder::TilesDecoded() const {
  if (Tiles.empty()) return false;
  for (const TFFHeifTile& T : Tiles)
    if (!T.Frame) return false;
  return true;
}

const TFFHeifTile* TFFMpegStillImageDecoder::GetTile(int32_t Index) const {
  return Index >= 0 && Index < TileCount() ? &Tiles[size_t(Index)] : nullptr;
}

bool TFFMpegStillImageDecoder::Open(TStream* Src, const String& Name) {
  Close();
  if (!Src) return false;
  const int64_t Start = Src->GetPosition();
  Stream = WrapStreamWithClapProxy(Src, Name, false);
  if (!Stream) return false;
  if (!AVStream->Open(Stream, u"image" + ExtractFileExt(Name)) || !EnumerateTileStreams()) {
    Close();
    return false;
  }
  ReadICCProfile(Src, Start, Name);
  if (!OpenSharedCodec() || !ReadGridInfo()) {
    Close();
    return false;
  }
  HasAlpha = IsAlphaPixelFormat(Tiles[0].PixelFormat);
  return !Tiles.empty();
}

bool TFFMpegStillImageDecoder::EnumerateTileStreams() {
  Tiles.clear();
  CodecID = 0;
  // FFmpeg 5.1 has no stream groups, so no tile grids: the first video
  // stream is the picture.
  AVFormatContext* Ctx = AVStream->FormatCtx();
  for (unsigned I = 0; I < Ctx->nb_streams; ++I) {
    const AVCodecParameters* P = Ctx->streams[I]->codecpar;
    if (!P || P->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    TFFHeifTile T;
    T.StreamIndex = int32_t(I);
    T.Width = P->width;
    T.Height = P->height;
    T.PixelFormat = P->format;
    Tiles.push_back(T);
    CodecID = P->codec_id;
    return true;
  }
  return false;
}

bool TFFMpegStillImageDecoder::OpenSharedCodec() {
  if (Tiles.empty() || !AVStream->CheckHandle()) return false;
  if (CodecCtx) FF.avcodec_free_context(&CodecCtx);
  const ::AVStream* S = AVStream->FormatCtx()->streams[Tiles[0].StreamIndex];
  const AVCodec* Codec = FF.avcodec_find_decoder(AVCodecID(CodecID));
  CodecCtx = Codec ? FF.avcodec_alloc_context3(Codec) : nullptr;
  if (!CodecCtx || FF.avcodec_parameters_to_context(CodecCtx, S->codecpar) < 0) {
    if (CodecCtx) FF.avcodec_free_context(&CodecCtx);
    return false;
  }
  CodecCtx->thread_count = 1;
  // The decoder allocates no picture past the system's pixel cap.
  CodecCtx->max_pixels = MAX_IMAGE_PIXELS;
  if (FF.avcodec_open2(CodecCtx, Codec, nullptr) < 0) {
    FF.avcodec_free_context(&CodecCtx);
    return false;
  }
  if (!Packet) Packet = FF.av_packet_alloc();
  if (!Frame) Frame = FF.av_frame_alloc();
  if (!Packet || !Frame) {
    FF.avcodec_free_context(&CodecCtx);
    return false;
  }
  return true;
}

bool TFFMpegStillImageDecoder::ReadGridInfo() {
  // Without a grid exactly one tile covers the picture.
  if (Tiles.size() != 1) return false;
  TFFHeifTile& T = Tiles[0];
  T.Position = 0;
  T.X = T.Y = 0;
  Width = T.Width;
  Height = T.Height;
  OffsetX = OffsetY = 0;
  // Sizes past the cap are refused before anything is allocated for them.
  if (!IsPictureSizeWithinCap(Width, Height)) return false;
  for (const TFFHeifTile& U : Tiles)
    if (!IsPictureSizeWithinCap(U.Width, U.Height)) return false;
  return true;
}

void TFFMpegStillImageDecoder::ReadICCProfile(TStream* Src, int64_t Start, const String& Name) {
  ICCProfile.clear();
  if (Tiles.empty()) return;
  ::AVStream* S = AVStream->FormatCtx()->streams[Tiles[0].StreamIndex];
  size_t Size = 0;
  const uint8_t* Data = FF.av_stream_get_side_data(S, AV_PKT_DATA_ICC_PROFILE, &Size);
  CopyICC(ICCProfile, Data, Size);
  if (!ICCProfile.empty() || !Src) return;
  // FFmpeg hands a TIFF's or a WebP's profile over only with the decoded
  // frame: read from the file, it is known before the picture is asked for.
  // FFmpeg reads on from where it stands.
  const int64_t P0 = Src->GetPosition();
  try {
    const String Ext = WideLowerCase(ExtractFileExt(Name));
    if (Ext == u".tif" || Ext == u".tiff")
      ICCProfile = TiffICC(Src, Start, Src->GetSize() - Start);
    else if (Ext == u".webp")
      ICCProfile = WebPICC(Src, Start, Src->GetSize() - Start);
  } catch (const std::exception&) {
    ICCProfile.clear();
  }
  Src->SetPosition(P0);
}

bool TFFMpegStillImageDecoder::DecodeAllTiles() {
  AVFormatContext* Ctx = AVStream ? AVStream->FormatCtx() : nullptr;
  if (Tiles.empty() || !CodecCtx || !Packet || !Ctx) return false;
  FreeAllFrames();
  FF.av_seek_frame(Ctx, -1, 0, AVSEEK_FLAG_BACKWARD);
  int32_t Remaining = TileCount();
  while (Remaining > 0) {
    if (FF.av_read_frame(Ctx, Packet) < 0) break;
    TFFHeifTile* Tile = nullptr;
    for (TFFHeifTile& T : Tiles)
      if (T.StreamIndex == Packet->stream_index && !T.Frame) {
        Tile = &T;
        break;
      }
    if (Tile) {
      FF.avcodec_flush_buffers(CodecCtx);
      int R = FF.avcodec_send_packet(CodecCtx, Packet);
      if (R >= 0) R = FF.avcodec_send_packet(CodecCtx, nullptr);
      if (R >= 0 || R == AVERROR(EAGAIN) || R == AVERROR_EOF) {
        Tile->Frame = FF.av_frame_alloc();
        if (Tile->Frame && FF.avcodec_receive_frame(CodecCtx, Tile->Frame) >= 0 &&
            Tile->Frame->width >= Tile->Width && Tile->Frame->height >= Tile->Height) {
          while (FF.avcodec_receive_frame(CodecCtx, Frame) >= 0) FF.av_frame_unref(Frame);
          --Remaining;
        } else if (Tile->Frame) {
          FF.av_frame_free(&Tile->Frame);
        }
      }
    }
    FF.av_packet_unref(Packet);
  }
  if (Remaining > 0) return false;
  if (ICCProfile.empty()) {
    const AVFrameSideData* D = FF.av_frame_get_side_data(Tiles[0].Frame, AV_FRAME_DATA_ICC_PROFILE);
    if (D) CopyICC(ICCProfile, D->data, D->size);
  }
  return true;
}

bool TFFMpegStillImageDecoder::GetTileBitmap(int32_t Index, TSysBitmap* Bitmap) {
  const TFFHeifTile* T = GetTile(Index);
  if (!T || !Bitmap || !T->Frame || Bitmap->Width != T->Width || Bitmap->Height != T->Height) return false;
  // The frame's own format: the stream's may be unset before decoding.
  const int32_t F = T->Frame->format >= 0 ? T->Frame->format : T->PixelFormat;
  const bool Four = Bitmap->PixelFormat->BytesPerPixel == 4;
  if (Bitmap->Stride != 0 && F >= 0) {
    // Rows evenly spaced (bottom-up ones too): swscale writes them in place,
    // every source format alike (its unscaled converters are the fast road
    // for a whole picture).
    const int32_t Dst = Four ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    if (!Convertor)
      Convertor = new TFFVideoFormatConvertor(Dst, SWS_BICUBIC);
    else
      Convertor->SetDstFormat(Dst, SWS_BICUBIC);
    Convertor->InitPicture({Bitmap->Width, Bitmap->Height});
    Convertor->SetPicturePlane(0, Bitmap->Pixels8(0), Bitmap->Stride);
    return Convertor->ConvertFrame(T->Frame, F);
  }
  return Four ? AVPictureToRGBA(Bitmap, T->Frame, F, Convertor) : AVPictureToRGB(Bitmap, T->Frame, F, Convertor);
}

bool TFFMpegStillImageDecoder::CoversWholePicture() const {
  return Tiles.size() == 1 && Tiles[0].X == OffsetX && Tiles[0].Y == OffsetY && Tiles[0].Width == Width &&
         Tiles[0].Height == Height;
}

bool TFFMpegStillImageDecoder::ComposeBitmap(TSysBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Width != Width || Bitmap->Height != Height) return false;
  int32_t Drawn = 0;
  for (int32_t I = 0; I < TileCount(); ++I) {
    const TFFHeifTile& T = Tiles[size_t(I)];
    if (!T.Frame) continue;
    int32_t Dx = T.X - OffsetX, Dy = T.Y - OffsetY, Sx = 0, Sy = 0, W = T.Width, H = T.Height;
    // A tile that covers the whole picture is converted in place.
    if (Dx == 0 && Dy == 0 && W == Width && H == Height) {
      if (GetTileBitmap(I, Bitmap)) ++Drawn;
      continue;
    }
    TSysBitmap* TileBitmap = AllocSysBitmap(T.Width, T.Height, Bitmap->PixelFormat);
    if (!TileBitmap || !GetTileBitmap(I, TileBitmap)) {
      TRefObject::Free(TileBitmap);
      continue;
    }
    if (Dx < 0) {
      Sx = -Dx;
      W -= Sx;
      Dx = 0;
    }
    if (Dy < 0) {
      Sy = -Dy;
      H -= Sy;
      Dy = 0;
    }
    if (Dx + W > Width) W = Width - Dx;
    if (Dy + H > Height) H = Height - Dy;
    if (W > 0 && H > 0) {
      Bitmap->AssignPixels(Rect(Dx, Dy, Dx + W, Dy + H), TileBitmap, {Sx, Sy});
      ++Drawn;
    }
    TRefObject::Free(TileBitmap);
  }
  return Drawn > 0;
}

TFFMpegBitmapStore::TFFMpegBitmapStore(const String& Name, TStream* AStream, TFFMpegStillImageDecoder* ADecoder,
                                       const TLoadFilter& AFilter)
    : TSysBitmapStore(Name, TSize{ADecoder->Width, ADecoder->Height}, ADecoder->HasAlpha ? PF_BGRA8 : PF_BGR8,
                      AFilter),
      Decoder(ADecoder),
      Stream(AStream) {}

void TFFMpegBitmapStore::CloseDecoder() {
  TRefObject::Free(std::exchange(Decoder, nullptr));
  TRefObject::Free(std::exchange(Stream, nullptr));
}

void TFFMpegBitmapStore::Dispose() {
  CloseDecoder();
  TSysBitmapStore::Dispose();
}

TMipLevelResult TFFMpegBitmapStore::GetOriginal(int32_t Level) {
  if (Level > 0 || !Decoder) return {};
  TSysBitmap* Bitmap = nullptr;
  if (IsPictureSizeAllowed(Decoder->Width, Decoder->Height) && (Decoder->TilesDecoded() || Decoder->DecodeAllTiles())) {
    if (!ColorProfile && !Decoder->ICCProfile.empty())
      ColorProfile = ColorProfileData2ColorProfile(Decoder->ICCProfile, Params.FileName);
    Bitmap = AllocSysBitmap(Decoder->Width, Decoder->Height, Decoder->HasAlpha ? PF_BGRA8 : PF_BGR8);
    if (Bitmap) {
      // What no tile covers stays transparent black.
      if (!Decoder->CoversWholePicture()) ClearBitmap(Bitmap);
      if (!Decoder->ComposeBitmap(Bitmap)) TRefObject::Free(std::exchange(Bitmap, nullptr));
    }
  }
  CloseDecoder();
  if (!Bitmap) return {};
  if (OnProgress) OnProgress(1.0f);
  return {Bitmap, true, 0};
}

TBitmapStore* LoadFFmpegImage(TStream* Src, const String& Name, bool TakeOwnership, const TLoadFilter& AFilter) {
  if (!Src) return nullptr;
  const int64_t P0 = Src->GetPosition();
  // A HEIF file the structure check refuses is not opened (TFFAVStream
  // checks it, the reason left in RefusedPictureReason).
  auto* Decoder = new TFFMpegStillImageDecoder();
  bool Ok = false;
  try {
    Ok = Decoder->Open(Src, Name) && Decoder->Width > 0 && Decoder->Height > 0;
  } catch (const std::exception&) {
    Ok = false;
  }
  if (!Ok) {
    TRefObject::Free(Decoder);
    Src->SetPosition(P0);
    return nullptr;
  }
  // FFmpeg opens a PSD from its header alone, also one whose picture data
  // it then cannot decode (cut short, or in a form its reader fails on):
  // such a picture is decoded now, so that a failure is the placeholder
  // with its reason, not an empty picture of the header's size.
  // (One past this thread's budget is left undecoded, as any picture is.)
  if (WideLowerCase(ExtractFileExt(Name)) == u".psd" && IsPictureSizeAllowed(Decoder->Width, Decoder->Height) &&
      !Decoder->DecodeAllTiles()) {
    TRefObject::Free(Decoder);
    Src->SetPosition(P0);
    throw EStreamReadError(u"FFmpeg cannot decode its picture");
  }
  if (!TakeOwnership) TRefObject::AddRef(Src);
  auto* Store = new TFFMpegBitmapStore(Name, Src, Decoder, AFilter);
  if (!Decoder->ICCProfile.empty()) Store->ColorProfile = ColorProfileData2ColorProfile(Decoder->ICCProfile, Name);
  return Store;
}

const std::vector<String>& FFmpegImageExtensions() {
  static const std::vector<String> Exts = {u".tif", u".tiff", u".webp", u".avif", u".heic", u".heif", u".psd"};
  return Exts;
}

void RegisterFFmpegImageLoader(const std::vector<String>& Extensions) {
  RegisterImageLoaderBefore(&LoadGifStore, &LoadFFmpegImage, Extensions);
}
