#pragma once
// Two mouse gestures for a list box with a multi-selection list: a rubber
// band started on the box's empty area checks the items it touches,
// combined with the checks of before by the press's modifier keys (none:
// the band alone; Shift: added; Ctrl: toggled; Ctrl+Shift: kept only where
// both), and a press on an item followed by a move of more than 3 pixels
// starts a drag through the program's drag-and-drop manager. The box
// auto-scrolls while the band is dragged near its top or bottom edge. A
// release keeps the band's checks; Escape, another press, leaving the box
// or losing the focus restores the checks of before.
//
// The helper lives in the box's tags. It follows the mouse of the box's
// view, content panel, list and items (the press reaches whichever lies
// under it) and works in view coordinates. Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/Types.h"

class TDragDropDataEx;
class TFrameControl;
class TFrameListBox;
class TKeyboardData;
class TMouseData;
class TVirtualSelection;

enum TMouseState : uint8_t { msNone, msStart, msMove, msDrag };

// Pixels per axis that separate a click from a gesture.
inline constexpr TSize CDRAGDROPDIST = {3, 3};

// (Data, Mouse): the new drag's data, for the owner to fill.
using TListBoxDragStart = TObjectMethod<TDragDropDataEx*, TMouseData*>;
// (List box, Result): the result is preset to 0 and not read afterwards.
using TListBoxDragging = TObjectMethod<TFrameListBox*, int32_t&>;
// (List box, Canceled)
using TListBoxDragEnd = TObjectMethod<TFrameListBox*, bool>;

class TMouseListBoxHelper : public TEventHandler {
public:
  // Joins the box's tags (the box owns it from then on).
  explicit TMouseListBoxHelper(TFrameListBox* AListBox);

  TFrameListBox* ListBox = nullptr;  // nil once it is gone
  TMouseState State = msNone;
  TMouseData* PressData = nullptr;  // owned, made on first use
  TPoint PressPoint;                // the press in view coordinates
  TFrameControl* PressControl = nullptr;
  TVirtualSelection* Selection = nullptr;  // the rubber band, a child of the content panel
  TPoint SelStart;                         // the press in content coordinates
  std::vector<bool> StoredChecks;
  TListBoxDragStart OnDragStart;
  TListBoxDragging OnDragging;
  TListBoxDragEnd OnDragEnd;

  void StoreItemSelection();
  void RestoreItemsSelection();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  int32_t FRegStamp = -1;  // the list's order stamp when its items were last linked
  void RegItems();
  void UnRegItems();
  void DoMouse(TFrameControl* Sender, TMouseData* M);
  void DoMouseLeave();
  void DoKeyboard(TKeyboardData* K);
  void DoActionStart(TFrameControl* Control, TMouseData* M, const TPoint& View);
  // The pressed item is followed to its end.
  void SetPressControl(TFrameControl* Control);
  void DoActionCancel();
  void DoActionMove(TMouseData* M, const TPoint& View);
  void DoSelectionResize(TMouseData* M, const TPoint& View);
  void DoChangeSelection();
  void DoSelectionEnd(bool Accept);
  void DoDragging(TMouseData* M, bool Moving);
  void DoDragEnd(bool Accept);
};

// The helper in ListBox's tags, or a new one.
TMouseListBoxHelper* GetMouseListBoxHelper(TFrameListBox* ListBox);
