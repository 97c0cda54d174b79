/*
 * Runs a drag inside the program from start to end. StartDragDropEx creates the data and
 * subscribes to the source control's events; EventProc then leads mouse moves to MoveDragDrop, and
 * button actions, the cancel key or the source's destruction to EndDragDrop. Helpers offer
 * controls as drop targets, and FindTarget picks one under the pointer that accepts the data. A
 * preview window follows the picture announced by the data. DragManager creates the shared
 * instance on first use.
 */
#include "toolkit/services/DragDropManager.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/services/DragForm.h"

TAllocDragManager ALLOCDRAGMANAGER = nullptr;

namespace {
TDragDropManager* TheDragManager = nullptr;

constexpr uint16_t DragEscapeKey = 27;

// The global is cleared before the release, so code running during disposal cannot fetch the
// object being destroyed.
void ReleaseDragManager() { TRefObject::Free(std::exchange(TheDragManager, nullptr)); }

// The centre of a picture of W x H whose top-left corner is at P.
TPoint DragPreviewCentre(const TPoint& P, int32_t W, int32_t H) {
  // The sum is formed before halving: X 10 with width 5 gives 25 / 2 = 12. Integer division cuts
  // towards zero, also for negative screen positions.
  return {(2 * P.X + W) / 2, (2 * P.Y + H) / 2};
}

void CopyDragMouse(TMouseDataEx* To, TMouseData* From) {
  To->Assign(*From);
  To->Pos = From->Pos;
}
}  // namespace

// ---- Helpers --------------------------------------------------------------------------

TDragDropHelper::TDragDropHelper(TDragDropManager* AManager, TFrameControl* AControl)
    : TControlHelper(AControl), Manager(AManager) {
  // Manager is already set by the initialiser list, which RegisterHelper depends on: it refuses a
  // helper that names another manager.
  if (Manager) Manager->RegisterHelper(this);
}

void TDragDropHelper::Dispose() {
  // A manager disposed earlier has set Manager to nil, in which case there is nothing to
  // unregister from.
  if (TDragDropManager* M = std::exchange(Manager, nullptr)) M->UnregHelper(this);
  TControlHelper::Dispose();
}

// ---- The manager ----------------------------------------------------------------------

TDragDropDataEx* TDragDropManager::StartDragDropEx(TRefObject* ASource, TFrameControl* AControl, TMouseData* AMouse,
                                                   TOnDragDropMove AOnMove, TOnDragDropEnd AOnEnd) {
  // A new start replaces the data of a drag that was not ended.
  TRefObject::Free(std::exchange(Data, new TDragDropDataEx));
  // The callback captures this without holding a reference, which is why Dispose removes it from
  // the data.
  Data->OnPreviewChange = [this](TDragDropData* D) { DoAfterLoadPreview(D); };
  Data->Source = ASource;
  if (AControl)
    AControl->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_KEY_AFTER, CTRL_EVENT_MOUSE, CTRL_EVENT_FOCUS},
                                 this);
  // Both mouse records are kept for later drags and released in Dispose.
  if (!StartMouse) StartMouse = new TMouseDataEx;
  if (!LastMouse) LastMouse = new TMouseDataEx;
  if (AMouse) {
    CopyDragMouse(StartMouse, AMouse);
    CopyDragMouse(LastMouse, AMouse);
  }
  OnMove = std::move(AOnMove);
  OnEnd = std::move(AOnEnd);
  Moved = false;
  // The manager keeps ownership: the caller may add blocks and a preview but must not free the
  // data.
  return Data;
}

bool TDragDropManager::RegisterHelper(TDragDropHelper* Helper) {
  if (!Helper || Helper->Manager != this) return false;
  if (std::find(Helpers.begin(), Helpers.end(), Helper) == Helpers.end()) Helpers.push_back(Helper);
  TFrameControl* Root = Helper->Control ? GetRootControl(Helper->Control) : nullptr;
  // Several helpers can share a root; the search makes sure it is listed and subscribed to once.
  if (Root && std::find(Roots.begin(), Roots.end(), Root) == Roots.end()) {
    Roots.push_back(Root);
    Root->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_FOCUS}, this);
  }
  return true;
}

void TDragDropManager::UnregHelper(TDragDropHelper* Helper) {
  Helpers.erase(std::remove(Helpers.begin(), Helpers.end(), Helper), Helpers.end());
  // Otherwise the next move would send a leave notice to a helper that is gone.
  if (Target == Helper) Target = nullptr;
}

void TDragDropManager::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* AData) {
  TEventHandler::EventProc(Sender, EventID, AData);
  if (EventID < 0) return;
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  if (!C) return;
  switch (EventID) {
    case CTRL_EVENT_DESTROY:
      Roots.erase(std::remove(Roots.begin(), Roots.end(), C), Roots.end());
      // Only a control that has a parent cancels the drag; one without is merely dropped from
      // Roots.
      if (C->Parent) {
        // The source goes: its drag is cancelled.
        for (int32_t ID : {CTRL_EVENT_DESTROY, CTRL_EVENT_KEY_AFTER, CTRL_EVENT_MOUSE, CTRL_EVENT_FOCUS})
          C->GetEvents()->Remove(ID, this);
        // Nil is passed because the subscriptions were removed just above.
        EndDragDrop(nullptr, true);
      }
      break;
    case CTRL_EVENT_FOCUS: {
      // The root list holds roots: a focused source brings its root forward.
      TFrameControl* Root = GetRootControl(C);
      // Erasing before inserting keeps the root in the list once while moving it to the front.
      Roots.erase(std::remove(Roots.begin(), Roots.end(), Root), Roots.end());
      Roots.insert(Roots.begin(), Root);
      break;
    }
    case CTRL_EVENT_MOUSE:
      if (auto* M = dynamic_cast<TMouseData*>(AData)) DoMouse(C, M);
      break;
    case CTRL_EVENT_KEY_AFTER: {
      auto* K = dynamic_cast<TKeyboardData*>(AData);
      if (K && Data && K->Action == kDown && K->Key == DragEscapeKey) {
        EndDragDrop(C, true);
        K->Handled = true;
      }
      break;
    }
    default: break;
  }
}

void TDragDropManager::DoMouse(TFrameControl* AControl, TMouseData* AMouse) {
  switch (AMouse->Action) {
    case mMove: MoveDragDrop(AControl, AMouse); break;
    case mDown:
    case mDblClick: EndDragDrop(AControl, true); break;
    // A release without a preceding move counts as a cancel, so a plain click on the source does
    // not drop anything.
    case mUp: EndDragDrop(AControl, !Moved); break;
    default: break;
  }
  // Copied after the dispatch, so the end callbacks see the data of the event before the release.
  if (LastMouse) CopyDragMouse(LastMouse, AMouse);
}

TDragDropHelper* TDragDropManager::FindTarget(TMouseData* AMouse) {
  if (Roots.empty()) return nullptr;
  for (TDragDropHelper* H : Helpers) {
    TFrameControl* C = H->Control;
    if (!C) continue;
    const TPoint P = AbsoluteToClient(C, AMouse->AbsPos);
    // Helpers are asked in order of registration and the first to accept wins. AcceptDragDrop is
    // called only for a control that is hit.
    if (C->HitTest(P.X, P.Y) != 0 && H->AcceptDragDrop(Data, AMouse)) return H;
  }
  return nullptr;
}

void TDragDropManager::MoveDragDrop(TFrameControl*, TMouseData* AMouse) {
  if (!Data) return;
  // The helper and OnMove callbacks may end the drag or start another, so both references keep the
  // manager and this data alive to the end of the method.
  TRef<TDragDropManager> Keep = TRef<TDragDropManager>::Share(this);
  TRef<TDragDropDataEx> D = TRef<TDragDropDataEx>::Share(Data);
  TDragDropHelper* New = FindTarget(AMouse);
  int32_t Result = 0;
  if (New != Target) {
    if (TDragDropHelper* Old = std::exchange(Target, New)) Old->DragDropMove(D.Get(), AMouse, ddaLeave);
    // The leave call may have ended the drag or unregistered New, which clears Target; New is then
    // not entered.
    if (New && Target == New) Result = New->DragDropMove(D.Get(), AMouse, ddaEnter);
  } else if (Target) {
    Result = Target->DragDropMove(D.Get(), AMouse, ddaMove);
  }
  if (Preview && StartMouse) {
    // The top-left corner moves by the pointer's travel since the start: hot spot (100, 50), start
    // (120, 60) and pointer (150, 65) give (130, 55).
    const TPoint P{D->HotSpot.X + AMouse->AbsPos.X - StartMouse->AbsPos.X,
                   D->HotSpot.Y + AMouse->AbsPos.Y - StartMouse->AbsPos.Y};
    const int32_t W = D->Preview ? D->Preview->Width() : Preview->Size.cx;
    const int32_t H = D->Preview ? D->Preview->Height() : Preview->Size.cy;
    const TPoint Centre = DragPreviewCentre(P, W, H);
    Preview->SetPosition(Centre.X, Centre.Y);
  }
  Moved = true;
  // Result stays 0 when no target was asked.
  if (OnMove) OnMove(Target ? Target->Control : nullptr, D.Get(), AMouse, Result);
  if (LastMouse) CopyDragMouse(LastMouse, AMouse);
}

void TDragDropManager::EndDragDrop(TFrameControl* AControl, bool ACancel) {
  if (!Data) return;
  TRef<TDragDropManager> Keep = TRef<TDragDropManager>::Share(this);
  if (AControl)
    for (int32_t ID : {CTRL_EVENT_DESTROY, CTRL_EVENT_KEY_AFTER, CTRL_EVENT_MOUSE, CTRL_EVENT_FOCUS})
      AControl->GetEvents()->Remove(ID, this);
  // The drag is over from here on, also for what the callbacks start.
  TRef<TDragDropDataEx> D = TRef<TDragDropDataEx>::Adopt(std::exchange(Data, nullptr));
  TDragDropHelper* T = std::exchange(Target, nullptr);
  // The callback is taken out before it runs, so a drag it starts can install its own OnEnd. The
  // explicit nil is needed because a moved-from std::function has an unspecified state.
  TOnDragDropEnd End = std::move(OnEnd);
  OnEnd = nullptr;
  TFrameControl* TargetControl = nullptr;
  if (T) {
    T->DragDropEnd(D.Get(), LastMouse, ACancel);
    TargetControl = T->Control;
  }
  if (End) End(TargetControl, D.Get(), LastMouse, ACancel);
  // Dropping a picture triggers OnPreviewChange, through which DoAfterLoadPreview frees the
  // preview window.
  D->SetPreview(nullptr, {0, 0});
}

void TDragDropManager::DoAfterLoadPreview(TDragDropData* AData) {
  if (!AData || !AData->Preview) {
    FreeDragForm(Preview);
    return;
  }
  if (!Preview) Preview = new TDragForm(nullptr);
  // This extra reference is for the window; the data keeps and releases its own.
  TRefObject::AddRef(AData->Preview);
  Preview->SetImage(AData->Preview);
  Preview->SetParams(DragPreviewCentre(AData->HotSpot, AData->Preview->Width(), AData->Preview->Height()), true);
}

void TDragDropManager::Dispose() {
  // Someone else may still hold a reference to the data, and a later preview change would then
  // call into a destroyed manager.
  if (Data) Data->OnPreviewChange = nullptr;
  TRefObject::Free(std::exchange(Data, nullptr));
  FreeDragForm(Preview);
  TRefObject::Free(std::exchange(StartMouse, nullptr));
  TRefObject::Free(std::exchange(LastMouse, nullptr));
  // Helpers can outlive the manager; clearing the pointer keeps their Dispose from calling
  // UnregHelper on it.
  for (TDragDropHelper* H : Helpers) H->Manager = nullptr;
  Helpers.clear();
  Roots.clear();
  TEventHandler::Dispose();
}

// ---- The process's manager ------------------------------------------------------------

TDragDropManager* DragManager() {
  if (!TheDragManager) {
    TheDragManager = ALLOCDRAGMANAGER ? ALLOCDRAGMANAGER() : nullptr;
    // Also covers an installed allocator that returns nil.
    if (!TheDragManager) TheDragManager = new TDragDropManager;
    static bool FreedAtExit = false;
    // atexit returns 0 on success, so a failed registration is tried again when a manager is next
    // created, and a successful one is not repeated.
    if (!FreedAtExit) FreedAtExit = std::atexit(&ReleaseDragManager) == 0;
  }
  return TheDragManager;
}

TDragDropDataEx* StartDragDropEx(TRefObject* ASource, TFrameControl* AControl, TMouseData* AMouse,
                                 TOnDragDropMove AOnMove, TOnDragDropEnd AOnEnd) {
  return DragManager()->StartDragDropEx(ASource, AControl, AMouse, std::move(AOnMove), std::move(AOnEnd));
}

TDragDropDataEx* StartDragDrop(TFrameControl* AControl, TMouseData* AMouse, TOnDragDropMove AOnMove,
                               TOnDragDropEnd AOnEnd) {
  // The control serves both as the data's Source and as the sender of the events.
  return StartDragDropEx(AControl, AControl, AMouse, std::move(AOnMove), std::move(AOnEnd));
}

void DragDropCancel(TFrameControl* AControl) { DragManager()->EndDragDrop(AControl, true); }

void DragDropCancelEx(TFrameControl*, TFrameControl* AControl) { DragManager()->EndDragDrop(AControl, true); }
