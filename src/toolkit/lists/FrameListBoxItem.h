#pragma once
// A row of a list box that fills in its caption only once it is first seen:
// lists of thousands of folders or files make their rows at once, and a
// TListBoxItemHelper of the list box calls DoInitCaption for the rows that
// scroll into view.

#include "toolkit/lists/FrameList.h"

class TFrameListBox;

class TFrameListBoxItem : public TFrameListItem {
public:
  TFrameListBoxItem(TFrameList* AList, int32_t AIndex) : TFrameListItem(AList, AIndex) {}

  // Puts the row's text into its caption; called while the row is visible.
  virtual void DoInitCaption() = 0;
  // The row's rectangle meets the visible part of Box's view.
  bool IsDrawing(TFrameListBox* Box);
};
