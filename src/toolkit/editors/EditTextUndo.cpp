/*
 * Records replacements of the selection and replays them both ways. InDel stores the text about to
 * go and the length of the text coming in; Undo exchanges the two in the edit and writes the
 * result back into the same item, so that item then serves the opposite direction. LastKind
 * carries grouping from SetSel to InDel, and Lock keeps a replay from being recorded.
 */
#include "toolkit/editors/EditTextUndo.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/editors/FrameEditText.h"

TEditTextUndo::TEditTextUndo(TFrameEditText* AEdit) : Edit(AEdit) {
  if (Edit) Edit->SetUndo(this);
}

int32_t TStdUndo::AllocItem() {
  if (Count >= int32_t(Items.size())) Items.resize(Items.empty() ? 4 : Items.size() * 2);
  Items[size_t(Count)] = TUndoItem();
  return Count++;
}

int32_t TStdUndo::GetItem(int32_t N) const {
  const int32_t I = Count - 1 - N;
  return I >= 0 && I < Count ? I : -1;
}

void TStdUndo::DropRedo() {
  if (RedoCount <= 0) return;
  // Undone steps are the newest items, so shortening Count is enough to forget them.
  Count -= RedoCount;
  RedoCount = 0;
}

void TStdUndo::SetSel(int32_t Caret, int32_t Anchor) {
  if (!Edit || Lock > 0) return;
  DropRedo();
  LastKind = Anchor == Caret - 1 && Edit->SelCaret == Caret && Edit->SelAnchor == Caret ? 2 : 0;
}

bool TStdUndo::InDel(const String& S) {
  if (!Edit || Lock > 0) return true;
  DropRedo();
  const int32_t Caret = Edit->SelCaret, Anchor = Edit->SelAnchor;
  const int32_t Start = std::min(Anchor, Caret);
  const int32_t Newest = GetItem(0);
  if (LastKind == 1 && Caret == Anchor && Newest >= 0) {
    TUndoItem& It = Items[size_t(Newest)];
    // Typing on: a step at 3 with Len 2 grows when the next text arrives at 5.
    if (Start == std::abs(It.Pos) + It.Len) {
      It.Len += int32_t(S.size());
      return true;
    }
  }
  if (LastKind == 2 && S.empty() && Newest >= 0) {
    TUndoItem& It = Items[size_t(Newest)];
    // A run of Backspace: deleting 4..5 stored Pos -4; the next one, with the caret at 4, prepends
    // its character and moves Pos to -3.
    if (It.Len == 0 && It.Pos == -Caret) {
      It.Text.insert(0, Edit->GetSelText());
      It.Pos += 1;
      LastKind = 1;
      return true;
    }
  }
  TUndoItem& It = Items[size_t(AllocItem())];
  It.Text = Edit->GetSelText();
  It.Pos = Caret > Anchor ? -Start : Start;
  It.Len = int32_t(S.size());
  LastKind = 1;
  return true;
}

bool TStdUndo::Undo(bool Redo) {
  if (Lock > 0 || !Edit) return false;
  if (Redo) {
    if (RedoCount < 1) return false;
    --RedoCount;
  }
  // After the decrement above, redo finds the oldest undone step; undo finds the newest one still
  // applied.
  const int32_t I = GetItem(RedoCount);
  if (I < 0) {
    if (Redo) ++RedoCount;
    return false;
  }
  ++Lock;
  // Copies: the replay reaches the edit, whose listeners may call back.
  const TUndoItem Step = Items[size_t(I)];
  const String Removed = Edit->InDelEx(std::abs(Step.Pos), Step.Len, Step.Text);
  const int32_t N = int32_t(Step.Text.size());
  if (Step.Pos >= 0)
    Edit->SetSel(Step.Pos, Step.Pos + N);
  else
    Edit->SetSel(-Step.Pos + N, -Step.Pos);
  Items[size_t(I)].Text = Removed;
  Items[size_t(I)].Len = N;
  --Lock;
  if (!Redo) ++RedoCount;
  LastKind = 0;
  return true;
}

bool TStdUndo::CanUndo(bool Redo) {
  if (Lock > 0) return false;
  return Redo ? RedoCount > 0 : Count > RedoCount;
}
