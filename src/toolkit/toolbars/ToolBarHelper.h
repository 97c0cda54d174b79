#pragma once
// A tool bar is not a control: it is an attachment to an ordinary parent
// control (usually a panel) that makes item controls as children of that
// parent, keeps them in display order under string ids, lays them out in
// one row whenever the parent or an item changes size, and passes the
// items' clicks and other events on to its owner.
//
// Items are made by allocators (TToolAllocator, ToolBarItems.h); the bar
// names each item control after its id. Several items may share an id
// (separators and spacers do): FindControl looks ids up exactly through the
// id index, IndexOfId searches the ordered list without regard to case.
// Removing an item never frees its control; an item control destroyed by
// its owner leaves the list and the id index at once, also inside an
// update. BeginUpdate/EndUpdate batch the re-layouts. The status-bar
// variant lays its items out as columns with a divider between neighbours.
// Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/Types.h"
#include "toolkit/toolbars/Forward.h"

class TDrawFrame;
class TFrameControl;
class TList;

// Makes one item control on AFrame (a new child frame of the bar's parent)
// from its data text, links AHandler (the bar) to the events the item
// should report and returns the control; nil when it cannot make one (the
// caller then frees the frame).
using TToolAllocator = TFrameControl* (*)(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);

enum TToolbarHAlign : uint8_t { tbaLeft, tbaCenter, tbaRight };
enum TToolbarType : uint8_t { tbtTool, tbtStatus };

// (Key, Default, Result): the localised text of Key.
using TToolBarLocalValueEvent = TObjectMethod<const String&, const String&, String&>;
// (Bar, Index): an item was clicked; Index -1 when the sender is no item.
using TToolBarClickEvent = TObjectMethod<TToolBarHelper*, int32_t>;

struct TToolBarItem {
  String Id;
  TFrameControl* Control = nullptr;  // not owned
};

class TToolBarHelper : public TEventHandler {
public:
  // Stores the name, takes the parent (added to its tags when Attached, so
  // the parent frees the bar), margins of trunc(round(CCTRLSPACE * 0.6) * s)
  // and listens to the parent's events 0 and 8.
  TToolBarHelper(TFrameControl* AParent, const String& AName, bool AAttached);

  TToolbarHAlign Alignment = tbaLeft;
  TFrameControl* Parent = nullptr;  // not owned; nil once it is destroyed
  int32_t UpdateCount = 0;
  std::vector<TToolBarItem> Items;  // display order
  String Name;
  TRect Margins{0, 0, 0, 0};        // left, top, right, bottom in device pixels
  bool Attached = false;
  TEvents* BarEvents = nullptr;     // owned; items' events re-sent here
  int32_t CtrlSpace = 0;
  TToolBarLocalValueEvent OnGetLocalValue;
  TToolBarClickEvent OnClick;

  virtual void DoReAlign();
  void DoUpdate();
  // Takes the item out of the ordered list and unlinks the bar from its
  // control; the control stays in the id index and is not freed. False when
  // Index is outside the list.
  virtual bool DeleteItem(int32_t Index);
  // See the class comment; -1 for a nil control.
  virtual int32_t InsertControl(int32_t Position, const String& Id, TFrameControl* Control, bool Click, bool Change);

  // A new item made by Allocator at Position; nil (nothing inserted, the
  // frame freed) when the allocator made none.
  TFrameControl* InsertItem(int32_t Position, TToolAllocator Allocator, const String& Id, const String& Data);
  TFrameControl* AddDivControl();
  TFrameControl* AddSpacer();
  bool RemoveControl(TFrameControl* Control);
  // The first item of that id (ignoring case) taken out of the bar, for the
  // caller to free; nil when there is none.
  TFrameControl* RemoveId(const String& Id);
  // Object nil: the id's whole entry; false when the id is not indexed.
  bool RemoveHash(const String& Id, TFrameControl* Object);

  int32_t GetCount() const { return int32_t(Items.size()); }
  String GetIds(int32_t Index) const;
  TFrameControl* GetItems(int32_t Index) const;
  int32_t IndexOfControl(const TFrameControl* Control, int32_t Start) const;
  int32_t IndexOfId(const String& Id, int32_t Start) const;
  TFrameControl* FindControl(const String& Id) const;
  TFrameControl* FindControlEx(const String& Id, int32_t Start) const;
  String ControlId(const TFrameControl* Control) const;
  TDrawFrame* AddFrame();
  // Swaps two items of the ordered list (ids and controls together).
  void ExchangeItems(int32_t A, int32_t B);

  const TRect& GetMargins() const { return Margins; }
  void SetMargins(const TRect& R);
  void SetCtrlSpace(int32_t Value);
  void SetAlignRight(TToolbarHAlign Value);
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();
  bool IsUpdating() const { return UpdateCount > 0; }

  String DoGetLocalValue(const String& Key, const String& Default);
  // Every item but "drive" gets its caption from DoGetLocalValue(id, "").
  void Localize();

  // Device pixels per design pixel of the parent (1 without styles).
  double Scale() const;
  // The same for the top of the parent chain.
  double RootScale() const;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
  // Drops a destroyed control from the list and the index.
  void ForgetControl(TFrameControl* Control);

private:
  std::unordered_map<String, std::vector<TFrameControl*>> FIdIndex;
};

class TToolBarHelper_StatusBar : public TToolBarHelper {
public:
  using TToolBarHelper::TToolBarHelper;

  std::vector<TFrameControl*> Dividers;  // one per column, owned
  std::vector<int32_t> ColWidths;        // recorded width per column

  void DoReAlign() override;
  bool DeleteItem(int32_t Index) override;
  int32_t InsertControl(int32_t Position, const String& Id, TFrameControl* Control, bool Click, bool Change) override;
  int32_t GetColWidth(int32_t Col) const { return Col >= 0 && Col < int32_t(ColWidths.size()) ? ColWidths[size_t(Col)] : 0; }

protected:
  void Dispose() override;
  void SetColWidth(int32_t Col, int32_t Width);
  void RemoveCol(int32_t Col);
};

TToolBarHelper* AllocToolBar(TFrameControl* Parent, const String& Name, bool Attached);
TToolBarHelper* AllocStatusBar(TFrameControl* Parent, const String& Name, bool Attached);

// The separator (a TFrameDivControl named "separator", CCTRLSPACE wide and
// the root's height less twice CICONSPACE high) and the spacer (a bare
// control named "spacer" of the same size); handler and data unused.
TFrameControl* AllocDivControl(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);
TFrameControl* AllocSpacer(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);
