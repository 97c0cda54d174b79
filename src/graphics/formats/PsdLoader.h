#pragma once
// Photoshop (".psd") pictures stored in run-length (PackBits) rows: the
// merged picture a file stores after its layers, in the form most programs
// write and FFmpeg's reader fails on. Uncompressed files are left to FFmpeg.
//
// Read: version 1 files of 8 and 16 bits a channel (16 bits kept to 8) in
// grey and indexed (8 bits only) pictures, with alpha as their second
// channel, RGB, with alpha as its fourth, and CMYK, with alpha as its fifth
// (made RGB by the plain ink product: its profile, which describes ink, is
// not applied). The embedded ICC profile (image resource 1039) of the other
// modes is known when the store is made. Anything else (the large-document
// format, 1 and 32 bits, Lab, multichannel and duotone pictures,
// uncompressed or zip-compressed data) is left to the next loader of the
// extension.
// Sizes past the picture limits, and row lengths the file cannot hold, are
// refused before anything is allocated for them.

#include "base/Types.h"
#include "graphics/images/BitmapStore.h"

class TStream;
class TDirectBitmap;

// A new PF_BGR8 or PF_BGRA8 bitmap of the merged picture, or nil (the
// position then restored); Profile gets the embedded profile's bytes.
TDirectBitmap* LoadPsdBitmap(TStream* Stream, TByteArray* Profile = nullptr);

// The registered load function for ".psd".
TBitmapStore* LoadPsdStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
