#pragma once
// The glyph cache: the outlines of the glyphs slide texts use, held once per
// font and glyph, process-wide (GlyphStorage()), so that a show can carry
// them and look the same on a machine without its fonts. A cached vector
// text keeps each line only as references (font name, glyph index, pen
// position, size) and replays outlines and sizes from the cache, scaling each
// outline to the size it is used at.
//
// Two little-endian stream formats, without header, magic or version, carry
// this data: the vector-text stream (font metrics, then lines of glyph
// references) and the glyph-cache stream (the outlines of one font). A string
// is an int32 count of UTF-16 units and the units. Streams are outside input:
// every count and string length is checked against what the stream still
// holds, and a stream that cannot hold what it announces is refused with
// EGlyphStreamError ("... not loadable").
//
// Threads: every search or change of the storage, the whole layout loop of
// AllocCachedVectorText and each replay of a cached vector text run under
// the glyph lock, which is re-entrant. A glyph cache's list is only touched
// under it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/RefObject.h"
#include "base/Threads.h"
#include "base/Types.h"
#include "files/Stream.h"
#include "graphics/vector/Path.h"
#include "graphics/vectortext/VectorText.h"

class TStringList;

// A vector-text or glyph-cache stream that cannot hold what it announces.
VC_DECLARE_EXCEPTION(EGlyphStreamError, EStreamReadError);

// One glyph of one font: identifier (glyph index and the size the outline was
// taken at), sizes and outline at that size (y down).
class TGlyphData : public TRefObject {
public:
  TGlyphInfo Info;
  TPath Path;
};

// The glyphs of one font; Name is the font's name as the vectorizer reports it.
class TGlyphCache : public TRefObject {
public:
  String Name;

  void Clear();
  // Appends a new empty glyph (owned by the cache).
  TGlyphData* Add();
  // Appends a glyph with copies of Info and Path; Index = its position.
  TGlyphData* Add(const TGlyphInfo& Info, const TPath& Path, int32_t& Index);
  // The first glyph with that index (the size is not compared); nil and
  // Index -1 when none.
  TGlyphData* FindGlyph(uint16_t Glyph, int32_t& Index) const;
  TGlyphData* FindGlyph(uint16_t Glyph) const {
    int32_t I;
    return FindGlyph(Glyph, I);
  }
  int32_t GetCount() const { return int32_t(Items.size()); }
  // Nil outside the cache.
  TGlyphData* GetGlyph(int32_t Index) const;

protected:
  void Dispose() override;

private:
  std::vector<TGlyphData*> Items;  // owned
};

// All fonts' glyph caches; GUID names the show they belong to.
class TFontCache : public TRefObject {
public:
  // Frees every glyph cache (under the glyph lock).
  void Clear();
  // Appends (taking over Cache) and returns its index; the caller holds the lock.
  int32_t AddGlyphCache(TGlyphCache* Cache);
  // Removes and frees Cache when it is held; the caller holds the lock.
  void RemoveGlyphCache(TGlyphCache* Cache);
  // Under the glyph lock, the first cache named Name exactly; nil and Index
  // -1 when none.
  TGlyphCache* FindFont(const String& Name, int32_t& Index);
  TGlyphCache* FindFont(const String& Name) {
    int32_t I;
    return FindFont(Name, I);
  }
  int32_t GetCount() const { return int32_t(Fonts.size()); }
  TGlyphCache* GetFont(int32_t Index) const;
  // A new identifier empties the storage; the same one keeps it.
  void SetGUID(const String& AGUID);
  String GetGUID() const;
  // Grows whenever a font's glyphs leave the storage (Clear, a new GUID,
  // RemoveGlyphCache): a reference resolved before may then resolve to
  // other outlines. Adding fonts or glyphs leaves it (the first font of a
  // name and the first glyph of an index are the ones found).
  uint64_t GetGeneration() const { return Generation.load(std::memory_order_acquire); }

protected:
  void Dispose() override;

private:
  std::vector<TGlyphCache*> Fonts;  // owned
  String GUID;
  std::atomic<uint64_t> Generation{0};
};

// The process's glyph storage (GLYPHSTORAGE), made on first use and kept for
// the process's life.
TFontCache* GlyphStorage();
// The glyph lock (re-entrant).
TSysLock& GlyphLock();

// One glyph of a line of a cached vector text.
class TGlyphPointer : public TRefObject {
public:
  uint16_t Glyph = 0;
  String Name;
  int32_t X = 0;
  float Size = 0;
};

class TGlyphLine : public TRefObject {
public:
  TGlyphPointer* Add(const String& Name, uint16_t Glyph, int32_t X, float Size);
  int32_t GetCount() const { return int32_t(Items.size()); }
  TGlyphPointer* GetGlyph(int32_t Index) const;
  void Clear();

protected:
  void Dispose() override;

private:
  std::vector<TGlyphPointer*> Items;  // owned
};

// Vector text replayed from the glyph storage. A reference whose font or
// glyph is missing replays as an empty outline with zero sizes.
class TCachedVectorText : public TVectorText {
public:
  TCachedVectorText(const TFontMetrics& AMetrics, int32_t ALineCount);

  // Nil outside the lines.
  TGlyphLine* GetLine(int32_t Line) const;

  int32_t GetGlyphsCount(int32_t Line) override;
  // The stored sizes scaled, like the outline, from the stored size to the
  // reference's; X the reference's pen position.
  TTextPartSize GetGlyphInfo(int32_t Line, int32_t Index, int32_t& X) override;
  // The stored outline scaled by the reference's size over the stored size.
  TPath GetGlyphData(int32_t Line, int32_t Index) override;

protected:
  void Dispose() override;

private:
  std::vector<TGlyphLine*> Lines;  // owned, one per line
};

// Called once for every glyph reference the vector-text reader reads, with
// the reference's font name; the result is ignored.
using TReadCacheCallback = std::function<TGlyphCache*(const String& FontID)>;

// Lays out the strings with the installed vectorizer and fills the storage
// with their glyphs; a new reference, or nil without a vectorizer. A font
// the vectorizer rejects becomes "Arial" (Font changes).
TVectorText* AllocCachedVectorText(TFontParams& Font, TStringList* Lines);

// Writes the vector-text stream of Text, which must be a TCachedVectorText
// (EConvertError otherwise, as soon as it has a line).
void WriteToStream(TVectorText* Text, TStream* Stream);
// Reads a vector-text stream from position 0 into a new TCachedVectorText
// (Text, a new reference). A stream that is not loadable raises
// EGlyphStreamError and leaves Text nil; nothing half-read is handed out.
void ReadFromStream(TVectorText*& Text, TStream* Stream, const TReadCacheCallback& Callback);
// Writes the glyph-cache stream of one font.
void WriteCacheToStream(TGlyphCache* Cache, TStream* Stream);
// Under the glyph lock: reads a glyph-cache stream from the stream's
// position into a new cache added to FontCache and returns it (owned by
// FontCache). A stream that is not loadable raises EGlyphStreamError and
// adds nothing.
TGlyphCache* ReadFontCacheItemFromStream(TFontCache* FontCache, TStream* Stream);
