/*
 * Stores the addresses of the styled factories in global hooks, so code that allocates through a
 * hook gets the styled class without naming it.
 */
#include "toolkit/controls/ToolkitControls.h"

#include "toolkit/controls/StyledButton.h"
#include "toolkit/controls/StyledCheckBox.h"
#include "toolkit/controls/StyledRadioButton.h"
#include "toolkit/controls/StyledScrollBar.h"
#include "toolkit/controls/StyledSpeedButton.h"

void InstallToolkitControls() {
  ALLOCFRAMEBUTTON = &AllocStyledButton;
  ALLOCFRAMECHECKBOX = &AllocStyledCheckBox;
  ALLOCFRAMERADIOBUTTON = &AllocStyledRadioButton;
  ALLOCFRAMESCROLLBAR = &AllocStyledScrollBar;
  ALLOCFRAMESPEEDBUTTON = &AllocStyledSpeedButton;
}
