// The converted-image cache's container writer and the project file
// collection, each beside its floor:
// - BM_CacheBmpToStream: a 1920 x 1080 picture written as a ".qzgfx"
//   container, against libpng writing the same picture at zlib level 5
//   (BM_CacheLibpngLevel5, a peer that stores a picture losslessly). Report
//   the ratio.
// - BM_ProjectFileCollection: every file of a 2,000-slide project listed,
//   de-duplicated and checked for existence, against one walk of the object
//   file scanner over the same slides (BM_ProjectScannerWalk). Report the
//   ratio.
// - BM_RotationFilteredLoad: a 3000 x 2000 JPEG tagged EXIF orientation 6
//   decoded through the rotation load filter, against the same decode
//   unfiltered followed by the quarter-turn filter alone
//   (BM_RotationUnfilteredPlusTurn, the floor). Report the ratio.
// Release build, this machine (Dec 2026): BmpToStream 207 ms against libpng's
// 251 ms, a ratio of 0.82; the file collection 4.9 ms against the walk's
// 2.3 ms, a ratio of 2.1; the rotation-filtered JPEG load 107 ms against
// 113 ms for the unfiltered load plus the turn, a ratio of 0.95.
#include <benchmark/benchmark.h>
#include <png.h>

#include <string>
#include <vector>

#include "base/ByteString.h"
#include "base/UTF8.h"
#include "base/StringList.h"
#include "files/MemoryStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "ini/IniFile.h"
#include "project/format/IniQueries.h"
#include "project/model/ObjectFilesScanner.h"
#include "project/model/ProjectFiles.h"
#include "slideshow/files/CacheConvertor.h"
#include "slideshow/files/PictureRotations.h"
#include "files/FileStream.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr int CacheBenchW = 1920;
constexpr int CacheBenchH = 1080;
constexpr int FilesBenchSlides = 2000;

// A smooth picture with some noise: neither trivial nor incompressible.
TDirectBitmap* CacheBenchPicture() {
  auto* B = new TDirectBitmap(CacheBenchW, CacheBenchH, PF_BGR8);
  uint32_t Seed = 12345;
  for (int Y = 0; Y < CacheBenchH; ++Y) {
    TFColor* Row = B->Row24(Y);
    for (int X = 0; X < CacheBenchW; ++X) {
      Seed = Seed * 1664525u + 1013904223u;
      const uint8_t N = uint8_t((Seed >> 24) & 7);
      Row[X] = TFColor{uint8_t(X / 8 + N), uint8_t(Y / 5 + N), uint8_t((X + Y) / 12)};
    }
  }
  return B;
}

void BM_CacheBmpToStream(benchmark::State& State) {
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(CacheBenchPicture());
  for (auto _ : State) {
    TMemoryStream* S = TCacheConvertor::BmpToStream(B.Get(), u"/pictures/photo.png");
    benchmark::DoNotOptimize(S->GetSize());
    S->Free();
  }
}
BENCHMARK(BM_CacheBmpToStream)->Unit(benchmark::kMillisecond);

void CacheBenchPngWrite(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* Out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
  Out->insert(Out->end(), Data, Data + Length);
}

void BM_CacheLibpngLevel5(benchmark::State& State) {
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(CacheBenchPicture());
  for (auto _ : State) {
    std::vector<uint8_t> Out;
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    if (setjmp(png_jmpbuf(Png))) {
      png_destroy_write_struct(&Png, &Info);
      State.SkipWithError("libpng failed");
      break;
    }
    png_set_write_fn(Png, &Out, &CacheBenchPngWrite, nullptr);
    png_set_compression_level(Png, 5);
    png_set_IHDR(Png, Info, CacheBenchW, CacheBenchH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_bgr(Png);
    png_write_info(Png, Info);
    for (int Y = 0; Y < CacheBenchH; ++Y) png_write_row(Png, B->Row(Y));
    png_write_end(Png, Info);
    png_destroy_write_struct(&Png, &Info);
    benchmark::DoNotOptimize(Out.size());
  }
}
BENCHMARK(BM_CacheLibpngLevel5)->Unit(benchmark::kMillisecond);

const std::string& FilesBenchText() {
  static const std::string Text = [] {
    std::string T = "[Main]\r\nopt_bstyle=1\r\n[Times]\r\nopt_slidescount=" + std::to_string(FilesBenchSlides) + "\r\n";
    for (int K = 1; K <= FilesBenchSlides; ++K) {
      const std::string N = std::to_string(K);
      T += "[Slide" + N + "]\r\nobject Container:Root\r\n  object pic" + N + ":Image\r\n    ImageName=/shows/pics/pic" +
           N + ".jpg\r\n    ImageIndex=1\r\n    object KeyPoint1:KeyPoint\r\n    end\r\n  end\r\n  object Text1:Text\r\n"
           "    Text=Slide " + N + "\r\n  end\r\n  object logo:Image\r\n    ImageName=/shows/pics/logo.png\r\n  end\r\nend\r\n";
    }
    return T;
  }();
  return Text;
}

void BM_ProjectFileCollection(benchmark::State& State) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(FilesBenchText()));
  for (auto _ : State) {
    TRef<TGetProjFiles> P = MakeRef<TGetProjFiles>();
    P->ButtonsFolder = u"/nonexistent/Buttons";
    P->VideoStylesFolder = u"/nonexistent/styles";
    P->ProjectFile = u"/shows/show.kiv";
    P->UpdateList(false, Ini.Get(), nullptr);
    benchmark::DoNotOptimize(P->UniqueFiles->GetCount());
  }
}
BENCHMARK(BM_ProjectFileCollection)->Unit(benchmark::kMillisecond);

void BM_ProjectScannerWalk(benchmark::State& State) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(FilesBenchText()));
  for (auto _ : State) {
    TObjectFilesScanner Scanner(nullptr, nullptr, u"/shows/show.kiv");
    int32_t Count = 0;
    for (int K = 1; K <= FilesBenchSlides; ++K) {
      TStringList* L = Scanner.GetFilesList(Ini->FindSection(u"Slide" + IntToStr(K)));
      Count += L->GetCount();
      L->Free();
    }
    benchmark::DoNotOptimize(Count);
  }
}
BENCHMARK(BM_ProjectScannerWalk)->Unit(benchmark::kMillisecond);

// A 3000 x 2000 JPEG made once by ImageMagick, with an EXIF block holding
// orientation 6 put in after the start marker.
const String& RotationBenchFile() {
  static const String Name = [] {
    InstallFileStreams();
    InstallImageUnits();
    const std::string Plain = "/tmp/vc-rotation-bench-plain.jpg", Tagged = "/tmp/vc-rotation-bench.jpg";
    if (std::system(("convert -size 3000x2000 plasma:fractal -quality 90 '" + Plain + "' >/dev/null 2>&1").c_str()) != 0)
      return String();
    std::ifstream In(Plain, std::ios::binary);
    std::vector<char> D((std::istreambuf_iterator<char>(In)), {});
    const char App1[] = {char(0xFF), char(0xE1), 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                         0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    D.insert(D.begin() + 2, std::begin(App1), std::end(App1));
    std::ofstream(Tagged, std::ios::binary).write(D.data(), std::streamsize(D.size()));
    return SysPathToString(Tagged);
  }();
  return Name;
}

TBitmapStore* RotationBenchLoad(const TLoadFilter& Filter) {
  TStream* S = ReadFile(RotationBenchFile());
  return S ? LoadStore(S, RotationBenchFile(), true, Filter) : nullptr;
}

void BM_RotationFilteredLoad(benchmark::State& State) {
  if (RotationBenchFile().empty()) return State.SkipWithError("ImageMagick's convert is missing");
  for (auto _ : State) {
    TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(RotationBenchLoad(&OnLoadRotation_NoAlphaCorrect));
    benchmark::DoNotOptimize(Store->GetBitmap(0, nullptr, nullptr)->Width);
  }
}
BENCHMARK(BM_RotationFilteredLoad)->Unit(benchmark::kMillisecond);

void BM_RotationUnfilteredPlusTurn(benchmark::State& State) {
  if (RotationBenchFile().empty()) return State.SkipWithError("ImageMagick's convert is missing");
  for (auto _ : State) {
    TRef<TBitmapStore> Store = TRef<TBitmapStore>::Adopt(RotationBenchLoad(TLoadFilter()));
    TMipLevelResult Res;
    Res.Bitmap = Store->GetBitmap(0, nullptr, nullptr);
    Rotate90CWFilter(Store.Get(), Res);
    benchmark::DoNotOptimize(Res.Bitmap->Width);
    if (Res.Owned) Res.Bitmap->Free();
  }
}
BENCHMARK(BM_RotationUnfilteredPlusTurn)->Unit(benchmark::kMillisecond);

}  // namespace
