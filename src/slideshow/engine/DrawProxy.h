#pragma once
// The draw proxy separates the show engine from the GPU output it renders
// into. It owns a device wrapper (the output side: a screen and compositor,
// in encoding the output-frame wrapper with its conversion programs), an
// offscreen device of the target rectangle's size and the root item that
// composes the slides of a moment, and turns the slide containers of a
// moment into one drawn frame. A proxy is used by one render thread; it has
// no lock.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "gpu/Device3DTypes.h"

class TDeviceWrapper;
class TDrawContainer;
class TDrawDevice;
class TDrawItem;
class TRootItem;

class TDrawProxy : public TRefObject {
public:
  // Takes over AWrapper; makes the root item with the hider shown.
  explicit TDrawProxy(TDeviceWrapper* AWrapper);

  TDeviceWrapper* Wrapper = nullptr;  // owned
  TRect Rect;                         // the target of the last successful Init
  TRootItem* RootItem = nullptr;      // owned
  TDrawDevice* Device = nullptr;      // owned, Rect's size
  TScreenState ScreenState;           // the state of the last successful Init

  // True when the wrapper's compositor is not set up or Rect differs from
  // the stored one; an empty Rect asks for set-up only while the stored one
  // is empty too.
  bool NeedInit(const TRect& ARect);
  // Replaces the device by one of ARect's size and sets the wrapper up on
  // it; on success stores ARect and State (also in the wrapper). An empty
  // rectangle is refused and changes nothing.
  bool Init(const TRect& ARect, const TScreenState& State);
  // Composes the containers with Overlay above them and draws the frame
  // through the wrapper; false without a set-up compositor or when no
  // container covers the show time.
  bool Draw(TDrawContainer* const* Containers, int32_t Count, TDrawItem* Overlay);

protected:
  void Dispose() override;

private:
  bool DrawerInited() const;
};

// Makes a proxy with its wrapper (a new reference).
using TAllocProxyFunc = TDrawProxy* (*)();
// A new proxy over a new output-frame wrapper.
TDrawProxy* Alloc3DProxy();
// What the encoder makes its proxy with; Alloc3DProxy unless replaced.
extern TAllocProxyFunc ALLOCPROXY;
