#pragma once
// TIFF, WebP, PSD (and AVIF that libheif refuses) still pictures through
// FFmpeg.
//
// The decoder opens the file through TFFAVStream (the format hinted as
// "image" + extension; no protocols, no nested opens), takes its picture
// as tiles, each one coded image with its offset in the coded canvas, and
// composes them into a picture of the announced size, cropped by the
// canvas offset. The bound FFmpeg (5.1) knows no tile-grid stream groups:
// there the first video stream is the one tile. The ICC profile comes from
// the stream's side data or the file's own bytes (a TIFF's profile tag, a
// WebP's "ICCP" chunk), so the store knows it from the start; else from the
// first decoded frame.
//
// TFFMpegBitmapStore decodes the picture once, on its first full-size
// request, and then lets go of the decoder and the file. A PSD (FFmpeg
// opens one from its header alone) is decoded when the store is made: one
// FFmpeg cannot decode is refused then, the load function raising with
// the reason.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/Forward.h"
#include "graphics/images/SysImage.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
class TFFAVStream;
class TFFVideoFormatConvertor;
class TStream;

struct TFFHeifTile {
  int32_t StreamIndex = -1;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PixelFormat = -1;
  AVFrame* Frame = nullptr;  // decoded picture, nil until decoded
  int32_t Position = 0;      // in the grid's list; -1 until the grid is read
  int32_t X = 0;             // offset in the coded canvas
  int32_t Y = 0;
};

class TFFMpegStillImageDecoder : public TRefObject {
public:
  TFFMpegStillImageDecoder();

  TFFAVStream* AVStream = nullptr;
  TStream* Stream = nullptr;  // the input behind the "clap" proxy, owned
  AVCodecContext* CodecCtx = nullptr;
  int32_t CodecID = 0;
  std::vector<TFFHeifTile> Tiles;
  AVPacket* Packet = nullptr;
  AVFrame* Frame = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
  TFFVideoFormatConvertor* Convertor = nullptr;
  TByteArray ICCProfile;  // empty when the file has none
  bool HasAlpha = false;

  // Opens Src (not owned; it must outlive the decoder's use) read from its
  // position; false when FFmpeg cannot open it as a picture or its size is
  // past the pixel cap.
  bool Open(TStream* Src, const String& Name);
  void Close();
  int32_t TileCount() const { return int32_t(Tiles.size()); }
  const TFFHeifTile* GetTile(int32_t Index) const;
  // True when every tile received a frame. Fills ICCProfile from the
  // first frame when the stream had none.
  bool DecodeAllTiles();
  // Every tile holds its decoded frame.
  bool TilesDecoded() const;
  // The tile's picture into a bitmap of exactly its size (24 or 32 bits).
  bool GetTileBitmap(int32_t Index, TSysBitmap* Bitmap);
  // One tile exactly covers the picture.
  bool CoversWholePicture() const;
  // Every decoded tile into a Width x Height bitmap; parts no tile covers
  // are left as they are. True when a tile was drawn.
  bool ComposeBitmap(TSysBitmap* Bitmap);

protected:
  void Dispose() override;

private:
  bool EnumerateTileStreams();
  bool OpenSharedCodec();
  bool ReadGridInfo();
  // From the stream's side data, else, for TIFF and WebP, from the bytes
  // of Src from Start on (Src's position kept).
  void ReadICCProfile(TStream* Src, int64_t Start, const String& Name);
  void FreeAllFrames();
};

class TFFMpegBitmapStore : public TSysBitmapStore {
public:
  // Takes ADecoder and the caller's reference to AStream over.
  TFFMpegBitmapStore(const String& Name, TStream* AStream, TFFMpegStillImageDecoder* ADecoder,
                     const TLoadFilter& AFilter);
  TFFMpegStillImageDecoder* Decoder = nullptr;  // nil once the picture was decoded
  TStream* Stream = nullptr;

  void CloseDecoder();

  // The full-size picture, decoded on the first call; none after that and
  // for any level above 0 (the base store serves those).
  TMipLevelResult GetOriginal(int32_t Level) override;

protected:
  void Dispose() override;
};

// The load function of the image loader registry.
// A PSD FFmpeg cannot decode raises EStreamReadError (the position restored).
TBitmapStore* LoadFFmpegImage(TStream* Src, const String& Name, bool TakeOwnership, const TLoadFilter& AFilter);
// Registers LoadFFmpegImage for Extensions in front of the GIF loader.
void RegisterFFmpegImageLoader(const std::vector<String>& Extensions);
// The extensions the FFmpeg stills are registered for.
const std::vector<String>& FFmpegImageExtensions();
