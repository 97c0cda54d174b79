#pragma once
// Forward declarations of the editable project library.

struct TTrackFileBase;
struct TTrackFile;
class TTrackFileList;
class TTrackList;
class TTrackListAuto;
class TAbstractKivUndo;
class TCBWrapper;
class TDumbUndo;
class TIniUndoState;
class TKivRecoveryProject;
class TKivProject;
class TKivUndo;
class TPrjEffectmanagerData;
class TSlide;
class TSlides;
class TTextToExeHelper;
