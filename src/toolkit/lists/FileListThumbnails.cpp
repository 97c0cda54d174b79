// The file list's thumbnail mode: the item view and its thumbnail cells.
#include <utility>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/FrameSlideItem.h"
#include "toolkit/lists/FrameTreeIcon.h"
#include "toolkit/lists/ItemSelectHelper.h"
#include "toolkit/lists/ListViewItem.h"
#include "toolkit/thumbnails/ImageTaskPool.h"

// Does nothing outside thumbnail mode or when the view already exists, so it can be called on each
// change of mode.
void TFrameFileListHelper_::AllocListView() {
  if (ViewType != flThumb || ListView) return;
  ListView = new qzFileListView3::TFrameFileListView(AddFrame(), this);
  ListView->AutoScrollActions = ListViewActions({lvaSelection});
  // Set before the base size and scale, so that sizes worked out from them can already go through
  // GetScaledItemSize.
  ListView->OnCalcItemSize = MakeMethod<&TFrameFileListHelper_::GetScaledItemSize>(this);
  ListView->OnDragging = MakeMethod<&TFrameFileListHelper_::DoDragging>(this);
  ListView->OnDragEnd = MakeMethod<&TFrameFileListHelper_::DoDragEnd>(this);
  ListView->SetBaseItemSize(BaseItemSize);
  // ItemScale is a percentage and the view takes a factor: 150 becomes 1.5.
  ListView->SetItemScale(ItemScale * 0.01);
  ListView->SetMultiselect(true);
  ListView->SetMultiline(true);
  ListView->SetMargins({TreeScaled(this, CMRG.cx), TreeScaled(this, CMRG.cy), TreeScaled(this, CMRG.cx),
                        TreeScaled(this, CMRG.cy)});
  // FreeListView removes these hooks and the container's; keep the two methods in step.
  ListView->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_KEY, CTRL_EVENT_AFTER_SIZE}, this);
  if (ListView->Container) ListView->Container->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  ListView->SetSize(Width, Height);
  if (SelectHelper) SelectHelper->SetRootCtrl(ListView->Container);
}

// The member is cleared and the callbacks and hooks are cut before the view is freed, so nothing
// it does while closing reaches the list. A second call finds null and does nothing.
void TFrameFileListHelper_::FreeListView() {
  if (qzFileListView3::TFrameFileListView* V = std::exchange(ListView, nullptr)) {
    V->OnCalcItemSize = {};
    SizeTheme = nullptr;  // freed with the view
    V->OnDragging = {};
    V->OnDragEnd = {};
    V->GetEvents()->RemoveAll(this);
    if (V->Container) V->Container->GetEvents()->RemoveAll(this);
    V->Free();
  }
}
