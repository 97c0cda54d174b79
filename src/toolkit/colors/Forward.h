#pragma once
// Classes of the colour pickers library, for headers that only name them.

class TColorComponentEdit;
class TFrameColorBar;
class TFrameColorBoxCaret;
class TFrameColorLineEx;
class TFrameColorPage;
class TFrameColorPalette;
class TFrameColorPanel_Edits;
class TFrameKivColorBar;
