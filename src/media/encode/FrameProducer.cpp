#include "media/encode/FrameProducer.h"

#include <algorithm>
#include <utility>

#include "ini/IniFile.h"
#include "media/encode/RenderPool.h"
#include "project/format/IniQueries.h"

TFrameProducer* (*AllocFrameProducer)() = nullptr;

bool TFrameProducer::GetFromPool(int32_t Index, TSlotReader& Reader) { return FPool && FPool->Get(Index, Reader); }

void TFrameProducer::Abort() {
  if (FPool) FPool->Abort();
  TActiveMonitor::Abort();
}

void TFrameProducer::Fail() {
  Lock();
  FFailed = true;
  Unlock();
  if (FPool) FPool->Abort();
}

bool TFrameProducer::GetFailed() {
  Lock();
  const bool R = FFailed;
  Unlock();
  return R;
}

void TFrameProducer::Close() {
  TRefObject::Free(std::exchange(FPool, nullptr));
  TRefObject::Free(std::exchange(FIni, nullptr));
}

void TFrameProducer::Dispose() {
  Close();
  TActiveMonitor::Dispose();
}

int32_t TFrameProducer::ShowDuration(TIniFile* Ini, int32_t PreviewSeconds) {
  // A stored count beyond the project's slides is cut to them: the sync
  // positions past the last slide end nothing that is shown.
  const int32_t Count =
      std::min(Ini->ReadInteger(u"Times", u"opt_slidescount", 0), CountSlideSections(Ini));
  int32_t Duration = Count > 0 ? Ini->ReadInteger(u"Times", u"opt_synchpos" + IntToStr(Count), 0) : 0;
  if (PreviewSeconds > 0 && int64_t(PreviewSeconds) * 1000 < Duration) Duration = PreviewSeconds * 1000;
  return Duration;
}
