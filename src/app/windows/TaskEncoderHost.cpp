/*
 * Drives a single encoding job and mirrors its progress in two bars. Init replaces any earlier
 * job, and Update then has to be called repeatedly, as it steps the job before copying its
 * percentages. The queries read straight from the job; without one they report finished, not
 * succeeded and zero progress.
 */
#include "app/windows/TaskEncoderHost.h"

#include <algorithm>
#include <utility>

#include "app/encoder/EncodingJob.h"
#include "base/Localization.h"
#include "media/encode/KivEncoder.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/core/FrameCaption.h"

TTaskEncoderHost::TTaskEncoderHost(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  SetName(u"TaskEncoderHost");
  FileCaption = AllocFrameCaption(AddFrame(), u"FileCaption");
  FileCaption->SetText(Lang(u"VideoOutput", u"FileProgress", u"?Current file?"));
  FileBar = AllocFrameSmallProgress(AddFrame());
  TotalCaption = AllocFrameCaption(AddFrame(), u"TotalCaption");
  TotalCaption->SetText(Lang(u"VideoOutput", u"TotalProgress", u"?Total?"));
  TotalBar = AllocFrameSmallProgress(AddFrame());
  Realign();
}

void TTaskEncoderHost::Dispose() {
  TRefObject::Free(std::exchange(FJob, nullptr));
  TFrameControl::Dispose();
}

bool TTaskEncoderHost::Init(const String& Params) {
  TRefObject::Free(std::exchange(FJob, nullptr));
  FStopped = false;
  FError.clear();
  FJob = new TKivEncodingJob;
  FJob->OutputMarkerFolder = OutputMarkerFolder;
  if (AllocEncoder) FJob->AllocEncoder = AllocEncoder;
  // The callback captures this object, so Dispose releases the job before the base class is
  // disposed of.
  FJob->OnEncodingStop = [this](bool) { FStopped = true; };
  if (!FJob->Init(Params)) {
    // The reason is copied before the failed job is released, since GetError can no longer ask the
    // job afterwards.
    FError = FJob->GetError();
    if (FError.empty()) FError = u"the encode could not start";
    TRefObject::Free(std::exchange(FJob, nullptr));
    return false;
  }
  // One step is taken at once, so the bars show this job and not the values of the one before.
  Update();
  return true;
}

void TTaskEncoderHost::Update() {
  if (!FJob) return;
  FJob->Update();
  if (FileBar) FileBar->SetRate(float(std::clamp(FJob->FileProgress(), 0.0, 100.0)));
  if (TotalBar) TotalBar->SetRate(float(std::clamp(FJob->TotalProgress(), 0.0, 100.0)));
}

void TTaskEncoderHost::Cancel() {
  if (FJob) FJob->Cancel();
}

void TTaskEncoderHost::SetPaused(bool Paused) {
  if (FJob && FJob->GetEncoder()) FJob->GetEncoder()->SetPaused(Paused);
}

bool TTaskEncoderHost::Running() const { return FJob && !FJob->GetFinished(); }
bool TTaskEncoderHost::GetFinished() const { return !FJob || FJob->GetFinished(); }
bool TTaskEncoderHost::GetSucceeded() const {
  return FJob && FJob->GetFinished() && FJob->GetSucceeded() && !FJob->GetCancelled();
}
// The job's own error comes first, then the text for a cancelled job, and last the reason kept
// from a failed Init.
String TTaskEncoderHost::GetError() const {
  if (FJob && !FJob->GetError().empty()) return FJob->GetError();
  if (FJob && FJob->GetCancelled()) return u"the encode was stopped";
  return FError;
}
double TTaskEncoderHost::TotalProgress() const { return FJob ? FJob->TotalProgress() : 0; }
double TTaskEncoderHost::FileProgress() const { return FJob ? FJob->FileProgress() : 0; }
double TTaskEncoderHost::FPSProgress() const { return FJob ? FJob->FPSProgress() : 0; }
int32_t TTaskEncoderHost::ElapsedTime() const { return FJob ? FJob->ElapsedTime() : 0; }

void TTaskEncoderHost::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  Realign();
}

void TTaskEncoderHost::Realign() {
  const int32_t L = IScale(20), W = std::max(0, Width - 2 * L), BarH = IScale(23);
  // The stack starts 70 above the middle but never closer than 20 to the top. At scale 1, a height
  // of 400 starts it at 130, and heights of 180 or less start it at 20.
  int32_t Y = std::max(IScale(20), Height / 2 - IScale(70));
  for (auto [C, B] : {std::pair<TFrameCaption*, TFrameSmallProgress*>{FileCaption, FileBar}, {TotalCaption, TotalBar}}) {
    if (C) {
      const int32_t H = C->GetRequiredHeight(W);
      C->SetBoundsRect({L, Y, L + W, Y + H});
      Y += H + IScale(6);
    }
    if (B) {
      B->SetBoundsRect({L, Y, L + W, Y + BarH});
      Y += BarH + IScale(20);
    }
  }
}
