#include "base/RefObject.h"

#include <cxxabi.h>
#include <sys/random.h>
#include <time.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sched.h>
#include <new>
#include <string>
#include <typeinfo>

#include "base/Threads.h"
#include "base/UTF8.h"

bool DisableShowLeaks = false;

// The live-instance register: every constructed object, oldest first.
// The register's lock is held only for a few pointer writes, so a spin lock
// costs far less than a mutex on the path every object creation takes.
class TRegisterLock {
public:
  void lock() noexcept {
    while (FFlag.test_and_set(std::memory_order_acquire)) {
      for (int I = 0; FFlag.test(std::memory_order_relaxed); ++I)
        if (I > 64) sched_yield();
    }
  }
  void unlock() noexcept { FFlag.clear(std::memory_order_release); }

private:
  std::atomic_flag FFlag;
};

struct TClassListRoot {
  TRegisterLock Lock;
  TRefObject* First = nullptr;
  TRefObject* Last = nullptr;
  int Count = 0;
  int ProcessLifeCount = 0;  // objects marked by KeepForProcessLife

  void Link(TRefObject* O) {
    std::lock_guard<TRegisterLock> G(Lock);
    O->FPrev = Last;
    O->FNext = nullptr;
    if (Last)
      Last->FNext = O;
    else
      First = O;
    Last = O;
    ++Count;
  }
  void Unlink(TRefObject* O) {
    std::lock_guard<TRegisterLock> G(Lock);
    if (O->FPrev)
      O->FPrev->FNext = O->FNext;
    else
      First = O->FNext;
    if (O->FNext)
      O->FNext->FPrev = O->FPrev;
    else
      Last = O->FPrev;
    O->FPrev = O->FNext = nullptr;
    --Count;
    if (O->HasFlag(TObjFlag::of_ProcessLife)) --ProcessLifeCount;
  }
};

namespace {

void ShowLeaksAtExit() {
  if (!DisableShowLeaks) ShowLeaks();
}

TClassListRoot& Register() {
  // Never destroyed: objects may still be released by other modules' exit code.
  static TClassListRoot* R = [] {
    // Registered when the first object is made, so the report runs after the
    // exit code of every module that made objects while it started up (their
    // static objects were completed after this registration).
    std::atexit(ShowLeaksAtExit);
    return new TClassListRoot;
  }();
  return *R;
}

// operator new hands the allocation size to the constructor that follows.
thread_local void* tlLastAlloc = nullptr;
thread_local std::size_t tlLastSize = 0;

std::string ClassNameOf(const TRefObject* O) {
  const char* Mangled = typeid(*O).name();
  int Status = 0;
  std::unique_ptr<char, void (*)(void*)> D(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status), std::free);
  return Status == 0 && D ? std::string(D.get()) : std::string(Mangled);
}

uint32_t MonotonicMs() { return TimeGetTime(); }

void SleepMs(uint32_t Ms) { Sleep(int32_t(Ms)); }

}  // namespace

void* TRefObject::operator new(std::size_t Size) {
  void* P = ::operator new(Size);
  std::memset(P, 0, Size);  // a new object's fields all start zero
  tlLastAlloc = P;
  tlLastSize = Size;
  return P;
}

void TRefObject::operator delete(void* P) noexcept { ::operator delete(P); }

TRefObject::TRefObject() {
  // Nobody else sees the object yet: plain stores are enough.
  FRefCount.store(1, std::memory_order_relaxed);
  FFlags.store(uint8_t(TObjFlag::of_Created), std::memory_order_relaxed);
  if (tlLastAlloc == this) {
    FInstanceSize = tlLastSize;
    tlLastAlloc = nullptr;
  }
  Register().Link(this);
  // "Construction completed" is marked here; a descendant's constructor that
  // throws destroys the object through the normal C++ path.
  FFlags.store(uint8_t(TObjFlag::of_Created) | uint8_t(TObjFlag::of_Constracted), std::memory_order_relaxed);
}

TRefObject::~TRefObject() {
  if (FRefCount.load() != 0 && FRefCount.load() != 1)
    std::printf("Assertion: object %s destroyed with a live count of %d\n", ClassNameOf(this).c_str(),
                int(FRefCount.load()));
  Register().Unlink(this);
}

void TRefObject::Dispose() { FFlags.fetch_or(uint8_t(TObjFlag::of_Disposed)); }

void TRefObject::Free() {
  BeforeDestruction();
  const int32_t N = --FRefCount;
  if (N < 0) {
    // A holder released more often than it took a reference: the object was
    // already disposed; do not dispose it a second time.
    std::printf("Assertion: %s released once more than referenced\n", ClassNameOf(this).c_str());
    return;
  }
  if (N < 1) Dispose();  // an exception passes on and the memory stays
  if (N == 0) delete this;
}

int32_t TRefObject::AddRef(TRefObject* Obj) { return Obj ? Obj->_AddRef() : 0; }

int32_t TRefObject::_Release() {
  int32_t Expected = 1;
  if (FRefCount.compare_exchange_strong(Expected, 1)) {
    // Last reference: Free performs the release with the count going to 0.
    Free();
    return 0;
  }
  const int32_t N = --FRefCount;
  if (N <= 0) {
    // Raced down to zero between the check and the decrement.
    FRefCount.store(1);
    Free();
    return 0;
  }
  return N;
}

int LiveObjectCount() {
  TClassListRoot& R = Register();
  std::lock_guard<TRegisterLock> G(R.Lock);
  return R.Count - R.ProcessLifeCount;
}

TRefObject* KeepForProcessLife(TRefObject* Obj) {
  if (!Obj) return Obj;
  TClassListRoot& R = Register();
  std::lock_guard<TRegisterLock> G(R.Lock);
  if (!Obj->HasFlag(TObjFlag::of_ProcessLife)) {
    Obj->FFlags.fetch_or(uint8_t(TObjFlag::of_ProcessLife));
    ++R.ProcessLifeCount;
  }
  return Obj;
}

void ShowLeaks() {
  struct TClassInfo {
    std::string Name;
    uint32_t Count;
    uint32_t Size;
  };
  constexpr int MaxEntries = 32;
  TClassInfo Info[MaxEntries];
  int Used = 0;
  bool Overflow = false;
  TClassListRoot& R = Register();
  {
    std::lock_guard<TRegisterLock> G(R.Lock);
    for (TRefObject* O = R.First; O; O = O->FNext) {
      if (O->HasFlag(TObjFlag::of_ProcessLife)) continue;
      const std::string Name = ClassNameOf(O);
      int I = 0;
      while (I < Used && Info[I].Name != Name) ++I;
      if (I < Used)
        ++Info[I].Count;
      else if (Used < MaxEntries)
        Info[Used++] = {Name, 1, uint32_t(O->FInstanceSize)};
      else
        Overflow = true;
    }
  }
  for (int I = Used - 1; I >= 0; --I)
    std::printf("MemLeak: %s: %u (%" PRIu64 " bytes)\n", Info[I].Name.c_str(), Info[I].Count,
                uint64_t(Info[I].Count) * Info[I].Size);
  if (Overflow) std::printf("...some other Leaks\n");
  std::fflush(stdout);
}

void ShowErrorMessage(const String& Caption, const String& Text) {
  std::printf("%s:  %s\n", StringToSysPath(Caption).c_str(), StringToSysPath(Text).c_str());
  std::fflush(stdout);
}

namespace {

using TAssertProc = void (*)(const String&, const char*, int, uintptr_t);

void DefaultAssert(const String& Msg, const char* FileName, int Line, uintptr_t Addr) {
  std::printf("Assertion: %s at %s line:%d addr %08" PRIXPTR "\n", StringToSysPath(Msg).c_str(), FileName, Line,
              Addr);
  std::fflush(stdout);
}

TAssertProc CurrentAssert = DefaultAssert;
TAssertProc PrevAssert = nullptr;

std::string Hex8(uintptr_t V) {
  char B[32];
  std::snprintf(B, sizeof B, "%08" PRIXPTR, V);
  return B;
}

void HookedAssert(const String& Msg, const char* FileName, int Line, uintptr_t Addr) {
  const std::string Text = StringToSysPath(Msg) + "\rModule: " + FileName + " : " + std::to_string(Line) + "\r$" +
                           Hex8(Addr);
  ShowErrorMessage(u"Norvane Assert Error", SysPathToString(Text));
  if (PrevAssert) PrevAssert(Msg, FileName, Line, Addr);
}

}  // namespace

void AssertHandler(const String& Msg, const char* FileName, int Line, uintptr_t Addr) {
  CurrentAssert(Msg, FileName, Line, Addr);
}

void InitAssertHook() {
  if (CurrentAssert == HookedAssert) return;
  PrevAssert = CurrentAssert;
  CurrentAssert = HookedAssert;
}

int CoCreateGuid(TGUID& Guid) {
  try {
    uint8_t B[16];
    std::size_t Got = 0;
    while (Got < sizeof B) {
      const ssize_t N = getrandom(B + Got, sizeof B - Got, 0);
      if (N <= 0) return -1;
      Got += std::size_t(N);
    }
    // A random (version 4, RFC 4122 variant) UUID, as the platform makes them.
    B[6] = uint8_t((B[6] & 0x0F) | 0x40);
    B[8] = uint8_t((B[8] & 0x3F) | 0x80);
    std::memcpy(&Guid, B, 16);
    return 0;
  } catch (...) {
    return -1;
  }
}

// Load callbacks

namespace {
TPreloadMode CurrentMode = pm_Realtime;
uint32_t LastYield = 0;
}  // namespace

TLoadCallBack LoadCallBack = TDefCallBack::RealtimeCallBack;

bool TDefCallBack::RealtimeCallBack(TRefObject*) { return true; }

bool TDefCallBack::NormalCallBack(TRefObject*) {
  const uint32_t Now = MonotonicMs();
  if (Now - LastYield < 6) return true;
  SleepMs(0);
  LastYield = MonotonicMs();
  return true;
}

bool TDefCallBack::HighCallBack(TRefObject*) {
  const uint32_t Now = MonotonicMs();
  if (Now - LastYield < 6) return true;
  SleepMs(1);
  LastYield = MonotonicMs();
  return true;
}

bool TDefCallBack::AbortCallBack(TRefObject*) { return false; }

void SetPreloadMode(TPreloadMode Mode) {
  if (Mode == CurrentMode) return;
  LastYield = MonotonicMs();
  CurrentMode = Mode;
  switch (Mode) {
    case pm_Realtime: LoadCallBack = TDefCallBack::RealtimeCallBack; break;
    case pm_Normal: LoadCallBack = TDefCallBack::NormalCallBack; break;
    case pm_High: LoadCallBack = TDefCallBack::HighCallBack; break;
    case pm_Abort: LoadCallBack = TDefCallBack::AbortCallBack; break;
  }
}

TPreloadMode GetPreloadMode() { return CurrentMode; }
