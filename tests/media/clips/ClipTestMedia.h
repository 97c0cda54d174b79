#pragma once
// What the clip object tests install once per suite: FFmpeg with the frame
// source hooks and the clip objects in the scene-object factory.

#include <gtest/gtest.h>

#include "media/clips/ClipObjectsStartup.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/sources/FrameSourceStartup.h"

inline void InstallClipTestMedia() {
  ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));
  InstallFFmpegFrameSource();
  InstallClipObjects();
}
