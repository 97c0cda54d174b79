#pragma once
// The tool bars' text comment box: the edit box with one drop-down button,
// made for the tool bars through their editor hooks (ToolBarEditors.h),
// which InstallToolkitEditors fills.
#include <cstdint>

#include "base/Types.h"

class TDrawFrame;
class TFrameControl;

// An edit box Width device pixels wide with a drop-down button; its height
// follows its font.
TFrameControl* AllocToolBarEditBox(TDrawFrame* Frame, int32_t Width);
// The box's inner text control (it performs the change event); the control
// itself for anything but an edit box.
TFrameControl* ToolBarEditBoxText(TFrameControl* Edit);
String GetToolBarEditBoxText(TFrameControl* Edit);
void SetToolBarEditBoxText(TFrameControl* Edit, const String& Text);
