#pragma once
// The option list: the toolkit's property sheet. A vertically scrolling
// stack of rows (TOptionsLine) inside a container panel, grouped under
// header rows, each row a run of value cells (TOptionsProp) at the column
// positions of a row layout. The list is a TOptionCellList, so an option
// store fills it, reads it back or compares it in one call.
//
// Layout: rows stack from the top margin; a hidden row keeps its index and
// takes no height. The vertical scroll bar (made on first need) shows when
// the content is taller than the list and NoScroll is off; the wheel, the
// bar and the focus move the container. Out-of-range indexes are
// tolerated everywhere. Main thread only.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "ini/options/OptionCell.h"
#include "platform/formservices/FormComponent.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/options/OptionsLine.h"

class TFramePanel;

// (Cell, var Cancel)
using TOnValue = TObjectMethod<TOptionsProp*, bool&>;

// The header's separator line (opaque red 213, green 223, blue 229).
extern TFColorA HEADERLINEDEFCOLOR;

class TFrameOptionsList : public TFormComponent, public TOptionCellList {
public:
  // On a new frame of AParent; OnCreate run, made AParent's active child.
  explicit TFrameOptionsList(TFrameControl* AParent);

  std::vector<TOptionsLine*> Lines;  // capacity 16, then doubled
  int32_t LineCount = 0;
  int32_t GroupIndex = 0;
  TFramePanel* Container = nullptr;
  TFrameScrollBar* ScrollBar = nullptr;  // made on first need
  std::vector<TOptionsLineFormat*> Formats;
  bool Clip = false;
  bool FocusOnClick = false;
  TAllocFrameScrollBar OnAllocScrollBar = nullptr;  // nil: ALLOCFRAMESCROLLBAR
  bool NoScroll = false;
  TMargins Margins;
  TFColorA LineColor = CLA_TRANSPARENT;

  void OnCreate() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  void DoFocusChange() override;
  TDrawFrame* AddFrame() override;
  void DoPaint(TDrawSurface*) override {}
  virtual TFrameScrollBar* AllocScrollbar(TDrawFrame* AFrame);

  // Made empty on first use; nil for a negative index.
  TOptionsLineFormat* GetFormat(int32_t AIndex);
  TOptionsLine* NewLine(int32_t Format);
  TOptionsLine* NewLineEx(TDrawFrame* AFrame, int32_t Format);
  TOptionsLine* InsertNewLine(int32_t AIndex, int32_t Format);
  TOptionsLine* NewGroup(const String& Caption, int32_t Format);
  TOptionsLine* NewGroupEx(const String& Caption, const TFColorA& Color, int32_t Format);
  // The last row; an empty list gets one with format 0.
  TOptionsLine* CurLine();
  TOptionsLine* GetLine(int32_t AIndex) const {
    return AIndex >= 0 && AIndex < LineCount ? Lines[size_t(AIndex)] : nullptr;
  }
  // Frees the rows First..Last; no layout follows.
  void ClearLines(int32_t First, int32_t Last);
  // Lays out the rows from From on; the content height.
  int32_t Realign(int32_t From);
  void SetLinesVisible(int32_t First, int32_t Last, bool Visible);
  // With Ms > 0 the rows change one after another within Ms milliseconds.
  void SetLinesVisibleEx(int32_t First, int32_t Last, bool Visible, uint32_t Ms);
  int32_t GetGroupBegin(int32_t Row);
  int32_t GetGroupEnd(int32_t Row);
  // The first control, depth first, named exactly ID.
  TFrameControl* FindCtrl(const String& ID);
  // Walks the cells row by row, left to right; false when Callback is nil
  // or a call cancelled.
  bool EnumProps(const TOnValue& Callback, bool OnlyValues);
  void SetClip(bool On);
  // Scrolls so that Top..Bottom (container coordinates) shows.
  void ToScreen(int32_t Top, int32_t Bottom);
  void ControlToScreen(TFrameControl* Control);
  // The scroll bar's width while it shows, else 0.
  int32_t ScrollBarWidth() const;
  bool ScrollBarVisible() const;

  // TOptionCellList
  bool EnumValueCells(const TCellProc& Proc) override;

protected:
  void Dispose() override;

private:
  bool Toggling = false;
  TOptionsLine* InsertLine(int32_t AIndex, TDrawFrame* AFrame, int32_t Format);
  void SetScrollBarVisible(bool Visible);
  void UpdateScrollBar();
  int32_t ScrollRange() const;
  void ScrollTo(int32_t Offset);
  void ActiveRowToScreen();
  void HandleMouse(TMouseData* M);
};

TFrameOptionsList* AllocFrameOptionsList(TFrameControl* AParent);

// The basic cells: a group header in the group font with its separator
// line, an empty 8-pixel divider, a label.
TOptionsProp* AllocPropHeader(TDrawFrame* AFrame);
TOptionsProp* AllocPropDiv(TDrawFrame* AFrame);
TOptionsProp* AllocPropCaption(TDrawFrame* AFrame);
