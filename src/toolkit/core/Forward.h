#pragma once
// Classes of the toolkit core, for headers that only name them.

class TClipRef;
class TColorStyles;
class TControlStyles;
class TDrawFrame;
class TDrawFrameForm;
class TEventsWithTags;
class TExtraDrawCallback;
class TFormDevice;
class TFrameControl;
class TFrameDevice;
class TFrameHandler;
class TGroupControl;
class TKeyboardData;
class TMouseData;
class TMouseEx;
class TStageGenerator;
class TStageView;
class TBoxGenerator;
class TStyleItem;
class TStyleState;
class TStylesStore;
struct TAniState;
struct TExpValueCvt;
struct TPaintRgn;
