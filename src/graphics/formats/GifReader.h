#pragma once
// GIF 87a and 89a files read frame by frame into PF_BGRA8 bitmaps.
//
// One reader stays open over a stream: InternalRead reads the header, the
// global colour table and the first frame and tells whether the file is
// animated (a looping block or a second image), ReadScreen only the header
// and the table (for a walk over the frames); each InternalReadNext
// decodes the next frame and InternalReadNext2 skips one. Frames come at
// their own size (or the part of them a caller asks for), not placed on the
// logical screen; composing them is the caller's business. Palette entries past a colour table's length are
// transparent black. Frames past the system's pixel cap are never
// allocated; the LZW decoder bounds its prefix chains and output stack.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/RefObject.h"
#include "graphics/core/ColorTypes.h"

class TStream;
class TDirectBitmap;
class TImage;

class TImagePalette : public TRefObject {
public:
  std::vector<TFColorA> Colors;
  int32_t Count = 0;

  virtual void Clear();
  // Appends (the array doubles, or becomes 16 long, when full); returns the index.
  virtual int32_t Add(const TFColorA& Color);
  // Negative counts as 0; a larger N reallocates to exactly N entries.
  void SetCount(int32_t N);
};

// Answers Continue = false to stop the read.
using TImageReaderProgress = std::function<void(TRefObject* Sender, int32_t Stage, uint8_t PercentDone,
                                                bool RedrawNow, const TRect& R, const TByteString& Msg,
                                                bool& Continue)>;

class TCustomImageReader : public TRefObject {
public:
  TImageReaderProgress OnProgress;

  virtual void Progress(int32_t Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R, const TByteString& Msg,
                        bool& Continue);
  virtual void InternalRead(TStream* Stream, TDirectBitmap*& Bitmap) = 0;
  virtual bool InternalCheck(TStream* Stream) = 0;

  // nil unless InternalCheck accepts the stream; else the bitmap read, as
  // an image (new reference).
  TImage* ReadFromStream(TStream* Stream, const String& FileName);
  // nil on any failure.
  TImage* ReadFromFile(const String& FileName);
};

#pragma pack(push, 1)
struct TGIFHeader {
  char Signature[3];
  char Version[3];
  uint16_t ScreenWidth;
  uint16_t ScreenHeight;
  uint8_t ScreenFlags;
  uint8_t BackgroundIndex;
  uint8_t AspectRatio;
};
struct TGifImageDescriptor {
  uint16_t Left;
  uint16_t Top;
  uint16_t Width;
  uint16_t Height;
  uint8_t Flags;
};
struct TGifGraphicsControlExtension {
  uint8_t BlockSize;
  uint8_t Flags;
  uint16_t Delay;  // hundredths of a second
  uint8_t TransparentIndex;
  uint8_t Terminator;
};
#pragma pack(pop)
static_assert(sizeof(TGIFHeader) == 13 && sizeof(TGifImageDescriptor) == 9 &&
              sizeof(TGifGraphicsControlExtension) == 6);

class TGifReader : public TCustomImageReader {
public:
  bool Animated = false;
  int32_t LoopCount = 1;  // 0: endless
  TGIFHeader Header{};
  TGifImageDescriptor Descriptor{};
  TGifGraphicsControlExtension GraphicControl{};
  bool Transparent = false;
  // A graphic control extension came before the current image (after each
  // read, also for the first image when the read looked ahead to a second).
  bool GraphicControlSeen = false;
  // The kept part's colour indexes, rows top to bottom (interlacing undone).
  std::vector<uint8_t> Indices;
  // When set, every read keeps only the part of each frame that lies in
  // ScreenPart (logical screen pixels): the LZW data is decoded up to the
  // last kept pixel (the rest is skipped undecoded), only the kept pixels
  // are stored, and the frame's bitmap is that part alone (empty, nothing
  // decoded, when the frame lies outside it). A frame far larger than the
  // screen then costs the decode of its rows down to the last one kept,
  // never its size.
  bool ClipToScreenPart = false;
  TRect ScreenPart{};
  // The part of the last frame read its bitmap holds, in the frame's own
  // pixels (the whole frame unless ClipToScreenPart).
  TRect Kept{};
  TImagePalette* LocalPalette = nullptr;
  TImagePalette* GlobalPalette = nullptr;
  TImagePalette* CurrentPalette = nullptr;  // not owned
  int32_t FrameWidth = 0;
  int32_t FrameHeight = 0;
  bool Interlaced = false;
  uint8_t TransparentIndex = 0;
  TFColorA SavedColor{};

  bool InternalCheck(TStream* Stream) override;
  // From the start of the stream up to and including the first frame;
  // stream errors pass on.
  void InternalRead(TStream* Stream, TDirectBitmap*& Bitmap) override;
  // From the start of the stream: the header and the global colour table,
  // no frame (the reader starts anew); the stream is left at the first
  // block after them. Stream errors pass on.
  void ReadScreen(TStream* Stream);
  // The next frame, or nil at the end of the file.
  void InternalReadNext(TStream* Stream, TDirectBitmap*& Bitmap);
  // Skips the next frame, noting its Descriptor and SkippedDataBytes;
  // false at the end of the file or when its data end early.
  bool InternalReadNext2(TStream* Stream);
  // The bytes of the image data the last InternalReadNext2 skipped: what
  // the decode of that frame checks its size against.
  int64_t SkippedDataBytes = 0;
  virtual bool WriteScanLine(TDirectBitmap* Bitmap);

protected:
  void Dispose() override;

private:
  uint8_t SkipBlock(TStream* Stream);
  void ReadPalette(TStream* Stream, TImagePalette* Palette, int32_t N);
  void AnalyzeHeader();
  bool ReadScanLine(TStream* Stream);
  // Descriptor, palette, preparation, decode and write of a frame whose
  // separator was just read; false when it failed.
  bool ReadFrame(TStream* Stream, TDirectBitmap*& Bitmap);
  void RestoreTransparentColor();
  // The next frame starts with the extension the first read looked ahead
  // to, when there was one.
  void TakePendingControl();

  TImagePalette* FChangedPalette = nullptr;  // the palette whose entry the last frame made transparent
  TGifGraphicsControlExtension FPendingControl{};
  bool FPendingControlSeen = false;
};

// True for a ".gif" file (case ignored) with a looping block ("NETSCAPE2.0")
// before its first image: the GIFs that play as clips; all others are
// still pictures. FileSize := the file's size when it could be opened.
bool IsAnimatedGifEx(const String& FileName, int64_t& FileSize);
bool IsAnimatedGif(const String& FileName);
// True when the GIF in Stream (from its start) has a looping block before
// its first image; the position is kept.
bool HasGifLoopBlock(TStream* Stream);
// True when the GIF in Stream (from its start) holds more than one image,
// no graphic control extension and no looping block, and not every image
// covers the whole screen: images at offsets meant as one picture (a tiled
// GIF), which viewers show composed. Images that each cover the whole
// screen are frames (an animation of the first GIF version). The position
// is kept.
bool IsTiledGif(TStream* Stream);
