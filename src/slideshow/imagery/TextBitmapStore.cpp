/*
 * Turns a text identifier into laid-out vector text, a pixel size and finally a bitmap.
 * GetSizeForTextBitmapStore takes the layout from a show stream if there is one and otherwise from
 * LayOutTextIdent, which shares layouts through the process's cache; the text limits are checked
 * before such a layout, the bitmap limits after measuring. A TVectorTextStore holds the text with
 * its parameters, and TTextBitmapStore::GetOriginal renders level 0 from that record. While a
 * stream is read, TFileAccessorCacheReader supplies fonts the glyph storage lacks.
 */
#include "slideshow/imagery/TextBitmapStore.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/StringList.h"
#include "base/BasicTypes.h"
#include "files/Log.h"
#include "files/MemoryStream.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/vectortext/GlyphCache.h"
#include "graphics/vectortext/VectorText.h"
#include "ini/IniText.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/TextIdentParser.h"
#include "graphics/vectortext/TextLayoutCache.h"

bool IsShowKeyName(const String& Name) {
  // Two dots are refused anywhere in the name, so "a..b" fails as well as "../a".
  return Name.find(u'/') == String::npos && Name.find(u'\\') == String::npos && Name.find(u"..") == String::npos;
}

// ---- Reading and building vector text ---------------------------------------------

TGlyphCache* TFileAccessorCacheReader::ReadFontCache(const String& FontID) {
  TFontCache* Storage = GlyphStorage();
  // Held across the look-up and the read, so that two threads never load one
  // font twice.
  std::lock_guard<TSysLock> G(GlyphLock());
  if (TGlyphCache* C = Storage->FindFont(FontID)) return C;
  const String Name = u"VectTextCache: " + FontID;
  // The prefix holds none of the refused characters, so the test in effect judges FontID, which
  // can come from a stream.
  if (!Accessor || !IsShowKeyName(Name)) return nullptr;
  TRef<TStream> S = TRef<TStream>::Adopt(Accessor->GetStream(Name));
  if (S) (void)ReadFontCacheItemFromStream(Storage, S.Get());
  return nullptr;
}

TStream* GetStreamFromIdent(const String& Ident) {
  TFontParams Font = DefFontParams();
  TRef<TStringList> Lines = MakeRef<TStringList>();
  ShortIdentToTextParams(Ident, Lines.Get(), Font);
  TRef<TVectorText> T = TRef<TVectorText>::Adopt(AllocCachedVectorText(Font, Lines.Get()));
  // No vectorizer means no layout, and LayOutTextIdent passes this nil on to its own caller.
  if (!T) return nullptr;
  TRef<TMemoryStream> S = MakeRef<TMemoryStream>();
  WriteToStream(T.Get(), S.Get());
  return S.Detach();
}

TVectorText* LayOutTextIdent(const String& Ident, TFileAccessor* Accessor) {
  TTextLayoutCache* Cache = TextLayoutCache();
  // Part of the cache key together with the generation: a layout made by another vectorizer, or
  // before outlines left the storage, is not found.
  const TAllocVectorizerFunc Vectorizer = ALLOCVECTORIZER;
  // Taken before the layout: outlines leaving the storage meanwhile make
  // what is kept below a miss.
  const uint64_t Generation = GlyphStorage()->GetGeneration();
  if (TVectorText* T = Cache->Find(Ident, Vectorizer, Generation)) return T;
  TRef<TStream> S = TRef<TStream>::Adopt(GetStreamFromIdent(Ident));
  if (!S) return nullptr;
  TVectorText* Text = nullptr;
  TRef<TFileAccessorCacheReader> Reader = MakeRef<TFileAccessorCacheReader>(Accessor);
  ReadFromStream(Text, S.Get(), [&](const String& FontID) { return Reader->ReadFontCache(FontID); });
  // If the generation moved during the layout, the text is still returned to this caller but not
  // kept for others.
  if (GlyphStorage()->GetGeneration() == Generation) Cache->Add(Ident, Vectorizer, Generation, Text);
  return Text;
}

String TextLayoutProblem(TStringList* Lines) {
  int64_t Chars = 0;
  const int32_t Count = Lines ? Lines->GetCount() : 0;
  // Stops at the first line that takes the count past the bound, so a huge text is not counted to
  // its end. Chars is then only known to be too large, which is why the message below says "more
  // than".
  for (int32_t I = 0; I < Count && Chars <= TextLayoutMaxChars; ++I) Chars += int64_t(Lines->GetString(I).size());
  if (Count <= TextLayoutMaxLines && Chars <= TextLayoutMaxChars) return String();
  return IntToStr(Count) + (Count == 1 ? u" line and " : u" lines and ") +
         (Chars > TextLayoutMaxChars ? u"more than " + IntToStr(TextLayoutMaxChars) : IntToStr(int32_t(Chars))) +
         u" characters are beyond the text limits (" + IntToStr(TextLayoutMaxLines) + u" lines, " +
         IntToStr(TextLayoutMaxChars) + u" characters)";
}

namespace {

// How much of a text of Count lines (Line(I) the I-th) the layout takes.
struct TLayoutFit {
  int32_t Lines = 0;          // the lines kept
  size_t LastChars = 0;       // the characters kept of the last of them
  int64_t Chars = 0;          // the characters kept in all
  bool Cut = false;
};

template <class TLine>
TLayoutFit FitToLayoutLimits(int32_t Count, TLine Line) {
  TLayoutFit F;
  const int32_t N = std::min(Count, TextLayoutMaxLines);
  for (int32_t I = 0; I < N; ++I) {
    // A const reference suits both callers: it binds to the vector's own string, or keeps alive
    // the temporary that the TStringList variant returns.
    const String& S = Line(I);
    const int64_t Room = TextLayoutMaxChars - F.Chars;
    if (int64_t(S.size()) > Room) {
      size_t Keep = size_t(Room);
      // D800 to DBFF is the first half of a surrogate pair; its second half would fall behind the
      // cut.
      if (Keep > 0 && S[Keep - 1] >= 0xD800 && S[Keep - 1] <= 0xDBFF) --Keep;
      F.Cut = true;
      // No room left: the lines before are all that is kept.
      if (Keep == 0) return F;
      F.Lines = I + 1;
      F.LastChars = Keep;
      F.Chars += int64_t(Keep);
      return F;
    }
    F.Chars += int64_t(S.size());
    F.Lines = I + 1;
    F.LastChars = S.size();
  }
  // Reached only when the characters fit, so the number of lines is the one remaining reason for a
  // cut.
  F.Cut = Count > N;
  return F;
}

String LayoutCutText(const String& Problem, const TLayoutFit& F) {
  return Problem + u": the first " + IntToStr(F.Lines) + (F.Lines == 1 ? u" line (" : u" lines (") +
         Int64ToStr(F.Chars) + u" characters) are drawn";
}

String TextHead(const String& ID) { return ID.size() > 60 ? ID.substr(0, 60) + u"..." : ID; }

}  // namespace

String CutTextToLayoutLimits(TStringList* Lines) {
  if (!Lines) return String();
  const TLayoutFit F = FitToLayoutLimits(Lines->GetCount(), [&](int32_t I) { return Lines->GetString(I); });
  if (!F.Cut) return String();
  // Composed before anything is deleted, because the message gives the counts of the uncut text.
  const String Problem = TextLayoutProblem(Lines);
  while (Lines->GetCount() > F.Lines) Lines->Delete(Lines->GetCount() - 1);
  // LastChars is the full length when only whole lines were dropped, and the line then stays as it
  // was.
  if (F.Lines > 0) Lines->SetString(F.Lines - 1, Lines->GetString(F.Lines - 1).substr(0, F.LastChars));
  return LayoutCutText(Problem, F);
}

bool CutTextToLayoutLimits(std::vector<String>& Lines) {
  // The count is capped before the conversion, since a larger size_t could turn negative as an
  // int32_t.
  const TLayoutFit F = FitToLayoutLimits(int32_t(std::min<size_t>(Lines.size(), INT32_MAX)),
                                         [&](int32_t I) -> const String& { return Lines[size_t(I)]; });
  if (!F.Cut) return false;
  Lines.resize(size_t(F.Lines));
  if (F.Lines > 0) Lines.back().resize(F.LastChars);
  return true;
}

TSize GetSizeForTextBitmapStore(const String& ID, TFileAccessor* Accessor, TVectorText*& Text, TTextParams& Params,
                                TTextTransformParams& Transform, bool HoldToBitmapLimits) {
  // Released first, so that a refusal further down leaves nil instead of the previous text.
  TRefObject::Free(std::exchange(Text, nullptr));
  const String Short = LongIdentToShortIdent(ID);
  Params = DEFTEXTPARAMS;
  TRef<TStringList> Lines = MakeRef<TStringList>();
  // Parameters come from the full identifier, while the stream name and the shared layout use the
  // short one; that is how one layout can serve identifiers with different parameters.
  StringToTextParams(UnmarkUpperCase(ID), Lines.Get(), Params, Transform);

  const String Name = Text2IniValue(Short).ToString();
  TRef<TStream> S;
  if (Accessor && IsShowKeyName(Name)) S = TRef<TStream>::Adopt(Accessor->GetStream(Name));
  if (S) {
    TRef<TFileAccessorCacheReader> Reader = MakeRef<TFileAccessorCacheReader>(Accessor);
    ReadFromStream(Text, S.Get(), [&](const String& FontID) { return Reader->ReadFontCache(FontID); });
  } else {
    // Only a text that must be laid out here is held to the text limits; one read from a stream
    // already is a layout.
    if (const String Problem = TextLayoutProblem(Lines.Get()); !Problem.empty()) {
      LogOut(u"text picture refused: " + Problem + u": \"" + TextHead(ID) + u"\"");
      return {};
    }
    // Laid out from the identifier once, then shared.
    Text = LayOutTextIdent(UnmarkUpperCase(Short), Accessor);
    if (!Text) return {};
  }
  const TFloatSize Sz = Text->GetBmpSize(Params.Scale, float(Params.LineSpacing));
  // Checked before the float size becomes whole pixels (or anything is
  // allocated for it): a long text at its scale can be far beyond any
  // bitmap.
  if (!(std::isfinite(Sz.cx) && std::isfinite(Sz.cy))) {
    TRefObject::Free(std::exchange(Text, nullptr));
    return {};
  }
  if (HoldToBitmapLimits && !IsTextBitmapSizeAllowed(Sz.cx, Sz.cy)) {
    const String Head = TextHead(ID);
    LogOut(u"text picture refused: " + FloatToStr(std::ceil(Sz.cx), 0) + u" x " + FloatToStr(std::ceil(Sz.cy), 0) +
           u" pixels is beyond the text bitmap limits (" + FloatToStr(TextBitmapMaxSide, 0) + u" a side, " +
           FloatToStr(TextBitmapMaxArea, 0) + u" pixels): \"" + Head + u"\"");
    TRefObject::Free(std::exchange(Text, nullptr));
    return {};
  }
  return {VectorTextCeil(Sz.cx), VectorTextCeil(Sz.cy)};
}

// ---- The record a text object keeps ------------------------------------------------------

void TVectorTextStore::Init(const String& AID, TFileAccessor* Accessor) {
  // Releases the old text only. The new ID is set before the result is known, so a refused text
  // leaves ID filled and Text nil.
  Free();
  ID = AID;
  // Measured only: the text object chooses a drawing scale within the
  // bitmap limits from this size.
  Size = GetSizeForTextBitmapStore(AID, Accessor, Text, Params, Transform, false);
}

void TVectorTextStore::Free() { TRefObject::Free(std::exchange(Text, nullptr)); }

void TVectorTextStore::Clear() {
  ID.clear();
  Text = nullptr;
}

// ID alone is not enough, because after a failed Init it names a text that is not there.
bool TVectorTextStore::CheckID(const String& AID) const { return Text && ID == AID; }

TFloatSize TVectorTextStore::GetSize() const {
  return Text ? Text->GetBmpSize(Params.Scale, float(Params.LineSpacing)) : TFloatSize{};
}

TFloatRect TVectorTextStore::GetBlackBox(double Scale) const {
  if (!Text) return {};
  return Text->GetBlackBox(Scale == 0 ? Params.Scale : Scale, float(Params.LineSpacing));
}

double TVectorTextStore::GetFontHeight() const { return Text ? Text->GetFontHeight(Params.Scale) : 0; }

// ---- The store ------------------------------------------------------------------------------

TTextBitmapStore::TTextBitmapStore(const String& AID, const TSize& ASize, TPixelFormat* PF, TVectorText* AText,
                                   const TLoadFilter& AFilter, const TTextParams& AParams,
                                   const TTextTransformParams& ATransform)
    : TSysBitmapStore(AID, ASize, PF, AFilter) {
  // AText is stored without taking a further reference; Dispose releases it through Store.Free.
  Store.ID = AID;
  Store.Text = AText;
  Store.Params = AParams;
  Store.Transform = ATransform;
  Store.Size = ASize;
}

void TTextBitmapStore::FreeLines() {
  LineBitmaps.FreeItems();
  FreeImages(LineImages, int32_t(LineImages.size()));
  LineImages.clear();
}

void TTextBitmapStore::Dispose() {
  FreeLines();
  Store.Free();
  TSysBitmapStore::Dispose();
}

TMipLevelResult TTextBitmapStore::GetOriginal(int32_t Level) {
  // Other levels get an empty result here, as does level 0 while there is no text or no producer.
  if (Level != 0 || !Store.Text || !ALLOCTEXTPRODUCER) return {};
  TRef<TTextProducer> P = TRef<TTextProducer>::Adopt(ALLOCTEXTPRODUCER());
  if (!P) return {};
  P->ClearRects();
  // With false the text stays owned by Store; GetCommentBitmap passes true to hand its text over.
  P->SetText(Store.Text, false);
  P->Align = Store.Params.Align;
  P->LineSpacing = float(Store.Params.LineSpacing);
  const TFColorA TextColor = CLA_WHITE;
  // The background has the text's white at alpha 0, so averaging edge pixels, as the halved levels
  // do, changes the alpha and not the colour.
  const TFColorA BgColor{255, 255, 255, 0};
  const bool Underline = (Store.Params.Style & FontStyleBit(fs_Underline)) != 0;
  const bool StrikeOut = (Store.Params.Style & FontStyleBit(fs_StrikeOut)) != 0;

  TBitmap* Bitmap = nullptr;
  if (Store.Transform.TextTransform) {
    // Animated text is drawn glyph by glyph; the store's own picture only
    // stands in for it.
    FreeLines();
    P->GetBitmapList(TextColor, BgColor, Underline, StrikeOut, LineBitmaps, Store.Params.Scale,
                     Store.Params.OriginShift);
    // An item without a picture still gets a nil entry, which keeps the indices of LineImages and
    // LineBitmaps.Items in step.
    for (TTxtBmpItem* Item : LineBitmaps.Items)
      LineImages.push_back(Item && Item->Image ? Item->Image->Duplicate() : nullptr);
    Bitmap = AllocDirectSysBitmap(8, 8, PF_BGRA8);
  } else {
    Bitmap = P->GetBlockBitmap(TextColor, BgColor, Underline, StrikeOut, Store.Params.Scale, Store.Params.OriginShift);
  }
  // The producer is released when this call returns; the tag is how the rectangles stay with the
  // store.
  AddTag(new TRectListWrapper(P->Rects));
  return {Bitmap, true, 0};
}
