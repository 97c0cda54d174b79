#include "slideshow/imagery/TextProducer.h"

#include <utility>

#include "graphics/images/BitmapStore.h"

TAllocTextProducerFunc ALLOCTEXTPRODUCER = nullptr;

TFontParams DefFontParams() {
  TFontParams F;
  F.Name = u"Arial";
  F.Size = 72.0f;
  F.Colors.Color = CL_WHITE;
  F.Colors.BkColor = TFColor{1, 0, 0};
  F.Colors.BkTransparent = false;
  return F;
}

void TTxtBmpItem::Dispose() {
  FreeImage(Image);
  TRefObject::Dispose();
}

void TTxtBmpList::FreeItems() {
  for (TTxtBmpItem*& I : Items) TRefObject::Free(std::exchange(I, nullptr));
  Items.clear();
}
