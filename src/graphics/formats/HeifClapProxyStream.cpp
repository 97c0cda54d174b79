/*
 * The constructor walks the file's item properties once and records where the type fields lie;
 * Read then patches those bytes in the caller's buffer, not in the source. Offsets are absolute
 * source positions, and the wrapper keeps no position of its own.
 */
#include "graphics/formats/HeifClapProxyStream.h"

#include <cstring>

#include "graphics/formats/HeifRotation.h"

THeifClapProxyStream::THeifClapProxyStream(TStream* ASource, const String& FileName, bool AOwnsSource)
    : Source(ASource), OwnsSource(AOwnsSource) {
  if (!Source || !IsHeicExt(FileName)) return;
  const int64_t P = Source->GetPosition();
  try {
    int64_t End = 0;
    if (FindHeifPropertyContainer(Source, End)) {
      // Every child of "ipco", by the rules of the box search.
      int64_t Pos = Source->GetPosition();
      while (Pos + 8 <= End) {
        int64_t BoxEnd = 0;
        Source->SetPosition(Pos);
        uint8_t H[8];
        if (Source->ReadBuffer(H, 8) != 8) break;
        const char Type[4] = {char(H[4]), char(H[5]), char(H[6]), char(H[7])};
        if (!FindHeifBox(Source, Pos, End, Type, BoxEnd)) break;
        if (std::memcmp(Type, "clap", 4) == 0) ClapOffsets.push_back(Pos + 4);
        Pos = BoxEnd;
      }
    }
  } catch (const std::exception&) {
  }
  // Also reached after a caught exception; offsets found until then stay in use.
  Source->SetPosition(P);
}

void THeifClapProxyStream::Dispose() {
  if (OwnsSource) TRefObject::Free(std::exchange(Source, nullptr));
  ClapOffsets.clear();
  TStream::Dispose();
}

int32_t THeifClapProxyStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  // Taken before the read moves the source on.
  const int64_t P = Source->GetPosition();
  const int32_t N = Source->Read(Buffer, Offset, Count);
  if (N <= 0) return N;
  // A read may begin or end inside a field, so only the overlap is patched: with C = 100, P = 102,
  // N = 10, B takes 102 and 103, giving 'A' and '0'.
  for (const int64_t C : ClapOffsets)
    for (int64_t B = std::max(C, P); B < std::min(C + 4, P + N); ++B)
      Buffer[size_t(Offset + (B - P))] = uint8_t(HeifClapReplacement[B - C]);
  return N;
}

THeifClapProxyStream* WrapStreamWithClapProxy(TStream* Stream, const String& FileName, bool OwnsSource) {
  return Stream ? new THeifClapProxyStream(Stream, FileName, OwnsSource) : nullptr;
}
