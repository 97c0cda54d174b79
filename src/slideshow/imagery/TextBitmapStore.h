#pragma once
// The text bitmap store: a slide's text object names its picture by a text
// identifier, and this store turns the identifier into vector text and a
// bitmap. The identifier's vector-text stream is looked for among the show's
// files (named by its short identifier escaped as an INI value) or built on
// the spot with the installed glyphs; each font's glyph-cache stream comes
// from the show file "VectTextCache: " + the font's name when the glyph
// storage lacks it. Level 0 is rendered by the text producer when first
// asked for (none while no producer is installed); smaller levels are
// derived by halving.
//
// Show file names are opaque keys: a name with a path separator or ".." is
// never handed to the file accessor (the text is then built from the
// identifier, a font's glyphs stay missing). Streams that cannot be read
// raise the stream read error, which reaches the loader of the picture.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Forward.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "graphics/images/SysImage.h"
#include "slideshow/imagery/TextProducer.h"

class TFileAccessor;
class TGlyphCache;
class TStream;
class TVectorText;

// What a text object keeps to measure its text without rendering it.
struct TVectorTextStore {
  String ID;
  TVectorText* Text = nullptr;  // owned; nil when empty
  TTextParams Params;
  TTextTransformParams Transform;
  TSize Size;

  // Frees what it held, then reads or builds the vector text of AID (its
  // size whatever the bitmap limits: it is only measured).
  void Init(const String& AID, TFileAccessor* Accessor);
  // Frees Text and sets it nil.
  void Free();
  // Forgets ID and Text without freeing (the text was handed on).
  void Clear();
  // True when a text is held for exactly AID.
  bool CheckID(const String& AID) const;
  TFloatSize GetSize() const;
  // A Scale of 0 means the identifier's scale.
  TFloatRect GetBlackBox(double Scale) const;
  double GetFontHeight() const;
};

// True when Name may reach a show's file accessor: no path separator, no "..".
bool IsShowKeyName(const String& Name);

// The largest bitmap of a text: a side and the area in pixels. A text
// object chooses its drawing scale within them; a text picture named
// directly ("Text: ..." as a picture name) beyond them is refused.
inline constexpr double TextBitmapMaxSide = 30000;
inline constexpr double TextBitmapMaxArea = 10000000;
inline bool IsTextBitmapSizeAllowed(double W, double H) {
  return W <= TextBitmapMaxSide && H <= TextBitmapMaxSide && W * H <= TextBitmapMaxArea;
}

// The most one text lays out: characters and lines in all. Its layout
// costs time and memory for every character (outlines, glyph records)
// before its size is known; a credits roll of a few thousand lines is well
// within them. A text object beyond them draws its first lines and
// characters (CutTextToLayoutLimits); a text picture named directly beyond
// them is refused before it is laid out, as a picture beyond its limits is
// before its decode.
inline constexpr int32_t TextLayoutMaxChars = 100000;
inline constexpr int32_t TextLayoutMaxLines = 10000;
// Empty when Lines are within them, else why not: "<n> lines and <m>
// characters are beyond the text limits (10000 lines, 100000 characters)"
// (counted only as far as the bound: "more than 100000 characters").
String TextLayoutProblem(TStringList* Lines);
// Cuts Lines to the text limits: the first lines, up to TextLayoutMaxLines,
// holding at most TextLayoutMaxChars characters in all (the last one kept
// cut there, never inside a surrogate pair). Empty when nothing was cut,
// else what was: "<n> lines and <m> characters are beyond the text limits
// (...): the first <k> lines (<c> characters) are drawn".
String CutTextToLayoutLimits(TStringList* Lines);
// The same for lines of a text measured, not drawn: true when cut.
bool CutTextToLayoutLimits(std::vector<String>& Lines);

// Reads (from Accessor's show, which may be nil) or builds the vector text
// of ID into Text (a new reference; what Text held is released), fills Params
// and Transform and returns the bitmap size. A size beyond the text bitmap
// limits (IsTextBitmapSizeAllowed; unless HoldToBitmapLimits is false: a
// text only measured), or a text to lay out beyond TextLayoutProblem, is
// refused with a log line naming it: Text is released and the size is 0 x 0.
// Raises the stream read error for a stream that cannot be read.
TSize GetSizeForTextBitmapStore(const String& ID, TFileAccessor* Accessor, TVectorText*& Text, TTextParams& Params,
                                TTextTransformParams& Transform, bool HoldToBitmapLimits = true);
// A new vector-text stream for a short identifier laid out with the installed
// glyphs (they go into the glyph storage); nil without a vectorizer.
TStream* GetStreamFromIdent(const String& Ident);
// The layout of a short identifier (upper-case marks removed), measured in
// full: from the process's text layout cache, else built with the installed
// vectorizer (through the vector-text stream, as a show would carry it;
// fonts missing from the storage are read from Accessor's show, which may be
// nil) and kept there. A new reference, or nil without a vectorizer.
TVectorText* LayOutTextIdent(const String& Ident, TFileAccessor* Accessor);

// Loads fonts' glyph-cache streams from a show on demand.
class TFileAccessorCacheReader : public TRefObject {
public:
  explicit TFileAccessorCacheReader(TFileAccessor* AAccessor) : Accessor(AAccessor) {}
  TFileAccessor* Accessor = nullptr;  // not owned; may be nil

  // When the storage has no cache named FontID, reads the show file
  // "VectTextCache: " + FontID into it. The cache present before the call,
  // else nil.
  TGlyphCache* ReadFontCache(const String& FontID);
};

class TTextBitmapStore : public TSysBitmapStore {
public:
  // Takes over AText.
  TTextBitmapStore(const String& AID, const TSize& ASize, TPixelFormat* PF, TVectorText* AText,
                   const TLoadFilter& AFilter, const TTextParams& AParams, const TTextTransformParams& ATransform);

  TVectorTextStore Store;
  std::vector<TImage*> LineImages;  // owned; one per line of animated text
  TTxtBmpList LineBitmaps;          // owned

protected:
  TMipLevelResult GetOriginal(int32_t Level) override;
  void Dispose() override;

private:
  void FreeLines();
};
