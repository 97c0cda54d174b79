#pragma once
// Animated GIF files as frame sources.
//
// Only a GIF with a looping block ("NETSCAPE2.0") before its first image
// counts as animated; other GIFs stay still pictures. The source indexes the
// file's frames once and runs on a uniform tick of MinDelay (the shortest
// frame delay, at most 1000 ms), mapping ticks to GIF frames by time. Frames
// are composed on the logical screen as browsers and ImageMagick's
// -coalesce show them: each frame drawn clipped to the screen over what the
// previous frame's disposal left (kept, cleared to transparent, or the
// canvas as it was before that frame was drawn).
//
// The pictures hold the part of the screen the frames cover (all of it for
// nearly every file), like the still picture, which is the first frame at
// its own size: a screen the file declares far larger than its frames
// costs nothing. A covered part past the picture limits, or larger than a
// GIF's frames atlas may be, is refused, and the file shows as a still; one
// past GifClipPixelBudget is composed smaller, each canvas pixel taking the
// frame pixel under its centre.
//
// Playing forward costs one frame decode per frame (none for a frame with
// no pixel on the canvas), composed in place on the canvas: a frame's
// disposal applies when the next frame is drawn, and disposal 3 keeps only
// the frame's own rectangle to put back. For random access the canvas
// under every tenth frame (a key picture) is kept within a memory budget,
// the oldest dropped first; a dropped one is composed again from the
// nearest kept one when needed (logged as "Twice Extracting KeyFrame#").
// Every composed frame is kept as well while they fit GifComposedBudgetBytes
// (all of them for a small canvas): a looping clip composes each frame
// once. A frame is decoded only for the part of it on the canvas.

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// Whether a GIF counts as animated (IsAnimatedGif, IsAnimatedGifEx,
// HasGifLoopBlock) is answered beside the GIF reader, for the project side
// and this source alike.
#include "graphics/formats/GifReader.h"
#include "media/frames/VideoSource.h"

class TDirectBitmap;

// A key picture every this many frames.
inline constexpr int32_t GifKeyInterval = 10;
// The memory the kept key pictures of one source may take.
inline constexpr int64_t GifKeyBudgetBytes = int64_t(256) << 20;
// The memory the composed frames kept for loops may take.
inline constexpr int64_t GifComposedBudgetBytes = int64_t(32) << 20;
// The most pixels a clip's pictures have: a larger covered part (up to the
// frames atlas's limit) is composed smaller.
inline constexpr int64_t GifClipPixelBudget = int64_t(1) << 21;

struct TGifFrameData {
  uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t DescriptorFlags = 0;
  uint8_t Control[6] = {};  // the graphic control block as stored; zeros when none
  int32_t Disposal = 0;     // 0 unspecified, 1 keep, 2 background, 3 previous
  int32_t DelayMs = 0;      // 50 for a stored 0, else 10 x the stored value
  int64_t StartPos = 0;     // where the frame's blocks begin
  int64_t NextPos = 0;      // just after its image data
  bool IsKey = false;
};

class TGifVideoSource : public TFrameSource {
public:
  TGifVideoSource(TStream* AStream, bool AOwnStream, const String& AFileName);

  String FileName;
  bool IsGif = false;  // the header check accepted the stream
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  // The part of the screen the frames cover (screen pixels): the place of
  // every composed picture, and its size unless it is past
  // GifClipPixelBudget.
  TRect CanvasRect;
  // The composed pictures' size.
  int32_t CanvasWidth() const { return FPictureSize.cx; }
  int32_t CanvasHeight() const { return FPictureSize.cy; }
  int32_t LoopCount = 0;  // 0: endless
  int32_t MinDelay = 1000;
  int32_t LoopTime = 0;  // ms, all frame delays
  std::vector<TGifFrameData> Frames;
  int32_t RequestedIndex = 0;
  int32_t LastIndex = -1;  // the frame whose picture Canvas holds
  int64_t KeyBudgetBytes = GifKeyBudgetBytes;
  int64_t ComposedBudgetBytes = GifComposedBudgetBytes;
  // The composed frames kept (KeepComposed).
  int32_t KeptComposedCount() const { return int32_t(FComposed.size()); }

  // Indexes the file without decoding a frame; this, or nil when it is no
  // animated GIF (or the part of its screen its frames cover is past the
  // limits above, or its first image cannot be decoded). The index ends
  // before the first frame that cannot be decoded: one past the picture
  // limits or larger than its data can hold.
  TGifVideoSource* Init();

  bool DecodeFrame(int32_t Index) override;
  bool Decode(TFrameInfo& Info) override { return TFrameSource::Decode(Info); }
  // The requested frame into a bitmap of the canvas's size (any format).
  bool GetFrameRGB(TSysBitmap* Bitmap) override;
  // The requested frame into the fc_alpha plane of a four-channel image of
  // the canvas's size (at the top-left of a plane with a margin; a smaller
  // plane is refused).
  bool GetFrameYUV(TYUVImage* Image) override;

  // The GIF frame shown at T ms of the animation (loops and the stop after
  // the last loop applied).
  int32_t FrameAtTime(int64_t T) const;
  // The GIF frame of RequestedIndex.
  int32_t RequestedFrame() const;
  // Composes GIF frame Index into Canvas; false (Canvas then holds no
  // frame's picture) when a frame on the way cannot be read.
  bool Compose(int32_t Index);
  // The composed picture (PF_BGRA8, the canvas's size).
  TSysBitmap* GetCanvas() const { return FCanvas; }
  int32_t KeptKeyCount() const { return int32_t(FKeys.size()); }

protected:
  void Dispose() override;

private:
  using TPlane = std::vector<uint8_t>;  // BGRA, rows packed

  TDirectBitmap* ReadFrameBitmap(int32_t Index);
  // The covered part's column (row) under the canvas's column X (row Y).
  int32_t ScreenColumn(int32_t X) const;
  int32_t ScreenRow(int32_t Y) const;
  // Frame Index's rectangle on the canvas (canvas pixels), empty when no
  // canvas pixel lies on the frame.
  TRect FrameOnCanvas(int32_t Index) const;
  void DrawFrame(int32_t Index, TDirectBitmap* Picture);
  void ClearRect(const TRect& C);
  void CopyRect(const TRect& C, TPlane& Out) const;
  void PasteRect(const TRect& C, const TPlane& In);
  void KeepKey(int32_t Index);
  // The canvas now holding frame Index (its disposal still to come), kept
  // within ComposedBudgetBytes.
  void KeepComposed(int32_t Index);
  void ApplyPendingDisposal();

  TStream* FStream = nullptr;
  bool FOwnStream = false;
  TGifReader* FReader = nullptr;
  TSize FPictureSize{};
  TSysBitmap* FCanvas = nullptr;
  // LastIndex's disposal, applied before the next frame is drawn: 2 clears
  // FPendingRect, 3 puts FPendingSaved back there.
  int32_t FPendingDisposal = 0;
  TRect FPendingRect{};
  TPlane FPendingSaved;
  std::map<int32_t, TPlane> FKeys;  // the canvas under key frames
  std::deque<int32_t> FKeyOrder;    // kept keys, oldest first
  std::vector<bool> FKeyMade;       // a key picture was made once
  struct TComposedFrame {
    TPlane Canvas;  // the canvas with the frame drawn
    TPlane Saved;   // what its disposal 3 puts back
  };
  std::map<int32_t, TComposedFrame> FComposed;
  int64_t FComposedBytes = 0;
  // Where the last frame read's bitmap (the part of it kept) lies on the
  // screen.
  TPoint FPictureOrigin{};
};
