// The show preview of a 10 s 720p25 H.264 + AAC clip in a 1280 x 720 viewer
// window, played on the real clock with its sound going to SDL's disk
// driver, beside the encoder's render of one frame of the same show through
// the draw proxy. Reported per run: frames shown per second ("shown_fps"),
// the share of shown frames whose picture was more than one clip frame
// behind the audio clock ("late_pct"), the picture minus audio clock in ms
// (mean and largest magnitude), and the process CPU time per shown frame
// ("cpu_ms_per_frame"). The proxy bench's time is the encoder's cost of one
// frame; the goal is the viewer's CPU per shown frame at most 1.2 times it.
// Needs a display (Xvfb) and the ffmpeg command line to make the clip.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FormBenchTools.h"
#include "ShowBenchTools.h"
#include "base/Application.h"
#include "base/ByteString.h"
#include "ini/IniFile.h"
#include "media/clips/ClipObjectsStartup.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/playback/MusicPlayer.h"
#include "media/playback/WaveOut.h"
#include "media/sources/FrameSourceStartup.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/KivEngine.h"
#include "slideshow/viewer/FrameShowViewer.h"

bool showbench::ShowBenchMedia() {
  static const bool Ready = [] {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", ("/tmp/vc-bench-show-sound-" + std::to_string(getpid()) + ".raw").c_str(), 1);
    if (!FFmpegInit(FFLibrariesWithFilters)) return false;
    InstallFFmpegMedia();
    InstallFFmpegFrameSource();
    InstallClipObjects();
    InstallPreviewAudio();
    WaveOut();
    std::atexit([] { std::remove(getenv("SDL_DISKAUDIOFILE")); });
    return true;
  }();
  return Ready;
}

namespace {

using namespace showbench;

void BM_ShowPreviewPlay720p(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  const std::string& Clip = ShowBenchClip();
  if (Clip.empty() || !ShowBenchMedia()) {
    State.SkipWithError("no FFmpeg or no clip");
    return;
  }
  InstallDrawFormServices();
  const std::string Text = ShowBenchText(Clip);
  double Shown = 0, Late = 0, Seconds = 0, Cpu = 0, OffsetSum = 0, OffsetMax = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto* Services = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    if (!Services) {
      State.SkipWithError("no form");
      return;
    }
    Services->SetBoundsRect(Rect(0, 0, ShowBenchW, ShowBenchH));
    Services->SetClientSize(ShowBenchW, ShowBenchH);
    auto* Viewer = new TFrameShowViewer(Services->Root);
    Viewer->SetBoundsRect(Rect(0, 0, ShowBenchW, ShowBenchH));
    bool Ended = false;
    // The end pauses the show, as the converter window does, which ends the
    // animator's loop.
    Viewer->OnChangePos = [&](TFrameShowViewer* Sender, int32_t, int32_t, bool AEnded) {
      if (!AEnded || Ended) return;
      Ended = true;
      Sender->SetPause(true);
    };
    Services->Show();
    for (int I = 0; I < 5; ++I) App->ProcessMessages();
    auto Ini = MakeRef<TIniFile>();
    Ini->LoadFromText(Data2ByteString(Text));
    TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    Viewer->Open(Accessor.Get(), Ini.Get(), 0);
    TKivEngine* Engine = Viewer->GetEngine();
    const auto Wait = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Engine && !(Engine->GetDrawn() && Engine->ReadyPreload()) && std::chrono::steady_clock::now() < Wait)
      App->ProcessMessages();
    // Every frame of the animator: a new picture counts as shown, against
    // the audio clock of the moment.
    int64_t RunShown = 0, RunLate = 0;
    double LastDrawn = -1, RunOffsetSum = 0, RunOffsetMax = 0;
    TPlayAnimator* Animator = Viewer->GetAnimator();
    auto Draw = Animator->OnTimeDraw;
    Animator->OnTimeDraw = [&](double T, bool Paused) {
      Draw(T, Paused);
      const double Picture = Engine->GetLastDrawnTime();
      if (Paused || Picture == LastDrawn) return;
      LastDrawn = Picture;
      const double Audio = ShowBenchMusicTime(Engine, Picture);
      const double Offset = Picture - Audio;
      ++RunShown;
      if (Offset < -ShowBenchFrameMs) ++RunLate;
      RunOffsetSum += Offset;
      RunOffsetMax = std::max(RunOffsetMax, std::abs(Offset));
    };
    State.ResumeTiming();
    const double Cpu0 = ShowBenchCpuMs();
    const auto T0 = std::chrono::steady_clock::now();
    Viewer->SetPosition(0, false);
    const auto Deadline = T0 + std::chrono::milliseconds(ShowBenchLengthMs * 3);
    while (!Ended && std::chrono::steady_clock::now() < Deadline) App->ProcessMessages();
    const double RunSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    const double RunCpu = ShowBenchCpuMs() - Cpu0;
    State.PauseTiming();
    Animator->OnTimeDraw = Draw;
    TRefObject::Free(Viewer);
    Services->Free();
    for (int I = 0; I < 3; ++I) App->ProcessMessages();
    State.ResumeTiming();
    if (!Ended) {
      State.SkipWithError("the show did not play to its end");
      return;
    }
    Shown += double(RunShown);
    Late += double(RunLate);
    Seconds += RunSeconds;
    Cpu += RunCpu;
    OffsetSum += RunOffsetSum;
    OffsetMax = std::max(OffsetMax, RunOffsetMax);
  }
  if (Shown <= 0) return;
  State.counters["shown_fps"] = Shown / Seconds;
  State.counters["late_pct"] = 100 * Late / Shown;
  State.counters["av_offset_mean_ms"] = OffsetSum / Shown;
  State.counters["av_offset_max_ms"] = OffsetMax;
  State.counters["cpu_ms_per_frame"] = Cpu / Shown;
}
BENCHMARK(BM_ShowPreviewPlay720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(2);

}  // namespace
