/*
 * Fills the toolkit's global editor hooks with this library's functions, so that code below it can
 * create editors without depending on them; it must run before a hook is used.
 */
#include "toolkit/editors/ToolkitEditors.h"

#include "toolkit/editors/EditInputField.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/ToolBarEditBox.h"
#include "toolkit/editors/ToolScrollHelper.h"
#include "toolkit/toolbars/ToolBarEditors.h"

void InstallToolkitEditors() {
  ALLOCINPUTFIELD = AllocEditInputField;
  ALLOCTOOLBAREDIT = AllocToolBarEditBox;
  TOOLBAREDITTEXTCONTROL = ToolBarEditBoxText;
  GETTOOLBAREDITTEXT = GetToolBarEditBoxText;
  SETTOOLBAREDITTEXT = SetToolBarEditBoxText;
  ATTACHTOOLBARCOMBO = AttachToolBarCombo;
  ATTACHTOOLBARSLIDER = AttachToolBarSlider;
}
