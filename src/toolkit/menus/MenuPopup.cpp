#include "toolkit/menus/MenuPopup.h"

#include <algorithm>

#include "platform/forms/KeyNames.h"
#include "platform/formservices/FormServices.h"
#include "platform/menus/MenuDesc.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/services/PopupListBox.h"

int32_t MenuSubmenuDelayMs = 300;

namespace {

constexpr uint16_t MenuKeyLeft = 37;
constexpr uint16_t MenuKeyRight = 39;
constexpr uint16_t MenuKeyEscape = 27;
// Design pixels between an item's caption and its right column.
constexpr int32_t MenuColumnGap = 24;
constexpr int32_t MenuRightPadding = 8;

// The row's text: a mark for checked and selected radio items, else room
// for one, then the caption without its "&" marks.
String MenuRowText(const TMenuItemDesc& It, bool AnyMark) {
  String T;
  if (It.IsChecked()) T = It.IsRadio() ? u"\u25CF " : u"\u2713 ";
  else if (AnyMark) T = u"   ";
  return T + RemoveAmpTextFilter(It.Caption);
}

// The right column of a row: the submenu arrow or the shortcut's text.
String MenuRowRight(const TMenuItemDesc& It) {
  if (It.Submenu && It.Submenu->GetCount() > 0) return u"\u25B8";
  return Shortcut2LangStr(It.Shortcut);
}

}  // namespace

TMenuPopup::TMenuPopup(TFormServices* AOwner, TMenuDesc* AMenu, TMenuPopup* AParent)
    : TPopupMenu(AOwner), Menu(AMenu), ParentPopup(AParent) {
  TRefObject::AddRef(Menu);
  Build();
}

void TMenuPopup::Dispose() {
  if (Child) {
    Child->ParentPopup = nullptr;
    if (TFormServices* S = std::exchange(Child, nullptr)->FormServices) S->Free();
  }
  FRows.clear();
  TRefObject::Free(std::exchange(Menu, nullptr));
  TPopupMenu::Dispose();
}

void TMenuPopup::Build() {
  // The hook lives in the popup's own window services, which go before
  // the popup does (it is freed with its window, often later): Dispose
  // leaves them alone.
  if (FormServices) FormServices->OnPopupsPress = MakeMethod<&TMenuPopup::PressOverPopups>(this);
  if (!Menu || !ListBox) return;
  ListBox->GetEvents()->AddEx({CTRL_EVENT_KEY, CTRL_EVENT_ANIMATE}, this);
  bool AnyMark = false;
  for (int32_t I = 0; I < Menu->GetCount(); ++I) AnyMark = AnyMark || Menu->GetItem(I).IsChecked();
  std::vector<TFramePanel*> Rights;
  int32_t RightWidth = 0;
  for (int32_t I = 0; I < Menu->GetCount(); ++I) {
    const TMenuItemDesc& It = Menu->GetItem(I);
    if (It.IsDivider()) {
      AddDiv();
      FRows.push_back(nullptr);
      Rights.push_back(nullptr);
      continue;
    }
    TFrameControl* Row = AddItem(MenuRowText(It, AnyMark));
    // A row goes by its item's name (an action's name for menus of actions).
    if (Row && !It.ID.IsEmpty()) Row->SetName(It.ID.ToString());
    if (Row) Row->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
    FRows.push_back(Row);
    TFramePanel* Right = nullptr;
    const String RightText = MenuRowRight(It);
    if (Row && !RightText.empty()) {
      Right = AllocFramePanel(Row->AddFrame(), u"");
      Right->SetMouseMode(cmm_Transparent);
      Right->SetCaptionHAlign(ha_Right);
      Right->SetCaption(RightText);
      RightWidth = std::max(RightWidth, Right->GetRequiredWidth());
    }
    Rights.push_back(Right);
    if (Row && It.Disabled) Row->SetEnabled(false);
  }
  const int32_t Extra = RightWidth > 0 ? RightWidth + IScale(MenuColumnGap + MenuRightPadding) : 0;
  UpdateSize(ListBox->GetRequiredWidth() + Extra + 2);
  for (size_t I = 0; I < Rights.size(); ++I)
    if (TFramePanel* R = Rights[I]) {
      TFrameControl* Row = FRows[I];
      const int32_t Right = Row->Width - IScale(MenuRightPadding);
      R->SetBoundsRect({Right - RightWidth, 0, Right, Row->Height});
    }
}

bool TMenuPopup::SelectFirstItem() {
  if (!ListBox) return false;
  for (TFrameControl* Row : FRows)
    if (Row && Row->GetEnabled()) {
      ListBox->SetActiveItem(Row);
      return true;
    }
  return false;
}

TMenuPopup* TMenuPopup::RootPopup() {
  TMenuPopup* P = this;
  while (P->ParentPopup) P = P->ParentPopup;
  return P;
}

TFrameControl* TMenuPopup::GetRow(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FRows.size() ? FRows[size_t(Index)] : nullptr;
}

bool TMenuPopup::OpenSubmenu(int32_t Index, bool SelectFirst) {
  TFrameControl* Row = GetRow(Index);
  if (!Row || !Menu || !FormServices) return false;
  const TMenuItemDesc& It = Menu->GetItem(Index);
  if (It.Disabled || !It.Submenu || It.Submenu->GetCount() == 0) return false;
  if (Child && ChildIndex == Index && Child->Owner) return true;
  if (Child) {
    Child->ParentPopup = nullptr;
    if (TFormServices* S = std::exchange(Child, nullptr)->FormServices) S->Free();
  }
  Child = new TMenuPopup(FormServices, It.Submenu, this);
  ChildIndex = Index;
  const TPoint At = Row->ClientToAbsolute(Row->Width, -1);
  if (!Child->PopupAtPos(FormServices, At)) return false;
  // A submenu opened by keys or a click opens with its first item
  // highlighted: the keys go on from there (the pointer moves the highlight
  // as ever).
  if (SelectFirst) Child->SelectFirstItem();
  return true;
}

void TMenuPopup::ChooseItem(int32_t Index) {
  TRef<TFrameControl> Hold = HoldControl(this);
  auto HoldMenu = TRef<TMenuDesc>::Share(Menu);
  // The whole chain closes first: the click may open a window of its own.
  TMenuPopup* Root = RootPopup();
  TRef<TFrameControl> HoldRoot = HoldControl(Root);
  Root->Chosen = true;
  Root->Close();
  if (HoldMenu) HoldMenu->PerformClick(Index);
}

void TMenuPopup::PressOverPopups(TFormServices*, TPoint At, bool* Keep) {
  // A press on the item whose submenu is open (the pointer's rest opened
  // it, or an earlier click) leaves the submenu as it is: closed by the
  // press and opened again by the click, it would be another window, and a
  // click already on its way to the first one would be lost.
  TFrameControl* Row = Child && Child->Owner ? GetRow(ChildIndex) : nullptr;
  if (!Row) return;
  const TPoint O = Row->ClientToAbsolute(0, 0);
  if (At.X >= O.X && At.Y >= O.Y && At.X < O.X + Row->Width && At.Y < O.Y + Row->Height) *Keep = true;
}

void TMenuPopup::RowClicked(int32_t Index) {
  const TMenuItemDesc& D = Menu->GetItem(Index);
  if (D.Disabled) return;
  if (D.Submenu && D.Submenu->GetCount() > 0) {
    OpenSubmenu(Index);
    return;
  }
  ChooseItem(Index);
}

void TMenuPopup::RowMouse(TFrameControl* Row, TMouseData* M) {
  if (!Row || !Menu || std::find(FRows.begin(), FRows.end(), Row) == FRows.end()) return;
  if (M->Action == mMove) {
    // The left button held over a row without a press in this popup: the
    // press that opened the menu is being dragged through it.
    if (!M->Captured && M->Shift.Has(ssLeft)) FDraggedIn = true;
    if (Row != FHoverRow) {
      FHoverRow = Row;
      FHoverSince = ToolkitTime();
      AnimatePulse(ListBox);
    }
    return;
  }
  // The release of that press chooses the row under it, as a click does.
  // A release whose press was in this popup is its rows' own click.
  if (M->Action == mUp && M->Button == MOUSE_LEFT && !M->Captured && M->CaptureButton == 0 && FDraggedIn) {
    FDraggedIn = false;
    TRef<TFrameControl> Hold = HoldControl(this);
    EventProc(Row, CTRL_EVENT_CLICK, nullptr);
  }
}

void TMenuPopup::HoverPulse() {
  if (!FHoverRow || !ListBox || !Menu) return;
  // The pointer left the row (the list's hot tracking let it go): no timing.
  if (ListBox->GetActiveItem() != FHoverRow) {
    FHoverRow = nullptr;
    return;
  }
  if (int32_t(ToolkitTime() - FHoverSince) < MenuSubmenuDelayMs) {
    AnimatePulse(ListBox);
    return;
  }
  auto It = std::find(FRows.begin(), FRows.end(), FHoverRow);
  FHoverRow = nullptr;
  if (It == FRows.end()) return;
  const int32_t Index = int32_t(It - FRows.begin());
  TRef<TFrameControl> Hold = HoldControl(this);
  const TMenuItemDesc& D = Menu->GetItem(Index);
  if (!D.Disabled && D.Submenu && D.Submenu->GetCount() > 0) {
    OpenSubmenu(Index, false);
  } else if (Child && ChildIndex != Index) {
    // Resting on another item closes the submenu that was open.
    Child->ParentPopup = nullptr;
    if (TFormServices* S = std::exchange(Child, nullptr)->FormServices) S->Free();
    ChildIndex = -1;
  }
}

void TMenuPopup::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  // The list box's keys before its list handles them: the list takes Left
  // and Right for itself.
  if (EventID == CTRL_EVENT_KEY && Sender == ListBox) {
    if (auto* K = dynamic_cast<TKeyboardData*>(Data)) PerformArrowKey(K);
    return;
  }
  if (EventID == CTRL_EVENT_ANIMATE && Sender == ListBox) {
    HoverPulse();
    return;
  }
  if (EventID == CTRL_EVENT_MOUSE && Sender != ListBox) {
    if (auto* M = dynamic_cast<TMouseData*>(Data)) RowMouse(dynamic_cast<TFrameControl*>(Sender), M);
    return;
  }
  if (EventID == CTRL_EVENT_CLICK && Menu && Sender != ListBox) {
    auto It = std::find(FRows.begin(), FRows.end(), Sender);
    if (It != FRows.end()) {
      const int32_t Index = int32_t(It - FRows.begin());
      const TMenuItemDesc& D = Menu->GetItem(Index);
      if (D.Disabled) return;
      if (!(D.Submenu && D.Submenu->GetCount() > 0)) TPopupMenu::EventProc(Sender, EventID, Data);
      RowClicked(Index);
      return;
    }
  }
  TPopupMenu::EventProc(Sender, EventID, Data);
}

bool TMenuPopup::PerformArrowKey(TKeyboardData* Data) {
  if (Data->Handled || Data->Action != kDown || (Data->Key != MenuKeyLeft && Data->Key != MenuKeyRight) ||
      !GetKeyboardShift(Data->Shift).IsEmpty())
    return false;
  TRef<TFrameControl> Hold = HoldControl(this);
  Data->Handled = true;
  if (Data->Key == MenuKeyRight) {
    TFrameControl* Active = ListBox ? ListBox->GetActiveItem() : nullptr;
    auto It = std::find(FRows.begin(), FRows.end(), Active);
    if (Active && It != FRows.end() && OpenSubmenu(int32_t(It - FRows.begin()))) return true;
    if (!ParentPopup && OnSwitchMenu) OnSwitchMenu(this, 1);
    return true;
  }
  if (ParentPopup)
    Close();
  else if (OnSwitchMenu)
    OnSwitchMenu(this, -1);
  return true;
}

void TMenuPopup::DoKeyboardAfter(TKeyboardData* Data) {
  if (PerformArrowKey(Data)) return;
  // Escape closes the menu next (the popup's own rule): no press closed it.
  if (!Data->Handled && Data->Action == kDown && Data->Key == MenuKeyEscape) EscapePressed = true;
  TPopupMenu::DoKeyboardAfter(Data);
}
