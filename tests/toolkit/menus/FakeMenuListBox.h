/*
 * Keeps the list as two vectors matched by index, one of row panels and one of divider flags, and
 * marks the selection by a row's background colour. Rows get their positions in FormatList, so
 * pointer input finds the right row only after that call. Mouse and keyboard both select through
 * SetActiveItem and choose by sending the row a click event; input not consumed here goes on to
 * the base class.
 */
#pragma once
// A stand-in for the popup menus' list box in the drawn menus' window tests:
// it stacks 20-pixel text items and 5-pixel dividers, selects the item under
// the pointer, moves the selection with the arrow keys (no wrap-around) and
// clicks the item under a left press or the selected one on Return.
#include <algorithm>
#include <vector>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/services/PopupListBox.h"

namespace menustest {

class TFakePopupListBox : public TPopupListBox {
public:
  explicit TFakePopupListBox(TDrawFrame* AFrame) : TPopupListBox(AFrame) { SetTabStop(true); }
  std::vector<TFramePanel*> Rows;
  std::vector<bool> Dividers;
  TFrameControl* Active = nullptr;
  int32_t ListWidth = 0, ListHeight = 0;

  TFrameControl* AddString(const String& Text) override { return AddRow(Text, false); }
  void AddDiv() override { AddRow(u"", true); }
  int32_t GetItemCount() override { return int32_t(Rows.size()); }
  TFrameControl* GetActiveItem() override { return Active; }
  // A null Item clears the selection: the old row turns transparent and the second cast yields
  // null, so no row is coloured.
  void SetActiveItem(TFrameControl* Item) override {
    if (Active == Item) return;
    if (auto* Old = dynamic_cast<TFramePanel*>(Active)) Old->SetColor(CLA_TRANSPARENT);
    Active = Item;
    if (auto* New = dynamic_cast<TFramePanel*>(Active)) New->SetColor(FColorA(70, 120, 220, 255));
  }
  // Dividers count towards the index but answer -1 themselves: in text, divider, text the last row
  // is 2.
  int32_t IndexOfItem(TFrameControl* Item) override {
    auto It = std::find(Rows.begin(), Rows.end(), Item);
    if (It == Rows.end() || Dividers[size_t(It - Rows.begin())]) return -1;
    return int32_t(It - Rows.begin());
  }
  int32_t GetRequiredWidth() override {
    int32_t W = 40;
    for (TFramePanel* R : Rows) W = std::max(W, R->GetRequiredWidth() + 16);
    return W;
  }
  // Stacks from the top: text, divider, text take 0-20, 20-25 and 25-45, giving a height of 45.
  TSize FormatList(int32_t W) override {
    int32_t Y = 0;
    for (size_t I = 0; I < Rows.size(); ++I) {
      const int32_t H = Dividers[I] ? 5 : 20;
      Rows[I]->SetBoundsRect({0, Y, W, Y + H});
      Y += H;
    }
    ListWidth = W;
    ListHeight = Y;
    return {W, Y};
  }
  // Gives up 12 pixels of width once the formatted list is taller than the control.
  int32_t GetViewWidth() override { return Height < ListHeight ? Width - 12 : Width; }
  int32_t HitTest(int32_t X, int32_t Y) override { return X >= 0 && Y >= 0 && X < Width && Y < Height ? 1 : 0; }
  void DoMouse(TMouseData* M) override {
    TFramePanel* Row = RowAt(M->Pos.Y);
    if (M->Action == mMove && Row) SetActiveItem(Row);
    if (M->Action == mDown && M->Button == 1 && Row) {
      SetActiveItem(Row);
      Row->PerformEvent(CTRL_EVENT_CLICK, nullptr);
      // The base class does not see a press that chose a row, while moves still reach it.
      return;
    }
    TPopupListBox::DoMouse(M);
  }
  void DoKeyboard(TKeyboardData* D) override {
    if (D->Action == kDown && !Rows.empty()) {
      auto It = std::find(Rows.begin(), Rows.end(), Active);
      const int32_t I = It == Rows.end() ? -1 : int32_t(It - Rows.begin());
      if (D->Key == 40 || D->Key == 38) {  // down, up: no wrap-around
        const int32_t N = std::clamp(D->Key == 40 ? I + 1 : std::max(I - 1, 0), 0, int32_t(Rows.size()) - 1);
        SetActiveItem(Rows[size_t(N)]);
        D->Handled = true;
      } else if (D->Key == 13 && Active) {
        D->Handled = true;
        Active->PerformEvent(CTRL_EVENT_CLICK, nullptr);
        return;
      }
    }
    TPopupListBox::DoKeyboard(D);
  }

private:
  // Both vectors grow together here, which keeps their indexes matched.
  TFramePanel* AddRow(const String& Text, bool Divider) {
    TFramePanel* P = AllocFramePanel(AddFrame(), u"");
    P->SetMouseMode(cmm_Transparent);
    P->SetCaptionHAlign(ha_Left);
    if (!Text.empty()) P->SetCaption(Text);
    Rows.push_back(P);
    Dividers.push_back(Divider);
    return P;
  }
  TFramePanel* RowAt(int32_t Y) {
    for (TFramePanel* R : Rows) {
      const TPoint O = R->GetOrigin();
      // The bottom edge is exclusive, so a Y on the border of two rows belongs to the lower one.
      if (Y >= O.Y && Y < O.Y + R->Height) return R;
    }
    return nullptr;
  }
};

inline TPopupListBox* AllocFakePopupListBox(TDrawFrame* Frame) { return new TFakePopupListBox(Frame); }

}  // namespace menustest
