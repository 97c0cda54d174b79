#pragma once
// A register of colour swatches that share one colour-management switch and
// are repainted together when it changes. The swatches are not owned; a
// register freed first clears their back references.
#include "base/List.h"

class TFrameColorPanelReg : public TList {
public:
  bool UseColorManagement = false;

  // Sets every registered swatch's colour again, in list order, so it shows
  // under the current switch.
  void UpdateColors();

protected:
  void Dispose() override;
};
