#pragma once
// The file list's thumbnail item: a thumbnail control whose copies (made by
// the item view while it moves or drags items) keep the class, so that the
// file list recognises its own thumbnails among the view's cells.
#include "toolkit/lists/FrameSlideItem.h"

class TFrameSlideItemEx : public TFrameSlideItem {
public:
  using TFrameSlideItem::TFrameSlideItem;

  // A TFrameSlideItemEx of the same view on AFrame, a copy of this one.
  TFrameSlideItem* Duplicate(TDrawFrame* AFrame) override;
};
