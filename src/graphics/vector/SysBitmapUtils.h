#pragma once
// Brush tiling on row-table bitmaps (TSysBitmap destinations).

#include "base/BasicTypes.h"

class TImage;
class TSysBitmap;

// Tiles Rect with the brush picture on a grid through P. Without alpha in the
// brush, or with CopyOnly, tiles are copied (converted to Dst's format);
// otherwise they are blended in PF_BGRA8 over Dst (through a PF_BGRA8 or
// PF_BGR8 work copy when Dst has another format). An empty brush draws
// nothing.
void FillBrush(TSysBitmap* Dst, const TRect& Rect, TImage* Brush, const TPoint& P, bool CopyOnly);
// Four one-pixel edges of Rect cut to ClipRect, tiled from Rect's top-left.
void DrawBrushedRect(TSysBitmap* Dst, const TRect& Rect, TImage* Brush, const TRect& ClipRect);
