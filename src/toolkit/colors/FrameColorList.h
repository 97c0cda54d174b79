#pragma once
// A horizontal strip of colour swatches, newest first: MaxCount equal slots
// separated by small gaps, filled from the left. A click on a swatch selects
// it and performs event 1. Duplicates are not looked for here (the recent
// colours cache keeps its entries unique).
#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameBorder;
class TFrameColorPanelReg;
class TFramePanel;

class TFrameColorList : public TFrameControl {
public:
  explicit TFrameColorList(TDrawFrame* AFrame);

  TList* Items = nullptr;  // the swatches (TFrameColorPanel, child controls); owned list
  TFramePanel* Panel = nullptr;
  TFrameBorder* Border = nullptr;
  int32_t MaxCount = 0;
  int32_t SelIndex = 0;
  TFrameColorPanelReg* PanelReg = nullptr;  // owned

  // Puts a swatch of Color first and selects it; swatches past MaxCount go.
  void AddColor(const TFColorA& Color);
  // Frees every swatch; the selected index stays.
  void Clear();
  // CLA_TRANSPARENT when no swatch stands at the selected index.
  TFColorA GetSelectedColor() const;
  void SetMaxCount(int32_t N);
  void SetUseCM(bool B);
  bool GetUseCM() const;
  void Realign();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;

protected:
  void Dispose() override;
};
