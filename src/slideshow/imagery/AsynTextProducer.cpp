/*
 * Makes pictures and shadows on a worker thread and returns them through a post box. Requests sit
 * in Tasks, split by NextIndex: those before it are taken and await delivery, those from it on
 * still wait. NeedBitmap appends a request, MainLoop takes it and renders without the lock, and
 * ReceivePostBox removes it and calls the receiver. Once the worker runs, the list, the index and
 * the task states change only under the monitor's lock, and a result counts only while its task is
 * still among the taken ones.
 */
#include "slideshow/imagery/AsynTextProducer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Clock.h"
#include "base/PostBox.h"
#include "graphics/images/BitmapStore.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "slideshow/imagery/ShadowParams.h"
#include "slideshow/imagery/TextBitmapStore.h"

// Frees only results that were never delivered, since ReceivePostBox takes both pointers out of
// the task first.
void TImageTask::Dispose() {
  FreeImage(Image);
  TRefObject::Free(std::exchange(Shadow, nullptr));
  TRefObject::Dispose();
}

TAsynTextProducer::TAsynTextProducer(TFileAccessor* AFileAccessor) : FileAccessor(AFileAccessor) {
  if (FileAccessor) TRefObject::AddRef(FileAccessor);
  // The post box has to exist before the worker starts, because MainLoop posts its results there.
  PostBox = AppPostman()->AllocPostBox(MakeMethod<&TAsynTextProducer::ReceivePostBox>(this));
  StartActivity(MakeMethod<&TAsynTextProducer::MainLoop>(this), false);
}

void TAsynTextProducer::Dispose() {
  // Close comes first, so no task is left when the post box and the accessor are released.
  Close();
  TRefObject::Free(std::exchange(PostBox, nullptr));
  TRefObject::Free(std::exchange(FileAccessor, nullptr));
  TActiveMonitor::Dispose();
}

int32_t TAsynTextProducer::GetTaskCount() {
  Lock();
  const int32_t N = int32_t(Tasks.size());
  Unlock();
  return N;
}

void TAsynTextProducer::NeedBitmap(const TTextImageReceiver& Receiver, const String& ReceiverID,
                                   const String& TextIdent, const String& ShadowText, bool ShadowOnly) {
  if (Finished) return;
  auto* Task = new TImageTask();
  Task->Receiver = Receiver;
  Task->ReceiverID = ReceiverID;
  Task->TextIdent = TextIdent;
  Task->ShadowText = ShadowText;
  Task->ShadowOnly = ShadowOnly;
  // The replaced task is released after Unlock, so its disposal does not run under the lock. A
  // request the worker has already taken is not replaced, and its result may still be delivered.
  TImageTask* Replaced = nullptr;
  Lock();
  // Close may have finished between the first test and the lock, and a task added now would never
  // be taken.
  if (Finished) {
    Unlock();
    TRefObject::Free(Task);
    return;
  }
  // Only the newest request of an object waits.
  for (size_t I = size_t(NextIndex); I < Tasks.size(); ++I)
    if (Tasks[I]->ReceiverID == ReceiverID) {
      Replaced = Tasks[I];
      Tasks.erase(Tasks.begin() + std::ptrdiff_t(I));
      break;
    }
  Tasks.push_back(Task);
  Unlock();
  TRefObject::Free(Replaced);
}

void TAsynTextProducer::ForgetReceiver(const String& ReceiverID) {
  if (Finished) return;
  TImageTask* Removed = nullptr;
  Lock();
  if (!Tasks.empty() && !Finished) {
    for (size_t I = 0; I < Tasks.size(); ++I) {
      if (Tasks[I]->ReceiverID != ReceiverID) continue;
      // A taken task is only marked, because the worker or a posted message still refers to it;
      // ReceivePostBox removes it later. A waiting one can leave the list at once.
      Tasks[I]->State = its_Cancelled;
      if (int32_t(I) >= NextIndex && !Removed) {
        Removed = Tasks[I];
        Tasks.erase(Tasks.begin() + std::ptrdiff_t(I));
        --I;
      }
    }
  }
  Unlock();
  TRefObject::Free(Removed);
}

void TAsynTextProducer::Abort() {
  TActiveMonitor::Abort();
  if (PostBox) PostBox->Close();
}

void TAsynTextProducer::Close() {
  std::vector<TImageTask*> Dropped;
  Lock();
  Abort();
  // The worker may be inside a picture that takes long: it holds what it
  // uses, and its result is dropped.
  const int64_t Start = TimeGetTimeEx();
  while (GetState() == as_Working || GetState() == as_Starting) {
    // Waits in steps of at most 100 ms within a total of 500: after 430 ms, the last step is 70.
    const int64_t Left = 500 - (TimeGetTimeEx() - Start);
    if (Left <= 0) break;
    AwaitEx(uint32_t(std::min<int64_t>(Left, 100)));
  }
  Finished = true;
  // With the list emptied, FindTaken no longer finds a task the worker still holds, so its late
  // result is discarded.
  Dropped.swap(Tasks);
  NextIndex = 0;
  Unlock();
  for (TImageTask* T : Dropped) TRefObject::Free(T);
}

int32_t TAsynTextProducer::FindTaken(TImageTask* Task) const {
  // Compares addresses only and stops at NextIndex, so a waiting task is not found.
  for (int32_t I = 0; I < NextIndex && size_t(I) < Tasks.size(); ++I)
    if (Tasks[size_t(I)] == Task) return I;
  return -1;
}

void TAsynTextProducer::MainLoop() {
  while (!GetAborted()) {
    TRef<TImageTask> Task;
    TRef<TFileAccessor> Accessor;
    String TextIdent, ShadowText;
    bool ShadowOnly = false;
    Lock();
    while (!GetAborted() && NextIndex >= int32_t(Tasks.size())) Await();
    if (GetAborted()) {
      Unlock();
      break;
    }
    // References and copies of the texts are taken under the lock, so the slow work below does not
    // depend on the list or on the producer's fields.
    Task = TRef<TImageTask>::Share(Tasks[size_t(NextIndex)]);
    ++NextIndex;
    Task->State = its_Taken;
    TextIdent = Task->TextIdent;
    ShadowText = Task->ShadowText;
    ShadowOnly = Task->ShadowOnly;
    Accessor = TRef<TFileAccessor>::Share(FileAccessor);
    Unlock();

    TImage* Image = nullptr;
    TShadow* Shadow = nullptr;
    try {
      TShadowParams Params;
      StringToShadowParams(ShadowText, Params);
      if (TextIdent.empty()) {
        Shadow = GetShadowBox(Params, Accessor.Get());
      } else {
        Image = Accessor ? Accessor->GetImage(TextIdent) : nullptr;
        float Scale = 0;
        auto* Text = Image ? dynamic_cast<TTextBitmapStore*>(Image->Store) : nullptr;
        if (Text) {
          Scale = float(Text->Store.GetFontHeight() / 400 * 1.1);
          // A text picture gets its shadow from its whole area, so these values override those
          // parsed from ShadowText.
          Params.SetMipIndex(0);
          Params.SetCropRect({0, 0, float(Image->Width()), float(Image->Height())});
          Params.SetBorderOffs({0, 0});
          Params.SetBorderAlpha(255);
        } else {
          const TFloatRect& C = Params.CropRect;
          // The scale is the side of a square with the same area, borders included, over 400: a
          // 400 by 100 crop without borders gives 200 / 400 = 0.5. The lower bound keeps a
          // negative area out of the square root.
          Scale = float(std::sqrt(std::max(0.0, double(C.Right - C.Left + 2 * Params.BorderOffs.X) *
                                                    (C.Bottom - C.Top + 2 * Params.BorderOffs.Y))) / 400);
        }
        Shadow = GetShadowImg(Image, TextIdent, Params, Accessor.Get(), Scale);
      }
    } catch (...) {
      // A picture that could not be made is delivered as none.
    }
    // Here the picture served only as input for the shadow, so it can go once that is made.
    if (ShadowOnly) FreeImage(Image);

    Lock();
    // Cancellation is not tested here: a cancelled task must still be posted, as ReceivePostBox is
    // what takes it off the list.
    const bool Wanted = !Finished && !GetAborted() && FindTaken(Task.Get()) >= 0;
    if (Wanted) {
      Task->Image = Image;
      Task->Shadow = Shadow;
      Image = nullptr;
      Shadow = nullptr;
    }
    Unlock();
    // A late result (cancelled by Close or the task gone) is dropped here.
    FreeImage(Image);
    TRefObject::Free(Shadow);
    if (Wanted && PostBox) PostBox->PostMessage(0, TRef<TImageTask>::Share(Task.Get()).Detach());
  }
}

void TAsynTextProducer::ReceivePostBox(int32_t Message, TRefObject*& Object) {
  auto* Task = dynamic_cast<TImageTask*>(Object);
  if (Message != 0 || !Task) return;
  bool Deliver = false;
  Lock();
  const int32_t I = FindTaken(Task);
  if (I >= 0) {
    // Erasing and lowering NextIndex belong together: with A and B taken and C waiting, removing A
    // moves C to index 1, where NextIndex must point.
    Tasks.erase(Tasks.begin() + I);
    --NextIndex;
    Deliver = Task->State != its_Cancelled;
    TRefObject::Free(Task);  // the list's reference; the message still holds one
  }
  Unlock();
  if (!Deliver || !Task->Receiver) return;
  // The receiver is called without the lock and owns both objects from here; emptying the task's
  // fields keeps its disposal from freeing them.
  TImage* Image = std::exchange(Task->Image, nullptr);
  TShadow* Shadow = std::exchange(Task->Shadow, nullptr);
  const String Name = Image ? Task->TextIdent : String();
  Task->Receiver(Name, Image, Shadow);
}
