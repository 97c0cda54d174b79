/*
 * Owns a group of actions and finds them by id, name or shortcut, asking the child sets when it
 * has no match itself. FChain links the set's own actions, while FTable, FNames and FBuckets are
 * indexes over them. The shortcut buckets are rebuilt on the first key press after FHashValid was
 * cleared. Menu clicks arrive in EventProc and keys in PerformShortcut, and both update the action
 * and go on only if it is enabled.
 */
#include "toolkit/menus/ActionsSet.h"

#include <algorithm>

#include "base/ByteString.h"
#include "ini/IniFile.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/menus/ActionsList.h"

TActionsSet::TActionsSet(TActionsSet* Parent, const String& Section) : FParent(Parent), FSection(Section) {
  // Registered first, under id 0. MakeActionsList puts it in place of names it cannot find.
  FUnknown = Reg(0, u"Unknown");
  if (Parent) Parent->FChildren.push_back(this);
}

void TActionsSet::Dispose() {
  if (FParent) {
    auto& C = FParent->FChildren;
    C.erase(std::remove(C.begin(), C.end(), this), C.end());
    FParent = nullptr;
  }
  std::vector<TActionsSet*> Children;
  // The children are moved out and lose their FParent before being freed, so their own Dispose
  // does not reach back into this set's list.
  Children.swap(FChildren);
  for (TActionsSet* C : Children) {
    C->FParent = nullptr;
    C->Free();
  }
  // Objects still made on the set are detached; each holder releases its
  // own reference (a list may also be held by an action or a helper, so
  // the set cannot tell a reference of its own from theirs).
  while (!FObjects.empty()) {
    TActionObject* O = FObjects.back();
    FObjects.pop_back();
    O->Set = nullptr;
    O->SetIndex = -1;
  }
  // The indexes are emptied before the actions are freed, so a lookup made meanwhile cannot return
  // a freed action.
  FNames.Clear();
  FTable.clear();
  TAction* A = std::exchange(FChain, nullptr);
  while (A) {
    // Next is read before Free, which may destroy A. An action still held elsewhere lives on with
    // a nil Set and no longer calls back here.
    TAction* N = A->Next;
    A->Next = nullptr;
    A->Set = nullptr;
    A->Free();
    A = N;
  }
  FUnknown = nullptr;
  for (auto& B : FBuckets) B.clear();
  TEventHandler::Dispose();
}

TActionsSet* TActionsSet::SetCallbacks(TActionsCallback Execute, TActionsCallback Update) {
  OnExecute = Execute;
  OnUpdate = Update;
  return this;
}

TAction* TActionsSet::Reg(int32_t ID, const String& Name, const String& Caption) {
  // Ids are non-negative; an action under another id is found by name only.
  if (ID >= 0 && size_t(ID) >= FTable.size()) {
    // The size doubles until the id fits: id 100 in an empty table goes 32, 64, 128.
    size_t N = std::max<size_t>(FTable.size(), 32);
    while (N <= size_t(ID)) N *= 2;
    FTable.resize(N, nullptr);
  }
  auto* A = new TAction;
  // New actions go to the front, so the chain runs from newest to oldest. Where two actions share
  // a shortcut, the one registered later is therefore tried first.
  A->Next = FChain;
  FChain = A;
  A->Set = this;
  A->ID = ID;
  A->Name = StringToByteString(Name);
  // A repeated id points the table at the newer action; the older one stays in the chain and
  // remains owned.
  if (ID >= 0) FTable[size_t(ID)] = A;
  if (!Name.empty()) FNames.Put(A->Name, A, false);
  if (!Caption.empty()) A->SetTrans(Caption);
  FHashValid = false;
  return A;
}

TAction* TActionsSet::GetAction(int32_t ID) const {
  // This set's own action wins over a child's with the same id, and children are asked in the
  // order they were made.
  if (ID >= 0 && size_t(ID) < FTable.size() && FTable[size_t(ID)]) return FTable[size_t(ID)];
  for (TActionsSet* C : FChildren)
    if (TAction* A = C->GetAction(ID)) return A;
  return nullptr;
}

TAction* TActionsSet::Find(const String& Name) const {
  if (auto* A = static_cast<TAction*>(FNames.Find(Name, true))) return A;
  for (TActionsSet* C : FChildren)
    if (TAction* A = C->Find(Name)) return A;
  return nullptr;
}

TActionsList* TActionsSet::MakeActionsListI(std::initializer_list<int32_t> IDs) {
  auto* L = new TActionsList(this);
  // An id found nowhere gives nil, which the list takes as a divider.
  for (int32_t ID : IDs) L->Add(GetAction(ID));
  return L;
}

TMenuDesc* TActionsSet::MakeMenuI(std::initializer_list<int32_t> IDs) {
  // The list is needed just for building and is released on return; the menu's items refer to
  // actions by slot.
  auto L = TRef<TActionsList>::Adopt(MakeActionsListI(IDs));
  return L->MakeMenu();
}

TActionsList* TActionsSet::MakeActionsList(std::initializer_list<String> Names) {
  auto* L = new TActionsList(this);
  for (const String& N : Names) {
    if (N.empty() || N == u"-") {
      L->AddDiv();
      continue;
    }
    TAction* A = Find(N);
    L->Add(A ? A : FUnknown);
  }
  return L;
}

bool TActionsSet::LoadShortcuts(const String& FileName, const String& Section) {
  auto Ini = TRef<TIniFile>::Adopt(new TIniFile);
  // On a missing file or section the present shortcuts stay as they are.
  if (!Ini->LoadFromFile(FileName)) return false;
  TIniSection* S = Ini->FindSection(Section);
  if (!S) return false;
  for (TAction* A = FChain; A; A = A->Next) {
    TIniItem* Line = A->Name.IsEmpty() ? nullptr : S->Find(A->GetName());
    // Called for actions without a line as well, so the section replaces the earlier shortcuts
    // instead of adding to them.
    A->SetShortcutStr(TIniItem::GetValue(Line), u',');
  }
  return true;
}

void TActionsSet::NeedShortcutHash() {
  if (FHashValid) return;
  for (auto& B : FBuckets) B.clear();
  for (TAction* A = FChain; A; A = A->Next)
    for (const TShortCut& S : A->Shortcuts) {
      // The mask needs BucketCount to be a power of two: with 16 buckets, key 0x53 would fall into
      // bucket 3. Modifiers play no part, so a bucket mixes different shortcuts, and an action
      // with two keys in one bucket appears there twice.
      auto& B = FBuckets[S.Key & (BucketCount - 1)];
      if (B.capacity() == 0) B.reserve(8);
      B.push_back(A);
    }
  FHashValid = true;
}

bool TActionsSet::PerformShortcut(uint16_t Key, TShiftState Shift) {
  // A callback may release the set, whose members are still read afterwards.
  TRef<TActionsSet> Hold = TRef<TActionsSet>::Share(this);
  NeedShortcutHash();
  // A snapshot: the callbacks may register or change shortcuts.
  const std::vector<TAction*> Bucket = FBuckets[Key & (BucketCount - 1)];
  for (TAction* A : Bucket) {
    // The bucket matches only the low bits of the key, and an earlier callback may have changed
    // the shortcuts since the copy was made.
    if (!A->CheckShortcut(Key, Shift)) continue;
    TRef<TAction> HoldAction = TRef<TAction>::Share(A);
    // A disabled action does not use up the key; the next match, or a child set, may still take
    // it.
    if (!A->Update()) continue;
    if (A->CheckAction)
      A->Checked = !A->Checked;
    else if (OnExecute)
      OnExecute(this, A);
    return true;
  }
  // Children are asked after this set's own actions, from a copy because a callback may add or
  // remove sets.
  const std::vector<TActionsSet*> Children = FChildren;
  for (TActionsSet* C : Children)
    if (C->PerformShortcut(Key, Shift)) return true;
  return false;
}

void TActionsSet::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  auto* M = dynamic_cast<TMenuDesc*>(Sender);
  if (EventID != MENU_CLICK_EVENT || !M) return;
  const int32_t Value = M->GetItemValue();
  TAction* A = GetRegisteredAction(Value);
  if (!A) return;
  if (A->SubItemCount > 0) {
    // The distance from the first of the consecutive items of this action.
    int32_t First = M->GetCurrentIndex();
    while (First > 0 && M->GetItem(First - 1).Value == Value) --First;
    // If items 2, 3 and 4 share the value and 4 was clicked, First stops at 2 and the index is 2.
    // It is stored before Exec so the execute callback can read it.
    A->SubItemIndex = M->GetCurrentIndex() - First;
  } else {
    A->SubItemIndex = 0;
  }
  A->Exec();
  (void)Data;
}

void TActionsSet::AddObject(TActionObject* Obj) {
  if (!Obj) return;
  Obj->Set = this;
  // SetIndex mirrors the position in FObjects, which lets RemoveObject find the entry without a
  // search.
  Obj->SetIndex = int32_t(FObjects.size());
  FObjects.push_back(Obj);
}

void TActionsSet::RemoveObject(TActionObject* Obj) {
  // An object already detached, or belonging to another set, is left untouched.
  if (!Obj || Obj->Set != this) return;
  const int32_t I = Obj->SetIndex;
  if (I >= 0 && size_t(I) < FObjects.size() && FObjects[size_t(I)] == Obj) {
    FObjects.erase(FObjects.begin() + I);
    // Everything behind the gap moves down by one and is renumbered: removing entry 1 of four
    // turns indexes 2 and 3 into 1 and 2.
    for (size_t K = size_t(I); K < FObjects.size(); ++K) FObjects[K]->SetIndex = int32_t(K);
  }
  Obj->Set = nullptr;
  Obj->SetIndex = -1;
}
