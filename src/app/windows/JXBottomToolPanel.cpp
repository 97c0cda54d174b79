/*
 * Builds and lays out a two-row panel: command buttons on top and text fields below, both held by
 * tool bar helpers. The constructor creates the rows and their items empty of text; Localize later
 * fills in the button captions, and SetStatusText writes the fields. Sizes come from DoReAlign,
 * which runs after a resize or a language change and hands the width left over to the last field.
 * Items are addressed by their string ids throughout.
 */
#include "app/windows/JXBottomToolPanel.h"

#include <algorithm>

#include "base/Localization.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/FrameBorder.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/toolbars/ToolBarHelper.h"
#include "toolkit/toolbars/ToolBarItems.h"

namespace {

// Order matters: DoReAlign pairs the first four ids with StatusWidths by index and stretches the
// one at index 4.
const char16_t* const StatusIds[] = {u"Status_SelectCount", u"Status_Resolution", u"Status_Duration", u"Status_FPS",
                                     u"Status_FileName"};
// Design widths of the first four fields; the file name takes the rest.
const int32_t StatusWidths[] = {100, 75, 90, 75};

void AddTopBorder(TFrameControl* Parent) {
  auto* B = new TFrameBorder(Parent->AddFrame());
  B->SetAutoSize(true);
  B->SetBorderStyle(TBorderStyle::bs_Frame);
  B->SetBorderSides(BevelSideBit(bsdTop));
}

}  // namespace

TJXBottomToolPanel::TJXBottomToolPanel(TDrawFrame* AFrame) : TFramePanel(AFrame) {
  SetName(u"BottomToolPanel");
  ToolBarPanel = AllocFramePanel(AddFrame(), u"ToolBarPanel");
  ToolBar = AllocToolBar(ToolBarPanel, u"ToolBarHelper", true);
  ToolBar->BeginUpdate();
  // MinButtonWidth already has its in-class value here, so both buttons are created with the text
  // ",,100".
  const String Data = u",," + IntToStr(MinButtonWidth);
  ToolBar->InsertItem(ToolBar->GetCount(), &AllocToolButton, u"BtnAddFile", Data);
  // Convert starts disabled, so the owner has to enable it, for instance through FindItem.
  if (TFrameControl* Convert = ToolBar->InsertItem(ToolBar->GetCount(), &AllocToolButton, u"BtnConvert", Data))
    Convert->SetEnabled(false);
  ToolBar->SetMargins({IScale(5), IScale(2), IScale(5), IScale(2)});
  ToolBar->SetCtrlSpace(IScale(7));
  ToolBar->EndUpdate();
  StatusBarPanel = AllocFramePanel(AddFrame(), u"StatusBar");
  StatusBar = AllocStatusBar(StatusBarPanel, u"StatusBarHelper", true);
  StatusBar->BeginUpdate();
  for (const char16_t* Id : StatusIds) StatusBar->InsertItem(StatusBar->GetCount(), &AllocToolLabel, Id, String());
  StatusBar->SetMargins({IScale(5), IScale(2), IScale(5), IScale(2)});
  StatusBar->SetCtrlSpace(IScale(7));
  StatusBar->EndUpdate();
  AddTopBorder(this);
  AddTopBorder(StatusBarPanel);
}

// The width is ignored because neither row wraps. The two terms are the same row heights DoReAlign
// uses, so a change to one method must be made in the other.
int32_t TJXBottomToolPanel::GetRequiredHeight(int32_t) {
  return IScale(CTOOLPANELHEIGHT + 3) + IScale(CDEFTOOLBTNWIDTH);
}

// New captions change the width the buttons require, hence the realignment at the end. A button
// that cannot be found is skipped.
void TJXBottomToolPanel::Localize() {
  if (TFrameCaption* C = GetToolItemCaption(ToolBar->FindControl(u"BtnAddFile")))
    SetToolItemCaption(C, Lang(u"Common", u"BtnAddFile", u"?Add file?"));
  if (TFrameCaption* C = GetToolItemCaption(ToolBar->FindControl(u"BtnConvert")))
    SetToolItemCaption(C, Lang(u"Menu", u"Menu_File_Convert", u"?Convert?"));
  DoReAlign();
}

// Looks in the tool bar first, so an id present in both rows would yield the button. The result is
// null when neither row has it.
TFrameControl* TJXBottomToolPanel::FindItem(const String& Id) {
  if (TFrameControl* C = ToolBar->FindControl(Id)) return C;
  return StatusBar->FindControl(Id);
}

void TJXBottomToolPanel::SetStatusText(const String& Id, const String& Text, int32_t MinWidth) {
  auto* C = dynamic_cast<TFrameCaption*>(StatusBar->FindControl(Id));
  if (!C) return;
  C->SetText(Text);
  // Measured after SetText, since the required width depends on the new text.
  C->SetSize(std::max(IScale(MinWidth), C->GetRequiredWidth()), C->Height);
  // An empty field shows nothing, not even its divider.
  C->SetVisible(!Text.empty());
}

String TJXBottomToolPanel::GetStatusText(const String& Id) {
  auto* C = dynamic_cast<TFrameCaption*>(StatusBar->FindControl(Id));
  return C ? C->GetText() : String();
}

// Places both rows from the current size. At scale 1 and a width of 800, fields at their design
// widths use 340, so the file name gets 800 - 340 - 40 = 420; at a width of 500 the remainder is
// 120 and the minimum of 170 applies.
void TJXBottomToolPanel::DoReAlign() {
  const int32_t ToolH = IScale(CTOOLPANELHEIGHT + 3);
  const int32_t StatusH = IScale(CDEFTOOLBTNWIDTH);
  ToolBarPanel->SetBoundsRect({0, 0, Width, ToolH});
  ToolBar->BeginUpdate();
  for (int32_t I = 0; I < ToolBar->GetCount(); ++I)
    if (TFrameControl* B = ToolBar->GetItems(I))
      B->SetSize(std::max({B->GetRequiredWidth(), IScale(MinButtonWidth)}), B->Height);
  ToolBar->EndUpdate();
  StatusBarPanel->SetBoundsRect({0, Height - StatusH, Width, Height});
  StatusBar->BeginUpdate();
  int32_t Used = 0;
  for (int32_t I = 0; I < 4; ++I)
    if (TFrameControl* C = StatusBar->FindControl(StatusIds[I])) {
      // Taking the larger value keeps a field that SetStatusText widened for a long text, so
      // realigning does not cut it off.
      C->SetSize(std::max(C->Width, IScale(StatusWidths[I])), C->Height);
      Used += C->Width;
    }
  if (TFrameControl* C = StatusBar->FindControl(StatusIds[4]))
    C->SetSize(std::max(IScale(170), Width - Used - IScale(40)), C->Height);
  StatusBar->EndUpdate();
}

void TJXBottomToolPanel::DoAfterSetSize() {
  TFramePanel::DoAfterSetSize();
  DoReAlign();
}
