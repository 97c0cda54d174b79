#pragma once
// The item kinds of tool bars: allocators (TToolAllocator) that make one
// control from a data text, and the icon routines they share.
//
// Tool button text: "icon,size,width[,dropdown]" split at commas (fields
// not trimmed): the icon name (empty: none), its size in design pixels
// (default CDEFICONIMAGE), the width in design pixels (-1: as wide as the
// content; default CDEFTOOLBTNWIDTH) and, for speed buttons, 1 for a
// drop-down part. Check-box text: "isCheckBox,state": field 0 "0" makes a
// radio button, anything else a check box; state 1 neutral, 2 checked.
// A missing or non-numeric field takes its default. Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "toolkit/toolbars/ToolBarHelper.h"

class TFrameCaption;
class TImage;

TFrameControl* AllocToolButton(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);
TFrameControl* AllocToolSpeedButton(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);
TFrameControl* AllocToolLabel(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);
TFrameControl* AllocToolCheckBox(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);
// Nil while ALLOCTOOLBAREDIT is (ToolBarEditors.h).
TFrameControl* AllocTextComment(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);
TFrameControl* AllocPublishedBtn(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);
// Nil while ATTACHTOOLBARCOMBO is.
TFrameControl* AllocDriveButton(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);
// Nil while ATTACHTOOLBARSLIDER is.
TFrameControl* AllocListSizeIcon(TEventHandler* AHandler, TDrawFrame* AFrame, const String& Data);

// Asked first for a named icon (new reference or nil); unset by default.
using TGetToolBarIconFunc = TImage* (*)(const String& Name, int32_t Size);
extern TGetToolBarIconFunc OnGetToolBarIcon;

// The icon of that name at Size x Size (new reference): from
// OnGetToolBarIcon, else the image file of that name in the resources
// folder; nil for an empty name, a name that is absolute or climbs out with
// "..", or a file that is no picture.
TImage* GetToolBarIcon(const String& Name, int32_t Size);
// Inserts the icon (or an empty image place) into Caption with a "spacer"
// gap of CICONSPACE before the text, shown only while there is text; false
// and nothing done for an empty name. IconSize in design pixels, empty: 16.
bool SetCaptionIcon(TFrameCaption* Caption, const String& IconName, const String& IconSize);

// The caption part of an item: a push or speed button's caption, a
// publish button's or text comment's caption, a bare caption itself; nil
// for other kinds.
TFrameCaption* GetToolItemCaption(TFrameControl* Item);
// Sets the caption's text and shows its "spacer" child only with text.
void SetToolItemCaption(TFrameCaption* Caption, const String& Text);

// The comma-separated fields of a data text, not trimmed; "" gives one empty
// field.
std::vector<String> SplitToolFields(const String& S);
