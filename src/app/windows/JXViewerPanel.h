#pragma once
// The video preview of the converter window and the task panel: a show
// viewer above a media bar (play/pause, stop, the position as a link that
// rewinds, a position slider and the total length). A single video file is
// previewed by putting it into the one-video project template and playing
// that. The panel is paused exactly while the play button shows the play
// glyph; Stop goes back to the position of the last pause (or the start
// given to Open). Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "slideshow/viewer/PlayAnimator.h"
#include "toolkit/core/FrameControl.h"

class TFileAccessor;
class TFrameCaption;
class TFrameMediaButton;
class TFrameMediaTracker;
class TFrameShowViewer;
class TIniFile;

// Glyphs of the media buttons.
inline constexpr int32_t CJXGLYPH_STOP = 0, CJXGLYPH_PLAY = 1, CJXGLYPH_PAUSE = 2;
inline constexpr int32_t CJXMEDIABARHEIGHT = 40;

// "mm:ss" of whole seconds, hours first from one hour on ("1:01:01"); with
// milliseconds ".mmm" follows ("00:04.000").
String JXTimeText(int64_t Milliseconds, bool WithMilliseconds);

class TJXViewerPanel : public TFrameControl {
public:
  // TimeFunc: the viewer's animator clock (empty: the millisecond tick).
  explicit TJXViewerPanel(TDrawFrame* AFrame, TPlayAnimator::TTimeFunc TimeFunc = {});

  TFrameShowViewer* Viewer = nullptr;  // child; made on first use
  TFrameControl* MediaBar = nullptr;   // child
  int32_t PausedPos = 0;
  int32_t CurrentPos = 0;
  bool Opened = false;
  int32_t UpdateDepth = 0;
  TIniFile* SampleProject = nullptr;  // owned; made on the first OpenVideoFile
  TFrameMediaButton* PlayButton = nullptr;
  TFrameMediaButton* StopButton = nullptr;
  TFrameCaption* PosText = nullptr;
  TFrameMediaTracker* Slider = nullptr;
  TFrameCaption* LengthText = nullptr;

  TFrameShowViewer* GetViewer();
  // Opens a show (copies of Accessor and Ini) at Start ms; a show that
  // cannot be opened leaves the panel not opened, silently.
  void Open(TFileAccessor* Accessor, TIniFile* Ini, int32_t Start, bool Paused);
  // Previews one video file, paused at its start.
  void OpenVideoFile(const String& Path);
  // Opens the empty project (which stops what played) and hides the viewer;
  // OpenVideoFile shows it again.
  void OpenEmptyProject();
  void StopPlay();
  bool GetPaused();
  void SetPaused(bool Paused);
  // Counts the times the panel went from paused to playing (Play, a click on
  // the picture, Space): an owner that replaces the show can tell whether the
  // user asked for play since it decided to.
  uint32_t GetPlayStarts() const { return FPlayStarts; }
  // Play or pause as the user asks it (the play button, a click on the
  // picture, Space). A show standing at its end plays again from its start.
  void TogglePause();
  // Pauses a playing show where its engine stands now, at once: the panel's
  // position is the engine's, not the last position report it has heard of,
  // and the reports of the run still on their way are dropped. What follows
  // (a modal dialog, a rebuilt show opened at the position) finds the show
  // standing still where it is shown.
  void Hold();
  bool IsInited() const { return Opened; }
  void UpdateViewerState();
  int32_t GetLength();

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;
  void DoMouse(TMouseData* M) override;

protected:
  void Dispose() override;

private:
  TPlayAnimator::TTimeFunc FTimeFunc;
  uint32_t FPlayStarts = 0;

  void InitMediaPanel();
  void RealignMediaPanel();
  void OnChangePosViewer(int32_t Position);
  void DoInitDevice();
  void DoResetActiveItem();
};
