#pragma once
// The project frame renderer: a slideshow project, opened from its INI, drawn
// into a bitmap for any show time. It assembles the show engine's pieces (the
// show source, the slide producer and its cache, the clock, the overlay) and
// a draw proxy whose device wrapper renders offscreen on the GPU and reads
// the frame back. Interlaced output draws two fields at two times; a frame
// whose picture did not change is not drawn again (the caller renders into
// the same bitmap every time), and on the planar road not read again either:
// its planes are the last read's. All calls come from the thread that owns
// the GPU device (the main thread).

#include <cstdint>
#include <memory>
#include <vector>

#include "base/BasicTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "gpu/Device3DTypes.h"
#include "gpu/compositor/FramePixels.h"
#include "media/render/DirectFrame.h"
#include "media/render/FrameRenderer.h"

class TCropBitmap;
class T3DRenderer;
class TDrawItem;
class TDrawProxy;
struct TMovablePlanes;
struct TSlideMask;
class TFileAccessor;
class TKivSlideHost;
class TKivSource;
class TKivVideo;
class TFFPictureRef;
class TFFPlanarScaler;
class TFieldDeinterlacer;
class TSlideCache;
class TThirdSlide;
class TTiming;
class TVideoFrame;
class TVideoFrameFactory;
class TVideoFrameFactory3D;

class TKivVideoTransform : public TFrameRenderer {
public:
  // Makes the draw proxy (ALLOCPROXY) and the video frame factory over its
  // screen.
  explicit TKivVideoTransform(const TFrameRendererOptions& Options);

  // Opens the project: repetition off, the show source with repeatable
  // random transitions, the producer (at RenderSize, covering the view when
  // Fill) and its cache of two, the overlay and the device settings of
  // [Main]. Accessor is borrowed; SourceFlag gives the show source the INI
  // (the render thread keeps it: false).
  bool OpenProject(const TFloatRect& Viewport, TFileAccessor* Accessor, TIniFile* Ini, bool SourceFlag, bool Fill,
                   const TSize& RenderSize);
  // With the real-file accessor.
  bool OpenProject(const TFloatRect& Viewport, TIniFile* Ini, bool Fill, const TSize& RenderSize) override;
  void CloseProject();
  // Asks for the GPU device of the render size; it is made (or remade) on
  // the next frame that is drawn, so frames of the direct road never start
  // the GPU.
  void Init() override;
  // Whether the GPU device was ever made.
  bool DeviceMade() const { return FDeviceMade; }
  TVideoFrameFactory* GetFactory();
  // The GPU renderer the frames are drawn with (for measurements).
  T3DRenderer* GetRenderer();
  TKivSlideHost* GetHost();
  TKIVEffectManager* GetEffectManager() override;

  // Moves the clock to T and prepares the frame; true when a slide covers T.
  bool SetTime(double T);
  // Moves the clock to T and draws; true when drawn.
  bool RenderFrame(double T);
  bool Render(double T1, double T2, TSysBitmap* Bitmap) override;
  bool RenderPlanes(double T, uint8_t* Planes, const TVideoYUVCoding& Coding) override;
  int32_t QueuePlanes(double T, const TVideoYUVCoding& Coding) override;
  bool TakePlanes(int32_t Read, uint8_t* Planes) override;
  int32_t MaxPlanesInFlight() const override;
  bool CanRenderPlanes() const override;
  bool RenderDirect(double T, uint8_t* Planes, const TVideoYUVCoding& Coding) override;
  bool RenderOverlaid(double T, uint8_t* Planes, const TVideoYUVCoding& Coding) override;
  // The show's state at T as the direct road sees it (the clock moves to T).
  TDirectFrameState DirectStateAt(double T);

  TFrameRendererOptions Options;
  int32_t DrawCount = 0;    // frames really drawn, for the tests
  int32_t DirectCount = 0;  // frames served by the direct road, for the tests
  int32_t OverlaidCount = 0;  // frames served by the direct road under overlays, for the tests
  int32_t RepeatCount = 0;    // planar frames given as the planes of the frame before, for the tests
  int32_t MixCount = 0;       // planar frames mixed from two still slides' planes, for the tests
  int32_t MoveCount = 0;      // planar frames of a push or a slide made from two still slides' planes, for the tests
  int32_t MaskCount = 0;      // planar frames of a wipe made from two still slides' planes, for the tests

protected:
  void Dispose() override;

private:
  TSize FRenderSize;
  TSlideCache* FCache = nullptr;       // owned, with the producer and the source
  TDrawProxy* FProxy = nullptr;        // owned
  TTiming* FTiming = nullptr;          // one reference
  TKivSource* FSource = nullptr;       // owned by the producer
  TThirdSlide* FOverlay = nullptr;     // owned
  TFileAccessor* FAccessor = nullptr;  // one reference
  TIniFile* FIni = nullptr;            // not owned
  TVideoFrameFactory3D* FFactory = nullptr;  // owned
  TScreenState FState;
  int32_t FMotionBlurFrames = 0;
  // The view of the render size over the last target bitmap.
  TCropBitmap* FView = nullptr;         // owned; holds a reference to its bitmap
  const TSysBitmap* FViewOf = nullptr;  // the bitmap of FView
  bool FSecondChanged = false;
  bool FLastResult = false;
  TFloatRect FViewport;
  TFFPlanarScaler* FScaler = nullptr;  // owned, made on the direct road's first frame
  // The last picture measured for a comb (its serial), and the answer.
  uint64_t FCombSerial = 0;
  bool FCombed = false;
  // Makes a combed picture's field whole (each frame anew: a picture is
  // rarely shown twice, and a frame of the pool may hold another clip's
  // picture of the same number later).
  TFieldDeinterlacer* FDeinterlacer = nullptr;  // owned, made on the first combed picture
  std::vector<uint8_t> FTurnPlanes;  // a turned clip's picture before its turn
  TVideoMatrix FPlanarMatrix = vm_BT709;  // the matrix of the last planar frames
  bool FDeviceStale = false;  // Init asked for the device; made before the next draw
  bool FDeviceMade = false;

  TFramePixels FOverlayPixels;  // the overlays' rectangle of the last overlaid frame

  // The planar frames queued and not taken yet, in their order: a read of
  // the device wrapper (Read), or a frame whose picture did not change
  // since the frame before (Read -1: nothing drawn or read; its planes are
  // those of read Source).
  // A dissolve of two still slides is mixed (Out and In, the planes of
  // each slide's frame alone, by Alpha; Read and Source -1). A read of one
  // slide alone fills Keep when taken. A push or a slide of two still
  // slides moves their frames alone (MoveOut by OffsetOut, MoveIn by
  // OffsetIn over it); a wipe of two still slides shows MoveIn's frame
  // alone through Mask's triangles over MoveOut's.
  using TPlanesBuffer = std::shared_ptr<std::vector<uint8_t>>;
  using TMovableBuffer = std::shared_ptr<const TMovablePlanes>;
  struct TQueuedPlanes {
    int32_t Number = 0;
    int32_t Read = -1;
    int32_t Source = -1;
    uint8_t Alpha = 0;
    TPlanesBuffer Out, In, Keep;
    TMovableBuffer MoveOut, MoveIn;
    TFloatPoint OffsetOut, OffsetIn;
    std::shared_ptr<const TSlideMask> Mask;
  };
  static TQueuedPlanes QueuedPlanes(int32_t Number, int32_t Read, int32_t Source) {
    TQueuedPlanes Q;
    Q.Number = Number;
    Q.Read = Read;
    Q.Source = Source;
    return Q;
  }
  std::vector<TQueuedPlanes> FQueued;
  int32_t FQueueNumber = 0;
  // The last read queued, which an unchanged frame repeats (-1: none; any
  // other road's frame ends it), and its coding.
  int32_t FRepeatable = -1;
  TVideoYUVCoding FRepeatableCoding;
  // The planes of read FKeptOf, kept when it was taken while a frame may
  // still repeat it.
  std::vector<uint8_t> FKeptPlanes;
  int32_t FKeptOf = -1;
  bool FFrameDrawn = false;  // the last DrawFrame drew
  // The planes of a slide's frame alone, kept while the slide shows and does
  // not change: the outgoing slide's from the last read of it alone (filled
  // when that read is taken), the incoming one's drawn alone when a dissolve
  // starts. Slide is compared only, never followed once it left the frame.
  struct TSlidePlanes {
    TDrawItem* Slide = nullptr;
    TPlanesBuffer Planes;
    TVideoYUVCoding Coding;
  };
  TSlidePlanes FAlone, FIncoming;
  TDrawItem* FIncomingDrawn = nullptr;  // the last slide drawn alone for a dissolve; compared only
  // The frames alone of the two slides of a push or a slide, coded at full
  // resolution to be moved ([0] the outgoing slide, [1] the incoming one),
  // kept while each shows and does not change; compared only, as above.
  struct TMovableSlide {
    TDrawItem* Slide = nullptr;
    TMovableBuffer Planes;  // nil: the slide alone is not opaque
    TVideoYUVCoding Coding;
  };
  TMovableSlide FMoving[2];
  std::vector<float> FMaskScratch;  // a wipe's opacities while its frame is made
  TDrawItem* FMovingDrawn[2] = {};  // the last slides drawn alone to be moved

  // Forgets every slide's kept planes.
  void ForgetSlidePlanes();
  // Forgets the kept planes of a slide that left the frame or changed since
  // they were drawn (of both when the item over the slides changed).
  void ForgetChangedSlides();
  // Queues frame Number at T as the mix of the two still slides' planes when
  // the frame is a plain dissolve of them (the incoming one drawn alone and
  // read first when its planes are not kept); false: the frame is drawn.
  bool QueueMix(double T, const TVideoYUVCoding& Coding, int32_t Number);
  bool DrawIncomingAlone(double T, const TVideoYUVCoding& Coding);
  // Queues frame Number at T as the two still slides' frames alone moved
  // when the frame is a push or a slide that moves them whole (each drawn
  // alone and coded first when not kept); false: the frame is drawn.
  bool QueueMove(double T, const TVideoYUVCoding& Coding, int32_t Number);
  // Draws slide Index of the frame at T alone and keeps it coded in
  // FMoving[Index] (without planes when it is not opaque everywhere).
  bool DrawMovableAlone(int32_t Index, double T, const TVideoYUVCoding& Coding);
  // Makes the device Init asked for, when it did.
  void EnsureDevice();
  // The direct road's picture of the frame at T: the one clip's decoded
  // picture, when the frame is that picture unchanged (overlays aside when
  // Overlays), scaled into Planes; the clip, else nil (nothing written).
  TKivVideo* ScaleDirect(double T, uint8_t* Planes, const TVideoYUVCoding& Coding, bool Overlays);
  // Whether the fields of the clip's picture F (held by Ref) comb.
  bool PictureCombed(TVideoFrame* F, TFFPictureRef* Ref);

  // Fills S from the show's state at the clock's current time; the one
  // visible clip when there is one.
  TKivVideo* GatherDirectState(TDirectFrameState& S);

  // One field at T: drawn, else re-initialised and drawn once more.
  bool DrawField(double T);
  // Draws the frame (both fields when interlaced) unless its picture did not
  // change since the last one.
  bool DrawFrame(double T1, double T2);
};

// Makes AllocFrameRenderer give project renderers.
void InstallProjectRenderer();
