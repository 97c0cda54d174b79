#pragma once
// The holders of a screen and a compositor that the show's frames are drawn
// into: TDeviceWrapper is the abstract base, T3DWrapper the output-frame
// wrapper of encoding.
//
// T3DWrapper draws the composed frame into an off-screen render target (one
// per field for interlaced output), runs one output program over it into
// the device's own surface and reads the result back into Bitmap. The
// program converts the frame to what the encoder wants: unchanged,
// limited-range RGB, BT.709 studio-range YUV (Y, U, V in red, green, blue), a
// vertical two-tap blur against interlace flicker, or two fields woven into
// one frame.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"
#include "gpu/compositor/Drawer3D.h"
#include "gpu/compositor/FramePixels.h"
#include "graphics/core/VideoColorSpace.h"
#include "media/gpu/DeferredVideo.h"

class TDrawDevice;
class TDrawOperator;
class TDrawItem;
class TRenderTargetTexture;
class TSysBitmap;
class T3DScreen;
class T3DTexture;

class TDeviceWrapper : public TRefObject {
public:
  TSize OutputSize;
  bool Option1 = false;  // interlaced output
  bool Option2 = false;  // vertical blur
  bool Option3 = false;  // swapped fields
  T3DDrawer* Drawer = nullptr;  // made by the descendant, owned
  TSysBitmap* Bitmap = nullptr;  // where a frame is read back; not owned
  uint8_t WrapperMode = 0;       // 0 a progressive frame, 1 the first field, 2 the second
  TScreenState ScreenState;

  // Stores the size and the first three flags.
  virtual void Init(const TSize& Size, bool Interlace, bool Blur, bool SwapFields, bool YUVOutput, bool CorrectRGB);
  virtual void UpdateDevice(TDrawDevice* Device) = 0;
  virtual bool CanUseShader() = 0;
  virtual bool Draw(TDrawItem* Item) = 0;
  void SetRenderMode(TRenderMode Mode);

protected:
  void Dispose() override;
};

// The output program of a wrapper set-up and the number of fragment
// constants it declares.
struct TOutputProgram {
  const char* Name;
  int32_t ConstCount;
};
TOutputProgram ChooseOutputProgram(bool Interlace, bool Blur, bool YUVOutput, bool CorrectRGB);

// The fragment constants of the output programs for a texture of TexSize
// drawn over Size: u0 the texture size, u1 one texel step, u2 the last
// texel's position (read by no program).
struct TOutputConstants {
  float U0[2], U1[2], U2[2];
};
TOutputConstants OutputConstants(const TSize& TexSize, const TSize& Size);

// Planar 4:2:0 pictures of W x H: a Y plane of W x H bytes, then the Cb and
// the Cr plane of (W + 1) / 2 x (H + 1) / 2 bytes each, rows tightly packed.
size_t Planes420Bytes(const TSize& Size);
// The four-byte target that holds those planes: a quarter of the picture's
// width (rounded up), as many rows as the bytes need.
TSize Planes420TargetSize(const TSize& Size);

// The fragment constants of "PLANAR420" for a picture of Size coded by
// Coding: u0 the picture's and the chroma planes' sizes, u1 Kr, Kb, the
// luma scale and offset, u2 the chroma scale and offset and the target's
// width.
struct TPlanarConstants {
  float U0[4], U1[4], U2[4];
};
TPlanarConstants PlanarConstants(const TSize& Size, const TVideoYUVCoding& Coding);

// How each output plane (Y, Cb, Cr) codes a premultiplied colour drawn over
// the video: the plane's value is Rgb . (r, g, b) + Offset + (1 - a) (v -
// Offset), v the video's own coded value there (all in 0..1).
struct TOverlayCoding {
  float Rgb[3][3];
  float Offset[3];
};
TOverlayCoding OverlayCoding(const TVideoYUVCoding& Coding);

class T3DWrapper : public TDeviceWrapper {
public:
  T3DWrapper();

  TRenderTargetTexture* FirstTarget = nullptr;   // owned
  TRenderTargetTexture* SecondTarget = nullptr;  // owned, interlaced output only
  TDrawOperator* DrawOperator = nullptr;         // owned
  T3DScreen* OwnScreen = nullptr;                // owned
  bool Ready = false;

  void Init(const TSize& Size, bool Interlace, bool Blur, bool SwapFields, bool YUVOutput, bool CorrectRGB) override;
  void UpdateDevice(TDrawDevice* Device) override;
  bool CanUseShader() override;
  bool Draw(TDrawItem* Item) override;
  bool CreateShader(const char* Source, int32_t ConstCount);
  // Runs the output program from First (texture 0) and Second (texture 1,
  // may be nil) over (0, 0, Size) of the current output.
  bool ImplementShader(TRenderTargetTexture* First, TRenderTargetTexture* Second, const TSize& Size);

  // Planar output: a progressive, unblurred frame is only composed (into
  // FirstTarget) and read with ReadPlanes420; no output program runs and
  // Bitmap is not filled.
  bool PlanarOutput = false;
  TDrawOperator* PlanarOperator = nullptr;  // owned, made at the first planar read
  // Owned: "PLANAR420Y" and "PLANAR420C", the same conversion in two bands
  // for widths that are a multiple of eight.
  TDrawOperator* PlanarBandOps[2] = {};
  // Whether the set-up can give planar pictures: progressive and unblurred.
  bool CanReadPlanes() const { return Ready && !Option1 && !Option2; }
  // Converts the last composed frame (OutputSize, drawn with PlanarOutput
  // set) to Y'CbCr by Coding, each chroma sample from its 2 x 2 block's left
  // column, in one pass into a four-byte target, and reads
  // Planes420Bytes(OutputSize) bytes of planar 4:2:0 into Dest through a
  // pixel buffer object. False (Dest untouched or incomplete) when the
  // set-up cannot give planes or the device fails.
  bool ReadPlanes420(uint8_t* Dest, const TVideoYUVCoding& Coding);
  // ReadPlanes420 in two steps, so that the next frame is drawn while the
  // planes come back: QueuePlanes420 runs the pass into a planar target of
  // its own and starts its transfer (answers the read's number, -1 when it
  // cannot), TakePlanes420 waits for that transfer and fills Dest (nil:
  // drops the read). Up to `MaxPlanesInFlight` reads may be queued; each is
  // taken once, in any order.
  static constexpr int32_t MaxPlanesInFlight = 3;
  int32_t QueuePlanes420(const TVideoYUVCoding& Coding);
  bool TakePlanes420(int32_t Read, uint8_t* Dest);
  // Drops every queued read.
  void DropPlanes420();
  int32_t PlanesInFlight() const;

  // The fused road of planar output. With FuseCoveringVideo set for the next
  // draw (by the renderer's owner, for a frame whose one clip covers the
  // output opaquely), a covering video frame coded with FuseMatrix is not
  // drawn: it leaves its planes in Deferred (offered to the video frames
  // through their factory), what lies above it is drawn into OverlayTarget,
  // transparent elsewhere, and ReadPlanes420 makes every output byte from
  // the planes and that target in one pass of a quarter of 1.5 frames. No
  // full-frame pass, clear or composed frame: only the pixels the last
  // frame drew into OverlayTarget are cleared. A frame whose video is not
  // taken is drawn the usual way.
  bool FuseCoveringVideo = false;
  TVideoMatrix FuseMatrix = vm_BT709;
  TDeferredVideo Deferred;
  TRenderTargetTexture* OverlayTarget = nullptr;  // owned, made at the first fused frame
  bool FusedFrame = false;   // the last frame drawn was fused
  // The last frame was drawn whole into OverlayTarget (its video not taken):
  // the planar read converts it from there.
  bool ComposedInOverlay = false;
  int32_t FusedFrames = 0;   // counted, for the tests
  // Whether frames can be fused: planar output of a width that is a
  // multiple of eight (each texel of the planes holds four neighbours).
  bool CanFuse() const { return CanReadPlanes() && OutputSize.cx > 0 && OutputSize.cx % 8 == 0 && OutputSize.cy > 0; }

  // Draws Item alone (no frame under it) into OverlayTarget, transparent
  // elsewhere, and reads back the rectangle it drew (a pixel's margin, within
  // the output) as premultiplied RGBA floats, top row first: Drawn is empty
  // when it drew nothing. The overlays of a frame whose video is scaled
  // without the GPU. False when it could not be drawn or read.
  bool DrawAlone(TDrawItem* Item, TRect& Drawn, TFramePixels& Pixels);

protected:
  void Dispose() override;

private:
  // The fused pass's programs, owned, made at the first fused read: luma and
  // chroma over the overlay, then luma and chroma where it is transparent.
  TDrawOperator* FusedOps[4] = {};
  TRect OverlayDrawn;  // what the last fused frame drew into OverlayTarget
  // The planar targets: one per read in flight, made at their first use,
  // owned; Reads holds each one's queued transfer (-1: free).
  struct TPlanarRead {
    TRenderTargetTexture* Target = nullptr;
    int32_t Read = -1;
    size_t Bytes = 0;
    int32_t Serial = 0;  // of the queued read
  };
  TPlanarRead PlanarReads[MaxPlanesInFlight];
  int32_t ReadSerial = 0;  // of the last read queued

  // Draws Item into OverlayTarget, fused when its covering video is taken,
  // else composed there whole; false when it could not be drawn there.
  bool DrawFused(TDrawItem* Item);
  // Draws Item into OverlayTarget (made at its first use) over transparency,
  // having cleared what the last such draw covered; OverlayDrawn becomes
  // what this one covers. False when the target could not be made or
  // cleared (all of it is cleared next time).
  bool DrawOverTransparency(TDrawItem* Item);
  // A free planar read slot with its target made for the output size; nil
  // when every slot is in flight or the device fails.
  TPlanarRead* FreePlanarRead();
  // The planar pass of a fused frame and of a composed one into Slot's
  // target, its transfer started: the surface's read number, or -1.
  int32_t QueueFused(TPlanarRead& Slot, const TVideoYUVCoding& Coding);
  int32_t QueueComposed(TPlanarRead& Slot, const TVideoYUVCoding& Coding);

  // The field targets' textures last cleared (compared only, never used):
  // each new texture is cleared once before its first draw.
  T3DTexture* ClearedFirst = nullptr;
  T3DTexture* ClearedSecond = nullptr;
};
