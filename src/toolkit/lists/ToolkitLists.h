#pragma once
// Fills the hooks the lists library serves: the light list theme chained in
// front of the plain one (ALLOCLISTTHEME), the popup menus' list box
// (ALLOCPOPUPLISTBOX) and the themed selection frames (ALLOCSELECTION).
// Called from main and the test mains; calling it again does nothing.

void InstallToolkitLists();
