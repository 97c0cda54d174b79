#pragma once
// The picture sizes a coded stream states in its own headers, read before
// any decoder sees the stream: a container's stated size may understate
// what the decoder allocates, and a decoder takes the last header before a
// frame, not the first.
//
// AV1: every sequence header OBU of a run of OBUs (low-overhead format; an
// OBU without a size field runs to the end): its maximum frame size. HEVC:
// every sequence parameter set of an "hvcC" decoder configuration record
// or of a run of length-prefixed NAL units: the coded luma size and the
// size its conformance window crops it to. A run is read up to the first
// unit that does not lie whole inside it (a decoder stops there too).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TCodedPictureSize {
  uint64_t CodedWidth = 0, CodedHeight = 0;  // what the decoder allocates
  uint64_t Width = 0, Height = 0;            // what it hands out (cropped)
  bool operator==(const TCodedPictureSize&) const = default;
};

// Gives Count bytes of a coded stream from Pos into Out; false when they
// cannot be read.
using TCodedStreamRead = std::function<bool(uint64_t Pos, uint8_t* Out, size_t Count)>;

// The sizes found are appended to Sizes, each one once (in the order first
// met). Each reader is false when a header it met does not read whole.

// The OBUs of Size bytes that Read gives.
bool ReadAv1SequenceSizes(const TCodedStreamRead& Read, uint64_t Size, std::vector<TCodedPictureSize>& Sizes);
// The body of an "av1C" box (the 4 fixed bytes, then the configuration
// OBUs).
bool ReadAv1ConfigSizes(const uint8_t* Data, size_t Size, std::vector<TCodedPictureSize>& Sizes);
// The body of an "hvcC" box.
bool ReadHevcConfigSizes(const uint8_t* Data, size_t Size, std::vector<TCodedPictureSize>& Sizes);
// NAL units of Size bytes that Read gives, each after its length in four
// bytes, big-endian (as an HEVC image item's data reaches the decoder).
bool ReadHevcNalSizes(const TCodedStreamRead& Read, uint64_t Size, std::vector<TCodedPictureSize>& Sizes);

// Reads over bytes in memory.
TCodedStreamRead CodedBytesReader(const uint8_t* Data, size_t Size);
