#include "base/UTF8.h"

std::string StringToSysPath(const String& S) {
  std::string R;
  R.reserve(S.size());
  for (std::size_t I = 0; I < S.size(); ++I) {
    uint32_t C = S[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
      C = 0x10000 + ((C - 0xD800) << 10) + (uint32_t(S[I + 1]) - 0xDC00);
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      C = 0xFFFD;
    }
    if (C < 0x80) {
      R += char(C);
    } else if (C < 0x800) {
      R += char(0xC0 | (C >> 6));
      R += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      R += char(0xE0 | (C >> 12));
      R += char(0x80 | ((C >> 6) & 0x3F));
      R += char(0x80 | (C & 0x3F));
    } else {
      R += char(0xF0 | (C >> 18));
      R += char(0x80 | ((C >> 12) & 0x3F));
      R += char(0x80 | ((C >> 6) & 0x3F));
      R += char(0x80 | (C & 0x3F));
    }
  }
  return R;
}

String SysPathToString(const std::string& S) {
  String R;
  R.reserve(S.size());
  const auto* P = reinterpret_cast<const unsigned char*>(S.data());
  const std::size_t N = S.size();
  std::size_t I = 0;
  while (I < N) {
    const unsigned char B = P[I];
    int Extra;
    uint32_t C;
    if (B < 0x80) {
      R += char16_t(B);
      ++I;
      continue;
    } else if (B >= 0xC2 && B <= 0xDF) {
      Extra = 1;
      C = B & 0x1F;
    } else if (B >= 0xE0 && B <= 0xEF) {
      Extra = 2;
      C = B & 0x0F;
    } else if (B >= 0xF0 && B <= 0xF4) {
      Extra = 3;
      C = B & 0x07;
    } else {
      R += char16_t(0xFFFD);
      ++I;
      continue;
    }
    bool Ok = true;
    for (int K = 1; Ok && K <= Extra; ++K) {
      if (I + K >= N || (P[I + K] & 0xC0) != 0x80)
        Ok = false;
      else
        C = (C << 6) | (P[I + K] & 0x3F);
    }
    if (!Ok || (Extra == 2 && C < 0x800) || (Extra == 3 && (C < 0x10000 || C > 0x10FFFF))) {
      R += char16_t(0xFFFD);
      ++I;
      continue;
    }
    if (C >= 0x10000) {
      C -= 0x10000;
      R += char16_t(0xD800 + (C >> 10));
      R += char16_t(0xDC00 + (C & 0x3FF));
    } else {
      R += char16_t(C);
    }
    I += std::size_t(Extra) + 1;
  }
  return R;
}
