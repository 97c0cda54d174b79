#include "toolkit/core/FrameHandler.h"

#include "toolkit/core/DeferredFree.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameDevice.h"

void TFrameHandler::SetFrame(TDrawFrame* AFrame) {
  TDrawFrame* Old = Frame;
  if (Old) {
    Old->Invalidate();
    Old->ResetPaintRgn();
    Old->Handler = nullptr;
    Frame = nullptr;
  }
  if (AFrame && AFrame->Handler && AFrame->Handler != this) AFrame->Handler->SetFrame(nullptr);
  Frame = AFrame;
  if (AFrame) {
    AFrame->Handler = this;
    AFrame->Refresh();
  }
  TFrameDevice* OldDev = Old ? Old->Device : nullptr;
  TFrameDevice* NewDev = AFrame ? AFrame->Device : nullptr;
  if (OldDev != NewDev && AnimSlot > 0 && OldDev && OldDev->RemoveAnimateHandler(this) && NewDev)
    NewDev->AddAnimateHandler(this);
}

TDrawFrame* TFrameHandler::AddFrame() { return Frame ? Frame->InsertAfter(nullptr) : nullptr; }

void TFrameHandler::Refresh() {
  if (Frame) Frame->Refresh();
}

bool TFrameHandler::PulseAnimate() {
  return Frame && Frame->Device ? Frame->Device->AddAnimateHandler(this) : false;
}

void TFrameHandler::Dispose() {
  if (TDrawFrame* F = Frame) {
    SetFrame(nullptr);
    // A root frame belongs to whoever made it (a window's form), not to the
    // handler bound to it.
    if (F->Parent) F->Free();
  }
  TEventHandler::Dispose();
}

void TFrameHandler::BeforeDestruction() {
  if (InGarbage) {
    // The last reference is the queue's: only its own release takes it.
    if (RefCount() == 1 && !IsGarbageRelease(this)) _AddRef();
    return;
  }
  if (RefCount() == 1 && QueueGarbage(this)) _AddRef();
}
