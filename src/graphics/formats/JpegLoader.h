#pragma once
// The JPEG decoder driver over the system's JPEG library.
//
// TJpegLoader holds one compressed file whole in memory and decodes it on
// demand at 1/1, 1/2, 1/4 or 1/8 of its size into a bottom-up DIB (24 bits,
// or 8 bits with a palette when the colour quantiser ran). Library failures
// never unwind through the library's C frames: its error hook jumps back to
// our frame, which then raises "JPEG error #<code>" in C++. Warnings (such as
// data that ends early, which the library pads) are ignored.
//
// Grey files decode to 8-bit grey (all 256 levels; the quantiser runs only
// for jf_8Bit output). jp_BestQuality decodes with the accurate integer DCT
// (jp_BestSpeed with the fast one). CMYK and YCCK files are converted to
// blue, green and red (Adobe's inverted inks when the file carries Adobe's
// marker, plain inks otherwise); only files of an unknown colour space are
// not decoded.

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TStream;
class TDibBitmap;

enum TJPEGScale : uint8_t { js_FullSize, js_Half, js_Quarter, js_Eighth };
enum TJPEGPixelFormat : uint8_t { jf_24Bit, jf_8Bit };
enum TJPEGPerformance : uint8_t { jp_BestQuality, jp_BestSpeed };
using TJPEGQualityRange = uint8_t;  // 1 to 100
enum TProgressStage : uint8_t { ps_Starting, ps_Running, ps_Ending };
using TOnJpegProgress = std::function<void(TRefObject* Sender, TProgressStage Stage, uint8_t PercentDone,
                                           bool RedrawNow, const TRect& R, const TByteString& Msg)>;

#pragma pack(push, 1)
struct TJPEGDefaults {
  TJPEGQualityRange CompressionQuality;
  bool Grayscale;
  TJPEGPerformance Performance;
  TJPEGPixelFormat PixelFormat;
  bool ProgressiveDisplay;
  bool ProgressiveEncoding;
  TJPEGScale Scale;
  bool Smoothing;
};
#pragma pack(pop)
inline constexpr TJPEGDefaults JPEGDefaults{90, false, jp_BestQuality, jf_24Bit, false, false, js_FullSize, true};

// The colours asked of the quantiser.
inline constexpr int32_t JpegQuantizeColors = 236;

// The most a progressive (several-scan) JPEG of DataBytes bytes may ask for
// its coefficient buffers, which hold the whole picture at two bytes a
// sample whatever scale it is drawn at: 192 MB (an 85-megapixel 4:2:0
// photo), or 256 times its data when that is more.
inline constexpr int64_t JpegCoefficientFloorBytes = int64_t(192) << 20;
inline constexpr int64_t JpegCoefficientsPerDataByte = 256;
inline int64_t MaxJpegCoefficientBytes(int64_t DataBytes) {
  return DataBytes > JpegCoefficientFloorBytes / JpegCoefficientsPerDataByte ? DataBytes * JpegCoefficientsPerDataByte
                                                                             : JpegCoefficientFloorBytes;
}

// The millisecond tick the progress monitor spaces its reports by
// (TimeGetTime); tests replace it.
extern uint32_t (*JpegTickCount)();

class TJPEGData : public TRefObject {
public:
  TByteArray Data;  // the compressed file
  int32_t Height = 0;
  int32_t Width = 0;
  bool Grayscale = false;
  bool CMYK = false;                   // CMYK or YCCK, converted when decoded
  bool UnsupportedColorSpace = false;  // unknown: never decoded
};

class TJpegLoader : public TRefObject {
public:
  TJpegLoader();

  TJPEGData* Image = nullptr;  // owned
  uint8_t Palette[256][3] = {};  // in the DIB's byte order
  int32_t PaletteCount = 0;
  TOnJpegProgress OnProgress;
  TJPEGScale Scale = JPEGDefaults.Scale;
  bool Grayscale = JPEGDefaults.Grayscale;
  bool Smoothing = JPEGDefaults.Smoothing;
  TJPEGPixelFormat PixelFormat = JPEGDefaults.PixelFormat;
  TJPEGQualityRange CompressionQuality = JPEGDefaults.CompressionQuality;
  TJPEGPerformance Performance = JPEGDefaults.Performance;
  bool ProgressiveDisplay = JPEGDefaults.ProgressiveDisplay;
  bool ProgressiveEncoding = JPEGDefaults.ProgressiveEncoding;  // the file has several scans

  // Replaces Image by an empty one.
  void NewImage();
  // Reads min(MaxSize, bytes left) bytes and their header; raises on a
  // header the library refuses or a size past the system's pixel cap.
  void LoadFromStream(TStream* Stream, int32_t MaxSize);
  // Through the ReadFile hook; nothing happens when the file cannot be read.
  void LoadFromFile(const String& FileName);
  TSize GetSize() const;
  // A new bitmap at the scale (new reference), or nil when decoding failed.
  TDibBitmap* GetBitmap(TJPEGScale AScale);
  void Progress(TRefObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R,
                const TByteString& Msg);

protected:
  void Dispose() override;
};
