#pragma once
// The Linux platform: fills the replaceable implementations that portable
// code calls (application factory, base timer, locale hooks, process start,
// folder monitors) and reads the system's version. Call it first thing in
// main and in the test main.

void InstallLinuxPlatform();
