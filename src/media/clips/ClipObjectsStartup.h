#pragma once
// What the program's start-up calls of the clip objects (kept apart from the
// object headers so that start-up code need not see the scene types).

// Chains the video and audio clip objects into the scene-object factory
// (pot_Video, pot_Audio) and the video clip into the slide's main-object
// lookups; once, before slides are built.
void InstallClipObjects();
