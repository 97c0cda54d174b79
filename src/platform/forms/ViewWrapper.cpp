/*
 * Keeps the window records in one list, with each access under the same lock; a record's position
 * there is its handle.
 */
#include "platform/forms/ViewWrapper.h"

#include <mutex>
#include <vector>

#include "base/Threads.h"

namespace {

TSysLock ListLock;
std::vector<TViewWrapper*>& FormList() {
  static std::vector<TViewWrapper*> List;
  return List;
}

}  // namespace

TViewWrapper* AddViewWrapper(void* NativeWindow) {
  auto* W = static_cast<TViewWrapper*>(KeepForProcessLife(new TViewWrapper));
  // Set before the record enters the list, so other threads never find it without its window.
  W->NativeWindow = NativeWindow;
  std::lock_guard Guard(ListLock);
  // The size before the push is the new position, and one lock over both steps keeps handles
  // unique.
  W->Index = int32_t(FormList().size());
  FormList().push_back(W);
  return W;
}

TViewWrapper* GetViewWrapper(int64_t Handle) {
  std::lock_guard Guard(ListLock);
  if (Handle < 0 || Handle >= int64_t(FormList().size())) return nullptr;
  return FormList()[size_t(Handle)];
}

int32_t GetViewWrapperCount() {
  std::lock_guard Guard(ListLock);
  return int32_t(FormList().size());
}

double FirstNativeWindowScaleX() {
  std::lock_guard Guard(ListLock);
  for (const TViewWrapper* W : FormList())
    if (W && W->NativeWindow) return W->GetScaleX();
  return 1.0;
}
