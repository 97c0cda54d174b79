#pragma once
// An option list in a window test: a body panel of the dialogs' colour
// filling W x H of the window's root, and the list over all of it; the
// caller lays out its rows.
#include <cstdint>

#include "platform/formservices/DrawFormServices.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/options/FrameOptionsList.h"

namespace sdltest {

inline TFrameOptionsList* OpenOptionsListBody(TDrawFormServices* Win, int32_t W, int32_t H, TFramePanel*& Body) {
  Body = new TFramePanel(Win->Root->AddFrame());
  Body->SetBoundsRect({0, 0, W, H});
  if (TControlStyles* St = Win->Root->GetControlStyles()) Body->SetColor(St->DlgFone);
  TFrameOptionsList* List = AllocFrameOptionsList(Body);
  List->SetBoundsRect({0, 0, W, H});
  return List;
}

}  // namespace sdltest
