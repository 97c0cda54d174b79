/*
 * Holds the default font parameters, the default way to get a block bitmap from a producer, and
 * the ownership of glyph bitmaps: a list owns its items, an item its image, and the image the
 * bitmap.
 */
#include "slideshow/imagery/TextProducer.h"

#include <utility>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"

TAllocTextProducerFunc ALLOCTEXTPRODUCER = nullptr;

TBitmap* TTextProducer::GetBlockBitmap(const TFColorA& TextColor, const TFColorA& BgColor, bool Underline,
                                       bool StrikeOut, double Scale, const TFloatPoint& Point) {
  // The reference frees the new image on return, so the caller gets a duplicate of its bitmap and
  // not the bitmap itself.
  TRef<TImage> Image =
      TRef<TImage>::Adopt(GetBitmapEx(TextColor, BgColor, Underline, StrikeOut, String(), Scale, Point));
  TBitmap* B = Image ? Image->GetOriginalBitmap() : nullptr;
  return B ? B->Duplicate() : nullptr;
}

TFontParams DefFontParams() {
  TFontParams F;
  F.Name = u"Arial";
  F.Size = 72.0f;
  F.Colors.Color = CL_WHITE;
  F.Colors.BkColor = TFColor{1, 0, 0};
  F.Colors.BkTransparent = false;
  return F;
}

TTxtBmpItem::TTxtBmpItem(TDirectBitmap* ABitmap) : Bitmap(ABitmap) {
  if (Bitmap) Image = ALLOCIMAGEFROMBITMAP(Bitmap, true, String());
}

TRect TTxtBmpItem::GetAroundBox() const {
  if (!Image) return EmptyRect;
  return {Pos.X, Pos.Y, Pos.X + Image->Width(), Pos.Y + Image->Height()};
}

int32_t TTxtBmpList::Add(TTxtBmpItem* Item) {
  if (Items.size() == Items.capacity()) Items.reserve(Items.empty() ? 16 : Items.size() * 2);
  Items.push_back(Item);
  return int32_t(Items.size()) - 1;
}

// The bitmap belongs to the image and goes with it, so its pointer is only cleared; freeing it
// here as well would free it twice.
void TTxtBmpItem::Dispose() {
  FreeImage(Image);
  Bitmap = nullptr;
  TRefObject::Dispose();
}

void TTxtBmpList::FreeItems() {
  for (TTxtBmpItem*& I : Items) TRefObject::Free(std::exchange(I, nullptr));
  Items.clear();
}
