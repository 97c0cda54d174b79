/*
 * Records a memo's edits as steps in one array and plays them in both directions. Items below
 * Count can be undone, except item 0, and the RedoCount items from Count on can be redone, so Undo
 * just moves that border. InDel has to run while the selected text still exists, and AfterInDel
 * once the caret has its new place.
 */
#include "toolkit/memo/MemoUndo.h"

#include "toolkit/memo/FrameMemo.h"

TMemoUndo::TMemoUndo(TFrameMemo* AMemo) : Memo(AMemo) { Items.resize(4); }

bool TMemoUndo::AllocItem(int32_t N) {
  // Capacity doubles: Count 4 and one new item turn 4 into 8. The new items are reset because they
  // may still hold undone steps.
  size_t Cap = std::max<size_t>(Items.size(), 4);
  while (Cap < size_t(Count + N)) Cap *= 2;
  if (Items.size() < Cap) Items.resize(Cap);
  for (int32_t I = Count; I < Count + N; ++I) Items[size_t(I)] = TMemoUndoItem();
  Count += N;
  RedoCount = 0;
  return true;
}

void TMemoUndo::Clear() {
  Count = 1;
  RedoCount = 0;
  LastKind = muk_None;
}

void TMemoUndo::InDel(const String& S) {
  if (Locked || !Memo) return;
  uint8_t Kind = muk_Replace;
  if (S.empty()) {
    if (Memo->IsBackSel(Memo->SelStart, Memo->SelLast))
      Kind = muk_BackDelete;
    else if (Memo->IsDelSel(Memo->SelStart, Memo->SelLast))
      Kind = muk_ForwardDelete;
  }
  const bool NewStep = LastKind == muk_None || LastKind == muk_UndoRedo ||
                       (LastKind == muk_Replace && Kind != muk_Replace) ||
                       ((LastKind == muk_BackDelete || LastKind == muk_ForwardDelete) && Kind == muk_Replace);
  if (NewStep) {
    AllocItem(1);
    Items[size_t(Count - 1)].SelStart = Memo->SelStart;
    Items[size_t(Count - 1)].SelLast = Memo->SelLast;
  }
  TMemoUndoItem& Item = Items[size_t(Count - 1)];
  const bool Empty = Memo->SelStart == Memo->SelLast;
  switch (Kind) {
    case muk_Replace:
      if (!Empty) Item.Text = Memo->GetSelectedText();
      break;
    case muk_BackDelete:
      Item.SelStart = Item.SelLast = Memo->SelLast;
      // Deleting backwards meets the text in reverse, so each piece goes in front: removing "c"
      // and then "b" from "abc" leaves "bc" here.
      Item.Text = Memo->GetSelectedText() + Item.Text;
      break;
    default:
      Item.SelStart = Item.SelLast = Memo->SelStart;
      Item.Text += Memo->GetSelectedText();
      break;
  }
  LastKind = Kind;
}

void TMemoUndo::AfterInDel() {
  if (!Locked && Memo) Items[size_t(Count - 1)].CaretAfter = Memo->SelLast;
}

void TMemoUndo::SetSelected(const TPoint&, const TPoint&) {
  if (!Locked) LastKind = muk_None;
}

bool TMemoUndo::Undo(bool Redo) {
  if (Locked || !Memo || (Redo && RedoCount == 0) || (!Redo && Count <= 1)) return false;
  // Keeps the memo's own reports, caused by the calls below, from being recorded as new steps.
  Locked = true;
  LastKind = muk_UndoRedo;
  // With Count 3 and RedoCount 1, an undo works on item 2 and a redo on item 3.
  const int32_t I = Redo ? Count : Count - 1;
  // Held by index: the memo's calls below never resize the items while locked.
  const TPoint A = Items[size_t(I)].SelStart;
  const TPoint B = Items[size_t(I)].CaretAfter;
  const String T = Items[size_t(I)].Text;
  Items[size_t(I)].SelLast = B;
  Memo->SetSelected(A, B);
  // The item now holds the text just replaced, and with the new CaretAfter the same code can
  // reverse it next time.
  Items[size_t(I)].Text = Memo->InDel(T);
  Items[size_t(I)].CaretAfter = Memo->SelLast;
  if (Redo) {
    ++Count;
    --RedoCount;
  } else {
    --Count;
    ++RedoCount;
  }
  Locked = false;
  return true;
}
