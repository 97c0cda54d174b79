/*
 * Answers undo queries from the snapshot store in FSnapshots and announces points through FEvents,
 * leaving the keeping and restoring to the descendant's Int methods; without a store or events
 * object the answers fall back to -1, 0 or false.
 */
#include "project/edit/AbstractKivUndo.h"

#include "base/Events.h"

TEvents* TAbstractKivUndo::GetEvents() {
  if (!FEvents) FEvents = new TEvents(this, 16);
  return FEvents;
}

int32_t TAbstractKivUndo::GetPosition() const { return FSnapshots ? FSnapshots->GetIndex() : -1; }

bool TAbstractKivUndo::PerformEvent(int32_t ID) { return FEvents && FEvents->Perform(ID, nullptr); }

void TAbstractKivUndo::PerformChange(bool AProjectChanged) {
  if (OnChange) OnChange(this, AProjectChanged);
}

bool TAbstractKivUndo::CanUndo() const { return FSnapshots && FSnapshots->CanUndo(); }

bool TAbstractKivUndo::CanRedo() const { return FSnapshots && FSnapshots->CanRedo(); }

int32_t TAbstractKivUndo::GetSnapshootsCount() const { return FSnapshots ? FSnapshots->GetCount() : 0; }

int32_t TAbstractKivUndo::CreateUndoPoint() {
  CreateUndoPointInt();
  // Cleared before the event, so listeners already see an unchanged project.
  ProjectChanged = false;
  PerformEvent(KivUndoPointCreated);
  return GetPosition();
}

void TAbstractKivUndo::LoadUndoPoint(int32_t Index) {
  LoadUndoSnapshotInt(Index);
  ProjectChanged = false;
  PerformEvent(KivUndoPointLoaded);
}

void TAbstractKivUndo::Dispose() {
  // Must come before the free, since listeners are reached through FEvents.
  PerformEvent(KivUndoDisposing);
  TRefObject::Free(FEvents);
  FEvents = nullptr;
  TRefObject::Dispose();
}
