/*
 * Builds tool bars from layout sections and reaches their items by id. AllocToolBar registers a
 * bar under its name and has to run before LoadFromIni, which returns at once for a name it does
 * not find. The Bars list is the shared state: it holds borrowed pointers, so a parent's destroy
 * event drops its entries, and Dispose cancels those subscriptions. The getters and setters by id
 * go through FindControl, so where two bars hold the same id, the bar registered first answers.
 */
#include "toolkit/toolbars/ToolBarStore.h"

#include <algorithm>

#include "base/Localization.h"
#include "base/StrUtils.h"
#include "base/SysString.h"
#include "files/Log.h"
#include "ini/IniFile.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/services/FrameControlHint.h"
#include "toolkit/toolbars/FramePublishButton.h"
#include "toolkit/toolbars/FrameToolComment.h"
#include "toolkit/toolbars/ToolBarItems.h"

namespace {

TIniSection* CopySection(TIniSection* Source) {
  auto* S = new TIniSection();
  if (Source) S->AssignIniList(Source);
  return S;
}

String DecimalText(int32_t N) {
  std::string S = std::to_string(N);
  return String(S.begin(), S.end());
}

}  // namespace

TToolBarStore::TToolBarStore(TIniSection* ASection) : Section(CopySection(ASection)) {}

// Unsubscribes from the parents while the entries still name them; a parent that outlives the
// store would otherwise send its destroy event to a freed object.
void TToolBarStore::Dispose() {
  for (const TToolBarStoreEntry& E : Bars)
    if (E.Parent && E.Parent->Events) E.Parent->Events->RemoveAll(this);
  Bars.clear();
  TRefObject::Free(std::exchange(Section, nullptr));
  TEventHandler::Dispose();
}

void TToolBarStore::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_DESTROY) return;
  // The parent frees its attached bars with itself.
  std::erase_if(Bars, [&](const TToolBarStoreEntry& E) { return E.Parent == Sender; });
}

// A known name keeps its entry and so its place in the search order of FindControl; only the bar
// in it is replaced.
TToolBarHelper* TToolBarStore::AllocToolBar(const String& Name, TFrameControl* Parent, TToolbarType Type,
                                            TToolbarHAlign Align) {
  auto P = std::find_if(Bars.begin(), Bars.end(), [&](const TToolBarStoreEntry& E) { return E.Name == Name; });
  if (P == Bars.end()) {
    Bars.push_back({Name, nullptr, nullptr});
    P = Bars.end() - 1;
  } else if (P->Bar) {
    // The entry is cleared before the old bar is freed, so code that walks Bars meanwhile meets
    // nil instead of a dying bar.
    TToolBarHelper* Old = std::exchange(P->Bar, nullptr);
    // The old bar leaves its parent's tags as it goes.
    Old->Free();
  }
  // An index stays usable if Bars reallocates while the new bar is made; the iterator would not.
  const size_t At = size_t(P - Bars.begin());
  TToolBarHelper* Bar = Type == tbtStatus ? AllocStatusBar(Parent, Name, true) : ::AllocToolBar(Parent, Name, true);
  Bar->SetAlignRight(Align);
  Bar->OnGetLocalValue = MakeMethod<&TToolBarStore::LocalValue>(this);
  Bars[At].Bar = Bar;
  // Replacing a bar on the same parent adds no second subscription.
  if (Parent && Bars[At].Parent != Parent) {
    Bars[At].Parent = Parent;
    Parent->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  }
  return Bar;
}

TToolBarHelper* TToolBarStore::FindToolBar(const String& Name) const {
  for (const TToolBarStoreEntry& E : Bars)
    if (E.Name == Name) return E.Bar;
  return nullptr;
}

TToolAllocator TToolBarStore::DoGetAllocFunction(const String& Id, const String& BarName, String& Data) {
  TToolAllocator R = nullptr;
  if (OnGetAllocFunction) OnGetAllocFunction(Id, BarName, Data, R);
  return R;
}

// With "localkey_undo" = "UndoBtn,Undo", the key "undo" looks up "UndoBtn" in "MainForm" with
// "Undo" as fallback; with ",Undo" it looks up "undo" itself. Without an entry the default comes
// back with no language lookup. Fields after the second are ignored, so the default text ends at
// the next comma.
String TToolBarStore::DoGetLocalValue(const String& Key, const String& Default) {
  TIniItem* It = Section ? Section->FindIdent(u"localkey_" + Key) : nullptr;
  if (!It) return Default;
  const auto F = SplitToolFields(It->GetData().ToString());
  const String LangKey = F[0].empty() ? Key : F[0];
  const String Fallback = F.size() >= 2 ? F[1] : Default;
  return Lang(u"MainForm", LangKey, Fallback);
}

void TToolBarStore::LoadFromIni(const String& Name, TIniSection* Layout, const String& Prefix, bool) {
  TToolBarHelper* Bar = FindToolBar(Name);
  if (!Bar) return;
  // The extra reference keeps the bar alive up to EndUpdate, even if the allocator handler
  // replaces the bar under this name.
  TRef<TToolBarHelper> Hold = TRef<TToolBarHelper>::Share(Bar);
  Bar->BeginUpdate();
  // Line counts layout lines, Pos only the visible ones. For "undo,1", "redo,0", "saveproject,1"
  // Line runs 0, 1, 2 and Pos 0, 1, 1, so "saveproject" goes to position 1.
  int32_t Pos = 0, Line = 0;
  String Data;
  // A nil Layout gives no lines, so the bar ends up empty.
  while (TIniItem* It = Layout ? Layout->FindIdent(Prefix + DecimalText(Line + 1)) : nullptr) {
    const auto F = SplitToolFields(It->GetData().ToString());
    const String Id = F[0];
    const bool Visible = F.size() >= 2 && F[1] == u"1";
    const int32_t Idx = Bar->IndexOfId(Id, Line);
    if (Idx >= 0) {
      if (Visible) {
        Bar->ExchangeItems(Idx, Pos);
      } else if (TFrameControl* C = Bar->RemoveId(Id)) {
        C->Free();
      }
    } else {
      // Separators and spacers may occur many times, so one found elsewhere is left alone. Any
      // other id is first taken from the bar that holds it, for a hidden line too.
      if (CompareString(Id, u"separator", true) != 0 && CompareString(Id, u"spacer", true) != 0)
        if (TFrameControl* C = RemoveControl(Id)) C->Free();
      if (Visible) {
        TToolAllocator A = DoGetAllocFunction(Id, Name, Data);
        if (!A || !Bar->InsertItem(Pos, A, Id, Data)) {
          MissedIds.push_back(Id);
          LogOut(u"Tool bar \"" + Name + u"\": no item made for \"" + Id + u"\"");
        }
      }
    }
    if (Visible) ++Pos;
    ++Line;
  }
  // Pos stays fixed because each deletion moves the next item down to it. The id is read and
  // unhashed before DeleteItem, while the position still belongs to this control, which is freed
  // last.
  while (Bar->GetCount() > Pos) {
    TFrameControl* C = Bar->GetItems(Pos);
    Bar->RemoveHash(Bar->GetIds(Pos), C);
    Bar->DeleteItem(Pos);
    TRefObject::Free(C);
  }
  Bar->Localize();
  Bar->EndUpdate();
}

void TToolBarStore::DoReAlign() {
  for (const TToolBarStoreEntry& E : Bars)
    if (E.Bar) E.Bar->DoReAlign();
}

TFrameControl* TToolBarStore::FindControl(const String& Id) const {
  for (const TToolBarStoreEntry& E : Bars)
    if (E.Bar)
      if (TFrameControl* C = E.Bar->FindControl(Id)) return C;
  return nullptr;
}

TFrameControl* TToolBarStore::RemoveControl(const String& Id) {
  for (const TToolBarStoreEntry& E : Bars)
    if (E.Bar && E.Bar->IndexOfId(Id, 0) >= 0) return E.Bar->RemoveId(Id);
  return nullptr;
}

// A publish button reads as empty, although SetCaption can write its caption.
String TToolBarStore::GetCaption(const String& Id) const {
  TFrameControl* C = FindControl(Id);
  if (!C || dynamic_cast<TFramePublishButton*>(C)) return {};
  TFrameCaption* Cap = GetToolItemCaption(C);
  return Cap ? Cap->GetText() : String();
}

String TToolBarStore::GetText(const String& Id) const {
  auto* C = dynamic_cast<TFrameToolComment*>(FindControl(Id));
  return C ? C->GetText() : String();
}

// An unknown id reads as false, the same as a disabled item.
bool TToolBarStore::GetEnabled(const String& Id) const {
  TFrameControl* C = FindControl(Id);
  return C && C->GetEnabled();
}

bool TToolBarStore::GetVisible(const String& Id) const {
  TFrameControl* C = FindControl(Id);
  return C && C->GetVisible();
}

// Returns nil for an unknown id, the caption part for a text comment and the item itself
// otherwise, even when it has no caption to set.
TFrameControl* TToolBarStore::SetCaption(const String& Id, const String& Text) {
  TFrameControl* C = FindControl(Id);
  if (!C) return nullptr;
  TFrameCaption* Cap = GetToolItemCaption(C);
  if (!Cap) return C;
  SetToolItemCaption(Cap, Text);
  auto* Comment = dynamic_cast<TFrameToolComment*>(C);
  // Text comments and bare captions are formatted again and all bars realigned; the other kinds
  // only get the new text.
  if (Comment || Cap == C) {
    Cap->Format(int32_t(0x80000001u));
    DoReAlign();
  }
  return Comment ? static_cast<TFrameControl*>(Cap) : C;
}

TFrameControl* TToolBarStore::SetEnabled(const String& Id, bool Value) {
  TFrameControl* C = FindControl(Id);
  if (C) C->SetEnabled(Value);
  return C;
}

TFrameControl* TToolBarStore::SetHint(const String& Id, const String& Hint) {
  TFrameControl* C = FindControl(Id);
  if (!C) return nullptr;
  // The hint ends before the first "|": "Undo|Reverts a step" shows "Undo".
  const size_t Bar = Hint.find(u'|');
  SetFrameControlHint(C, Bar == String::npos ? Hint : Hint.substr(0, Bar), 2147483647);
  return C;
}

// Only text comments take the text; other items are returned unchanged, so a non-nil result does
// not prove that it was set.
TFrameControl* TToolBarStore::SetText(const String& Id, const String& Text) {
  TFrameControl* C = FindControl(Id);
  if (auto* Comment = dynamic_cast<TFrameToolComment*>(C)) Comment->SetText(Text);
  return C;
}

TFrameControl* TToolBarStore::SetVisible(const String& Id, bool Value) {
  TFrameControl* C = FindControl(Id);
  if (!C) return nullptr;
  C->SetVisible(Value);
  // Showing or hiding an item changes the room its neighbours have, so the bars are laid out
  // again.
  DoReAlign();
  return C;
}
