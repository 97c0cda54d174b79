// Loading a 12 MP ".qzgfx" picture to its level-0 TDibBitmap, side by side
// with zlib's own raw inflate of the same payload into one buffer (the floor
// every container load pays). Compare the real times of the pair.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

#include "files/MemoryStream.h"
#include "graphics/formats/BmpSaver.h"
#include "graphics/formats/GfxLoader.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/FastDIB.h"

namespace {

constexpr int32_t PicW = 4000, PicH = 3000;

struct TContainer {
  std::vector<uint8_t> Bytes;    // the whole ".qzgfx" file
  std::vector<uint8_t> Payload;  // its raw deflate stream
  size_t BmpSize = 0;
};

// A smooth opaque picture with some grain, written as BMP and deflated once.
const TContainer& Container() {
  static TContainer C = [] {
    TContainer R;
    auto* B = new TDirectBitmap(PicW, PicH, PF_BGRA8);
    uint32_t Seed = 12345;
    for (int32_t Y = 0; Y < PicH; ++Y)
      for (int32_t X = 0; X < PicW; ++X) {
        Seed = Seed * 1664525u + 1013904223u;
        const uint8_t N = uint8_t((Seed >> 24) & 7);
        B->Row32(Y)[X] = {uint8_t(X * 255 / PicW + N), uint8_t(Y * 255 / PicH + N), uint8_t((X + Y) / 28), 255};
      }
    auto* S = new TMemoryStream();
    (void)WriteBmpToStream(B, S);
    R.BmpSize = size_t(S->GetSize());
    z_stream Z{};
    deflateInit2(&Z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    R.Payload.resize(deflateBound(&Z, uLong(R.BmpSize)));
    Z.next_in = S->GetMemory();
    Z.avail_in = uInt(R.BmpSize);
    Z.next_out = R.Payload.data();
    Z.avail_out = uInt(R.Payload.size());
    deflate(&Z, Z_FINISH);
    R.Payload.resize(Z.total_out);
    deflateEnd(&Z);
    TRefObject::Free(S);
    TRefObject::Free(B);
    auto* H = new TMemoryStream();
    H->WriteBuffer("QZGF", 4);
    H->WriteWord(4);
    for (const char* T : {"File", "a.jpg", "Width", "4000", "Height", "3000", "OriginalSize", "1"}) {
      const std::string V(T);
      H->WriteWord(uint16_t(V.size()));
      H->WriteBuffer(V.data(), int32_t(V.size()));
    }
    H->WriteBuffer(R.Payload.data(), int32_t(R.Payload.size()));
    R.Bytes = H->ToBytes();
    TRefObject::Free(H);
    return R;
  }();
  return C;
}

void BM_QzgfxToDibLevel0(benchmark::State& State) {
  InstallImageUnits();
  const TContainer& C = Container();
  for (auto _ : State) {
    auto* S = new TMemoryStream();
    S->WriteBuffer(C.Bytes.data(), int32_t(C.Bytes.size()));
    S->SetPosition(0);
    TBitmapStore* St = LoadGfxStore(S, u"a.qzgfx", true, nullptr);
    TBitmap* B = St ? St->GetBitmap(0, nullptr, TDibBitmap::Class()) : nullptr;
    benchmark::DoNotOptimize(B);
    TRefObject::Free(St);
  }
}
BENCHMARK(BM_QzgfxToDibLevel0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibRawInflateFloor(benchmark::State& State) {
  const TContainer& C = Container();
  std::vector<uint8_t> Out(C.BmpSize);
  for (auto _ : State) {
    z_stream Z{};
    inflateInit2(&Z, -15);
    Z.next_in = const_cast<uint8_t*>(C.Payload.data());
    Z.avail_in = uInt(C.Payload.size());
    Z.next_out = Out.data();
    Z.avail_out = uInt(Out.size());
    inflate(&Z, Z_FINISH);
    inflateEnd(&Z);
    benchmark::DoNotOptimize(Out.data());
  }
}
BENCHMARK(BM_ZlibRawInflateFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
