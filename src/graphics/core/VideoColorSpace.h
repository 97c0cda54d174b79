#pragma once
// The matrix colour space of a video: shared by the frame sources, which learn
// it from the stream, and the colour-grade tables, which convert with it.
#include <cstdint>

enum TVideoColorSpace : uint8_t { vcs_BT709 = 0, vcs_BT2020 = 1 };

// The Y'CbCr matrix a picture's samples were made with, and how the samples
// span their bytes: limited (studio) range, Y 16..235 and chroma 16..240, or
// full range, 0..255 each.
enum TVideoMatrix : uint8_t { vm_BT601, vm_BT709, vm_BT2020 };

struct TVideoYUVCoding {
  TVideoMatrix Matrix = vm_BT709;
  bool FullRange = false;
  bool operator==(const TVideoYUVCoding&) const = default;
};
