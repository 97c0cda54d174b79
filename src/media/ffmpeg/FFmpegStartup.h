#pragma once
// What the program's start-up calls of the FFmpeg layer (kept apart from
// FFmpegInit.h, whose settings the start-up code names on its own).

#include <cstdint>

// Installs the audio engine's FFmpeg source and converter hooks and the
// FFmpeg still pictures in the image loader registry, in front of the GIF
// loader (after InstallImageUnits, before other threads run).
void InstallFFmpegMedia();
// FFmpegInit for a library mask given as a plain number.
bool StartFFmpeg(uint32_t Libraries);
// The same load begun on a thread of its own (FFmpegInitInBackground),
// without avfilter, which a video's first filter graph loads; true: whether
// the load succeeds shows where decoding or encoding is tried.
bool StartFFmpegInBackground(uint32_t Libraries);
// At program end: releases the start-up's use of the hardware device.
void StopFFmpeg();
