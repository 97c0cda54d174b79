/*
 * Turns a delay text into one delay per cell, compares two sets of animation parameters and maps a
 * column and row to the cell's rectangle.
 */
#include "graphics/formats/ImageAnimation.h"

#include "base/ByteStringList.h"

void StringToDelays(const TByteString& Text, TImageAnimationParams& Params) {
  const int32_t Count = std::max(Params.Count, 0);
  Params.Delays.assign(size_t(Count), 100);
  const TCommaList L = CommaList(Text);
  const int32_t Items = L.GetCount();
  if (Items == 0) return;
  // Surplus items are dropped and cells without one take the last: with Count 4, "50,80" gives 50,
  // 80, 80, 80.
  const int32_t Taken = std::min(Items, Count);
  for (int32_t I = 0; I < Taken; ++I) Params.Delays[size_t(I)] = L.ToInt(I, 0);
  const int32_t Last = L.ToInt(Items - 1, 0);
  for (int32_t I = Taken; I < Count; ++I) Params.Delays[size_t(I)] = Last;
}

bool IsEqualAnimParams(const TImageAnimationParams& A, const TImageAnimationParams& B) {
  return A.Enabled == B.Enabled && A.Columns == B.Columns && A.Rows == B.Rows && A.Count == B.Count &&
         A.RepCount == B.RepCount && A.Offset == B.Offset && A.Delays == B.Delays;
}

TFloatRect CalcRect(int32_t Width, int32_t Height, int32_t Columns, int32_t Rows, int32_t Column, int32_t Row) {
  // Cell sizes stay fractional, so neighbours share an edge: width 100 in 3 columns puts column 1
  // at 33.33 to 66.67.
  const double CW = double(Width) / Columns, CH = double(Height) / Rows;
  return {float(Column * CW), float(Row * CH), float((Column + 1) * CW), float((Row + 1) * CH)};
}
