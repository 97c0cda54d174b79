/*
 * Stores glyph outlines once per font and replays text lines that hold only references to them.
 * AllocCachedVectorText lays strings out, adds glyphs not yet stored and records a reference for
 * each glyph; TCachedVectorText later looks each reference up by font name and glyph index and
 * scales the result to the size wanted. The stream functions save and load both halves separately,
 * so a loaded text shows outlines only once its fonts are in the storage too. Lookups and replays
 * share one re-entrant lock, which lets locked functions call each other.
 */
#include "graphics/vectortext/GlyphCache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/BasicTypes.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "graphics/vectortext/TextLayoutCache.h"

// ---- Glyph caches -------------------------------------------------------------------

void TGlyphCache::Clear() {
  // The slot is set to null before its glyph is freed, so the list holds no pointer to a freed
  // object at any moment.
  for (TGlyphData*& G : Items) TRefObject::Free(std::exchange(G, nullptr));
  Items.clear();
}

void TGlyphCache::Dispose() {
  Clear();
  TRefObject::Dispose();
}

TGlyphData* TGlyphCache::Add() {
  Items.push_back(new TGlyphData());
  return Items.back();
}

TGlyphData* TGlyphCache::Add(const TGlyphInfo& Info, const TPath& Path, int32_t& Index) {
  TGlyphData* G = Add();
  G->Info = Info;
  G->Path = Path;
  Index = GetCount() - 1;
  return G;
}

TGlyphData* TGlyphCache::FindGlyph(uint16_t Glyph, int32_t& Index) const {
  // A linear search that ignores the size: a glyph stored at size 20 is also the match for a
  // reference at size 40, and the replay scales it.
  for (size_t I = 0; I < Items.size(); ++I)
    if (Items[I]->Info.ID.Glyph == Glyph) {
      Index = int32_t(I);
      return Items[I];
    }
  Index = -1;
  return nullptr;
}

TGlyphData* TGlyphCache::GetGlyph(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? Items[size_t(Index)] : nullptr;
}

// ---- Font cache and the storage -----------------------------------------------------

namespace {
TSysLock GGlyphLock;
}  // namespace

TSysLock& GlyphLock() { return GGlyphLock; }

TFontCache* GlyphStorage() {
  // A function-local static is initialised once even when several threads arrive together, so all
  // callers get the same storage.
  static TFontCache* const Storage = [] {
    auto* S = new TFontCache();
    KeepForProcessLife(S);
    return S;
  }();
  return Storage;
}

void TFontCache::Clear() {
  // SetGUID calls this with the lock already held, which works because the lock is re-entrant.
  std::lock_guard<TSysLock> G(GGlyphLock);
  for (TGlyphCache*& C : Fonts) TRefObject::Free(std::exchange(C, nullptr));
  Fonts.clear();
  // Raised after the fonts are gone and still under the lock, so a holder of an older number can
  // tell that its resolved glyphs are out of date.
  Generation.fetch_add(1, std::memory_order_acq_rel);
  // Layouts replay from the storage: they go with it.
  if (this == GlyphStorage()) ClearTextLayouts();
}

void TFontCache::Dispose() {
  Clear();
  TRefObject::Dispose();
}

// Takes no lock itself. The cache is appended even if its name is already present; FindFont then
// keeps returning the earlier one.
int32_t TFontCache::AddGlyphCache(TGlyphCache* Cache) {
  Fonts.push_back(Cache);
  return GetCount() - 1;
}

// Compares pointers, not names, so a second cache of the same name is left alone. A cache that is
// not held is neither freed nor counted as a change of generation.
void TFontCache::RemoveGlyphCache(TGlyphCache* Cache) {
  for (size_t I = 0; I < Fonts.size(); ++I)
    if (Fonts[I] == Cache) {
      Fonts.erase(Fonts.begin() + std::ptrdiff_t(I));
      TRefObject::Free(Cache);
      Generation.fetch_add(1, std::memory_order_acq_rel);
      return;
    }
}

TGlyphCache* TFontCache::FindFont(const String& Name, int32_t& Index) {
  // The lock covers the search only; a caller that goes on using the returned cache must hold the
  // lock around both, as the replay methods do.
  std::lock_guard<TSysLock> G(GGlyphLock);
  for (size_t I = 0; I < Fonts.size(); ++I)
    if (Fonts[I]->Name == Name) {
      Index = int32_t(I);
      return Fonts[I];
    }
  Index = -1;
  return nullptr;
}

TGlyphCache* TFontCache::GetFont(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? Fonts[size_t(Index)] : nullptr;
}

String TFontCache::GetGUID() const {
  std::lock_guard<TSysLock> G(GGlyphLock);
  return GUID;
}

void TFontCache::SetGUID(const String& AGUID) {
  // Held across the comparison, the assignment and Clear, so no other thread holding the lock sees
  // the new identifier with the old fonts.
  std::lock_guard<TSysLock> G(GGlyphLock);
  if (AGUID == GUID) return;
  GUID = AGUID;
  Clear();
}

// ---- Lines of references --------------------------------------------------------------

TGlyphPointer* TGlyphLine::Add(const String& Name, uint16_t Glyph, int32_t X, float Size) {
  auto* P = new TGlyphPointer();
  P->Name = Name;
  P->Glyph = Glyph;
  P->X = X;
  P->Size = Size;
  Items.push_back(P);
  return P;
}

TGlyphPointer* TGlyphLine::GetGlyph(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? Items[size_t(Index)] : nullptr;
}

void TGlyphLine::Clear() {
  for (TGlyphPointer*& P : Items) TRefObject::Free(std::exchange(P, nullptr));
  Items.clear();
}

void TGlyphLine::Dispose() {
  Clear();
  TRefObject::Dispose();
}

// ---- Cached vector text -----------------------------------------------------------------

TCachedVectorText::TCachedVectorText(const TFontMetrics& AMetrics, int32_t ALineCount)
    : TVectorText(AMetrics, ALineCount) {
  Lines.reserve(size_t(LineCount));
  // Every line gets its object here, even if it stays empty, so GetLine returns nil only for an
  // index out of range.
  for (int32_t I = 0; I < LineCount; ++I) Lines.push_back(new TGlyphLine());
}

void TCachedVectorText::Dispose() {
  for (TGlyphLine*& L : Lines) TRefObject::Free(std::exchange(L, nullptr));
  Lines.clear();
  TVectorText::Dispose();
}

TGlyphLine* TCachedVectorText::GetLine(int32_t Line) const {
  return Line >= 0 && size_t(Line) < Lines.size() ? Lines[size_t(Line)] : nullptr;
}

int32_t TCachedVectorText::GetGlyphsCount(int32_t Line) {
  TGlyphLine* L = GetLine(Line);
  return L ? L->GetCount() : 0;
}

namespace {

// The reference and its stored glyph; the caller holds the glyph lock.
TGlyphData* FindReferenced(TGlyphPointer* R) {
  // Nil comes in when the line or index is out of range; passing it through lets both replay
  // methods share one test for a missing glyph.
  if (!R) return nullptr;
  TGlyphCache* C = GlyphStorage()->FindFont(R->Name);
  return C ? C->FindGlyph(R->Glyph) : nullptr;
}

// The factor from the stored size to the reference's: a glyph met first at
// another size is scaled to this one; a size of 0 (only a damaged stream
// holds one) or a factor that is not finite leaves it as it is.
double ReplayScale(const TGlyphPointer* R, const TGlyphData* D) {
  if (R->Size == 0 || D->Info.ID.Size == 0) return 1;
  const double F = double(R->Size) / double(D->Info.ID.Size);
  return std::isfinite(F) ? F : 1;
}

}  // namespace

TTextPartSize TCachedVectorText::GetGlyphInfo(int32_t Line, int32_t Index, int32_t& X) {
  std::lock_guard<TSysLock> G(GGlyphLock);
  TGlyphLine* L = GetLine(Line);
  TGlyphPointer* R = L ? L->GetGlyph(Index) : nullptr;
  // X is set before the glyph is looked up, so a reference whose outline is missing still reports
  // its pen position.
  X = R ? R->X : 0;
  TGlyphData* D = FindReferenced(R);
  if (!D) return {};
  TTextPartSize S{D->Info.TextSize, D->Info.FontSize};
  const double F = ReplayScale(R, D);
  if (F == 1) return S;
  // A glyph stored at another size: its sizes follow the outline to the
  // size of the reference, or the advance would stay at the first size.
  TTextSize& TS = S.TextSize;
  // Must be computed before Left and Width are overwritten. Rounding the right ink edge up and the
  // left towards zero keeps a positive-side outline covered: Left 1, Width 10, Advance 12 at F =
  // 1.5 give InkRight 17, Advance 18, Left 1, Width 16 and Right 1, and the three parts still add
  // up to the advance.
  const int32_t InkRight = VectorTextCeil((double(TS.Left) + TS.Width) * F);
  TS.Advance = VectorTextRound(TS.Advance * F);
  TS.Left = VectorTextTrunc(TS.Left * F);
  TS.Width = int32_t(std::clamp<int64_t>(int64_t(InkRight) - TS.Left, INT32_MIN, INT32_MAX));
  TS.Right = int32_t(std::clamp<int64_t>(int64_t(TS.Advance) - InkRight, INT32_MIN, INT32_MAX));
  TFontSize& FS = S.FontSize;
  // Each part is rounded up on its own and the height is their sum, so the three agree: 9 and 3 at
  // F = 1.5 become 14 and 5, height 19 rather than 18.
  FS.Ascent = VectorTextCeil(FS.Ascent * F);
  FS.Descent = VectorTextCeil(FS.Descent * F);
  FS.Height = int32_t(std::clamp<int64_t>(int64_t(FS.Ascent) + FS.Descent, INT32_MIN, INT32_MAX));
  return S;
}

TPath TCachedVectorText::GetGlyphData(int32_t Line, int32_t Index) {
  std::lock_guard<TSysLock> G(GGlyphLock);
  TGlyphLine* L = GetLine(Line);
  TGlyphPointer* R = L ? L->GetGlyph(Index) : nullptr;
  TGlyphData* D = FindReferenced(R);
  if (!D) return {};
  const float F = float(ReplayScale(R, D));
  // Scaling works on a copy; changing the stored path would alter every other reference to the
  // glyph.
  TPath P = D->Path;
  // Count is the number of items in use and may differ from the vector's size, so the loop stops
  // at whichever ends first.
  for (int32_t I = 0; I < P.Count && size_t(I) < P.Items.size(); ++I) {
    P.Items[size_t(I)].Pt.X *= F;
    P.Items[size_t(I)].Pt.Y *= F;
  }
  return P;
}

// ---- Streams --------------------------------------------------------------------------------

namespace {

// Bytes a record needs at least: a glyph reference (X, size, glyph, name
// length), a line (glyph count), a glyph record of the glyph-cache stream
// (glyph, five sizes, size, item count) and a path item.
constexpr int64_t MinReferenceBytes = 4 + 4 + 2 + 4;
constexpr int64_t MinLineBytes = 4;
// 30 bytes, for a glyph without path items; real records are larger, so the check made with it
// refuses only counts that cannot fit.
constexpr int64_t MinGlyphRecordBytes = 2 + 5 * 4 + 4 + 4;
constexpr int64_t PathItemBytes = 4 + 4 + 4;

[[noreturn]] void NotLoadable(const char16_t* What, const char16_t* Field, int64_t Value) {
  throw EGlyphStreamError(String(What) + u" not loadable: " + Field + u" " + IntToStr(int32_t(Value)) +
                          u" exceeds the stream");
}

// Bytes left in the stream; -1 when it cannot tell.
int64_t Remaining(TStream* S) {
  // A position beyond the end counts as 0 bytes left, which keeps -1 free to mean that the size is
  // unknown.
  const int64_t Size = S->GetSize();
  return Size < 0 ? -1 : std::max<int64_t>(Size - S->GetPosition(), 0);
}

// A count of records of at least Each bytes that the rest of the stream can hold.
int32_t ReadCount(TStream* S, int64_t Each, const char16_t* What, const char16_t* Field) {
  // The count is read first so that its own four bytes are not part of what is left. The product
  // is taken in 64 bits, where it cannot overflow: 5 references of 14 bytes need 70, so with 40
  // bytes left the count is refused. When the size is unknown only negative counts are refused
  // here.
  const int32_t N = S->ReadInteger();
  const int64_t Left = Remaining(S);
  if (N < 0 || (Left >= 0 && int64_t(N) * Each > Left)) NotLoadable(What, Field, N);
  return N;
}

String ReadName(TStream* S, const char16_t* What) {
  const int32_t N = ReadCount(S, 2, What, u"name length");
  String Name;
  // Read in pieces so that a stream that cannot tell its size still costs
  // only what it really holds.
  uint8_t Buf[4096];
  while (int32_t(Name.size()) < N) {
    // At most 2048 units per round, as the buffer holds 4096 bytes and a unit takes two.
    const int32_t Chunk = std::min<int32_t>(N - int32_t(Name.size()), int32_t(sizeof(Buf) / 2));
    if (S->ReadBuffer(Buf, Chunk * 2) != Chunk * 2) NotLoadable(What, u"name length", N);
    // The low byte comes first: 0x41 0x00 gives the unit 0x0041, whatever the byte order of the
    // machine.
    for (int32_t I = 0; I < Chunk; ++I) Name.push_back(char16_t(Buf[2 * I] | (Buf[2 * I + 1] << 8)));
  }
  return Name;
}

void WriteName(TStream* S, const String& Name) {
  S->WriteInteger(int32_t(Name.size()));
  S->WriteWideString(Name);
}

const char16_t* const VectorTextWhat = u"Vector text stream";
const char16_t* const GlyphCacheWhat = u"Glyph cache stream";

}  // namespace

void WriteToStream(TVectorText* Text, TStream* Stream) {
  // The order and width of these writes are the format: ReadFromStream takes the fields back one
  // by one with nothing in between to resynchronise on. A new field has to be added at the same
  // place in both.
  const TFontMetrics& M = Text->GetMetrics();
  Stream->WriteInteger(Text->GetLineCount());
  Stream->WriteInteger(M.Ascent);
  Stream->WriteInteger(M.Descent);
  Stream->WriteSingle(M.UnderlinePos);
  Stream->WriteSingle(M.UnderlineThickness);
  Stream->WriteSingle(M.Reserved5);
  Stream->WriteSingle(M.Reserved6);
  for (int32_t I = 0; I < Text->GetLineCount(); ++I) {
    // The cast sits inside the loop, so a text without lines is written whatever its class. For
    // another class with lines the exception comes after the header has gone into the stream.
    auto* Cached = dynamic_cast<TCachedVectorText*>(Text);
    if (!Cached) throw EConvertError(u"Invalid type cast");
    TGlyphLine* L = Cached->GetLine(I);
    const int32_t N = L ? L->GetCount() : 0;
    Stream->WriteInteger(N);
    for (int32_t J = 0; J < N; ++J) {
      TGlyphPointer* R = L->GetGlyph(J);
      Stream->WriteInteger(R->X);
      Stream->WriteSingle(R->Size);
      Stream->WriteWord(R->Glyph);
      WriteName(Stream, R->Name);
    }
  }
}

void ReadFromStream(TVectorText*& Text, TStream* Stream, const TReadCacheCallback& Callback) {
  // Cleared before the first read, so an exception at any later point leaves the caller with nil.
  Text = nullptr;
  Stream->SetPosition(0);
  // This first check still counts the 24 bytes of metrics as room for lines; 6 lines would pass on
  // them alone. Hence the second check once the metrics are read.
  const int32_t LineCount = ReadCount(Stream, MinLineBytes, VectorTextWhat, u"line count");
  TFontMetrics M;
  M.Ascent = Stream->ReadInteger();
  M.Descent = Stream->ReadInteger();
  M.UnderlinePos = Stream->ReadSingle();
  M.UnderlineThickness = Stream->ReadSingle();
  M.Reserved5 = Stream->ReadSingle();
  M.Reserved6 = Stream->ReadSingle();
  // The header is read: the line count must fit what follows it.
  const int64_t Left = Remaining(Stream);
  if (Left >= 0 && int64_t(LineCount) * MinLineBytes > Left) NotLoadable(VectorTextWhat, u"line count", LineCount);

  // Creates one object per line, which is why the count is checked beforehand. The TRef releases
  // the half-filled text if a later read throws; Detach at the end hands the reference to the
  // caller.
  TRef<TCachedVectorText> T = MakeRef<TCachedVectorText>(M, LineCount);
  for (int32_t I = 0; I < LineCount; ++I) {
    TGlyphLine* L = T->GetLine(I);
    const int32_t N = ReadCount(Stream, MinReferenceBytes, VectorTextWhat, u"glyph count");
    for (int32_t J = 0; J < N; ++J) {
      const int32_t X = Stream->ReadInteger();
      const float Size = Stream->ReadSingle();
      const uint16_t Glyph = Stream->ReadWord();
      const String Name = ReadName(Stream, VectorTextWhat);
      L->Add(Name, Glyph, X, Size);
      // Runs after the reference is added and before the next one is read, so a callback must
      // leave this stream's position as it found it.
      if (Callback) (void)Callback(Name);
    }
  }
  Text = T.Detach();
}

void WriteCacheToStream(TGlyphCache* Cache, TStream* Stream) {
  // The count comes before the name, and ReadGlyphCache depends on that order. Advance and Height
  // are not written because the reader rebuilds them from their parts.
  Stream->WriteInteger(Cache->GetCount());
  WriteName(Stream, Cache->Name);
  for (int32_t I = 0; I < Cache->GetCount(); ++I) {
    const TGlyphData* G = Cache->GetGlyph(I);
    Stream->WriteWord(G->Info.ID.Glyph);
    Stream->WriteInteger(G->Info.TextSize.Left);
    Stream->WriteInteger(G->Info.TextSize.Width);
    Stream->WriteInteger(G->Info.TextSize.Right);
    Stream->WriteInteger(G->Info.FontSize.Ascent);
    Stream->WriteInteger(G->Info.FontSize.Descent);
    Stream->WriteSingle(G->Info.ID.Size);
    Stream->WriteInteger(G->Path.Count);
    for (int32_t J = 0; J < G->Path.Count; ++J) {
      const TPathItem& It = G->Path.Items[size_t(J)];
      Stream->WriteSingle(It.Pt.X);
      Stream->WriteSingle(It.Pt.Y);
      Stream->WriteInteger(It.Kind);
    }
  }
}

namespace {

// Adds in 64 bits and clamps, since values from a stream could overflow an int32_t sum.
int32_t AddClamped(int32_t A, int32_t B) {
  return int32_t(std::clamp<int64_t>(int64_t(A) + B, INT32_MIN, INT32_MAX));
}

void ReadGlyphCache(TGlyphCache* Cache, TStream* Stream) {
  Cache->Clear();
  // Read without ReadCount because the name stands between the count and the records; the check
  // below waits until the name is consumed, so its bytes do not count as room for glyphs.
  const int32_t N = Stream->ReadInteger();
  Cache->Name = ReadName(Stream, GlyphCacheWhat);
  const int64_t Left = Remaining(Stream);
  if (N < 0 || (Left >= 0 && int64_t(N) * MinGlyphRecordBytes > Left)) NotLoadable(GlyphCacheWhat, u"glyph count", N);
  for (int32_t I = 0; I < N; ++I) {
    TGlyphData* G = Cache->Add();
    TGlyphInfo& Info = G->Info;
    Info.ID.Glyph = Stream->ReadWord();
    Info.TextSize.Left = Stream->ReadInteger();
    Info.TextSize.Width = Stream->ReadInteger();
    Info.TextSize.Right = Stream->ReadInteger();
    // Left 1, Width 10 and Right 1 give an advance of 12.
    Info.TextSize.Advance = AddClamped(AddClamped(Info.TextSize.Left, Info.TextSize.Width), Info.TextSize.Right);
    Info.FontSize.Ascent = Stream->ReadInteger();
    Info.FontSize.Descent = Stream->ReadInteger();
    Info.FontSize.Height = AddClamped(Info.FontSize.Ascent, Info.FontSize.Descent);
    Info.ID.Size = Stream->ReadSingle();
    const int32_t M = ReadCount(Stream, PathItemBytes, GlyphCacheWhat, u"item count");
    for (int32_t J = 0; J < M; ++J) {
      // X and Y are read into locals because C++ leaves the order in which arguments are evaluated
      // open; only the last read may stand inside the call.
      const float X = Stream->ReadSingle();
      const float Y = Stream->ReadSingle();
      AddPathItem(G->Path, X, Y, Stream->ReadInteger());
    }
  }
}

}  // namespace

TGlyphCache* ReadFontCacheItemFromStream(TFontCache* FontCache, TStream* Stream) {
  // Held for the whole read: the cache joins the list before it is filled, and other threads must
  // not find it half read.
  std::lock_guard<TSysLock> G(GGlyphLock);
  auto* Cache = new TGlyphCache();
  FontCache->AddGlyphCache(Cache);
  try {
    ReadGlyphCache(Cache, Stream);
  } catch (...) {
    // A half-read font would shadow a good one read later under its name.
    FontCache->RemoveGlyphCache(Cache);
    // The exception goes on to the caller after the cache has been removed and freed, so the raw
    // pointer must not be used past this point.
    throw;
  }
  return Cache;
}

// ---- Laying out into the cache ------------------------------------------------------------

TVectorText* AllocCachedVectorText(TFontParams& Font, TStringList* Lines) {
  TRef<TVectorizer> V = TRef<TVectorizer>::Adopt(ALLOCVECTORIZER());
  if (!V) return nullptr;
  // Done before the metrics are taken, so that metrics and glyphs come from the same font.
  if (!V->TrueTypeCheck(Font)) Font.Name = u"Arial";
  const int32_t Count = Lines ? Lines->GetCount() : 0;
  TRef<TCachedVectorText> T = MakeRef<TCachedVectorText>(V->GetFontMetrics(Font), Count);
  TFontCache* Storage = GlyphStorage();
  // Held over the whole loop, so the storage cannot be emptied between finding a font and adding a
  // glyph to it.
  std::lock_guard<TSysLock> G(GGlyphLock);
  for (int32_t I = 0; I < Count; ++I) {
    const String S = Lines->GetString(I);
    TRef<TTextElementEx> E = TRef<TTextElementEx>::Adopt(V->AllocText(Font, S, 1, int32_t(S.size())));
    // A string that yields no element keeps its line, just without glyphs, so line numbers still
    // match the string list.
    if (!E) continue;
    for (int32_t J = 0; J < E->GetGlyphCount(); ++J) {
      TGlyphInfo Info;
      E->GetGlyphsInfo(J, Info);
      // Looked up by the name the vectorizer reports for the glyph, not by Font.Name; the
      // reference below stores the same name, which is what makes the replay find it.
      TGlyphCache* C = Storage->FindFont(Info.ID.Name);
      if (!C) {
        C = new TGlyphCache();
        C->Name = Info.ID.Name;
        Storage->AddGlyphCache(C);
      }
      // The outline is taken only the first time a glyph is met, at the size used then. If that
      // was 20 and this text uses 40, the reference records 40 and the replay scales by 2.
      if (!C->FindGlyph(Info.ID.Glyph)) {
        TPath P;
        (void)V->GetGlyph(Info.ID, P);
        int32_t Index;
        C->Add(Info, P, Index);
      }
      T->GetLine(I)->Add(Info.ID.Name, Info.ID.Glyph, Info.X, Info.ID.Size);
    }
  }
  return T.Detach();
}
