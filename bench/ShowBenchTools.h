#pragma once
// The clip and show of the show preview benches (ShowPreviewBench.cpp,
// ShowProxyBench.cpp): a 10 s 720p25 H.264 + AAC clip made once per run
// with the ffmpeg command line in a folder of its own, shown over one slide
// of a 1280 x 720 show with its sound as the music.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

class TKivEngine;

namespace showbench {

constexpr int32_t ShowBenchW = 1280, ShowBenchH = 720;
constexpr int32_t ShowBenchLengthMs = 10000;
constexpr double ShowBenchFrameMs = 40;  // the clip's 25 frames a second

// The clip, made once per run in a folder of its own; empty without ffmpeg.
inline const std::string& ShowBenchClip() {
  static const std::string Path = [] {
    const std::filesystem::path Dir =
        std::filesystem::temp_directory_path() / ("vc-bench-show-" + std::to_string(getpid()));
    std::error_code E;
    std::filesystem::create_directories(Dir, E);
    const std::string P = (Dir / "clip.mp4").string();
    const std::string Cmd =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=10 "
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 -c:v libx264 -preset veryfast -g 50 "
        "-pix_fmt yuv420p -c:a aac -shortest '" + P + "'";
    if (std::system(Cmd.c_str()) != 0) return std::string();
    std::atexit([] {
      std::error_code Ignored;
      std::filesystem::remove_all(std::filesystem::path(ShowBenchClip()).parent_path(), Ignored);
    });
    return P;
  }();
  return Path;
}

// One slide as long as the clip showing it over the whole 1280 x 720 screen,
// its sound as the show's music.
inline std::string ShowBenchText(const std::string& Clip) {
  const std::string L = std::to_string(ShowBenchLengthMs);
  return "[Main]\nopt_scr_width=1280\nopt_scr_height=720\nopt_repeat=stop\nopt_music_count=1\nopt_music1=" + Clip +
         "\nopt_lengthlist1=" + L + "\n[Times]\nopt_slidescount=1\nopt_synchpos1=" + L +
         "\n[Slide1]\nbstyle=1\nbcolor=0\nobject Container:Root\n  object V:Video\n    FileName=" + Clip +
         "\n    Duration=" + L + "\n    object KeyPoint1:KeyPoint\n      Time=0\n    end\n  end\nend\n";
}

// The process's CPU time (every thread, user and system) in ms.
inline double ShowBenchCpuMs() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return (U.ru_utime.tv_sec + U.ru_stime.tv_sec) * 1e3 + (U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e3;
}

// FFmpeg, the frame sources, the clip objects and the preview's sound (to
// SDL's disk driver) made ready once; false without FFmpeg.
bool ShowBenchMedia();
// The show's audio clock (the music player's time) in ms; Otherwise
// without a music player. In the proxy bench's file: the music player's
// names and the platform's cannot meet in one translation unit.
double ShowBenchMusicTime(TKivEngine* Engine, double Otherwise);

}  // namespace showbench
