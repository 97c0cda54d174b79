#pragma once
// A scroll box hosting one TFrameList (named "list"): the content panel is
// sized to the list's required size (or to the view, see the flags), the
// wheel scrolls, Page Up and Page Down move the active item by a view's
// height, Ctrl+A selects all in a MultiSelect list, and the active item is
// kept in view. Main thread only.

#include <cstdint>

#include "toolkit/core/FrameScrollBox.h"

class TFrameList;
class TMouseData;
class TKeyboardData;

using TListBoxOptions = uint8_t;
inline constexpr TListBoxOptions lboItemLineStep = 1;   // the line step follows the average item height
inline constexpr TListBoxOptions lboWheelLineStep = 2;  // a wheel notch scrolls one line step

class TFrameListBox : public TFrameScrollBox {
public:
  explicit TFrameListBox(TDrawFrame* AFrame);

  TFrameList* List = nullptr;
  TListBoxOptions Options = 0;
  bool MouseActive = false;       // the box takes the mouse over its whole area
  bool ListFillsContent = false;  // the list is as large as the content panel
  bool FitContentWidth = false;   // no content wider than the view
  bool ClipContentWidth = false;  // narrowed to the view after sizing

  // Makes the hosted list on Frame; descendants give their own list class
  // (constructed with DeferList, then InitList).
  virtual TFrameList* AllocList(TDrawFrame* Frame);

  // Fits the content panel and the list to the list's required size.
  void UpdateSize();
  // The width UpdateSize would give the list now (its own width while the
  // box cannot fit it).
  int32_t GetListWidthToFit();
  // Scrolls vertically so that R (list coordinates) is visible.
  void ToScreen(const TRect& R);
  void ItemToScreen(TFrameControl* Item);
  void SelectedToScreen();
  // The view's height and its top in content coordinates.
  int32_t GetViewHeight() const;
  int32_t GetViewTop() const;

  int32_t GetRequiredWidth() override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  void DoMouse(TMouseData* M) override;
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
  struct TDeferList {};
  TFrameListBox(TDrawFrame* AFrame, TDeferList);
  void InitList();

private:
  bool FUpdating = false;
  void DoWheel(TMouseData* M);
  bool DoPageKey(bool Down);
};

TFrameListBox* AllocFrameListBox(TDrawFrame* Frame, const String& Name);
