#include "platform/formservices/RootControl.h"

#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/StylesStore.h"

namespace {

// The styles of the light and the dark theme; each holds no reference of its
// own and goes with the last root that uses it.
TControlStyles* SharedStyles[2] = {nullptr, nullptr};

}  // namespace

TRootControl::TRootControl(TDrawFrame* AFrame) : TFrameControl(AFrame), DarkMode(DARKMODE) {}

TControlStyles* TRootControl::GetControlStyles() {
  if (ControlStyles) return ControlStyles;
  TControlStyles*& Shared = SharedStyles[DarkMode ? 1 : 0];
  if (!Shared) {
    TStylesStore* Store = GetStyles(DarkMode);
    if (!Store) return nullptr;
    Shared = new TControlStyles(Store, Frame ? Frame->Device : nullptr);
    ControlStyles = Shared;
  } else {
    ControlStyles = Shared;
    ControlStyles->_AddRef();
  }
  return ControlStyles;
}

void TRootControl::ReleaseControlStyles() {
  if (!ControlStyles) return;
  TControlStyles* S = std::exchange(ControlStyles, nullptr);
  for (TControlStyles*& Shared : SharedStyles)
    if (Shared == S && S->RefCount() == 1) Shared = nullptr;
  S->Free();
}

void TRootControl::Dispose() {
  TFrameControl::Dispose();
  ReleaseControlStyles();
}
