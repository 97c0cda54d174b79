#pragma once
// The undo store of a one-line edit. The edit tells it about every
// selection change (SetSel) and every replacement of the selection (InDel)
// before they happen, and asks it to undo and redo. TStdUndo, made by the
// edit on first need, groups typing and runs of Backspace into single
// steps; other editors install stores of their own. Main thread only.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

class TFrameEditText;

class TEditTextUndo : public TRefObject {
public:
  // Installs itself as AEdit's undo store (the previous one is freed).
  explicit TEditTextUndo(TFrameEditText* AEdit);

  TFrameEditText* Edit = nullptr;  // not owned: the edit owns the store

  // Before the selection is replaced by S; false refuses the replacement.
  virtual bool InDel(const String& S) = 0;
  // Before the selection becomes (Caret, Anchor).
  virtual void SetSel(int32_t Caret, int32_t Anchor) = 0;
  virtual bool Undo(bool Redo) = 0;
  virtual bool CanUndo(bool Redo) = 0;
};

// One recorded step.
struct TUndoItem {
  // The start of the changed range; minus the start when the caret stood
  // at the right end of the replaced selection (a start of 0 stays 0).
  int32_t Pos = 0;
  int32_t Len = 0;  // length of the text the step inserted
  String Text;      // the text the step removed
};

class TStdUndo : public TEditTextUndo {
public:
  using TEditTextUndo::TEditTextUndo;

  std::vector<TUndoItem> Items;  // the first Count are valid
  int32_t Count = 0;
  int32_t RedoCount = 0;  // the newest steps that are undone
  // 0: the next replacement starts a step; 1: the last record was a
  // replacement an adjoining insertion may extend; 2: the selection was just
  // widened by one character to the left of an empty selection (Backspace).
  int32_t LastKind = 0;
  int32_t Lock = 0;  // nonzero while a step is replayed

  // The index of a new last item (the array doubles, 4 at first).
  int32_t AllocItem();
  // The index of the N-th newest item (0 = newest), -1 when none.
  int32_t GetItem(int32_t N) const;

  bool InDel(const String& S) override;
  void SetSel(int32_t Caret, int32_t Anchor) override;
  bool Undo(bool Redo) override;
  bool CanUndo(bool Redo) override;

private:
  void DropRedo();
};
