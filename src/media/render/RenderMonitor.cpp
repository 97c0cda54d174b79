#include "media/render/RenderMonitor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "app/core/ProgDummy.h"
#include "base/PostBox.h"
#include "base/StringList.h"
#include "base/Threads.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/SystemFolders.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "gpu/compositor/Drawer3D.h"
#include "ini/IniFile.h"
#include "media/encode/KivEncoder.h"
#include "media/encode/RenderPool.h"
#include "media/frames/VideoSource.h"
#include "media/sources/VideoSource2.h"
#include "project/convert/OpenKivProject.h"
#include "project/model/MediaQueries.h"
#include "project/model/RenderQueries.h"

namespace {

void LogLine(const String& S) {
  if (Log) Log->Str(S);
}

int32_t RoundHalfEven(double V) { return int32_t(std::nearbyint(V)); }

// Writes a free slot of the pool through the render thread's request: the
// slot's planes lie one after the other, rows tightly packed, which is the
// planar read's own layout.
class TPlanarSlotWriter : public TSlotWriter {
public:
  explicit TPlanarSlotWriter(const std::function<bool(uint8_t*)>& ARender) : Render(ARender) {}
  void WriteSlot(const TPlanarPicture& Slot) override {
    Called = true;
    Ok = Render(Slot.Plane[0]);
  }
  std::function<bool(uint8_t*)> Render;
  bool Called = false;
  bool Ok = false;
};

}  // namespace

// The longest side of a picture the renderer draws: the largest texture the
// GL drivers commonly give (Mesa's llvmpipe among them).
constexpr int32_t MaxRenderSide = 16384;

TRenderPlacement PlaceShowInFrame(const TSize& ProjectSize, const TSize& FrameSize, bool FillFrame) {
  TRenderPlacement P;
  // A project without a picture size is laid out at the frame's.
  const TSize Project = ProjectSize.cx > 0 && ProjectSize.cy > 0 ? ProjectSize : FrameSize;
  const double FW = FrameSize.cx, FH = FrameSize.cy;
  const TSize Fitted = FitSizeKeepAspect(Project, FrameSize);
  if (std::abs(Fitted.cx - FrameSize.cx) <= 1 && std::abs(Fitted.cy - FrameSize.cy) <= 1) {
    // A shape that differs from the frame's only by the rounding of a side
    // (an odd size made even) would leave, or crop, at most a pixel: the
    // show is stretched over the whole frame instead, as a plain scale
    // to the output's size draws it, with no sub-pixel bar or offset.
    P.DestRect = Rect(0, 0, FrameSize.cx, FrameSize.cy);
    P.Viewport = FloatBounds(0, 0, float(FW), float(FH));
    P.RenderSize = FrameSize;
  } else if (!FillFrame) {
    // An odd side below the frame's grows by one, as the slide producer
    // sizes its slides, so the picture fills the place it is given to its
    // last column and row.
    TSize Pic = Fitted;
    if (Pic.cx % 2 != 0 && Pic.cx < FrameSize.cx) ++Pic.cx;
    if (Pic.cy % 2 != 0 && Pic.cy < FrameSize.cy) ++Pic.cy;
    P.DestRect = Rect(RoundHalfEven((FW - Pic.cx) * 0.5), RoundHalfEven((FH - Pic.cy) * 0.5),
                      RoundHalfEven(FW * 0.5 + Pic.cx * 0.5), RoundHalfEven(FH * 0.5 + Pic.cy * 0.5));
    P.Viewport = FloatBounds(0, 0, float(Pic.cx), float(Pic.cy));
    P.RenderSize = Pic;
  } else {
    const TSize Pic = CoverSizeKeepAspect(Project, FrameSize);
    P.DestRect = Rect(0, 0, FrameSize.cx, FrameSize.cy);
    P.Viewport = FloatBounds(float((FW - Pic.cx) * 0.5), float((FH - Pic.cy) * 0.5), float(Pic.cx), float(Pic.cy));
    P.RenderSize = Pic;
  }
  return P;
}

TRenderMonitor::TRenderMonitor() {
  FPostBox = AppPostman()->AllocPostBox(MakeMethod<&TRenderMonitor::OnPost>(this));
}

bool TRenderMonitor::Open(const TFrameProducerParams& Params) {
  FInterlaced = Params.Interlaced;
  TProgDummy* Prog = GetProg();
  bool Newer = false, Converted = false;
  FOpenError.clear();
  // The program's resource roots stand before the open: its repair brings
  // the project's transitions up to date from the user's and the program's
  // effect stores, which "%effects%" finds through them.
  if (!Params.FrameServer) Prog->InitPathModifiersForVideo(nullptr);
  try {
    FIni = OpenKivProjectFile(Params.ProjectFile, AddPathDelimiter(Prog->ButtonsRoot()),
                              Prog->Prog_VersionWithZero() + Prog->Prog_MinVersion(), false, Newer, Converted, true);
  } catch (const EFileOpenError& E) {
    FOpenError = Params.ProjectFile + u": the project cannot be opened" +
                 (E.SysError() ? u": " + SysErrorText(E.SysError()) : String());
    FIni = nullptr;
  } catch (const Exception& E) {
    FOpenError = E.Message();
    FIni = nullptr;
  }
  if (!FIni || Newer) {
    // A newer project reads, but this program does not render it.
    if (FIni)
      FOpenError = ProjectFormatProblem(Params.ProjectFile, FIni->ReadString(u"main", u"MinorVersion", String()));
    if (FOpenError.empty()) FOpenError = Params.ProjectFile + u": the project cannot be opened";
    LogLine(u"TRenderMonitor.Open: " + FOpenError);
    TRefObject::Free(std::exchange(FIni, nullptr));
    return false;
  }
  FindRelativePaths(FIni, Params.ProjectFile);
  FOutputMatrix = Params.OutputMatrix ? Params.OutputMatrix(FIni) : vm_BT709;
  if (!Params.FrameServer) Prog->InitPathModifiersForVideo(FIni);
  const TSize ProjectSize{FIni->ReadInteger(u"Main", u"opt_scr_width", 0), FIni->ReadInteger(u"Main", u"opt_scr_height", 0)};
  FDuration = ShowDuration(FIni, Params.PreviewSeconds);
  FFrameRate = Params.FrameRate;
  FPlacement = PlaceShowInFrame(ProjectSize, Params.FrameSize, Params.FillFrame);
  // A show of extreme shape placed in the frame may ask for a picture no
  // texture holds: said with the sizes, not as a frame that never comes.
  if (const TSize R = FPlacement.RenderSize;
      R.cx < 1 || R.cy < 1 || R.cx > MaxRenderSide || R.cy > MaxRenderSide) {
    FOpenError = Params.ProjectFile + u": the show's picture of " + IntToStr(ProjectSize.cx) + u" x " +
                 IntToStr(ProjectSize.cy) + (Params.FillFrame ? u" filling" : u" fitted into") + u" the " +
                 IntToStr(Params.FrameSize.cx) + u" x " + IntToStr(Params.FrameSize.cy) + u" frame would be drawn at " +
                 IntToStr(R.cx) + u" x " + IntToStr(R.cy) + u" pixels, beyond what the renderer draws (1 to " +
                 IntToStr(MaxRenderSide) + u" a side)";
    LogLine(u"TRenderMonitor.Open: " + FOpenError);
    TRefObject::Free(std::exchange(FIni, nullptr));
    return false;
  }
  FOpenError = Params.ProjectFile + u": the project cannot be drawn";
  if (!AllocFrameRenderer) return false;
  TFrameRendererOptions O;
  O.Interlaced = Params.Interlaced;
  O.MotionBlur = Params.MotionBlur;
  O.SwapFields = Params.SwapFields;
  O.CorrectRGB = Params.CorrectRGB;
  O.YUVOutput = true;
  FTransform = AllocFrameRenderer(O);
  if (!FTransform || !FTransform->OpenProject(FPlacement.Viewport, FIni, Params.FillFrame, FPlacement.RenderSize))
    return false;
  FTransform->Init();
  // Planes straight into the slots when the picture is the whole frame (a
  // letterboxed picture keeps its bars through the packed road).
  FPlanar = !FInterlaced && FTransform->CanRenderPlanes() && FPlacement.RenderSize == Params.FrameSize &&
            FPlacement.DestRect == Rect(0, 0, Params.FrameSize.cx, Params.FrameSize.cy);
  FPlanarCoding = TVideoYUVCoding{FOutputMatrix, false};
  if (!FPlanar) {
    // The packed road's target, in the readback's own layout (four bytes a
    // pixel) so that the frame comes back straight into it; the planar road
    // writes into the pool's slots and needs none.
    FTarget = AllocSysBitmap(Params.FrameSize, PF_BGRA8);
    if (!FTarget) return false;
    if (FOutputMatrix != vm_BT709) FRecoded = AllocSysBitmap(Params.FrameSize, PF_BGR8);
  }
  FLastFrame = int32_t(std::trunc(0.001 * FDuration * FFrameRate));
  FPool = new TThreadRenderPool(Params.FrameSize, 3);
  if (!StartActivity(MakeMethod<&TRenderMonitor::RenderLoop>(this), false)) {
    FOpenError = u"the frames of " + Params.ProjectFile + u" cannot be made: no thread could be started";
    return false;
  }
  FOpenError.clear();
  return true;
}

TKIVEffectManager* TRenderMonitor::GetEffectManager() { return FTransform ? FTransform->GetEffectManager() : nullptr; }

int32_t TRenderMonitor::GetCurrentFrame() {
  Lock();
  const int32_t R = FCurrentFrame;
  Unlock();
  return R;
}

void TRenderMonitor::RenderLoop() {
  DisableAllFPUExceptions();
  if (OnStabProgress) StabilizationPass();
  Lock();
  FCurrentFrame = 0;
  Unlock();
  const int32_t LastFrame = FLastFrame;
  for (;;) {
    Lock();
    const int32_t Current = FCurrentFrame;
    Unlock();
    if (GetAborted() || FPool->GetAborted() || Current > LastFrame) break;
    if (FPlanar) {
      int32_t Index = Current;
      if (!FPool->SetPutIdx(Index)) {
        Lock();
        FCurrentFrame = Index;
        Unlock();
        LogLine(u" Jump " + IntToStr(Index) + u" " + IntToStr(LastFrame));
        continue;
      }
      TPlanarSlotWriter Writer([this](uint8_t* Slot) { return RenderIntoSlot(Slot); });
      if (!FPool->Put(Writer)) break;
      if (!Writer.Called) continue;  // a seek dropped the frame: the next put index says where to go on
      if (!Writer.Ok) {
        Lock();
        const bool Failed = FRenderFailed;
        Unlock();
        if (Failed) Fail();
        break;
      }
      Lock();
      ++FCurrentFrame;
      Unlock();
      continue;
    }
    Lock();
    FRendered = false;
    (void)FPostBox->PostMessage(1, nullptr);
    while (!FRendered && !FRenderFailed && !GetAborted()) Await();
    const bool Rendered = FRendered, Failed = FRenderFailed;
    Unlock();
    if (Failed) {
      // The frame cannot be drawn: the encode ends, reported failed.
      Fail();
      break;
    }
    int32_t Index = Current;
    if (!Rendered || !FPool->SetPutIdx(Index)) {
      Lock();
      FCurrentFrame = Index;
      Unlock();
      LogLine(u" Jump " + IntToStr(Index) + u" " + IntToStr(LastFrame));
      continue;
    }
    // An output coded with another matrix gets its pictures re-coded from
    // the output programs' BT.709 (in a copy: an unchanged frame is not
    // drawn again).
    TSysBitmap* Picture = FTarget;
    if (FRecoded) {
      FRecoded->Assign(FTarget);
      ConvertYCbCrMatrix(FRecoded, bt_709, FOutputMatrix == vm_BT601 ? bt_601 : bt_2020);
      Picture = FRecoded;
    }
    if (!FPool->Put(Picture, FPlacement.DestRect)) break;
    Lock();
    ++FCurrentFrame;
    Unlock();
  }
  (void)FPostBox->PostMessage(0, nullptr);
}

void TRenderMonitor::FrameTimes(int32_t Current, double& T1, double& T2) {
  const double Length = 1000 / FFrameRate;
  const double Duration = FDuration;
  T1 = std::clamp(Current * Length, 0.0, Duration);
  T2 = FInterlaced ? std::clamp((Current + 0.5) * Length, 0.0, Duration) : 0;
}

void TRenderMonitor::RenderInt() {
  if (!FTransform || !FTarget) return;
  double T1, T2;
  FrameTimes(GetCurrentFrame(), T1, T2);
  const bool Ok = FTransform->Render(T1, T2, FTarget);
  Lock();
  if (Ok) {
    FRendered = true;
  } else {
    LogLine(u"Render Fail at Idx " + IntToStr(FCurrentFrame));
    FRenderFailed = true;
  }
  Unlock();
}

bool TRenderMonitor::RenderIntoSlot(uint8_t* Slot) {
  Lock();
  FPlanesOut = Slot;
  FRendered = false;
  (void)FPostBox->PostMessage(2, nullptr);
  while (!FRendered && !FRenderFailed && !GetAborted()) Await();
  const bool Rendered = FRendered;
  // A request the main thread has not taken yet finds no slot.
  FPlanesOut = nullptr;
  Unlock();
  return Rendered;
}

void TRenderMonitor::RenderPlanesInt() {
  Lock();
  uint8_t* Out = FPlanesOut;
  const int32_t Frame = FCurrentFrame;
  Unlock();
  if (!FTransform || !Out) return;
  // The render thread waits while the slot is written, so the slot stays
  // its own and free until the request is answered.
  const bool Ok = ProducePlanes(Frame, Out);
  Lock();
  if (Ok) {
    FRendered = true;
  } else {
    LogLine(u"Render Fail at Idx " + IntToStr(FCurrentFrame));
    FRenderFailed = true;
  }
  Unlock();
}

bool TRenderMonitor::ProducePlanes(int32_t Frame, uint8_t* Out) {
  // A frame out of the sequence (a seek) finds nothing drawn for it.
  if (!FAhead.empty() && FAhead.front().Frame != Frame) DropAhead();
  double T1, T2;
  if (FAhead.empty()) {
    // A frame that is one clip's picture unchanged is scaled from the
    // decoded picture (under a logo, only the logo is drawn); the others
    // are drawn.
    FrameTimes(Frame, T1, T2);
    if (FTransform->RenderDirect(T1, Out, FPlanarCoding)) return true;
    if (FOverlayRoad && FTransform->RenderOverlaid(T1, Out, FPlanarCoding)) return true;
    const int32_t Read = FTransform->QueuePlanes(T1, FPlanarCoding);
    // A renderer that cannot queue draws and reads each frame at once.
    if (Read < 0) return FTransform->RenderPlanes(T1, Out, FPlanarCoding);
    FAhead.push_back(TAheadFrame{Frame, Read, {}});
  }
  // The next frames are drawn while this one's planes come back.
  const auto Depth = size_t(std::clamp(std::min(FPipelineDepth, FTransform->MaxPlanesInFlight()), 1, 3));
  while (FAhead.size() < Depth && FAhead.back().Read >= 0 && FAhead.back().Frame < FLastFrame &&
         DrawAhead(FAhead.back().Frame + 1)) {
  }
  TAheadFrame& A = FAhead.front();
  bool Ok = true;
  if (A.Read >= 0) {
    Ok = FTransform->TakePlanes(A.Read, Out);
  } else {
    std::copy(A.Direct.begin(), A.Direct.end(), Out);
    FDirectSpare = std::move(A.Direct);
  }
  FAhead.erase(FAhead.begin());
  if (!Ok) DropAhead();
  return Ok;
}

bool TRenderMonitor::DrawAhead(int32_t Frame) {
  double T1, T2;
  FrameTimes(Frame, T1, T2);
  // A direct frame among drawn ones (the end of a transition, a logo gone)
  // waits in a buffer of its own, and the look-ahead stops there.
  FDirectSpare.resize(size_t(TRenderPool::SlotBytes(FPool->GetSize())));
  if (FTransform->RenderDirect(T1, FDirectSpare.data(), FPlanarCoding) ||
      (FOverlayRoad && FTransform->RenderOverlaid(T1, FDirectSpare.data(), FPlanarCoding))) {
    FAhead.push_back(TAheadFrame{Frame, -1, std::move(FDirectSpare)});
    return true;
  }
  const int32_t Read = FTransform->QueuePlanes(T1, FPlanarCoding);
  if (Read < 0) return false;
  FAhead.push_back(TAheadFrame{Frame, Read, {}});
  return true;
}

void TRenderMonitor::DropAhead() {
  for (TAheadFrame& A : FAhead)
    if (A.Read >= 0 && FTransform) (void)FTransform->TakePlanes(A.Read, nullptr);
  FAhead.clear();
}

void TRenderMonitor::OnPost(int32_t EventID, TRefObject*&) {
  if (EventID == 0) {
    // The loop has ended (done, stopped or failed): what was drawn ahead is
    // not wanted any more.
    DropAhead();
    if (OnFinish) OnFinish(this);
  } else if (EventID == 1) {
    RenderInt();
  } else if (EventID == 2) {
    RenderPlanesInt();
  }
}

void TRenderMonitor::StabilizationPass() {
  std::vector<double> Starts, Ends;
  std::vector<int32_t> Modes;
  TRef<TStringList> Files = TRef<TStringList>::Adopt(FindVideoFilesToStabilize(FIni, Starts, Ends, Modes));
  if (!Files || Files->GetCount() == 0) return;
  auto Filters = MakeRef<TIniFile>();
  (void)Filters->LoadFromFile(AddPathDelimiter(GetBundleResourcesDir()) + u"videofilters.ini");
  const int32_t Count = Files->GetCount();
  std::vector<TVideoParams> Probes(static_cast<size_t>(Count));
  std::vector<double> Weights(static_cast<size_t>(Count));
  FTotalWeight = FDuration;
  for (int32_t I = 0; I < Count; ++I) {
    Probes[size_t(I)] = GetVideoFileParams(Files->GetString(I));
    Weights[size_t(I)] = std::clamp(Ends[size_t(I)] - Starts[size_t(I)], 0.0, Probes[size_t(I)].GetDurationInMs());
    FTotalWeight += Weights[size_t(I)];
  }
  FDoneWeight = 0;
  for (int32_t I = 0; I < Count && !GetAborted(); ++I) {
    const String File = Files->GetString(I);
    const TVideoParams& Probe = Probes[size_t(I)];
    FCurrentWeight = Weights[size_t(I)];
    const int32_t First = int32_t(std::trunc(Starts[size_t(I)] * Probe.FPS * 0.001));
    const int32_t Last = int32_t(std::trunc(Ends[size_t(I)] * Probe.FPS * 0.001));
    const int32_t Mode = Modes[size_t(I)];
    const String Key = Mode == 1   ? u"StabilizationFirstPassStrong"
                       : Mode == 2 ? u"StabilizationFirstPassTripod"
                                   : u"StabilizationFirstPassMedium";
    const String Filter = Filters->ReadString(u"Main", Key, String()) + u":result=";
    (void)StabilizeVideo(File, Name2TrfName(File), Filter, Probe.Size, First, Last,
                         [this](double Progress, TSysBitmap* Bitmap) { return OnTrfProgress(Progress, Bitmap); },
                         Starts[size_t(I)]);
    FDoneWeight += FCurrentWeight;
  }
}

bool TRenderMonitor::OnTrfProgress(double Progress, TSysBitmap* Bitmap) {
  const double Total = FTotalWeight > 0 ? (Progress * FCurrentWeight + FDoneWeight) / FTotalWeight : 0;
  if (OnStabProgress) OnStabProgress(Progress, Total, Bitmap);
  return !GetAborted();
}

void TRenderMonitor::Close() {
  if (FPostBox) FPostBox->Close();
  TFrameProducer::Close();
  DropAhead();
  TRefObject::Free(std::exchange(FTarget, nullptr));
  TRefObject::Free(std::exchange(FRecoded, nullptr));
  TRefObject::Free(std::exchange(FTransform, nullptr));
  TRefObject::Free(std::exchange(FPostBox, nullptr));
}

void TRenderMonitor::Dispose() {
  Close();
  TFrameProducer::Dispose();
}

namespace {
TFrameProducer* AllocRenderMonitor() { return new TRenderMonitor; }
}  // namespace

void InstallRenderThread() { AllocFrameProducer = AllocRenderMonitor; }
