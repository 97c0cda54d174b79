#pragma once
// The set-up shared by suites that open clips made at test time through the
// FFmpeg frame source: FFmpeg with its filters, the open hooks, the shipped
// "videofilters.ini" from share/ beside the test, the run's transform
// folder, and a scratch folder of clips for the suite.

#include <gtest/gtest.h>

#include <utility>

#include "../ffmpeg/TestClips.h"
#include "TestPaths.h"
#include "base/UTF8.h"
#include "media/sources/FrameSourceStartup.h"
#include "media/sources/VideoSource2.h"

class FrameSourceSuite : public testing::Test {
protected:
  static void SetUpFrameSources() {
    ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));
    InstallFFmpegFrameSource();
    SavedResources = ProgramResourcesPath;
    ProgramResourcesPath = SysPathToString(TestProgramPath(""));
    // The run's transform folder (and its lock) lives for the process.
    Name2TrfName(u"/warm-up.mp4");
    Clips = new TTestClips();
  }
  static void TearDownFrameSources() {
    delete std::exchange(Clips, nullptr);
    ProgramResourcesPath = SavedResources;
  }

  static inline TTestClips* Clips = nullptr;
  static inline String SavedResources;
};
