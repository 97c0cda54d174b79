#include "base/CaseFolding.h"

#include <algorithm>
#include <mutex>

#include "base/TextUnits.h"
#include "base/UTF8.h"

namespace {

#include "base/CaseFoldingData.inc"

TCharPage* PageChain = nullptr;  // newest page first
std::once_flag BuildOnce;

TCharPage* PageOf(int32_t C) {
  TCharPage* P = CaseFoldingTables[C >> 8];
  return P ? P : TCharPage::Init(C);
}

void DecodeRuns(std::span<const TPackedCasePair> Runs) {
  int32_t C = 0;
  for (const TPackedCasePair& R : Runs) {
    const int32_t N = R.Count < 0 ? -int32_t(R.Count) : R.Count;
    for (int32_t K = 0; K < N; ++K) {
      C += R.Step;
      const int32_t To = R.Count > 0 ? C + R.Distance : C - R.Distance;
      PageOf(C)->Folds[C & 0xFF] = uint16_t(To & 0xFFFF);
    }
  }
}

void BuildTables() {
  // The data arrays, not the spans: this runs during static initialisation.
  DecodeRuns(CommonCaseFoldingData);
  DecodeRuns(SimpleCaseFoldingData);
  for (const TFullCasePair& F : FullCaseFoldingData)
    PageOf(F.Code)->AddFill(F.Code, std::u16string(reinterpret_cast<const char16_t*>(F.Units), F.Len));
}

// Frees the pages at exit. The table entries are cleared first, so code that
// still folds from another module's exit code sees every code point fold to
// itself instead of freed pages.
struct TCaseFoldingUnit {
  TCaseFoldingUnit() { InitCaseFolding(); }
  ~TCaseFoldingUnit() {
    std::fill(std::begin(CaseFoldingTables), std::end(CaseFoldingTables), nullptr);
    TCharPage* P = PageChain;
    PageChain = nullptr;
    while (P) {
      TCharPage* Next = P->NextPage;
      P->Free();
      P = Next;
    }
  }
} CaseFoldingUnit;

struct TFoldRange {
  int32_t Start;  // 0-based
  int32_t Count;
};

// Start from 1 (below 1 counts as 1); Count cut to the units left.
TFoldRange ClipRange(const String& S, int32_t Start, int32_t Count) {
  const TClippedRange R = ClipFrom1(S.size(), Start, Count);
  return {int32_t(R.Off), int32_t(R.Len)};
}

// Reads the code point at Pos of S, a surrogate pair only when its low half is
// still before End; returns the units taken in Len.
inline int32_t ReadCodePoint(const String& S, int32_t Pos, int32_t End, int32_t& Len) {
  const char16_t U = S[Pos];
  if (IsHighSurrogate(U) && Pos + 1 < End && IsLowSurrogate(S[Pos + 1])) {
    Len = 2;
    return CombineSurrogates(U, S[Pos + 1]);
  }
  Len = 1;
  return U;
}

template <bool Full>
int32_t FoldToBuf(const String& S, int32_t Start, int32_t Count, std::span<char16_t> Buf, int32_t& BufLen,
                  int32_t MaxLen) {
  const TFoldRange R = ClipRange(S, Start, Count);
  const int32_t BufSize = int32_t(std::min<size_t>(Buf.size(), 0x7FFFFFFF));
  MaxLen = std::min(MaxLen, BufSize);
  if (BufLen < 0) return 0;
  const int32_t End = R.Start + R.Count;
  int32_t I = R.Start;
  int32_t D = BufLen;
  while (I < End && D < MaxLen) {
    int32_t Len;
    const int32_t C = ReadCodePoint(S, I, End, Len);
    const TCharPage* Page = CaseFoldingTables[C >> 8];
    if constexpr (Full) {
      const int32_t N = TCharPage::GetFoldFull(Page, C, Buf, D, BufSize);
      if (N == 0) break;
      D += N;
    } else {
      const int32_t F = TCharPage::GetFold(Page, C);
      if (F >= 0x10000) {
        if (D + 1 >= MaxLen) break;
        EncodeSurrogates(uint32_t(F), Buf[D], Buf[D + 1]);
        D += 2;
      } else {
        Buf[D++] = char16_t(F);
      }
    }
    I += Len;
  }
  BufLen = D;
  return I - R.Start;
}

template <bool Full>
String FoldRange(const String& S, int32_t Start, int32_t Count) {
  TFoldRange R = ClipRange(S, Start, Count);
  String Result;
  Result.reserve(R.Count);
  char16_t Buf[1024];
  while (R.Count > 0) {
    int32_t Len = 0;
    const int32_t Used = FoldToBuf<Full>(S, R.Start + 1, R.Count, Buf, Len, 1024);
    Result.append(Buf, Len);
    if (Used <= 0) break;
    R.Start += Used;
    R.Count -= Used;
  }
  return Result;
}

// Three-way comparison of N units of A from I and of B from J (0-based).
int32_t CompareCore(const String& A, int32_t I, const String& B, int32_t J, int32_t N) {
  int32_t K = 0;
  while (K < N && A[I + K] == B[J + K]) ++K;
  if (K == N) return 0;
  // Compare a surrogate pair whole when the difference is in its low half.
  if (K > 0 && IsHighSurrogate(A[I + K - 1])) --K;
  int32_t KA = K, KB = K;
  int32_t Result = 0;
  while (KA < N && KB < N) {
    int32_t LA, LB;
    const int32_t CA = ReadCodePoint(A, I + KA, I + N, LA);
    const int32_t CB = ReadCodePoint(B, J + KB, J + N, LB);
    Result = TCharPage::GetFold(CaseFoldingTables[CA >> 8], CA) - TCharPage::GetFold(CaseFoldingTables[CB >> 8], CB);
    if (Result != 0) break;
    KA += LA;
    KB += LB;
  }
  return Result;
}

}  // namespace

TCharPage* CaseFoldingTables[CaseFoldingPageCount] = {};

const std::span<const TPackedCasePair> CommonCaseFolding(CommonCaseFoldingData);
const std::span<const TPackedCasePair> SimpleCaseFolding(SimpleCaseFoldingData);
const std::span<const TFullCasePair> FullCaseFolding(FullCaseFoldingData);

void InitCaseFolding() { std::call_once(BuildOnce, BuildTables); }

TCharPage* TCharPage::Init(int32_t CodePoint) {
  TCharPage* P = new TCharPage;
  P->NextPage = PageChain;
  PageChain = P;
  P->PageIndex = CodePoint >> 8;
  P->PlaneBase = CodePoint & 0xFF0000;
  CaseFoldingTables[P->PageIndex] = P;
  for (int32_t I = 0; I < 256; ++I) P->Folds[I] = uint16_t((P->PageIndex * 256 + I) & 0xFFFF);
  return P;
}

void TCharPage::AddFill(int32_t CodePoint, const std::u16string& Folding) {
  if (Folding.empty()) return;
  if (FullFolds.empty()) {
    FullStart = CodePoint;
    FullFolds.resize(256 - (CodePoint & 0xFF));
  }
  const int32_t Slot = CodePoint - FullStart;
  if (Slot < 0 || Slot >= int32_t(FullFolds.size())) return;  // out of order or another page
  FullFolds[Slot] = Folding;
  FullCount = std::max(FullCount, Slot + 1);
}

int32_t TCharPage::GetFoldFull(const TCharPage* Page, int32_t CodePoint, std::span<char16_t> Dest, int32_t Index,
                               int32_t MaxCount) {
  if (Index < 0) return 0;
  const int64_t Limit = std::min<int64_t>(MaxCount, int64_t(Dest.size()));
  if (Page && !Page->FullFolds.empty() && uint32_t(CodePoint - Page->FullStart) < uint32_t(Page->FullCount)) {
    const std::u16string& F = Page->FullFolds[CodePoint - Page->FullStart];
    const int32_t N = int32_t(F.size());
    if (N > 0) {
      if (Index + N > Limit) return 0;
      std::copy(F.begin(), F.end(), Dest.begin() + Index);
      return N;
    }
  }
  const int32_t F = GetFold(Page, CodePoint);
  if (F < 0x10000) {
    if (Index >= Limit) return 0;
    Dest[Index] = char16_t(F);
    return 1;
  }
  if (Index + 1 >= Limit) return 0;
  EncodeSurrogates(uint32_t(F), Dest[Index], Dest[Index + 1]);
  return 2;
}

void TCharPage::Dispose() {
  FullFolds.clear();
  FullFolds.shrink_to_fit();
  TRefObject::Dispose();
}

String FoldCase(const String& S, int32_t Start, int32_t Count) { return FoldRange<false>(S, Start, Count); }

String FoldCaseFull(const String& S, int32_t Start, int32_t Count) { return FoldRange<true>(S, Start, Count); }

int32_t FoldCase2Buf(const String& S, int32_t Start, int32_t Count, std::span<char16_t> Buf, int32_t& BufLen,
                     int32_t MaxLen) {
  return FoldToBuf<false>(S, Start, Count, Buf, BufLen, MaxLen);
}

int32_t FoldCaseFull2Buf(const String& S, int32_t Start, int32_t Count, std::span<char16_t> Buf, int32_t& BufLen,
                         int32_t MaxLen) {
  return FoldToBuf<true>(S, Start, Count, Buf, BufLen, MaxLen);
}

bool CompareFold(const String& A, const String& B) {
  if (A.size() != B.size()) return false;
  return CompareCore(A, 0, B, 0, int32_t(A.size())) == 0;
}

int32_t CompareFoldEx(const String& A, const String& B, int32_t StartA, int32_t StartB, int32_t CountA,
                      int32_t CountB) {
  const TFoldRange RA = ClipRange(A, StartA, CountA);
  const TFoldRange RB = ClipRange(B, StartB, CountB);
  if (RA.Count != RB.Count) {
    const int32_t R = CompareCore(A, RA.Start, B, RB.Start, std::min(RA.Count, RB.Count));
    return R != 0 ? R : RA.Count - RB.Count;
  }
  return CompareCore(A, RA.Start, B, RB.Start, RA.Count);
}
