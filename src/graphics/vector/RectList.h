#pragma once
// Rectangle lists: the areas a text bitmap really covers, hit tests against
// them, and regions kept free of overlaps (AppendRectToRgn).

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

struct TRectList {
  std::vector<TRect> Items;  // the length is the capacity: 4 first, then doubling
  int32_t Count = 0;
};

void RectMove(TRect& R, int32_t DX, int32_t DY);
// Count := 0 and the array is released.
void InitRects(TRectList& L);
void ClearRects(TRectList& L);
inline bool IsRectsEmpty(const TRectList& L) { return L.Count == 0; }
// Appends R and returns its index; an empty R is not added (-1).
int32_t AddRect(TRectList& L, const TRect& R);
// The smallest rectangle holding all rectangles in use; EmptyRect for none.
TRect GetAroundRect(const TRectList& L);
// Adds R to the region: the pieces of R not covered yet are appended, cut so
// that no two rectangles overlap. Existing rectangles stay, except that a
// single one lying inside R is replaced by R.
void AppendRectToRgn(TRectList& L, const TRect& R);
void AssignRectList(TRectList& Dst, const TRectList& Src);
void RectsMove(TRectList& L, int32_t DX, int32_t DY);
// Left <= X < Right and Top <= Y < Bottom for some rectangle in use.
bool PtInRectList(const TRectList& L, int32_t X, int32_t Y);

// A rectangle list handed on as an object; it holds its own copy.
class TRectListWrapper : public TRefObject {
public:
  explicit TRectListWrapper(const TRectList& AList);
  TRectList List;
};
