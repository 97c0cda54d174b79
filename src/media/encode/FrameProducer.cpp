/*
 * Fetches rendered frames from a pool, records failure and works out how long a project's show
 * lasts. A failure is kept as a flag under the monitor's lock and stops the pool; closing frees
 * the pool and the project settings. The two show functions use no producer state and read the
 * [Times] section of the project they are given.
 */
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
  // The flag is set before the pool is aborted, so a thread that notices this abort already finds
  // GetFailed true; the lock is released before the pool is called.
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
  // The member is null before the object is freed, so Dispose after Close does not free it twice.
  TRefObject::Free(std::exchange(FPool, nullptr));
  TRefObject::Free(std::exchange(FIni, nullptr));
}

void TFrameProducer::Dispose() {
  Close();
  TActiveMonitor::Dispose();
}

String TFrameProducer::ShowLengthProblem(TIniFile* Ini) {
  if (!Ini) return String();
  const int32_t Stored = Ini->ReadInteger(u"Times", u"opt_slidescount", 0);
  const int32_t Held = CountSlideSections(Ini);
  if (Stored <= 0 || Held <= 0)
    return u"it has no slide ([Times] opt_slidescount is \"" + Ini->ReadString(u"Times", u"opt_slidescount", String()) +
           u"\", and it holds " + IntToStr(Held) + (Held == 1 ? u" slide section)" : u" slide sections)");
  int32_t Start = 0;
  const int32_t Count = std::min(Stored, Held);
  for (int32_t N = 1; N <= Count; ++N) {
    const String Key = u"opt_synchpos" + IntToStr(N);
    const String Text = Ini->ReadString(u"Times", Key, String());
    // A value that is no 32-bit number (absent, not a number, or past 32
    // bits) reads as 0: the default given back under two defaults says so.
    if (Ini->ReadInteger(u"Times", Key, 0) != Ini->ReadInteger(u"Times", Key, -1))
      return u"slide " + IntToStr(N) + u" has no end time ([Times] " + Key + u" is \"" + Text +
             u"\", not a 32-bit number of milliseconds)";
    const int32_t End = Ini->ReadInteger(u"Times", Key, 0);
    // Equal times pass, so a slide may last 0 ms; only the last end must exceed 0.
    if (End < Start)
      return u"slide " + IntToStr(N) + u" ends before it starts ([Times] " + Key + u" is \"" + Text + u"\", its start " +
             IntToStr(Start) + u" ms)";
    if (N == Count && End <= 0)
      return u"its last slide ends at " + IntToStr(End) + u" ms ([Times] " + Key + u" is \"" + Text + u"\")";
    Start = End;
  }
  return String();
}

int32_t TFrameProducer::ShowDuration(TIniFile* Ini, int32_t PreviewSeconds) {
  // A stored count beyond the project's slides is cut to them: the sync
  // positions past the last slide end nothing that is shown.
  const int32_t Count =
      std::min(Ini->ReadInteger(u"Times", u"opt_slidescount", 0), CountSlideSections(Ini));
  int32_t Duration = Count > 0 ? Ini->ReadInteger(u"Times", u"opt_synchpos" + IntToStr(Count), 0) : 0;
  // Compared in 64 bits; once the product is known to be below Duration it fits 32 bits. 10
  // seconds of a 60000 ms show give 10000.
  if (PreviewSeconds > 0 && int64_t(PreviewSeconds) * 1000 < Duration) Duration = PreviewSeconds * 1000;
  return Duration;
}
