#pragma once
// The render thread: the producer side of an encode. Open sets the
// program's resource roots (the engine program data's path variables for
// rendering), reads the project with its repair (its transitions brought up
// to date from the user's and the program's effect stores, found through
// those roots), places the show's picture in the output frame and starts the
// thread, which first runs the first stabilisation pass over the project's
// videos (when the owner asks for its progress) and then produces frames 0,
// 1, 2, ... into the render pool. The drawing itself happens on the main thread:
// the thread posts a request through its post box, the main thread renders
// the frame into the target bitmap with the project renderer, and the thread
// puts the bitmap into the pool. When the picture fills the whole frame and
// the renderer can give planar 4:2:0, the thread first takes a free slot and
// the main thread renders the frame straight into it (no packed picture and
// no conversion on the CPU). There the main thread draws ahead: while frame
// N's planes come back from the GPU, frames N + 1 ... N + depth - 1 are
// already drawn and their transfers started; frame N goes into its slot
// when its own transfer is done. The frames and their bytes are those of
// the one-at-a-time road; a seek drops the frames drawn ahead, the last
// frame ends the look-ahead, and the end of the encode drops what is left.
//
// The monitor's lock guards the current frame and the rendered flag. A frame
// that cannot be drawn ends the loop and marks the producer failed, so the
// encoder stops instead of waiting for it.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "media/encode/FrameProducer.h"
#include "media/render/FrameRenderer.h"

class TAppPostBox;
class TSysBitmap;

// Where the show lands in the output frame.
struct TRenderPlacement {
  TRect DestRect;       // the part of the output frame the picture fills
  TFloatRect Viewport;  // the show's viewport in the rendered picture
  TSize RenderSize;     // the size the show is rendered at
};

// Fit (letterbox, centred) or cover (centred, overflow cropped) of a
// ProjectSize show in a FrameSize frame.
TRenderPlacement PlaceShowInFrame(const TSize& ProjectSize, const TSize& FrameSize, bool FillFrame);

class TRenderMonitor : public TFrameProducer {
public:
  TRenderMonitor();

  bool Open(const TFrameProducerParams& Params) override;
  void Close() override;
  TKIVEffectManager* GetEffectManager() override;

  // Main-thread receiver: 0 calls OnFinish, 1 renders the current frame into
  // the target, 2 into the planes of the slot being written.
  void OnPost(int32_t EventID, TRefObject*& Data);
  TNotifyEvent OnFinish;

  const TRenderPlacement& Placement() const { return FPlacement; }
  // The packed road's target; nil on the planar road.
  TSysBitmap* Target() const { return FTarget; }
  // The project renderer, nil before Open and after Close.
  TFrameRenderer* Renderer() const { return FTransform; }
  // Whether frames go straight into the pool's slots as planes (after Open).
  bool RendersPlanes() const { return FPlanar; }
  // Frames in flight on the planar road (1: each frame is read back before
  // the next is drawn); capped by the renderer. Set before Open.
  void SetPipelineDepth(int32_t Depth) { FPipelineDepth = Depth; }
  static constexpr int32_t DefaultPipelineDepth = 3;
  // Whether a frame whose one clip is drawn unchanged under overlays only
  // (a logo) is scaled without the GPU, the overlays alone drawn and
  // blended in (on by default; off: such frames are drawn whole). Set
  // before Open.
  void SetOverlayRoad(bool On) { FOverlayRoad = On; }
  int32_t GetCurrentFrame();

protected:
  void Dispose() override;

private:
  TAppPostBox* FPostBox = nullptr;
  TSysBitmap* FTarget = nullptr;
  double FFrameRate = 25;
  bool FInterlaced = false;
  TVideoMatrix FOutputMatrix = vm_BT709;  // of every picture of the output
  TSysBitmap* FRecoded = nullptr;  // the target re-coded for an output not coded BT.709
  TFrameRenderer* FTransform = nullptr;
  TRenderPlacement FPlacement;
  bool FPlanar = false;
  TVideoYUVCoding FPlanarCoding;
  uint8_t* FPlanesOut = nullptr;  // the slot being written, while a planar render runs
  int32_t FPipelineDepth = DefaultPipelineDepth;
  bool FOverlayRoad = true;
  int32_t FLastFrame = 0;
  // Frames drawn ahead on the planar road, oldest first (main thread only):
  // a queued transfer of the renderer, or a directly scaled picture.
  struct TAheadFrame {
    int32_t Frame = 0;
    int32_t Read = -1;
    std::vector<uint8_t> Direct;
  };
  std::vector<TAheadFrame> FAhead;
  std::vector<uint8_t> FDirectSpare;  // the buffer of the next direct frame drawn ahead
  int32_t FCurrentFrame = 0;
  bool FRendered = false;
  bool FRenderFailed = false;
  // The stabilisation pass's accounting.
  double FTotalWeight = 0;
  double FDoneWeight = 0;
  double FCurrentWeight = 0;

  void RenderLoop();
  void RenderInt();
  void RenderPlanesInt();
  // Fills Out with frame Frame on the planar road, drawing ahead.
  bool ProducePlanes(int32_t Frame, uint8_t* Out);
  // Draws Frame ahead (direct into a buffer of its own or queued); false when
  // it is not in flight.
  bool DrawAhead(int32_t Frame);
  void DropAhead();
  // Renders the current frame into Slot on the main thread and waits for it;
  // false when it failed or the encode was stopped meanwhile.
  bool RenderIntoSlot(uint8_t* Slot);
  // Frame times of Frame.
  void FrameTimes(int32_t Frame, double& T1, double& T2);
  void StabilizationPass();
  bool OnTrfProgress(double Progress, TSysBitmap* Bitmap);
};

// Makes AllocFrameProducer give render threads.
void InstallRenderThread();
