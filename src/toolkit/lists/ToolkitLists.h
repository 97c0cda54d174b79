#pragma once
// Fills the hooks the lists library serves: the light list theme chained in
// front of the plain one (ALLOCLISTTHEME) and the popup menus' list box
// (ALLOCPOPUPLISTBOX). Called from main and the test mains; calling it
// again does nothing.

void InstallToolkitLists();
