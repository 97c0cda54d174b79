#include "toolkit/controls/ToolkitControls.h"

void InstallToolkitControls() {}
