/*
 * Holds the hook through which a save dialog is made.
 */
#include "toolkit/services/FrameFormSaveDialog.h"

TAllocSaveDialog ALLOCSAVEDIALOG = nullptr;
