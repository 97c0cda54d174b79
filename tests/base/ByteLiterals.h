#pragma once
// Byte fixtures written as lists of byte values: B({0xC3, 0xA9}).

#include <initializer_list>
#include <string>

#include "base/Types.h"

inline TByteArray B(std::initializer_list<int> V) {
  TByteArray R;
  for (int X : V) R.push_back(uint8_t(X));
  return R;
}

inline std::string S8(std::initializer_list<int> V) {
  std::string R;
  for (int X : V) R += char(uint8_t(X));
  return R;
}
