#pragma once
// What the program's start-up calls of the frame sources (kept apart from
// VideoSource2.h so that start-up code need not see the frame source types).

// Registers the open and check hooks of the FFmpeg frame source (before
// other threads run).
void InstallFFmpegFrameSource();
// Chains the animated GIF source's open and check hooks in front of those
// installed (the FFmpeg source's, whose hooks it calls for other names):
// call after InstallFFmpegFrameSource.
void InstallGifFrameSource();
