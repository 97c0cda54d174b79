#pragma once
// A window's target for files dragged onto it from other programs. The
// window's owner obtains one through ALLOCDRAGDROPTARGET for its form
// services, sets the handlers and reads the files from the drop handler.
// The handlers get the pointer in screen and client pixels; the drag-over
// handler answers the enter and each move, the drop handler the drop. An
// accepted drop is always a copy, whatever mode a handler picks.
//
// TFormDragDropTarget serves drawn form services through the form's drop
// receiver (platform/forms/FormDrop.h), which the platform's back end feeds.
// Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "platform/forms/FormDrop.h"
#include "platform/forms/InputTypes.h"

class TFormServices;
class TQzForm;
class TStringList;

enum TDropMode : uint8_t { dm_Copy, dm_Move, dm_Link };
using TDropModes = uint8_t;  // bit n for mode n
inline constexpr TDropModes DropModeBit(TDropMode M) { return TDropModes(1u << M); }
// The phase of a foreign drag a target is in.
enum TOsDragDropState : uint8_t { dds_None, dds_Enter, dds_Move, dds_Drop };
enum TDragDropDataType : uint8_t { dddt_Unknown, dddt_Files, dddt_Image, dddt_Text };

// (Sender, AbsPos, Pos, Shifts, AvailableModes, DropMode): whether the drag
// is accepted.
using TDragDropFunc = std::function<bool(TRefObject* Sender, const TPoint& AbsPos, const TPoint& Pos,
                                         TShiftState Shifts, TDropModes AvailableModes, TDropMode& DropMode)>;

class TDragDropTarget : public TRefObject {
public:
  bool ShowPreview = false;
  TDropModes AcceptableModes = 0;
  TOsDragDropState State = dds_None;
  TDragDropFunc OnDragOver;  // enter and moves
  TDragDropFunc OnDrop;
  std::function<void(TRefObject* Sender)> OnDragLeave;

  virtual void SetShowPreview(bool Value) { ShowPreview = Value; }
  virtual void SetAcceptableModes(TDropModes Value) { AcceptableModes = Value; }
  // Refuses the rest of the current drag (until the next enter).
  virtual void Cancel() = 0;
  virtual bool QueryDataType(TDragDropDataType Type) = 0;
  // Appends the dragged paths; true when there was at least one.
  virtual bool GetDataStrings(TStringList* List) = 0;

protected:
  // Cancels first.
  void Dispose() override;
};

// The mode a handler would offer for the modifier keys: Ctrl alone copies
// when copying is available; Alt alone, or Shift with Ctrl, links (else
// moves, else copies); anything else moves (else copies, else links).
TDropMode SelectMode(TDropModes Available, TShiftState Shift);

// A new target for the form services, or nil (the default answers nil).
using TAllocDragDropTarget = TDragDropTarget* (*)(TFormServices* Services);
extern TAllocDragDropTarget ALLOCDRAGDROPTARGET;
// Offered every event before a target's handlers; true ends the event with
// that answer. Nil unless a program sets it.
extern TDragDropFunc ONGLOBALDRAGDROP;

class TFormDragDropTarget : public TDragDropTarget, private TFormDropReceiver {
public:
  // Registers itself as the form's drop receiver.
  explicit TFormDragDropTarget(TQzForm* AForm);

  void Cancel() override { FCancelled = true; }
  bool QueryDataType(TDragDropDataType Type) override;
  bool GetDataStrings(TStringList* List) override;
  TQzForm* GetForm() const { return FForm; }

protected:
  void Dispose() override;

private:
  bool FormDrop(TFormDropEvent Event, const TPoint& ScreenPos, const std::vector<String>& Files) override;

  TQzForm* FForm = nullptr;
  bool FCancelled = false;
  bool FRegistered = false;
  // The paths of the event being handled; empty outside events.
  std::vector<String> FFiles;
};

// ALLOCDRAGDROPTARGET of drawn form services: a TFormDragDropTarget on
// their form; nil for other services or without a form.
TDragDropTarget* AllocFormDragDropTarget(TFormServices* Services);
