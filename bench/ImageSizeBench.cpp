// Picture sizes from file headers: GetAnyImageSize over 1,000 PNG files,
// side by side with libpng reading the same header (png_read_info) through
// stdio. Both open, read and close each file; compare the real times of the
// pair.

#include <benchmark/benchmark.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/UTF8.h"
#include "graphics/formats/ImageSize.h"

namespace {

constexpr int FileCount = 1000;

// 1,000 small PNG files of different sizes, written once by libpng into a
// scratch folder removed at exit.
struct TPngFiles {
  std::filesystem::path Dir;
  std::vector<std::string> Names;
  std::vector<String> Paths;
  TPngFiles() {
    Dir = std::filesystem::temp_directory_path() / ("vc-imagesize-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    std::vector<uint8_t> Row(3 * 64, 128);
    for (int I = 0; I < FileCount; ++I) {
      const std::string N = (Dir / ("p" + std::to_string(I) + ".png")).string();
      FILE* F = std::fopen(N.c_str(), "wb");
      png_structp P = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
      png_infop Info = png_create_info_struct(P);
      png_init_io(P, F);
      const int W = 8 + I % 57, H = 8 + I % 31;
      png_set_IHDR(P, Info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      png_write_info(P, Info);
      for (int Y = 0; Y < H; ++Y) png_write_row(P, Row.data());
      png_write_end(P, nullptr);
      png_destroy_write_struct(&P, &Info);
      std::fclose(F);
      Names.push_back(N);
      Paths.push_back(SysPathToString(N));
    }
  }
  ~TPngFiles() {
    std::error_code E;
    std::filesystem::remove_all(Dir, E);
  }
};

const TPngFiles& Files() {
  static TPngFiles F;
  return F;
}

void BM_GetAnyImageSize_1000Png(benchmark::State& State) {
  const TPngFiles& F = Files();
  int Read = 0;
  for (auto _ : State) {
    Read = 0;
    for (const String& P : F.Paths) {
      uint16_t W = 0, H = 0;
      GetAnyImageSize(P, W, H);
      Read += W > 0;
    }
    benchmark::DoNotOptimize(Read);
  }
  State.counters["read"] = Read;
}
BENCHMARK(BM_GetAnyImageSize_1000Png)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibpngReadInfo_1000Png(benchmark::State& State) {
  const TPngFiles& F = Files();
  int Read = 0;
  for (auto _ : State) {
    Read = 0;
    for (const std::string& N : F.Names) {
      FILE* In = std::fopen(N.c_str(), "rb");
      if (!In) continue;
      png_structp P = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
      png_infop Info = png_create_info_struct(P);
      if (setjmp(png_jmpbuf(P)) == 0) {
        png_init_io(P, In);
        png_read_info(P, Info);
        Read += png_get_image_width(P, Info) > 0;
      }
      png_destroy_read_struct(&P, &Info, nullptr);
      std::fclose(In);
    }
    benchmark::DoNotOptimize(Read);
  }
  State.counters["read"] = Read;
}
BENCHMARK(BM_LibpngReadInfo_1000Png)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
