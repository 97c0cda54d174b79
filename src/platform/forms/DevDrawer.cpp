/*
 * Keeps the window handle, the drawing area and a single pending update rectangle for derived
 * drawers, which supply the actual drawing.
 */
#include "platform/forms/DevDrawer.h"

#include <utility>

void TDevDrawer::SetDevParams(uint64_t AHandle, const TRect& Rect) {
  Origin = Rect.TopLeft();
  Size = RectSize(Rect);
  Handle = AHandle;
}

void TDevDrawer::AddUpdateRect(const TRect& Rect) {
  if (IsRectEmpty(UpdateRect)) {
    UpdateRect = IsRectEmpty(Rect) ? EmptyRect : Rect;
    return;
  }
  if (IsRectEmpty(Rect)) return;
  // The union is a bounding box: {0, 0, 10, 10} and {90, 90, 100, 100} give {0, 0, 100, 100}.
  UpdateRect = {Min(UpdateRect.Left, Rect.Left), Min(UpdateRect.Top, Rect.Top), Max(UpdateRect.Right, Rect.Right),
                Max(UpdateRect.Bottom, Rect.Bottom)};
}

TRect TDevDrawer::EndUpdate() { return std::exchange(UpdateRect, NullRect); }

bool TDevDrawer::Present(TRefreshParams*) { return false; }
