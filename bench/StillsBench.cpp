// Still pictures and animated GIFs, each beside the library call it stands
// on, in the same binary (pictures written once per run by the command-line
// tools into a scratch folder):
// - a 4032 x 3024 HEIC (heif-enc) to the store's level-0 bitmap, beside
//   libheif's own heif_decode_image of the same file to interleaved RGB
//   (goal: at most 1.15 x);
// - a 1920 x 1080 WebP through the FFmpeg still road, beside libwebp's
//   WebPDecodeBGRA (goal: at most 1.5 x; skipped without libwebp);
// - a looping 300-frame 480 x 270 GIF played forward through the GIF
//   source, beside the FFmpeg frame source decoding the same file to BGRA
//   (goal: at most 1.5 x).
// Compare the medians of each pair.

#include <benchmark/benchmark.h>
#include <libheif/heif.h>
#ifdef VC_HAVE_LIBWEBP
#include <webp/decode.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/MemoryStream.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/formats/HeifLoader.h"
#include "graphics/formats/ImageUnits.h"
#include "media/ffmpeg/FFMpegStillImage.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/sources/FrameSourceStartup.h"
#include "media/sources/GifVideoSource.h"

namespace {

std::string StillsBenchDir() {
  static const std::string Dir = [] {
    char T[] = "/tmp/vcbench-stills-XXXXXX";
    return std::string(mkdtemp(T) ? T : "");
  }();
  return Dir;
}

// The file made once by Cmd (%s: its path); empty when the tool failed.
std::string StillsBenchFile(const std::string& Name, const std::string& Cmd) {
  const std::string Path = StillsBenchDir() + "/" + Name;
  std::ifstream Probe(Path);
  if (Probe) return Path;
  char Line[4096];
  std::snprintf(Line, sizeof Line, Cmd.c_str(), Path.c_str());
  return std::system((std::string(Line) + " >/dev/null 2>&1").c_str()) == 0 ? Path : std::string();
}

std::vector<uint8_t> StillsBenchBytes(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

const std::string& BenchHeic() {
  static const std::string P = [] {
    const std::string Png = StillsBenchFile(
        "big.png", "convert -size 4032x3024 plasma:fractal -seed 5 -blur 0x1 '%s'");
    return Png.empty() ? Png : StillsBenchFile("big.heic", "heif-enc -q 80 -o '%s' '" + Png + "'");
  }();
  return P;
}

const std::string& BenchWebp() {
  static const std::string P = StillsBenchFile(
      "hd.webp", "ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 -c:v libwebp -quality 80 '%s'");
  return P;
}

const std::string& BenchGif() {
  static const std::string P = StillsBenchFile(
      "clip.gif", "ffmpeg -nostdin -y -f lavfi -i testsrc2=size=480x270:rate=25 -frames:v 300 -loop 0 '%s'");
  return P;
}

bool StillsReady() {
  static const bool Ready = [] {
    InstallImageUnits();
    InstallFileStreams();
    return FFmpegInit(FFLibrariesWithFilters);
  }();
  return Ready;
}

void BM_HeicToStoreLevel0(benchmark::State& State) {
  const std::vector<uint8_t> Bytes = StillsBenchBytes(BenchHeic());
  if (!StillsReady() || Bytes.empty()) return State.SkipWithError("no heif-enc or no picture");
  for (auto _ : State) {
    auto* S = new TMemoryStream();
    S->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    S->SetPosition(0);
    TBitmapStore* St = LoadHeifStore(S, u"big.heic", true, nullptr);
    TBitmap* B = St ? St->GetBitmap(0, nullptr, nullptr) : nullptr;
    benchmark::DoNotOptimize(B);
    TRefObject::Free(St);
  }
}
BENCHMARK(BM_HeicToStoreLevel0)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_LibheifDecodeRGB(benchmark::State& State) {
  const std::vector<uint8_t> Bytes = StillsBenchBytes(BenchHeic());
  if (Bytes.empty()) return State.SkipWithError("no heif-enc or no picture");
  for (auto _ : State) {
    heif_context* Ctx = heif_context_alloc();
    heif_context_read_from_memory_without_copy(Ctx, Bytes.data(), Bytes.size(), nullptr);
    heif_image_handle* H = nullptr;
    heif_context_get_primary_image_handle(Ctx, &H);
    heif_image* Img = nullptr;
    heif_decode_image(H, &Img, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr);
    benchmark::DoNotOptimize(Img);
    heif_image_release(Img);
    heif_image_handle_release(H);
    heif_context_free(Ctx);
  }
}
BENCHMARK(BM_LibheifDecodeRGB)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_WebpThroughFFmpeg(benchmark::State& State) {
  const std::vector<uint8_t> Bytes = StillsBenchBytes(BenchWebp());
  if (!StillsReady() || Bytes.empty()) return State.SkipWithError("no FFmpeg or no picture");
  for (auto _ : State) {
    auto* S = new TMemoryStream();
    S->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    S->SetPosition(0);
    TBitmapStore* St = LoadFFmpegImage(S, u"hd.webp", true, nullptr);
    TBitmap* B = St ? St->GetBitmap(0, nullptr, nullptr) : nullptr;
    benchmark::DoNotOptimize(B);
    TRefObject::Free(St);
  }
}
BENCHMARK(BM_WebpThroughFFmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

#ifdef VC_HAVE_LIBWEBP
void BM_LibwebpDecodeBGRA(benchmark::State& State) {
  const std::vector<uint8_t> Bytes = StillsBenchBytes(BenchWebp());
  if (Bytes.empty()) return State.SkipWithError("no picture");
  for (auto _ : State) {
    int W = 0, H = 0;
    uint8_t* P = WebPDecodeBGRA(Bytes.data(), Bytes.size(), &W, &H);
    benchmark::DoNotOptimize(P);
    WebPFree(P);
  }
}
BENCHMARK(BM_LibwebpDecodeBGRA)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
#endif

// 300 frames forward from an open source into a BGRA bitmap.
void PlayGif(benchmark::State& State, bool ThroughGifSource) {
  const std::string Gif = BenchGif();
  if (!StillsReady() || Gif.empty()) return State.SkipWithError("no FFmpeg or no clip");
  static const bool Hooks = [] {
    InstallFFmpegFrameSource();
    return true;
  }();
  (void)Hooks;
  for (auto _ : State) {
    TStream* S = FileStreamReadFile(SysPathToString(Gif));
    TFrameSource* Src = nullptr;
    if (ThroughGifSource) {
      auto* G = new TGifVideoSource(S, true, SysPathToString(Gif));
      Src = G->Init() ? G : nullptr;
      if (!Src) TRefObject::Free(G);
    } else {
      Src = OpenVideoFunc ? OpenVideoFunc(S, true, SysPathToString(Gif), DefVideoExtParams) : nullptr;
    }
    if (!Src) return State.SkipWithError("the clip does not open");
    TSysBitmap* B = AllocSysBitmap(Src->Params.Size, PF_BGRA8);
    TFrameInfo Info;
    for (int32_t I = 0; I < 300; ++I) {
      Src->Decode(Info);
      benchmark::DoNotOptimize(Src->GetFrameRGB(B));
    }
    TRefObject::Free(B);
    TRefObject::Free(Src);
  }
}
void BM_GifPlayedByGifSource(benchmark::State& State) { PlayGif(State, true); }
void BM_GifPlayedByFFmpegSource(benchmark::State& State) { PlayGif(State, false); }
BENCHMARK(BM_GifPlayedByGifSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_GifPlayedByFFmpegSource)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace
