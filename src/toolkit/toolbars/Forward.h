#pragma once
// The classes of the tool bars library.

class TFrameDivControl;
class TFramePublishButton;
class TFrameToolComment;
class TToolBarHelper;
class TToolBarHelper_StatusBar;
class TToolBarStore;
class TToolControlHelper;
