#pragma once
// Forward declarations of the editable project library.

struct TTrackFileBase;
struct TTrackFile;
class TTrackFileList;
class TTrackList;
class TTrackListAuto;
class TAbstractKivUndo;
class TDumbUndo;
class TIniUndoState;
class TKivRecoveryProject;
class TKivProject;
class TPrjEffectmanagerData;
class TSlide;
class TSlides;
