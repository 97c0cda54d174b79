#include "toolkit/editors/ToolkitEditors.h"

#include "toolkit/editors/EditInputField.h"

void InstallToolkitEditors() { ALLOCINPUTFIELD = AllocEditInputField; }
