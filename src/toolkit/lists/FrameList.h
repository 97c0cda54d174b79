#pragma once
// The toolkit's vertical list: a column of item controls (TFrameListItem and
// descendants), each a full control with its own children (a caption, icons,
// buttons), stacked top-down at the list's width.
//
// The list keeps an item order apart from its child controls, an active
// item (its active child), a check flag per item that doubles as the
// multi-selection (CheckSelected: checks follow the selection), an anchor
// for Shift ranges, dividers (TDivItem) and batched re-layout: changes
// between Lock and Unlock give at most one realign and one change event
// (event 1, sender nil). Keys: Up, Down, Home, End move the active item
// (dividers and disabled items skipped), Ctrl+Space toggles, Enter clicks.
// Items select on a left press (deferred to the release on a checked item of
// an unfocused list, so a drag keeps a multi-selection), Shift and Ctrl
// extend and toggle in a MultiSelect list. The list does not scroll; a
// TFrameListBox hosts it. Items paint their background through the style
// store's list theme. Main thread only.

#include <cstdint>

#include "graphics/core/ColorTypes.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/lists/ListTheme.h"

class TFrameCaption;
class TFrameList;
class TFrameListBox;
class TList;

// The selection gesture of the activation under way.
enum TListSelMode : int32_t { lsmPlain = 0, lsmRange = 1, lsmToggle = 2, lsmRangeAnchor = 3 };

class TFrameListItem : public TFrameControl {
public:
  // An item of AList on a new frame at Index of the order; Index < 0 makes
  // a control of the list that is not in the order.
  TFrameListItem(TFrameList* AList, int32_t AIndex);

  TFrameList* List = nullptr;  // nil when not in an item order
  int32_t ItemIndex = -1;      // position in the order, -1 when not in it
  bool Checked = false;
  int32_t CacheStamp = 0;  // the caches are valid while equal to the list's
  int32_t CachedWidth = 0;
  struct THeightPair {
    int32_t Width = 0, Height = 0;
  };
  THeightPair HeightCache[2];  // newest last
  int32_t HeightCacheCount = 0;
  bool CanSelect = false;
  bool PendingSelect = false;  // activation deferred from the press to the release

  virtual TRect GetObjectsBounds();
  virtual void SetCanSelect(bool Value);
  virtual void SetChecked(bool Value);
  virtual bool GetCanSelect();
  virtual TMargins GetMargins();

  // Moves the item in the order; negative takes it out (the control stays).
  void SetIndex(int32_t Value);
  TFrameCaption* GetCaption() { return GetCaptionEx(true); }
  // The first caption child; made on demand when Create is set.
  TFrameCaption* GetCaptionEx(bool Create);
  bool IsActiveItem() const;
  bool IsSelected() const { return IsActiveItem(); }
  // The flags of the list's item at Index; empty without one.
  TListItemFlagSet GetItemFlags(int32_t AIndex) const;
  void ResetCache();
  void ReAlign();
  // Lays the children out in columns of Widths (see TFrameList::FormatEx).
  void FormatEx(const int32_t* Widths, int32_t Count);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoEnableChange() override;
  void DoVisibleChange() override;
  void DoAfterSetSize() override;
  void DoFocusChange() override;
  void DoAddChildNotify(TFrameControl* Child) override;
  void DoRemoveChildNotify(TFrameControl* Child) override;
  void DoChange(TRefObject* Sender) override;
  void DoKeyboard(TKeyboardData* Data) override;
  TFontParams GetControlFont() override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  bool FFormatting = false;  // FormatEx places the children itself
  void RunSelection(TMouseData* M);
  TFrameListItem* ItemUnderMouse(TMouseData* M);
};

// A divider: never selected or checked. DivHeight < 0 gives the themed
// two-line divider.
class TDivItem : public TFrameListItem {
public:
  TDivItem(TFrameList* AList, int32_t AIndex, int32_t AHeight);

  int32_t DivHeight = -1;

  void SetCanSelect(bool) override {}
  void SetChecked(bool) override {}
  void DoPaint(TDrawSurface* Surface) override;
  int32_t GetRequiredHeight(int32_t W) override;
};

class TFrameList : public TFrameControl {
public:
  explicit TFrameList(TDrawFrame* AFrame);

  TListTheme* Theme = nullptr;  // one reference
  bool ListTabStop = false;     // whether the list takes part in Tab moves
  TFColorA BkColor;
  TList* Items = nullptr;  // the item order (items not owned by it)
  int32_t LockCount = 0;
  bool ChangePending = false, RealignPending = false;
  int32_t ContentHeight = 0;
  int32_t CacheStamp = 0;
  // Counts the changes of the item order (items in, out or moved): helpers
  // that link every item redo it only when the order changed.
  int32_t OrderStamp = 0;
  bool HotChange = false;  // an activation by mouse movement in HotTrack mode runs
  TFrameListItem* AnchorItem = nullptr;
  int32_t SelMode = lsmPlain;
  bool AlwaysFocused = false;
  bool NoItemBackground = false;
  bool HotTrack = false;
  bool CycleSelect = false;
  bool MultiSelect = false;
  bool CheckSelected = true;
  // The list box that hosts the list (set by it): a change lays the items
  // out at the width the host's fit will give the list, once, instead of at
  // the old width and again at the new one.
  TFrameListBox* LayoutHost = nullptr;

  virtual void SelectAll();
  virtual void DeSelectAll();
  // A hook after an item left the order; empty here.
  virtual void ChildResize(TFrameListItem* Item, bool Removed) {
    (void)Item;
    (void)Removed;
  }

  // Frees every item control (one change event).
  void Clear();
  int32_t GetCount() const;
  TFrameListItem* GetItem(int32_t Index) const;
  // A new child frame placed before the frame of the item at Index, else
  // after all children.
  TDrawFrame* GetItemFrameByIndex(int32_t Index);
  bool InsertItem(TFrameListItem* Item, int32_t Index);
  void RemoveItem(TFrameListItem* Item);
  // A text item at Index (0..count); nil out of range.
  TFrameListItem* InsertString(int32_t Index, const String& Text);
  TFrameListItem* AddString(const String& Text) { return InsertString(GetCount(), Text); }
  // A divider at Index (0..count); nil out of range. -1 gives the themed one.
  TFrameListItem* InsertDiv(int32_t Index, int32_t Height);
  bool GetSelected(TFrameListItem*& Item);
  TFrameListItem* GetActiveItem();
  int32_t GetItemIndex();
  // Frees the checked items; their number.
  int32_t DeleteChecked();
  // The next (previous) enabled item after (before) Item, from the start
  // (end) for nil; only selectable ones when Selectable.
  TFrameListItem* FindNext(TFrameListItem* Item, bool Selectable);
  TFrameListItem* FindPrev(TFrameListItem* Item, bool Selectable);
  void Lock() { ++LockCount; }
  void Unlock();
  void ReAlign();
  TMargins GetMargins();
  // Column layout under a column header: each item lays its children out
  // in Count columns of Widths (no realign follows).
  void FormatEx(const int32_t* Widths, int32_t Count);
  void SetBkColor(const TFColorA& C);
  // The list itself is a tab stop only while no item is active.
  void UpdateTabStopInt();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoAfterSetSize() override;
  void DoFocusChange() override;
  void DoBeforeActiveChildChange() override;
  void DoAfterActiveChildChange() override;
  void DoChange(TRefObject* Sender) override;
  // The effective tab stop (the list's own, while no item is active).
  bool GetTabStop() override;
  void SetTabStop(bool Value) override;
  void DoKeyboard(TKeyboardData* Data) override;
  int32_t HitTest(int32_t X, int32_t Y) override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;
  // The rows about R (list coordinates) with a row to spare on each side,
  // while the frame's children are the items in their order, visible and
  // stacked top-down with their own children inside them; else false.
  bool GetChildrenInRect(const TRect& R, int32_t& First, int32_t& Last) override;

  // Whether items paint as in a focused list.
  bool PaintFocused() const { return Focused || AlwaysFocused; }

protected:
  void Dispose() override;

private:
  int32_t FAlignedWidth = -1;  // the width the items were last laid out at
  void ApplySelection();
  void ReAlignAt(int32_t W);
};

TFrameList* AllocFrameList(TDrawFrame* Frame, const String& Name);
