#pragma once
// The ICC profile embedded in a JPEG file's APP2 segments.

#include <cstdint>

#include "base/Types.h"

class TStream;

// Larger streams yield no profile.
inline constexpr int64_t MaxAllowedJpegSize = 104857600;

// Fills Data with the profile of the JPEG that starts at the stream's
// position (empty when there is none). Only APP2 segments named
// "ICC_PROFILE" count; the chunks of a profile split over several segments
// are joined in their sequence order, and a profile with a chunk missing is
// none. Segments after the start of scan are not looked at. A broken marker
// structure ends the scan with a line in the process log.
void ExtractICC(TByteArray& Data, TStream* Stream);
