#pragma once
// A device-bound object of a scene screen: registered with the screen from
// creation to disposal, it drops its device resources (Clear3DObjects)
// whenever the screen's renderer goes away and makes them again on next use.

#include <cstdint>

#include "base/RefObject.h"
#include "gpu/Forward.h"

class TCriticalSection;

class T3DObject : public TRefObject {
public:
  // Registers under the screen's ObjectsLock (one reference held on it).
  explicit T3DObject(T3DScreen* Screen);

  T3DScreen* Screen = nullptr;  // nil once the screen is gone
  int32_t Index = -1;           // position in the screen's object list
  TCriticalSection* Lock = nullptr;

  virtual void Clear3DObjects() = 0;

protected:
  // Clear3DObjects, then leaves the registry: the last object moves into
  // this one's slot.
  void Dispose() override;
  // An object whose construction failed after it registered (a shader that
  // cannot be made on the renderer) is never disposed: it leaves the
  // registry here, so the screen keeps no pointer to freed memory.
  ~T3DObject() override;

private:
  void Unregister();
};
