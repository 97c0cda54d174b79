#pragma once
// Scroll bar thickness of the lists (design pixels).
#include <cstdint>
inline constexpr int32_t CSCROLLWIDTH = 10;
