#include "base/BasicTypes.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

#include "base/RefObject.h"

namespace {

String AsciiToString(const char* P, std::size_t N) { return String(P, P + N); }

}  // namespace

// ---- TRange -----------------------------------------------------------------

void TRange::SetRange(int32_t First, int32_t LastIndex) {
  Start = First;
  Count = int32_t(int64_t(LastIndex) - First + 1);
}

bool TRange::IsEqual(const TRange& Other) const {
  if (IsEmpty()) return Other.IsEmpty();
  return Start == Other.Start && Count == Other.Count;
}

bool TRange::Assign(const TRange& Other) {
  if (Start == Other.Start && Count == Other.Count) return false;
  *this = Other;
  return true;
}

int32_t TRange::Intersect(const TRange& Other) {
  const int64_t NewStart = std::max(Start, Other.Start);
  const int64_t NewLast = std::min(int64_t(Start) + Count - 1, int64_t(Other.Start) + Other.Count - 1);
  Start = int32_t(NewStart);
  Count = int32_t(std::max<int64_t>(NewLast - NewStart + 1, std::numeric_limits<int32_t>::min()));
  return Count;
}

void TRange::AddPoint(int32_t I) {
  if (IsEmpty()) {
    Start = I;
    Count = 1;
    return;
  }
  const int64_t First = std::min<int64_t>(I, Start);
  const int64_t LastIndex = std::max<int64_t>(I, int64_t(Start) + Count - 1);
  Start = int32_t(First);
  Count = int32_t(LastIndex - First + 1);
}

String TRange::ToString() const {
  if (IsEmpty()) return u"Empty";
  return IntToStr(Start) + u":" + IntToStr(Last());
}

// ---- Text conversions ---------------------------------------------------------

String IntToStr(int32_t Value) { return Int64ToStr(Value); }

String Int64ToStr(int64_t Value) {
  char B[24];
  const auto R = std::to_chars(B, B + sizeof B, Value);
  return AsciiToString(B, std::size_t(R.ptr - B));
}

String IntToStrLen(int32_t Value, int32_t Len, char16_t FillChar) {
  String S = IntToStr(Value);
  if (int64_t(S.size()) < Len) S.insert(S.begin(), std::size_t(Len) - S.size(), FillChar);
  return S;
}

String IntToHex(int64_t Value, int32_t Digits) {
  char B[24];
  const auto R = std::to_chars(B, B + sizeof B, uint64_t(Value), 16);
  String S;
  const std::size_t N = std::size_t(R.ptr - B);
  if (Digits > 0 && std::size_t(Digits) > N) S.assign(std::size_t(Digits) - N, u'0');
  for (const char* P = B; P < R.ptr; ++P) S += char16_t(*P >= 'a' ? *P - 'a' + 'A' : *P);
  return S;
}

std::string FloatToText(double Value, int32_t Decimals) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  // 340 places hold the shortest digits of every double, the smallest
  // subnormal's included (they lie 324 places after the point).
  Decimals = std::clamp(Decimals, 0, 340);

  // The shortest digits that read back to the same double; rounding to
  // Decimals then works on that decimal text, half away from zero, so the
  // value a user typed rounds as written (0.125 to 2 places gives 0.13).
  char B[40];
  const auto R = std::to_chars(B, B + sizeof B, std::fabs(Value), std::chars_format::scientific);
  std::string Mant;
  Mant += B[0];
  const char* E = B + 1;
  if (*E == '.') {
    ++E;
    while (E < R.ptr && *E != 'e') Mant += *E++;
  }
  const int Exp = std::atoi(std::string(E + 1, static_cast<const char*>(R.ptr)).c_str());

  // Mant holds the digits, PointPos of them before the decimal point.
  int PointPos = Exp + 1;
  if (PointPos < 1) {
    Mant.insert(0, std::size_t(1 - PointPos), '0');
    PointPos = 1;
  }
  const std::size_t Keep = std::size_t(PointPos) + std::size_t(Decimals);
  if (Mant.size() < Keep + 1) Mant.append(Keep + 1 - Mant.size(), '0');
  const bool RoundUp = Mant[Keep] >= '5';
  Mant.resize(Keep);
  if (RoundUp) {
    std::size_t I = Keep;
    while (I > 0) {
      --I;
      if (Mant[I] == '9') {
        Mant[I] = '0';
      } else {
        ++Mant[I];
        break;
      }
      if (I == 0) {
        Mant.insert(0, 1, '1');
        ++PointPos;
      }
    }
  }

  std::string Int = Mant.substr(0, std::size_t(PointPos));
  std::string Frac = Mant.substr(std::size_t(PointPos));
  const std::size_t NZ = Int.find_first_not_of('0');
  Int = NZ == std::string::npos ? "0" : Int.substr(NZ);
  const std::size_t LastNZ = Frac.find_last_not_of('0');
  Frac.resize(LastNZ == std::string::npos ? 0 : LastNZ + 1);
  // A negative value that rounds to zero is written as plain 0.
  std::string Text;
  if (Value < 0 && (Int != "0" || !Frac.empty())) Text += '-';
  Text += Int;
  if (!Frac.empty()) Text += '.' + Frac;
  return Text;
}

String FloatToStr(double Value, int32_t Digits) {
  const std::string T = FloatToText(Value, Digits);
  return AsciiToString(T.data(), T.size());
}

String Words2WideString(const uint16_t* Words, int32_t Start, int32_t Count) {
  if (Count < 1 || !Words) return String();
  String S(std::size_t(Count), u'\0');
  std::memcpy(S.data(), Words + Start, std::size_t(Count) * 2);
  return S;
}

bool GetStrPart(const String& S, int32_t& Pos, String& Part, char16_t Delimiter) {
  const int64_t Len = int64_t(S.size());
  if (Len == 0 || Pos > Len) return false;
  if (Pos < 1)
    Pos = 1;
  else if (S[std::size_t(Pos) - 1] == Delimiter)
    ++Pos;
  const std::size_t From = std::size_t(Pos) - 1;
  std::size_t To = S.find(Delimiter, From);
  if (To == String::npos) To = S.size();
  Part = S.substr(From, To - From);
  Pos = int32_t(To + 1);
  return true;
}

String GUID2Str(const TGUID& Guid) {
  String S = u"{";
  S += IntToHex(Guid.D1, 8) + u"-" + IntToHex(Guid.D2, 4) + u"-" + IntToHex(Guid.D3, 4) + u"-";
  for (int I = 0; I < 8; ++I) {
    if (I == 2) S += u"-";
    S += IntToHex(Guid.D4[I], 2);
  }
  return S + u"}";
}

TGUID CreateGUID() {
  TGUID G;
  if (CoCreateGuid(G) != 0) {
    uint8_t B[16];
    for (uint8_t& X : B) X = uint8_t(std::rand() & 0xFF);
    std::memcpy(&G, B, 16);
  }
  return G;
}

bool IsEqualGUIDs(const TGUID& A, const TGUID& B) { return std::memcmp(&A, &B, sizeof(TGUID)) == 0; }

uint32_t GetSystemCodePage() {
  // The environment's character set, read without touching the process locale.
  static const uint32_t Saved = [] {
    struct TEntry {
      const char* Name;
      uint32_t CodePage;
    };
    static const TEntry Table[] = {
        {"UTF-8", 65001},       {"ANSI_X3.4-1968", 20127}, {"ISO-8859-1", 28591}, {"ISO-8859-2", 28592},
        {"ISO-8859-5", 28595},  {"ISO-8859-7", 28597},     {"ISO-8859-9", 28599}, {"ISO-8859-15", 28605},
        {"KOI8-R", 20866},      {"KOI8-U", 21866},         {"CP1251", 1251},      {"CP1252", 1252},
        {"EUC-JP", 20932},      {"SHIFT_JIS", 932},        {"GB2312", 936},       {"GBK", 936},
        {"GB18030", 54936},     {"BIG5", 950},             {"EUC-KR", 51949},
    };
    uint32_t CP = 65001;
    locale_t L = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (L == locale_t(0)) L = newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    if (L != locale_t(0)) {
      const char* Name = nl_langinfo_l(CODESET, L);
      for (const TEntry& E : Table)
        if (Name && strcasecmp(Name, E.Name) == 0) CP = E.CodePage;
      freelocale(L);
    }
    return CP;
  }();
  return Saved;
}

// ---- Arithmetic -----------------------------------------------------------------

int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
  if (C == 0) throw EDivByZero(u"Division by zero");
  return int32_t(int64_t(A) * int64_t(B) / int64_t(C));
}

int32_t Ceil(float Value) {
  const int32_t T = int32_t(Value);
  return (Value - float(T) > 0) ? T + 1 : T;
}

// ---- Rectangles ---------------------------------------------------------------

bool IntersectRect(TRect& R, const TRect& A, const TRect& B) {
  const TRect X{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                std::min(A.Bottom, B.Bottom)};
  if (IsRectEmpty(X)) {
    R = EmptyRect;
    return false;
  }
  R = X;
  return true;
}

bool IsIntersectRect(const TRect& A, const TRect& B) {
  TRect R;
  return IntersectRect(R, A, B);
}

void CutRect(const TRect& Whole, const TRect& Hole, TRect (&Pieces)[4]) {
  TRect H;
  if (!IntersectRect(H, Whole, Hole)) {
    Pieces[0] = Whole;
    Pieces[1] = Pieces[2] = Pieces[3] = EmptyRect;
    return;
  }
  Pieces[0] = {Whole.Left, Whole.Top, Whole.Right, H.Top};
  Pieces[1] = {Whole.Left, H.Bottom, Whole.Right, Whole.Bottom};
  Pieces[2] = {Whole.Left, H.Top, H.Left, H.Bottom};
  Pieces[3] = {H.Right, H.Top, Whole.Right, H.Bottom};
}

bool UnionRect(TRect& R, const TRect& A, const TRect& B) {
  const bool EA = IsRectEmpty(A), EB = IsRectEmpty(B);
  if (EA && EB) {
    R = EmptyRect;
    return false;
  }
  if (EA) {
    R = B;
    return true;
  }
  if (EB) {
    R = A;
    return true;
  }
  R = {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
  return true;
}

bool IsEqualRects(const TRect& A, const TRect& B) {
  if (A == B) return true;
  return IsRectEmpty(A) && IsRectEmpty(B);
}

// ---- Byte conversions -----------------------------------------------------------

uint32_t BytesToCardinal(const uint8_t* P, std::size_t Offset) {
  P += Offset;
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

uint32_t BytesToCardinalBE(const uint8_t* P, std::size_t Offset) {
  P += Offset;
  return uint32_t(P[3]) | uint32_t(P[2]) << 8 | uint32_t(P[1]) << 16 | uint32_t(P[0]) << 24;
}

int64_t BytesToInt64(const uint8_t* P, std::size_t Offset) {
  return int64_t(uint64_t(BytesToCardinal(P, Offset)) | uint64_t(BytesToCardinal(P, Offset + 4)) << 32);
}

int64_t BytesToInt64BE(const uint8_t* P, std::size_t Offset) {
  return int64_t(uint64_t(BytesToCardinalBE(P, Offset)) << 32 | uint64_t(BytesToCardinalBE(P, Offset + 4)));
}

float BytesToSingle(const uint8_t* P, std::size_t Offset) {
  const uint32_t U = BytesToCardinal(P, Offset);
  float F;
  std::memcpy(&F, &U, 4);
  return F;
}

double BytesToDouble(const uint8_t* P, std::size_t Offset) {
  const uint64_t U = uint64_t(BytesToInt64(P, Offset));
  double D;
  std::memcpy(&D, &U, 8);
  return D;
}

void CardinalToBytes(uint32_t V, uint8_t* P, std::size_t Offset) {
  P += Offset;
  for (int I = 0; I < 4; ++I) P[I] = uint8_t(V >> (8 * I));
}

void Int64ToBytes(int64_t Value, uint8_t* P, std::size_t Offset) {
  const uint64_t V = uint64_t(Value);
  CardinalToBytes(uint32_t(V), P, Offset);
  CardinalToBytes(uint32_t(V >> 32), P, Offset + 4);
}

void SingleToBytes(float Value, uint8_t* P, std::size_t Offset) {
  uint32_t U;
  std::memcpy(&U, &Value, 4);
  CardinalToBytes(U, P, Offset);
}

void DoubleToBytes(double Value, uint8_t* P, std::size_t Offset) {
  uint64_t U;
  std::memcpy(&U, &Value, 8);
  Int64ToBytes(int64_t(U), P, Offset);
}

// ---- Growth -------------------------------------------------------------------

namespace {

bool GrowFrom(int32_t NeedCount, int32_t& Capacity, int32_t Initial) {
  if (NeedCount < Capacity) return false;
  if (Capacity < 1) Capacity = Initial;
  constexpr int32_t Top = std::numeric_limits<int32_t>::max();
  do {
    // Doubling past 32 bits would wrap; the largest count is the last step.
    Capacity = Capacity > Top / 2 ? Top : Capacity * 2;
  } while (NeedCount >= Capacity && Capacity < Top);
  return true;
}

}  // namespace

bool NeedGrow(int32_t NeedCount, int32_t& Capacity, int32_t ItemSize) {
  return GrowFrom(NeedCount, Capacity, ItemSize <= 8 ? 8 : ItemSize <= 16 ? 4 : 2);
}

bool NeedGrowInt(int32_t NeedCount, int32_t& Capacity) { return GrowFrom(NeedCount, Capacity, 8); }

// ---- Low-memory filler ----------------------------------------------------------

namespace {

struct TLowMemBlocks {
  static constexpr int32_t MaxBlocks = 32768;
  std::mutex Lock;
  std::vector<void*> Blocks;
  ~TLowMemBlocks() {
    for (void* P : Blocks) std::free(P);
  }
};

TLowMemBlocks LowMemBlocks;

}  // namespace

int32_t FillLowMem(int32_t BlockSize) {
  constexpr uintptr_t Limit = uintptr_t(1) << 32;
  std::lock_guard<std::mutex> G(LowMemBlocks.Lock);
  auto& Blocks = LowMemBlocks.Blocks;
  while (BlockSize >= 4 && int32_t(Blocks.size()) < TLowMemBlocks::MaxBlocks) {
    void* P = std::malloc(std::size_t(BlockSize));
    if (!P) break;
    if (reinterpret_cast<uintptr_t>(P) <= Limit) {
      Blocks.push_back(P);
    } else {
      std::free(P);
      BlockSize /= 2;
    }
  }
  return int32_t(Blocks.size());
}
