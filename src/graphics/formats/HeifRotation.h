#pragma once
// HEIF, HEIC and AVIF box structure as far as the still-image decoder needs
// it: the "irot" rotation and the search through "meta" / "iprp" / "ipco".
//
// Boxes are big-endian: a 32-bit size and a 4-character type; size 1 means
// a 64-bit size follows (16-byte header), size 0 means the box runs to the
// end of its parent. Every walk stays inside its parent and the stream.

#include <cstdint>

#include "base/Types.h"

class TStream;

// The extensions this module serves, space separated.
inline constexpr char16_t HEIF_EXTLIST[] = u"heic heif avif";

// ".heic", ".heif" or ".avif", ignoring case.
bool IsHeifExt(const String& FileName);
// ".heic" or ".heif", ignoring case.
bool IsHeicExt(const String& FileName);

// Finds the first box of Type among the boxes from Start to End. True with
// BoxEnd set and the stream just after the box header; false at an invalid
// box, a failed read or the end.
bool FindHeifBox(TStream* Stream, int64_t Start, int64_t End, const char* Type, int64_t& BoxEnd);
// Walks to the "ipco" box: "meta" (a full box) > "iprp" > "ipco". True with
// the stream at the start of its children and End set to its end.
bool FindHeifPropertyContainer(TStream* Stream, int64_t& End);

// Clockwise rotation in degrees (0, 90, 180 or 270) from the "irot"
// property; 0 for nil, no "irot" or unreadable data. The position stays.
int32_t ReadHeifRotation(TStream* Stream);
// 0 when OnlyHeif and the name has no HEIF extension, when the file is
// missing or on any failure.
int32_t ReadHeifRotationFromFile(const String& FileName, bool OnlyHeif);
