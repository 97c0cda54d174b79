/*
 * Keeps each object's Index in step with its slot in the screen's list, so that leaving the
 * registry needs no search.
 */
#include "gpu/Object3D.h"

#include <mutex>
#include <utility>

#include "base/Threads.h"
#include "gpu/Screen3D.h"

T3DObject::T3DObject(T3DScreen* AScreen) : Screen(AScreen) {
  if (!Screen) return;
  Lock = Screen->ObjectsLock;
  TRefObject::AddRef(Lock);
  std::lock_guard Guard(*Lock);
  Index = Screen->Objects->Add(this);
}

void T3DObject::Unregister() {
  if (Lock) {
    std::lock_guard Guard(*Lock);
    if (Screen && Index >= 0 && Index < Screen->Objects->GetCount() && Screen->Objects->GetItems(Index) == this) {
      TList* L = Screen->Objects;
      const int32_t Last = L->GetCount() - 1;
      // With A, B, C and D in slots 0 to 3, removing B puts D in slot 1 and deletes slot 3.
      if (Index != Last) {
        auto* Moved = static_cast<T3DObject*>(L->GetItems(Last));
        L->SetItems(Index, Moved);
        Moved->Index = Index;
      }
      L->Delete(Last);
    }
  }
  Screen = nullptr;
  TRefObject::Free(std::exchange(Lock, nullptr));
}

void T3DObject::Dispose() {
  Clear3DObjects();
  Unregister();
  TRefObject::Dispose();
}

// After Dispose the Lock is nil, so this second call changes nothing.
T3DObject::~T3DObject() { Unregister(); }
