/*
 * Adds a window record with no view and uses its index as the handle.
 */
#include "platform/forms/DumbWindow.h"

#include "platform/forms/ViewWrapper.h"

TDumbWindow::TDumbWindow() : FWrapper(AddViewWrapper(nullptr)) { FHandle = uint32_t(FWrapper->Index); }
