#pragma once
// The font cache: the process's one FreeType library, fontconfig matching and
// the faces it opened (kept for the process). Faces, their shaping fonts and
// the glyph stores of the text layer share its re-entrant lock (TFontLock).
//
// A request names a family, bold and italic: "default" or an empty name asks
// for "sans-serif"; a family that is not installed gets fontconfig's
// substitute, whose real PostScript name the face reports. Finding no font at
// all (no match, an unreadable file) raises EFontError at the request.

#include <cstdint>

#include "base/Exception.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TFontFace;

VC_DECLARE_EXCEPTION(EFontError, TCommonException);

// Holds the font cache's re-entrant lock for its scope.
class TFontLock {
public:
  TFontLock();
  ~TFontLock();
  TFontLock(const TFontLock&) = delete;
  TFontLock& operator=(const TFontLock&) = delete;
};

// The face for the family with bold and italic. With StrictStyle a face
// that lacks a requested bold or italic answers nil (no synthetic bold).
// The face stays the cache's.
TFontFace* FindFontFace(const String& Family, bool Bold, bool Italic, bool StrictStyle);
// By the name and the bold and italic bits of Font's style, not strict.
TFontFace* FindFontFace(const TFontParams& Font);
// The face whose PostScript name is Name; a name no face has is matched as
// a family (so an unknown name still gets a substitute).
TFontFace* FindFontFaceByPostScriptName(const String& Name);
// An installed face that has CodePoint, the closest to Base first (the
// fontconfig sort of Base's family); nil when none has it.
TFontFace* FindFallbackFace(TFontFace* Base, uint32_t CodePoint);
