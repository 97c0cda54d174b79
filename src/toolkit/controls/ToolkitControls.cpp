#include "toolkit/controls/ToolkitControls.h"

#include "toolkit/controls/StyledScrollBar.h"

void InstallToolkitControls() { ALLOCFRAMESCROLLBAR = &AllocStyledScrollBar; }
