/*
 * Keeps a row of push buttons, places them from the right edge inwards and reports the size they
 * need. AddButton does the work for the OK and Cancel variants, which supply a fallback caption
 * and set the button's role. Count mirrors the size of Buttons and is refreshed on each addition.
 */
#include "toolkit/services/ButtonsPanel.h"

#include <algorithm>

#include "base/Localization.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"

TButtonsPanel::TButtonsPanel(TDrawFrame* AFrame) : TFramePanel(AFrame) {
  ButtonMargins = Margins(IScaleX(10), IScaleY(13), IScaleX(10), IScaleY(13));
  Spacing = IScaleX(8);
  Buttons.reserve(4);
}

TFrameButton* TButtonsPanel::AddButton(const String& ACaption, const String& AName, TEventHandler* AHandler) {
  if (!ALLOCFRAMEBUTTON) return nullptr;
  TFrameButton* B = ALLOCFRAMEBUTTON(AddFrame(), AName);
  B->SetName(AName);
  B->GetCaption()->SetText(ACaption);
  if (AHandler) B->GetEvents()->Add(CTRL_EVENT_CLICK, AHandler);
  Buttons.push_back(B);
  // Count has to be current before DoChange, since an OnChange handler may call GetItem or the
  // size methods. Realign comes last, so button widths changed by a handler are taken into
  // account.
  Count = int32_t(Buttons.size());
  DoChange(this);
  Realign();
  return B;
}

TFrameButton* TButtonsPanel::AddOkBtn(const String& AName, TEventHandler* AHandler, const String& ACaption) {
  TFrameButton* B = AddButton(ACaption.empty() ? Lang(u"Common", u"BtnOk", u"Ok") : ACaption, AName, AHandler);
  if (B) B->SetDefaulted(true);
  return B;
}

TFrameButton* TButtonsPanel::AddCancelBtn(const String& AName, TEventHandler* AHandler, const String& ACaption) {
  TFrameButton* B =
      AddButton(ACaption.empty() ? Lang(u"Common", u"BtnCancel", u"Cancel") : ACaption, AName, AHandler);
  if (B) B->SetCancel(true);
  return B;
}

TFrameButton* TButtonsPanel::GetItem(int32_t Index) const {
  return Index >= 0 && Index < Count ? Buttons[size_t(Index)] : nullptr;
}

void TButtonsPanel::DoChange(TRefObject* Sender) {
  // Handlers receive the panel itself, whatever Sender was.
  if (OnChange) OnChange(this);
  TFramePanel::DoChange(Sender);
}

int32_t TButtonsPanel::GetRequiredWidth() {
  if (Count == 0) return 0;
  // Three buttons of 80 with side margins of 10 and a gap of 8 need 20 + 16 + 240 = 276.
  int32_t W = ButtonMargins.Left + ButtonMargins.Right + (Count - 1) * Spacing;
  for (TFrameButton* B : Buttons) W += B->Width;
  return W;
}

int32_t TButtonsPanel::GetRequiredHeight(int32_t) {
  if (Count == 0) return 0;
  int32_t H = 0;
  for (TFrameButton* B : Buttons) H = std::max(H, B->Height);
  return H + ButtonMargins.Top + ButtonMargins.Bottom;
}

void TButtonsPanel::DoAfterSetSize() {
  Realign();
  TFramePanel::DoAfterSetSize();
}

void TButtonsPanel::Realign() {
  // Walks backwards from the last button. In a panel 200 wide with right margin 10 and gap 8, two
  // buttons of 60 land at 130 and 62. The other margins count only in the required size.
  int32_t X = Width - ButtonMargins.Right;
  for (auto It = Buttons.rbegin(); It != Buttons.rend(); ++It) {
    TFrameButton* B = *It;
    X -= B->Width;
    B->SetOrigin(X, (Height - B->Height) / 2);
    X -= Spacing;
  }
}
