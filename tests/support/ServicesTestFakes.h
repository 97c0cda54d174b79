#pragma once
// Small stand-ins for the controls the toolkit services take from later
// libraries: the input box's value field (the editors' one-line edit and
// drop-down choice) and the popup menu's list box (the lists' list box),
// and a long message text.
// The tests of those libraries replace them with the real controls.
//
// TFakeInputField takes letters, digits, space and Backspace as key downs
// (typed through the window's key path) and shows its text (or one "*" a
// character as a password) in a caption. TFakePopupListBox stacks 20-pixel
// text items and 5-pixel dividers, selects the item under the pointer,
// moves the selection with the arrow keys (no wrap-around) and clicks the
// item under a left press or the selected one on Return.
#include <algorithm>
#include <vector>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/services/InputField.h"
#include "toolkit/services/PopupListBox.h"

namespace servicestest {

// A message of exactly 400 characters of words, for the message box's test
// and bench.
inline String LongMessageText() {
  String T;
  const char16_t* Words[] = {u"The ", u"converter ", u"could ", u"not ", u"write ", u"the ", u"output ", u"file; ",
                             u"check ", u"that ", u"the ", u"folder ", u"exists ", u"and ", u"has ", u"room. "};
  while (T.size() < 400)
    for (const char16_t* W : Words) T += W;
  return T.substr(0, 400);
}

class TFakeInputField : public TInputField {
public:
  TFakeInputField(TDrawFrame* AFrame, const std::vector<String>& AItems, bool APassword)
      : TInputField(AFrame), Items(AItems), Password(APassword) {
    Shown = AllocFrameCaption(AddFrame(), u"");
    Shown->SetOrigin(4, 2);
    SetSize(200, 22);
    if (!Items.empty()) SetText(Items[0]);
  }
  std::vector<String> Items;
  bool Password = false;
  String Text;
  bool AllSelected = false;
  TFrameCaption* Shown = nullptr;

  String GetText() override { return Text; }
  void SetText(const String& S) override {
    Text = S;
    AllSelected = Items.empty();
    Show();
    PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  }
  bool IsChoice() override { return !Items.empty(); }
  int32_t GetRequiredHeight(int32_t) override { return 22; }
  void DoKeyboard(TKeyboardData* D) override {
    if (D->Action == kDown && Items.empty()) {
      const uint16_t K = D->Key;
      bool Took = true;
      if (K >= 'A' && K <= 'Z')
        Type(char16_t(K - 'A' + 'a'));
      else if ((K >= '0' && K <= '9') || K == ' ')
        Type(char16_t(K));
      else if (K == 8) {
        if (AllSelected) Text.clear();
        else if (!Text.empty()) Text.pop_back();
        AllSelected = false;
        Show();
        PerformEvent(CTRL_EVENT_CHANGE, nullptr);
      } else
        Took = false;
      if (Took) D->Handled = true;
    }
    TInputField::DoKeyboard(D);
  }

private:
  void Type(char16_t C) {
    if (AllSelected) Text.clear();
    AllSelected = false;
    Text.push_back(C);
    Show();
    PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  }
  void Show() {
    Shown->SetText(Password ? String(Text.size(), u'*') : Text);
    Shown->SetSize(Shown->GetRequiredWidth(), Shown->GetRequiredHeight(0));
  }
};

inline TInputField* AllocFakeInputField(TDrawFrame* Frame, const std::vector<String>& Items, bool Password) {
  return new TFakeInputField(Frame, Items, Password);
}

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
  void SetActiveItem(TFrameControl* Item) override {
    if (Active == Item) return;
    if (auto* Old = dynamic_cast<TFramePanel*>(Active)) Old->SetColor(CLA_TRANSPARENT);
    Active = Item;
    if (auto* New = dynamic_cast<TFramePanel*>(Active)) New->SetColor(FColorA(70, 120, 220, 255));
  }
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
  int32_t GetViewWidth() override { return Height < ListHeight ? Width - 12 : Width; }
  int32_t HitTest(int32_t X, int32_t Y) override { return X >= 0 && Y >= 0 && X < Width && Y < Height ? 1 : 0; }
  void DoMouse(TMouseData* M) override {
    TFramePanel* Row = RowAt(M->Pos.Y);
    if (M->Action == mMove && Row) SetActiveItem(Row);
    if (M->Action == mDown && M->Button == 1 && Row) {
      SetActiveItem(Row);
      Row->PerformEvent(CTRL_EVENT_CLICK, nullptr);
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
      if (Y >= O.Y && Y < O.Y + R->Height) return R;
    }
    return nullptr;
  }
};

inline TPopupListBox* AllocFakePopupListBox(TDrawFrame* Frame) { return new TFakePopupListBox(Frame); }

}  // namespace servicestest
