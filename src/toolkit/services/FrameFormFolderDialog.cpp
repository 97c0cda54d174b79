/*
 * Holds the hook through which a folder dialog is made.
 */
#include "toolkit/services/FrameFormFolderDialog.h"

TAllocFolderDialog ALLOCFOLDERDIALOG = nullptr;
