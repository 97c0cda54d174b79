/*
 * Finds or makes the focus helper in the tags of a control's root, so that controls of one window
 * share it.
 */
#include "toolkit/controls/FocusHelper.h"

#include "base/List.h"
#include "toolkit/core/FrameControl.h"

TGetFocusHelper GETFOCUSHELPER = &GetRootFocusHelper;

TFocusHelper* GetRootFocusHelper(TFrameControl* Control) {
  if (!Control) return nullptr;
  TFrameControl* Root = Control->GetRoot();
  if (auto* H = Root->FindTag<TFocusHelper>()) return H;
  auto* H = new TFocusHelper(Root);
  Root->GetTags()->Add(H);
  return H;
}
