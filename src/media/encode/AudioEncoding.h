#pragma once
// The soundtrack's encoded export (MP3) through the FFmpeg encoder.

// Fills the soundtrack's SaveAudioSource hook (before other threads run).
void InstallAudioEncoding();
