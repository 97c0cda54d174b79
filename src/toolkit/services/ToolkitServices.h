#pragma once

// Fills the allocator hooks of the toolkit services (dialogs, message and
// input boxes, popups); called once at start after InstallToolkitControls.
void InstallToolkitServices();
