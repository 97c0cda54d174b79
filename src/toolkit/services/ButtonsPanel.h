#pragma once
// A row of push buttons along a dialog's edge: right-aligned in the order of
// adding (the first added leftmost), vertically centred, within margins and
// with a gap between buttons, all in design pixels of the control's scale.
#include <cstdint>
#include <vector>

#include "toolkit/core/FramePanel.h"

class TFrameButton;
class TEventHandler;

class TButtonsPanel : public TFramePanel {
public:
  // A panel with margins of 10 left and right, 13 top and bottom, and a gap
  // of 8 between buttons.
  explicit TButtonsPanel(TDrawFrame* AFrame);

  std::vector<TFrameButton*> Buttons;  // in the order added; the control tree owns them
  int32_t Count = 0;
  TObjectMethod<TRefObject*> OnChange;  // (Sender) after a button was added
  TMargins ButtonMargins;
  int32_t Spacing = 0;

  // A button through ALLOCFRAMEBUTTON on a new frame, named AName, captioned
  // ACaption, its click (event 13) linked to AHandler when given; appended
  // and the row re-aligned. Nil while no button allocator is installed.
  TFrameButton* AddButton(const String& ACaption, const String& AName, TEventHandler* AHandler);
  // The same made the default button; an empty caption is the language's
  // "BtnOk" of "Common" ("Ok").
  TFrameButton* AddOkBtn(const String& AName, TEventHandler* AHandler, const String& ACaption);
  // The same made the cancel button; an empty caption is "BtnCancel" of
  // "Common" ("Cancel").
  TFrameButton* AddCancelBtn(const String& AName, TEventHandler* AHandler, const String& ACaption);
  // Nil at or beyond Count.
  TFrameButton* GetItem(int32_t Index) const;
  void DoChange(TRefObject* Sender) override;
  // 0 without buttons; margins, gaps and the buttons' widths otherwise.
  int32_t GetRequiredWidth() override;
  // 0 without buttons; the tallest button and the top and bottom margins.
  int32_t GetRequiredHeight(int32_t W) override;
  void DoAfterSetSize() override;
  void ForceRealign() { Realign(); }

private:
  void Realign();
};
