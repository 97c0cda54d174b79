#pragma once
// Private to the font layer's sources: the FreeType and HarfBuzz handles of a
// face, and the cache's lock. Never included by a header of ours.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <mutex>

#include "base/Types.h"

struct TFontFaceData {
  FT_Face Face = nullptr;
  hb_font_t* HbFont = nullptr;
  String PostScriptName;
  String FamilyName;
  String FileName;
  bool Bold = false;
  bool Italic = false;
  float CurrentSize = -1;  // the size FT_Face and HbFont are set to
};

// The cache's re-entrant lock.
std::recursive_mutex& FontCacheMutex();
// Sets Face (and its shaping font) to Size pixels; under the lock.
void SetFaceSize(TFontFaceData* D, float Size);
