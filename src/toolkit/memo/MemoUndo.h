#pragma once
// The undo and redo history of a memo.
//
// The memo reports every replacement of its selection before (InDel) and
// after (AfterInDel) performing it, and every other selection change
// (SetSelected). A step records where the edit began, the text it removed
// and where the caret ended; undoing selects what the step put in and
// replaces it by the removed text, keeping what that removed for a redo, so
// one item alternates between its two texts. Consecutive typing, or
// consecutive single-character deletions in one direction, continue one
// step until the selection changes in between. Item 0 is never undone.
// Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TFrameMemo;

struct TMemoUndoItem {
  TPoint SelStart;
  TPoint SelLast;    // replaced by CaretAfter when undone or redone
  TPoint CaretAfter;
  String Text;       // what the step removed (after an undo: what a redo puts back)
};

// Kinds of the last recorded step.
enum TMemoUndoKind : uint8_t { muk_None, muk_Replace, muk_UndoRedo, muk_BackDelete, muk_ForwardDelete };

class TMemoUndo : public TRefObject {
public:
  explicit TMemoUndo(TFrameMemo* AMemo);

  std::vector<TMemoUndoItem> Items;
  int32_t Count = 1;
  int32_t RedoCount = 0;
  uint8_t LastKind = muk_None;
  bool Locked = false;
  TFrameMemo* Memo = nullptr;  // not owned

  // Count + N items in use (reset), nothing left to redo.
  bool AllocItem(int32_t N);
  void Clear();
  // Records the step before the memo replaces its selection by S.
  void InDel(const String& S);
  void AfterInDel();
  void SetSelected(const TPoint& Start, const TPoint& Last);
  // Undoes the newest step or redoes the next undone one; true when done.
  bool Undo(bool Redo);
};
