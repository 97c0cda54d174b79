// libFuzzer target of the JPEG segment walk and the Photoshop APP13 blocks:
// every reported segment lies inside the input, the end-marker search gives
// the same answer over a memory stream and over a block-read cache, and the
// blocks of each APP13 segment written again read back to the same blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "files/StreamAdapters.h"
#include "graphics/formats/JpegSegments.h"

namespace {

struct JpegSegFuzzSeen {
  uint8_t Marker;
  int64_t Offset;
  int32_t Total;
};

std::vector<JpegSegFuzzSeen> JpegSegFuzzWalk(TStream* S, const TJpegMarkers& M, int64_t Size) {
  std::vector<JpegSegFuzzSeen> R;
  TRef<TJPEGHeaderParser> P = JpegHeader(S, M);
  for (TFoundJPEGSegment* F : *P) {
    FUZZ_CHECK(F->GetOffset() >= 0 && F->GetOffset() + F->GetTotalSize() <= Size);
    FUZZ_CHECK(M[F->GetMarkerNum()]);
    R.push_back({F->GetMarkerNum(), F->GetOffset(), F->GetTotalSize()});
  }
  return R;
}

void JpegSegFuzzBlocks(TUserJPEGSegment* Seg) {
  std::vector<TRef<TAdobeBlock>> Blocks;
  for (TAdobeBlock* B : Seg->GetEnumerator()) {
    FUZZ_CHECK(B->GetSignature().size() == 4);
    FUZZ_CHECK(B->GetData()->GetSize() <= Seg->GetData()->GetSize());
    Blocks.push_back(TRef<TAdobeBlock>::Share(B));
  }
  if (!Seg->IsAdobeApp13() || Seg->GetAdobeHeaderSize() != 14) return;
  TRef<TUserJPEGSegment> Again = CreateAdobeApp13Segment(Blocks);
  size_t I = 0;
  for (TAdobeBlock* B : Again->GetEnumerator()) {
    FUZZ_CHECK(I < Blocks.size());
    FUZZ_CHECK(B->GetSignature() == Blocks[I]->GetSignature());
    FUZZ_CHECK(B->GetTypeID() == Blocks[I]->GetTypeID());
    FUZZ_CHECK(B->GetName() == Blocks[I]->GetName());
    FUZZ_CHECK(B->GetData()->ToBytes() == Blocks[I]->GetData()->ToBytes());
    ++I;
  }
  // A last block of 12 bytes (no data, a name of at most one character)
  // ends the written segment exactly and is not enumerated.
  FUZZ_CHECK(I == Blocks.size() || (I + 1 == Blocks.size() && Blocks[I]->GetData()->GetSize() == 0 &&
                                    Blocks[I]->GetName().size() <= 1));
}

}  // namespace

int JpegSegmentsFuzzOne(const uint8_t* Data, size_t Size) {
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  if (!HasJpegHeader(S.Get())) {
    try {
      JpegHeader(S.Get(), JpegMarkers({0xD9}));
      FUZZ_CHECK(false);
    } catch (const EInvalidJPEGHeader&) {
    }
    return 0;
  }
  TJpegMarkers All;
  All.set();
  for (const JpegSegFuzzSeen& F : JpegSegFuzzWalk(S.Get(), All, int64_t(Size))) (void)F;
  S->SetPosition(0);
  const auto InMemory = JpegSegFuzzWalk(S.Get(), JpegMarkers({0xD9}), int64_t(Size));
  S->SetPosition(0);
  TRef<TCachedReadStream> Cache = MakeRef<TCachedReadStream>(S.Get(), false, 64);
  const auto Cached = JpegSegFuzzWalk(Cache.Get(), JpegMarkers({0xD9}), int64_t(Size));
  FUZZ_CHECK(InMemory.size() == Cached.size());
  for (size_t I = 0; I < InMemory.size(); ++I) FUZZ_CHECK(InMemory[I].Offset == Cached[I].Offset);
  S->SetPosition(0);
  const int64_t DataSize = GetJpegDataSize(S.Get());
  FUZZ_CHECK(DataSize >= 2 && DataSize <= int64_t(Size) && S->GetPosition() == 0);
  TRef<TJPEGHeaderParser> P = JpegHeader(S.Get(), JpegMarkers({0xED}));
  for (TFoundJPEGSegment* Seg : *P) JpegSegFuzzBlocks(Seg);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return JpegSegmentsFuzzOne(Data, Size); }
#endif
