#pragma once
// Named tool bars whose contents come from settings sections instead of
// code. The store keeps its bars by name (compared with case), lays a bar
// out from a layout section, localises item captions through "localkey_"
// entries of its own section and addresses items by id across all its bars.
//
// Layout section: keys prefix + 1, 2, ... (matched without case) up to the
// first missing number, each "id,visible" where visible is true only for
// the single character 1. An item already on the bar at or after the
// line's number is moved into place; hidden lines remove their item; other
// ids are made anew through OnGetAllocFunction (nothing is made without a
// handler or allocator, and such an id is logged). Items left over after
// the last line are freed.
//
// Caption entries: "localkey_" + id = "languageKey,default text" in the
// store's section; an empty language key stands for the id, a missing
// default keeps the caller's. The bars are attached to their parents,
// which free them; the store frees a bar only when a new one replaces it
// under the same name. Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/Types.h"
#include "toolkit/toolbars/ToolBarHelper.h"

class TIniSection;

// (Id, BarName, Data, Result): the allocator of an item, with its data text.
using TGetAllocFunctionEvent = TObjectMethod<const String&, const String&, String&, TToolAllocator&>;

struct TToolBarStoreEntry {
  String Name;
  TToolBarHelper* Bar = nullptr;     // not owned (its parent frees it)
  TFrameControl* Parent = nullptr;   // the bar's parent, watched for its end
};

class TToolBarStore : public TEventHandler {
public:
  // Keeps a copy of Section (nil: an empty one).
  explicit TToolBarStore(TIniSection* ASection);

  std::vector<TToolBarStoreEntry> Bars;
  TIniSection* Section = nullptr;  // owned copy
  TGetAllocFunctionEvent OnGetAllocFunction;
  std::vector<String> MissedIds;   // ids a layout could not make, in order

  TToolBarHelper* AllocToolBar(const String& Name, TFrameControl* Parent, TToolbarType Type, TToolbarHAlign Align);
  TToolBarHelper* FindToolBar(const String& Name) const;
  void LoadFromIni(const String& Name, TIniSection* Layout, const String& Prefix, bool Flag);
  TToolAllocator DoGetAllocFunction(const String& Id, const String& BarName, String& Data);
  String DoGetLocalValue(const String& Key, const String& Default);
  void DoReAlign();
  TFrameControl* FindControl(const String& Id) const;
  // Takes the item out of the first bar that holds it; the caller frees it.
  TFrameControl* RemoveControl(const String& Id);
  String GetCaption(const String& Id) const;
  String GetText(const String& Id) const;
  bool GetEnabled(const String& Id) const;
  bool GetVisible(const String& Id) const;
  TFrameControl* SetCaption(const String& Id, const String& Text);
  TFrameControl* SetEnabled(const String& Id, bool Value);
  TFrameControl* SetHint(const String& Id, const String& Hint);
  TFrameControl* SetText(const String& Id, const String& Text);
  TFrameControl* SetVisible(const String& Id, bool Value);

  // Forgets a bar its parent freed.
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void LocalValue(const String& Key, const String& Default, String& Result) { Result = DoGetLocalValue(Key, Default); }
};
