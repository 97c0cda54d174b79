/*
 * Gives a list item the look of a group heading by adding a line panel and recolouring the
 * caption. The constructor subscribes to caption, item and line, and from then on EventProc drives
 * everything: size, position and text changes lead to ReAlign, enable changes to EnableChange.
 */
#include "toolkit/lists/GroupListItemHelper.h"

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/lists/FrameList.h"

TGroupListItemHelper::TGroupListItemHelper(TFrameListItem* AItem) : Item(AItem) {
  Line = AllocFramePanel(Item->AddFrame(), String());
  // The line lets the mouse through, so it does not take clicks meant for the item.
  Line->SetMouseMode(cmm_Transparent);
  Item->GetTags()->Add(this);
  TFrameCaption* C = Item->GetCaption();
  EnableChange(Line);
  EnableChange(C);
  C->GetEvents()->AddEx({CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_CHANGE, CTRL_EVENT_ENABLE, CTRL_EVENT_AFTER_ORIGIN}, this);
  Item->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  Line->GetEvents()->Add(CTRL_EVENT_ENABLE, this);
  ReAlign();
}

void TGroupListItemHelper::EnableChange(TFrameControl* Control) {
  if (Control == Line) {
    Line->SetColor(CCOLOR_GROUP_LINE);
  } else if (auto* C = dynamic_cast<TFrameCaption*>(Control)) {
    // Works on a copy of the caption's font, so only the colour changes and the other font
    // settings stay.
    TFontParams F = C->Font;
    F.Colors.Color = CCOLOR_GROUP_TEXT.Color();
    C->SetFont(F, 0);
  }
}

void TGroupListItemHelper::ReAlign() {
  TFrameCaption* C = Item ? Item->GetCaptionEx(false) : nullptr;
  if (!C || !Line) return;
  TControlStyles* S = Item->GetControlStyles();
  const int32_t M = int32_t(CPANELMARGINS.cx * (S ? S->ScaleX : 1.0));
  const int32_t W = C->GetRequiredWidth();
  // Placing the line must not come back here through the caption.
  C->GetEvents()->Remove(CTRL_EVENT_CHANGE, this);
  // The three margins are the ones before the text, after the text and at the right edge. With a
  // margin of 8, a 60-pixel caption and a 200-pixel item, the line starts at 76, is 116 wide and
  // ends at 192.
  Line->SetSize(Item->Width - W - 3 * M, 1);
  Line->SetOrigin(W + 2 * M, C->GetOrigin().Y + C->Height / 2);
  // Has to be reached once the subscription was taken out above, or later text changes would no
  // longer move the line.
  C->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
}

TFColorA TGroupListItemHelper::GetColorLine() const { return Line ? Line->Color : CLA_TRANSPARENT; }

void TGroupListItemHelper::SetColorLine(const TFColorA& C) {
  if (Line) Line->SetColor(C);
}

void TGroupListItemHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  (void)Data;
  switch (EventID) {
    case CTRL_EVENT_CHANGE:
    case CTRL_EVENT_AFTER_SIZE:
    case CTRL_EVENT_AFTER_ORIGIN:
      ReAlign();
      break;
    case CTRL_EVENT_ENABLE:
      EnableChange(dynamic_cast<TFrameControl*>(Sender));
      break;
    default:
      break;
  }
}
