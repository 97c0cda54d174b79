#pragma once
// The producer side of an encode as the encoder thread sees it: a worker
// that opens a project, fills a render pool with frames 0, 1, 2, ... of the
// show in the encoder's planar 4:2:0 pictures, and is aborted by its
// owner. TFrameProducer holds what every producer shares (the pool, the
// show's length, the project INI and its effect manager); the render thread
// derives from it, tests derive synthetic producers.
//
// Lifecycle as the encoder drives it: Open (starts the worker) -> frames
// taken with GetFromPool -> Abort -> WaitCloseActivity -> Close -> release.

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/Monitor.h"
#include "base/Types.h"
#include "graphics/core/VideoColorSpace.h"

class TIniFile;
class TKIVEffectManager;
class TSlotReader;
class TSysBitmap;
class TThreadRenderPool;

struct TFrameProducerParams {
  String ProjectFile;
  TSize FrameSize;
  TSize SourceSize;  // the null size: the show is placed in the frame
  int32_t PreviewSeconds = 0;
  bool Interlaced = false;
  double FrameRate = 25;
  bool MotionBlur = false;
  bool SwapFields = false;
  bool CorrectRGB = false;
  bool FillFrame = false;
  bool FrameServer = false;
  // The Y'CbCr matrix every picture of the output is coded with (limited
  // range), asked once with the opened project before any frame is made;
  // unset: BT.709.
  std::function<TVideoMatrix(TIniFile* Project)> OutputMatrix;
};

class TFrameProducer : public TActiveMonitor {
public:
  // (Progress of the current clip, fraction of the whole job, picture):
  // the first stabilisation pass's report, on the producer's thread.
  using TStabProgress = std::function<void(double Progress, double Total, TSysBitmap* Bitmap)>;
  TStabProgress OnStabProgress;

  // Opens the project and starts producing; false when the project cannot be
  // opened (nothing is started then; GetOpenError says why).
  virtual bool Open(const TFrameProducerParams& Params) = 0;
  // Why the last Open failed ("<project>: project format 16 is older than
  // this program reads"); empty when it gave no reason.
  const String& GetOpenError() const { return FOpenError; }
  // Consumer: hands frame Index to Reader; false once aborted.
  bool GetFromPool(int32_t Index, TSlotReader& Reader);
  // Aborts the pool (waking both sides) and the worker.
  void Abort() override;
  // Frees the pool and the project; the worker must have ended.
  virtual void Close();

  // Milliseconds of show to encode (0 before Open).
  int32_t GetDuration() const { return FDuration; }
  // The opened project (owned), nil before Open.
  TIniFile* GetIni() const { return FIni; }
  // The show's effect manager for the soundtrack; nil when the producer has
  // none.
  virtual TKIVEffectManager* GetEffectManager() { return nullptr; }
  // True when a frame could not be produced (the pool was aborted for it).
  bool GetFailed();

protected:
  void Dispose() override;
  // Marks the producer failed and aborts the pool, so that the consumer
  // stops instead of waiting for a frame that will not come.
  void Fail();
  // Duration per the project: the sync position after the last slide (the
  // stored count cut to the slide sections the project holds), limited to
  // PreviewSeconds when that is above 0.
  static int32_t ShowDuration(TIniFile* Ini, int32_t PreviewSeconds);

public:
  // Why a project's show has no length, naming the value that says so: no
  // slides ("opt_slidescount" and the slide sections), or a slide whose end
  // ("opt_synchpos"N, as written) lies before its start (times that went
  // below zero or past 32 bits). Empty when the times run forward.
  static String ShowLengthProblem(TIniFile* Ini);

protected:

  TThreadRenderPool* FPool = nullptr;  // owned
  TIniFile* FIni = nullptr;            // owned
  int32_t FDuration = 0;
  String FOpenError;

private:
  bool FFailed = false;
};

// Makes the producer of an encode; filled by the render thread's install
// function, replaced by tests. Nil: an encode cannot start.
extern TFrameProducer* (*AllocFrameProducer)();
