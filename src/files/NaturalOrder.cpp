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
