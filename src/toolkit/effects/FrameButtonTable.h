#pragma once
// A grid of push buttons showing icons, pressed and released by clicks:
// directions, positions, shapes and senses of rotation of the effect
// parameter editors. With MultiSelect a click toggles a button; without it
// the clicked button alone stays pressed. One button may be the function
// button: it never shows an icon, works only with MultiSelect, presses or
// releases all others and shows pressed while every other visible button
// is. Every click performs the table's change event (1, no data).
//
// Icons come one by one (SetIcon, shown by an image element named
// "FrameImage" in the button's caption) or cut from icon sheets, one per
// resolution (SetButtonMap): the sheet for the styles' scale is cut into a
// grid of tiles and a map gives each button its tile. Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameButton;
class TImage;

class TFrameButtonTable : public TFrameControl {
public:
  explicit TFrameButtonTable(TDrawFrame* AFrame);

  int32_t ColCount = 0;
  int32_t RowCount = 0;
  std::vector<TFrameButton*> Buttons;  // row-major; children of the table
  int32_t FuncButton = -1;             // index of the function button; -1 none
  int32_t CtrlSpace = 0;               // design pixels between buttons
  TSize ButtonSize{0, 0};              // device pixels, before padding
  TSize Padding{0, 0};                 // design pixels added to ButtonSize
  bool MultiSelect = false;
  std::vector<TImage*> Images;  // icon sheets at 100, 125, 150, 200 %; owned
  int32_t MapCols = 0;
  int32_t MapRows = 0;
  std::vector<int32_t> ButtonMap;  // per button its tile number; -1 none

  // Frees the buttons from Cols x Rows on and makes the missing ones;
  // existing buttons keep their index (so they may change cells).
  void SetTableSize(int32_t Cols, int32_t Rows);
  // Nil outside the grid.
  TFrameButton* GetButtons(int32_t Col, int32_t Row);
  TFrameButton* GetButtonEx(int32_t Index);
  int32_t GetBtnCount() const { return int32_t(Buttons.size()); }
  // From the last index down; -1 when none.
  int32_t IndexOfButton(TFrameButton* Button) const;
  // Needs at least one column.
  TPoint IndexToColRow(int32_t Index) const;
  bool IsFunctionButton(int32_t Col, int32_t Row) const;
  TFrameButton* FunctionButton();
  void SetFuncButton(int32_t Col, int32_t Row);
  void SetMultiSelect(bool B);
  // Shows a duplicate of Image (nil: an empty image element); the caller
  // keeps its own image.
  void SetIcon(int32_t Col, int32_t Row, TImage* Image);
  // A duplicate of the shown icon (the caller's); nil without one.
  TImage* GetIcon(int32_t Col, int32_t Row);
  void SetIconList(const std::vector<TImage*>& AImages);
  void SetButtonSize(const TSize& Size, const TSize& APadding);
  void SetCtrlSpace(int32_t N);
  int32_t GetCtrlSpace() const { return CtrlSpace; }
  // Takes the sheets over and shows the tiles the map names.
  void SetButtonMap(const std::vector<TImage*>& AImages, int32_t AMapCols, int32_t AMapRows,
                    const std::vector<int32_t>& AMap);
  // The sheet for the styles' scale; never past the last sheet (-1: none).
  int32_t GetMapIndex();

  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  double StyleScale();
  int32_t Scaled(int32_t Design);
  void DoInitButtons();
  void DoReAlign();
  void DoSetPressedAll(bool B);
  void DoUpdateButtonImage();
  void OnChangeBtn();
  void FreeImages();
};
