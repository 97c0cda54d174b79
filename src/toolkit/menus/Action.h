#pragma once
// A command of a window: a numeric id, a name, a caption looked up in the
// language file, keyboard shortcuts and check, radio, enabled and visible
// states.
//
// Actions are made by their set (TActionsSet::Reg), which owns them. Every
// action also takes one slot of a process-wide registry; a menu item built
// from an action carries the slot number as its value, which is how a click
// finds the action again. Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "platform/forms/InputTypes.h"
#include "toolkit/menus/Forward.h"

class TMenuDesc;

using TShortcutArray = std::vector<TShortCut>;

// (Sender, Action): the set passes itself as the sender.
using TActionsCallback = TObjectMethod<TRefObject*, TAction*>;
// (Caption, Action, SubItem, Default): the caption of generated item SubItem
// of an action; set Default to make that item the menu's default (and, for
// a radio action, the one item marked chosen).
using TActionSubItemCaption = TObjectMethod<String&, TAction*, int32_t, bool&>;

// The caption an action without translation gets before its name.
inline constexpr char16_t ACTION_NO_TRANSLATION[] = u"\\?/";

class TAction : public TRefObject {
public:
  // Takes a slot of the registry.
  TAction();

  int32_t RegistryIndex = -1;
  TAction* Next = nullptr;        // the set's registration chain
  TActionsSet* Set = nullptr;     // the owner
  int32_t ID = 0;
  TByteString Name;
  TShortcutArray Shortcuts;
  // Empty (the name under the set's section); "=" and a literal caption;
  // a section, ":" and a key; or a key under the set's section.
  String CaptionSource;
  TActionsList* SubItems = nullptr;  // one reference
  bool Checked = false;
  bool Hidden = false;
  bool Radio = false;
  bool Disabled = false;
  bool HideWhenDisabled = false;
  bool CheckAction = false;          // executing toggles Checked
  int32_t SubItemIndex = 0;          // which generated item was clicked
  int32_t SubItemCount = 0;          // 0: one ordinary item
  TActionSubItemCaption SubItemCaption;

  // Empty for a nil action.
  static String GetName(const TAction* A);
  String GetName() const { return GetName(this); }
  bool HasShortcut() const { return !Shortcuts.empty(); }
  bool CheckShortcut(uint16_t Key, TShiftState Shift) const;
  // Every shortcut's display text joined by Sep.
  String GetShortcutStr(char16_t Sep) const;
  // Keeps the pieces of Text (split at Sep) that read as shortcuts, in
  // order; a change invalidates the set's shortcut index. Returns this.
  TAction* SetShortcutStr(const String& Text, char16_t Sep);
  TAction* SetTrans(const String& Source);
  // A literal caption.
  TAction* SetCaption(const String& Text);
  // Takes a reference of List (nil clears).
  TAction* SetSubItems(TActionsList* List);
  String GetCaption() { return GetCaptionEx(false); }
  // The translated caption, "?" and the name without a translation; the
  // "&" marks are removed unless KeepAmp (a literal caption keeps them).
  String GetCaptionEx(bool KeepAmp);
  // Runs the set's update callback; true when enabled.
  bool Update();
  // A check action toggles Checked, another runs the set's execute
  // callback; true when it ran.
  bool Exec();
  // The menu of the sub-items (a new reference) or nil.
  TMenuDesc* MakeSubMenu();

protected:
  // Leaves the registry, releases the sub-items.
  void Dispose() override;
};

// The registered action in slot Index, nil outside the registry.
TAction* GetRegisteredAction(int32_t Index);
int32_t GetRegisteredActionCount();
