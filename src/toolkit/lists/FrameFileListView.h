#pragma once
// The thumbnail view of the file list: an item view whose cells hold one
// thumbnail item per shown entry.

#include "toolkit/lists/FrameListView.h"

class TFrameFileListHelper_;

class TFrameFileListView : public TFrameListView {
public:
  TFrameFileListView(TDrawFrame* AFrame, TFrameFileListHelper_* AOwner) : TFrameListView(AFrame), Owner(AOwner) {}

  TFrameFileListHelper_* Owner = nullptr;
};
