#include "files/NaturalOrder.h"

#include "base/CaseFolding.h"

namespace {

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// End of the run that starts at I (digits or other characters).
size_t RunEnd(const String& S, size_t I) {
  if (I >= S.size()) return I;
  const bool Digits = IsDigit(S[I]);
  while (I < S.size() && IsDigit(S[I]) == Digits) ++I;
  return I;
}

int32_t CompareUnits(const String& A, size_t I, size_t LenA, const String& B, size_t J, size_t LenB) {
  for (size_t K = 0; K < LenA && K < LenB; ++K)
    if (A[I + K] != B[J + K]) return int32_t(A[I + K]) - int32_t(B[J + K]);
  return int32_t(LenA) - int32_t(LenB);
}

}  // namespace

int32_t CmpStrNum(const String& A, const String& B, int32_t Mode) {
  size_t I = 0, J = 0;
  while (I < A.size() || J < B.size()) {
    const size_t EA = RunEnd(A, I), EB = RunEnd(B, J);
    const bool DigA = EA > I && IsDigit(A[I]);
    const bool DigB = EB > J && IsDigit(B[J]);
    int32_t R = 0;
    if (DigA && DigB) {
      const size_t LenA = EA - I, LenB = EB - J;
      if (LenA == LenB) {
        R = CompareUnits(A, I, LenA, B, J, LenB);
      } else {
        const int32_t D = int32_t(LenA) - int32_t(LenB);
        size_t ZA = I, ZB = J;
        while (ZA < EA && A[ZA] == u'0') ++ZA;
        while (ZB < EB && B[ZB] == u'0') ++ZB;
        if (EA - ZA == EB - ZB) {
          R = CompareUnits(A, ZA, EA - ZA, B, ZB, EB - ZB);
          if (R == 0) R = -D;  // more leading zeros first
        } else {
          R = int32_t(EA - ZA) - int32_t(EB - ZB);
        }
      }
    } else {
      if (EA == I && EB == J) return 0;
      R = CompareFoldEx(A, B, int32_t(I) + 1, int32_t(J) + 1, int32_t(EA - I), int32_t(EB - J));
      if (R == 0 && Mode == 0) R = CompareUnits(A, I, EA - I, B, J, EB - J);
    }
    if (R != 0) return R;
    I = EA;
    J = EB;
  }
  return 0;
}

int32_t CmpNames(const String& A, const String& B) { return CmpStrNum(A, B, 0); }

namespace {

// Key units. A text run is its folded units, a run end, then its own units
// (the tie-break of runs that differ only in letter case); character units
// are moved up by KeyUnitShift so the run end sorts below all of them. A
// digit run is a mark that sorts as a digit against text (no text unit folds
// to a digit), the count of its significant digits, those digits, and
// KeyZerosBase minus its length (more leading zeros first).
constexpr char16_t KeyRunEnd = 1;
constexpr char16_t KeyUnitShift = 2;
constexpr char16_t KeyDigitRun = u'0' + KeyUnitShift;
constexpr char16_t KeyZerosBase = 0xFFFF;
constexpr size_t KeyMaxDigits = 65000;

bool IsKeyUnit(int32_t U) { return U < 0xD800 || (U > 0xDFFF && U <= 0xFFFF - KeyUnitShift); }

// Writes key units at P, high byte first: bytes compared in order then
// compare as the units do.
class TKeyWriter {
public:
  explicit TKeyWriter(char* At) : P(At) {}
  void Put(uint32_t U) {
    *P++ = char(U >> 8);
    *P++ = char(U & 0xFF);
  }
  char* P;
};

bool PutTextRunKey(const String& Name, size_t I, size_t E, TKeyWriter& W) {
  for (size_t K = I; K < E; ++K) {
    if (!IsKeyUnit(Name[K])) return false;
    const int32_t F = FoldCodePoint(Name[K]);
    if (!IsKeyUnit(F) || IsDigit(char16_t(F))) return false;
    W.Put(uint32_t(F + KeyUnitShift));
  }
  W.Put(KeyRunEnd);
  for (size_t K = I; K < E; ++K) W.Put(uint32_t(Name[K] + KeyUnitShift));
  return true;
}

}  // namespace

bool AppendNaturalSortKey(const String& Name, std::string& Keys) {
  const size_t Start = Keys.size();
  // Room for the longest key: a text run takes one unit more than twice its
  // length, a digit run three more than its length; one-unit runs of digits
  // give four units per unit of the name.
  Keys.resize(Start + 4 * Name.size() * 2);
  TKeyWriter W(Keys.data() + Start);
  for (size_t I = 0; I < Name.size();) {
    const size_t E = RunEnd(Name, I);
    if (IsDigit(Name[I])) {
      size_t Z = I;
      while (Z < E && Name[Z] == u'0') ++Z;
      if (E - I >= KeyMaxDigits) {
        Keys.resize(Start);
        return false;
      }
      W.Put(KeyDigitRun);
      W.Put(uint32_t(E - Z));
      for (size_t K = Z; K < E; ++K) W.Put(Name[K]);
      W.Put(uint32_t(KeyZerosBase - (E - I)));
    } else if (!PutTextRunKey(Name, I, E, W)) {
      Keys.resize(Start);
      return false;
    }
    I = E;
  }
  Keys.resize(size_t(W.P - Keys.data()));
  return true;
}
