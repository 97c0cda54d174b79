#pragma once
// Small stand-ins for the controls the toolkit services take from later
// libraries: the input box's value field (the editors' one-line edit and
// drop-down choice), and a long message text. The popup menu's list box
// is the lists library's own.
// The tests of those libraries replace them with the real controls.
//
// TFakeInputField takes letters, digits, space and Backspace as key downs
// (typed through the window's key path) and shows its text (or one "*" a
// character as a password) in a caption.
#include <algorithm>
#include <vector>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/services/InputField.h"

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

}  // namespace servicestest
