/*
 * Repeats a brush picture over the part of a rectangle that lies inside the destination, either
 * copying the tiles or blending them by their alpha. Blending needs a destination in one of two
 * formats; for others, FillBrush converts the whole bitmap to a work copy, blends there and brings
 * the painted area back. DrawBrushedRect draws a frame by sending its four clipped edges through
 * FillBrush.
 */
#include "graphics/vector/SysBitmapUtils.h"

#include <algorithm>

#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/ops/BitmapOps.h"
#include "graphics/vector/BitmapUtils.h"

void FillBrush(TSysBitmap* Dst, const TRect& R, TImage* Brush, const TPoint& P, bool CopyOnly) {
  if (!Dst || !Dst->PixelFormat || !Brush || !Brush->Store || IsRectEmpty(R)) return;
  const int32_t TW = Brush->Width(), TH = Brush->Height();
  if (TW < 1 || TH < 1) return;
  // Clipping changes only what is painted: the grid below is still anchored at P, so the pattern
  // does not shift.
  const TRect Area = Rect(std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, Dst->Width),
                          std::min(R.Bottom, Dst->Height));
  if (IsRectEmpty(Area)) return;
  const bool BrushAlpha = Brush->Params.PixelFormat && Brush->Params.PixelFormat->HasAlpha;
  const bool Copy = !BrushAlpha || CopyOnly;

  TBitmap* Tile = nullptr;
  TSysBitmap* Work = Dst;
  TRef<TSysBitmap> WorkCopy;
  bool ToBGRA = false;
  if (Copy) {
    Tile = Brush->Store->GetBitmap(0, Dst->PixelFormat, nullptr);
  } else {
    // The tile is requested as a TSysBitmap, which the static_casts in the loop rely on.
    Tile = Brush->Store->GetBitmap(0, PF_BGRA8, TSysBitmap::Class());
    // A destination with alpha is blended as PF_BGRA8 and one without as PF_BGR8; this also
    // selects the draw routine below.
    ToBGRA = Dst->PixelFormat->HasAlpha;
    TPixelFormat* WorkPF = ToBGRA ? PF_BGRA8 : PF_BGR8;
    if (Dst->PixelFormat != WorkPF) {
      WorkCopy = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(Dst->Width, Dst->Height, WorkPF));
      if (!WorkCopy) return;
      // Blending reads the pixels underneath, so the work copy must hold the destination's current
      // content first.
      WorkCopy->Assign(Dst);
      Work = WorkCopy.Get();
    }
  }
  if (!Tile) return;

  const int32_t X0 = BrushGridStart(Area.Left, P.X, TW);
  const int32_t Y0 = BrushGridStart(Area.Top, P.Y, TH);
  // The counters are 64 bits wide so that X + TW and Y + TH cannot overflow near the end of the
  // int32_t range.
  for (int64_t Y = Y0; Y < Area.Bottom; Y += TH)
    for (int64_t X = X0; X < Area.Right; X += TW) {
      // Tiles at the border are cut to Area, and SrcPos skips the same amount in the tile. With
      // 8-pixel tiles, a tile at X = 0 and Area.Left = 5, the first part starts at 5 and reads
      // from tile column 5; the next starts at 8 and reads from column 0.
      const TRect Part = Rect(int32_t(std::max<int64_t>(X, Area.Left)), int32_t(std::max<int64_t>(Y, Area.Top)),
                              int32_t(std::min<int64_t>(X + TW, Area.Right)),
                              int32_t(std::min<int64_t>(Y + TH, Area.Bottom)));
      const TPoint SrcPos{Part.Left - int32_t(X), Part.Top - int32_t(Y)};
      if (Copy)
        Work->AssignPixels(Part, Tile, SrcPos);
      else if (ToBGRA)
        (void)BGRA8_To_BGRA8_AlphaDraw(Work, static_cast<TSysBitmap*>(Tile), Part, SrcPos);
      else
        (void)BGRA8_To_BGR8_AlphaDraw(Work, static_cast<TSysBitmap*>(Tile), Part, SrcPos);
    }
  // Only Area goes back, so pixels outside it do not pass through the format conversion.
  if (WorkCopy) Dst->AssignPixels(Area, WorkCopy.Get(), Area.TopLeft());
}

void DrawBrushedRect(TSysBitmap* Dst, const TRect& R, TImage* Brush, const TRect& ClipRect) {
  const TRect Edges[4] = {Rect(R.Left, R.Top, R.Right, R.Top + 1), Rect(R.Left, R.Top, R.Left + 1, R.Bottom),
                          Rect(R.Right - 1, R.Top + 1, R.Right, R.Bottom),
                          Rect(R.Left + 1, R.Bottom - 1, R.Right - 1, R.Bottom)};
  for (const TRect& E : Edges) {
    TRect C;
    // The grid starts at R's corner and not at C's, so the pattern stays in place whatever
    // ClipRect cuts off.
    if (IntersectRect(C, E, ClipRect)) FillBrush(Dst, C, Brush, R.TopLeft(), false);
  }
}
