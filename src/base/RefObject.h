#pragma once
// Reference-counted object root.
//
// Every object starts with one reference. `Free` drops one; when the count
// falls below 1 the virtual `Dispose` releases what the object owns, and the
// memory goes only when the count is exactly 0. All live objects are linked in
// a register so that a leak report can list them at exit.
//
// C++ code holds references through `TRef<T>`: `TRef<T>::Adopt(p)` takes over
// the reference a constructor gave, `TRef<T>::Share(p)` adds one of its own.
// Objects must be created with `new` (they delete themselves).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/Exception.h"

enum class TObjFlag : uint8_t { of_Created = 1, of_Constracted = 2, of_Disposed = 4, of_ProcessLife = 8 };

class TRefObject {
public:
  TRefObject();
  TRefObject(const TRefObject&) = delete;
  TRefObject& operator=(const TRefObject&) = delete;

  // Drops one reference (see the class comment). An exception from Dispose
  // reaches the caller and the memory is kept.
  void Free();
  // Nil-safe form of Free.
  static void Free(TRefObject* Obj) {
    if (Obj) Obj->Free();
  }

  // Adds one reference; returns the new count (0 for nil).
  static int32_t AddRef(TRefObject* Obj);
  int32_t _AddRef() { return ++FRefCount; }
  // Drops one reference; returns the new count.
  int32_t _Release();

  int32_t RefCount() const { return FRefCount.load(std::memory_order_relaxed); }
  bool HasFlag(TObjFlag F) const { return (FFlags.load() & uint8_t(F)) != 0; }

  // Memory of every object comes through here so the register knows its size.
  static void* operator new(std::size_t Size);
  static void operator delete(void* P) noexcept;

protected:
  virtual ~TRefObject();
  // Runs once the count has fallen below 1, before the memory goes. Overrides
  // free what the object owns and call the inherited Dispose.
  virtual void Dispose();
  // Runs at every release, also when other references remain.
  virtual void BeforeDestruction() {}

private:
  friend struct TClassListRoot;
  friend void ShowLeaks();
  friend TRefObject* KeepForProcessLife(TRefObject* Obj);
  std::atomic<int32_t> FRefCount{1};
  std::atomic<uint8_t> FFlags{0};
  std::size_t FInstanceSize = 0;
  TRefObject* FPrev = nullptr;
  TRefObject* FNext = nullptr;
};

// Intrusive holder of one reference.
template <class T>
class TRef {
public:
  TRef() = default;
  TRef(std::nullptr_t) {}
  ~TRef() { TRefObject::Free(FPtr); }

  static TRef Adopt(T* P) { return TRef(P); }
  static TRef Share(T* P) {
    TRefObject::AddRef(P);
    return TRef(P);
  }

  TRef(const TRef& O) : FPtr(O.FPtr) { TRefObject::AddRef(FPtr); }
  TRef(TRef&& O) noexcept : FPtr(std::exchange(O.FPtr, nullptr)) {}
  template <class U>
  TRef(TRef<U>&& O) noexcept : FPtr(O.Detach()) {}
  template <class U>
  TRef(const TRef<U>& O) : FPtr(O.Get()) {
    TRefObject::AddRef(FPtr);
  }
  TRef& operator=(TRef O) noexcept {
    std::swap(FPtr, O.FPtr);
    return *this;
  }

  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  T& operator*() const { return *FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  // Gives up the reference without dropping it.
  T* Detach() { return std::exchange(FPtr, nullptr); }
  void Reset() { TRefObject::Free(std::exchange(FPtr, nullptr)); }

private:
  explicit TRef(T* P) : FPtr(P) {}
  T* FPtr = nullptr;
};

template <class T, class... Args>
TRef<T> MakeRef(Args&&... A) {
  return TRef<T>::Adopt(new T(std::forward<Args>(A)...));
}

// When true no leak report is written at exit. Start-up sets it first thing.
extern bool DisableShowLeaks;
// Writes the leak report to standard output now (also run at exit).
void ShowLeaks();
// Number of objects in the live register, without those kept for the
// process's life.
int LiveObjectCount();
// Marks Obj as one of the objects a cache or registry keeps for the whole
// run of the process (interned formats, converter caches, built-in tables):
// made on first use and never released, they are no leak, so neither the
// leak report nor LiveObjectCount counts them. Nil-safe; returns Obj.
TRefObject* KeepForProcessLife(TRefObject* Obj);

// Writes "Caption:  Text" as one line to standard output.
void ShowErrorMessage(const String& Caption, const String& Text);

// The assertion handler: prints the "Assertion: " line and lets execution go on.
void AssertHandler(const String& Msg, const char* FileName, int Line, uintptr_t Addr);
// Installs the alternative handler that reports through ShowErrorMessage.
void InitAssertHook();
#define VC_ASSERT(Cond, Msg)                                                   \
  do {                                                                         \
    if (!(Cond))                                                               \
      AssertHandler(Msg, __FILE__, __LINE__, reinterpret_cast<uintptr_t>(__builtin_return_address(0))); \
  } while (0)

struct TGUID;
// Fills Guid from a platform UUID; 0 on success, -1 when the platform failed.
int CoCreateGuid(TGUID& Guid);

// Process-wide callback that long loads poll between steps; false means stop.
using TLoadCallBack = bool (*)(TRefObject* Sender);
extern TLoadCallBack LoadCallBack;

enum TPreloadMode { pm_Realtime, pm_Normal, pm_High, pm_Abort };

struct TDefCallBack {
  static bool RealtimeCallBack(TRefObject* Sender);
  static bool NormalCallBack(TRefObject* Sender);
  static bool HighCallBack(TRefObject* Sender);
  static bool AbortCallBack(TRefObject* Sender);
};

void SetPreloadMode(TPreloadMode Mode);
TPreloadMode GetPreloadMode();
