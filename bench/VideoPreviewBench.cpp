// A 1080p clip's middle-frame preview (open, seek, decode, colour and
// display size through the video preview loader, perforation off) beside the
// same open, seek, decode and BGRA conversion written with plain FFmpeg
// calls. Compare the real times of the pair; the preview's goal is at most
// 1.2 times the plain road.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/UTF8.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/ImageLoaders.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/previews/VideoPreviewImage.h"
#include "media/previews/VideoPreviewPerforation.h"
#include "media/sources/FrameSourceStartup.h"

namespace {

// A 4 s 1080p H.264 clip made once per run.
const std::string& PreviewBenchClip() {
  static const std::string Path = [] {
    const std::string P = "/tmp/vc-bench-preview-" + std::to_string(getpid()) + ".mp4";
    const std::string Cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                            "testsrc2=size=1920x1080:rate=25:duration=4 -pix_fmt yuv420p -c:v libx264 -g 50 '" +
                            P + "'";
    if (std::system(Cmd.c_str()) != 0) return std::string();
    std::atexit([] { std::remove(PreviewBenchClip().c_str()); });
    return P;
  }();
  return Path;
}

void BM_VideoPreviewMiddleFrame(benchmark::State& State) {
  static const bool Ready = [] {
    InstallImageUnits();
    InstallVideoPreviews();
    InstallFFmpegFrameSource();
    return FFmpegInit(FFLibrariesWithFilters);
  }();
  const std::string& Clip = PreviewBenchClip();
  if (!Ready || Clip.empty()) {
    State.SkipWithError("no FFmpeg or no clip");
    return;
  }
  SetVideoPreviewPerforation(false);
  for (auto _ : State) {
    TImage* Image = LoadImageFromFile(SysPathToString(Clip));
    benchmark::DoNotOptimize(Image ? Image->GetOriginalBitmap() : nullptr);
    FreeImage(Image);
  }
  SetVideoPreviewPerforation(true);
}
BENCHMARK(BM_VideoPreviewMiddleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Open, seek to the key frame before the middle, decode up to the middle
// frame and convert it to BGRA: what a preview needs, without the program.
void BM_PlainFFmpegMiddleFrame(benchmark::State& State) {
  const std::string& Clip = PreviewBenchClip();
  if (Clip.empty()) {
    State.SkipWithError("no clip");
    return;
  }
  std::vector<uint8_t> Out(size_t(1920) * 1080 * 4);
  for (auto _ : State) {
    AVFormatContext* Fmt = nullptr;
    if (avformat_open_input(&Fmt, Clip.c_str(), nullptr, nullptr) < 0) break;
    avformat_find_stream_info(Fmt, nullptr);
    const int Index = av_find_best_stream(Fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* St = Fmt->streams[Index];
    AVCodecContext* Ctx = avcodec_alloc_context3(avcodec_find_decoder(St->codecpar->codec_id));
    avcodec_parameters_to_context(Ctx, St->codecpar);
    Ctx->thread_count = int(std::thread::hardware_concurrency());
    avcodec_open2(Ctx, Ctx->codec, nullptr);
    const double Middle = std::min(double(Fmt->duration) / AV_TIME_BASE * 0.5, 10.0);
    const int64_t Target = int64_t(Middle / av_q2d(St->time_base));
    av_seek_frame(Fmt, Index, Target, AVSEEK_FLAG_BACKWARD);
    AVPacket* Pkt = av_packet_alloc();
    AVFrame* Frame = av_frame_alloc();
    bool Got = false;
    while (!Got && av_read_frame(Fmt, Pkt) >= 0) {
      if (Pkt->stream_index == Index) {
        avcodec_send_packet(Ctx, Pkt);
        while (!Got && avcodec_receive_frame(Ctx, Frame) == 0) Got = Frame->best_effort_timestamp >= Target;
      }
      av_packet_unref(Pkt);
    }
    if (Got) {
      SwsContext* Sws = sws_getContext(Frame->width, Frame->height, AVPixelFormat(Frame->format), Frame->width,
                                       Frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      uint8_t* Dst[4] = {Out.data()};
      int Lines[4] = {Frame->width * 4};
      sws_scale(Sws, Frame->data, Frame->linesize, 0, Frame->height, Dst, Lines);
      sws_freeContext(Sws);
    }
    benchmark::DoNotOptimize(Out.data());
    av_frame_free(&Frame);
    av_packet_free(&Pkt);
    avcodec_free_context(&Ctx);
    avformat_close_input(&Fmt);
  }
}
BENCHMARK(BM_PlainFFmpegMiddleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
