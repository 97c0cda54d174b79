#pragma once
// Fills the hooks the lists library serves: the light list theme chained in
// front of the plain one (ALLOCLISTTHEME) and the themed selection frames
// (ALLOCSELECTION). Called from main and the test
// main; calling it again does nothing.

void InstallToolkitLists();
