#pragma once
// A grid of colour cells (8 columns by 6 rows by default), centred with half
// a spacing around each cell. The selected cell is the grid's active child,
// framed by a one-pixel caret; a click on a cell selects it and performs
// event 1, the arrow keys, Home and End move the selection along the linear
// index without event 1, and Space performs event 1 for the selected cell.
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FramePanel.h"

class TKeyboardData;

// One cell: its colour as given (the panel's fill may be the colour
// converted to the display profile).
class TColorPanel : public TFramePanel {
public:
  using TFramePanel::TFramePanel;
  TFColor Color;
};

// The frame around the selected cell, in the styles' focus brush.
class TFrameColorSamplePanelCaret : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  void DoPaint(TDrawSurface* Surface) override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
};

class TFrameColorSamplePanel : public TFrameControl {
public:
  explicit TFrameColorSamplePanel(TDrawFrame* AFrame);

  TSize CellSize;
  int32_t Spacing = 0;
  int32_t RowCount = 6;
  int32_t ColCount = 8;
  TFrameColorSamplePanelCaret* Caret = nullptr;
  TList* Items = nullptr;  // row x ColCount + column: a TColorPanel or nil; owned list
  bool UseColorManagement = false;

  // Ignored outside the grid (only the linear index is checked).
  void SetColors(int32_t Col, int32_t Row, const TFColor& Color);
  // Black for a missing cell.
  TFColor GetColors(int32_t Col, int32_t Row) const;
  // False with black when no cell is selected.
  bool GetSelectedColor(TFColor& Color) const;
  int32_t GetItemIndex() const;
  void SetItemIndex(int32_t I);
  void SetColCount(int32_t N);
  void SetRowCount(int32_t N);
  void SetUseColorManagement(bool B);
  void Realign();
  void UpdateCaret();
  // The grid's keys; true when K was consumed as a navigation.
  bool DoNavigate(TKeyboardData* K);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  void DoAfterActiveChildChange() override;
  void DoKeyboard(TKeyboardData* Data) override;

protected:
  void Dispose() override;
};
