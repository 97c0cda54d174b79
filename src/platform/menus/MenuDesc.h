#pragma once
// Platform-neutral menu descriptions.
//
// Every menu the system shows (a window's menu bar popups, context and popup
// menus) is first described by a `TMenuDesc`: an ordered list of items with a
// caption, a string id, an integer value, a shortcut, check and radio state
// and an optional submenu. Whoever shows the menu reports a choice with
// `PerformClick`; the description then performs event 13 on its own event
// list, so every handler linked with `AddCallback` receives the description
// as sender (under the tag it was linked with) and reads the chosen item with
// `GetItemID`, `GetItemValue` or `GetCurrentIndex`.
//
// Item operations take an index and do nothing for a negative index or an
// empty menu; an index at or past the end addresses the last item (callers
// pass LAST_MENU_ITEM to reach the item they have just added). `InsertItem`
// and `Delete` are the exceptions: they take only valid positions and report
// false otherwise.
//
// A caption of the single character "-" makes an item a divider; "&" marks in
// captions are left for the code that shows the menu to remove. Submenus are
// owned by their item. Main thread only.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/ByteString.h"
#include "base/Events.h"
#include "base/Types.h"
#include "platform/forms/InputTypes.h"

class TMenuDesc;

enum TMenuItemStateFlag : uint8_t { misf_Radio, misf_Checked };

// A set of TMenuItemStateFlag in one byte: bit 0 radio, bit 1 checked.
struct TMenuItemState {
  uint8_t Bits = 0;

  constexpr TMenuItemState() = default;
  constexpr TMenuItemState(std::initializer_list<TMenuItemStateFlag> L) {
    for (TMenuItemStateFlag F : L) Bits = uint8_t(Bits | (1u << F));
  }
  static constexpr TMenuItemState FromBits(uint8_t B) {
    TMenuItemState S;
    S.Bits = B;
    return S;
  }
  constexpr bool Has(TMenuItemStateFlag F) const { return (Bits >> F) & 1u; }
  constexpr bool operator==(const TMenuItemState&) const = default;
};

inline constexpr TMenuItemState MIS_NONE = TMenuItemState::FromBits(0);
// A radio item that is not selected.
inline constexpr TMenuItemState MIS_RADIODISABLE = TMenuItemState::FromBits(1);
inline constexpr TMenuItemState MIS_CHECKED = TMenuItemState::FromBits(2);
// The selected radio item.
inline constexpr TMenuItemState MIS_RADIOENABLE = TMenuItemState::FromBits(3);

inline constexpr TShortCut EMPTYSHORTCUT{};

// The index that addresses the last item of a menu.
inline constexpr int32_t LAST_MENU_ITEM = 2147483647;

// The caption that makes an item a divider.
inline constexpr char16_t MENU_DIVIDER_CAPTION[] = u"-";

// The event a menu performs when one of its items is chosen; its handlers
// receive it under the tag they were linked with.
inline constexpr int32_t MENU_CLICK_EVENT = 13;
// Performed with nil data when a menu goes.
inline constexpr int32_t MENU_DESTROY_EVENT = 0;

// One menu entry. The submenu belongs to the TMenuDesc that holds the item;
// read items through TMenuDesc and change them through its operations.
struct TMenuItemDesc {
  String Caption;
  TByteString ID;
  int32_t Value = 0;
  bool Disabled = false;
  TShortCut Shortcut = EMPTYSHORTCUT;
  TMenuItemState State;
  TMenuDesc* Submenu = nullptr;

  bool IsChecked() const { return State.Has(misf_Checked); }
  bool IsRadio() const { return State.Has(misf_Radio); }
  bool IsDivider() const { return Caption == MENU_DIVIDER_CAPTION; }
  // The radio flag, then the checked flag added.
  void SetState(bool Radio, bool Checked) {
    State = TMenuItemState::FromBits(uint8_t((Radio ? 1u : 0u) | (Checked ? 2u : 0u)));
  }
};

class TMenuDesc : public TEvents {
public:
  explicit TMenuDesc(const String& Caption = String());

  // Appends an item; returns this menu for chaining.
  TMenuDesc* AddItem(const String& Caption, const String& ID, bool Enabled = true);
  TMenuDesc* AddItem(const String& Caption, const TByteString& ID, bool Enabled = true);
  // Appends an item with an integer value and no id.
  TMenuDesc* AddItemValue(const String& Caption, int32_t Value, bool Enabled = true);
  // Appends an item and gives it Submenu (taken over, also when nil).
  TMenuDesc* AddSubmenu(TMenuDesc* Submenu, const String& Caption, const String& ID, bool Enabled = true);
  TMenuDesc* AddDiv();
  // Inserts an enabled item at 0 <= Index <= count; false otherwise.
  bool InsertItem(int32_t Index, const String& Caption, const String& ID);
  bool InsertDiv(int32_t Index);
  // Removes the item at 0 <= Index < count; false otherwise. With
  // RemoveDividers no divider is left leading, trailing or doubled where the
  // item was.
  bool Delete(int32_t Index, bool RemoveDividers);
  // Releases every submenu and removes every item; no default item is left.
  void Clear();
  // Clear, then a copy of Source's items (submenus copied deeply into new
  // menus with the captions of Source's submenus) and its default item.
  void Assign(const TMenuDesc* Source);

  // First item whose id equals ID exactly or, with FoldCase, under Unicode
  // case folding; -1 when none.
  int32_t IndexOf(const TByteString& ID, bool FoldCase = false) const;
  int32_t IndexOf(const String& ID, bool FoldCase = false) const;
  bool FindItem(const TByteString& ID, int32_t& Index, bool FoldCase = false) const;

  void SetValue(int32_t Value, int32_t Index);
  void SetState(TMenuItemState State, int32_t Index);
  void SetEnabled(bool Enabled, int32_t Index);
  void SetCaption(const String& Caption, int32_t Index);
  // Takes over Submenu (nil allowed) and releases the item's old one; with no
  // item to take it Submenu is released.
  void SetSubmenu(TMenuDesc* Submenu, int32_t Index);
  // SetSubmenu on the item with exactly the id ID; an unknown id releases
  // Submenu and changes nothing else.
  void SetSubmenuTo(const TByteString& ID, TMenuDesc* Submenu);
  void SetSubmenuTo(const String& ID, TMenuDesc* Submenu);
  // Negative: no default item; past the end: the last item.
  void SetDefault(int32_t Index);
  // Key with exactly the modifiers of Shift (all four keyboard modifiers are
  // compared).
  void SetShortcut(uint16_t Key, TShiftState Shift, int32_t Index);
  // The parsed shortcut text, or no shortcut when it does not parse.
  void SetShortcutStr(const String& Text, int32_t Index);
  void ResetShortcut(int32_t Index);

  // Links Handler to the click event, delivered under the event id Tag; with
  // Recursive also every submenu's, depth first. Nil does nothing. Returns
  // this menu for chaining.
  TMenuDesc* AddCallback(TEventHandler* Handler, bool Recursive, int32_t Tag);
  // Delivers a choice of the item at Index to the click handlers. The
  // chosen item is readable while they run; a handler's exception reaches
  // the caller after the previous current item has been restored.
  void PerformClick(int32_t Index);
  // Id and value of the item being delivered; empty and -1 outside a click.
  TByteString GetItemID() const;
  int32_t GetItemValue() const;
  // The item being delivered, -1 outside a click.
  int32_t GetCurrentIndex() const { return FCurrent; }

  int32_t GetCount() const { return int32_t(FItems.size()); }
  // The caller keeps 0 <= Index < GetCount().
  const TMenuItemDesc& GetItem(int32_t Index) const { return FItems[size_t(Index)]; }
  const String& GetCaption() const { return FCaption; }
  int32_t GetDefault() const { return FDefault; }
  int32_t PosX() const { return FPosX; }
  int32_t PosY() const { return FPosY; }
  void SetPosition(int32_t X, int32_t Y) {
    FPosX = X;
    FPosY = Y;
  }
  // An object the menu holds for its user and releases when it goes; a new
  // one (taken over) replaces and releases the previous one.
  TRefObject* GetOwnedObject() const { return FOwnedObject; }
  void SetOwnedObject(TRefObject* Obj);

protected:
  // Releases the owned object, performs MENU_DESTROY_EVENT, clears.
  void Dispose() override;

private:
  // The index operations address: -1 for an empty menu or a negative index,
  // else Index clamped to the last item.
  int32_t ClampIndex(int32_t Index) const;
  TMenuItemDesc& NewItem(int32_t At, const String& Caption, const TByteString& ID, bool Enabled);

  std::vector<TMenuItemDesc> FItems;
  int32_t FCurrent = -1;
  int32_t FPosX = 0;
  int32_t FPosY = 0;
  String FCaption;
  int32_t FDefault = -1;
  TRefObject* FOwnedObject = nullptr;
};

// Stores the popup position of Menu; false for nil.
bool SetMenuPosition(TMenuDesc* Menu, int32_t X, int32_t Y);

// A file's context menu from its folder (with a trailing delimiter) and
// name; returns a new reference or nil. Nil here: this platform offers none.
using TAllocFileContextMenuEx = TMenuDesc* (*)(const String& Folder, const String& FileName);
extern TAllocFileContextMenuEx ALLOCFILECONTEXTMENUEX;
// ALLOCFILECONTEXTMENUEX of Path's folder and name; nil without the hook or
// when Path names no file.
TMenuDesc* AllocFileContextMenu(const String& Path);
