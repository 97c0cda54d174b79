#pragma once
// The picture size a coded stream states in its own headers, read before
// any decoder sees the stream: a container's stated size may understate
// what the decoder allocates.
//
// AV1: the first sequence header OBU of a run of OBUs (low-overhead
// format; an OBU without a size field runs to the end): its maximum frame
// size. HEVC: the first sequence parameter set in an "hvcC" decoder
// configuration record: the coded luma size and the size its conformance
// window crops it to.

#include <cstddef>
#include <cstdint>

struct TCodedPictureSize {
  uint64_t CodedWidth = 0, CodedHeight = 0;  // what the decoder allocates
  uint64_t Width = 0, Height = 0;            // what it hands out (cropped)
};

// False when Data holds no sequence header that reads whole.
bool ReadAv1SequenceSize(const uint8_t* Data, size_t Size, TCodedPictureSize& Out);
// The body of an "av1C" box (the 4 fixed bytes, then the configuration
// OBUs); false when those OBUs hold no sequence header.
bool ReadAv1ConfigSize(const uint8_t* Data, size_t Size, TCodedPictureSize& Out);
// The body of an "hvcC" box; false when it holds no sequence parameter set
// that reads whole.
bool ReadHevcConfigSize(const uint8_t* Data, size_t Size, TCodedPictureSize& Out);
