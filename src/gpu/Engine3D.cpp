/*
 * Creates the shared engine on first request through the installed allocator and hands out the
 * same pointer until Free3DEngine clears it.
 */
#include "gpu/Engine3D.h"

#include <mutex>

#include "base/Threads.h"

namespace {

bool Answer3DDisabled() { return false; }

TSysLock EngineLock;
std::atomic<T3DEngine*> Engine{nullptr};

}  // namespace

TAllocEngine ALLOCENGINE = nullptr;
TIs3DEnabled IS3DENABLED = Answer3DDisabled;
TShaderCompiler SHADERCOMPILER = nullptr;

T3DEngine* _3DEngine() {
  if (T3DEngine* E = Engine.load(std::memory_order_acquire)) return E;
  std::lock_guard Guard(EngineLock);
  // Another thread may have stored an engine while this one waited for the lock, so the pointer is
  // checked again.
  if (!Engine.load(std::memory_order_relaxed) && ALLOCENGINE) {
    T3DEngine* E = ALLOCENGINE();
    KeepForProcessLife(E);
    Engine.store(E, std::memory_order_release);
  }
  return Engine.load(std::memory_order_relaxed);
}

void Free3DEngine() {
  std::lock_guard Guard(EngineLock);
  TRefObject::Free(Engine.exchange(nullptr));
}
