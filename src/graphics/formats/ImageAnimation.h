#pragma once
// What an image object keeps to play a picture cell by cell: the animation
// parameters read from its "AnimEnable", "AnimColumns", "AnimRows",
// "AnimCount", "AnimInterval", "AnimRepCount" and "AnimOffset" keys.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "graphics/geometry/FloatTypes.h"

struct TImageAnimationParams {
  bool Enabled = false;
  int32_t Columns = 1;
  int32_t Rows = 1;
  int32_t Count = 1;
  std::vector<int32_t> Delays;  // milliseconds
  int32_t RepCount = 0;         // 0: endless
  double Offset = 0.0;
};
inline const TImageAnimationParams DEF_ANIMPARAMS{};

// Count delays from a comma list: the items as integers (0 for one that
// does not convert), the last item repeated; 100 each for an empty text.
void StringToDelays(const TByteString& Text, TImageAnimationParams& Params);
bool IsEqualAnimParams(const TImageAnimationParams& A, const TImageAnimationParams& B);
// The cell (Column, Row) of a Width x Height picture of Columns x Rows cells.
TFloatRect CalcRect(int32_t Width, int32_t Height, int32_t Columns, int32_t Rows, int32_t Column, int32_t Row);
