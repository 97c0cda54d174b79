#pragma once
// The tabs library's start-up: the themed tab control in ALLOCTABCONTROL and
// the simple theme in TABCONTROLTHEME. Called from main and from the test
// main of the tabs' tests before any tab control is made; calling it again
// changes nothing.

void InstallToolkitTabs();
