// The picture codecs beside their reference decoders, each pair on the same
// file made once at start-up: PNG (12 MP RGBA and 12 MP palette) against
// libpng's simplified reader to BGRA, the JPEG loader at 1/1 and 1/8 against
// a bare libjpeg-turbo loop with the same settings, and a 100-frame GIF to
// its frame atlas against giflib's DGifSlurp plus palette expansion. Compare
// the real times of each pair.

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstring>
#include <vector>

#include "files/MemoryStream.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/formats/JpegBitmapStore.h"
#include "graphics/formats/PngLoader.h"
#include "graphics/images/BitmapStore.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int PicW = 4000, PicH = 3000;

uint8_t Grain(uint32_t& Seed) {
  Seed = Seed * 1664525u + 1013904223u;
  return uint8_t((Seed >> 24) & 7);
}

// A smooth picture with some grain, as RGBA.
Bytes Pixels(int W, int H, bool Alpha) {
  Bytes P(size_t(W) * H * 4);
  uint32_t Seed = 777;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      uint8_t* Q = &P[(size_t(Y) * W + X) * 4];
      const uint8_t N = Grain(Seed);
      Q[0] = uint8_t(X * 255 / W + N);
      Q[1] = uint8_t(Y * 255 / H + N);
      Q[2] = uint8_t((X + Y) / 28);
      Q[3] = Alpha ? uint8_t((X ^ Y) & 255) : 255;
    }
  return P;
}

Bytes WritePng(bool Palette) {
  png_image I;
  std::memset(&I, 0, sizeof(I));
  I.version = PNG_IMAGE_VERSION;
  I.width = PicW;
  I.height = PicH;
  Bytes Src, Map;
  if (Palette) {
    I.format = PNG_FORMAT_RGB_COLORMAP;
    I.colormap_entries = 256;
    for (int K = 0; K < 256; ++K) Map.insert(Map.end(), {uint8_t(K), uint8_t(255 - K), uint8_t(K * 7)});
    Src.resize(size_t(PicW) * PicH);
    uint32_t Seed = 5;
    for (int Y = 0; Y < PicH; ++Y)
      for (int X = 0; X < PicW; ++X) Src[size_t(Y) * PicW + X] = uint8_t((X / 16 + Y / 16) * 3 + Grain(Seed));
  } else {
    I.format = PNG_FORMAT_RGBA;
    Src = Pixels(PicW, PicH, true);
  }
  png_alloc_size_t Size = 0;
  png_image_write_to_memory(&I, nullptr, &Size, 0, Src.data(), 0, Palette ? Map.data() : nullptr);
  Bytes Out(Size);
  png_image_write_to_memory(&I, Out.data(), &Size, 0, Src.data(), 0, Palette ? Map.data() : nullptr);
  Out.resize(Size);
  return Out;
}

const Bytes& PngFile(bool Palette) {
  static const Bytes Rgba = WritePng(false), Pal = WritePng(true);
  return Palette ? Pal : Rgba;
}

const Bytes& JpegFile() {
  static const Bytes F = [] {
    jpeg_compress_struct C;
    jpeg_error_mgr E;
    C.err = jpeg_std_error(&E);
    jpeg_create_compress(&C);
    unsigned char* Mem = nullptr;
    unsigned long Len = 0;
    jpeg_mem_dest(&C, &Mem, &Len);
    C.image_width = PicW;
    C.image_height = PicH;
    C.input_components = 3;
    C.in_color_space = JCS_RGB;
    jpeg_set_defaults(&C);
    jpeg_set_quality(&C, 90, TRUE);
    jpeg_start_compress(&C, TRUE);
    const Bytes P = Pixels(PicW, PicH, false);
    Bytes Row(size_t(PicW) * 3);
    while (C.next_scanline < C.image_height) {
      const uint8_t* S = &P[size_t(C.next_scanline) * PicW * 4];
      for (int X = 0; X < PicW; ++X) std::memcpy(&Row[size_t(X) * 3], S + size_t(X) * 4, 3);
      JSAMPROW R = Row.data();
      jpeg_write_scanlines(&C, &R, 1);
    }
    jpeg_finish_compress(&C);
    Bytes Out(Mem, Mem + Len);
    jpeg_destroy_compress(&C);
    std::free(Mem);
    return Out;
  }();
  return F;
}

constexpr int GifW = 320, GifH = 240, GifFrames = 100;

int WriteMem(GifFileType* G, const GifByteType* Buf, int N) {
  auto* Out = static_cast<Bytes*>(G->UserData);
  Out->insert(Out->end(), Buf, Buf + N);
  return N;
}

const Bytes& GifFile() {
  static const Bytes F = [] {
    Bytes Out;
    int Err = 0;
    GifFileType* G = EGifOpen(&Out, &WriteMem, &Err);
    EGifSetGifVersion(G, true);
    ColorMapObject* Map = GifMakeMapObject(256, nullptr);
    for (int K = 0; K < 256; ++K) Map->Colors[K] = {uint8_t(K), uint8_t(K * 3), uint8_t(255 - K)};
    EGifPutScreenDesc(G, GifW, GifH, 8, 0, Map);
    const unsigned char Loop[3] = {1, 0, 0};
    EGifPutExtensionLeader(G, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(G, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(G, 3, Loop);
    EGifPutExtensionTrailer(G);
    std::vector<GifPixelType> Line(GifW);
    uint32_t Seed = 9;
    for (int F = 0; F < GifFrames; ++F) {
      GraphicsControlBlock Gcb{};
      Gcb.DisposalMode = DISPOSE_DO_NOT;
      Gcb.DelayTime = 4;
      Gcb.TransparentColor = 0;
      GifByteType Ext[4];
      EGifGCBToExtension(&Gcb, Ext);
      EGifPutExtension(G, GRAPHICS_EXT_FUNC_CODE, 4, Ext);
      EGifPutImageDesc(G, 0, 0, GifW, GifH, false, nullptr);
      for (int Y = 0; Y < GifH; ++Y) {
        for (int X = 0; X < GifW; ++X)
          Line[size_t(X)] = GifPixelType(((X + F * 3) / 8 + Y / 8) % 200 + 1 + (Grain(Seed) & 1));
        EGifPutLine(G, Line.data(), GifW);
      }
    }
    GifFreeMapObject(Map);
    EGifCloseFile(G, &Err);
    return Out;
  }();
  return F;
}

TMemoryStream* StreamOf(const Bytes& B) {
  auto* S = new TMemoryStream();
  S->WriteBuffer(B.data(), int32_t(B.size()));
  S->SetPosition(0);
  return S;
}

// ---- PNG --------------------------------------------------------------------------

void BM_PngOwnDecode(benchmark::State& State) {
  const Bytes& F = PngFile(State.range(0) != 0);
  // The file sits in memory once, as the references read it.
  TMemoryStream* S = StreamOf(F);
  for (auto _ : State) {
    S->SetPosition(0);
    TBitmapStore* St = LoadPngStore(S, u"a.png", false, nullptr);
    benchmark::DoNotOptimize(St->GetBitmap(0, nullptr, nullptr));
    TRefObject::Free(St);
  }
  TRefObject::Free(S);
}
BENCHMARK(BM_PngOwnDecode)->Arg(0)->Arg(1)->ArgNames({"palette"})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngLibpngSimplified(benchmark::State& State) {
  const Bytes& F = PngFile(State.range(0) != 0);
  for (auto _ : State) {
    png_image I;
    std::memset(&I, 0, sizeof(I));
    I.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&I, F.data(), F.size());
    I.format = PNG_FORMAT_BGRA;
    Bytes Out(PNG_IMAGE_SIZE(I));
    png_image_finish_read(&I, nullptr, Out.data(), 0, nullptr);
    benchmark::DoNotOptimize(Out.data());
  }
}
BENCHMARK(BM_PngLibpngSimplified)->Arg(0)->Arg(1)->ArgNames({"palette"})->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- JPEG -------------------------------------------------------------------------

void BM_JpegOwnLoader(benchmark::State& State) {
  const Bytes& F = JpegFile();
  const int Level = int(State.range(0));
  // The file sits in memory once, as the references read it.
  TMemoryStream* S = StreamOf(F);
  for (auto _ : State) {
    S->SetPosition(0);
    TBitmapStore* St = LoadJpegStore(S, u"a.jpg", false, nullptr);
    benchmark::DoNotOptimize(St->GetBitmap(Level, nullptr, nullptr));
    TRefObject::Free(St);
  }
  TRefObject::Free(S);
}
BENCHMARK(BM_JpegOwnLoader)->Arg(0)->Arg(3)->ArgNames({"level"})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same decode settings, rows into one bottom-up buffer.
void BM_JpegBareLibjpeg(benchmark::State& State) {
  const Bytes& F = JpegFile();
  const unsigned Denom = 1u << State.range(0);
  for (auto _ : State) {
    jpeg_decompress_struct D;
    jpeg_error_mgr E;
    D.err = jpeg_std_error(&E);
    jpeg_create_decompress(&D);
    jpeg_mem_src(&D, F.data(), static_cast<unsigned long>(F.size()));
    jpeg_read_header(&D, TRUE);
    D.scale_num = 1;
    D.scale_denom = Denom;
    D.out_color_space = JCS_EXT_BGR;
    D.dct_method = JDCT_IFAST;
    D.do_block_smoothing = TRUE;
    jpeg_start_decompress(&D);
    const size_t Stride = (size_t(D.output_width) * 3 + 3) & ~size_t(3);
    Bytes Out(Stride * D.output_height);
    while (D.output_scanline < D.output_height) {
      JSAMPROW R = &Out[(D.output_height - 1 - D.output_scanline) * Stride];
      jpeg_read_scanlines(&D, &R, 1);
    }
    jpeg_finish_decompress(&D);
    jpeg_destroy_decompress(&D);
    benchmark::DoNotOptimize(Out.data());
  }
}
BENCHMARK(BM_JpegBareLibjpeg)->Arg(0)->Arg(3)->ArgNames({"level"})->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- GIF --------------------------------------------------------------------------

void BM_GifOwnAtlas(benchmark::State& State) {
  const Bytes& F = GifFile();
  // The file sits in memory once, as the references read it.
  TMemoryStream* S = StreamOf(F);
  for (auto _ : State) {
    S->SetPosition(0);
    TBitmapStore* St = LoadGifAtlasStore(S, u"a.gif|framesatlas", false, nullptr);
    benchmark::DoNotOptimize(St->GetBitmap(0, nullptr, nullptr));
    TRefObject::Free(St);
  }
  TRefObject::Free(S);
}
BENCHMARK(BM_GifOwnAtlas)->Unit(benchmark::kMillisecond)->UseRealTime();

int ReadMem(GifFileType* G, GifByteType* Buf, int N) {
  auto* Src = static_cast<std::pair<const Bytes*, size_t>*>(G->UserData);
  const int K = int(std::min<size_t>(size_t(N), Src->first->size() - Src->second));
  std::memcpy(Buf, Src->first->data() + Src->second, size_t(K));
  Src->second += size_t(K);
  return K;
}

void BM_GifGiflibSlurp(benchmark::State& State) {
  const Bytes& F = GifFile();
  for (auto _ : State) {
    std::pair<const Bytes*, size_t> Src{&F, 0};
    int Err = 0;
    GifFileType* G = DGifOpen(&Src, &ReadMem, &Err);
    DGifSlurp(G);
    // Every frame expanded through its colour table into one row of cells.
    Bytes Atlas(size_t(G->SWidth) * G->ImageCount * G->SHeight * 4);
    const size_t Pitch = size_t(G->SWidth) * G->ImageCount * 4;
    for (int I = 0; I < G->ImageCount; ++I) {
      const SavedImage& Im = G->SavedImages[I];
      const ColorMapObject* Map = Im.ImageDesc.ColorMap ? Im.ImageDesc.ColorMap : G->SColorMap;
      for (int Y = 0; Y < Im.ImageDesc.Height; ++Y) {
        uint8_t* D = &Atlas[size_t(Y + Im.ImageDesc.Top) * Pitch + (size_t(I) * G->SWidth + Im.ImageDesc.Left) * 4];
        const GifByteType* S = Im.RasterBits + size_t(Y) * Im.ImageDesc.Width;
        for (int X = 0; X < Im.ImageDesc.Width; ++X, D += 4) {
          const GifColorType C = Map->Colors[S[X]];
          D[0] = C.Blue;
          D[1] = C.Green;
          D[2] = C.Red;
          D[3] = 255;
        }
      }
    }
    benchmark::DoNotOptimize(Atlas.data());
    DGifCloseFile(G, &Err);
  }
}
BENCHMARK(BM_GifGiflibSlurp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
