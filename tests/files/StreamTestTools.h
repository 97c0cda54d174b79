#pragma once
// Small streams and helpers shared by the compression and pack-method tests.

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/Types.h"
#include "MemoryStreams.h"
#include "files/MemoryStream.h"

// Everything S delivers from its position, read in pieces of Chunk bytes (an
// odd size, so that reads end inside the data's internal blocks).
inline TByteArray ReadAll(TStream* S, int32_t Chunk = 7001) {
  TByteArray Out;
  TByteArray Buf(static_cast<size_t>(Chunk));
  for (;;) {
    const int32_t Got = S->Read(Buf, Chunk);
    if (Got <= 0) break;
    Out.insert(Out.end(), Buf.begin(), Buf.begin() + Got);
  }
  return Out;
}
