#pragma once
// Cursor hooks: a named cursor, or one built from an image and its hot
// spot. The answers are cursor ids for TQzForm::SetCursor; 0 means none.
// Both answer 0 until a platform back end replaces them (the SDL back end
// fills CREATECURSOR from its install function).

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"

class TImage;

using TLoadCursor = int32_t (*)(const String& Name);
using TCreateCursor = int32_t (*)(TImage* Image, const TPoint& HotSpot);
extern TLoadCursor LOADCURSOR;
extern TCreateCursor CREATECURSOR;
