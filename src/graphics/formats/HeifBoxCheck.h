#pragma once
// The structure check a HEIF file passes before libheif sees it. libheif
// (Debian's 1.15) trusts parts of a file's structure when it decodes: a
// file whose boxes lie about their sizes, or that declares absurd numbers of
// items, extents or tiles, or pictures past the picture limits, can make it
// read past its own buffers. Such files are refused here, with the reason.
//
// Checked: every box of the top level, of "meta" and of the item boxes
// within it lies inside its parent (a size 0 box runs to its parent's end);
// "ftyp" comes first and there is one "meta"; the item counts of "iinf",
// "iloc", "ipma" and "iref" stay within HeifMaxItems and the bytes of their
// box; every "iloc" extent lies inside the file (or inside "idat"); every
// "ispe" size and every "grid" item's output size is within the picture
// limits, and a grid has at most HeifMaxGridTiles tiles. Derived images
// ("dimg" references of grids, overlays and identities) name declared items
// of the types libheif decodes, without loops and at most eight deep; an
// "iovl" overlay's canvas is within the picture limits and the thread's
// pixel budget and holds every image it places whole; so is a grid's
// canvas, and each of its tiles covers its place in it; a grid's or
// overlay's "ispe" says its canvas size; the primary picture needs at most
// the 2000 image decodes libheif makes for one picture (derived images,
// each image they name, auxiliary images). Every coded image (AV1 or HEVC,
// alpha layers too) states its size in its own stream, which the decoder
// trusts, and the decoder takes the last header before the frame: every
// header of its configuration and of its data is read (CodedPictureSize.h),
// and they must state one size, within the limits and the budget and equal
// to its "ispe".

#include <cstdint>
#include <string>

class TStream;

inline constexpr uint32_t HeifMaxItems = 4096;
inline constexpr uint32_t HeifMaxExtents = 4096;
inline constexpr uint32_t HeifMaxGridTiles = 4096;
// The largest "meta" box read (it holds no picture data).
inline constexpr int64_t HeifMaxMetaSize = int64_t(16) << 20;

// True when the Size bytes of Stream from Start pass the check; false with
// the reason in Why. The stream's position is left where it was.
bool CheckHeifBoxes(TStream* Stream, int64_t Start, int64_t Size, std::string& Why);
