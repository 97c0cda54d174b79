#pragma once
// The menu bar a window draws across the top of its client area.
//
// It mirrors the main-menu items of its window's drawn menu services: one
// cell per shown item, its caption without the "&" marks, the open menu's
// cell highlighted. A left press on a cell opens that menu (again on the
// cell of the menu just closed by that press: closes it), moving the
// pointer over another cell while a menu is open switches to that menu. The bar sits on
// the window's root control above the root's own area (the services move
// the root down by the bar's height). Main thread only.

#include <cstdint>
#include <vector>

#include "toolkit/core/FramePanel.h"
#include "toolkit/menus/Forward.h"

class TMenuBar : public TFramePanel {
public:
  TMenuBar(TDrawFrame* AFrame, TDrawnMenuServices* AServices);

  TDrawnMenuServices* Services = nullptr;  // nil once the services went

  // Rebuilds the cells from the services' items.
  void Rebuild();
  // The height the bar needs (0 with no shown cell).
  int32_t GetBarHeight();
  // Places the bar across a client area Width wide, above the root's area.
  void Place(int32_t Width, int32_t BarHeight);
  // The cell of main-menu item Index, nil when it shows none.
  TFramePanel* GetCell(int32_t Index) const;
  // The main-menu item under the bar point (X, Y), -1 for none.
  int32_t ItemAt(int32_t X, int32_t Y) const;
  // Highlights the cell of Index (-1: none).
  void SetOpenIndex(int32_t Index);
  int32_t GetOpenIndex() const { return FOpen; }

  int32_t HitTest(int32_t X, int32_t Y) override;
  void DoMouse(TMouseData* M) override;

protected:
  void Dispose() override;

private:
  void LayoutCells();
  // The item under the screen's pointer, in the coordinates of M (-1: none).
  int32_t PointerItem(const TMouseData* M) const;
  std::vector<TFramePanel*> FCells;  // by main-menu index; nil for a hidden item
  int32_t FOpen = -1;
};
