/*
 * Turns layout strings into shared format objects and finds the converter between two of them. A
 * string is parsed when Intern first meets it; later lookups return the object from its hash
 * bucket. Each format heads a list of the converters that read from it, which GetConvertOperator
 * searches and extends. Start-up fills the PF_ globals, then registers special converters on those
 * formats, then arranges for the table to be freed at exit, and each format frees its own list.
 */
#include "graphics/core/SysPixelFormat.h"

#include <cstdlib>
#include <mutex>

#include "base/UTF8.h"

// ---- Format objects ---------------------------------------------------------

bool TPixelFormat::IsFormat(const TPixelFormat* F, const String& Text) {
  if (!F) return Text.empty();
  return F->FormatStr.ToString() == Text;
}

String TPixelFormat::GetFormatStr(const TPixelFormat* F) { return F ? F->FormatStr.ToString() : String(); }

namespace {
// Widths beyond this make the string invalid rather than overflow the sums.
constexpr int32_t MaxChannelBits = 65535;

bool ChannelKindOf(uint8_t C, TChannelDesc& D) {
  D.Letter = C;
  // The caller reuses one descriptor for the whole string, so without this reset the A in "r8A8"
  // would inherit the mark from r.
  D.Premul = 0;
  switch (C) {
    case 'X': D.Kind = ck_Filler; return true;
    case 'r': D.Premul = 1; [[fallthrough]];
    case 'R': D.Kind = ck_Red; return true;
    case 'g': D.Premul = 1; [[fallthrough]];
    case 'G': D.Kind = ck_Green; return true;
    case 'b': D.Premul = 1; [[fallthrough]];
    case 'B': D.Kind = ck_Blue; return true;
    case 'y': D.Premul = 1; [[fallthrough]];
    case 'Y':
    case 'A': D.Kind = ck_Alpha; return true;
    default: return false;
  }
}

// Channels most significant first; false for an invalid string.
bool ParseLayout(const TByteString& S, std::vector<TChannelDesc>& Out) {
  TChannelDesc Cur;
  bool HaveLetter = false, HaveDigits = false;
  int32_t Width = 0;
  // A width is complete only when the next letter or the end of the string arrives, so both call
  // Close. In "R5G6B5" the G stores R with 5 bits, and the final call stores B. It must run before
  // ChannelKindOf overwrites Cur.
  auto Close = [&]() {
    if (!HaveDigits) return true;  // a letter without digits is ignored
    if (Width < 1) return false;
    Cur.Bits = Width;
    Out.push_back(Cur);
    HaveDigits = false;
    Width = 0;
    return true;
  };
  for (int32_t I = 0; I < S.GetLen(); ++I) {
    const uint8_t C = S.GetChar(I);
    if (C >= '0' && C <= '9') {
      if (!HaveLetter) return false;
      Width = Width * 10 + (C - '0');
      // Checked at each digit, so Width reaches at most 655359 before it is refused.
      if (Width > MaxChannelBits) return false;
      HaveDigits = true;
      continue;
    }
    if (!Close()) return false;
    if (!ChannelKindOf(C, Cur)) return false;
    HaveLetter = true;
  }
  return Close();
}
}  // namespace

TCommonPixelFormat::TCommonPixelFormat(const TByteString& Str) {
  FormatStr = Str;
  std::vector<TChannelDesc> Parsed;
  // Reversed to start at the least significant channel: "R5G6B5" is kept as B, G, R. A failed
  // parse may leave some channels in Parsed, and these are dropped.
  if (ParseLayout(Str, Parsed)) Channels.Channels.assign(Parsed.rbegin(), Parsed.rend());
  for (const TChannelDesc& D : Channels.Channels) {
    if (D.Premul) Premultiplied = true;
    if (D.Bits % 8 != 0) HasBitFields = true;
    if (D.Kind >= ck_Red && D.Kind <= ck_Blue) HasColor = true;
    // Grey and alpha share one kind, so only the letter tells them apart.
    if (D.Kind == ck_Alpha) (D.Letter == 'A' ? HasAlpha : HasGray) = true;
    BitsPerPixel += D.Bits;
  }
  // Rounds up to whole bytes: 15 bits give 14 / 8 + 1 = 2. Without channels, -1 / 8 truncates to
  // 0, so the size is 1 and never 0.
  BytesPerPixel = (BitsPerPixel - 1) / 8 + 1;
}

void TCommonPixelFormat::Dispose() {
  TConvertOperator* C = FConverters.exchange(nullptr);
  while (C) {
    TConvertOperator* Next = C->FNext;
    C->Free();
    C = Next;
  }
  TPixelFormat::Dispose();
}

// ---- Intern table -------------------------------------------------------------

struct TFormatTable {
  // Must stay a power of two, because Intern masks the hash with BucketCount - 1.
  static constexpr int BucketCount = 16;
  std::atomic<TCommonPixelFormat*> Buckets[BucketCount] = {};
  TSysLock Lock;

  // Stops at Until. New entries go in at the head, so the stretch from the current head to the one
  // seen before locking holds just what other threads added meanwhile.
  static TCommonPixelFormat* Find(TCommonPixelFormat* From, TCommonPixelFormat* Until, const TByteString& S) {
    for (TCommonPixelFormat* F = From; F != Until; F = F->FNextInBucket)
      if (F->FormatStr == S) return F;
    return nullptr;
  }

  TCommonPixelFormat* Intern(const TByteString& S) {
    std::atomic<TCommonPixelFormat*>& Head = Buckets[S.GetUTF8Hash() & (BucketCount - 1)];
    TCommonPixelFormat* Seen = Head.load(std::memory_order_acquire);
    if (TCommonPixelFormat* F = Find(Seen, nullptr, S)) return F;
    std::lock_guard<TSysLock> G(Lock);
    TCommonPixelFormat* Now = Head.load(std::memory_order_acquire);
    if (TCommonPixelFormat* F = Find(Now, Seen, S)) return F;
    auto* F = new TCommonPixelFormat(TByteString(S).Copy(0, ByteStrMaxCount, true));
    KeepForProcessLife(F);  // interned formats live until FreeAll at exit
    // The link must be set before the store below, since from then on other threads walk through
    // this entry without the lock.
    F->FNextInBucket = Now;
    Head.store(F, std::memory_order_release);
    return F;
  }

  // Frees every format (and with it its converters).
  void FreeAll() {
    // No lock is taken, so no other thread may still be using formats at this point.
    for (auto& Head : Buckets) {
      TCommonPixelFormat* F = Head.exchange(nullptr);
      while (F) {
        TCommonPixelFormat* Next = F->FNextInBucket;
        F->Free();
        F = Next;
      }
    }
  }
};

namespace {
TFormatTable FormatTable;

TCommonPixelFormat* Resolve(TPixelFormat* F) {
  if (!F) return nullptr;
  if (auto* C = dynamic_cast<TCommonPixelFormat*>(F)) return C;
  return FormatTable.Intern(F->FormatStr);
}

TPixelFormat* SysGetPixelFormat(const String& S) { return FormatTable.Intern(StringToByteString(S)); }

// The list belongs to one source, so comparing Dest is enough. The newest entry comes first, which
// is how a converter from SetConvertOperator hides an older one.
TConvertOperator* FindConverter(TConvertOperator* From, TConvertOperator* Until, TPixelFormat* Dest) {
  for (TConvertOperator* C = From; C != Until; C = C->Next())
    if (C->Dest() == Dest) return C;
  return nullptr;
}

bool IsByteLayout(const TCommonPixelFormat* F) {
  for (const TChannelDesc& D : F->Channels.Channels)
    if (D.Bits != 8) return false;
  return true;
}

// The simplest converter that fits is chosen. "Y16" fails the byte test although 16 is a multiple
// of 8, so "Y16" to "Y8" gets a TBitConvertor.
TConvertOperator* MakeConverter(TCommonPixelFormat* Dest, TCommonPixelFormat* Src) {
  if (Dest == Src) return new TDirectConvertor(Src->BytesPerPixel);
  if (IsByteLayout(Dest) && IsByteLayout(Src)) return new TByteConvertor(Dest->Channels, Src->Channels);
  return new TBitConvertor(Dest->Channels, Dest->BytesPerPixel, Src->Channels, Src->BytesPerPixel);
}

TPixelConverter* SysGetConverter(TPixelFormat* Dest, TPixelFormat* Src) { return GetConvertOperator(Dest, Src); }
}  // namespace

TConvertOperator* GetConvertOperator(TPixelFormat* Dest, TPixelFormat* Src) {
  TCommonPixelFormat* D = Resolve(Dest);
  TCommonPixelFormat* S = Resolve(Src);
  if (!D || !S) return nullptr;
  TConvertOperator* Seen = S->FConverters.load(std::memory_order_acquire);
  if (TConvertOperator* C = FindConverter(Seen, nullptr, D)) return C;
  std::lock_guard<TSysLock> G(S->FLock);
  TConvertOperator* Now = S->FConverters.load(std::memory_order_acquire);
  if (TConvertOperator* C = FindConverter(Now, Seen, D)) return C;
  TConvertOperator* C = MakeConverter(D, S);
  KeepForProcessLife(C);  // cached with its source format
  // These fields must be complete before the release store, as readers do not take FLock.
  C->FDest = D;
  C->FSource = S;
  C->FNext = Now;
  S->FConverters.store(C, std::memory_order_release);
  return C;
}

void SetConvertOperator(TPixelFormat* Dest, TPixelFormat* Src, TConvertOperator* Operator) {
  TCommonPixelFormat* D = Resolve(Dest);
  TCommonPixelFormat* S = Resolve(Src);
  if (!Operator) return;
  if (!D || !S) {
    // The caller's reference is taken over even when nothing can be registered, so it is released
    // here.
    Operator->Free();
    return;
  }
  KeepForProcessLife(Operator);
  Operator->FDest = D;
  Operator->FSource = S;
  std::lock_guard<TSysLock> G(S->FLock);
  // A relaxed load is enough because insertions are made under FLock. An older converter for the
  // pair stays linked behind the new one, so pointers already handed out remain valid.
  Operator->FNext = S->FConverters.load(std::memory_order_relaxed);
  S->FConverters.store(Operator, std::memory_order_release);
}

// ---- Globals and start-up ---------------------------------------------------------

TGetPixelFormatFunc GetPixelFormat = &SysGetPixelFormat;
TGetConverterFunc GetConverter = &SysGetConverter;

TPixelFormat* PF_GRAY8 = nullptr;
TPixelFormat* PF_ALPHA8 = nullptr;
TPixelFormat* PF_GRAY16 = nullptr;
TPixelFormat* PF_BGR8 = nullptr;
TPixelFormat* PF_BGRA8 = nullptr;
TPixelFormat* PF_BGRA16 = nullptr;
TPixelFormat* PF_RGB8 = nullptr;
TPixelFormat* PF_RGBA8 = nullptr;
TPixelFormat* PF_RGB565 = nullptr;
TPixelFormat* PF_RGB555 = nullptr;
TPixelFormat* PF_BGRX8 = nullptr;
TPixelFormat* PF_PREMULBGRA8 = nullptr;
TPixelFormat* PF_PREMULRGBA8 = nullptr;
TPixelFormat* PF_BMP565 = nullptr;
TPixelFormat* PF_BMP555 = nullptr;

namespace {
// The PF_ globals must be filled by now: for a nil format SetConvertOperator frees the operator
// and registers nothing. Each pair needs its own object, since an operator holds one pair and one
// list link.
void RegisterSpecialConverters() {
  TPixelFormat* A8 = GetPixelFormat(u"A8");
  TPixelFormat* Y8 = GetPixelFormat(u"Y8");
  SetConvertOperator(PF_RGB8, A8, new TAYtoRGBConvertor);
  SetConvertOperator(PF_BGR8, A8, new TAYtoRGBConvertor);
  SetConvertOperator(PF_RGB8, Y8, new TAYtoRGBConvertor);
  SetConvertOperator(PF_BGR8, Y8, new TAYtoRGBConvertor);
  // TRGBToRGBA keeps the order of the three colour bytes, so it joins only formats of equal order;
  // PF_RGB8 to PF_BGRA8 gets a TByteConvertor instead.
  SetConvertOperator(PF_RGBA8, PF_RGB8, new TRGBToRGBA);
  SetConvertOperator(PF_BGRA8, PF_BGR8, new TRGBToRGBA);
  SetConvertOperator(PF_RGB8, PF_RGBA8, new TRGBAToRGB);
  SetConvertOperator(PF_BGR8, PF_BGRA8, new TRGBAToRGB);
  SetConvertOperator(PF_BGR8, PF_BMP565, new TR5G6B5ToBGR8);
  SetConvertOperator(PF_BGR8, PF_BMP555, new TX1R5G5B5ToBGR8);
  // The added alpha is 255, for which plain and premultiplied colours are equal, so the same class
  // serves here.
  SetConvertOperator(PF_PREMULBGRA8, PF_BGR8, new TRGBToRGBA);
  SetConvertOperator(PF_PREMULRGBA8, PF_RGB8, new TRGBToRGBA);
  SetConvertOperator(PF_PREMULBGRA8, PF_BGRA8, new TBGRAToPremulBGRA);
  SetConvertOperator(PF_PREMULRGBA8, PF_RGBA8, new TBGRAToPremulBGRA);
  SetConvertOperator(PF_BGRA8, PF_PREMULBGRA8, new TPremulBGRAToBGRA);
  SetConvertOperator(PF_RGBA8, PF_PREMULRGBA8, new TPremulBGRAToBGRA);
}

std::once_flag InitOnce;

// Runs before the leak report, which was registered when the first object
// was made.
void FinalizePixelFormats() { FormatTable.FreeAll(); }

// Static objects in one source file are built in order of definition, so this one must stay below
// FormatTable, which its constructor fills.
struct TPixelFormatInit {
  TPixelFormatInit() { InitDefPixelFormats(); }
} PixelFormatInit;
}  // namespace

void InitDefPixelFormats() {
  std::call_once(InitOnce, [] {
    PF_GRAY8 = GetPixelFormat(u"Y8");
    PF_ALPHA8 = GetPixelFormat(u"A8");
    PF_GRAY16 = GetPixelFormat(u"Y16");
    PF_BGR8 = GetPixelFormat(u"R8G8B8");
    PF_BGRA8 = GetPixelFormat(u"A8R8G8B8");
    PF_BGRA16 = GetPixelFormat(u"A16R16G16B16");
    PF_RGB8 = GetPixelFormat(u"B8G8R8");
    PF_RGBA8 = GetPixelFormat(u"A8B8G8R8");
    PF_RGB565 = GetPixelFormat(u"B5G6R5");
    PF_RGB555 = GetPixelFormat(u"B5G5R5X1");
    PF_BGRX8 = GetPixelFormat(u"X8B8G8R8");
    PF_PREMULBGRA8 = GetPixelFormat(u"A8r8g8b8");
    PF_PREMULRGBA8 = GetPixelFormat(u"A8b8g8r8");
    PF_BMP565 = GetPixelFormat(u"R5G6B5");
    PF_BMP555 = GetPixelFormat(u"X1R5G5B5");
    RegisterSpecialConverters();
    // Exit handlers and static destructors run in reverse order, so the formats are freed while
    // FormatTable still exists.
    std::atexit(FinalizePixelFormats);
  });
}
