#pragma once
// Turns a frame-list item into a group heading: its caption in the group
// text colour and a one-pixel line in the group line colour running from
// after the text to the item's right inset. The helper lives in the item's
// tags and follows the caption's and the item's size and position.

#include "base/Events.h"
#include "graphics/core/ColorTypes.h"

class TFrameControl;
class TFrameListItem;
class TFramePanel;

class TGroupListItemHelper : public TEventHandler {
public:
  // Adds itself to AItem's tags (the item owns it from then on).
  explicit TGroupListItemHelper(TFrameListItem* AItem);

  TFrameListItem* Item = nullptr;
  TFramePanel* Line = nullptr;  // a child of the item

  // The group colours, the same whether Control is enabled or not.
  void EnableChange(TFrameControl* Control);
  void ReAlign();
  TFColorA GetColorLine() const;
  void SetColorLine(const TFColorA& C);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};
