#pragma once
// Drag and drop between the program's own controls, in one window or across
// its windows. One manager (DragManager) runs at most one drag at a time.
//
// A control that receives drops gets a TDragDropHelper subclass (a tag of
// the control, freed with it). A control that starts a drag calls
// StartDragDrop with the mouse event that began it and fills the returned
// data with blocks and, if it likes, a preview picture. From then on the
// manager follows the source's mouse, key and focus events: each move finds
// the first registered helper (in registration order) whose control is hit
// at the pointer and accepts the data, sends enter, move and leave, moves
// the preview window (TDragForm) with the pointer and calls the source's
// move callback; the release lets the target finish the drop and tells the
// source through the end callback. Escape, a second press or the source's
// destruction cancels; a release without any move is a cancel as well.
// Drops from other programs come through the window's drop target
// (platform/formservices/DragDropTarget.h). Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "toolkit/core/ControlHelper.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/services/DragDropData.h"

class TDragForm;
class TDragDropManager;
class TFrameControl;

enum TDragDropMoveAction : uint8_t { ddaEnter, ddaMove, ddaLeave };
// Where a control that tracks its own drag start stands.
enum TDragDropState : uint8_t { ddsNone, ddsStart, ddsMove };

// (Target, Data, Mouse, MoveResult)
using TOnDragDropMove = std::function<void(TFrameControl*, TDragDropData*, TMouseData*, int32_t)>;
// (Target, Data, Mouse, Cancel)
using TOnDragDropEnd = std::function<void(TFrameControl*, TDragDropData*, TMouseData*, bool)>;
// (Sender, Data, Target, Cancel): for controls that report finished drops.
using TDragDropEvent = std::function<void(TFrameControl*, TDragDropData*, TFrameControl*, bool)>;

// The manager's copies of mouse events.
class TMouseDataEx : public TMouseData {};

class TDragDropHelper : public TControlHelper {
public:
  // Becomes a tag of AControl and registers with AManager.
  TDragDropHelper(TDragDropManager* AManager, TFrameControl* AControl);

  TDragDropManager* Manager = nullptr;

  virtual bool AcceptDragDrop(TDragDropData* AData, TMouseData* AMouse) = 0;
  // The move result is handed to the source's move callback.
  virtual int32_t DragDropMove(TDragDropData* AData, TMouseData* AMouse, TDragDropMoveAction Action) = 0;
  virtual void DragDropEnd(TDragDropData* AData, TMouseData* AMouse, bool ACancel) = 0;

protected:
  void Dispose() override;
};

class TDragDropManager : public TEventHandler {
public:
  std::vector<TDragDropHelper*> Helpers;  // not owned; registration order
  TDragDropHelper* Target = nullptr;
  TDragDropDataEx* Data = nullptr;        // owned; nil when no drag runs
  TOnDragDropEnd OnEnd;
  TOnDragDropMove OnMove;
  TMouseDataEx* StartMouse = nullptr;     // owned
  TMouseDataEx* LastMouse = nullptr;      // owned
  std::vector<TFrameControl*> Roots;      // most recently focused first
  bool Moved = false;
  TDragForm* Preview = nullptr;           // owned

  // A new drag from AControl (linked to its events) with ASource as the
  // data's source; the data for the caller to fill (owned by the manager).
  TDragDropDataEx* StartDragDropEx(TRefObject* ASource, TFrameControl* AControl, TMouseData* AMouse,
                                   TOnDragDropMove AOnMove, TOnDragDropEnd AOnEnd);
  // False unless the helper names this manager.
  bool RegisterHelper(TDragDropHelper* Helper);
  void UnregHelper(TDragDropHelper* Helper);
  void MoveDragDrop(TFrameControl* AControl, TMouseData* AMouse);
  // Nothing when no drag runs.
  void EndDragDrop(TFrameControl* AControl, bool ACancel);
  bool Dragging() const { return Data != nullptr; }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* AData) override;

protected:
  void Dispose() override;

private:
  void DoMouse(TFrameControl* AControl, TMouseData* AMouse);
  void DoAfterLoadPreview(TDragDropData* AData);
  TDragDropHelper* FindTarget(TMouseData* AMouse);
};

// Makes the process's drag manager (nil: a plain TDragDropManager).
using TAllocDragManager = TDragDropManager* (*)();
extern TAllocDragManager ALLOCDRAGMANAGER;
// The process's drag manager, made on first use and released at exit.
TDragDropManager* DragManager();

TDragDropDataEx* StartDragDrop(TFrameControl* AControl, TMouseData* AMouse, TOnDragDropMove AOnMove,
                               TOnDragDropEnd AOnEnd);
TDragDropDataEx* StartDragDropEx(TRefObject* ASource, TFrameControl* AControl, TMouseData* AMouse,
                                 TOnDragDropMove AOnMove, TOnDragDropEnd AOnEnd);
void DragDropCancel(TFrameControl* AControl);
// Cancels the drag of AControl; the first control is not used.
void DragDropCancelEx(TFrameControl* AUnused, TFrameControl* AControl);
