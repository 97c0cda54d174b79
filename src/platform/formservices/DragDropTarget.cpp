/*
 * Turns the drop events of a form into calls of a target's handlers. FormDrop sets the state and
 * the file list, offers the event to ONGLOBALDRAGDROP and then to the matching handler, and clears
 * both again. GetDataStrings therefore yields paths only while a handler runs.
 */
#include "platform/formservices/DragDropTarget.h"

#include "base/StringList.h"
#include "platform/forms/QzForm.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"

namespace {
TDragDropTarget* AllocNoDragDropTarget(TFormServices*) { return nullptr; }
}  // namespace

TAllocDragDropTarget ALLOCDRAGDROPTARGET = &AllocNoDragDropTarget;
TDragDropFunc ONGLOBALDRAGDROP;

void TDragDropTarget::Dispose() {
  Cancel();
  TRefObject::Dispose();
}

TDropMode SelectMode(TDropModes Available, TShiftState Shift) {
  const uint8_t Keys = uint8_t(Shift.Bits & 0x0F);  // the four modifier keys
  const auto Has = [Available](TDropMode M) { return (Available & DropModeBit(M)) != 0; };
  const auto First = [&Has](std::initializer_list<TDropMode> Order, TDropMode Else) {
    for (TDropMode M : Order)
      if (Has(M)) return M;
    return Else;
  };
  // Compared for equality, so Ctrl with another modifier is no plain copy: Shift+Ctrl with copy
  // and move available gives dm_Move.
  if (Keys == TShiftState{ssCtrl}.Bits && Has(dm_Copy)) return dm_Copy;
  if (Keys == TShiftState{ssAlt}.Bits || Keys == TShiftState{ssShift, ssCtrl}.Bits)
    return First({dm_Link, dm_Move, dm_Copy}, dm_Link);
  // The fallback is not checked against Available: with no modes at all the answer is dm_Link.
  return First({dm_Move, dm_Copy}, dm_Link);
}

TFormDragDropTarget::TFormDragDropTarget(TQzForm* AForm) : FForm(AForm) {
  if (FForm) {
    SetFormDropReceiver(FForm, this);
    FRegistered = true;
  }
}

void TFormDragDropTarget::Dispose() {
  TDragDropTarget::Dispose();
  // A form freed before the target took its registration with it.
  if (FRegistered && FindFormDropReceiver(FForm) == this) SetFormDropReceiver(FForm, nullptr);
  FRegistered = false;
}

bool TFormDragDropTarget::QueryDataType(TDragDropDataType Type) {
  // The form holds one receiver, so a target replaced by a later one answers false.
  return Type == dddt_Files && FRegistered && FindFormDropReceiver(FForm) == this;
}

bool TFormDragDropTarget::GetDataStrings(TStringList* List) {
  if (!List) return false;
  for (const String& F : FFiles) List->Add(F);
  return !FFiles.empty();
}

bool TFormDragDropTarget::FormDrop(TFormDropEvent Event, const TPoint& ScreenPos, const std::vector<String>& Files) {
  if (Event == fde_Enter) {
    State = dds_Enter;
    FCancelled = false;
  } else {
    // After Cancel every event up to the next enter is refused, the exit included, so OnDragLeave
    // is not called either.
    if (FCancelled) return false;
    State = Event == fde_Exit ? dds_None : Event == fde_Drop ? dds_Drop : dds_Move;
  }
  // The target may be released by a handler: it stays for the call.
  TRef<TFormDragDropTarget> Keep = TRef<TFormDragDropTarget>::Share(this);
  FFiles = Event == fde_Exit ? std::vector<String>() : Files;
  TDropMode Mode = dm_Copy;
  const TPoint Client = FForm->ScreenToClient(ScreenPos);
  const TDropModes Offered = DropModeBit(dm_Copy) | DropModeBit(dm_Move);
  bool R = false;
  // A false answer from the global function does not refuse the drag; the event goes on to the
  // target's own handler.
  if (ONGLOBALDRAGDROP && ONGLOBALDRAGDROP(this, ScreenPos, Client, TShiftState(), Offered, Mode)) {
    R = true;
  } else if (Event == fde_Exit) {
    if (OnDragLeave) OnDragLeave(this);
  } else if (Event == fde_Drop) {
    if (OnDrop) R = OnDrop(this, ScreenPos, Client, TShiftState(), Offered, Mode);
  } else if (OnDragOver) {
    R = OnDragOver(this, ScreenPos, Client, TShiftState(), Offered, Mode);
  }
  // Paths and state last for one event only, so between events State is dds_None even while the
  // drag goes on.
  FFiles.clear();
  State = dds_None;
  return R;
}

TDragDropTarget* AllocFormDragDropTarget(TFormServices* Services) {
  // The cast gives nil for nil services and for other kinds, so one test covers both.
  auto* S = dynamic_cast<TDrawFormServices*>(Services);
  if (!S || !S->Form) return nullptr;
  return new TFormDragDropTarget(S->Form);
}
