/*
 * Finds font faces through fontconfig, opens them with FreeType and HarfBuzz, and derives metrics,
 * outlines, ink boxes and coverage masks from them. A request by family, PostScript name or
 * missing character is answered from a map when it can be; otherwise fontconfig picks a pattern
 * and OpenMatched turns it into a face, one per file and index. Glyph data is cached per face, and
 * a mask is built from the ink box and outline. The maps and each face's current size are shared
 * by all threads, so lookups and glyph loads run under one recursive lock.
 */
#include "graphics/fonts/FontCache.h"

#include <fontconfig/fontconfig.h>
#include <hb-ft.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_ADVANCES_H

#include "base/UTF8.h"
#include "graphics/fonts/FontFace.h"
#include "graphics/fonts/FontLayerPrivate.h"
#include "graphics/core/Bitmap.h"
#include "graphics/vector/Path.h"
#include "graphics/vector/RasterHelper.h"

namespace {

struct TFontCacheState {
  FT_Library Library = nullptr;
  // Requests that end at the same file and index share one face, whatever name they came by.
  std::map<std::pair<std::string, int>, TFontFace*> ByFile;
  // Looked up by a view of the family (std::less<>): a hit copies nothing.
  std::map<std::tuple<String, bool, bool, bool>, TFontFace*, std::less<>> ByRequest;
  // Keyed by the name asked for, which may differ from the name of the face found.
  std::map<String, TFontFace*> ByPostScript;
  std::map<TFontFace*, FcFontSet*> Sorted;  // fallback order per face
  // A null value is an answer too: no candidate has the character.
  std::map<std::pair<TFontFace*, uint32_t>, TFontFace*> Fallbacks;
};

// Made on first use and kept for the process, like the faces it holds.
TFontCacheState& State() {
  // If the initialiser throws, the static stays unset and the next call tries again.
  static TFontCacheState* S = [] {
    auto* N = new TFontCacheState();
    if (!FcInit()) throw EFontError(u"EFontError: fontconfig could not be initialised");
    if (FT_Init_FreeType(&N->Library) != 0) throw EFontError(u"EFontError: FreeType could not be initialised");
    return N;
  }();
  return *S;
}

// Gives the first value of a property, or an empty string when the pattern has none.
String FcText(FcPattern* P, const char* Object) {
  FcChar8* V = nullptr;
  if (FcPatternGetString(P, Object, 0, &V) != FcResultMatch || !V) return {};
  return SysPathToString(reinterpret_cast<const char*>(V));
}

// Opens (or finds) the face of a matched pattern; raises when its file
// cannot be read.
TFontFace* OpenMatched(FcPattern* M) {
  // Works on the shared maps and library without locking; the lookups that call it hold TFontLock.
  TFontCacheState& S = State();
  FcChar8* File = nullptr;
  if (FcPatternGetString(M, FC_FILE, 0, &File) != FcResultMatch || !File)
    throw EFontError(u"EFontError: the matched font has no file");
  // Stays 0 when the pattern names no index. The index tells apart the faces of one collection
  // file, so it belongs to the key.
  int Index = 0;
  FcPatternGetInteger(M, FC_INDEX, 0, &Index);
  const std::pair<std::string, int> Key{reinterpret_cast<const char*>(File), Index};
  if (auto It = S.ByFile.find(Key); It != S.ByFile.end()) return It->second;
  FT_Face Face = nullptr;
  if (FT_New_Face(S.Library, Key.first.c_str(), Index, &Face) != 0 || !Face)
    throw EFontError(u"EFontError: cannot read the font file " + SysPathToString(Key.first));
  // FC_SCALABLE in a request is only a preference for the matcher, so a bitmap-only font can still
  // arrive here.
  if (!FT_IS_SCALABLE(Face)) {
    FT_Done_Face(Face);
    throw EFontError(u"EFontError: the font file holds no outlines: " + SysPathToString(Key.first));
  }
  auto D = std::make_unique<TFontFaceData>();
  D->Face = Face;
  // The HarfBuzz font takes its own reference to the FreeType face, so the destructor has two
  // references to release.
  D->HbFont = hb_ft_font_create_referenced(Face);
  // The same flags as in the advance and outline loads below, so shaping and drawing agree on
  // unhinted glyphs.
  hb_ft_font_set_load_flags(D->HbFont, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  const char* PS = FT_Get_Postscript_Name(Face);
  D->PostScriptName = PS ? SysPathToString(PS) : FcText(M, FC_POSTSCRIPT_NAME);
  D->FamilyName = Face->family_name ? SysPathToString(Face->family_name) : FcText(M, FC_FAMILY);
  D->FileName = SysPathToString(Key.first);
  int Weight = FC_WEIGHT_REGULAR, Slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(M, FC_WEIGHT, 0, &Weight);
  FcPatternGetInteger(M, FC_SLANT, 0, &Slant);
  // Either source is enough: a demibold weight in the pattern or the style flag in the file. The
  // defaults above count as regular and upright.
  D->Bold = Weight >= FC_WEIGHT_DEMIBOLD || (Face->style_flags & FT_STYLE_FLAG_BOLD);
  D->Italic = Slant != FC_SLANT_ROMAN || (Face->style_flags & FT_STYLE_FLAG_ITALIC);
  auto* F = new TFontFace(D.release());
  KeepForProcessLife(F);
  // Recorded only once the face is complete, so a file that failed to open is tried again on the
  // next request.
  S.ByFile[Key] = F;
  return F;
}

using TPatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// Builds the query for both matching and sorting. Fontconfig expects the configuration and default
// substitutions to be applied before either, as they add the aliases and fill in the properties
// left open.
TPatternPtr RequestPattern(const String& Family, bool Bold, bool Italic) {
  TPatternPtr P(FcPatternCreate(), &FcPatternDestroy);
  const bool Default = Family.empty() || Family == u"default";
  const std::string Name = Default ? std::string("sans-serif") : StringToSysPath(Family);
  FcPatternAddString(P.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
  FcPatternAddInteger(P.get(), FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(P.get(), FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(P.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, P.get(), FcMatchPattern);
  FcDefaultSubstitute(P.get());
  return P;
}

}  // namespace

// Recursive because locked calls nest: the PostScript lookup falls back to FindFontFace, and
// RenderText holds the lock while GetGlyphMask calls face methods that take it again.
std::recursive_mutex& FontCacheMutex() {
  static std::recursive_mutex* M = new std::recursive_mutex();
  return *M;
}

TFontLock::TFontLock() { FontCacheMutex().lock(); }
TFontLock::~TFontLock() { FontCacheMutex().unlock(); }

// The size is state of the shared face, so the caller keeps the font lock from here until it has
// read its glyph; otherwise another thread could switch the size in between.
void SetFaceSize(TFontFaceData* D, float Size) {
  if (D->CurrentSize == Size) return;
  // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 13.5 becomes 864.
  const FT_F26Dot6 S = FT_F26Dot6(std::lround(double(Size) * 64.0));
  FT_Set_Char_Size(D->Face, 0, S < 1 ? 1 : S, 72, 72);
  // HarfBuzz keeps a scale of its own, which would stay at the old size without this call.
  hb_ft_font_changed(D->HbFont);
  D->CurrentSize = Size;
}

// Fontconfig returns its closest match, so the face may lack the style asked for. With StrictStyle
// that gives null, and the null is cached like any other answer.
TFontFace* FindFontFace(const String& Family, bool Bold, bool Italic, bool StrictStyle) {
  TFontLock L;
  TFontCacheState& S = State();
  if (auto It = S.ByRequest.find(std::make_tuple(std::u16string_view(Family), Bold, Italic, StrictStyle));
      It != S.ByRequest.end())
    return It->second;
  // The owning key is built only after a miss, for the insertion below.
  const auto Key = std::make_tuple(Family, Bold, Italic, StrictStyle);
  TPatternPtr P = RequestPattern(Family, Bold, Italic);
  FcResult R = FcResultNoMatch;
  TPatternPtr M(FcFontMatch(nullptr, P.get(), &R), &FcPatternDestroy);
  if (!M) throw EFontError(u"EFontError: no installed font matches \"" + Family + u"\"");
  TFontFace* F = OpenMatched(M.get());
  if (StrictStyle && ((Bold && !F->IsBold()) || (Italic && !F->IsItalic()))) F = nullptr;
  S.ByRequest[Key] = F;
  return F;
}

// Not strict, so it returns a face or raises; the callers of FaceOf use the result without a null
// check.
TFontFace* FindFontFace(const TFontParams& Font) {
  return FindFontFace(Font.Name, (Font.Style & FontStyleBit(fs_Bold)) != 0,
                      (Font.Style & FontStyleBit(fs_Italic)) != 0, false);
}

// Looks for an installed font with exactly this PostScript name and takes the first; failing that,
// the name is treated as a family. An empty name goes straight to the default family.
TFontFace* FindFontFaceByPostScriptName(const String& Name) {
  TFontLock L;
  TFontCacheState& S = State();
  if (auto It = S.ByPostScript.find(Name); It != S.ByPostScript.end()) return It->second;
  TFontFace* F = nullptr;
  if (!Name.empty()) {
    TPatternPtr P(FcPatternCreate(), &FcPatternDestroy);
    const std::string N = StringToSysPath(Name);
    FcPatternAddString(P.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(N.c_str()));
    // The listed patterns carry only the properties named here, so everything OpenMatched reads
    // from a pattern must be in this set.
    FcObjectSet* OS = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_POSTSCRIPT_NAME, FC_FAMILY, nullptr);
    FcFontSet* Set = FcFontList(nullptr, P.get(), OS);
    FcObjectSetDestroy(OS);
    // The font set is a plain pointer, so it has to be freed by hand when OpenMatched raises.
    try {
      if (Set && Set->nfont > 0) F = OpenMatched(Set->fonts[0]);
    } catch (...) {
      FcFontSetDestroy(Set);
      throw;
    }
    if (Set) FcFontSetDestroy(Set);
  }
  if (!F) F = FindFontFace(Name, false, false, false);
  S.ByPostScript[Name] = F;
  return F;
}

// Walks fontconfig's preference order for the base face's family and style and takes the first
// font that has the character. The outcome is remembered per base and character, so a character
// found nowhere is not searched for again.
TFontFace* FindFallbackFace(TFontFace* Base, uint32_t CodePoint) {
  if (!Base) return nullptr;
  TFontLock L;
  TFontCacheState& S = State();
  const auto Key = std::make_pair(Base, CodePoint);
  if (auto It = S.Fallbacks.find(Key); It != S.Fallbacks.end()) return It->second;
  // A reference into the map: the sort below stores its result there, and later characters of this
  // base reuse it. A failed sort leaves null and is repeated next time.
  FcFontSet*& Set = S.Sorted[Base];
  if (!Set) {
    TPatternPtr P = RequestPattern(Base->FamilyName(), Base->IsBold(), Base->IsItalic());
    FcResult R = FcResultNoMatch;
    Set = FcFontSort(nullptr, P.get(), FcFalse, nullptr, &R);
  }
  TFontFace* Found = nullptr;
  for (int I = 0; Set && I < Set->nfont && !Found; ++I) {
    FcCharSet* CS = nullptr;
    // The pattern's character set is checked first, so files without the character are not opened.
    if (FcPatternGetCharSet(Set->fonts[I], FC_CHARSET, 0, &CS) != FcResultMatch || !FcCharSetHasChar(CS, CodePoint))
      continue;
    try {
      TFontFace* F = OpenMatched(Set->fonts[I]);
      if (F->HasChar(CodePoint)) Found = F;
    } catch (const EFontError&) {
      // An unreadable candidate: try the next one.
    }
  }
  S.Fallbacks[Key] = Found;
  return Found;
}

// ---- Faces --------------------------------------------------------------------------

TFontFace::TFontFace(TFontFaceData* AData) : FData(AData) {}

TFontFace::~TFontFace() {
  if (FData) {
    hb_font_destroy(FData->HbFont);
    FT_Done_Face(FData->Face);
  }
}

const String& TFontFace::PostScriptName() const { return FData->PostScriptName; }
const String& TFontFace::FamilyName() const { return FData->FamilyName; }
const String& TFontFace::FileName() const { return FData->FileName; }
bool TFontFace::IsBold() const { return FData->Bold; }
bool TFontFace::IsItalic() const { return FData->Italic; }

// Scales the font's design units, so the size currently set on the face does not matter. At size
// 16 with 2048 units per em, an ascender of 1900 gives about 14.84. The descender is negative
// below the baseline and is negated; the underline position keeps its sign.
TFaceMetrics TFontFace::GetMetrics(float Size) {
  const FT_Face F = FData->Face;
  const double K = double(Size) / (F->units_per_EM ? F->units_per_EM : 1000);
  TFaceMetrics M;
  M.Ascent = float(F->ascender * K);
  M.Descent = float(-F->descender * K);
  M.UnderlinePos = float(F->underline_position * K);
  M.UnderlineThickness = float(F->underline_thickness * K);
  return M;
}

// FreeType answers 0, the .notdef glyph, for a character the face lacks.
uint32_t TFontFace::GetGlyphIndex(uint32_t CodePoint) {
  TFontLock L;
  return FT_Get_Char_Index(FData->Face, CodePoint);
}

int32_t TFontFace::GetGlyphCount() { return int32_t(FData->Face->num_glyphs); }

float TFontFace::GetGlyphAdvance(uint32_t Glyph, float Size) {
  TFontLock L;
  SetFaceSize(FData.get(), Size);
  FT_Fixed V = 0;
  if (FT_Get_Advance(FData->Face, Glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP, &V) != 0) return 0;
  // The advance comes in 16.16 fixed point: 786432 is 12 pixels.
  return float(double(V) / 65536.0);
}

namespace {

// Carried through FreeType's C callbacks. Open means a contour has started and still needs its
// closing item, which repeats the last point.
struct TDecomposeState {
  TPath* Path;
  bool Open = false;
  float LastX = 0, LastY = 0;
};

// Outline coordinates are in 1/64 pixel: 96 becomes 1.5.
void AddOutlinePoint(TDecomposeState* S, const FT_Vector* V, int32_t Kind) {
  S->LastX = float(V->x) / 64.0f;
  S->LastY = float(V->y) / 64.0f;
  AddPathItem(*S->Path, S->LastX, S->LastY, Kind);
}

int OutlineMoveTo(const FT_Vector* To, void* User) {
  auto* S = static_cast<TDecomposeState*>(User);
  // FreeType does not report the end of a contour, so the next move closes the one before it;
  // GetGlyphOutline closes the last.
  if (S->Open) AddPathItem(*S->Path, S->LastX, S->LastY, pk_Close);
  AddOutlinePoint(S, To, pk_Move);
  S->Open = true;
  return 0;
}

int OutlineLineTo(const FT_Vector* To, void* User) {
  AddOutlinePoint(static_cast<TDecomposeState*>(User), To, pk_Line);
  return 0;
}

// Control and end point carry the same kind, so only their order tells them apart: a curve is two
// Quad items here and three Cubic items below.
int OutlineConicTo(const FT_Vector* C, const FT_Vector* To, void* User) {
  auto* S = static_cast<TDecomposeState*>(User);
  AddOutlinePoint(S, C, pk_Quad);
  AddOutlinePoint(S, To, pk_Quad);
  return 0;
}

int OutlineCubicTo(const FT_Vector* C1, const FT_Vector* C2, const FT_Vector* To, void* User) {
  auto* S = static_cast<TDecomposeState*>(User);
  AddOutlinePoint(S, C1, pk_Cubic);
  AddOutlinePoint(S, C2, pk_Cubic);
  AddOutlinePoint(S, To, pk_Cubic);
  return 0;
}

}  // namespace

// Adds to whatever Path already holds. A glyph that cannot be loaded or has no outline leaves Path
// alone and is not cached.
bool TFontFace::GetGlyphOutline(uint32_t Glyph, float Size, TPath& Path) {
  TFontLock L;
  const uint64_t Key = TFontFaceData::GlyphSizeKey(Glyph, Size);
  // The items are appended one by one as the decomposition appends them.
  auto Append = [&Path](const TPath& Own) {
    for (int32_t I = 0; I < Own.Count; ++I) {
      const TPathItem& It = Own.Items[size_t(I)];
      AddPathItem(Path, It.Pt.X, It.Pt.Y, It.Kind);
    }
  };
  if (auto It = FData->Outlines.find(Key); It != FData->Outlines.end()) {
    Append(It->second);
    return true;
  }
  SetFaceSize(FData.get(), Size);
  const FT_Face F = FData->Face;
  if (FT_Load_Glyph(F, Glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  if (F->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  static const FT_Outline_Funcs Funcs = {OutlineMoveTo, OutlineLineTo, OutlineConicTo, OutlineCubicTo, 0, 0};
  TPath Own;
  TDecomposeState S{&Own};
  // A decomposition that stops halfway still hands over the points it produced, but returns false
  // and is kept out of the cache.
  if (FT_Outline_Decompose(&F->glyph->outline, &Funcs, &S) != 0) {
    Append(Own);
    return false;
  }
  if (S.Open) AddPathItem(Own, S.LastX, S.LastY, pk_Close);
  // Has to come before the move into the cache, which empties Own.
  Append(Own);
  if (FData->Outlines.size() >= TFontFaceData::OutlineLimit) FData->Outlines.clear();
  FData->Outlines.emplace(Key, std::move(Own));
  return true;
}

bool TFontFace::GetGlyphInkBox(uint32_t Glyph, float Size, TFloatRect& Box) {
  TFontLock L;
  const uint64_t Key = TFontFaceData::GlyphSizeKey(Glyph, Size);
  auto It = FData->InkBoxes.find(Key);
  if (It == FData->InkBoxes.end()) {
    // Stored even when it stays invalid, so a glyph without contours, such as a space, is loaded
    // only once. Box is left untouched in that case.
    TFontFaceData::TInkBox K{0, 0, 0, 0, false};
    SetFaceSize(FData.get(), Size);
    const FT_Face F = FData->Face;
    FT_BBox B;
    if (FT_Load_Glyph(F, Glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        F->glyph->format == FT_GLYPH_FORMAT_OUTLINE && F->glyph->outline.n_contours > 0 &&
        FT_Outline_Get_BBox(&F->glyph->outline, &B) == 0)
      K = {float(B.xMin) / 64.0f, float(B.yMin) / 64.0f, float(B.xMax) / 64.0f, float(B.yMax) / 64.0f, true};
    It = FData->InkBoxes.emplace(Key, K).first;
  }
  if (!It->second.Valid) return false;
  Box = {It->second.Left, It->second.Bottom, It->second.Right, It->second.Top};
  return true;
}

// Takes no lock for the mask map itself, so the caller holds TFontLock, as RenderText does.
std::shared_ptr<const TFontFaceData::TGlyphMask> GetGlyphMask(TFontFace* Face, uint32_t Glyph, float Size,
                                                              int PhaseX, int PhaseY) {
  TFontFaceData* D = Face->Data();
  uint32_t SizeBits = 0;
  std::memcpy(&SizeBits, &Size, sizeof SizeBits);
  // The size's exact bits fill the upper half, then 24 bits of glyph and 4 for each phase. Glyph
  // 36 at phases 1 and 2 has the lower half 36 * 256 + 16 + 2 = 9234.
  const uint64_t Key = uint64_t(SizeBits) << 32 | uint64_t(Glyph & 0xFFFFFF) << 8 | uint64_t(PhaseX & 15) << 4 |
                       uint64_t(PhaseY & 15);
  if (auto It = D->Masks.find(Key); It != D->Masks.end()) return It->second;
  if (D->Masks.size() > 4096) D->Masks.clear();  // holders keep their masks
  auto Made = std::make_shared<TFontFaceData::TGlyphMask>();
  // Entered before it is filled, so a glyph with nothing to draw stays cached as a mask with empty
  // Cover, which RenderText skips.
  D->Masks[Key] = Made;
  TFontFaceData::TGlyphMask& M = *Made;
  TFloatRect Box;
  TPath Path;
  if (!Face->GetGlyphInkBox(Glyph, Size, Box) || !Face->GetGlyphOutline(Glyph, Size, Path) || Path.Count == 0)
    return Made;
  // Phases count quarter pixels. With FX 0.5 and ink from 0.75 to 7.25, Left is 0 and Width is 9,
  // including a spare pixel on each side.
  const float FX = float(PhaseX) / 4.0f, FY = float(PhaseY) / 4.0f;
  // Box is y up: Top the lowest y, Bottom the highest.
  M.Left = int32_t(std::floor(FX + Box.Left)) - 1;
  // Rows run downward, so the highest y gives the top: at FY 0, ink from 0 to 9.5 gives Top -11
  // and Height 12.
  M.Top = int32_t(std::floor(FY - Box.Bottom)) - 1;
  M.Width = int32_t(std::ceil(FX + Box.Right)) + 1 - M.Left;
  M.Height = int32_t(std::ceil(FY - Box.Top)) + 1 - M.Top;
  TRef<TRasterHelper> R = MakeRef<TRasterHelper>();
  R->BeginPaint(M.Width, M.Height);
  R->Color = CLA_WHITE;
  // Flips y and moves the ink inside the margin: in that example the highest point lands at -9.5 +
  // 11 = 1.5.
  R->SetMatrixTransform(Matrix(1, 0, 0, -1, FX - float(M.Left), FY - float(M.Top)));
  R->AddPath(Path, false);
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(R->EndPaint());
  M.Cover.resize(size_t(M.Width) * size_t(M.Height));
  for (int32_t Y = 0; Y < M.Height; ++Y) {
    const TFColorA* Row = B->Row32(Y);
    // Only the alpha is kept as coverage; the text colour comes in later, in BlendGlyphMask.
    for (int32_t X = 0; X < M.Width; ++X) M.Cover[size_t(Y) * size_t(M.Width) + size_t(X)] = Row[X].A;
  }
  return Made;
}
