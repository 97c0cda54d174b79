#include "media/sources/VideoFrameExtractor.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "files/FileStream.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "media/frames/DecodedPicture.h"

// ---- TVideoFrame ------------------------------------------------------------------------

TVideoFrame::TVideoFrame(TVideoSource* Source) {
  if (Source) Params = Source->Params;
}

void TVideoFrame::Dispose() {
  TRefObject::Free(std::exchange(Image, nullptr));
  TRefObject::Free(std::exchange(Picture, nullptr));
  TRefObject::Dispose();
}

void TVideoFrame::UpdateImage(TVideoSource* Source) {
  TSysBitmap* Bitmap = nullptr;
  if (Image) {
    if (auto* S = dynamic_cast<TSysBitmap*>(Image->GetOriginalBitmap())) {
      Bitmap = S;
      TRefObject::AddRef(Bitmap);
    }
    TRefObject::Free(std::exchange(Image, nullptr));
  }
  if (!Bitmap) {
    if (Params.Size.cx <= 0 || Params.Size.cy <= 0) return;
    Bitmap = AllocSysBitmap(Params.Size, PF_BGR8);
    if (!Bitmap) return;
    Bitmap->FillRect(Rect(0, 0, Bitmap->Width, Bitmap->Height), FColorA(0, 128, 0, 255));
  }
  // Held while the source draws: a source that throws leaves nothing behind.
  TRef<TSysBitmap> Held = TRef<TSysBitmap>::Adopt(Bitmap);
  if (Source) Source->GetFrameRGB(Bitmap);
  Image = AllocImageWrapper(Held.Detach(), true, String());
}

// ---- TVideoFrameExtractor ---------------------------------------------------------------

TVideoFrameExtractor::TVideoFrameExtractor(TVideoFrameFactory* AFactory, TVideoSource* ASource, double StartTime)
    : Factory(AFactory), Source(ASource) {
  FKeepPictures = Factory && Factory->KeepPictures;
  for (int32_t I = 0; I < PoolSize; ++I)
    FreeFrames.push_back(Factory ? Factory->AllocVideoFrame(Source) : new TVideoFrame(Source));
  if (StartTime > 0) Seek(StartTime);
  StartActivity(MakeMethod<&TVideoFrameExtractor::ExtractLoop>(this), false);
  // Listed only once whole and running: a factory that goes meanwhile must
  // not find a half-built extractor whose activity has not started yet.
  if (Factory) Factory->Add(this);
}

int32_t TVideoFrameExtractor::NextId(int32_t Id) { return Id >= 0x7FFFFFFF || Id < 0 ? 1 : Id + 1; }

void TVideoFrameExtractor::Recycle(TVideoFrame* F) {
  // A frame back in the pool shows nothing any more: its decoded picture
  // goes back to the decoder now, not when the frame is filled again, so
  // the decoder's own pool of pictures stays as small as the frames in use.
  if (F->Picture) F->Picture->Release();
  FreeFrames.push_back(F);
}

TVideoFrame* TVideoFrameExtractor::TakeFreeFrame() {
  if (FreeFrames.size() < 2) return nullptr;
  TVideoFrame* F = FreeFrames.front();
  FreeFrames.pop_front();
  FIdCounter = NextId(FIdCounter);
  F->Id = FIdCounter;
  static std::atomic<uint64_t> Serials{0};
  F->Serial = ++Serials;
  F->Generation = SeekGeneration;
  return F;
}

void TVideoFrameExtractor::ExtractLoop() {
  TVideoFrame* Cur = nullptr;
  TVideoFrame* Held = nullptr;
  bool Ok = false;
  double SeekTime = 0, LastSeekTime = 0;
  auto PushReady = [this](TVideoFrame* F) {
    ReadyFrames.push_back(F);
    FReadyCount.store(int32_t(ReadyFrames.size()));
  };
  // A decode or upload that throws (a lost GPU context, a broken decoder)
  // ends the clip like a failed decode, and is remembered: a consumer waiting
  // for its frames must not wait for ever on an activity that is gone.
  auto Guarded = [this](auto&& Step) {
    try {
      return bool(Step());
    } catch (...) {
      FFaulted.store(true);
      return false;
    }
  };
  Lock();
  if (!SeekPending) {
    // The source already stands on its first frame: take its picture as it is.
    Cur = TakeFreeFrame();
    Ok = Cur != nullptr;
    if (Cur) Cur->Info = TFrameInfo{};
  }
  Unlock();
  for (;;) {
    // The end is published under the lock together with the last frame, so a
    // consumer that sees EndReached also finds that frame queued.
    bool End = false;
    if (Cur) {
      if (!Ok) {
        End = true;
      } else if (!Guarded([&] {
                   // A frame never carries the picture of an earlier one.
                   if (FKeepPictures && !Source->HoldPicture(Cur->Picture))
                     TRefObject::Free(std::exchange(Cur->Picture, nullptr));
                   Cur->UpdateImage(Source);
                   return true;
                 })) {
        Ok = false;
        End = true;
      } else {
        // The clip ends on a frame its source marks last, or on a decode
        // that finds no more. A frame's told end is no sign of it: a file
        // decoder guesses every end a 30th of a second after the start, so
        // above 30 fps the frame before the last would pass for the last
        // and the clip's final picture would never be decoded.
        End = Cur->Info.IsLast;
      }
    }
    if (GetAborted()) break;
    Lock();
    if (End) EndReached = true;
    if (Held) {
      if (!Ok || !Cur || Cur->SeekFlag || LastSeekTime < Cur->Info.StartTime) {
        PushReady(Held);
      } else {
        // The new frame still starts at or before the target: it takes over.
        Recycle(Held);
        Cur->SeekFlag = true;
      }
      Held = nullptr;
    }
    if (Cur) {
      if (!Ok)
        Recycle(Cur);
      else if (!Cur->SeekFlag || EndReached)
        PushReady(Cur);
      else
        Held = Cur;
      Cur = nullptr;
    }
    while (!GetAborted() && (FreeFrames.size() < 2 || EndReached)) Await();
    if (GetAborted()) {
      Unlock();
      break;
    }
    SeekTime = PlayTime;
    Cur = TakeFreeFrame();
    Cur->SeekFlag = SeekPending;
    if (SeekPending) {
      if (Held) PushReady(std::exchange(Held, nullptr));
      LastSeekTime = SeekTime;
      SeekPending = false;
    }
    Unlock();
    Ok = Guarded([&] { return Cur->SeekFlag ? Source->Seek(SeekTime, Cur->Info) : Source->Decode(Cur->Info); });
    if (Ok) Cur->Info.Index = Cur->Id;
  }
  Lock();
  std::deque<TVideoFrame*> Frames;
  Frames.swap(FreeFrames);
  Unlock();
  for (TVideoFrame* F : Frames) F->Free();
  TRefObject::Free(Cur);
  TRefObject::Free(Held);
}

void TVideoFrameExtractor::ReleaseAllFrames() {
  Lock();
  std::deque<TVideoFrame*> Frames;
  for (auto* Q : {&FreeFrames, &ReadyFrames, &CurrentFrames}) {
    Frames.insert(Frames.end(), Q->begin(), Q->end());
    Q->clear();
  }
  FReadyCount.store(0);
  Unlock();
  for (TVideoFrame* F : Frames) F->Free();
}

void TVideoFrameExtractor::Dispose() {
  for (auto* Q : {&FreeFrames, &ReadyFrames, &CurrentFrames}) {
    for (TVideoFrame* F : *Q) F->Free();
    Q->clear();
  }
  TRefObject::Free(std::exchange(Source, nullptr));
  if (Factory) std::exchange(Factory, nullptr)->Remove(this);
  TActiveMonitor::Dispose();
}

void TVideoFrameExtractor::Close() {
  Lock();
  Abort();
  for (auto* Q : {&ReadyFrames, &CurrentFrames}) {
    FreeFrames.insert(FreeFrames.end(), Q->begin(), Q->end());
    Q->clear();
  }
  FReadyCount.store(0);
  FClosed.store(true);
  // Read and announced under the monitor: the factory's final cleanup takes
  // this monitor to orphan the extractor, then waits for the Closes it missed.
  TVideoFrameFactory* F = Factory;
  if (F) ++F->FClosing;
  Unlock();
  if (!F) {
    Free();  // orphaned: the creator's reference is the factory's no more
    return;
  }
  try {
    F->CleanupFreeList(false);
  } catch (...) {
    --F->FClosing;
    throw;
  }
  --F->FClosing;
}

void TVideoFrameExtractor::Seek(double Time) {
  Lock();
  bool Need;
  if (CurrentFrames.empty() || SeekPending || CurrentFrames.back()->Generation != SeekGeneration) {
    Need = true;
  } else {
    bool Stopped = false;
    while (!ReadyFrames.empty()) {
      TVideoFrame* F = ReadyFrames.front();
      if (F->SeekFlag) {
        Stopped = true;
        break;
      }
      ReadyFrames.pop_front();
      CurrentFrames.back()->Info.EndTime = F->Info.StartTime;
      CurrentFrames.push_back(F);
    }
    FReadyCount.store(int32_t(ReadyFrames.size()));
    Need = Stopped || Time < CurrentFrames.front()->Info.StartTime || CurrentFrames.back()->Info.EndTime < Time;
  }
  SeekPending = Need;
  if (Need) {
    ++SeekGeneration;
    EndReached = false;
    const size_t Keep = Interp && CurrentFrames.size() >= 2 && Lerp > 0 ? 2 : 1;
    while (CurrentFrames.size() > Keep) {
      Recycle(CurrentFrames.back());
      CurrentFrames.pop_back();
    }
  }
  PlayReady = false;
  SetPlayTime(Time);
  Unlock();
}

float TVideoFrameExtractor::SetPlayTime(double Time) {
  Lock();
  PlayTime = Time <= 0 ? 0 : std::min(Time, Source->GetDurationInMs());
  while (!ReadyFrames.empty()) {
    TVideoFrame* F = ReadyFrames.front();
    ReadyFrames.pop_front();
    if (F->Generation != SeekGeneration && !F->SeekFlag) {
      Recycle(F);
      continue;
    }
    if (F->SeekFlag) {
      for (TVideoFrame* C : CurrentFrames) Recycle(C);
      CurrentFrames.clear();
    }
    if (!CurrentFrames.empty()) CurrentFrames.back()->Info.EndTime = F->Info.StartTime;
    CurrentFrames.push_back(F);
  }
  FReadyCount.store(0);
  TVideoFrame* Ending = CurrentFrames.empty() ? nullptr : CurrentFrames.back();
  for (size_t I = 0; CurrentFrames.size() > 1 && I < CurrentFrames.size();) {
    TVideoFrame* F = CurrentFrames[I];
    if (F->Info.EndTime <= PlayTime || F->Generation != SeekGeneration) {
      Recycle(F);
      CurrentFrames.erase(CurrentFrames.begin() + std::ptrdiff_t(I));
    } else {
      ++I;
    }
  }
  if (EndReached || (FreeFrames.size() < 2 && Ending && Ending->Generation == SeekGeneration)) PlayReady = true;
  Unlock();

  // Only this thread changes the window.
  TVideoFrame* Visible = CurrentFrames.empty() ? nullptr : CurrentFrames.front();
  const int32_t Shown = Visible ? Visible->Info.Index : 0;
  float L = 0;
  if (Interp && CurrentFrames.size() >= 2)
    L = float(Source->GetFrameTimeLerp(Visible->Info.StartTime, Visible->Info.EndTime, PlayTime));
  Lerp = L;
  if (Shown != LastShownId || L != LastLerp) {
    LastShownId = Shown;
    LastLerp = L;
    ++ChangeCounter;
  }
  return L;
}

void TVideoFrameExtractor::SetInterp(bool Value) {
  if (Value == Interp) return;
  Interp = Value;
  SetPlayTime(PlayTime);
}

TVideoFrame* TVideoFrameExtractor::GetFrame(int32_t Index) {
  return Index >= 0 && size_t(Index) < CurrentFrames.size() ? CurrentFrames[size_t(Index)] : nullptr;
}

bool TVideoFrameExtractor::IsPlayReady() {
  // An end found by a failed decode brings no frame: the window is checked
  // again so that the frames already taken count as ready.
  if (FReadyCount.load() > 0 || (EndReached && !PlayReady)) SetPlayTime(PlayTime);
  if (!PlayReady || CurrentFrames.empty()) return false;
  // A frame shows from its start up to its end, not at it: a time on the
  // border of two frames waits for the later one, as the window keeps it,
  // so that what is shown never depends on how far the decoder has got.
  // That end is known only once the next frame has joined the window (it
  // ends where that one starts) or the clip has ended: a decoder tells a
  // frame's end as a guess (a 30th of a second whatever the rate), so a
  // frame alone would pass as ready for the next one's time while that one
  // is still being decoded.
  const TVideoFrame* F = CurrentFrames.front();
  if (F->Generation != SeekGeneration) return false;
  return EndReached || (CurrentFrames.size() >= 2 && F->Info.EndTime > PlayTime);
}

bool TVideoFrameExtractor::WaitPlayReady() {
  Lock();
  bool Ready;
  for (;;) {
    Ready = IsPlayReady();
    if (Ready || GetAborted() || EndReached) break;
    Await();
  }
  Unlock();
  return Ready;
}

// ---- TVideoFrameFactory -----------------------------------------------------------------

TVideoFrame* TVideoFrameFactory::AllocVideoFrame(TVideoSource* Source) { return new TVideoFrame(Source); }

TVideoFrameExtractor* TVideoFrameFactory::Open(TVideoSource* Source, double StartTime) {
  TVideoFrameExtractor* E = Source ? new TVideoFrameExtractor(this, Source, StartTime) : nullptr;
  CleanupFreeList(false);
  return E;
}

TVideoFrameExtractor* TVideoFrameFactory::OpenStream(TStream* Stream, const String& FileName, double StartTime) {
  if (!Stream) return nullptr;
  TVideoExtParams Ext = DefVideoExtParams;
  Ext.UseHWDecoder = UseHWDecoder;
  Ext.UseThreads = true;
  return Open(OpenVideoEx(Stream, true, FileName, Ext), StartTime);
}

TVideoFrameExtractor* TVideoFrameFactory::OpenFile(const String& FileName, double StartTime) {
  return OpenStream(FileStreamReadFile(FileName), FileName, StartTime);
}

void TVideoFrameFactory::Add(TVideoFrameExtractor* E) {
  Lock();
  Extractors.push_back(E);
  Unlock();
}

void TVideoFrameFactory::Remove(TVideoFrameExtractor* E) {
  Lock();
  std::erase(Extractors, E);
  Unlock();
}

void TVideoFrameFactory::CleanupFreeList(bool WaitAll) {
  if (WaitAll) {
    // The factory goes: every extractor leaves the list. Closed ones are
    // the factory's to free; open ones still belong to their creators and
    // are only stopped and orphaned (their Close then frees them). Each is
    // held meanwhile, since an orphan's creator may free it at any time.
    Lock();
    std::vector<TVideoFrameExtractor*> All = std::move(Extractors);
    Extractors.clear();
    Unlock();
    for (TVideoFrameExtractor* E : All) {
      E->Lock();
      E->Abort();
      E->Factory = nullptr;
      if (!E->FClosed.load()) E->_AddRef();
      E->Unlock();
    }
    // Closes that read this factory before it orphaned their extractor.
    while (FClosing.load() > 0) Sleep(1);
    for (TVideoFrameExtractor* E : All) {
      // Frames may point back at this factory: they go while it stands.
      E->WaitCloseActivity();
      E->ReleaseAllFrames();
      E->Free();
    }
    return;
  }
  TVideoFrameExtractor* Chain = nullptr;
  Lock();
  for (size_t I = 0; I < Extractors.size();) {
    TVideoFrameExtractor* E = Extractors[I];
    if (E->FClosed.load() && E->GetState() != as_Working) {
      Extractors.erase(Extractors.begin() + std::ptrdiff_t(I));
      E->Factory = nullptr;
      E->NextClosed = Chain;
      Chain = E;
    } else {
      ++I;
    }
  }
  Unlock();
  while (Chain) std::exchange(Chain, Chain->NextClosed)->Free();
}

void TVideoFrameFactory::Dispose() {
  CleanupFreeList(true);
  TMonitor::Dispose();
}
