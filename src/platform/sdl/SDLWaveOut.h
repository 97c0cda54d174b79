#pragma once
// The preview's sound device over SDL audio: one SDL device opened for
// 16-bit stereo at the mixer's output rate, whose callback renders the
// mixer's streams. `InstallSDLAudio` (called by InstallSDLPlatform) makes it
// the allocator of the current wave output device; when SDL audio cannot
// start the device stays nil and the preview plays silently.

class TWaveOut;

void InstallSDLAudio();
// Starts SDL audio and opens the device; nil (with a line naming the failing
// SDL call on standard output) when that fails. Returns a new reference.
TWaveOut* AllocSDLWaveOut();
