/*
 * Implements actions and the process-wide table that numbers them. An action takes a slot when
 * constructed and gives it up in Dispose, which may renumber one other action. Captions are worked
 * out anew at each request from CaptionSource and the set's section. Exec asks the set to update
 * the action first, and then either toggles the check or calls the set's execute callback.
 */
#include "toolkit/menus/Action.h"

#include <algorithm>

#include "base/ByteStringList.h"
#include "base/Localization.h"
#include "platform/forms/KeyNames.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/menus/ActionsList.h"
#include "toolkit/menus/ActionsSet.h"

namespace {

// The process-wide action registry: a menu item's value is its action's slot.
std::vector<TAction*>& ActionRegistry() {
  // Built on the first call, so an action constructed during static initialization already finds
  // it.
  static std::vector<TAction*> R;
  return R;
}

String WithoutAmpersands(const String& S) {
  String R;
  R.reserve(S.size());
  for (char16_t C : S)
    if (C != u'&') R.push_back(C);
  return R;
}

}  // namespace

TAction* GetRegisteredAction(int32_t Index) {
  const auto& R = ActionRegistry();
  return Index >= 0 && size_t(Index) < R.size() ? R[size_t(Index)] : nullptr;
}

int32_t GetRegisteredActionCount() { return int32_t(ActionRegistry().size()); }

TAction::TAction() {
  auto& R = ActionRegistry();
  if (R.capacity() == 0) R.reserve(64);
  RegistryIndex = int32_t(R.size());
  R.push_back(this);
}

void TAction::Dispose() {
  auto& R = ActionRegistry();
  if (RegistryIndex >= 0 && size_t(RegistryIndex) < R.size() && R[size_t(RegistryIndex)] == this) {
    // The last slot's action moves into the freed one.
    TAction* Last = R.back();
    // With A, B and C in slots 0 to 2, freeing A puts C in slot 0 and drops slot 2. If this action
    // is itself the last, it is written over itself and then popped.
    R[size_t(RegistryIndex)] = Last;
    Last->RegistryIndex = RegistryIndex;
    R.pop_back();
  }
  // Has to follow the move above, which may have stored an index in this same object.
  RegistryIndex = -1;
  TRefObject::Free(std::exchange(SubItems, nullptr));
  TRefObject::Dispose();
}

String TAction::GetName(const TAction* A) { return A ? A->Name.ToString() : String(); }

bool TAction::CheckShortcut(uint16_t Key, TShiftState Shift) const {
  return std::any_of(Shortcuts.begin(), Shortcuts.end(),
                     [&](const TShortCut& S) { return ::CheckShortcut(S, Key, Shift); });
}

String TAction::GetShortcutStr(char16_t Sep) const {
  String R;
  for (size_t I = 0; I < Shortcuts.size(); ++I) {
    if (I > 0) R.push_back(Sep);
    R += Shortcut2Str(Shortcuts[I], true);
  }
  return R;
}

TAction* TAction::SetShortcutStr(const String& Text, char16_t Sep) {
  TShortcutArray Kept;
  // The separator is passed as a single byte, so one outside ASCII is replaced by a comma.
  const TCommaList L = StringToCommaList(Text, uint8_t(Sep < 128 ? Sep : u','));
  for (int32_t I = 0; I < L.GetCount(); ++I) {
    TShortCut SC;
    if (Str2Shortcut(L.GetItem(I), SC)) Kept.push_back(SC);
  }
  // Setting the same shortcuts again leaves the set's index valid and spares a rebuild.
  if (Kept != Shortcuts) {
    Shortcuts = std::move(Kept);
    if (Set) Set->ResetShortcutHash();
  }
  return this;
}

TAction* TAction::SetTrans(const String& Source) {
  CaptionSource = Source;
  return this;
}

TAction* TAction::SetCaption(const String& Text) { return SetTrans(u"=" + Text); }

TAction* TAction::SetSubItems(TActionsList* List) {
  // The new reference is taken before the old one is dropped, so setting the list already held
  // cannot destroy it in between.
  TRefObject::AddRef(List);
  TRefObject::Free(std::exchange(SubItems, List));
  return this;
}

String TAction::GetCaptionEx(bool KeepAmp) {
  if (!CaptionSource.empty() && CaptionSource[0] == u'=') return CaptionSource.substr(1);
  const String Section = Set ? Set->GetSection() : String();
  String R;
  // The first colon splits: "File:Open" looks up "Open" in section "File", while a plain "Open" is
  // looked up in the set's section.
  const size_t Colon = CaptionSource.find(u':');
  if (Colon != String::npos)
    R = Lang(CaptionSource.substr(0, Colon), CaptionSource.substr(Colon + 1), ACTION_NO_TRANSLATION);
  else if (!CaptionSource.empty())
    R = Lang(Section, CaptionSource, ACTION_NO_TRANSLATION);
  else
    R = Lang(Section, GetName(), ACTION_NO_TRANSLATION);
  // The marker is passed to Lang as the default, so getting it back means no translation was
  // found; an action named "Open" then shows as "?Open".
  if (R == ACTION_NO_TRANSLATION) R = u"?" + GetName();
  return KeepAmp ? R : WithoutAmpersands(R);
}

bool TAction::Update() {
  if (Set && Set->OnUpdate) {
    // The callback may release the action, and Disabled is still read after it.
    TRef<TAction> Hold = TRef<TAction>::Share(this);
    Set->OnUpdate(Set, this);
  }
  return !Disabled;
}

bool TAction::Exec() {
  TRef<TAction> Hold = TRef<TAction>::Share(this);
  if (!Update()) return false;
  if (CheckAction) {
    Checked = !Checked;
    return true;
  }
  if (!Set || !Set->OnExecute) return false;
  Set->OnExecute(Set, this);
  return true;
}

TMenuDesc* TAction::MakeSubMenu() { return SubItems ? SubItems->MakeMenu() : nullptr; }
