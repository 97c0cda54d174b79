#pragma once
// The actions of a window (or of a part of one): registration by id and
// name, lookup (also through child sets), shortcuts with their index, user
// shortcut files and the clicks of menus built from the actions.
//
// The owner supplies two callbacks: Execute runs an action, Update
// refreshes an action's states before it is shown or run. A set owns its
// actions and its child sets; lists made on it are their holders' (the set
// detaches those still alive when it goes). Main thread only.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/Events.h"
#include "base/ObjMap.h"
#include "base/Types.h"
#include "toolkit/menus/Action.h"
#include "toolkit/menus/Forward.h"

class TList;

class TActionsSet : public TEventHandler {
public:
  // Section is the language section of the actions' captions. With a
  // Parent the new set is its child and the parent's to free; without one
  // the caller holds the reference.
  TActionsSet(TActionsSet* Parent, const String& Section);

  // Returns this.
  TActionsSet* SetCallbacks(TActionsCallback Execute, TActionsCallback Update);
  // A new action under ID (>= 0; under a negative one it is found by name
  // only) and Name (Caption: its caption source, empty for none). An
  // earlier action of that id stays registered but is no longer found by
  // id. The set owns the result.
  TAction* Reg(int32_t ID, const String& Name, const String& Caption = String());
  // By id, then in the child sets (depth first); nil when unknown.
  TAction* GetAction(int32_t ID) const;
  // By name without case, then in the child sets; nil when unknown.
  TAction* Find(const String& Name) const;
  // The fallback action (id 0, "Unknown").
  TAction* GetUnknown() const { return FUnknown; }
  // A list of GetAction of each id (unknown ids become dividers); returns a
  // new reference.
  TActionsList* MakeActionsListI(std::initializer_list<int32_t> IDs);
  // The menu of MakeActionsListI (a new reference) or nil.
  TMenuDesc* MakeMenuI(std::initializer_list<int32_t> IDs);
  // Empty names and "-" become dividers; unknown names the "Unknown" action.
  // Returns a new reference.
  TActionsList* MakeActionsList(std::initializer_list<String> Names);
  // Sets every action's shortcuts from the section's line of its name
  // (none without a line). False, with nothing changed, when the file does
  // not load or has no such section.
  bool LoadShortcuts(const String& FileName, const String& Section);
  void ResetShortcutHash() { FHashValid = false; }
  void NeedShortcutHash();
  // Runs the first enabled action whose shortcut the key is, here or in a
  // child set; true when one ran.
  bool PerformShortcut(uint16_t Key, TShiftState Shift);
  // Event 13 of a menu built from these actions: runs the clicked action.
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

  const String& GetSection() const { return FSection; }
  TActionsCallback OnExecute;
  TActionsCallback OnUpdate;

  // The actions' registration chain, newest first.
  TAction* GetChain() const { return FChain; }
  // Used by TActionObject.
  void AddObject(TActionObject* Obj);
  void RemoveObject(TActionObject* Obj);

protected:
  void Dispose() override;

private:
  std::vector<TAction*> FTable;     // by id
  TObjMap FNames;                   // name -> action
  TAction* FChain = nullptr;
  TAction* FUnknown = nullptr;
  std::vector<TActionsSet*> FChildren;  // owned
  TActionsSet* FParent = nullptr;
  std::vector<TActionObject*> FObjects;
  static constexpr int32_t BucketCount = 32;
  std::vector<TAction*> FBuckets[BucketCount];
  bool FHashValid = false;
  String FSection;
};
