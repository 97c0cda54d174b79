#pragma once
// The row passes of a picture reduced on the CPU (TPictureTexture): rows
// averaged and mixed byte by byte, pixels halved or widened into 4-byte
// pixels, the output pixels mixed from pairs of neighbouring pixels, and
// the opacity scan of 32-bit rows.
// Each pass exists in plain C++ and in the vector instructions of the
// processor; every path writes the same bytes. The widest path the
// processor runs is chosen once; tests may choose another.

#include <cstddef>
#include <cstdint>

enum class TReductionPath : uint8_t { Plain, SSE2, AVX2 };

struct TReductionKernels {
  // D = the rounded means of rows A and B, byte by byte.
  void (*MeanRows)(const uint8_t* A, const uint8_t* B, uint8_t* D, size_t Bytes);
  // D = A + (B - A) * W / 256 byte by byte, rounded (W 1 to 255).
  void (*MixRows)(const uint8_t* A, const uint8_t* B, uint32_t W, uint8_t* D, size_t Bytes);
  // Count 4-byte pixels, pixel I the rounded mean of pixels 2I and 2I + 1
  // of S (PixelSize 3 or 4 bytes each; the fourth byte of 3-byte pixels 0).
  // Reads no byte past pixel 2 * Count - 1.
  void (*HalvePixels)(const uint8_t* S, int32_t PixelSize, uint8_t* D, int32_t Count);
  // Count 3-byte pixels of S as 4-byte pixels (fourth byte 0). Reads no
  // byte past pixel Count - 1.
  void (*WidenPixels)(const uint8_t* S, uint8_t* D, int32_t Count);
  // W output pixels: pixel X mixed from the 4-byte pixels Taps[X] and
  // Taps[X] + 1 of S, A + (B - A) * Weight / 256 per byte, rounded, with
  // Alpha ORed in. Weights holds each pixel's weight (0 to 256) four times.
  void (*MixColumns)(const uint8_t* S, const int32_t* Taps, const uint16_t* Weights, uint32_t Alpha, uint8_t* D,
                     int32_t W);
  // Whether the fourth byte of each of Count 4-byte pixels is 255 (whether
  // a picture's row is opaque, which decides whether it may be reduced).
  bool (*AlphasFull)(const uint8_t* S, int32_t Count);
};

// Whether this processor runs Path.
bool ReductionPathRuns(TReductionPath Path);
// The passes of Path (which must run here).
const TReductionKernels& ReductionKernels(TReductionPath Path);
// The path reductions take: the widest that runs, unless chosen.
TReductionPath CurrentReductionPath();
// Makes reductions take Path; false (nothing changed) when it does not run
// here. For tests; not while a reduction runs.
bool ChooseReductionPath(TReductionPath Path);
